/*
 * Filters diagnostic lines by logging category and level, then hands those that pass to one
 * process-wide sink, which is standard output until another is installed.
 */
#include "core/Diagnostics.h"
#include "core/Trace.h"

#include <cstdio>
#include <mutex>

namespace obre {

Q_LOGGING_CATEGORY(lcDiagnostics, "obre.diagnostics")
Q_LOGGING_CATEGORY(lcTrace, "obre.trace", QtInfoMsg)

namespace {

std::mutex sinkMutex;

DiagnosticSink &currentSink()
{
    // Built on first use, so a line written during static initialisation already finds a sink.
    static DiagnosticSink sink = writeDiagnosticToStandardOutput;
    return sink;
}

} // namespace

void writeDiagnosticToStandardOutput(const DiagnosticLine &line)
{
    const QByteArray bytes = line.line().toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

static bool enabled(const QLoggingCategory &category, QtMsgType level)
{
    switch (level) {
    case QtDebugMsg:
        return category.isDebugEnabled();
    case QtInfoMsg:
        return category.isInfoEnabled();
    case QtWarningMsg:
        return category.isWarningEnabled();
    case QtCriticalMsg:
    case QtFatalMsg:
        break;
    }
    return category.isCriticalEnabled();
}

void diagnostic(const QLoggingCategory &category, QtMsgType level, QStringView tag, const QString &text)
{
    if (!enabled(category, level))
        return;
    DiagnosticSink sink;
    {
        // The lock covers just the copy. Calling the sink after its release lets a sink write
        // diagnostics or install another without deadlock, but it may run on several threads at
        // once, and a replaced sink can still receive a line already under way.
        std::lock_guard lock(sinkMutex);
        sink = currentSink();
    }
    sink(DiagnosticLine{level, tag.toString(), text});
}

DiagnosticSink installDiagnosticSink(DiagnosticSink sink)
{
    std::lock_guard lock(sinkMutex);
    DiagnosticSink previous = std::move(currentSink());
    // Calling an empty std::function throws, so the default takes its place and the stored sink is
    // always callable.
    currentSink() = sink ? std::move(sink) : DiagnosticSink(writeDiagnosticToStandardOutput);
    return previous;
}

} // namespace obre
