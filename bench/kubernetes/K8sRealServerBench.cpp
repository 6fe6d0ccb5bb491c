// The Kubernetes store and the cluster workspace against an API server that answers as a real
// one does: 20,000 pods of about 4 KB in 40 namespaces, lists gzip-compressed when asked, one
// core kind not served, 5 pod events a second. The server is a child process (this program
// with --serve), so that memory and UI turns are the client's own. Prints:
//  - the heap the store alone holds once every list is published (a store of its own, with no
//    window, connected and let go before the rest), per 100,000 pods beside kubectl's peak
//    resident memory per 100,000 pods;
//  - connect → every list published, and the longest UI event-loop turn from connect until the
//    pods table shows the 20,000 pods (a 1 ms timer's longest gap, and the most UI-thread CPU
//    within one gap, which a loaded machine does not inflate);
//  - one filter keystroke on that table;
//  - resident memory before, once published, and every 30 s of churn, with the Overview shown
//    (its crash-looping list: about one pod in eight crash-loops) and the longest UI turn;
//  - a 410 relist: the server makes 1,000 pod changes no watch sees and forgets its history,
//    so the store's next watch is told its version expired; the time until the store holds the
//    server's pods again, the longest UI turn across it, and memory after it;
//  - `kubectl get pods -A` (it reads in pages of 500) against the same server, before the connect
//    and after the churn, and its peak resident memory. The server has every object encoded before it listens, so the first
//    client does not pay for filling its cache.
// Run: QT_QPA_PLATFORM=offscreen build/bench/obre_bench_k8s_real_server [--minutes N] (2 by
// default) [--events] (the longest turns of each phase, event by event) [--shot FILE] (the
// window once the table is whole, and FILE with "-overview" before its suffix after the churn)
// [--pods N] [--nodes N] [--server-cores LIST] (the server on cores of its own, as a cluster's
// API server is on machines of its own; by default it shares the cores the bench is given).
// Not run as a test.
#include "BenchSummary.h"
#include "BenchCluster.h"
#include "BenchMeters.h"
#include "EventProbe.h"
#include "RealServerChild.h"
#include "StoreDigest.h"
#include "core/BackgroundPool.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

using namespace obre;
using namespace obre::bench;

namespace {

// --pods N and --nodes N change the cluster's size (20,000 pods on 50 nodes by default).
int podCount = 20'000;
int nodeCount = 50;

int intArgument(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], name) == 0)
            return std::max(1, QByteArray(argv[i + 1]).toInt());
    return fallback;
}
const QString &token = realServerToken;

