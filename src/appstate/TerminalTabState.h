#pragma once

#include "model/DirHistory.h"
#include "terminal/TerminalContext.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

// What the window keeps per terminal tab (keyed by the tab's id, which is its session's id):
// the working directory and its history, the function that types into the terminal, a
// command waiting for that function, the reconnect token and the context stack.
class TerminalTabState {
public:
    using Sender = std::function<void(const QString &text)>;

    QHash<QUuid, QString> sessionPaths;
    QHash<QUuid, DirHistory> sessionHistories;
    QSet<QUuid> navigatingSessionIds; // a back or forward step is in flight
    QHash<QUuid, Sender> terminalSenders;
    QHash<QUuid, QString> pendingTerminalCommands;
    QHash<QUuid, QUuid> reconnectTokens;
    QHash<QUuid, TerminalContextStack> terminalContextStacks;

    // Stores the path; pushes it on the history unless a step is in flight.
    void recordDirectory(const QUuid &id, const QString &path);
    // Moves the history one step (-1 back, +1 forward) and returns the cd command to type,
    // or nothing when there is no step or no sender. Sets the navigation guard.
    std::optional<QString> step(const QUuid &id, int direction);

    // Drops everything kept for a closed terminal, deferred work included.
    void forget(const QUuid &id);
    // Drops what a new connection starts afresh without, and issues a new reconnect token.
    void restart(const QUuid &id);

    // Changes whenever the id's terminal is forgotten, so deferred work for an earlier
    // terminal with the same id can tell it is stale.
    quint64 generation(const QUuid &id) const { return m_generations.value(id); }

    // "cd '<path>'\n" with the path quoted for a POSIX shell.
    static QString changeDirectoryCommand(const QString &path);

private:
    QHash<QUuid, quint64> m_generations;
};

} // namespace obre
