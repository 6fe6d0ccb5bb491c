// The metrics-server engine against the test API server (on a thread of its own) with 20,000
// pods of two containers and 50 nodes: the time of one metrics refresh (node list, kubelet
// summaries, pod list) once the figures are there, the longest UI event-loop turn while it
// runs (a 1 ms timer's longest gap, and the UI-thread CPU within it) and the UI thread's whole
// CPU time per refresh (once beside a 5 ms tick, once waiting with none), as median and 95th
// percentile over the refreshes.
// Run: build/bench/obre_bench_kubernetes_metrics [--rounds N] (20 by default). Prints the
// figures; not run as a test.
#include "BenchCluster.h"
#include "BenchMeters.h"
#include "BenchServerThread.h"
#include "KubernetesTestServer.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace obre;
using namespace obre::bench;
using obre::test::KubernetesTestServer;

namespace {

constexpr int podCount = 20'000;
constexpr int nodeCount = 50;

// The value below which `share` of the values lie (nearest rank).
double percentile(QList<double> values, double share)
{
    std::ranges::sort(values);
    const qsizetype rank = qsizetype(std::ceil(share * double(values.size())));
    return values.at(std::clamp<qsizetype>(rank - 1, 0, values.size() - 1));
}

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

    // One refresh as the poll loop runs it; true when it finished.
    auto refreshOnce = [&] {
        bool done = false;
        [](KubernetesMetricsEngine &engine, QUuid id, bool &done) -> QCoro::Task<> {
            co_await engine.pollOnce(id);
            done = true;
        }(engine, record.id, done);
        return waitFor([&] { return done; });
    };
    int rounds = 20;
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--rounds")); at > 0)
        rounds = std::max(1, app.arguments().value(at + 1).toInt());

    // Turns: the longest gap of a 1 ms timer per refresh, and the UI-thread CPU within it.
    QList<double> wallMs;
    QList<double> turnMs;
    QList<double> turnCpuMs;
    for (int round = 0; round < rounds; ++round) {
        TurnMeter turns;
        QElapsedTimer clock;
        clock.start();
        turns.start();
        if (!refreshOnce()) {
            std::fprintf(stderr, "a metrics refresh did not finish\n");
            return 1;
        }
        wallMs << double(clock.nsecsElapsed()) / 1e6;
        turnMs << turns.stopMs();
        turnCpuMs << turns.longestCpuMs();
    }
    // The UI thread's whole share of a refresh, measured without the timer (its own wake-ups
    // would count too).
    QList<double> mainCpuMs;
    for (int round = 0; round < rounds; ++round) {
        const qint64 before = threadCpuNs();
        if (!refreshOnce()) {
            std::fprintf(stderr, "a metrics refresh did not finish\n");
            return 1;
        }
        mainCpuMs << double(threadCpuNs() - before) / 1e6;
    }
    // The same with no tick at all: the event loop wakes only for the refresh's own events, so
    // what remains is the window's share of the refresh itself.
    QList<double> quietCpuMs;
    for (int round = 0; round < rounds; ++round) {
        const qint64 before = threadCpuNs();
        QEventLoop loop;
        bool done = false;
        [](KubernetesMetricsEngine &engine, QUuid id, bool &done, QEventLoop &loop) -> QCoro::Task<> {
            co_await engine.pollOnce(id);
            done = true;
            loop.quit();
        }(engine, record.id, done, loop);
        if (!done) {
            QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (!done) {
            std::fprintf(stderr, "a metrics refresh did not finish\n");
            return 1;
        }
        quietCpuMs << double(threadCpuNs() - before) / 1e6;
    }
    std::printf("metrics refresh, %d pods x 2 containers, %d nodes, %d refreshes each (median / p95 / max):\n",
                podCount, nodeCount, rounds);
    const auto line = [](const char *what, QList<double> values) {
        std::printf("  %-40s %8.1f / %8.1f / %8.1f ms\n", what, percentile(values, 0.5), percentile(values, 0.95),
                    percentile(values, 1.0));
    };
    line("refresh, wall", wallMs);
    line("longest UI turn (wall, target <= 16)", turnMs);
    line("UI-thread CPU within that turn", turnCpuMs);
    line("UI-thread CPU per refresh, in all", mainCpuMs);
    line("the same, waiting with no tick", quietCpuMs);
    std::printf("pods with figures: %lld, samples per pod: %lld\n", static_cast<long long>(figures.podMetrics().size()),
                static_cast<long long>(figures.podMetrics().begin()->cpuSamples.size()));
    return 0;
}
