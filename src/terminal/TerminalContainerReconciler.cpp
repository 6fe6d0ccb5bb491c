#include "terminal/TerminalContainerReconciler.h"

namespace obre {

TerminalContainerChanges TerminalContainerReconciler::reconcile(const QList<QUuid> &sessions,
                                                                const QHash<QUuid, QUuid> &reconnectTokens,
                                                                const QSet<QUuid> &existing)
{
    TerminalContainerChanges changes;
    const QSet<QUuid> wanted(sessions.cbegin(), sessions.cend());
    QSet<QUuid> alive;
    for (const QUuid &id : existing) {
        if (wanted.contains(id))
            alive.insert(id);
        else
            changes.ended << id;
    }
    for (const QUuid &id : sessions) {
        const auto token = reconnectTokens.constFind(id);
        if (alive.contains(id) && token != reconnectTokens.cend() && m_lastTokens.value(id) != *token) {
            changes.ended << id;
            alive.remove(id);
        }
    }
    for (const QUuid &id : sessions) {
        if (!alive.contains(id) && !changes.made.contains(id))
            changes.made << id;
    }
    m_lastTokens.clear();
    for (auto it = reconnectTokens.cbegin(); it != reconnectTokens.cend(); ++it) {
        if (wanted.contains(it.key()))
            m_lastTokens.insert(it.key(), it.value());
    }
    return changes;
}

} // namespace obre