int serve(int argc, char **argv)
{
    return serveRealServer(argc, argv, podCount, nodeCount);
}

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// The largest resident memory of any child waited for so far. The server runs until the end,
// so this is kubectl's.
double childrenPeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double kubectlSeconds(const QUrl &base, const QString &dir, qsizetype *lines)
{
    const QString kubeconfig = dir + QStringLiteral("/kubeconfig");
    QFile file(kubeconfig);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write(QStringLiteral("apiVersion: v1\nkind: Config\nclusters:\n- name: bench\n  cluster:\n    server: %1\n"
                              "users:\n- name: bench\n  user:\n    token: %2\ncontexts:\n- name: bench\n  context:\n"
                              "    cluster: bench\n    user: bench\ncurrent-context: bench\n")
                   .arg(base.toString(), token)
                   .toUtf8());
    file.close();
    QProcess kubectl;
    kubectl.setProgram(QStringLiteral("kubectl"));
    kubectl.setArguments({QStringLiteral("--kubeconfig"), kubeconfig, QStringLiteral("--cache-dir"),
                          dir + QStringLiteral("/cache"), QStringLiteral("get"), QStringLiteral("pods"),
                          QStringLiteral("-A")});
    QElapsedTimer clock;
    clock.start();
    kubectl.start();
    if (!kubectl.waitForFinished(300'000))
        return -1;
    *lines = kubectl.readAllStandardOutput().count('\n');
    if (*lines == 0)
        std::fprintf(stderr, "kubectl: %s\n", kubectl.readAllStandardError().constData());
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    podCount = intArgument(argc, argv, "--pods", podCount);
    nodeCount = intArgument(argc, argv, "--nodes", nodeCount);
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serve(argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    EventProbeApplication app(argc, argv);
    // --events: list the longest turns from connect until the table is whole, and their events.
    const bool events = app.arguments().contains(QStringLiteral("--events"));
    int minutes = 2;
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--minutes")); at > 0)
        minutes = app.arguments().value(at + 1).toInt();

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--serve"), QStringLiteral("--pods"), QString::number(podCount), QStringLiteral("--nodes"),
                  QString::number(nodeCount)});
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--server-cores")); at > 0) {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        for (const QString &core : app.arguments().value(at + 1).split(u','))
            CPU_SET(core.toInt(), &cores);
        // Every thread it has so far; those it starts later inherit the cores.
        const QString tasks = QStringLiteral("/proc/%1/task").arg(server.processId());
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (sched_setaffinity(pid_t(task.toInt()), sizeof cores, &cores) != 0)
                std::fprintf(stderr, "the server's thread %s could not be moved\n", qPrintable(task));
        }
    }
    if (!server.waitForReadyRead(300'000))
        return 1;
    QUrl base(QStringLiteral("http://127.0.0.1"));
    base.setPort(server.readLine().trimmed().toInt());

    QTemporaryDir dir;
    // kubectl reads the pods once before the connect and once after it, so that neither client
    // meets the server first; the faster of its two runs is the peer's figure.
    qsizetype linesBefore = 0;
    const double kubectlBefore = kubectlSeconds(base, dir.path(), &linesBefore);
    // Taken now, when this process is small: a child's peak counts what it had before it became
    // kubectl too.
    const double kubectlPeakMb = childrenPeakMb();

    // The store alone first, with no window: the heap it holds once every list is published.
    double storeMb = 0;
    qsizetype storePods = 0;
    {
        QTemporaryDir aloneDir;
        const qint64 heapBefore = heapInUseBytes();
        KubernetesStore alone;
        alone.load(KubernetesStoreFile(aloneDir.path()));
        const KubernetesClusterRecord cluster = bench::addBenchCluster(alone, base, token);
        alone.connectCluster(cluster.id, false);
        if (!waitFor([&] { return alone.state(cluster.id).lastRefreshed.has_value() && !alone.isRefreshing(cluster.id); })) {
            std::fprintf(stderr, "the store alone: the first refresh did not finish\n");
            return 1;
        }
        storeMb = mb(heapInUseBytes() - heapBefore);
        storePods = alone.state(cluster.id).list<kube::Pod>().size();
        alone.disconnectCluster(cluster.id);
    }
    // What it freed goes back, so that the window's growth below is not met by reused pages.
    malloc_trim(0);
    const double storeMbPer100k = storePods > 0 ? storeMb * 100'000 / double(storePods) : 0;
    std::printf("the store alone:                 %.0f MB of heap for %lld pods (%.0f MB per 100,000 pods, target "
                "<= 400)\n",
                storeMb, qlonglong(storePods), storeMbPer100k);
    std::fflush(stdout);

    KubernetesStore store;
    store.load(KubernetesStoreFile(dir.path()));
    K8sInspectorStore inspector(store);
    const KubernetesClusterRecord record = bench::addBenchCluster(store, base, token);

    // The user opens the cluster on its pods page and connects.
    KubernetesClusterWorkspaceView::Services services;
    services.store = &store;
    services.inspector = &inspector;
    K8sColumnLayouts columns(UserDefaults::standard());
    services.columnLayouts = &columns;
    KubernetesClusterWorkspaceView view(record.id, services);
    view.resize(1400, 900);
    view.state().select(K8sResource::pods);
    view.show();
    app.processEvents();
    const qint64 rssBefore = residentBytes();
    TurnMeter turns;
    QElapsedTimer clock;
    clock.start();
    turns.start();
    if (events)
        app.startProbe(turns.timer(), 10);
    store.connectCluster(record.id, false);
    K8sKindPage *page = view.kindPage(K8sResource::pods);
    if (!waitFor([&] { return store.state(record.id).lastRefreshed.has_value() && !store.isRefreshing(record.id); })) {
        std::fprintf(stderr, "the first refresh did not finish\n");
        return 1;
    }
    const double publishedMs = double(clock.nsecsElapsed()) / 1e6;
    // Churn replaces pods meanwhile: the table is whole once it holds what the store holds.
    waitFor([&] { return page->model()->rowCount() >= store.state(record.id).list<kube::Pod>().size(); });
    const double tableMs = double(clock.nsecsElapsed()) / 1e6;
    const double longestTurn = turns.stopMs();
    app.stopProbe();
    const qint64 rssPublished = residentBytes();

    QElapsedTimer keystroke;
    keystroke.start();
    view.state().setFilterText(QStringLiteral("service-42-"));
    page->table()->viewport()->repaint();
    const double filterMs = double(keystroke.nsecsElapsed()) / 1e6;
    const qsizetype matched = page->proxy()->rowCount();
    view.state().setFilterText(QString());

    std::printf("pods on the server:              %d on %d nodes (gzip lists, persistentvolumes not served, 5 "
                "events/s)\n",
                podCount, nodeCount);
    std::printf("background threads:              %d on %d cores (%d for the refresh's bulk work)\n",
                backgroundPool()->maxThreadCount(), QThread::idealThreadCount(), bulkPool()->maxThreadCount());
    std::printf("connect → every list published:  %.0f ms (target < 3000)\n", publishedMs);
    std::printf("pods table shows every pod:      %.0f ms after connect\n", tableMs);
    std::printf("longest UI turn until then:      %.1f ms (target <= 16); UI-thread CPU in it at most %.1f ms\n",
                longestTurn, turns.longestCpuMs());
    std::printf("filter keystroke:                %.1f ms, %lld rows match\n", filterMs, qlonglong(matched));
    std::printf("persistentvolumes:               %s\n",
                qPrintable(store.state(record.id).load(K8sResource::pvs).displayText()));
    std::printf("memory: before %.0f MB, published %.0f MB (+%.0f MB, target < +400)\n", mb(rssBefore),
                mb(rssPublished), mb(rssPublished - rssBefore));
    if (events)
        app.printLongest(12);
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--shot")); at > 0)
        view.grab().save(app.arguments().value(at + 1));
    std::fflush(stdout);

    // The user turns to the Overview; churn goes on. Memory every 30 s, and the longest UI turn
    // over each interval (the first holds showing the page).
    const auto startProbe = [&] {
        if (events)
            app.startProbe(turns.timer(), 10);
    };
    const auto printProbe = [&](const char *phase) {
        app.stopProbe();
        if (events) {
            std::printf("%s: ", phase);
            app.printLongest(12);
        }
    };
    turns.start();
    startProbe();
    view.state().select(K8sResource::overview);
    qint64 peak = rssPublished;
    double churnLongest = 0;
    double churnLongestCpu = 0;
    for (int half = 1; half <= minutes * 2; ++half) {
        QElapsedTimer interval;
        interval.start();
        waitFor([&] { return interval.elapsed() >= 30'000; }, 60'000);
        const double longest = turns.takeMs();
        turns.pause();
        app.pauseProbe();
        const qint64 rss = residentBytes();
        const qint64 heap = heapInUseBytes(); // walks every heap: milliseconds
        peak = std::max(peak, rss);
        churnLongest = std::max(churnLongest, longest);
        churnLongestCpu = std::max(churnLongestCpu, turns.longestCpuMs());
        std::printf("overview, churn %4d s: memory %.0f MB (heap in use %.0f MB), longest UI turn %.1f ms (CPU %.1f "
                    "ms), pods %lld\n",
                    half * 30, mb(rss), mb(heap), longest, turns.longestCpuMs(),
                    qlonglong(store.state(record.id).list<kube::Pod>().size()));
        std::fflush(stdout);
        app.resumeProbe();
        turns.resume();
    }
    printProbe("overview during churn");
    std::printf("memory over churn: published %.0f MB, peak %.0f MB (%.1f%% above); longest UI turn %.1f ms (target "
                "<= 16), CPU %.1f ms\n",
                mb(rssPublished), mb(peak), 100.0 * double(peak - rssPublished) / double(rssPublished), churnLongest,
                churnLongestCpu);
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--shot")); at > 0) {
        const QString file = app.arguments().value(at + 1);
        const QFileInfo info(file);
        view.grab().save(info.path() + '/' + info.completeBaseName() + QStringLiteral("-overview.")
                         + info.suffix());
    }

    // The 410 relist, with the Overview still shown: the store holds the server's state again
    // once every pod is there at the server's version.
    constexpr int unseenChanges = 1000;
    bool changed = false;
    const QMetaObject::Connection rowsChanged = QObject::connect(
        &store, &KubernetesStore::kindRowsChanged, [&](const QUuid &, K8sResource kind) {
            changed = changed || kind == K8sResource::pods;
        });
    const QMetaObject::Connection stateChanged =
        QObject::connect(&store, &KubernetesStore::clusterStateChanged, [&] { changed = true; });
    turns.start();
    startProbe();
    server.write("expire " + QByteArray::number(unseenChanges) + '\n');
    if (!waitFor([&] { return server.canReadLine(); }, 60'000)) {
        std::fprintf(stderr, "the server did not expire its history\n");
        return 1;
    }
    // From the server's answer: it has forgotten its history by then.
    QElapsedTimer relist;
    relist.start();
    const QList<QByteArray> expected = server.readLine().trimmed().split(' ');
    const qsizetype serverPods = expected.value(0).toLongLong();
    const quint64 serverDigest = expected.value(1).toULongLong();
    // The pods are compared on a worker over a copy sharing the store's objects, so that the
    // check takes no time from the UI turns measured: in a pool of its own, so that neither the
    // program's work nor Qt's waits for it, at idle priority, so that on two cores it never
    // takes the core from the UI thread (it did, for 4 ms at a time, in the middle of a turn).
    QThreadPool checker;
    checker.setMaxThreadCount(1);
    checker.setThreadPriority(QThread::IdlePriority);
    QFuture<quint64> checking;
    bool relisted = false;
    const bool checked = waitFor(
        [&] {
            if (checking.isValid() && checking.isFinished()) {
                relisted = checking.result() == serverDigest;
                checking = {};
                if (relisted)
                    return true;
            }
            if (checking.isValid() || !std::exchange(changed, false))
                return false;
            const auto &pods = store.state(record.id).list<kube::Pod>();
            if (pods.size() != serverPods)
                return false;
            checking = QtConcurrent::run(&checker, [pods] { return storeDigest(pods); });
            return false;
        },
        120'000);
    relisted = relisted && checked;
    const double relistMs = double(relist.nsecsElapsed()) / 1e6;
    QObject::disconnect(rowsChanged);
    QObject::disconnect(stateChanged);
    // What the relist replaced is freed meanwhile: the longest turn runs 5 s past the match.
    QElapsedTimer after;
    after.start();
    waitFor([&] { return after.elapsed() >= 5'000; }, 60'000);
    const double relistLongest = turns.stopMs();
    printProbe("410 relist");
    const qint64 rssRelisted = residentBytes();
    std::printf("410 relist (%d changes unseen): %s after %.0f ms; longest UI turn until 5 s after %.1f ms (target "
                "<= 16), CPU %.1f ms\n",
                unseenChanges, relisted ? "the store holds the server's pods" : "THE STORE DIFFERS from the server",
                relistMs, relistLongest, turns.longestCpuMs());
    std::printf("memory after the relist: %.0f MB (+%.0f MB over before the connect), heap in use %.0f MB\n",
                mb(rssRelisted), mb(rssRelisted - rssBefore), mb(heapInUseBytes()));
    server.write("churn 5\n");
    std::fflush(stdout);
    if (!relisted)
        return 1;

    qsizetype linesAfter = 0;
    const double kubectlAfter = kubectlSeconds(base, dir.path(), &linesAfter);
    const double kubectl = std::min(kubectlBefore, kubectlAfter);
    std::printf("kubectl get pods -A:             %.0f ms before, %.0f ms after (%lld, %lld lines); OBRE connect → "
                "published %.0f ms (%.1fx the faster)\n",
                kubectlBefore * 1000, kubectlAfter * 1000, qlonglong(linesBefore), qlonglong(linesAfter), publishedMs,
                kubectl * 1000 / publishedMs);
    server.kill();
    server.waitForFinished();
    if (kubectl <= 0 || linesBefore == 0 || linesAfter == 0) {
        bench::printPeerFailure("connect until every list is published, ms", "kubectl get pods -A", "it failed");
        return 1;
    }
    std::printf("kubectl get pods -A peak memory:  %.0f MB; the window once published %.0f MB (target < 1024 "
                "with one cluster)\n",
                kubectlPeakMb, mb(rssPublished));
    // Per 100,000 pods: the goal is 400 MB for the store, well under what kubectl needs to list them.
    const double kubectlMbPer100k = kubectlPeakMb * 100'000 / double(std::max<qsizetype>(1, linesBefore - 1));
    bench::printSummary({"store heap per 100,000 pods, MB", storeMbPer100k, "400 MB allowed", 400, "<= 1.0",
                         storeMbPer100k <= 400});
    bench::printSummary({"store heap per 100,000 pods, MB", storeMbPer100k,
                         "kubectl get pods -A peak memory per 100,000 pods", kubectlMbPer100k, "<= 1.0",
                         storeMbPer100k <= kubectlMbPer100k});
    // The goal: three times as fast as kubectl reading the pods alone.
    bench::printSummary({"connect until every list is published, ms", publishedMs, "kubectl get pods -A",
                         kubectl * 1000, "<= 0.33", publishedMs * 3 <= kubectl * 1000});
    return 0;
}
