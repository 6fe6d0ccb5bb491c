// The live dashboard with 200 running SSH tunnels: made from the list, repainted after a
// scroll step, the list published again after one forward changed state (the live set stays
// the same, so no row is made again), and one forward stopping and starting (one row goes
// and comes) with the repaint that follows.

#include "AppStateHarness.h"

#include "model/ConnectivityRegistry.h"
#include "tunnels/SavedTunnels.h"
#include "tunnels/ui/TunnelLiveDashboardView.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

using namespace obre;
using namespace obre::test;

namespace {

// Members are destroyed in reverse order, so the view goes before the state it refers to, and the
// state before the registry and harness its services point at. Keep that order when adding
// members.
struct Dashboard {
    AppStateHarness harness;
    ConnectivityRegistry registry;
    std::unique_ptr<AppState> state;
    std::unique_ptr<TunnelLiveDashboardView> view;

    Dashboard()
    {
        addSavedTunnels(registry, harness.tunnels, harness.tunnelManager);
        AppStateServices services = harness.services();
        services.connectivity = &registry;
        state = std::make_unique<AppState>(services);
        QList<TunnelConfig> tunnels;
        // Ports run from 20000 to 20199, so no two forwards share one. Even rows go to 5432 and
        // odd rows to 443, and the session names repeat every seven rows: forward-8 gets port
        // 20008, destination port 5432 and bastion-1.
        for (int i = 0; i < 200; ++i) {
            TunnelConfig t;
            t.label = QStringLiteral("forward-%1").arg(i);
            t.localPort = QString::number(20000 + i);
            t.destinationAddress = QStringLiteral("db-%1.internal").arg(i);
            t.destinationPort = i % 2 ? QStringLiteral("443") : QStringLiteral("5432");
            t.targetSessionName = QStringLiteral("bastion-%1").arg(i % 7);
            tunnels << t;
            // No ssh process is started here: the active state is written straight into the
            // manager's map under the config's id.
            harness.tunnelManager.lifecycleStates.insert(t.id, TunnelLifecycleState::active());
        }
        harness.tunnels.setTunnels(tunnels);
        registry.setDebounce(std::chrono::milliseconds(0));
        registry.wireUp();
        registry.rebuild();
    }
    // The dashboard on screen, 900 by 900.
    TunnelLiveDashboardView &shown()
    {
        // A second call replaces the earlier view, so a reference from the first would dangle.
        // Handling the pending events here keeps the first show out of the timed loops.
        view = std::make_unique<TunnelLiveDashboardView>(*state);
        view->resize(900, 900);
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }
};

void build(benchmark::State &s)
{
    Dashboard d;
    for (auto _ : s) {
        // The view lives inside the loop, so each iteration pays for its destruction as well as
        // for its construction and first show; the 200 tunnels are set up once, untimed.
        TunnelLiveDashboardView view(*d.state);
        view.resize(900, 900);
        view.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.rows().size());
    }
}
BENCHMARK(build)->Unit(benchmark::kMillisecond);

void scrollFrame(benchmark::State &s)
{
    Dashboard d;
    TunnelLiveDashboardView &view = d.shown();
    QScrollBar *bar = view.findChild<QScrollArea *>()->verticalScrollBar();
    int step = 0;
    for (auto _ : s) {
        // The position wraps at the end of the range: with a maximum of 1000 it goes 0, 140, up to
        // 980, then 120. The lower bound of 1 avoids a modulo by zero when there is nothing to
        // scroll.
        bar->setValue((step++ * 140) % std::max(1, bar->maximum()));
        // repaint() paints before it returns, whereas update() would only schedule the paint.
        view.repaint();
    }
}
BENCHMARK(scrollFrame)->Unit(benchmark::kMillisecond);

void stateChangeTurn(benchmark::State &s)
{
    Dashboard d;
    d.shown();
    const QUuid first = d.harness.tunnels.tunnels().first().id;
    int attempt = 0;
    for (auto _ : s) {
        // The rising attempt number makes each state differ from the one before, so no iteration
        // republishes an unchanged value.
        d.harness.tunnelManager.lifecycleStates.insert(
            first, TunnelLifecycleState{TunnelLifecycleState::Case::reconnecting, ++attempt, {}});
        d.registry.rebuild();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(stateChangeTurn)->Unit(benchmark::kMillisecond);

// One forward stops and starts again while 199 others run: one row goes and comes.
void startStopTurn(benchmark::State &s)
{
    Dashboard d;
    TunnelLiveDashboardView &view = d.shown();
    const QUuid first = d.harness.tunnels.tunnels().first().id;
    bool running = true;
    for (auto _ : s) {
        // The flag flips first, so odd iterations stop the forward and even ones start it; the
        // reported time averages the two.
        running = !running;
        d.harness.tunnelManager.lifecycleStates.insert(first, running ? TunnelLifecycleState::active()
                                                                      : TunnelLifecycleState::stopped());
        d.registry.rebuild();
        view.repaint();
    }
}
BENCHMARK(startStopTurn)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // QApplication picks its platform plugin while it is constructed, so this has to come first. A
    // non-empty value from the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
