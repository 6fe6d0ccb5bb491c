/*
 * Runs the monitoring views against real sshd servers and a real tunnel, then checks what the
 * widgets show. The servers are started once for all tests, while each test builds its own
 * services and hands them to an AppState, from which the views take their data. Refresh cycles are
 * started by a hand-driven clock, but the probes themselves take real time, so results are awaited
 * with QTRY checks. Screenshots are saved along the way, and each page is also squeezed to a
 * narrow size to find widgets that stick out.
 */
#include "AppStateHarness.h"
#include "ClippedWidgets.h"
#include "ManualMainQueue.h"
#include "SaveShot.h"
#include "SshAgentFixture.h"
#include "SshdFixture.h"
#include "TestExpected.h"
#include "TestRegistry.h"
#include "window/Inventory.h"
#include "window/Navigation.h"
#include "monitoring/IssuesStore.h"
#include "logging/AuditLogStore.h"
#include "model/KnownHosts.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringRefreshCoordinator.h"
#include "monitoring/ui/workspace/MonitoringGlobalView.h"
#include "monitoring/ui/workspace/MonitoringHostView.h"
#include "monitoring/ui/workspace/MonitoringOverviewParts.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "monitoring/ui/workspace/MonitoringSidebarRows.h"
#include "monitoring/ui/workspace/MonitoringSidebarView.h"
#include "monitoring/ui/workspace/MonitoringTunnelContentView.h"
#include "monitoring/ui/workspace/MonitoringWorkspaceView.h"
#include "platform/UserDefaults.h"
#include "tunnels/TunnelManager.h"

#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int hang = 120000; // deadlines only catch hangs

// Answers every trust question at once with "already trusted", so starting the tunnel doesn't wait
// for somebody to decide.
QCoro::Task<HostTrustDecision> trusted(HostName, PortNumber, EnvironmentID)
{
    co_return HostTrustDecision::alreadyTrusted;
}

// Port 0 lets the system choose a port. The probing server is closed when it goes out of scope, so
// nothing listens there on return: a connection is refused, and a tunnel can bind the port itself.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// Monitoring real hosts: two sshd servers on 127.0.0.1 (different ports) and a host that
// does not answer, probed by the real services through refresh cycles on a test clock; and
// the page of a real running tunnel.
class MonitoringWorkspaceSshdTest : public QObject {
    Q_OBJECT

    SshdFixture m_first;
    SshdFixture m_second;
    SshAgentFixture m_agent;
    // Holds the agent socket, settings and inventory files, and is deleted together with the test
    // object.
    QTemporaryDir m_folder;

    // Cuts ssh off from the machine it runs on: no user configuration, no global known hosts and
    // no agent. Both client keys are listed because one environment serves the probes of both
    // servers.
    HostProbeEnvironment probeEnvironment() const
    {
        HostProbeEnvironment env;
        env.leadingOptions = {u"-F"_s, u"/dev/null"_s,           u"-o"_s, u"GlobalKnownHostsFile=/dev/null"_s,
                              u"-o"_s, u"IdentityAgent=none"_s,  u"-i"_s, m_first.clientKeyPath(),
                              u"-i"_s, m_second.clientKeyPath(), u"-o"_s, u"IdentitiesOnly=yes"_s};
        return env;
    }

    // Both servers share the same address, so the port is what tells their sessions apart.
    Session hostOf(const QString &name, const SshdFixture &sshd) const
    {
        Session s;
        s.name = name;
        s.host = sshd.host();
        s.port = sshd.port();
        s.username = sshd.userName();
        s.environment = EnvironmentID::dev;
        return s;
    }

private slots:
    void initTestCase()
    {
        for (SshdFixture *sshd : {&m_first, &m_second}) {
            const auto started = sshd->start();
            QVERIFY2(started, errorText(started));
            // Opened for appending, since the second server's line must not replace the first
            // one's. Both host keys have to be there before a probe connects.
            QFile knownHosts(appKnownHostsPath());
            QVERIFY(knownHosts.open(QIODevice::Append));
            knownHosts.write(sshd->knownHostsLine().toUtf8() + '\n');
        }
        // The metrics probes do not use this agent, because probeEnvironment() sets IdentityAgent
        // to none.
        const auto agent = m_agent.start(m_folder.filePath(u"agent.sock"_s), m_first.clientKeyPath());
        QVERIFY2(agent, errorText(agent));
    }

    void cleanupTestCase()
    {
        m_agent.stop();
        m_first.stop();
        m_second.stop();
    }

