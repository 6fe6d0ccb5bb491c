#pragma once

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/metrics/PrometheusRecords.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QPromise>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace obre {

class ClusterMetrics;
class KubernetesAPIClient;
class KubernetesMetricsEngine;
class KubernetesStore;

// One Prometheus service inside a cluster, reached through the API server's service proxy.
struct PromEndpoint {
    QString namespaceName;
    QString serviceName;
    int port = 0;

    bool operator==(const PromEndpoint &) const = default;
    // "/api/v1/namespaces/<ns>/services/<svc>:<port>/proxy/api/v1"
    QString proxyPrefix() const;
    // "<ns> / <svc>:<port>"
    QString text() const;
};

// One node's CPU over the last hour, as the node inspector's chart draws it. Values in cores.
struct NodePromData {
    struct Series {
        QString label;
        QString colorHex;
        QList<QPair<QDateTime, double>> points; // ascending time
    };
    Series cpuUsage{QStringLiteral("CPU Usage"), QStringLiteral("#34C759"), {}};
    Series cpuRequests{QStringLiteral("CPU Requests"), QStringLiteral("#F59E0B"), {}};
    double cpuAllocatable = 0; // 0: no usable figure
    double cpuCapacity = 0;
    std::optional<QDateTime> fetchedAt; // when the load began; none: stale
    double window = 3600;
};

// What the node inspector reads of one cluster's Prometheus.
struct PromClusterState {
    std::optional<PromEndpoint> endpoint;
    bool isConnected = false;
    QString statusLabel;
    QHash<QString, NodePromData> nodeData; // by node name
};

// Finds each connected cluster's Prometheus through the API server's service proxy (a fixed
// table of well-known services), learns which label names the node on container series,
// writes a diagnostic comparison, then polls per-node CPU, memory and disk every 30 s into
// that cluster's figures of the metrics engine; loads a node's hour of CPU on request.
// Main thread only.
class PrometheusEngine : public QObject {
    Q_OBJECT
public:
    struct Candidate {
        QString ns;
        QString svc;
        int port = 9090;
    };
    static constexpr std::chrono::milliseconds defaultPollInterval{30'000};
    static constexpr qsizetype sampleRetention = 60;
    static constexpr qint64 chartFreshSeconds = 300;
    static constexpr qint64 chartWindowSeconds = 3600;
    static constexpr int chartStepSeconds = 60;

    // Follows the store's connects, disconnects and deletions, after the metrics engine.
    PrometheusEngine(KubernetesStore &store, KubernetesMetricsEngine &metrics, QObject *parent = nullptr);
    ~PrometheusEngine() override;

    static const QList<Candidate> &candidates();
    static const QStringList &nodeLabelCandidates();

    void start(const QUuid &clusterId);
    void stop(const QUuid &clusterId);
    bool hasContext(const QUuid &clusterId) const { return m_contexts.contains(clusterId); }

    // The published state.
    const QHash<QUuid, PromClusterState> &clusters() const { return m_clusters; }
    bool isConnected(const QUuid &clusterId) const;
    QString statusLabel(const QUuid &clusterId) const; // "Not connected" without a state
    QHash<QString, NodePromData> nodeData(const QUuid &clusterId) const;
    // The label that names the node on container series ("node" until detection says otherwise).
    QString nodeLabel(const QUuid &clusterId) const;
    // Whether the cluster's poll loop runs.
    bool isPolling(const QUuid &clusterId) const;

    // A node's chart: loads it in the background unless a record younger than 300 s is kept.
    void fetchChartData(const QString &node, const QUuid &clusterId);
    // The debug log's account of a node inspector opening on the chart: what the engine knows
    // of the cluster, and the reference queries of the node's figures.
    void logChartOpened(const QString &node, const QUuid &clusterId, const QStringList &clusterNodes) const;
    // Makes the node's record stale, so that the next fetch loads it again.
    void markChartStale(const QUuid &clusterId, const QString &node);

    void setPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }
    // The time the chart records are stamped and aged by (tests move it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Queries through the service proxy. Times are whole Unix seconds in decimal. An answer
    // whose status is "error" is a failure.
    static QCoro::Task<prom::PromResult<prom::PromInstantData>>
    instantQuery(std::shared_ptr<KubernetesAPIClient> client, PromEndpoint endpoint, QString query, QString time);
    static QCoro::Task<prom::PromResult<prom::PromRangeData>> rangeQuery(std::shared_ptr<KubernetesAPIClient> client,
                                                                        PromEndpoint endpoint, QString query,
                                                                        QString start, QString end, int step);

signals:
    // The cluster's published state changed (status, endpoint, connection, chart data).
    void clusterChanged(const QUuid &clusterId);

private:
    struct ClusterContext {
        QString nodeLabel = QStringLiteral("node");
        std::shared_ptr<KubernetesAPIClient> apiClient;
        quint64 generation = 0;
        bool polling = false;
        // The pause between two polls while it runs; finished early when the context goes.
        std::shared_ptr<QPromise<void>> pause;
    };

    // Ends the cluster's discovery and poll loop (a pause under way ends at once) and forgets
    // the context.
    void cancelContext(const QUuid &clusterId);

    bool isCurrent(const QUuid &clusterId, quint64 generation) const;
    void changeState(const QUuid &clusterId, const std::function<void(PromClusterState &)> &change);
    void log(const QUuid &clusterId, const QString &text, K8sDebugLog::Level level = K8sDebugLog::Level::info) const;
    QList<QString> nodeNames(const QUuid &clusterId) const;

    QCoro::Task<> runDiscovery(QUuid clusterId, quint64 generation);
    QCoro::Task<> detectNodeLabel(QUuid clusterId, quint64 generation, PromEndpoint endpoint,
                                  std::shared_ptr<KubernetesAPIClient> client);
    QCoro::Task<> runSanityProbe(QUuid clusterId, PromEndpoint endpoint, std::shared_ptr<KubernetesAPIClient> client);
    void startPolling(const QUuid &clusterId, quint64 generation, const PromEndpoint &endpoint);
    QCoro::Task<> pollLoop(QUuid clusterId, quint64 generation, PromEndpoint endpoint,
                           std::shared_ptr<KubernetesAPIClient> client);
    QCoro::Task<> pauseBetweenPolls(QUuid clusterId);
    QCoro::Task<> pollOnce(QUuid clusterId, quint64 generation, PromEndpoint endpoint,
                           std::shared_ptr<KubernetesAPIClient> client);
    void applyRows(const QUuid &clusterId, bool cpu, const prom::PromResult<prom::PromInstantData> &answer,
                   const QString &label, const QHash<QString, qint64> &capacities);
    QCoro::Task<> loadChartData(QString node, QUuid clusterId, PromEndpoint endpoint,
                                std::shared_ptr<KubernetesAPIClient> client);

    KubernetesStore &m_store;
    KubernetesMetricsEngine &m_metrics;
    QHash<QUuid, PromClusterState> m_clusters;
    QHash<QUuid, ClusterContext> m_contexts;
    quint64 m_nextGeneration = 0;
    std::chrono::milliseconds m_pollInterval = defaultPollInterval;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
};

} // namespace obre
