#pragma once

#include "kubernetes/metrics/MetricFigures.h"
#include "kubernetes/models/Node.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace obre {

class KubernetesAPIClient;
class KubernetesStore;

// The live usage figures of one cluster: its nodes' CPU, memory and disk and its pods' CPU
// and memory, with short histories. Both engines write here (the metrics-server poll and the
// Prometheus poll), each into the cluster it polls; readers take a cluster's figures from
// `KubernetesMetricsEngine::cluster()` and follow its signals. Main thread only.
class ClusterMetrics : public QObject {
    Q_OBJECT
public:
    explicit ClusterMetrics(QUuid clusterId, QObject *parent = nullptr);

    const QUuid &clusterId() const { return m_clusterId; }
    const QHash<QString, kube::NodeMetricState> &nodeMetrics() const { return m_nodes; }
    const QHash<QString, kube::PodMetricState> &podMetrics() const { return m_pods; }
    std::optional<kube::NodeMetricState> node(const QString &name) const;
    // Under the pod's namespace ("default" when it has none) and name.
    std::optional<kube::PodMetricState> pod(const QString &namespaceName, const QString &name) const;
    // Where `podMetrics()` keeps a pod's figures.
    static QString podKey(const QString &namespaceName, const QString &name);

    // metrics-server answered the last node request (false after three failures in a row).
    bool isAvailable() const { return m_isAvailable; }
    // "metrics-server not available" from the third failure in a row to the end of that poll.
    const std::optional<QString> &lastError() const { return m_lastError; }
    const std::optional<QDateTime> &lastUpdated() const { return m_lastUpdated; }
    bool isDiskAvailable() const { return m_isDiskAvailable; }
    int unavailableCount() const { return m_unavailableCount; }
    int diskUnavailableCount() const { return m_diskUnavailableCount; }
    // The nodes' statistics were answered as not found, and are not asked for until a while later.
    bool isDiskMissing() const { return m_diskMissingSince.has_value(); }
    // Whether a poll asks the nodes for their statistics: not for `diskRetryInterval` after the
    // cluster answered that they are not there, unless it connected again since.
    bool asksNodeStatistics() const;
    // The cluster answered the statistics at `path` as not found: they are not asked for again
    // for a while, and that is logged the first time.
    void noteNodeStatisticsMissing(const QString &path);
    // The metrics-server poll runs for this cluster.
    bool isPolling() const { return m_polling; }

    // Reads, changes and stores back one node's entry (the empty state when it has none), in
    // one step; tells `nodeMetricsChanged` with the name.
    void updateNode(const QString &name, const std::function<void(kube::NodeMetricState &)> &change);

signals:
    // The entries under these names changed; an empty list: the maps were emptied.
    void nodeMetricsChanged(const QStringList &names);
    void podMetricsChanged(const QStringList &keys);
    // Availability, the error text, the update time or the disk availability changed.
    void statusChanged();

private:
    friend class KubernetesMetricsEngine;
    void clear();

    QUuid m_clusterId;
    QHash<QString, kube::NodeMetricState> m_nodes;
    QHash<QString, kube::PodMetricState> m_pods;
    bool m_isAvailable = false;
    std::optional<QString> m_lastError;
    std::optional<QDateTime> m_lastUpdated;
    bool m_isDiskAvailable = false;
    int m_unavailableCount = 0;
    int m_diskUnavailableCount = 0;
    // The cluster answered that the nodes' statistics are not there: asked again only after
    // `diskRetryInterval` or a new connect.
    std::optional<std::chrono::steady_clock::time_point> m_diskMissingSince;
    bool m_polling = false;
    quint64 m_generation = 0; // a start or stop makes the answers of a running poll stale
};

// The metrics-server engine: for every connected cluster a poll of the resource-metrics API
// (node and pod CPU and memory) and of each node's kubelet statistics (node disk), every 15 s,
// into that cluster's `ClusterMetrics`. The store starts a cluster after each successful
// connect and stops it on a disconnect by the user or a deletion.
class KubernetesMetricsEngine : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype sampleRetention = 20;
    static constexpr int unavailableThreshold = 3;
    static constexpr std::chrono::milliseconds defaultPollInterval{15'000};
    static constexpr std::chrono::minutes diskRetryInterval{30};

    // Follows the store's connects, disconnects and deletions.
    explicit KubernetesMetricsEngine(KubernetesStore &store, QObject *parent = nullptr);
    ~KubernetesMetricsEngine() override;

    KubernetesStore &store() const { return m_store; }

    // A connected cluster: starts its poll; nothing when it already runs.
    void start(const QUuid &clusterId);
    // Stops its poll, drops the answers of a poll still running, empties its figures and
    // resets its counters (availability, error text and update time stay).
    void stop(const QUuid &clusterId);

    // The cluster's figures, made (empty) on first use; the object lives as long as the engine.
    ClusterMetrics &cluster(const QUuid &clusterId);
    const ClusterMetrics *find(const QUuid &clusterId) const { return m_clusters.value(clusterId); }
    std::optional<kube::PodMetricState> podMetrics(const QUuid &clusterId, const QString &namespaceName,
                                                   const QString &name) const;
    std::optional<kube::NodeMetricState> nodeMetrics(const QUuid &clusterId, const QString &name) const;

    std::chrono::milliseconds pollInterval() const { return m_pollInterval; }
    void setPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }

    // One poll of a started cluster, as the loop runs it (benchmarks and tests).
    QCoro::Task<> pollOnce(QUuid clusterId);

private:
    QCoro::Task<> pollLoop(QUuid clusterId, quint64 generation);
    QCoro::Task<> poll(QUuid clusterId, quint64 generation);
    QCoro::Task<bool> fetchDiskMetrics(QUuid clusterId, quint64 generation, std::shared_ptr<KubernetesAPIClient> client,
                               QList<kube::Node> nodes);
    bool isCurrent(const QUuid &clusterId, quint64 generation) const;

    KubernetesStore &m_store;
    QHash<QUuid, ClusterMetrics *> m_clusters;
    std::chrono::milliseconds m_pollInterval = defaultPollInterval;
};

} // namespace obre
