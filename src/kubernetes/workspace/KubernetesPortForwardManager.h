#pragma once

#include "kubernetes/models/KubernetesPortForward.h"
#include "kubernetes/workspace/PortForwardForm.h"
#include "security/ProdForwardGate.h"
#include "model/TunnelLifecycleState.h"
#include "model/TunnelManaging.h"
#include "model/UnifiedTunnel.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>
#include <QUuid>

#include <chrono>
#include <expected>
#include <functional>

namespace obre {

class AuditLogStore;
struct KubernetesClusterRecord;
class KubernetesStore;
class ProcessRunner;
struct ProcessResult;

// Why a forward cannot start.
struct PortForwardStartError {
    enum class Kind { noSnapshot, noKubectl, badArgument, unknownForward, portInUse };
    Kind kind;
    qint64 port = 0; // portInUse
    QString description() const;
};

// Runs the store's saved forwards: one kubectl port-forward child per running forward, with
// the cluster's single-context kubeconfig snapshot and `--context`. A forward is `starting`
// until kubectl says where it listens, then `active`; the port it listens on is the one
// shown. A busy saved local port gives way to the first free port of 10000…19999 (the
// saved forward keeps its own); only when none is free does the start fail. PROD clusters
// pass the PROD gate first. kubectl's output is read as it comes (its last lines give a
// failure its reason). Stopping ends the child's group (SIGTERM, SIGKILL after a grace),
// and with this object all of them. The forwards themselves are the store's
// ("kubernetes.json"). UI thread.
class KubernetesPortForwardManager : public QObject {
    Q_OBJECT
public:
    struct Environment {
        Environment() = default;
        Environment(std::function<std::optional<QString>(const QUuid &)> snapshotPath,
                    std::function<std::optional<QString>()> kubectl)
            : snapshotPath(std::move(snapshotPath))
            , kubectl(std::move(kubectl))
        {
        }
        // The cluster's private kubeconfig file; none when there is no snapshot.
        std::function<std::optional<QString>(const QUuid &clusterId)> snapshotPath;
        std::function<std::optional<QString>()> kubectl;
        AuditLogStore *audit = nullptr; // the shared audit log when null
        ProdForwardGate prodGate;
        std::chrono::milliseconds killGrace{400};
        // Where a forward listens when its saved local port is taken, tried in order.
        int fallbackFirstPort = 10000;
        int fallbackLastPort = 19999;
    };

    // The program's: kubectl found as the debug log finds it, over each cluster's kubeconfig snapshot.
    static Environment programEnvironment();
    KubernetesPortForwardManager(KubernetesStore &store, Environment environment, QObject *parent = nullptr);
    ~KubernetesPortForwardManager() override;

    TunnelSource source() const { return TunnelSource::kubernetes; }

    QList<kube::KubernetesPortForward> forwards(const QUuid &clusterId) const;
    std::expected<kube::KubernetesPortForward, PortForwardFormError> add(const KubernetesClusterRecord &cluster,
                                                                         const PortForwardForm &form);
    // Stops the forward first when it runs, then forgets it.
    void remove(const QUuid &forwardId);
    // Starting or active.
    bool isRunning(const QUuid &forwardId) const { return state(forwardId).isRunning(); }
    qsizetype runningCount() const;

    // Whether the cluster has the kubeconfig file a forward of it runs with.
    bool hasKubeconfig(const QUuid &clusterId) const
    {
        return m_environment.snapshotPath && m_environment.snapshotPath(clusterId).has_value();
    }
    // The errors found before anything runs; the forward's state says the rest.
    std::expected<void, PortForwardStartError> start(const QUuid &forwardId, const QString &contextName);
    // Ends the forward's kubectl (or its start waiting at the PROD gate); one audit event.
    void stop(const QUuid &forwardId);
    // The store hands a deleted cluster's forwards here: each kubectl is told to end before
    // the cluster's snapshot goes.
    void stopForwards(const QList<QUuid> &forwardIds);
    // Stops every forward that runs or is starting (sign-out, quit).
    void stopAll();
    // Drops every trace of a forward; sends no signal to a child.
    void forget(const QUuid &forwardId);

    const QHash<QUuid, TunnelLifecycleState> &lifecycleStates() const { return m_states; }
    TunnelLifecycleState state(const QUuid &forwardId) const { return m_states.value(forwardId); }
    // The wanted port when it is free, else the first free port of the fallback range; none
    // when every one of them is taken. Only probes: each port is released at once.
    std::optional<int> resolveLocalPort(int wanted) const;
    // The port kubectl said it listens on; none until it has.
    std::optional<int> listeningPort(const QUuid &forwardId) const;
    // The forward as the unified list shows it; the listening port while it runs.
    UnifiedTunnel unifiedTunnel(const kube::KubernetesPortForward &forward) const;
    // Every saved forward, in the store's order.
    QList<UnifiedTunnel> unifiedTunnels() const;

signals:
    void changed();

private:
    struct Running {
        ProcessRunner *child = nullptr;
        kube::KubernetesPortForward forward;
        QDateTime startedAt;
        std::optional<int> listeningPort;
        QByteArray output;  // unfinished last line of standard output
        QStringList errors; // kubectl's last lines on standard error
    };

    std::optional<kube::KubernetesPortForward> find(const QUuid &forwardId) const;
    QCoro::Task<> passProdGate(kube::KubernetesPortForward forward, QStringList arguments, QString kubectl,
                               quint64 generation);
    void launch(const kube::KubernetesPortForward &forward, const QStringList &arguments, const QString &kubectl);
    void readOutput(ProcessRunner *child, const QByteArray &chunk);
    void readErrors(ProcessRunner *child, const QByteArray &chunk);
    void handleExit(ProcessRunner *child, const ProcessResult &result);
    void setState(const QUuid &id, const TunnelLifecycleState &state);
    void fail(const QUuid &id, const QString &reason, const QString &line);
    void audit(const QString &action, const QUuid &id, const QString &targetName, bool failure,
               const QString &message, QMap<QString, QString> details);
    Running *runningOf(ProcessRunner *child);

    KubernetesStore &m_store;
    Environment m_environment;
    QHash<QUuid, TunnelLifecycleState> m_states;
    QHash<QUuid, Running> m_running;
    QHash<ProcessRunner *, Running> m_stopping; // asked to stop, exit not yet handled
    QSet<QUuid> m_userStopped;
    QHash<QUuid, quint64> m_pendingStarts; // starts waiting at the PROD gate
    quint64 m_nextGeneration = 1;
};

static_assert(TunnelManaging<KubernetesPortForwardManager>);

} // namespace obre
