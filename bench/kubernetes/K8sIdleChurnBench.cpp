// The UI thread left alone with large clusters: 100,000 pods on 5,000 nodes in 204 namespaces,
// 5 pod events a second, the first cluster's workspace on its Overview, the sidebar and the
// automation catalog following the store as in the window. The server is a child process (this
// program with --serve), so that the CPU measured is the client's own. Once a cluster's lists are
// published and the work that follows has settled, two idle stretches are measured: the UI
// thread's CPU time over the wall time (its share of one core), then the longest turn of its
// event loop.
// Then a second such cluster (a second context on the same server) is imported and connected,
// and the stretch is measured again.
// Then the computer sleeps and wakes twice, both clusters open: while it is away the server
// changes 1,000 pods no watch sees and forgets its history, so every watch of both clusters is
// told its version expired and relists. For each wake: the time from the server's answer until
// both clusters hold every pod at the server's version, beside the first cluster's connect; the
// longest UI turn across it; the peak resident memory across it, beside the peak of the two
// connects; resident memory and the heap in use 10 s after it, beside before the first wake; the
// gaps between the requests of consecutive pods pages the server saw during its relists, beside
// those of the first connect (from one page's request to the next: the server's answer, its
// transfer, and what the client does before it asks again). After the wakes: what a trim of
// every heap still gives back, what it costs, and how many heaps the allocator made.
// Before all that, the first connect's growth of resident memory: from before the connect until
// its work has settled, the workspace on its Overview; then the process's own pages beside the
// heap in use, and the largest heaps with the free blocks in them.
// Run: QT_QPA_PLATFORM=offscreen build-rel/bench/obre_bench_k8s_idle_churn [--seconds N] (60 by
// default, each stretch) [--pods N] [--nodes N] [--namespaces N] [--events] (the longest turns
// of each stretch and each wake, event by event) [--connect-only] (ends after the first
// connect's memory). Not run as a test.
#include "BenchCluster.h"
#include "BenchMeters.h"
#include "BenchProgram.h"
#include "BenchSummary.h"
#include "EventProbe.h"
#include "RealServerChild.h"
#include "StoreDigest.h"
#include "automation/AutomationOperationStore.h"
#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/EditorWebView.h"
#include "files/editor/ui/MonacoHost.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"

#include "core/BackgroundPool.h"
#include "core/ProcessHeap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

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
    double processCpuPercent = 0; // every thread: the issue rescans run on workers
    double longestMs = 0;
    double longestCpuMs = 0;
};

// Runs the event loop for `seconds` twice: first the UI thread's CPU is counted with nothing of
// the bench's own running (the turn meter's 1 ms timer costs the thread about a percent, and
// the 5 ms tick of `waitFor` a few tenths of one), then its longest turn.
Stretch measureIdle(EventProbeApplication &app, TurnMeter &turns, int seconds, bool events)
{
    const qint64 cpuBefore = threadCpuNs();
    const qint64 processCpuBefore = processCpuNs();
    QElapsedTimer wall;
    wall.start();
    {
        QEventLoop idle;
        QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    Stretch stretch;
    stretch.cpuPercent = 100.0 * double(threadCpuNs() - cpuBefore) / double(wall.nsecsElapsed());
    stretch.processCpuPercent = 100.0 * double(processCpuNs() - processCpuBefore) / double(wall.nsecsElapsed());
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

// How many heaps (arenas) the allocator has made so far: a thread that finds none free gets a
// new one, which keeps what was freed in it.
int heapCount()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out)
        return 0;
    malloc_info(0, out);
    std::fclose(out);
    const int count = int(QByteArray(text, qsizetype(size)).count("<heap nr="));
    std::free(text);
    return count;
}

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// One heap (arena) of the allocator: the memory it has from the system and the free blocks in
// it, which stay resident unless they span whole pages that a trim gives back.
struct HeapSize {
    qint64 systemBytes = 0;
    qint64 freeBytes = 0;
};

