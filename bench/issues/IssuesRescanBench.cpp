// The findings of 20,000 pods (every third pod crash-looping or killed for memory, 6,667
// issues) through the issues store with the issues page on screen: the UI thread's time for
// a rescan made at once on it, for "Rescan for Issues" (made on a worker), and for a prompt
// rescan after a host reading; each the wall time of the UI thread's own part and the longest
// UI turn a 1 ms timer sees until the page has followed, with the page shown and off screen.
#include "AppStateHarness.h"
#include "core/BackgroundPool.h"

#include "issues/IssueFeeds.h"
#include "issues/IssueFilters.h"
#include "monitoring/IssuesStore.h"
#include "issues/ui/IssuesMainView.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "model/ProdAccessState.h"
#include "monitoring/health/DiagnosticsDetector.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace obre;

namespace {

constexpr int podCount = 20000;

// The calling thread's CPU time: on a loaded machine the wall time of a paint is mostly the
// time the thread waited for a core.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QList<KubernetesIssueRef> findings(int round)
{
    const QUuid cluster = QUuid::createUuid();
    QList<KubernetesIssueRef> refs;
    for (int pod = round % 3; pod < podCount; pod += 3) {
        KubernetesIssueRef ref;
        const bool oom = pod % 2;
        ref.id = QStringLiteral("k8s:%1:pod-%2").arg(oom ? QStringLiteral("oom") : QStringLiteral("crash")).arg(pod);
        ref.severity = oom ? QStringLiteral("warning") : QStringLiteral("critical");
        ref.title = oom ? QStringLiteral("Pod OOMKilled") : QStringLiteral("Pod CrashLoopBackOff");
        ref.message = QStringLiteral("Container app of pod-%1 restarted %2 times").arg(pod).arg(pod % 40 + round);
        ref.source = QStringLiteral("kubernetes/load");
        ref.clusterId = cluster;
        ref.targetName = QStringLiteral("pod-%1").arg(pod);
        ref.details = {{QStringLiteral("Cluster"), QStringLiteral("load")},
                       {QStringLiteral("Namespace"), QStringLiteral("ns-%1").arg(pod % 50)}};
        ref.navigationTarget = KubernetesIssueTarget{KubernetesIssueTarget::Kind::kubernetesPod, cluster,
                                                     QStringLiteral("ns-%1").arg(pod % 50),
                                                     QStringLiteral("pod-%1").arg(pod)};
        refs.append(ref);
    }
    return refs;
}

// Runs `start` with a 1 ms timer probing the UI thread until `done` holds and the page has
// had a few turns to follow; prints the UI thread's time inside `start` and the longest turn.
void measure(const char *what, QApplication &app, const std::function<void()> &prepare,
             const std::function<void()> &start, const std::function<bool()> &done)
{
    QList<double> inside;
    QList<double> longest;
    for (int run = 0; run < 5; ++run) {
        prepare();
        QElapsedTimer sinceTick;
        double turn = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            turn = std::max(turn, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        sinceTick.start();
        probe.start();
        app.processEvents();
        QElapsedTimer own;
        own.start();
        start();
        const double startMs = own.nsecsElapsed() / 1e6;
        QElapsedTimer deadline;
        deadline.start();
        while (!done() && deadline.elapsed() < 30000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        for (QElapsedTimer tail; tail.isValid() ? tail.elapsed() < 100 : (tail.start(), true);)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        probe.stop();
        inside.append(startMs);
        longest.append(turn);
    }
    std::sort(inside.begin(), inside.end());
    std::sort(longest.begin(), longest.end());
    std::printf("%-40s UI time in the call median %7.2f ms; longest UI turn median %7.2f ms, worst %7.2f ms\n", what,
                inside[inside.size() / 2], longest[longest.size() / 2], longest.last());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    ProdAccessState prodAccess(true);
    IssuesStore store(defaults);
    test::AppStateHarness harness;
    const DiagnosticsSources sources = harness.diagnosticsSources();
    KubernetesIssueList kubernetes;
    feedSharedIssues(store, std::make_shared<DiagnosticsDetector>(sources), kubernetes, prodAccess);
    // A host reading feeds the store as the window's host metrics do and rescans promptly.
    int hostReading = 0;
    store.addFeed(IssueFeedStep::hostMetrics, [&hostReading] {
        AppIssue issue;
        issue.id = QStringLiteral("host-%1").arg(hostReading);
        issue.severity = IssueSeverity::critical;
        issue.title = QStringLiteral("Disk full");
        return QList<AppIssue>{issue};
    });
    QObject window;
    QWidget shell;
    shell.resize(1000, 650);
    auto *page = new IssuesMainView(store, IssueFilters::of(window), {}, &shell);
    page->resize(1000, 650);
    shell.show();

    int round = 0;
    const auto idle = [&store] {
        return !store.isScanning() && backgroundPool()->activeThreadCount() == 0;
    };
    kubernetes.setIssues(findings(round));
    store.merge();
    std::printf("%lld pods, %lld findings\n", qlonglong(podCount), qlonglong(kubernetes.issues().size()));

    {
        QList<double> sorts;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            const QList<AppIssue> shown = page->filteredIssues();
            sorts.append(t.nsecsElapsed() / 1e6);
        }
        std::sort(sorts.begin(), sorts.end());
        std::printf("the page's filtered and sorted list: median %.2f ms\n", sorts[2]);
    }
    {
        // The page's own redraw of a changed list: refresh (stats, rows, footer) and one paint.
        QList<double> refreshes;
        QList<double> paints;
        QList<double> paintCpu;
        for (int run = 0; run < 5; ++run) {
            kubernetes.setIssues(findings(++round));
            store.merge();
            QElapsedTimer t;
            t.start();
            page->setShowIgnored(false);
            refreshes.append(t.nsecsElapsed() / 1e6);
            t.restart();
            const double cpu = threadCpuMs();
            page->grab();
            paints.append(t.nsecsElapsed() / 1e6);
            paintCpu.append(threadCpuMs() - cpu);
        }
        std::sort(refreshes.begin(), refreshes.end());
        std::sort(paints.begin(), paints.end());
        std::sort(paintCpu.begin(), paintCpu.end());
        std::printf("the page's refresh of a changed list: median %.2f ms, worst %.2f ms; its paint median %.2f ms "
                    "(UI-thread CPU %.2f ms)\n",
                    refreshes[2], refreshes.last(), paints[2], paintCpu[2]);
        // The page painted again with nothing changed (scrolling, hovering, an expose).
        QList<double> repaints;
        QList<double> repaintCpu;
        for (int run = 0; run < 21; ++run) {
            QElapsedTimer t;
            t.start();
            const double cpu = threadCpuMs();
            page->grab();
            repaints.append(t.nsecsElapsed() / 1e6);
            repaintCpu.append(threadCpuMs() - cpu);
        }
        std::sort(repaints.begin(), repaints.end());
        std::sort(repaintCpu.begin(), repaintCpu.end());
        std::printf("the page painted again unchanged: median %.2f ms, worst %.2f ms (UI-thread CPU median %.2f ms)\n",
                    repaints[10], repaints.last(), repaintCpu[10]);
    }
    const auto nextFindings = [&] { kubernetes.setIssues(findings(++round)); };
    for (const bool shown : {true, false}) {
        page->setVisible(shown);
        std::printf("%s\n", shown ? "with the issues page shown:" : "with the issues page off screen:");
        measure("nothing (the machine's own noise)", app, [] {}, [] {}, [] { return true; });
        measure("rescan at once on the UI thread", app, nextFindings, [&] { store.merge(); }, idle);
        measure("\"Rescan for Issues\" on a worker", app, nextFindings, [&] { store.mergeInBackground(); }, idle);
        measure("prompt rescan after a host reading", app, [&] { ++hostReading; }, [&] { store.mergePromptly(); }, idle);
    }
    return 0;
}
