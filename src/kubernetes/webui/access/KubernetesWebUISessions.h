#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressForward.h"
#include "kubernetes/webui/KubernetesWebUIContext.h"
#include "kubernetes/webui/KubernetesWebUIService.h"
#include "kubernetes/webui/WebUIReadiness.h"
#include "platform/ProcessRunner.h"
#include "model/UnifiedTunnel.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace obre {

class AuditLogStore;
class LocalPortAllocator;

// Opens the web UIs of cluster ingresses in web tabs, one session per tab, and keeps them:
// directly at the address the ingress and the cluster's saved exposure give, or through a
// kubectl port forward to the Service behind the ingress, which it launches, watches and
// probes. It never moves a session from one road to the other by itself. Main thread.
class KubernetesWebUISessions : public QObject, public KubernetesWebUIService {
    Q_OBJECT
public:
    struct Environment {
        std::function<std::optional<KubernetesClusterRecord>(const QUuid &clusterId)> cluster;
        // The cluster's ingresses as last read.
        std::function<QList<kube::Ingress>(const QUuid &clusterId)> ingresses;
        // Resolves an ingress whose backend names its Service port by name, reading the Service
        // over the cluster's live connection; none while the cluster has no live API client.
        using ForwardLookup = std::function<QCoro::Task<std::expected<kube::IngressForwardTarget, kube::WebUIError>>(
            const kube::Ingress &ingress)>;
        std::function<std::optional<ForwardLookup>(const QUuid &clusterId)> forwardLookup;
        // The cluster's own kubeconfig file (its single-context snapshot); none without one.
        std::function<std::optional<QString>(const QUuid &clusterId)> snapshotPath;
        std::function<std::optional<QString>()> kubectl;
        // Opens and selects a new web tab with this id; answers the tab's id.
        std::function<QUuid(const QUuid &tabId, const QUrl &url, const KubernetesWebUIContext &context)> openTab;
        // Points an open web tab at another address and context.
        std::function<void(const QUuid &tabId, const QUrl &url, const KubernetesWebUIContext &context)> repointTab;
        // Whether a window is there to show the tabs: without one nothing is opened, re-pointed
        // or launched. Always when unset.
        std::function<bool()> windowBound;
        LocalPortAllocator *ports = nullptr; // its own allocator when null
        AuditLogStore *audit = nullptr;      // the shared audit log when null
        std::chrono::milliseconds probeWindow{12000};
        std::chrono::milliseconds portTimeout{250};    // whether the local end listens
        std::chrono::milliseconds attemptTimeout{1000}; // whether the web server answers
        std::chrono::milliseconds attemptPause{200};
        std::chrono::milliseconds killGrace{400};
    };

    struct Session {
        KubernetesWebUIContext context;
        WebUIReadiness readiness;
        QPointer<ProcessRunner> process;
        std::optional<int> localPort;
        bool userTerminated = false;
        quint64 probeGeneration = 0; // a newer launch ends the older probe
    };

    explicit KubernetesWebUISessions(Environment environment, QObject *parent = nullptr);
    ~KubernetesWebUISessions() override;

    // The tab that now shows the ingress; nothing when nothing was opened. `tabId` re-points
    // that tab instead of opening a new one.
    std::optional<QUuid> open(const kube::Ingress &ingress, const QUuid &clusterId, bool preferFallback,
                              const std::optional<QUuid> &tabId = std::nullopt);
    // Moves a direct session to a port forward in the same tab.
    bool switchToPortForward(const QUuid &sessionId);
    // Finds the ingress again and opens it anew in the same tab.
    bool reconnect(const QUuid &sessionId);
    // Restarts a stopped port-forward session on a new local port.
    bool start(const QUuid &sessionId);
    // Stops the session's kubectl; the session stays, "stopped".
    void stopForward(const QUuid &sessionId);
    // Ends the session and forgets it.
    void cleanup(const QUuid &sessionId, const QString &reason);
    void clusterDisconnected(const QUuid &clusterId, const QString &reason);
    // The web view could not load a direct session's address.
    void directLoadFailed(const QUuid &sessionId, const QString &reason);

