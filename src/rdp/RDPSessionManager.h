#pragma once

#include "core/ClusterConnectionVisualState.h"
#include "model/Session.h"
#include "rdp/RDPTrustStore.h"
#include "rdp/session/RDPSession.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace obre {

class AuditLogStore;

// The one owner of the window's live remote-desktop engines, one per RDP tab (by tab id), kept
// while the tab is open, whether it shows or not. Mirrors each engine's state into its saved
// session's status dot and audits the state changes and clipboard file transfers. UI thread only.
class RDPSessionManager : public QObject {
    Q_OBJECT
public:
    using DriverFactory = std::function<std::unique_ptr<RDPSessionDriver>(RDPTrustStore &)>;
    // A session's dot; nothing removes it.
    using StatusSink = std::function<void(const QUuid &sessionId, std::optional<ClusterConnectionVisualState>)>;

    struct Options {
        DriverFactory makeDriver; // none: engines over the FreeRDP bridge
        AuditLogStore *audit = nullptr; // none: the program's audit log
        std::optional<QString> trustFile; // none: pins kept in memory only
    };

    explicit RDPSessionManager(QObject *parent = nullptr);
    explicit RDPSessionManager(Options options, QObject *parent = nullptr);
    ~RDPSessionManager() override;

    // The engine of a tab's connection attempt: the same one while the attempt number stays;
    // a new number tears the previous engine down and makes a fresh one.
    RDPSession &engine(const QUuid &tabId, const Session &session, int attempt);
    RDPSession *engineOf(const QUuid &tabId) const;
    // The attempt the tab's engine was made for (0 before the first), so a view made again
    // for the same tab shows the running engine.
    int attemptOf(const QUuid &tabId) const;
    std::optional<Session> sessionInfo(const QUuid &tabId) const;
    QList<QUuid> tabIds() const;
    // The latest saved record of a tab's session (a changed host is audited from then on).
    void updateSessionInfo(const QUuid &tabId, const Session &session);

    RDPTrustStore &trustStore() { return m_trust; }
    void setStatusSink(StatusSink sink) { m_statusSink = std::move(sink); }
    AuditLogStore &audit() const;

    // Tears the tab's engine down (no disconnect is audited), removes its session's dot (or,
    // while another engine of the session runs, shows that one's) and forgets everything kept
    // for the tab.
    virtual void closeSession(const QUuid &tabId);

signals:
    void enginesChanged();
    // An engine's connection moved to another state (reconnecting, failed, connected…).
    void connectionStatesChanged();

private:
    struct Entry {
        std::unique_ptr<RDPSession> engine;
        int attempt = 0;
        Session session;
        RDPConnectionState previous;
    };

    void stateChanged(const QUuid &tabId);
    static void retire(std::unique_ptr<RDPSession> engine);

    Options m_options;
    RDPTrustStore m_trust;
    StatusSink m_statusSink;
    std::map<QUuid, Entry> m_entries;
};

// The status dot of a remote-desktop state.
ClusterConnectionVisualState rdpStatusDot(const RDPConnectionState &state);

} // namespace obre
