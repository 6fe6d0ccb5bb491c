// The UI thread left alone with large clusters: 100,000 pods on 5,000 nodes in 204 namespaces,
// 5 pod events a second, the first cluster's workspace on its Overview, the sidebar and the
// automation catalog following the store as in the window. The server is a child process (this
// program with --serve), so that the CPU measured is the client's own. Once a cluster's lists are
// published and the work that follows has settled, two idle stretches are measured: the UI
// thread's CPU time over the wall time (its share of one core), then the longest turn of its
// event loop.
// Then a second such cluster (a second context on the same server) is imported and connected,
// and the stretch is measured again.
// Run: QT_QPA_PLATFORM=offscreen build-rel/bench/obre_bench_k8s_idle_churn [--seconds N] (60 by
// default, each stretch) [--pods N] [--nodes N] [--namespaces N] [--events] (the longest turns
// of each stretch, event by event). Not run as a test.
#include "BenchCluster.h"
#include "BenchMeters.h"
#include "BenchProgram.h"
#include "BenchSummary.h"
#include "EventProbe.h"
#include "RealServerChild.h"
#include "automation/AutomationOperationStore.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace obre;
using namespace obre::bench;

namespace {

int intArgument(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], name) == 0)
            return std::max(1, QByteArray(argv[i + 1]).toInt());
    return fallback;
}

struct Stretch {
    double cpuPercent = 0;
    double longestMs = 0;
    double longestCpuMs = 0;
};

// Runs the event loop for `seconds` twice: first the UI thread's CPU is counted with nothing of
// the bench's own running (the turn meter's 1 ms timer costs the thread about a percent, and
// the 5 ms tick of `waitFor` a few tenths of one), then its longest turn.
Stretch measureIdle(EventProbeApplication &app, TurnMeter &turns, int seconds, bool events)
{
    const qint64 cpuBefore = threadCpuNs();
    QElapsedTimer wall;
    wall.start();
    {
        QEventLoop idle;
        QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    Stretch stretch;
    stretch.cpuPercent = 100.0 * double(threadCpuNs() - cpuBefore) / double(wall.nsecsElapsed());
    turns.start();
    if (events)
        app.startProbe(turns.timer(), 10);
    wall.restart();
    waitFor([&] { return wall.elapsed() >= seconds * 1000; }, seconds * 2000 + 60'000);
    stretch.longestMs = turns.stopMs();
    stretch.longestCpuMs = turns.longestCpuMs();
    app.stopProbe();
    if (events)
        app.printLongest(12);
    return stretch;
}

bool connectAndSettle(KubernetesStore &store, const QUuid &id)
{
    store.connectCluster(id, false);
    if (!waitFor([&] { return store.state(id).lastRefreshed.has_value() && !store.isRefreshing(id); }))
        return false;
    // What follows the publish (derived lists, catalogs, the first metrics tries) is no idle.
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() >= 10'000; });
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const int pods = intArgument(argc, argv, "--pods", 100'000);
    const int nodes = intArgument(argc, argv, "--nodes", 5'000);
    const int namespaces = intArgument(argc, argv, "--namespaces", 204);
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serveRealServer(argc, argv, pods, nodes, namespaces);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    BenchHome home;
    EventProbeApplication app(argc, argv);
    const bool events = app.arguments().contains(QStringLiteral("--events"));
    const int seconds = intArgument(argc, argv, "--seconds", 60);

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--serve"), QStringLiteral("--pods"), QString::number(pods), QStringLiteral("--nodes"),
                  QString::number(nodes), QStringLiteral("--namespaces"), QString::number(namespaces)});
    if (!server.waitForReadyRead(600'000)) {
        bench::printFailure("idle churn, one cluster: UI-thread CPU, %", "the 2% goal", "the server did not start");
        return 1;
    }
    QUrl base(QStringLiteral("http://127.0.0.1"));
    base.setPort(server.readLine().trimmed().toInt());
    const auto stopServer = [&] {
        server.kill();
        server.waitForFinished();
    };

    // The window's services as the program makes them: the issue list its feed keeps, the
    // metrics engine, the issues service.
    ProgramComposition program(app);
    KubernetesStore &store = program.store();
    const KubernetesClusterRecord first = bench::addBenchCluster(store, base, realServerToken);
    AutomationOperationStore automation(store, {});
    program.showSidebar(first.id);

    KubernetesClusterWorkspaceView view(first.id, program.workspace());
    view.resize(1400, 900);
    view.state().select(K8sResource::overview);
    view.show();
    app.processEvents();

    TurnMeter turns;
    if (!connectAndSettle(store, first.id)) {
        bench::printFailure("idle churn, one cluster: UI-thread CPU, %", "the 2% goal", "the first refresh did not end");
        stopServer();
        return 1;
    }
    std::printf("cluster: %d pods on %d nodes in %d namespaces, 5 pod events/s; %lld pods in the store\n", pods,
                nodes, namespaces, qlonglong(store.state(first.id).list<kube::Pod>().size()));
    std::fflush(stdout);
    const Stretch one = measureIdle(app, turns, seconds, events);
    std::printf("one cluster, idle %d s:  UI thread %.2f%% of a core, longest turn %.1f ms (CPU %.1f ms)\n", seconds,
                one.cpuPercent, one.longestMs, one.longestCpuMs);
    std::fflush(stdout);

    // A second context of the same size imported and connected.
    KubernetesClusterRecord second = first;
    second.id = QUuid::createUuid();
    second.contextName = QStringLiteral("bench-2");
    second.clusterName = QStringLiteral("bench-2");
    store.setClusters({first, second});
    if (!connectAndSettle(store, second.id)) {
        bench::printFailure("idle churn, two clusters: UI-thread CPU, %", "the 4% goal",
                            "the second cluster's refresh did not end");
        stopServer();
        return 1;
    }
    const Stretch two = measureIdle(app, turns, seconds, events);
    std::printf("two clusters, idle %d s: UI thread %.2f%% of a core, longest turn %.1f ms (CPU %.1f ms)\n", seconds,
                two.cpuPercent, two.longestMs, two.longestCpuMs);
    stopServer();

    bench::printSummary({"idle churn at 100,000 pods, one cluster: UI-thread CPU, %", one.cpuPercent, "the 2% goal", 2.0,
                         "<= 1.0", one.cpuPercent <= 2.0});
    bench::printSummary({"idle churn at 100,000 pods, two clusters: UI-thread CPU, %", two.cpuPercent, "the 4% goal",
                         4.0, "<= 1.0", two.cpuPercent <= 4.0});
    bench::printSummary({"idle churn at 100,000 pods, two clusters: longest UI turn, ms", two.longestCpuMs,
                         "the 16 ms goal", 16.0, "<= 1.0", two.longestCpuMs <= 16.0});
    return 0;
}
