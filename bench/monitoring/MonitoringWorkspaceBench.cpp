// The monitoring section with 200 monitored hosts: the time of one search keystroke in the
// list (filter, layout and paint) and the longest UI turn while a refresh cycle's readings
// arrive one by one and the list and overview follow them (once with both views repainted
// whole each turn, once with only the dirty parts, as the window does); and the overview's
// health filter set and cleared.
#include "AppStateHarness.h"

#include "window/Inventory.h"
#include "monitoring/IssuesStore.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/ui/workspace/MonitoringGlobalView.h"
#include "monitoring/ui/workspace/MonitoringSidebarView.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace obre;

namespace {

constexpr int hostCount = 200;

double millis(QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

void report(const char *what, QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    std::printf("%-44s median %.2f ms, p95 %.2f ms, longest %.2f ms (%lld turns)\n", what, samples[samples.size() / 2],
                samples[qsizetype(samples.size() * 0.95)], samples.last(), qlonglong(samples.size()));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::AppStateHarness harness;
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    IssuesStore issues(defaults);
    MonitoringThresholdStore thresholds(defaults);
    HostMetricsService metrics;
    AppStateServices services = harness.services();
    services.issues = &issues;
    services.hostMetrics = &metrics;
    services.hostInventory = &harness.hostInventory;
    services.thresholds = &thresholds;
    AppState state(services);
    QList<Session> sessions;
    for (int i = 0; i < hostCount; ++i) {
        Session s = test::makeSession(QStringLiteral("host-%1").arg(i, 3, 10, QLatin1Char('0')), SessionType::ssh,
                                      QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250));
        sessions.append(s);
    }
    state.inventory().setSessions(sessions);
    const MonitoringStores stores = MonitoringStores::of(state.services());
    const auto seed = [&](int i, int round) {
        HostRuntimeMetrics m;
        m.sessionId = sessions[i].id;
        m.cpuUsagePercent = (i * 7 + round * 13) % 100;
        m.ramUsedGB = (i % 16) + 0.5;
        m.ramTotalGB = 16;
        m.diskUsedGB = 100;
        m.diskTotalGB = 500;
        m.collectedAt = QDateTime::currentDateTimeUtc();
        metrics.seed(sessions[i].id, MetricsProbeState::available(m), std::nullopt);
    };
    for (int i = 0; i < hostCount; ++i)
        seed(i, 0);

    MonitoringSidebarView sidebar(state, stores);
    sidebar.resize(260, 900);
    sidebar.show();
    MonitoringGlobalView overview(state, stores);
    overview.resize(1100, 900);
    overview.show();
    QApplication::processEvents();

    QList<double> keystrokes;
    for (int round = 0; round < 5; ++round)
        for (const QString &typed :
             {QStringLiteral("h"), QStringLiteral("ho"), QStringLiteral("hos"), QStringLiteral("host"),
              QStringLiteral("host-"), QStringLiteral("host-1"), QStringLiteral("host-12"), QStringLiteral("host-1"),
              QStringLiteral("host-"), QString()}) {
            QElapsedTimer timer;
            timer.start();
            sidebar.setSearchText(typed);
            QApplication::processEvents();
            sidebar.repaint();
            keystrokes.append(millis(timer));
        }
    report("search keystroke, 200 hosts (filter+paint)", keystrokes);

    // A refresh cycle: each reading lands in its own turn, as probe results do. Once with both
    // views repainted whole each turn, once with only what the readings made dirty, as the
    // window does.
    const auto cycle = [&](int firstRound, bool repaintWhole) {
        QList<double> turns;
        for (int round = firstRound; round < firstRound + 3; ++round)
            for (int i = 0; i < hostCount; ++i) {
                QElapsedTimer timer;
                timer.start();
                seed(i, round);
                QApplication::processEvents();
                if (repaintWhole) {
                    sidebar.repaint();
                    overview.repaint();
                }
                turns.append(millis(timer));
            }
        return turns;
    };
    report("UI turn per reading during a refresh cycle", cycle(1, true));
    report("the same, repainting only what changed", cycle(4, false));

    // Narrowing the overview's host table to one health state and back.
    QList<double> clicks;
    for (int round = 0; round < 5; ++round)
        for (const QString &label : {QStringLiteral("Healthy"), QStringLiteral("Warning"), QStringLiteral("Critical")})
            for (bool narrow : {true, false}) {
                QElapsedTimer timer;
                timer.start();
                if (narrow)
                    overview.selectHealthRow(label);
                else
                    overview.clearHealthFilter();
                QApplication::processEvents();
                overview.repaint();
                clicks.append(millis(timer));
            }
    report("overview health filter set or cleared", clicks);
    return 0;
}
