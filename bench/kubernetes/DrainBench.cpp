// A drain of a node with 100 pods against the test API server (on a thread of its own):
// the time from the cordon to the last eviction's answer and the most evictions in flight at
// once, with evictions one at a time and with the service's bounded parallelism. Prints the
// figures; not run as a test.
#include "BenchServerThread.h"
#include "KubernetesTestServer.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstdio>

using namespace obre;
using namespace obre::bench;
using obre::test::KubernetesTestServer;

namespace {

// Sets up one server and one client, then for each parallelism builds a new
// KubernetesActionService and has it drain the same node five times, with the pods put back before
// each round. Calls on the server go through serverThread.run, while the service and the clock
// stay on the main thread. A round that fails or evicts too few pods ends the program with 1, so
// the printed means cover complete drains only.
constexpr int podCount = 100;
constexpr int rounds = 5;

// Must run on the server's thread. Puts back web-0 to web-99 after a drain has evicted them; the
// nodeName in the spec ties them to the node being drained.
void addPods(KubernetesTestServer *server)
{
    for (int i = 0; i < podCount; ++i)
        server->upsert(QJsonObject{
            {"apiVersion", "v1"},
            {"kind", "Pod"},
            {"metadata", QJsonObject{{"name", QStringLiteral("web-%1").arg(i)}, {"namespace", "shop"}}},
            {"spec", QJsonObject{{"nodeName", "bench-node"}, {"containers", QJsonArray{QJsonObject{{"name", "app"}}}}}},
            {"status", QJsonObject{{"phase", "Running"}}}});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchServerThread serverThread;
    KubernetesTestServer *server = serverThread.server();
    // Blocks until the lambda is done, so the server is listening before benchConnection asks for
    // its address.
    serverThread.run([server] {
        server->bearerTokens << QStringLiteral("bench-token");
        server->upsert(QJsonObject{{"apiVersion", "v1"}, {"kind", "Node"}, {"metadata", QJsonObject{{"name", "bench-node"}}}});
        server->listen();
    });
    KubernetesAPIClient client(benchConnection(serverThread));
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    AuditLogStore audit(std::nullopt, defaults);
    KubernetesStore store;
    K8sOperations operations;
    AppLogger logger;
    const QUuid cluster = QUuid::createUuid();

    // 1 is the baseline; the other value comes from a default Environment, so the bench follows
    // the service's own default.
    for (const int parallel : {1, KubernetesActionService::Environment{}.drainParallelism}) {
        KubernetesActionService::Environment env;
        env.store = &store;
        env.client = [&](const QUuid &) { return &client; };
        env.operations = &operations;
        env.audit = &audit;
        env.logger = &logger;
        // Agrees at once, so no wait for an answer enters the timing.
        env.confirm = [](SafeguardConfirmation) -> QCoro::Task<bool> { co_return true; };
        env.drainParallelism = parallel;
        KubernetesActionService service(env);
        double total = 0;
        double slowest = 0;
        int inFlight = 0;
        for (int round = 0; round < rounds; ++round) {
            // Refilled before the clock starts, so creating the pods is not measured.
            serverThread.run([server] { addPods(server); });
            QElapsedTimer timer;
            timer.start();
            // Runs an event loop until the drain ends, so the client's replies can arrive on this
            // thread.
            const K8sActionResult drained = QCoro::waitFor(service.drain(cluster, QStringLiteral("bench-node")));
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            // Success alone is not enough: with 99 of 100 pods evicted, the time would be that of
            // a smaller drain.
            if (!drained || service.lastDrain().evicted != podCount) {
                std::fprintf(stderr, "the drain failed: %s\n",
                             qPrintable(drained ? QStringLiteral("not every pod evicted") : drained.error().description()));
                return 1;
            }
            total += ms;
            slowest = std::max(slowest, ms);
            inFlight = std::max(inFlight, service.lastDrain().maxInFlight);
        }
        std::printf("drain of %d pods, parallelism %d: mean %.1f ms, slowest %.1f ms, most evictions in flight %d\n",
                    podCount, parallel, total / rounds, slowest, inFlight);
    }
    return 0;
}