// Every heap the allocator made, the largest first.
QList<HeapSize> heapSizes()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out)
        return {};
    malloc_info(0, out);
    std::fclose(out);
    const QByteArray info(text, qsizetype(size));
    std::free(text);
    const auto sizeOf = [](const QByteArray &heap, const QByteArray &tag) {
        const qsizetype at = heap.indexOf(tag);
        if (at < 0)
            return qint64(0);
        const qsizetype from = heap.indexOf("size=\"", at) + 6;
        return heap.mid(from, heap.indexOf('"', from) - from).toLongLong();
    };
    QList<HeapSize> heaps;
    for (qsizetype at = info.indexOf("<heap nr="); at >= 0; at = info.indexOf("<heap nr=", at + 1)) {
        const QByteArray heap = info.mid(at, info.indexOf("</heap>", at) - at);
        heaps.append({sizeOf(heap, "<system type=\"current\""),
                      sizeOf(heap, "<total type=\"fast\"") + sizeOf(heap, "<total type=\"rest\"")});
    }
    std::sort(heaps.begin(), heaps.end(),
              [](const HeapSize &a, const HeapSize &b) { return a.systemBytes > b.systemBytes; });
    return heaps;
}

// `connectMs`, when given: from the connect until every list is published.
bool connectAndSettle(KubernetesStore &store, const QUuid &id, double *connectMs = nullptr)
{
    QElapsedTimer connecting;
    connecting.start();
    store.connectCluster(id, false);
    if (!waitFor([&] { return store.state(id).lastRefreshed.has_value() && !store.isRefreshing(id); }))
        return false;
    if (connectMs)
        *connectMs = double(connecting.nsecsElapsed()) / 1e6;
    // What follows the publish (derived lists, catalogs, the first metrics tries) is no idle.
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() >= 10'000; });
    return true;
}

// The gaps between the requests of consecutive pages of the pods' lists the server saw since it
// was last asked (see `PodPageGaps`).
struct PageGaps {
    qsizetype count = 0;
    double medianMs = 0;
    double slowestMs = 0;
};