    // The page, laid out in the content area of a 900×500 window, keeps within it; then back
    // to the full size.
    static void fitsNarrowArea(QWidget &page, const QString &shot)
    {
        const QSize full = page.size();
        page.resize(620, 420);
        // Positions are only meaningful once the pending layout work is done, so this has to come
        // before measuring.
        settleLayouts();
        // A widget can't be resized below its minimum width, so a page that needs more than 620
        // pixels already fails here.
        QCOMPARE(page.width(), 620);
        saveShot(page, shot);
        QList<const QWidget *> sideways;
        // Tab bars are collected separately and passed to the check as widgets that may run
        // sideways.
        for (const QWidget *bar : page.findChildren<MonitoringTabBar *>())
            sideways.append(bar);
        const QStringList past = widgetsPastRightEdge(page, sideways);
        // The names of the offending widgets become the failure message.
        QVERIFY2(past.isEmpty(), qPrintable(past.join(u", "_s)));
        page.resize(full);
        settleLayouts();
    }

    // The refresh cycles probe every SSH host; the list, the overview and the host page show
    // what came back, and the host that does not answer reads as such.
    void refreshCyclesFillTheViews()
    {
        // The stores and services are declared before the AppState and the views because those
        // hold pointers to them; locals are destroyed in reverse order, so the users go first.
        AppStateHarness harness;
        UserDefaults defaults(m_folder.filePath(u"cycle.ini"_s));
        IssuesStore issues(defaults);
        MonitoringThresholdStore thresholds(defaults);
        HostMetricsService metrics(probeEnvironment());
        HostInventoryService inventory(m_folder.filePath(u"inventory.json"_s), probeEnvironment());
        DashboardDrilldownService drilldowns(probeEnvironment());
        // Time on this queue moves only through advance(), so the test decides when a cycle is
        // due.
        ManualMainQueue queue;
        MonitoringRefreshCoordinator refresh({MonitoringRefreshCoordinator::probesOf(metrics), &queue, {}});
        AppStateServices services = harness.services();
        services.issues = &issues;
        services.hostMetrics = &metrics;
        services.hostInventory = &inventory;
        services.drilldowns = &drilldowns;
        services.thresholds = &thresholds;
        services.monitoringRefresh = &refresh;
        AppState state(services);
        const Session first = hostOf(u"first"_s, m_first);
        const Session second = hostOf(u"second"_s, m_second);
        Session silent = hostOf(u"silent"_s, m_first);
        // The third host copies the first server's address but gets a port where nothing listens,
        // so its probe fails quickly instead of waiting for a timeout.
        silent.port = freePort();
        state.inventory().setSessions({first, second, silent});
        const MonitoringStores stores = MonitoringStores::of(state.services());

        MonitoringWorkspaceView workspace(state, stores);
        MonitoringSidebarView sidebar(state, stores);
        workspace.resize(1000, 760);
        workspace.show();
        // Advancing by zero runs what is already due, which lets the first cycle start without
        // waiting for an interval.
        queue.advance(std::chrono::seconds(0));
        // The probes run as real connections while the test clock stands still, hence the long
        // real-time deadline. The wait ends as soon as both hosts have metrics.
        QTRY_VERIFY_WITH_TIMEOUT(metrics.metrics(first.id) && metrics.metrics(second.id), hang);
        QTRY_VERIFY_WITH_TIMEOUT(metrics.state(silent.id).failure().has_value(), hang);
        QVERIFY(refresh.lastCycleAt().has_value());

        auto *row = qobject_cast<MonitoringHostRow *>(sidebar.rowFor(MonitoringTarget::host(second.id)));
        // The sidebar is never shown, yet its rows must follow the metrics too. The wait is needed
        // because the views may update after the service.
        QTRY_VERIFY(!row->face().figures.isEmpty());
        QCOMPARE(row->face().figures.first().label, u"CPU"_s);
        auto *overview = qobject_cast<MonitoringGlobalView *>(workspace.page());
        QVERIFY(overview);
        QTRY_VERIFY(overview->statusText().startsWith(u"Last update "_s));
        // Overview rows follow the session list, so index 2 is the silent host.
        QTRY_COMPARE(overview->hostRows().at(2)->face().state, MonitoringHealthState::offline);
        QVERIFY(!overview->hostRows().at(0)->face().cells.isEmpty());
        saveShot(workspace, u"monitoring-overview-live"_s);
        fitsNarrowArea(workspace, u"monitoring-overview-live-narrow"_s);

        // A second cycle after the interval probes again.
        const QDateTime firstReading = metrics.metrics(first.id)->collectedAt;
        queue.advance(MonitoringRefreshCoordinator::interval);
        // The pointer is fetched and tested again on each try, and only a later collection time
        // proves a new probe; the first reading would still be present otherwise.
        QTRY_VERIFY_WITH_TIMEOUT(metrics.metrics(first.id) && metrics.metrics(first.id)->collectedAt > firstReading,
                                 hang);

        // The host page: figures on the overview, then the processes by CPU and by memory.
        state.openMonitoring(MonitoringTarget::host(first.id), MonitoringSection::overview);
        // Opening a host replaces the workspace's page, so the page has to be fetched again rather
        // than reusing the overview pointer.
        auto *page = qobject_cast<MonitoringHostView *>(workspace.page());
        QVERIFY(page);
        // The system card is filled from the inventory, so that has to arrive before the card is
        // looked for.
        QTRY_VERIFY_WITH_TIMEOUT(inventory.inventories().contains(first.id), hang);
        QTRY_VERIFY(page->sectionWidget()->findChild<QWidget *>(u"hostSystemCard"_s));
        QTRY_VERIFY(!page->isProbing());
        settleLayouts();
        saveShot(workspace, u"monitoring-host-page"_s);
        saveShot(*page->sectionWidget()->findChild<QWidget *>(u"hostOverview"_s), u"monitoring-host-overview-whole"_s);
        fitsNarrowArea(workspace, u"monitoring-host-page-narrow"_s);
        state.navigation().setSelectedMonitoringSection(MonitoringSection::processes);
        // The process tables need another answer from the host, which is why this wait has the
        // long deadline as well.
        QTRY_VERIFY_WITH_TIMEOUT(page->sectionWidget()->findChild<QWidget *>(u"memoryProcessTable"_s), hang);
        QWidget *memory = page->sectionWidget()->findChild<QWidget *>(u"memoryProcessTable"_s);
        QStringList header;
        // The heading has no accessor here, so all label texts of the table are gathered and
        // searched for the memory column.
        for (QLabel *label : memory->findChildren<QLabel *>())
            header << label->text();
        QVERIFY(header.contains(u"MEM %"_s));
        QVERIFY(page->sectionWidget()->findChild<QWidget *>(u"processTable"_s));
        saveShot(workspace, u"monitoring-host-processes"_s);
        // Refreshing depends on the workspace being visible: hiding it must leave the coordinator
        // inactive.
        workspace.hide();
        QVERIFY(!refresh.isActive());
    }

