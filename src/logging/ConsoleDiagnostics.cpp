/*
 * Routes diagnostic lines by tag, sending those listed in a fixed table to the in-app console log
 * and passing the rest to the sink that was installed before. The installed sink looks up each
 * line's tag with consoleSource() and turns its Qt level into a log category.
 */
#include "logging/ConsoleDiagnostics.h"

#include "console/AppLogger.h"

#include <array>
#include <utility>

namespace obre {

namespace {

struct ConsoleTag {
    const char *tag;
    LogSource source;
};

constexpr std::array consoleTags{
    ConsoleTag{"webui.cleanup", LogSource::kubernetes},
    ConsoleTag{"SFTP-DIAG-B", LogSource::files}, ConsoleTag{"SFTP-DIAG-CHAIN", LogSource::files},
    ConsoleTag{"SFTP-DIAG-C", LogSource::files},
    ConsoleTag{"SFTP-DIAG-A", LogSource::files},
    ConsoleTag{"SFTP-DIAG-D", LogSource::files},
    ConsoleTag{"SFTP-DIAG-ENTRY", LogSource::files},
    ConsoleTag{"SFTP-DIAG-ENTRY-RESULT", LogSource::files},
    ConsoleTag{"SUDO-AUTH", LogSource::security},
    ConsoleTag{"editor.copy", LogSource::files},
    ConsoleTag{"probe-audit", LogSource::system},
};

LogCategory categoryOf(QtMsgType level)
{
    switch (level) {
    case QtDebugMsg:
    case QtInfoMsg:
        return LogCategory::info;
    case QtWarningMsg:
        return LogCategory::warning;
    case QtCriticalMsg:
    case QtFatalMsg:
        // Critical and fatal messages both end up as errors.
        break;
    }
    return LogCategory::error;
}

} // namespace

std::optional<LogSource> consoleSource(QStringView tag)
{
    // Tags must match in full and in case: a longer tag that merely begins with a listed one is
    // not found.
    for (const ConsoleTag &entry : consoleTags)
        if (tag == QLatin1StringView(entry.tag))
            return entry.source;
    return std::nullopt;
}

DiagnosticSink installConsoleDiagnostics()
{
    // The new sink needs the old one, which is known only once the installation returns. Both
    // therefore share this holder, filled afterwards; while it is empty, lines go to standard
    // output.
    auto previous = std::make_shared<DiagnosticSink>();
    *previous = installDiagnosticSink([previous](const DiagnosticLine &line) {
        if (const auto source = consoleSource(line.tag))
            AppLogger::shared().log(line.line(), categoryOf(line.level), *source);
        else if (*previous)
            (*previous)(line);
        else
            writeDiagnosticToStandardOutput(line);
    });
    return *previous;
}

} // namespace obre
