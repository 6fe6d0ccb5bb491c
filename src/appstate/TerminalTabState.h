#pragma once

#include "model/DirHistory.h"
#include "terminal/TerminalContext.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

// What the window keeps for one terminal tab: the working directory and its history, the
// function that types into the terminal, a command waiting for that function, the
// reconnect token and the context stack.
struct TerminalRuntime {
    using Sender = std::function<void(const QString &text)>;

    std::optional<QString> path;
    std::optional<DirHistory> history;
    bool navigating = false; // a back or forward step is in flight
    Sender sender;
    std::optional<QString> pendingCommand;
    // A program and its arguments the tab runs in place of the login shell (a local tab only).
    QStringList program;
    std::optional<QUuid> reconnectToken;
    std::optional<TerminalContextStack> contextStack;
};

// The runtime of each terminal tab, owned by the tab's id (which is its session's id).
class TerminalTabState {
public:
    using Sender = TerminalRuntime::Sender;

    // The tab's runtime, made on first use.
    TerminalRuntime &runtime(const QUuid &id) { return m_runtimes[id]; }
    const TerminalRuntime *find(const QUuid &id) const;

    std::optional<QString> path(const QUuid &id) const;
    std::optional<DirHistory> history(const QUuid &id) const;
    bool isNavigating(const QUuid &id) const;
    Sender sender(const QUuid &id) const;
    std::optional<QUuid> reconnectToken(const QUuid &id) const;
    QHash<QUuid, QUuid> reconnectTokens() const;
    std::optional<TerminalContextStack> contextStack(const QUuid &id) const;
    qsizetype contextStackCount() const;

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
    QHash<QUuid, TerminalRuntime> m_runtimes;
    QHash<QUuid, quint64> m_generations;
};

} // namespace obre
