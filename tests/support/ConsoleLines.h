#pragma once

// For tests of areas that write to the console log (they link obre_logging themselves).
#include "console/AppLogger.h"
#include "logging/ConsoleDiagnostics.h"

#include <QCoreApplication>
#include <QStringList>

namespace obre::test {

// The console log's texts, oldest first, once lines queued from the event loop have landed.
inline QStringList consoleTexts()
{
    QCoreApplication::processEvents();
    QStringList texts;
    for (const auto &message : AppLogger::shared().logs())
        texts << message.text;
    return texts;
}

inline bool consoleMentions(const QString &needle)
{
    for (const QString &text : consoleTexts())
        if (text.contains(needle))
            return true;
    return false;
}

// The program's routing of diagnostic lines while it lives: the console's tags go into the
// console log.
class ConsoleDiagnosticsScope {
public:
    ConsoleDiagnosticsScope()
        : m_previous(installConsoleDiagnostics())
    {
    }
    ~ConsoleDiagnosticsScope() { installDiagnosticSink(m_previous); }
    ConsoleDiagnosticsScope(const ConsoleDiagnosticsScope &) = delete;
    ConsoleDiagnosticsScope &operator=(const ConsoleDiagnosticsScope &) = delete;

private:
    DiagnosticSink m_previous;
};

} // namespace obre::test
