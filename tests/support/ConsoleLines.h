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

// The console log's messages that land while it lives (or since restart()). The log keeps only
// its latest lines, so a count taken of it to mark a moment goes stale once it is full: these are
// gathered as they land.
class ConsoleSince {
public:
    ConsoleSince()
    {
        m_connection = QObject::connect(&AppLogger::shared(), &AppLogger::logsChanged, [this] {
            const QList<LogMessage> &logs = AppLogger::shared().logs();
            if (!logs.isEmpty()) // a clear says so too
                m_messages << logs.last();
        });
    }
    ~ConsoleSince() { QObject::disconnect(m_connection); }
    ConsoleSince(const ConsoleSince &) = delete;
    ConsoleSince &operator=(const ConsoleSince &) = delete;

    const QList<LogMessage> &messages() const { return m_messages; }
    void restart() { m_messages.clear(); }

private:
    QList<LogMessage> m_messages;
    QMetaObject::Connection m_connection;
};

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
