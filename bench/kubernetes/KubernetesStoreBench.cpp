// The Kubernetes store against the test API server, the server on a thread of its own:
//  1. connect to every list published, with 20,000 pods, 2,000 deployments and 5,000 events,
//     and the memory the process grew by;
//  2. 20,000 pods ADDED through the pod watch as fast as the server sends them;
//  3. 2,000 pod MODIFIED events a second for five seconds.
// For 2 and 3: events applied a second, and the longest UI event-loop turn (a 1 ms timer's
// longest gap). Prints the figures; not run as a test.
#include "BenchCluster.h"
#include "BenchMeters.h"
#include "BenchServerThread.h"
#include "KubernetesTestServer.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/runtime/ClusterRuntime.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace obre;
using namespace obre::bench;
using obre::test::KubernetesTestServer;

namespace {

// Sets the size of the first list and of the burst, and bounds the modified pods, so part 2 waits
// for twice this number. The printed texts spell out 20,000 themselves and don't follow a change
// here.
constexpr int podCount = 20'000;

QJsonObject pod(const QString &name, int i, const QString &phase = QStringLiteral("Running"))
{
    return QJsonObject{
        {"apiVersion", "v1"},
        {"kind", "Pod"},
        {"metadata",
         QJsonObject{{"name", name},
                     {"namespace", QStringLiteral("team-%1").arg(i % 40)},
                     {"labels", QJsonObject{{"app", QStringLiteral("service-%1").arg(i % 500)}, {"tier", "backend"}}}}},
        {"spec",
         QJsonObject{
             {"nodeName", QStringLiteral("node-%1").arg(i % 200)},
             {"containers",
              QJsonArray{QJsonObject{{"name", "app"},
                                     {"image", "registry.example.com/shop/service:1.24.3"},
                                     {"ports", QJsonArray{QJsonObject{{"containerPort", 8080}}}},
                                     {"resources", QJsonObject{{"requests", QJsonObject{{"cpu", "250m"}}}}}}}}}},
        {"status",
         QJsonObject{{"phase", phase},
                     {"podIP", QStringLiteral("10.244.%1.%2").arg(i / 250).arg(i % 250)},
                     {"containerStatuses",
                      QJsonArray{QJsonObject{
                          {"name", "app"}, {"ready", true}, {"restartCount", i % 7}, {"image", "service:1.24.3"}}}}}}};
}

QJsonObject deployment(int i)
{
    return QJsonObject{{"apiVersion", "apps/v1"},
                       {"kind", "Deployment"},
                       {"metadata",
                        QJsonObject{{"name", QStringLiteral("service-%1").arg(i)},
                                    {"namespace", QStringLiteral("team-%1").arg(i % 40)}}},
                       {"spec", QJsonObject{{"replicas", 10}}},
                       {"status", QJsonObject{{"replicas", 10}, {"readyReplicas", 10}}}};
}

// Only the name and namespace vary with i. Reason, message and time are the same in each event.
QJsonObject event(int i)
{
    return QJsonObject{{"apiVersion", "v1"},
                       {"kind", "Event"},
                       {"metadata",
                        QJsonObject{{"name", QStringLiteral("event-%1").arg(i)},
                                    {"namespace", QStringLiteral("team-%1").arg(i % 40)}}},
                       {"reason", "Pulled"},
                       {"message", "Container image already present on machine"},
                       {"type", "Normal"},
                       {"lastTimestamp", "2025-03-01T09:15:40Z"}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchServerThread serverThread;
    KubernetesTestServer *server = serverThread.server();
    // The objects go in before listen(), so the first client to connect finds the full lists
    // rather than a stream of additions.
    serverThread.run([server] {
        // Must be the same token that the cluster record is given below.
        server->bearerTokens << QStringLiteral("bench-token");
        for (int i = 0; i < podCount; ++i)
            server->upsert(pod(QStringLiteral("service-%1").arg(i), i));
        for (int i = 0; i < 2000; ++i)
            server->upsert(deployment(i));
        for (int i = 0; i < 5000; ++i)
            server->upsert(event(i));
        server->listen();
    });
    QUrl base;
    // Asked for only after listen(). The lambda writes to a local of main, which is read as soon
    // as run() returns.
    serverThread.run([&] { base = server->baseUrl(); });

    // Declared before the store, so the directory is removed only after the store is destroyed.
    QTemporaryDir dir;
    KubernetesStore store;
    store.load(KubernetesStoreFile(dir.path()));
    const KubernetesClusterRecord record = bench::addBenchCluster(store, base, QStringLiteral("bench-token"));

    // Counts rows, not signals: one signal carrying 300 inserted and 20 changed pods adds 320.
    // Removed rows and other kinds are left out. The initial list can add to it too, hence the
    // reset before each later part.
    qint64 applied = 0;
    QObject::connect(&store, &KubernetesStore::kindRowsChanged,
                     [&](const QUuid &, K8sResource kind, const K8sRowChanges &c) {
                         if (kind == K8sResource::pods)
                             applied += c.inserted.size() + c.changed.size();
                     });

    // 1. Connect to every list published.
    const qint64 rssBefore = residentBytes();
    QElapsedTimer clock;
    clock.start();
    // Started before connectCluster() so that work done inside the call itself counts towards the
    // longest turn.
    TurnMeter turns;
    turns.start();
    store.connectCluster(record.id, false);
    if (!waitFor([&] { return store.state(record.id).lastRefreshed.has_value(); })) {
        std::fprintf(stderr, "the first refresh did not finish\n");
        return 1;
    }
    // Read before the meter is stopped and the memory measured, so neither adds to the connect
    // time.
    const double connectMs = double(clock.nsecsElapsed()) / 1e6;
    const double connectTurn = turns.stopMs();
    const qint64 rssAfter = residentBytes();
    const auto &state = store.state(record.id);
    std::printf("connect to every list published: %.0f ms (pods %lld, deployments %lld, events %lld); "
                "memory growth %.0f MB; longest UI turn %.1f ms\n",
                connectMs, qlonglong(state.list<kube::Pod>().size()), qlonglong(state.list<kube::Deployment>().size()),
                qlonglong(state.list<kube::KubeEvent>().size()), double(rssAfter - rssBefore) / 1e6, connectTurn);

    // The burst should travel through an open pod watch, so wait until the server reports one. The
    // count is read on the server's own thread.
    int watches = 0;
    waitFor([&] {
        serverThread.run([&] { watches = server->openWatches(QStringLiteral("pods")); });
        return watches > 0;
    });

    // 2. 20,000 ADDED.
    applied = 0;
    turns.start();
    clock.restart();
    // Queued to the server's thread and not waited for: this thread must be free to apply events
    // while the server is still producing them.
    QMetaObject::invokeMethod(server, [server] {
        for (int i = 0; i < podCount; ++i)
            server->upsert(pod(QStringLiteral("burst-%1").arg(i), i));
    });
    // The burst names differ from the seeded ones, so the list grows to 40,000 rather than having
    // rows replaced.
    if (!waitFor([&] { return store.state(record.id).list<kube::Pod>().size() >= 2 * podCount; })) {
        std::fprintf(stderr, "the added pods did not all arrive\n");
        return 1;
    }
    const double addedMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("20,000 ADDED through the watch: %.0f events/s applied (%.0f ms); longest UI turn %.1f ms\n",
                double(applied) * 1000.0 / addedMs, addedMs, turns.stopMs());

    // 3. 2,000 MODIFIED a second, for five seconds, in slices of 200 every 100 ms.
    applied = 0;
    turns.start();
    clock.restart();
    auto *feeder = new QTimer;
    // A timer has to be started, stopped and deleted on the thread it lives on. It has no parent
    // because Qt won't move an object that has one.
    feeder->moveToThread(serverThread.thread());
    int slice = 0;
    QMetaObject::invokeMethod(
        feeder,
        [&, feeder, server] {
            feeder->setInterval(100);
            QObject::connect(feeder, &QTimer::timeout, [&, feeder, server] {
                for (int i = 0; i < 200; ++i) {
                    // Slice 3, i = 5 gives pod 605. Fifty slices reach pod 9,999, so no pod is
                    // modified twice and the modulo doesn't wrap.
                    const int n = (slice * 200 + i) % podCount;
                    server->upsert(pod(QStringLiteral("service-%1").arg(n), n,
                                       slice % 2 ? QStringLiteral("Pending") : QStringLiteral("Running")));
                }
                // 50 slices of 200 make the 10,000 changes awaited below, and 50 ticks of 100 ms
                // make the five seconds. Change these numbers together.
                if (++slice == 50)
                    feeder->stop();
            });
            feeder->start();
        },
        Qt::BlockingQueuedConnection);
    // Running out of time isn't fatal here, unlike in the earlier parts: the figures are still
    // printed for what arrived. As the feed is paced, a store that keeps up shows about 2,000
    // events/s, not its peak rate.
    if (!waitFor([&] { return applied >= 10'000; }, 120'000))
        std::fprintf(stderr, "only %lld of 10,000 modifications arrived\n", qlonglong(applied));
    const double modifiedMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("2,000 MODIFIED/s for 5 s: %lld applied in %.0f ms (%.0f events/s); longest UI turn %.1f ms\n",
                qlonglong(applied), modifiedMs, double(applied) * 1000.0 / modifiedMs, turns.stopMs());

    // Blocks until the timer is gone, because its handler holds a reference to slice, a local of
    // main.
    QMetaObject::invokeMethod(
        feeder, [feeder] { delete feeder; }, Qt::BlockingQueuedConnection);
    store.disconnectCluster(record.id);
    return 0;
}
