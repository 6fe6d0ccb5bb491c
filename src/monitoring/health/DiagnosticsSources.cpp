/*
 * Joins two lookups per tab of the RDP manager, engine and session; a tab that lacks either is
 * left out of the list.
 */
#include "monitoring/health/DiagnosticsSources.h"

#include "rdp/RDPSessionManager.h"

namespace obre {

QList<LiveRDPSession> liveRDPSessions(const RDPSessionManager &manager)
{
    QList<LiveRDPSession> live;
    for (const QUuid &tabId : manager.tabIds()) {
        const RDPSession *engine = manager.engineOf(tabId);
        const std::optional<Session> session = manager.sessionInfo(tabId);
        if (engine && session)
            live.append({*session, engine->state()});
    }
    return live;
}

} // namespace obre