    const Session *session(const QUuid &sessionId) const;
    // The last readiness of each session id, kept after an unexpected exit removed the session.
    const QHash<QUuid, WebUIReadiness> &readinessByTabId() const { return m_readiness; }
    // The port-forward sessions as the unified list of forwards shows them.
    QList<UnifiedTunnel> unifiedTunnels() const;

    // The operator stopped the forward (the reason only names who asked).
    void stop(const QUuid &sessionId, const QString &reason) override;
    void tabClosed(const QUuid &sessionId) override { cleanup(sessionId, QStringLiteral("tab closed")); }
    bool rebind(const QUuid &sessionId) override { return start(sessionId); }

signals:
    void changed();

private:
    // A forward whose Service port is known at once opens its tab now; one that needs the
    // Service read answers the id its tab will have and opens it once the read is in.
    std::optional<QUuid> startPortForward(const QUuid &sessionId, const kube::Ingress &ingress,
                                          const KubernetesClusterRecord &cluster, const std::optional<QUuid> &tabId);
    struct ForwardStart {
        QUuid sessionId;
        kube::Ingress ingress;
        KubernetesClusterRecord cluster;
        std::optional<QUuid> tabId;
        QString snapshot;
        QString kubectl;
    };
    QCoro::Task<> lookUpThenForward(ForwardStart start, Environment::ForwardLookup lookup);
    std::optional<QUuid> forwardTo(const ForwardStart &start,
                                   const std::expected<kube::IngressForwardTarget, kube::WebUIError> &resolved,
                                   bool looked);
    // How a session's kubectl came to run: a forward that cannot launch forgets a new session,
    // while a restarted one stays, failed.
    enum class Launch { opening, restart };
    bool spawnPortForward(const QUuid &sessionId, const QString &kubectl, const QStringList &arguments, Launch how);
    void setReadiness(const QUuid &sessionId, WebUIReadiness readiness);
    // Ends the session's kubectl as this system's own doing and gives its port back; answers
    // "sessionId=… pid=… localPort=…" as they were.
    QString endForward(const QUuid &sessionId, Session &session);
    void endChild(Session &session);
    void releasePort(Session &session);
    std::optional<kube::Ingress> findIngress(const KubernetesWebUIContext &context) const;
    void handleStdout(const QUuid &sessionId, const QByteArray &chunk);
    void handleStderr(const QUuid &sessionId, const QByteArray &chunk);
    void handleExit(const QUuid &sessionId, ProcessRunner *child, const ProcessResult &result, Launch how);
    bool isProbing(const QUuid &sessionId, quint64 generation) const;
    void probe(const QUuid &sessionId, quint64 generation, std::chrono::steady_clock::time_point deadline);
    void probeAnswered(const QUuid &sessionId, quint64 generation, std::chrono::steady_clock::time_point deadline,
                       bool answered);
    void completeReadiness(const QUuid &sessionId, quint64 generation, bool answered);
    void publish(const QUuid &sessionId);
    // One audit event of the session's forward starting or ending, as the cluster's port
    // forwards write theirs.
    void audit(const QString &action, const QUuid &sessionId, const Session &session, const QString &message);
    LocalPortAllocator &ports() const;
    bool windowBound() const;

    Environment m_environment;
    std::unique_ptr<LocalPortAllocator> m_ownPorts; // when the environment names none
    QHash<QUuid, Session> m_sessions;
    QHash<QUuid, WebUIReadiness> m_readiness;
    // Sessions whose kubectl ended unexpectedly, still shown failed in their tabs: Retry
    // opens them again.
    QHash<QUuid, KubernetesWebUIContext> m_ended;
};

} // namespace obre