PageGaps takePageGaps(QProcess &server)
{
    server.write("pages\n");
    if (!waitFor([&] { return server.canReadLine(); }, 60'000))
        return {};
    const QList<QByteArray> words = server.readLine().trimmed().split(' ');
    return {words.value(0).toLongLong(), words.value(1).toDouble(), words.value(2).toDouble()};
}

struct Wake {
    bool equal = false;
    double equalMs = 0;
    double longestMs = 0;
    double longestCpuMs = 0;
    qint64 peakBytes = 0;
    qint64 afterBytes = 0;
    qint64 heapAfterBytes = 0;
    qint64 anonymousAfterBytes = 0;
    qint64 heapFreeAfterBytes = 0;
    PageGaps pages;
};

// One sleep and wake (see the top of the file), until every cluster holds the server's pods.
Wake sleepAndWake(EventProbeApplication &app, QProcess &server, KubernetesStore &store, const QList<QUuid> &clusters,
                  TurnMeter &turns, bool events)
{
    Wake wake;
    // Pages asked for since the last wake (a first page the settling asked for) would be taken
    // for the page before this relist's second ones.
    takePageGaps(server);
    resetPeakResident();
    turns.start();
    if (events)
        app.startProbe(turns.timer(), 10);
    server.write("expire 1000\n");
    if (!waitFor([&] { return server.canReadLine(); }, 120'000))
        return wake;
    QElapsedTimer since;
    since.start();
    const QList<QByteArray> expected = server.readLine().trimmed().split(' ');
    const qsizetype serverPods = expected.value(0).toLongLong();
    const quint64 serverDigest = expected.value(1).toULongLong();
    // Compared on an idle-priority worker of its own, so that the check takes nothing from the
    // turns measured; a cluster is compared again only after its pods changed.
    QThreadPool checker;
    checker.setMaxThreadCount(1);
    checker.setThreadPriority(QThread::IdlePriority);
    QHash<QUuid, bool> equal;
    QHash<QUuid, bool> changed;
    for (const QUuid &id : clusters)
        changed.insert(id, true);
    const QMetaObject::Connection rows = QObject::connect(
        &store, &KubernetesStore::kindRowsChanged, [&](const QUuid &id, K8sResource kind) {
            if (kind == K8sResource::pods) {
                changed[id] = true;
                equal[id] = false;
            }
        });
    QFuture<quint64> checking;
    QUuid checked;
    wake.equal = waitFor(
        [&] {
            if (checking.isValid()) {
                if (!checking.isFinished())
                    return false;
                if (!changed.value(checked))
                    equal[checked] = checking.result() == serverDigest;
                checking = {};
            }
            if (std::all_of(clusters.begin(), clusters.end(), [&](const QUuid &id) { return equal.value(id); }))
                return true;
            for (const QUuid &id : clusters) {
                const auto &pods = store.state(id).list<kube::Pod>();
                if (!std::exchange(changed[id], false) || pods.size() != serverPods)
                    continue;
                checked = id;
                checking = QtConcurrent::run(&checker, [pods] { return storeDigest(pods); });
                break;
            }
            return false;
        },
        300'000);
    wake.equalMs = double(since.nsecsElapsed()) / 1e6;
    QObject::disconnect(rows);
    wake.pages = takePageGaps(server);
    // The server goes on changing pods once the computer is awake.
    server.write("churn 5\n");
    // What the relists replaced is freed and given back meanwhile.
    QElapsedTimer after;
    after.start();
    waitFor([&] { return after.elapsed() >= 10'000; }, 70'000);
    wake.longestMs = turns.stopMs();
    wake.longestCpuMs = turns.longestCpuMs();
    app.stopProbe();
    if (events)
        app.printLongest(12);
    wake.peakBytes = peakResidentBytes();
    wake.afterBytes = residentBytes();
    wake.heapAfterBytes = heapInUseBytes();
    wake.anonymousAfterBytes = anonymousResidentBytes();
    wake.heapFreeAfterBytes = qint64(mallinfo2().fordblks);
    return wake;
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
    tuneProcessHeap(); // as the program does
    EditorWebView::prepareEngine();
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

    // The window has made its editor pages before this connect (the files area keeps a spare
    // page, a workspace warms its own once the user pauses): the web engine they start is no
    // part of what the connect costs.
    if (MonacoHostStore *editors = program.window().editorHosts)
        MonacoHost::prewarmKubernetesSurfaces(*editors);
    KubernetesClusterWorkspaceView view(first.id, program.workspace());
    view.resize(1400, 900);
    view.state().select(K8sResource::overview);
    view.show();
    app.processEvents();

    TurnMeter turns;
    double connectMs = 0;
    const qint64 beforeConnect = residentBytes();
    const qint64 heapBeforeConnect = heapInUseBytes();
    resetPeakResident();
    if (!connectAndSettle(store, first.id, &connectMs)) {
        bench::printFailure("idle churn, one cluster: UI-thread CPU, %", "the 2% goal", "the first refresh did not end");
        stopServer();
        return 1;
    }
    const double connectGrowthMb = mb(residentBytes() - beforeConnect);
    const PageGaps connectPages = takePageGaps(server);
    std::printf("connect: %lld pods pages, %.1f ms apart (median; slowest %.1f ms)\n", qlonglong(connectPages.count),
                connectPages.medianMs, connectPages.slowestMs);
    std::printf("memory: before the connect %.0f MB, settled after it %.0f MB (%+.0f MB; heap in use %+.0f MB), peak "
                "across it %+.0f MB\n",
                mb(beforeConnect), mb(beforeConnect) + connectGrowthMb, connectGrowthMb,
                mb(heapInUseBytes() - heapBeforeConnect), mb(peakResidentBytes() - beforeConnect));
    {
        // Where the growth lies: in which heaps, how much of them is free blocks, and what the
        // process's own pages hold beyond the heap in use (free blocks, stacks, other mappings).
        const QList<HeapSize> heaps = heapSizes();
        QStringList largest;
        for (qsizetype i = 0; i < std::min<qsizetype>(3, heaps.size()); ++i)
            largest.append(QStringLiteral("%1 MB (%2 MB free)")
                               .arg(mb(heaps[i].systemBytes), 0, 'f', 0)
                               .arg(mb(heaps[i].freeBytes), 0, 'f', 0));
        std::printf("memory: settled after the connect, the process's own pages %.0f MB beside %.0f MB of heap in use; "
                    "the largest of its %lld heaps %s\n",
                    mb(anonymousResidentBytes()), mb(heapInUseBytes()), qlonglong(heaps.size()),
                    qPrintable(largest.join(QStringLiteral(", "))));
    }
    const auto printConnectGrowth = [&] {
        bench::printSummary({"connect at 100,000 pods: resident memory growth, MB", connectGrowthMb, "400 MB allowed",
                             400, "<= 1.0", connectGrowthMb <= 400});
    };
    if (app.arguments().contains(QStringLiteral("--connect-only"))) {
        stopServer();
        printConnectGrowth();
        return 0;
    }
    std::printf("cluster: %d pods on %d nodes in %d namespaces, 5 pod events/s; %lld pods in the store; connect → "
                "every list published %.0f ms\n",
                pods, nodes, namespaces, qlonglong(store.state(first.id).list<kube::Pod>().size()), connectMs);
    std::fflush(stdout);
    const Stretch one = measureIdle(app, turns, seconds, events);
    std::printf("one cluster, idle %d s:  UI thread %.2f%% of a core, the whole process %.2f%%, longest turn %.1f ms "
                "(CPU %.1f ms)\n",
                seconds, one.cpuPercent, one.processCpuPercent, one.longestMs, one.longestCpuMs);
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
    takePageGaps(server); // the second connect's
    const Stretch two = measureIdle(app, turns, seconds, events);
    std::printf("two clusters, idle %d s: UI thread %.2f%% of a core, longest turn %.1f ms (CPU %.1f ms)\n", seconds,
                two.cpuPercent, two.longestMs, two.longestCpuMs);
    std::fflush(stdout);

    const qint64 connectsPeak = peakResidentBytes();
    const qint64 beforeWakes = residentBytes();
    const qint64 heapBeforeWakes = heapInUseBytes();
    const qint64 anonymousBeforeWakes = anonymousResidentBytes();
    const qint64 heapFreeBeforeWakes = qint64(mallinfo2().fordblks);
    const int heapsBeforeWakes = heapCount();
    std::printf("memory: peak over the two connects %.0f MB, before the first wake %.0f MB\n", mb(connectsPeak),
                mb(beforeWakes));
    Wake slowest;
    for (int round = 1; round <= 2; ++round) {
        const Wake wake = sleepAndWake(app, server, store, {first.id, second.id}, turns, events);
        std::printf("wake %d (1,000 changes unseen, history forgotten): %s after %.0f ms; longest UI turn until 10 s "
                    "after %.1f ms (CPU %.1f ms); memory peak %.0f MB, 10 s after %.0f MB (%+.0f MB over before the "
                    "first wake)\n",
                    round, wake.equal ? "both clusters hold the server's pods" : "A CLUSTER DIFFERS from the server",
                    wake.equalMs, wake.longestMs, wake.longestCpuMs, mb(wake.peakBytes), mb(wake.afterBytes),
                    mb(wake.afterBytes - beforeWakes));
        std::printf("wake %d: %lld pods pages relisted, %.1f ms apart (median; slowest %.1f ms); heap in use 10 s "
                    "after %+.0f MB over before the first wake\n",
                    round, qlonglong(wake.pages.count), wake.pages.medianMs, wake.pages.slowestMs,
                    mb(wake.heapAfterBytes - heapBeforeWakes));
        // Resident memory above the heap in use is either the heap's free blocks, the process's
        // other pages of its own, or pages of code and libraries the kernel read back.
        std::printf("wake %d: 10 s after, the process's own pages %+.0f MB and the heap's free blocks %+.0f MB over "
                    "before the first wake\n",
                    round, mb(wake.anonymousAfterBytes - anonymousBeforeWakes),
                    mb(wake.heapFreeAfterBytes - heapFreeBeforeWakes));
        std::fflush(stdout);
        if (!wake.equal) {
            bench::printFailure("wake at 100,000 pods, two clusters: until equal to the server, ms",
                                "connect until every list is published, ms", "a cluster never matched the server");
            stopServer();
            return 1;
        }
        slowest.equalMs = std::max(slowest.equalMs, wake.equalMs);
        slowest.longestCpuMs = std::max(slowest.longestCpuMs, wake.longestCpuMs);
        slowest.peakBytes = std::max(slowest.peakBytes, wake.peakBytes);
        slowest.afterBytes = wake.afterBytes; // the last one: what the wakes left together
        slowest.pages.medianMs = std::max(slowest.pages.medianMs, wake.pages.medianMs);
    }
    {
        // What the heaps still keep of freed memory once the wakes settled: what a trim now gives
        // back, and what it costs (on a worker, as the store trims, with the turns measured).
        turns.start();
        QElapsedTimer trimming;
        trimming.start();
        QFuture<void> trim = QtConcurrent::run([] { malloc_trim(0); });
        waitFor([&] { return trim.isFinished(); }, 60'000);
        const double trimMs = double(trimming.nsecsElapsed()) / 1e6;
        const double longest = turns.stopMs();
        std::printf("a trim of every heap after the wakes: %.1f ms, longest UI turn meanwhile %.1f ms; resident memory "
                    "then %+.0f MB, the process's own pages %+.0f MB over before the first wake; %d heaps, %d before "
                    "the first wake\n",
                    trimMs, longest, mb(residentBytes() - beforeWakes),
                    mb(anonymousResidentBytes() - anonymousBeforeWakes), heapCount(), heapsBeforeWakes);
    }
    stopServer();

    printConnectGrowth();
    bench::printSummary({"idle churn at 100,000 pods, one cluster: UI-thread CPU, %", one.cpuPercent, "the 2% goal", 2.0,
                         "<= 1.0", one.cpuPercent <= 2.0});
    bench::printSummary({"idle churn at 100,000 pods, one cluster: whole-process CPU, %", one.processCpuPercent,
                         "the 5% goal", 5.0, "<= 1.0", one.processCpuPercent <= 5.0});
    bench::printSummary({"idle churn at 100,000 pods, two clusters: UI-thread CPU, %", two.cpuPercent, "the 4% goal",
                         4.0, "<= 1.0", two.cpuPercent <= 4.0});
    bench::printSummary({"idle churn at 100,000 pods, two clusters: longest UI turn, ms", two.longestCpuMs,
                         "the 16 ms goal", 16.0, "<= 1.0", two.longestCpuMs <= 16.0});
    bench::printSummary({"wake at 100,000 pods, two clusters: until equal to the server, ms", slowest.equalMs,
                         "connect until every list is published, ms", connectMs, "<= 1.0",
                         slowest.equalMs <= connectMs});
    bench::printSummary({"wake at 100,000 pods, two clusters: pods pages apart at the relist (median), ms",
                         slowest.pages.medianMs, "apart at the first connect, ms", connectPages.medianMs, "<= 1.0",
                         slowest.pages.medianMs <= connectPages.medianMs});
    bench::printSummary({"wake at 100,000 pods, two clusters: longest UI turn, ms", slowest.longestCpuMs,
                         "the 16 ms goal", 16.0, "<= 1.0", slowest.longestCpuMs <= 16.0});
    bench::printSummary({"wake at 100,000 pods, two clusters: peak resident memory, MB", mb(slowest.peakBytes),
                         "peak over the two connects, MB", mb(connectsPeak), "<= 1.0",
                         slowest.peakBytes <= connectsPeak});
    const double leftMb = mb(slowest.afterBytes - beforeWakes);
    bench::printSummary({"two wakes at 100,000 pods: resident memory after, MB above before", leftMb, "10 MB allowed",
                         10, "<= 1.0", leftMb <= 10});
    return 0;
}
