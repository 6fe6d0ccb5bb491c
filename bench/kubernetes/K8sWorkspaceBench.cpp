// The cluster workspace over 20,000 pods (--pods N for more): the time until the pods table is
// on screen after the data is in the store, and until it holds every pod with the longest UI
// turn until then, per filter keystroke, per sort, per paint of sixty rows and per metrics
// refresh of every pod, and the Overview's first show once the cluster has events and
// crash-looping pods. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/obre_bench_k8s_workspace [--pods N] [--events] (the
//   longest turns of the pods page's first shows and of the Overview's first show, event by
//   event)
#include "BenchMeters.h"
#include "BenchPods.h"
#include "BenchProgram.h"
#include "BenchSummary.h"
#include "EventProbe.h"
#include "files/editor/ui/EditorWebView.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/overview/K8sOverviewPage.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/workspace/K8sIssueFeed.h"
#include "kubernetes/workspace/K8sOverviewPods.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace obre;

namespace {

int podCount = 20'000;

kube::Pod makePod(int i)
{
    kube::Pod pod = bench::benchPod(i, QDateTime::currentDateTimeUtc());
    pod.metadata->resourceVersion = QString::number(1000 + i);
    pod.spec = kube::PodSpec{};
    pod.spec->nodeName = QStringLiteral("node-%1").arg(i % 50);
    pod.spec->containers = QList<kube::Container>{kube::Container{}, kube::Container{}};
    pod.status->podIP = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg((i / 256) % 256).arg(i % 256);
    kube::ContainerStatus status;
    status.ready = i % 17 != 0;
    status.restartCount = i % 7;
    pod.status->containerStatuses = QList<kube::ContainerStatus>{status, status};
    return pod;
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures {
    double median = 0, worst = 0;
};

Figures summarize(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.at(values.size() / 2), values.last()};
}

// A step a user takes: the call's own time with a repaint, the time until the table shows
// the order it asked for (computed off the UI thread), and the longest UI turn until then.
struct Steps {
    QList<double> call, shown, turnCpu, turnWall;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    EditorWebView::prepareEngine(); // the workspace's YAML and log views hold web pages, as in the program
    bench::BenchHome home;
    bench::EventProbeApplication app(argc, argv);
    const bool probeEvents = app.arguments().contains(QStringLiteral("--events"));
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--pods")); at > 0)
        podCount = std::max(1, app.arguments().value(at + 1).toInt());

    // The workspace and the sidebar over the window's services as the program makes them: the
    // issue list its feed keeps, the metrics engine, the issues service.
    bench::ProgramComposition program(app);
    KubernetesStore &store = program.store();
    const QList<kube::Pod> pods = bench::benchPods(podCount, makePod);
    const KubernetesClusterRecord record = bench::addBenchCluster(store, pods);
    // Connected, as the window's clusters are: the issue feed scans only those.
    store.updateState(record.id, [](KubernetesClusterRuntimeState &state) {
        state.connectionStatus = ClusterConnectionStatus::connected(QStringLiteral("v1.30.0"));
        state.lastRefreshed = QDateTime::currentDateTimeUtc();
    });
    const KubernetesClusterWorkspaceView::Services services = program.workspace();
    program.showSidebar(record.id);

    // The program's window has drawn text before any tab opens: the process's first use of
    // fonts (reading the font configuration, loading the first face) is paid here, not by the tab.
    {
        QLabel warm(QStringLiteral("OBRE"));
        warm.show();
        warm.repaint();
        app.processEvents();
    }

