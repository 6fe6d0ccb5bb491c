#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

namespace obre {

// What the terminal container does to bring its terminals in line with the open terminal tabs.
struct TerminalContainerChanges {
    QList<QUuid> ended; // terminals to end: their tab closed, or a new reconnect token came
    QList<QUuid> made;  // sessions that get a new terminal, in tab order
    bool operator==(const TerminalContainerChanges &) const = default;
};

// Keeps one terminal per open terminal tab. A terminal is made when its tab appears and made
// again only when the tab's reconnect token is present and differs from the one last seen; a
// token that merely goes away, tab switches and splits change nothing.
class TerminalContainerReconciler {
public:
    // `sessions`: the terminal tabs' session ids in tab order; `existing`: those that have a
    // terminal now. Remembers the tokens of the open sessions for the next call.
    TerminalContainerChanges reconcile(const QList<QUuid> &sessions, const QHash<QUuid, QUuid> &reconnectTokens,
                                       const QSet<QUuid> &existing);

private:
    QHash<QUuid, QUuid> m_lastTokens;
};

} // namespace obre
