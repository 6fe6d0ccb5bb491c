// The memory of the Kubernetes store and the cluster window over a long run of churn, a 410
// relist and a full reconnect, against the test API server as a child process (this program
// with --serve): 20,000 pods of about 4 KB, 5 pod events a second (a container restarted, and
// every fifth a pod replaced by a new one). With the pods table shown it prints:
//  - resident memory (its anonymous part, see anonymousResidentBytes) and heap in use, sampled
//    once a second; after the churn has run for a settling time, the slope of each in MB an
//    hour (least squares) and how far either went from where it settled;
//  - memory before and after a 410 relist (the server makes 1,000 pod changes no watch sees and
//    forgets its history) and before and after a full reconnect (disconnect, connect), each done
//    twice, so that what one replaces and does not free shows as a step that repeats.
// Run: QT_QPA_PLATFORM=offscreen build/bench/obre_bench_k8s_churn_memory [--pods N] [--nodes N]
// The churn lasts OBRE_BENCH_CHURN_SECONDS (180 by default); the first OBRE_BENCH_SETTLE_SECONDS
// of it (a sixth of it by default, at most 600) are the settling time. The goal is set over an
// hour after settling: OBRE_BENCH_CHURN_SECONDS=4200 (600 s settling, then the hour), pinned to
// a few cores (taskset -c 10-11). A shorter run's slope tells the hour's growth at that rate.
// OBRE_BENCH_EXIT_AFTER_CHURN=1 ends the run right after the churn without
// freeing anything (for a heap profiler); OBRE_BENCH_EXIT_AFTER_RELISTS=N right after the Nth
// relist (1 or 2). OBRE_BENCH_HEAP_REPORTS=DIR writes the allocator's
// report on its heaps there once a minute. OBRE_BENCH_CHURN_RATE=N makes the churn N events a
// second instead of 5 (to tell what grows with the events from what grows with time). Not run
// as a test.
#include "BenchCluster.h"
#include "BenchMeters.h"
#include "BenchSummary.h"
#include "RealServerChild.h"
#include "StoreDigest.h"
#include "core/ProcessHeap.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <tuple>
#include <vector>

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

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

struct Sample {
    double seconds = 0;
    double rss = 0;  // MB
    double heap = 0; // MB
};

// The least-squares slope of `value` over the samples, in MB an hour.
double slopePerHour(const std::vector<Sample> &samples, double Sample::*value)
{
    if (samples.size() < 2)
        return 0;
    double meanT = 0;
    double meanV = 0;
    for (const Sample &s : samples) {
        meanT += s.seconds;
        meanV += s.*value;
    }
    meanT /= double(samples.size());
    meanV /= double(samples.size());
    double num = 0;
    double den = 0;
    for (const Sample &s : samples) {
        num += (s.seconds - meanT) * (s.*value - meanV);
        den += (s.seconds - meanT) * (s.seconds - meanT);
    }
    return den > 0 ? num / den * 3600.0 : 0;
}

// The mean of the first minute after settling, the farthest any later sample went from it, and
// when (seconds into the churn).
std::tuple<double, double, double> settledAndDrift(const std::vector<Sample> &samples, double Sample::*value)
{
    if (samples.empty())
        return {0, 0, 0};
    const double first = samples.front().seconds;
    double sum = 0;
    int count = 0;
    for (const Sample &s : samples)
        if (s.seconds - first < 60) {
            sum += s.*value;
            ++count;
        }
    const double settled = sum / double(std::max(1, count));
    double drift = 0;
    double at = 0;
    for (const Sample &s : samples)
        if (std::abs(s.*value - settled) > drift) {
            drift = std::abs(s.*value - settled);
            at = s.seconds;
        }
    return {settled, drift, at};
}

// The allocator's own account of each heap (malloc_info's XML: what each arena holds from the
// system, and how much of it is free and in which sizes), into `dir`, one file a minute: what
// grows between two of them tells whether memory is held or only kept freed.
void writeHeapReport(const QString &dir, const QString &name)
{
    const QByteArray path = QStringLiteral("%1/heap-%2.xml").arg(dir, name).toLocal8Bit();
    if (FILE *file = std::fopen(path.constData(), "w")) {
        malloc_info(0, file);
        std::fclose(file);
    }
}

