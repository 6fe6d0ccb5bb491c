#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringView>

#include <functional>

namespace obre {

Q_DECLARE_LOGGING_CATEGORY(lcDiagnostics)

// One diagnostic line: a bracketed tag and its text ("[K8sConnect] probe ok").
struct DiagnosticLine {
    QtMsgType level = QtInfoMsg;
    QString tag;
    QString text;

    // A text that starts on a line of its own follows the tag without the blank; a line
    // without a tag is its text as it is.
    QString line() const
    {
        if (tag.isEmpty())
            return text;
        return QLatin1Char('[') + tag + QLatin1Char(']') + (text.startsWith(u'\n') ? QString() : QStringLiteral(" "))
            + text;
    }
};

// Where lines go. The default writes line() to standard output; the logging library
// installs one that also forwards to the console log, and tests install their own.
using DiagnosticSink = std::function<void(const DiagnosticLine &)>;

// Writes one diagnostic line, from any thread, when the category is enabled for the level.
// The one path for bracketed-tag lines.
void diagnostic(const QLoggingCategory &category, QtMsgType level, QStringView tag, const QString &text);
inline void diagnostic(QStringView tag, const QString &text)
{
    diagnostic(lcDiagnostics(), QtInfoMsg, tag, text);
}
inline void diagnostic(const DiagnosticLine &line)
{
    diagnostic(lcDiagnostics(), line.level, line.tag, line.text);
}

// Replaces the sink and returns the previous one (so an installer may chain to it). An empty
// sink restores the default.
DiagnosticSink installDiagnosticSink(DiagnosticSink sink);
// The default: the line and a line feed on standard output, flushed.
void writeDiagnosticToStandardOutput(const DiagnosticLine &line);

} // namespace obre