    // The page of a running tunnel says so from the tunnel manager, and follows its stop.
    void tunnelPageFollowsARealTunnel()
    {
        AppStateHarness harness;
        UserDefaults defaults(m_folder.filePath(u"tunnel.ini"_s));
        AuditLogStore audit(std::nullopt, defaults);
        TunnelManager::Environment environment;
        environment.verifyHostTrust = trusted;
        environment.knownHostsPath = m_first.knownHostsPath();
        environment.audit = &audit;
        TunnelManager manager(harness.tunnels, environment);
        AppStateServices services = harness.services();
        // One manager fills both roles, carrying out start and stop and reporting the state that
        // the page reads.
        services.tunnelManager = &manager;
        services.tunnelStates = &manager;
        AppState state(services);
        // A listening server gives the tunnel a real destination port, chosen by the system.
        QTcpServer target;
        QVERIFY(target.listen(QHostAddress::LocalHost, 0));
        TunnelConfig tunnel;
        tunnel.label = u"db"_s;
        tunnel.localPort = QString::number(freePort());
        tunnel.destinationAddress = u"127.0.0.1"_s;
        tunnel.destinationPort = QString::number(target.serverPort());
        harness.tunnels.setTunnels({tunnel});
        MonitoringTunnelContentView page(tunnel, state, MonitoringStores::of(state.services()));
        // Checked before the start, so that "Running" below is known to come from a change and not
        // from the initial state.
        QCOMPARE(page.detailRows().last().second, u"Stopped"_s);

        manager.start(tunnel, hostOf(u"first"_s, m_first));
        QTRY_COMPARE_WITH_TIMEOUT(page.detailRows().last().second, u"Running"_s, hang);
        // The route in the subtitle is built from the configured ports, local first and
        // destination after the arrow.
        QCOMPARE(page.header()->subtitle(),
                 u":%1 \u2192 127.0.0.1:%2"_s.arg(tunnel.localPort).arg(target.serverPort()));
        page.resize(760, 420);
        page.show();
        saveShot(page, u"monitoring-tunnel-page"_s);
        fitsNarrowArea(page, u"monitoring-tunnel-page-narrow"_s);
        // The page is not told about the stop directly; it has to pick it up through the manager's
        // state, so the row is awaited again.
        manager.stop(tunnel.id, true);
        QTRY_COMPARE_WITH_TIMEOUT(page.detailRows().last().second, u"Stopped"_s, hang);
    }
};

OBRE_TEST(MonitoringWorkspaceSshdTest)
#include "MonitoringWorkspaceSshdTest.moc"
