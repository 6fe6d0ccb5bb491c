#pragma once

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/client/KubernetesWatchEngine.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "platform/MainQueue.h"

#include <QCoroTask>
#include <QObject>
#include <QPromise>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace obre {

class K8sConnectionDiagnostics;

struct ClusterRuntimeTiming {
    MainQueue *queue = &MainQueue::system();
    std::chrono::milliseconds probeConnected{15'000};
    std::chrono::milliseconds probeFirst{5'000};
    std::chrono::milliseconds refreshInterval{30'000};
    // The bound of the raw transport probe that explains a failed connect.
    std::chrono::milliseconds rawProbeTimeout{8'000};
};

// The live connection of one saved cluster: a fresh API client and watch engine per connect,
// the version probe, the liveness probe loop and the periodic refresh, driving the store
// through its hooks. Holds no resource data. Main thread only.
class ClusterRuntime : public QObject {
    Q_OBJECT
public:
    using Watches = std::vector<std::unique_ptr<K8sWatchHandle>>;

    struct Hooks {
        std::function<void(const ClusterConnectionStatus &)> onStateChange;
        std::function<QCoro::Task<>()> onPeriodicRefresh;
        std::function<Watches(KubernetesWatchEngine *)> watchSetup;
        std::function<void()> onPostConnect;
        std::function<void()> onAutoReconnect;
    };

    using Timing = ClusterRuntimeTiming;

    ClusterRuntime(QUuid clusterId, QString displayName, Hooks hooks, KubernetesClientServices services = {},
                   Timing timing = {}, K8sConnectionDiagnostics *diagnostics = nullptr, QObject *parent = nullptr);
    ~ClusterRuntime() override;

    const QUuid &clusterId() const { return m_clusterId; }
    // The owner's callbacks, as it installed them (tests).
    const Hooks &hooks() const { return m_hooks; }
    const ClusterConnectionStatus &state() const { return m_state; }
    KubernetesAPIClient *apiClient() const { return m_client.get(); }
    // The client kept alive for as long as the caller holds it: a request that is running
    // when the runtime tears the connection down still ends, so its awaiter resumes.
    std::shared_ptr<KubernetesAPIClient> sharedApiClient() const { return m_client; }
    KubernetesWatchEngine *watchEngine() const { return m_engine.get(); }
    bool isRefreshLoopRunning() const { return m_refreshRunning; }
    int watchCount() const { return int(m_watches.size()); }
    // Failed connects and probes in a row while the server stays away.
    int unreachableStreak() const { return m_unreachableStreak; }
    // The wait before the next probe of a cluster that is not connected.
    std::chrono::milliseconds unreachableDelay() const { return m_timing.probeFirst; }
    // The network changed or the computer woke: the probe loop asks the server at once instead
    // of finishing its wait, and every watch waiting to retry tries again.
    void retryNow(const QString &reason);

    void connect(KubernetesConnectionParams params);
    void disconnect();
    void teardown();
    void setState(const ClusterConnectionStatus &status, const QString &source);

private:
    QCoro::Task<> runConnect(KubernetesConnectionParams params, quint64 generation);
    // Why the connect failed, from the raw transport probe; the status, events and lines.
    QCoro::Task<> classifyFailure(KubernetesConnectionParams params, KubernetesError error, quint64 generation);
    void startLive();
    void startProbeLoop();
    void startRefreshLoop();
    void startWatches();
    QCoro::Task<> probeLoop(quint64 generation);
    QCoro::Task<> refreshLoop(quint64 generation);
    // `cut`, when given, holds the wait's promise meanwhile, so that it can be ended early.
    QCoro::Task<> sleep(std::chrono::milliseconds delay, std::shared_ptr<QPromise<void>> *cut = nullptr);
    void recordEvent(int severity, const QString &stage, const QString &message,
                     const std::optional<QString> &remediation = std::nullopt);
    QString idPrefix() const;

    QUuid m_clusterId;
    QString m_displayName;
    Hooks m_hooks;
    KubernetesClientServices m_services;
    Timing m_timing;
    K8sConnectionDiagnostics *m_diagnostics;

    std::shared_ptr<KubernetesAPIClient> m_client;
    std::unique_ptr<KubernetesWatchEngine> m_engine;
    Watches m_watches;
    ClusterConnectionStatus m_state;
    quint64 m_connectGeneration = 0; // bumped by every connect and disconnect
    quint64 m_loopGeneration = 0;    // bumped by every teardown: running loops end
    bool m_refreshRunning = false;
    bool m_probeRunning = false;
    int m_unreachableStreak = 0;
    std::shared_ptr<QPromise<void>> m_probeWait; // the probe loop's wait, while it waits
};

} // namespace obre