int envSeconds(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    tuneProcessHeap(); // as the program does
    const int podCount = intArgument(argc, argv, "--pods", 20'000);
    const int nodeCount = intArgument(argc, argv, "--nodes", 50);
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serveRealServer(argc, argv, podCount, nodeCount);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int churnSeconds = envSeconds("OBRE_BENCH_CHURN_SECONDS", 180);
    const int settleSeconds = envSeconds("OBRE_BENCH_SETTLE_SECONDS", std::min(600, churnSeconds / 6));

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--serve"), QStringLiteral("--pods"), QString::number(podCount), QStringLiteral("--nodes"),
                  QString::number(nodeCount)});
    if (!server.waitForReadyRead(300'000))
        return 1;
    QUrl base(QStringLiteral("http://127.0.0.1"));
    base.setPort(server.readLine().trimmed().toInt());
    const auto stopServer = [&] {
        server.kill();
        server.waitForFinished();
    };

    QTemporaryDir dir;
    KubernetesStore store;
    store.load(KubernetesStoreFile(dir.path()));
    K8sInspectorStore inspector(store);
    const KubernetesClusterRecord record = addBenchCluster(store, base, realServerToken);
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
    K8sKindPage *page = view.kindPage(K8sResource::pods);
    const qint64 rssBefore = residentBytes();

    // Connects (or reconnects) and waits until the pods table holds what the store holds.
    const auto connectAndWait = [&](const char *what) {
        const std::optional<QDateTime> before = store.state(record.id).lastRefreshed;
        store.connectCluster(record.id, false);
        if (!waitFor([&] {
                const auto &state = store.state(record.id);
                return state.lastRefreshed && state.lastRefreshed != before && !store.isRefreshing(record.id);
            })) {
            std::fprintf(stderr, "%s: the refresh did not finish\n", what);
            return false;
        }
        waitFor([&] { return page->model()->rowCount() >= store.state(record.id).list<kube::Pod>().size(); });
        return true;
    };
    const auto pause = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        waitFor([&] { return clock.elapsed() >= ms; }, ms + 60'000);
    };
    const QString heapReports = qEnvironmentVariable("OBRE_BENCH_HEAP_REPORTS");
    // Prints memory and heap now; returns the heap in use, MB.
    const auto figures = [&](const char *when) {
        const double heap = mb(heapInUseBytes());
        const struct mallinfo2 info = mallinfo2();
        std::printf("  %-34s memory %6.0f MB (own %6.0f MB), heap in use %6.0f MB (%4.0f MB free in it), pods %lld "
                    "(table %d)\n",
                    when, mb(residentBytes()), mb(anonymousResidentBytes()), heap, mb(qint64(info.fordblks)),
                    qlonglong(store.state(record.id).list<kube::Pod>().size()), page->model()->rowCount());
        if (!heapReports.isEmpty())
            writeHeapReport(heapReports, QString::fromLatin1(when).simplified().remove(QLatin1Char(':')).replace(QLatin1Char(' '), QLatin1Char('-')));
        std::fflush(stdout);
        return heap;
    };

    if (!connectAndWait("connect")) {
        stopServer();
        return 1;
    }
    const int setRate = qEnvironmentVariableIntValue("OBRE_BENCH_CHURN_RATE");
    const int churnRate = setRate > 0 ? setRate : 5;
    if (churnRate != 5)
        server.write("churn " + QByteArray::number(churnRate) + '\n');
    std::printf("pods on the server: %d on %d nodes, %d events/s; churn %d s, the first %d s settling\n", podCount,
                nodeCount, churnRate, churnSeconds, settleSeconds);
    std::printf("memory: before %.0f MB, published %.0f MB\n", mb(rssBefore), mb(residentBytes()));
    std::fflush(stdout);

    // Churn with the pods table shown, sampled once a second.
    std::vector<Sample> settled;
    QElapsedTimer churn;
    churn.start();
    for (int second = 1; second <= churnSeconds; ++second) {
        waitFor([&] { return churn.elapsed() >= qint64(second) * 1000; }, 60'000);
        const Sample sample{double(churn.elapsed()) / 1000.0, mb(anonymousResidentBytes()), mb(heapInUseBytes())};
        if (second > settleSeconds)
            settled.push_back(sample);
        if (second % 60 == 0) {
            if (!heapReports.isEmpty())
                writeHeapReport(heapReports, QStringLiteral("%1").arg(second, 5, 10, QLatin1Char('0')));
            std::printf("churn %5d s: own memory %6.1f MB, heap in use %6.1f MB, pods %lld\n", second, sample.rss,
                        sample.heap, qlonglong(store.state(record.id).list<kube::Pod>().size()));
            std::fflush(stdout);
        }
    }
    const double rssSlope = slopePerHour(settled, &Sample::rss);
    const double heapSlope = slopePerHour(settled, &Sample::heap);
    const auto [rssSettled, rssDrift, rssDriftAt] = settledAndDrift(settled, &Sample::rss);
    const auto [heapSettled, heapDrift, heapDriftAt] = settledAndDrift(settled, &Sample::heap);
    const double hours = settled.empty() ? 0 : (settled.back().seconds - settled.front().seconds) / 3600.0;
    std::printf("after settling (%.0f s of samples):\n", hours * 3600);
    std::printf("  own memory:   slope %+6.1f MB/h, settled %.0f MB, at most %.1f MB away (at %.0f s)\n", rssSlope,
                rssSettled, rssDrift, rssDriftAt);
    std::printf("  heap in use:  slope %+6.1f MB/h, settled %.0f MB, at most %.1f MB away (at %.0f s)\n", heapSlope,
                heapSettled, heapDrift, heapDriftAt);
    std::printf("  over an hour at these slopes: own memory %+.1f MB, heap in use %+.1f MB (the goal: within 10 MB)\n",
                rssSlope, heapSlope);
    {
        // What giving the heap's free pages back costs at this size (the store does it after a
        // relist, on a worker, while the UI thread may wait for the heap's lock).
        QElapsedTimer trim;
        trim.start();
        malloc_trim(0);
        std::printf("  a heap trim:  %.1f ms, memory then %.0f MB\n", double(trim.nsecsElapsed()) / 1e6,
                    mb(residentBytes()));
    }
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("OBRE_BENCH_EXIT_AFTER_CHURN")) {
        // Ends here with everything still held, so that a heap profiler's "leaked" is what was
        // live at the end of the churn: two runs of different lengths tell what grew.
        stopServer();
        _exit(0);
    }

    // Two 410 relists, then two full reconnects, each measured 5 s after it has landed.
    constexpr int unseenChanges = 1000;
    double heapBeforeRelists = 0;
    double heapAfterRelists = 0;
    for (int round = 1; round <= 2; ++round) {
        const double heap = figures(round == 1 ? "before the first relist:" : "before the second relist:");
        if (round == 1)
            heapBeforeRelists = heap;
        server.write("expire " + QByteArray::number(unseenChanges) + '\n');
        if (!waitFor([&] { return server.canReadLine(); }, 60'000)) {
            std::fprintf(stderr, "the server did not expire its history\n");
            stopServer();
            return 1;
        }
        const QList<QByteArray> expected = server.readLine().trimmed().split(' ');
        const qsizetype serverPods = expected.value(0).toLongLong();
        const quint64 serverDigest = expected.value(1).toULongLong();
        const bool relisted = waitFor(
            [&] {
                const auto &pods = store.state(record.id).list<kube::Pod>();
                return pods.size() == serverPods && storeDigest(pods) == serverDigest;
            },
            120'000);
        if (!relisted) {
            std::fprintf(stderr, "the store differs from the server after the relist\n");
            stopServer();
            return 1;
        }
        pause(5'000);
        heapAfterRelists = figures(round == 1 ? "5 s after the first relist:" : "5 s after the second relist:");
        server.write("churn " + QByteArray::number(churnRate) + '\n');
        pause(10'000);
        if (qEnvironmentVariableIntValue("OBRE_BENCH_EXIT_AFTER_RELISTS") == round) {
            // As after the churn, with what the relists left still held.
            stopServer();
            _exit(0);
        }
    }
    for (int round = 1; round <= 2; ++round) {
        figures(round == 1 ? "before the first reconnect:" : "before the second reconnect:");
        store.disconnectCluster(record.id);
        app.processEvents();
        if (!connectAndWait("reconnect")) {
            stopServer();
            return 1;
        }
        pause(5'000);
        figures(round == 1 ? "5 s after the first reconnect:" : "5 s after the second reconnect:");
        pause(10'000);
    }
    stopServer();
    // The goal: over the churn the store's memory stays within 10 MB of where it settled, which
    // over the hour is a slope of at most 10 MB an hour, resident memory and heap alike; and
    // what a relist replaces is freed.
    printSummary({"heap in use over churn, MB from where it settled", heapDrift, "10 MB allowed", 10, "<= 1.0",
                  heapDrift <= 10});
    printSummary({"heap in use over churn, slope MB/h", heapSlope, "10 MB/h allowed", 10, "<= 1.0",
                  std::abs(heapSlope) <= 10});
    printSummary({"own resident memory over churn, slope MB/h (MB over an hour)", rssSlope, "10 MB/h allowed", 10, "<= 1.0",
                  std::abs(rssSlope) <= 10});
    printSummary({"own resident memory over churn, MB from where it settled", rssDrift, "10 MB allowed", 10, "<= 1.0",
                  rssDrift <= 10});
    const double relistGrowth = heapAfterRelists - heapBeforeRelists;
    printSummary({"heap in use after two 410 relists, MB above before", relistGrowth, "10 MB allowed", 10, "<= 1.0",
                  relistGrowth <= 10});
    return 0;
}
