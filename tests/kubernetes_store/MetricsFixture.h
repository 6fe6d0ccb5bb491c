#pragma once

#include "../kubernetes_client/KubernetesClientFixture.h"
#include "PrometheusTestApi.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/metrics/PrometheusEngine.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace obre::test {

// One cluster: its API server (the small cluster, nodes "node-a" and "node-b") with a canned
// Prometheus behind the service proxy, when one is placed there.
struct MetricsCluster {
    K8sServerFixture server;
    PrometheusTestApi prometheus;
    KubernetesClusterRecord record;

    // Puts the canned Prometheus behind the service proxy as `ns/svc:port`.
    void servePrometheusAt(const QString &service) { server.server.services.insert(service, prometheus.handler()); }
    int requestsTo(const QString &path)
    {
        int count = 0;
        for (const HttpRequest &request : server.server.http().requests())
            if (request.path == path && !request.query.hasQueryItem(QStringLiteral("limit"))
                && !request.query.hasQueryItem(QStringLiteral("watch")))
                ++count; // the engine's own requests, not the store's listings
        return count;
    }
};

inline QJsonObject statsSummary(qint64 capacity, std::optional<qint64> used, std::optional<qint64> available,
                                bool imageFs = false)
{
    QJsonObject fs{{"capacityBytes", capacity}};
    if (used)
        fs.insert("usedBytes", *used);
    if (available)
        fs.insert("availableBytes", *available);
    QJsonObject node{{"nodeName", "n"}, {"fs", imageFs ? QJsonObject{{"capacityBytes", 1}, {"usedBytes", 1}} : fs}};
    if (imageFs)
        node.insert("runtime", QJsonObject{{"imageFs", fs}});
    return {{"node", node}};
}

// A store with saved clusters, each on its own test server, and both engines following it.
struct MetricsFixture {
    static constexpr int deadline = 60'000;
    // The servers go last, after the store has closed its connections to them.
    std::vector<std::unique_ptr<MetricsCluster>> clusters;
    QTemporaryDir dir;
    K8sConnectionDiagnostics diagnostics;
    KubernetesStore store;
    KubernetesMetricsEngine metrics{store};
    PrometheusEngine prometheus{store, metrics};

    // Every debug line written while the fixture lives (the log itself keeps only the newest).
    QStringList lines;

    explicit MetricsFixture(int count = 1, bool metricsServer = true)
    {
        K8sDebugLog::shared().clear();
        QObject::connect(&K8sDebugLog::shared(), &K8sDebugLog::entriesChanged, &store, [this] {
            const auto &entries = K8sDebugLog::shared().entries();
            if (!entries.isEmpty())
                lines << entries.last().message;
        });
        store.load(KubernetesStoreFile(dir.path()));
        QList<KubernetesClusterRecord> records;
        for (int i = 0; i < count; ++i) {
            auto cluster = std::make_unique<MetricsCluster>();
            cluster->record.contextName = QStringLiteral("cluster-%1").arg(i);
            cluster->record.clusterName = cluster->record.contextName;
            cluster->record.serverURL = cluster->server.server.baseUrl().toString();
            if (!metricsServer)
                cluster->server.server.unservedResource
                    << QStringLiteral("nodes.metrics.k8s.io") << QStringLiteral("pods.metrics.k8s.io");
            records << cluster->record;
            clusters.push_back(std::move(cluster));
        }
        store.setClusters(records);
        KubernetesStore::Environment environment;
        environment.diagnostics = &diagnostics;
        environment.params = [this](const KubernetesClusterRecord &record) -> std::optional<KubernetesConnectionParams> {
            for (const auto &cluster : clusters)
                if (cluster->record.id == record.id)
                    return cluster->server.params();
            return std::nullopt;
        };
        store.setEnvironment(environment);
        metrics.setPollInterval(std::chrono::milliseconds(100));
        prometheus.setPollInterval(std::chrono::milliseconds(100));
    }

    MetricsCluster &cluster(int i = 0) { return *clusters.at(i); }
    QUuid id(int i = 0) const { return clusters.at(i)->record.id; }
    void connect(int i = 0) { run(store.connectCluster(id(i), true)); }
    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, deadline); }
    ClusterMetrics &figures(int i = 0) { return metrics.cluster(id(i)); }
    std::optional<kube::NodeMetricState> node(const QString &name, int i = 0) { return figures(i).node(name); }

    bool logged(const QString &needle) const { return loggedCount(needle) > 0; }
    int loggedCount(const QString &needle) const
    {
        return int(std::ranges::count_if(lines, [&](const QString &line) { return line.contains(needle); }));
    }
};

} // namespace obre::test
