// The metrics-server engine against the test API server (on a thread of its own) with 20,000
// pods of two containers and 50 nodes: the time of one metrics refresh (node list, kubelet
// summaries, pod list) once the figures are there, and the longest UI event-loop turn while it
// runs (a 1 ms timer's longest gap). Prints the figures; not run as a test.
#include "BenchCluster.h"
#include "BenchMeters.h"
#include "BenchServerThread.h"
#include "KubernetesTestServer.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstdio>

using namespace obre;
using namespace obre::bench;
using obre::test::KubernetesTestServer;

namespace {

constexpr int podCount = 20'000;
constexpr int nodeCount = 50;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchServerThread serverThread;
    KubernetesTestServer *server = serverThread.server();
    serverThread.run([server] {
        server->bearerTokens << QStringLiteral("bench-token");
        for (int i = 0; i < nodeCount; ++i) {
            const QString node = QStringLiteral("node-%1").arg(i);
            server->upsert(QJsonObject{{"apiVersion", "v1"},
                                       {"kind", "Node"},
                                       {"metadata", QJsonObject{{"name", node}}},
                                       {"status", QJsonObject{{"capacity", QJsonObject{{"cpu", "16"}, {"memory", "64Gi"}}}}}});
            server->upsert(KubernetesTestServer::nodeMetrics(node, QStringLiteral("3512345678n"),
                                                             QStringLiteral("23456789Ki")));
            server->nodeStatsSummaries.insert(
                node, QJsonObject{{"node", QJsonObject{{"fs", QJsonObject{{"capacityBytes", 107374182400LL},
                                                                          {"usedBytes", 53687091200LL}}}}}});
        }
        for (int i = 0; i < podCount; ++i)
            server->upsert(KubernetesTestServer::podMetrics(
                QStringLiteral("team-%1").arg(i % 40), QStringLiteral("service-%1-7d4b9c6f5-x%2").arg(i % 500).arg(i),
                {{QStringLiteral("app"), {QStringLiteral("%1n").arg(1000000 + i), QStringLiteral("%1Ki").arg(100000 + i)}},
                 {QStringLiteral("sidecar"), {QStringLiteral("2m"), QStringLiteral("12Mi")}}}));
        server->listen();
    });
    QUrl base;
    serverThread.run([&] { base = server->baseUrl(); });

    QTemporaryDir dir;
    KubernetesStore store;
    store.load(KubernetesStoreFile(dir.path()));
    const KubernetesClusterRecord record = addBenchCluster(store, base, QStringLiteral("bench-token"));
    KubernetesMetricsEngine engine(store);
    engine.setPollInterval(std::chrono::hours(1)); // the bench runs the refreshes itself
    ClusterMetrics &figures = engine.cluster(record.id);

    store.connectCluster(record.id, false);
    if (!waitFor([&] {
            return store.state(record.id).lastRefreshed.has_value() && figures.podMetrics().size() == podCount
                && figures.lastUpdated().has_value();
        })) {
        std::fprintf(stderr, "the first metrics refresh did not finish\n");
        return 1;
    }

    double longestTurn = 0;
    double slowest = 0;
    double total = 0;
    constexpr int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        bool done = false;
        TurnMeter turns;
        QElapsedTimer clock;
        clock.start();
        turns.start();
        [](KubernetesMetricsEngine &engine, QUuid id, bool &done) -> QCoro::Task<> {
            co_await engine.pollOnce(id);
            done = true;
        }(engine, record.id, done);
        if (!waitFor([&] { return done; })) {
            std::fprintf(stderr, "a metrics refresh did not finish\n");
            return 1;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const double turn = turns.stopMs();
        std::printf("round %d: %.0f ms, longest turn %.1f ms\n", round, ms, turn);
        longestTurn = std::max(longestTurn, turn);
        slowest = std::max(slowest, ms);
        total += ms;
    }
    std::printf("metrics refresh, %d pods x 2 containers, %d nodes: mean %.0f ms, slowest %.0f ms, longest UI turn "
                "%.1f ms (%d refreshes)\n",
                podCount, nodeCount, total / rounds, slowest, longestTurn, rounds);
    std::printf("pods with figures: %lld, samples per pod: %lld\n", static_cast<long long>(figures.podMetrics().size()),
                static_cast<long long>(figures.podMetrics().begin()->cpuSamples.size()));
    return 0;
}
