#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

namespace obre {

// Opens cluster web UIs in web tabs and keeps what each such tab holds, by tab id.
class KubernetesWebUIService {
public:
    struct ActiveSession {
        qint64 pid = 0;    // the kubectl port-forward, 0 without one
        int localPort = 0; // 0 without one
    };

    virtual ~KubernetesWebUIService() = default;

    QHash<QUuid, ActiveSession> sessions;

    // Ends what runs for the tab; nothing when no session is registered under the id.
    virtual void stop(const QUuid &sessionId, const QString &reason);
    // The tab showing the session was closed: what runs for it ends and it is forgotten.
    virtual void tabClosed(const QUuid &sessionId) { stop(sessionId, QStringLiteral("tab closed")); }
    // Binds a new local port for a stopped session and resumes its forward; false when there
    // is no stopped session under the id to resume.
    virtual bool rebind(const QUuid &sessionId);
};

} // namespace obre