    // Open the tab and show the pods table, then wait until it holds every pod.
    bench::TurnMeter turns;
    QElapsedTimer timer;
    timer.start();
    turns.start();
    if (probeEvents)
        app.startProbe(turns.timer(), 4);
    KubernetesClusterWorkspaceView view(record.id, services);
    view.resize(1400, 900);
    view.state().select(K8sResource::pods);
    view.show();
    view.repaint();
    app.processEvents();
    // The workspace makes its page in a turn after its first frame; the table is on screen
    // once it has been laid out in a turn after that and painted.
    bench::waitFor([&] { return view.isPageMade(); }, 120'000);
    bool turned = false;
    QTimer::singleShot(1, [&] { turned = true; });
    bench::waitFor([&] { return turned; }, 120'000);
    K8sKindPage *page = view.kindPage(K8sResource::pods);
    K8sResourceTableView *table = page->table();
    table->viewport()->repaint();
    const double shown = ms(timer);
    // Every pod in, in the order the table sorts by.
    bench::waitFor([&] { return page->model()->rowCount() >= podCount && !page->proxy()->isOrdering(); }, 120'000);
    table->viewport()->repaint();
    const double filled = ms(timer);
    const double openTurn = turns.stopMs();
    const double openTurnCpu = turns.longestCpuMs();
    app.stopProbe();
    if (probeEvents) {
        std::printf("new workspace opened on its pods: ");
        app.printLongest(6);
    }

    const auto settled = [&] { return !page->proxy()->isOrdering(); };
    bench::TurnMeter stepTurns;
    const auto step = [&](Steps &steps, const std::function<void()> &act) {
        stepTurns.start();
        timer.restart();
        act();
        table->viewport()->repaint();
        steps.call.append(ms(timer));
        // Painted again only when the table still had work to finish: a view that settled
        // within the step was painted as it stands, and the program paints it once a frame.
        if (!settled()) {
            bench::waitFor(settled, 120'000);
            table->viewport()->repaint();
        }
        steps.shown.append(ms(timer));
        steps.turnWall.append(stepTurns.stopMs());
        steps.turnCpu.append(stepTurns.longestCpuMs());
    };

    // Type a filter character by character (each keystroke refilters and repaints).
    const QString typed = QStringLiteral("service-42-7");
    Steps typing;
    for (qsizetype n = 1; n <= typed.size(); ++n)
        step(typing, [&] { view.state().setFilterText(typed.left(n)); });
    const QList<double> &keystrokes = typing.call;
    const qsizetype matched = page->proxy()->rowCount(); // settled: each step waits for its order
    // And erase it again (the widest refilters: every row comes back).
    Steps erasingSteps;
    for (qsizetype n = typed.size() - 1; n >= 0; --n)
        step(erasingSteps, [&] { view.state().setFilterText(typed.left(n)); });
    const QList<double> &erasing = erasingSteps.call;

    // Sort all 20,000 rows by each column, both ways.
    Steps sorting;
    for (int column = 0; column < page->model()->columnCount(); ++column)
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
            step(sorting, [&] { table->sortByColumn(column, order); });
    const QList<double> &sorts = sorting.call;

    // Typing again with the rows sorted by name.
    table->sortByColumn(1, Qt::AscendingOrder); // by name
    bench::waitFor(settled, 120'000);
    Steps sortedTyping;
    for (qsizetype n = 1; n <= typed.size(); ++n)
        step(sortedTyping, [&] { view.state().setFilterText(typed.left(n)); });
    for (qsizetype n = typed.size() - 1; n >= 0; --n)
        step(sortedTyping, [&] { view.state().setFilterText(typed.left(n)); });
    const QList<double> &sortedKeystrokes = sortedTyping.call;

    // A batch of 100 changed pods under a sort and a filter.
    view.state().setFilterText(QStringLiteral("service-1"));
    table->sortByColumn(6, Qt::AscendingOrder); // by restarts
    bench::waitFor(settled, 120'000);
    Steps batchSteps;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 100; ++i) {
            kube::Pod pod = pods.at(round * 100 + i);
            pod.status->containerStatuses->first().restartCount = 100 + round;
            pod.metadata->resourceVersion = QStringLiteral("r%1").arg(round);
            store.queueUpsert(record.id, pod);
        }
        step(batchSteps, [&] { store.flushQueuedChanges(); });
    }
    const QList<double> &batches = batchSteps.call;

    // "View Pods on Node": the pods of one node chosen out of every pod, then a batch of
    // changed pods while they are chosen (the choice is taken again for each batch).
    view.state().setFilterText(QString());
    bench::waitFor(settled, 120'000);
    Steps scoping;
    for (int node = 0; node < 10; ++node)
        step(scoping, [&] { view.state().setPodScope(podsOnNode(QStringLiteral("node-%1").arg(node))); });
    const QList<double> &scopes = scoping.call;
    const qsizetype onNode = page->proxy()->rowCount();
    Steps scopedBatchSteps;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 100; ++i) {
            kube::Pod pod = pods.at(2000 + round * 100 + i);
            pod.metadata->resourceVersion = QStringLiteral("s%1").arg(round);
            store.queueUpsert(record.id, pod);
        }
        step(scopedBatchSteps, [&] { store.flushQueuedChanges(); });
    }
    const QList<double> &scopedBatches = scopedBatchSteps.call;
    view.state().setPodScope(std::nullopt);

    // Sixty rows on screen, painted with nothing changed.
    table->sortByColumn(1, Qt::AscendingOrder);
    bench::waitFor(settled, 120'000);
    view.resize(1400, 60 * table->verticalHeader()->defaultSectionSize() + 240);
    app.processEvents();
    QList<double> paints;
    for (int round = 0; round < 30; ++round) {
        timer.restart();
        table->viewport()->repaint();
        paints.append(ms(timer));
    }
    const int visibleRows = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();

    // A metrics refresh that names every pod: only the usage columns' cells change.
    ClusterMetrics metrics(record.id);
    page->setMetrics(&metrics);
    QStringList everyPod;
    everyPod.reserve(podCount);
    for (const kube::Pod &pod : pods)
        everyPod.append(*pod.metadata->namespaceName + u'/' + *pod.metadata->name);
    QList<double> refreshes;
    for (int round = 0; round < 10; ++round) {
        timer.restart();
        emit metrics.podMetricsChanged(everyPod);
        table->viewport()->repaint();
        refreshes.append(ms(timer));
    }

    // The first sort by the CPU column once the page reads metrics: the live figures' keys.
    int cpuColumn = -1;
    for (int column = 0; column < page->model()->columnCount(); ++column)
        if (page->model()->kind().columns.at(column).usage == K8sUsageFigure::podCpu)
            cpuColumn = column;
    Steps cpuSorting;
    for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        step(cpuSorting, [&] { table->sortByColumn(cpuColumn, order); });
        // Sorted by another column in between, so that each is a first sort by CPU.
        table->sortByColumn(1, Qt::AscendingOrder);
        bench::waitFor(settled, 120'000);
    }

    // Churn while the issue feed scans: a few changed pods land while a scan reads its copy of
    // the cluster's state. The flush's own CPU is kept apart from the repaints of the turn.
    const auto queueChanged = [&](int first, const QString &version) {
        for (int i = 0; i < 5; ++i) {
            kube::Pod pod = pods.at((first + i) % podCount);
            pod.metadata->resourceVersion = version;
            store.queueUpsert(record.id, pod);
        }
    };
    const auto timedFlush = [&](QList<double> &flushCpu) {
        const qint64 before = bench::threadCpuNs();
        store.flushQueuedChanges();
        flushCpu.append(double(bench::threadCpuNs() - before) / 1e6);
    };
    Steps churnSteps;
    QList<double> churnFlushCpu;
    {
        KubernetesIssueList issues;
        K8sIssueFeed feed(store, issues);
        bench::waitFor([&] { return !feed.isScanning(); }, 120'000);
        for (int round = 0; round < 10; ++round) {
            feed.scanNow();
            queueChanged(4000 + round * 5, QStringLiteral("c%1").arg(round));
            step(churnSteps, [&] { timedFlush(churnFlushCpu); });
            bench::waitFor([&] { return !feed.isScanning(); }, 120'000);
        }
    }
    const double churnTurn = summarize(churnSteps.turnCpu).worst;
    // The same churn with no scan running, to set the figure above against.
    Steps quietSteps;
    QList<double> quietFlushCpu;
    for (int round = 0; round < 10; ++round) {
        queueChanged(5000 + round * 5, QStringLiteral("q%1").arg(round));
        step(quietSteps, [&] { timedFlush(quietFlushCpu); });
    }

    // The pods page opened in a workspace already on screen (its Overview): the page's own
    // turns, without making the workspace's widgets. The Overview made and every frame painted
    // before (the first workspace's window repaints its table whole as the new window takes
    // the activation from it, a frame's interval later).
    KubernetesClusterWorkspaceView second(record.id, services);
    second.resize(1400, 900);
    second.show();
    bench::waitFor([&] { return second.isPageMade(); }, 120'000);
    {
        bool painted = false;
        QTimer::singleShot(50, [&] { painted = true; });
        bench::waitFor([&] { return painted; }, 120'000);
    }
    bench::TurnMeter pageTurns;
    pageTurns.start();
    if (probeEvents)
        app.startProbe(pageTurns.timer(), 4);
    timer.restart();
    second.state().select(K8sResource::pods);
    second.repaint();
    app.processEvents();
    const double pageShown = ms(timer);
    K8sKindPage *secondPage = second.kindPage(K8sResource::pods);
    bench::waitFor(
        [&] { return secondPage->model()->rowCount() >= podCount && !secondPage->proxy()->isOrdering(); }, 120'000);
    secondPage->table()->viewport()->repaint();
    const double pageFilled = ms(timer);
    pageTurns.stopMs();
    const double pageTurn = pageTurns.longestCpuMs();
    app.stopProbe();
    if (probeEvents) {
        std::printf("pods page, workspace shown: ");
        app.printLongest(6);
    }

    // The Overview's first show in the workspace opened on its pods, once the cluster has the
    // events of a few minutes and one pod in eight crash-loops: the longest UI turn from the
    // choice until the page shows the cluster's figures and has been painted.
    second.hide();
    for (int i = 0; i < podCount; i += 8) {
        kube::Pod pod = pods.at(i);
        kube::ContainerState waiting;
        waiting.waiting = kube::ContainerStateWaiting{};
        waiting.waiting->reason = QStringLiteral("CrashLoopBackOff");
        pod.status->containerStatuses->first().state = waiting;
        pod.metadata->resourceVersion = QStringLiteral("crash");
        store.queueUpsert(record.id, pod);
    }
    {
        QList<kube::KubeEvent> events;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 900; ++i) {
            kube::KubeEvent event;
            event.metadata = kube::ObjectMeta{};
            event.metadata->uid = QStringLiteral("event-%1").arg(i);
            event.metadata->name = QStringLiteral("event-%1").arg(i);
            event.metadata->namespaceName = QStringLiteral("team-%1").arg(i % 20);
            event.metadata->creationTimestamp = now.addSecs(-i / 5).toString(Qt::ISODate);
            event.type = i % 3 == 0 ? QStringLiteral("Warning") : QStringLiteral("Normal");
            event.reason = i % 3 == 0 ? QStringLiteral("BackOff") : QStringLiteral("Pulled");
            event.message = QStringLiteral("Back-off restarting failed container main in pod %1")
                                .arg(*pods.at((i * 8) % podCount).metadata->name);
            kube::ObjectReference object;
            object.kind = QStringLiteral("Pod");
            object.name = pods.at((i * 8) % podCount).metadata->name;
            object.namespaceName = pods.at((i * 8) % podCount).metadata->namespaceName;
            event.involvedObject = object;
            events.append(event);
        }
        store.mergeListing(record.id, events);
    }
    store.flushQueuedChanges();
    // The window at its size again (the paints above made it taller), the pods table settled
    // on the changed pods and painted.
    view.resize(1400, 900);
    bench::waitFor(settled, 120'000);
    {
        bool painted = false;
        QTimer::singleShot(20, [&] { painted = true; });
        bench::waitFor([&] { return painted; }, 120'000);
    }
    const qsizetype crashLoopingPods = (podCount + 7) / 8;
    bench::TurnMeter overviewTurns;
    overviewTurns.start();
    if (probeEvents)
        app.startProbe(overviewTurns.timer(), 4);
    timer.restart();
    view.state().select(K8sResource::overview);
    // The page is shown once made and filled: asking the workspace for it would make it at once.
    K8sOverviewPage *overview = nullptr;
    const auto overviewFilled = [&] {
        overview = view.findChild<K8sOverviewPage *>();
        if (!view.isPageMade() || !overview || !overview->isVisible())
            return false;
        const QList<QLabel *> values = overview->findChildren<QLabel *>(QStringLiteral("K8sSummaryValue"));
        return !overview->crashLoopingPods().isReading() && overview->crashLoopingPods().rowCount() == crashLoopingPods
               && values.size() == 8 && values.at(5)->text() == QString::number(crashLoopingPods);
    };
    bench::waitFor(overviewFilled, 120'000);
    // Painted in a turn of its own after it holds them, as the window paints a frame.
    bool overviewPainted = false;
    QTimer::singleShot(1, [&] { overviewPainted = true; });
    bench::waitFor([&] { return overviewPainted; }, 120'000);
    const double overviewShown = ms(timer);
    const double overviewTurn = overviewTurns.stopMs();
    const double overviewTurnCpu = overviewTurns.longestCpuMs();
    app.stopProbe();

    const Figures keys = summarize(keystrokes), erase = summarize(erasing), sort = summarize(sorts),
                  sortedKeys = summarize(sortedKeystrokes), batch = summarize(batches), paint = summarize(paints),
                  refresh = summarize(refreshes), scope = summarize(scopes),
                  scopedBatch = summarize(scopedBatches);
    std::printf("pods in store:                 %d\n", podCount);
    std::printf("open tab, pods table shown:    %.1f ms (target < 100)\n", shown);
    std::printf("pods table holds every pod:    %.1f ms; longest UI turn until then %.1f ms (CPU %.1f ms, target "
                "<= 16)\n",
                filled, openTurn, openTurnCpu);
    std::printf("pods page, workspace shown:    shown %.1f ms, every pod %.1f ms; longest UI turn CPU %.1f ms\n",
                pageShown, pageFilled, pageTurn);
    std::printf("Overview first show:           filled after %.1f ms; longest UI turn %.1f ms wall (CPU %.1f ms, "
                "target <= 16)\n",
                overviewShown, overviewTurn, overviewTurnCpu);
    std::printf("filter keystroke (typing):     median %.2f ms, worst %.2f ms (target < 16); %lld rows left\n",
                keys.median, keys.worst, qlonglong(matched));
    std::printf("filter keystroke (erasing):    median %.2f ms, worst %.2f ms (target < 16)\n", erase.median,
                erase.worst);
    std::printf("filter keystroke, sorted rows: median %.2f ms, worst %.2f ms (target < 16)\n", sortedKeys.median,
                sortedKeys.worst);
    std::printf("sort %d rows:                 median %.1f ms, worst %.1f ms (target < 200)\n", podCount,
                sort.median, sort.worst);
    std::printf("100 changed pods, sorted view: median %.2f ms, worst %.2f ms\n", batch.median, batch.worst);
    std::printf("pods of one node chosen:       median %.2f ms, worst %.2f ms (target < 16); %lld rows\n",
                scope.median, scope.worst, qlonglong(onNode));
    std::printf("100 changed pods, node chosen: median %.2f ms, worst %.2f ms\n", scopedBatch.median,
                scopedBatch.worst);
    std::printf("paint %d visible rows:         median %.2f ms, worst %.2f ms (target < 8)\n", visibleRows,
                paint.median, paint.worst);
    std::printf("metrics for every pod applied: median %.2f ms, worst %.2f ms (target: no turn over 16)\n",
                refresh.median, refresh.worst);
    const auto printSteps = [](const char *what, const Steps &steps) {
        const Figures shownAfter = summarize(steps.shown), cpu = summarize(steps.turnCpu),
                      wall = summarize(steps.turnWall);
        std::printf("  %-28s shown after median %.1f ms, worst %.1f ms; longest UI turn CPU median %.1f ms, "
                    "worst %.1f ms (wall worst %.1f ms)\n",
                    what, shownAfter.median, shownAfter.worst, cpu.median, cpu.worst, wall.worst);
    };
    std::printf("until the table shows what was asked for:\n");
    printSteps("filter keystroke (typing):", typing);
    printSteps("filter keystroke (erasing):", erasingSteps);
    printSteps("keystroke, sorted rows:", sortedTyping);
    printSteps("sort:", sorting);
    printSteps("first sort by CPU:", cpuSorting);
    printSteps("5 changed pods, issue scan:", churnSteps);
    printSteps("5 changed pods, no scan:", quietSteps);
    const Figures churnFlush = summarize(churnFlushCpu), quietFlush = summarize(quietFlushCpu);
    std::printf("  %-28s during a scan median %.2f ms, worst %.2f ms; no scan median %.2f ms, worst %.2f ms\n",
                "the flush itself, CPU:", churnFlush.median, churnFlush.worst, quietFlush.median, quietFlush.worst);
    printSteps("100 changed pods, sorted:", batchSteps);
    printSteps("pods of one node chosen:", scoping);
    printSteps("100 changed pods, node:", scopedBatchSteps);
    const double keyTurn = std::max({summarize(typing.turnCpu).worst, summarize(erasingSteps.turnCpu).worst,
                                     summarize(sortedTyping.turnCpu).worst});
    const double sortTurn = summarize(sorting.turnCpu).worst;
    const double cpuSortTurn = summarize(cpuSorting.turnCpu).worst;
    if (probeEvents) {
        std::printf("Overview first show: ");
        app.printLongest(12);
    }
    if (podCount >= 100'000) {
        bench::printSummary({"pods page at 100,000 pods: shown, ms", shown, "the 100 ms goal", 100.0, "<= 1.0",
                             shown <= 100.0});
        bench::printSummary({"pods page at 100,000 pods: longest UI turn while opening, ms", openTurnCpu,
                             "the 16 ms goal", 16.0, "<= 1.0", openTurnCpu <= 16.0});
        bench::printSummary({"pods page at 100,000 pods: filter keystroke worst, ms", std::max(keys.worst, erase.worst),
                             "the 16 ms goal", 16.0, "<= 1.0", std::max(keys.worst, erase.worst) <= 16.0});
        bench::printSummary({"pods page at 100,000 pods: sort worst, ms", sort.worst, "the 16 ms goal", 16.0, "<= 1.0",
                             sort.worst <= 16.0});
        bench::printSummary({"pods page at 100,000 pods: longest UI turn of a filter keystroke, CPU ms", keyTurn,
                             "the 16 ms goal", 16.0, "<= 1.0", keyTurn <= 16.0});
        bench::printSummary({"pods page at 100,000 pods: longest UI turn of a sort, CPU ms", sortTurn,
                             "the 16 ms goal", 16.0, "<= 1.0", sortTurn <= 16.0});
        bench::printSummary({"pods page at 100,000 pods, workspace shown: page shown, ms", pageShown,
                             "the 100 ms goal", 100.0, "<= 1.0", pageShown <= 100.0});
        bench::printSummary({"pods page at 100,000 pods, workspace shown: longest UI turn opening it, CPU ms",
                             pageTurn, "the 16 ms goal", 16.0, "<= 1.0", pageTurn <= 16.0});
        bench::printSummary({"pods page at 100,000 pods: longest UI turn of a first sort by CPU, CPU ms",
                             cpuSortTurn, "the 16 ms goal", 16.0, "<= 1.0", cpuSortTurn <= 16.0});
        bench::printSummary({"pods page at 100,000 pods: longest UI turn of churn during an issue scan, CPU ms",
                             churnTurn, "the 16 ms goal", 16.0, "<= 1.0", churnTurn <= 16.0});
        bench::printSummary({"Overview at 100,000 pods: longest UI turn of its first show, CPU ms", overviewTurnCpu,
                             "the 16 ms goal", 16.0, "<= 1.0", overviewTurnCpu <= 16.0});
    }
    return 0;
}
