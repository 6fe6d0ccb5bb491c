// One issue scan of a cluster of 100,000 pods (--pods N for another count): every 17th pod
// pending, every 50th crash-looping, every 70th killed for memory, every 90th failing to pull its
// image. Times the detector over a taken input, and the issue feed's whole scan (the detector,
// the issues it publishes and when the next pending pod comes of age) from scanNow until the
// list follows; with the heap allocations each makes, which contend with the UI thread's own.
//   build/bench/obre_bench_k8s_issue_scan [--pods N]
#include "BenchPods.h"
#include "BenchSummary.h"
#include "kubernetes/issues/KubernetesIssueDetector.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sIssueFeed.h"
#include "kubernetes/workspace/KubernetesIssueList.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {

std::atomic<long> allocations{0};

} // namespace

// Every heap allocation of the process, counted (the program's own objects and Qt's).
extern "C" void *malloc(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void *calloc(size_t count, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void *realloc(void *p, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
extern "C" void free(void *p)
{
    __libc_free(p);
}

using namespace obre;

namespace {

kube::ContainerStatus waiting(const char *reason)
{
    kube::ContainerStatus status;
    status.name = QStringLiteral("app");
    status.image = QStringLiteral("registry.example/app:1.2.3");
    status.restartCount = 4;
    kube::ContainerState state;
    state.waiting = kube::ContainerStateWaiting{};
    state.waiting->reason = QString::fromLatin1(reason);
    status.state = state;
    return status;
}

kube::Pod makePod(int i, const QDateTime &now)
{
    kube::Pod pod = bench::benchPod(i, now);
    kube::ContainerStatus status;
    status.name = QStringLiteral("sidecar");
    status.ready = i % 17 != 0;
    status.restartCount = i % 7;
    QList<kube::ContainerStatus> statuses{status, status};
    if (i % 50 == 1)
        statuses[1] = waiting("CrashLoopBackOff");
    if (i % 70 == 2) {
        kube::ContainerState last;
        last.terminated = kube::ContainerStateTerminated{};
        last.terminated->reason = QStringLiteral("OOMKilled");
        statuses[1].lastState = last;
    }
    if (i % 90 == 3)
        statuses[0] = waiting("ImagePullBackOff");
    pod.status->containerStatuses = statuses;
    return pod;
}

struct Figures {
    double median = 0, worst = 0;
};

Figures summarize(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.at(values.size() / 2), values.last()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int podCount = 100'000;
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--pods")); at > 0)
        podCount = std::max(1, app.arguments().value(at + 1).toInt());

    const QDateTime now = QDateTime::currentDateTimeUtc();
    KubernetesStore store;
    const KubernetesClusterRecord record =
        bench::addBenchCluster(store, bench::benchPods(podCount, [&](int i) { return makePod(i, now); }));

    const K8sIssueScanInput input = k8sIssueScanInput(store);
    QList<double> detector;
    long detectorAllocations = 0;
    qsizetype found = 0;
    for (int round = 0; round < 11; ++round) {
        QElapsedTimer timer;
        const long before = allocations.load();
        timer.start();
        found = scanKubernetesIssues(input, now).size();
        detector.append(double(timer.nsecsElapsed()) / 1e6);
        detectorAllocations = allocations.load() - before;
    }

    KubernetesIssueList issues;
    K8sIssueFeed feed(store, issues);
    const auto waitIdle = [&] {
        QElapsedTimer deadline;
        deadline.start();
        while (feed.isScanning() && deadline.elapsed() < 120'000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    waitIdle();
    QList<double> scans;
    long feedAllocations = 0;
    for (int round = 0; round < 11; ++round) {
        QElapsedTimer timer;
        const long before = allocations.load();
        timer.start();
        feed.scanNow();
        waitIdle();
        scans.append(double(timer.nsecsElapsed()) / 1e6);
        feedAllocations = allocations.load() - before;
    }

    const Figures d = summarize(detector), f = summarize(scans);
    std::printf("pods: %d, issues found: %lld (the list holds %lld)\n", podCount, qlonglong(found),
                qlonglong(issues.issues().size()));
    std::printf("detector over a taken input: median %.1f ms, worst %.1f ms; %ld allocations\n", d.median, d.worst,
                detectorAllocations);
    std::printf("issue feed scan until the list follows: median %.1f ms, worst %.1f ms; %ld allocations\n", f.median,
                f.worst, feedAllocations);
    return 0;
}
