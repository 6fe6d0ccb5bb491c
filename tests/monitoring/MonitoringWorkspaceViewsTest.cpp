/*
 * Builds the monitoring views on test data and checks what they list, draw and open, by reading
 * their texts, widget geometry and rendered pixels. A test usually makes a rig holding the app
 * state and its stores, puts sessions, tunnels, readings or issues into it, and then constructs a
 * view over the same stores. Changes reach the view through those stores or the navigation model,
 * and clicks are checked by what they leave in the navigation model or in a recording callback.
 * Where a view redraws on a later turn of the event loop the checks wait with QTRY macros, while a
 * plain QCOMPARE after a change requires the effect at once. Some tests swap a single store for
 * one that runs a real probe or a fake driver. The tests share no rig, so they can run in any
 * order.
 */
#include "AppStateHarness.h"
#include "FakeRDPDriver.h"
#include "core/OBRETime.h"
#include "rdp/RDPSessionManager.h"
#include "rdp/session/RDPSession.h"
#include "ClippedWidgets.h"
#include "FreePort.h"
#include "IgnoredIssues.h"
#include "PaintRecording.h"
#include "ManualMainQueue.h"
#include "ProbeFixtures.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "window/Inventory.h"
#include "window/Navigation.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/IssuesStore.h"
#include "logging/AuditLogStore.h"
#include "model/ProdAccessState.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringRefreshCoordinator.h"
#include "monitoring/health/HealthCheckService.h"
#include "monitoring/ui/DashboardHealthCheckButton.h"
#include "monitoring/ui/HealthCheckSheet.h"
#include "monitoring/ui/HostProbeSections.h"
#include "monitoring/ui/MonitoringProcessTable.h"
#include "monitoring/ui/workspace/MonitoringGlobalView.h"
#include "monitoring/workspace/MonitoringTargetTexts.h"
#include "monitoring/ui/workspace/MonitoringHostOverview.h"
#include "monitoring/ui/workspace/MonitoringHostView.h"
#include "monitoring/ui/workspace/MonitoringOverviewParts.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "monitoring/ui/workspace/MonitoringRDPContentView.h"
#include "monitoring/ui/workspace/MonitoringSidebarRows.h"
#include "monitoring/ui/workspace/MonitoringSidebarView.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/ui/workspace/MonitoringTunnelContentView.h"
#include "monitoring/ui/workspace/MonitoringWorkspaceView.h"
#include "platform/UserDefaults.h"
#include "platform/ui/DashboardEnvPill.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Symbols.h"
#include "terminal/ReachabilityCoordinator.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QEnterEvent>
#include <QTest>
#include <QToolTip>
#include <QScreen>
#include <QToolButton>
#include <QWheelEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QLayout>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

using S = MonitoringSection;

// One window's model with the monitoring stores beside it; probes never run (no SSH host
// is probed), the refresh loop runs on a clock the test moves.
struct MonitoringRig {
    // Members are built in the order written and destroyed in reverse, and the later ones take
    // addresses of the earlier ones: the defaults need the folder, the health service needs the
    // metrics, thresholds and the harness, and the state needs them all. Moving a member up past
    // something it points to would hand it an object that is not built yet.
    AppStateHarness harness;
    QTemporaryDir folder;
    // The settings file lies in the rig's own temporary folder, so thresholds and ignored issue
    // ids start fresh for a test and vanish with it.
    UserDefaults defaults{folder.filePath(u"defaults.ini"_s)};
    AuditLogStore audit{std::nullopt, defaults};
    IssuesStore issues;
    MonitoringThresholdStore thresholds{defaults};
    HostMetricsService metrics;
    ReachabilityCoordinator reachability{{}};
    // The health service is given the rig's own metrics, thresholds and tunnels by address, so a
    // check sees the same readings a test has seeded for the views. Its two list callbacks return
    // empty lists: a check is told of no port forward and no live remote desktop.
    HealthCheckService health{DiagnosticsSources{&metrics, &thresholds, &harness.tunnels, &harness.tunnelManager,
                                                 &reachability, [] { return QList<kube::KubernetesPortForward>{}; },
                                                 [] { return true; }, [] { return QList<LiveRDPSession>{}; }}};
    // Sessions the refresh loop asked to launch, in the order asked and across all cycles. The
    // list is not cleared between cycles, so two hosts give a size of 2 after the first cycle and
    // 4 after the second.
    QList<Session> launched;
    ManualMainQueue queue;
    // The launch callback records the session and returns true without starting a process, so a
    // cycle can be checked by reading the launched list. The loop gets its time from the queue
    // declared just above, which stands still until a test advances it; the queue must therefore
    // be built first and outlive the coordinator.
    MonitoringRefreshCoordinator refresh{
        {{[] { return QSet<QUuid>{}; }, [](const QUuid &) { return std::optional<QDateTime>{}; },
          [this](const Session &s) {
              launched.append(s);
              return true;
          }},
         &queue,
         {}}};
    // The issues the feed hands out at present. The callback registered in the constructor reads
    // this member through the rig's address, so the rig must stay where it was built for as long
    // as the store may merge.
    QList<AppIssue> feed;
    // Held by pointer because it can be built only in the constructor's body, once the service
    // pointers are filled in. Being the last member it is destroyed first, while the stores it
    // refers to are still alive.
    std::unique_ptr<AppState> state;

    // Ignored ids are full issue ids, not titles: to mute what issueFor makes from the title "b",
    // pass "issue-b". They go in through the defaults, which are already built here because that
    // member is declared before the issue store.
    explicit MonitoringRig(const QStringList &ignoredIssueIds = {})
        : issues(test::ignoringIssues(defaults, ignoredIssueIds))
    {
        // Starts from the harness's own services and replaces the monitoring ones by the rig's
        // stores. This has to be finished before the state is made from them; a store left out
        // here would not be the one that the views and the test helpers share.
        AppStateServices services = harness.services();
        services.audit = &audit;
        services.issues = &issues;
        services.hostMetrics = &metrics;
        services.hostInventory = &harness.hostInventory;
        services.thresholds = &thresholds;
        services.monitoringRefresh = &refresh;
        services.healthChecks = &health;
        state = std::make_unique<AppState>(services);
        // Registers one feed that returns whatever list is current when it is asked. Changing the
        // list is therefore not enough by itself: setIssues follows it with a merge so that the
        // store takes the new list in.
        issues.addFeed(IssueFeedStep::hostMetrics, [this] { return feed; });
    }

    // Returns a fresh value on each call. A test may take one and replace a single pointer in it,
    // such as the metrics or the remote desktop manager, to give one view a different store while
    // the rig's own state keeps its usual one.
    MonitoringStores stores() const { return MonitoringStores::of(state->services()); }
    Navigation &navigation() { return state->navigation(); }
    void setSessions(const QList<Session> &sessions) { state->inventory().setSessions(sessions); }
    // Replaces the whole list rather than adding to it: issues from an earlier call that are not
    // in the new list are no longer fed to the store.
    void setIssues(const QList<AppIssue> &list)
    {
        feed = list;
        issues.merge();
    }
    // Stores a finished reading for the host, stamped with the present moment. Memory is given as
    // a percentage and turned into an amount of a 16 GB total, so 95 becomes 95 / 100 * 16 = 15.2
    // GB and a view that divides again shows 95%. Without the argument both memory fields are left
    // alone and the reading carries a CPU figure only.
    void seedReading(const Session &session, double cpu, std::optional<double> ramPercent = std::nullopt)
    {
        HostRuntimeMetrics m;
        m.sessionId = session.id;
        m.cpuUsagePercent = cpu;
        if (ramPercent) {
            m.ramUsedGB = *ramPercent / 100 * 16;
            m.ramTotalGB = 16;
        }
        m.collectedAt = QDateTime::currentDateTimeUtc();
        metrics.seed(session.id, MetricsProbeState::available(m), std::nullopt);
    }
};

// The id is derived from the title, so the title "b" gives "issue-b". Two issues with the same
// title would share an id, hence the distinct titles within a test. No navigation target is set
// here; tests that want a button in the issue's row add one afterwards.
AppIssue issueFor(const QUuid &target, IssueSeverity severity, const QString &title)
{
    AppIssue issue;
    issue.id = u"issue-"_s + title;
    issue.severity = severity;
    issue.title = title;
    issue.message = u"Detected on the host."_s;
    issue.targetId = target;
    return issue;
}

// Makes an SSH session through makeSession and then overrides the port. Tests that let a probe
// really run may pass a port of their own instead of the default.
Session ssh(const QString &name, const QString &host, quint16 port = 1)
{
    Session s = makeSession(name, SessionType::ssh, host);
    s.port = port; // nothing listens: a probe would fail at once
    return s;
}

// Makes a saved tunnel only. The flag is what the saved list claims about it, while the tunnel
// manager's lifecycle state is separate and stays without an entry until a test inserts one;
// several tests set the two against each other on purpose. An empty label is allowed, and the
// views then show a dash or name the tunnel by its port.
TunnelConfig tunnel(const QString &label, const QString &localPort, bool storedRunning)
{
    TunnelConfig t;
    t.label = label;
    t.localPort = localPort;
    t.destinationAddress = u"db.internal"_s;
    t.destinationPort = u"5432"_s;
    t.isRunning = storedRunning;
    return t;
}

// Collects the texts of the labels below a widget. It asks isHidden and not isVisible, so the
// labels of a view that was never shown still count and texts can be read without opening a
// window. The test looks at the label itself: one that sits in a hidden parent without being
// hidden itself is still returned.
QStringList labelTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (!label->isHidden() && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// A host as the probe scripts of a busy Linux machine with a GPU left it: the captured
// reports parsed, and issues with long texts and section buttons.
void seedProbedHost(MonitoringRig &rig, const Session &host)
{
    // One moment is used for both parsed reports, so the inventory and the metrics have the same
    // age.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    rig.harness.hostInventory.setInventory(host.id, HostInventory::parse(probeFixture(u"inventory-linux.txt"_s), host.id, now));
    const auto metrics = parseMetrics(probeFixture(u"metrics-linux.txt"_s), host.id, now);
    // Guards the dereference on the next line. In a helper QVERIFY returns from the helper alone:
    // the failure is recorded, but the calling test goes on with the metrics and the issues not
    // seeded.
    QVERIFY(metrics.has_value());
    rig.metrics.seed(host.id, MetricsProbeState::available(*metrics), std::nullopt);
    // The warning carries the long title and message and a target in the disk section, which gives
    // its row a button; the critical one is short and has no target. Together they put both shapes
    // of issue row on the page.
    AppIssue disk = issueFor(host.id, IssueSeverity::warning, u"Root filesystem filling up on the build host"_s);
    disk.message = u"The root filesystem has grown steadily over the last hour; at this rate it fills within a day."_s;
    disk.navigationTarget = IssueNavigationTarget{IssueNavigationTarget::HostDashboard{host.id, DashboardSection::disk}};
    rig.setIssues({disk, issueFor(host.id, IssueSeverity::critical, u"CPU saturated"_s)});
}

// A report with three checks that tests address by position: 0 is healthy and has no fix, 1 has
// details and the fix that opens SFTP, 2 has the fix that authenticates for PROD. Changing the
// order breaks the tests that expand checks[1] and checks[2], so new checks belong at the end.
HealthCheckReport fixtureReport()
{
    HealthCheckReport report;
    report.createdAt = QDateTime::currentDateTimeUtc();
    report.targetName = u"db01"_s;
    report.overallStatus = HealthStatus::warning;
    report.summary = u"1 warning(s) detected."_s;
    HealthCheckItem ssh;
    ssh.title = u"SSH Reachable"_s;
    ssh.status = HealthStatus::healthy;
    ssh.message = u"The host answered."_s;
    ssh.source = u"ReachabilityCoordinator"_s;
    HealthCheckItem sftp;
    sftp.title = u"SFTP Reachable"_s;
    sftp.status = HealthStatus::warning;
    sftp.message = u"No file browser is open for this host."_s;
    sftp.source = u"WorkspaceTab"_s;
    // The keys "alpha" and "Alpha" differ only in case, which pins down the order of the sheet: it
    // must list Alpha, alpha, beta with the values 0, 1, 2.
    sftp.details = {{u"beta"_s, u"2"_s}, {u"alpha"_s, u"1"_s}, {u"Alpha"_s, u"0"_s}};
    sftp.suggestedFix = HealthSuggestedFix::openSFTP;
    HealthCheckItem prod;
    prod.title = u"PROD Authentication"_s;
    prod.status = HealthStatus::warning;
    prod.message = u"PROD access is locked."_s;
    prod.source = u"ProdAccessState"_s;
    prod.suggestedFix = HealthSuggestedFix::authenticateProd;
    report.checks = {ssh, sftp, prod};
    return report;
}

} // namespace

// The monitoring section's views on a test window: the list and its search, navigation and
// the refresh loop, the overview, and the pages of hosts, tunnels and remote desktops.
class MonitoringWorkspaceViewsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot first and then runs the slot of the same name without the suffix
    // once per row. A row holds the search text and the exact entries expected, group headings
    // included, so a heading without a match beneath it would fail the comparison.
    void sidebarListsAndSearches_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        const QString hosts = u"HOSTS"_s, desktops = u"REMOTE DESKTOPS"_s, tunnels = u"TUNNELS"_s;
        // An empty search lists everything: the overview, then three headings with their rows,
        // which makes 1 + (1 + 3) + (1 + 1) + (1 + 1) = 9 entries. The session without a name
        // appears by its user and host, the Local one as "My Computer" and not by its own name,
        // and the web session not at all.
        QTest::newRow("everything") << QString()
                                    << QStringList{u"Global Overview"_s,
                                                   hosts,
                                                   u"db01"_s,
                                                   u"My Computer"_s,
                                                   u"ops@bare.example"_s,
                                                   desktops,
                                                   u"desk"_s,
                                                   tunnels,
                                                   u"web"_s};
        // The Local host is found by words that its row does not show: the search says "this
        // device" while the entry reads "My Computer".
        QTest::newRow("local by its label") << u"this device"_s << QStringList{hosts, u"My Computer"_s};
        QTest::newRow("ssh by user and at sign") << u"ops@db"_s << QStringList{hosts, u"db01"_s};
        QTest::newRow("rdp by host") << u"WIN.example"_s << QStringList{desktops, u"desk"_s};
        // A remote desktop is matched by its host but not by its user name, although the test sets
        // that user. The result is an empty list with no heading.
        QTest::newRow("rdp not by user") << u"admin"_s << QStringList{};
        QTest::newRow("tunnel by port") << u"8080"_s << QStringList{tunnels, u"web"_s};
        QTest::newRow("tunnel not by destination") << u"db.internal"_s << QStringList{};
        // The search ignores case, and the overview entry takes part in it like a row; it stands
        // alone because it belongs to no group.
        QTest::newRow("overview") << u"OVER"_s << QStringList{u"Global Overview"_s};
    }
    void sidebarListsAndSearches()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        MonitoringRig rig;
        Session desk = makeSession(u"desk"_s, SessionType::rdp, u"win.example"_s);
        desk.username = u"admin"_s;
        Session bare = ssh(QString(), u"bare.example"_s);
        rig.setSessions({ssh(u"db01"_s, u"db01.example"_s), makeSession(u"laptop"_s, SessionType::local), bare, desk,
                         makeSession(u"site"_s, SessionType::web, u"https://site.example"_s)});
        rig.harness.tunnels.setTunnels({tunnel(u"web"_s, u"8080"_s, false)});
        MonitoringSidebarView sidebar(*rig.state, rig.stores());
        // Waits for the full list before searching, so the filter is applied to a sidebar that has
        // all its rows. The comparison after the search does not wait: a new search text has to
        // take effect within the call.
        QTRY_COMPARE(sidebar.visibleEntries().size(), 9);
        sidebar.setSearchText(search);
        QCOMPARE(sidebar.visibleEntries(), shown);
        QCOMPARE(sidebar.clearButton()->isHidden(), search.isEmpty());
        // The empty state depends on whether there is anything to monitor, not on the search. Even
        // the rows that expect no entries, such as "admin", must not show it, since hosts exist
        // and are merely filtered out.
        QVERIFY(!sidebar.showsEmptyState());
        if (search.isEmpty()) {
            // The bar's two symbols are 13 points, as its text.
            QCOMPARE(sidebar.findChild<QLabel *>(u"monitoringSearchGlass"_s)->pixmap().deviceIndependentSize(),
                     QSizeF(13, 13));
            QCOMPARE(sidebar.clearButton()->iconSize(), QSize(13, 13));
            sidebar.resize(260, 520);
            saveShot(sidebar, u"monitoring-sidebar"_s);
        }
    }

    // Rows stack without gaps or overlaps whatever a search hides; the scroll range follows
    // the shown rows (scrolled without a bar), and a row that grows pushes the ones under it down.
    void sidebarStacksTheShownRows()
    {
        MonitoringRig rig;
        QList<Session> hosts;
        // The numbers are padded to two digits so that the search "host-2" used below finds
        // host-20 to host-29 alone. Without the padding the host numbered 2 would match as well
        // and the expected stack would begin with it.
        for (int i = 0; i < 30; ++i)
            hosts.append(ssh(u"host-%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"h%1.example"_s.arg(i)));
        rig.setSessions(hosts);
        MonitoringSidebarView sidebar(*rig.state, rig.stores());
        sidebar.resize(260, 600);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        auto *scroll = sidebar.findChild<QScrollArea *>(u"monitoringSidebarScroll"_s);
        // Looks the row up again on each use instead of keeping a pointer, so the checks hold
        // whether the sidebar keeps its row widgets or makes new ones.
        const auto rowAt = [&](int i) { return sidebar.rowFor(MonitoringTarget::host(hosts[i].id)); };
        // Takes the indexes of rows that should stand directly under one another. QRect::bottom()
        // is the last pixel inside, so + 1 gives the first free one and + 3 the gap: a row at y 0
        // with height 40 has bottom 39, and the next must start at 43. The first row must also be
        // as wide as the viewport. Only the rows named are compared, so a caller passes the first
        // few that are shown.
        const auto stacked = [&](const QList<int> &shown) {
            for (qsizetype k = 1; k < shown.size(); ++k)
                if (rowAt(shown[k])->y() != rowAt(shown[k - 1])->geometry().bottom() + 1 + 3)
                    return false;
            return rowAt(shown.first())->width() == scroll->viewport()->width();
        };
        // Thirty rows do not fit in 600 pixels, so a positive maximum shows that the scroll range
        // has been worked out. It is waited for because the layout may be done on a later turn.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        QVERIFY(stacked({0, 1, 2, 3}));

        sidebar.setSearchText(u"host-2"_s); // host-20…29
        // Ten rows fit the height, so the range must fall back to zero; a range still counting the
        // hidden rows would leave empty space to scroll into.
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
        QTRY_VERIFY(stacked({20, 21, 22, 23}));
        // A filtered row is hidden, not removed: looking it up still gives a widget.
        QVERIFY(rowAt(2)->isHidden());

        sidebar.setSearchText(QString());
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The position of the second row while the first has no reading. A reading with CPU and
        // memory makes the first row taller, so the second must move below this value and the
        // stack must close up again around it.
        const int below = rowAt(1)->y();
        rig.seedReading(hosts[0], 40, 50);
        QTRY_VERIFY(rowAt(1)->y() > below);
        QVERIFY(stacked({0, 1, 2, 3}));
    }

    void emptySidebarOffersTheOverviewAndAHint()
    {
        MonitoringRig rig;
        // A web session is nothing to monitor, so a list made of one counts as empty: the overview
        // entry remains and the hint is shown.
        rig.setSessions({makeSession(u"site"_s, SessionType::web)});
        MonitoringSidebarView sidebar(*rig.state, rig.stores());
        QCOMPARE(sidebar.visibleEntries(), QStringList{u"Global Overview"_s});
        QVERIFY(sidebar.showsEmptyState());
        // With no target at all the hint stays when a search has hidden the overview entry too.
        // Compare the search test, where rows exist and an unmatched search does not bring the
        // hint up.
        sidebar.setSearchText(u"zzz"_s);
        QVERIFY(sidebar.visibleEntries().isEmpty());
        QVERIFY(sidebar.showsEmptyState());
    }

    // A row opens its target on the overview; the highlight follows whoever selects.
    void rowsOpenTheirTargets()
    {
        MonitoringRig rig;
        const Session db = ssh(u"db01"_s, u"db01.example"_s);
        rig.setSessions({db});
        // Starts in another sidebar section and on another monitoring section, so that the click
        // has three things to change: the target, the section and the sidebar.
        rig.navigation().setSidebarSection(SidebarSection::sessions);
        rig.navigation().setSelectedMonitoringSection(S::cpu);
        MonitoringSidebarView sidebar(*rig.state, rig.stores());
        auto *row = qobject_cast<MonitoringRowButton *>(sidebar.rowFor(MonitoringTarget::host(db.id)));
        QVERIFY(row);
        QVERIFY(!row->isSelected());
        row->click();
        QCOMPARE(rig.navigation().selectedMonitoringTarget(), MonitoringTarget::host(db.id));
        QCOMPARE(rig.navigation().selectedMonitoringSection(), S::overview);
        QCOMPARE(rig.navigation().sidebarSection(), SidebarSection::monitoring);
        QVERIFY(row->isSelected());
        // The background: clear, "#33373E" under the pointer, "#34373F" at 50 % while selected;
        // selection wins over the pointer.
        const auto background = [row] {
            // Renders the row without its window background onto a transparent image. The alpha
            // that is read back is then the row's own fill: 0 when it paints none, 255 for the
            // fill under the pointer and about 128 for the half-transparent selection.
            QImage image(row->size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            row->render(&image, {}, {}, QWidget::DrawChildren);
            return image.pixelColor(14, 4);
        };
        // Half of 255 is 127.5, so the alpha is expected near 128. Two steps are allowed in each
        // channel because blending a half-transparent colour and reading it back rounds the
        // values.
        const auto isSelectionFill = [](const QColor &seen) {
            return std::abs(seen.alpha() - 128) <= 2 && std::abs(seen.red() - 0x34) <= 2
                && std::abs(seen.green() - 0x37) <= 2 && std::abs(seen.blue() - 0x3F) <= 2;
        };
        QVERIFY2(isSelectionFill(background()), qPrintable(background().name(QColor::HexArgb)));
        // The pointer is simulated by sending the enter event straight to the row, which keeps the
        // real mouse position out of the test. Since the row is selected as well, the fill must
        // not change yet.
        QEnterEvent enter(QPointF(14, 4), QPointF(14, 4), QPointF(14, 4));
        QCoreApplication::sendEvent(row, &enter);
        QVERIFY2(isSelectionFill(background()), qPrintable(background().name(QColor::HexArgb)));
        // Selects something else while the row still believes the pointer is over it. The hover
        // fill, which the selection had covered, must now appear, and the leave event after it
        // must clear that too.
        rig.state->openMonitoring(MonitoringTarget::global(), S::issues);
        QCOMPARE(background().name(), u"#33373e"_s);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QCOMPARE(background().alpha(), 0);
        QVERIFY(!row->isSelected());
        QVERIFY(static_cast<MonitoringRowButton *>(sidebar.rowFor(MonitoringTarget::global()))->isSelected());
    }

    // However long a name, it stops 24 short of what follows it in its row (the spacing, a free
    // space of at least 4, the spacing): a host's environment pill, a desktop's or a tunnel's dot.
    void rowNamesKeepClearOfWhatFollows()
    {
        MonitoringRig rig;
        const QString longName = u"a-name-far-too-long-for-any-sidebar-row-to-hold-whole"_s;
        const Session host = ssh(longName, u"db01.example"_s);
        const Session desk = makeSession(longName, SessionType::rdp, u"win.example"_s);
        const TunnelConfig forward = tunnel(longName, u"8080"_s, false);
        rig.harness.tunnels.setTunnels({forward});
        rig.setSessions({host, desk});
        MonitoringSidebarView sidebar(*rig.state, rig.stores());
        sidebar.resize(300, 600);
        sidebar.show();
        // The band of rows from top up to, but not including, bottom is the part of the picture
        // scanned for the name. The last number tells how many painted runs come after the item
        // that follows the name: 1 for a host, where the dot stands after the pill, and 0 where
        // the dot itself is that item.
        const struct {
            MonitoringTarget target;
            int top, bottom; // the name's line
            int before;      // painted runs after the one that follows the name
        } cases[] = {
            {MonitoringTarget::host(host.id), 8, 28, 1}, // the pill, then the health dot
            {MonitoringTarget::rdp(desk.id), 9, 27, 0},
            {MonitoringTarget::tunnel(forward.id), 5, 23, 0},
        };
        for (const auto &c : cases) {
            QWidget *row = sidebar.rowFor(c.target);
            QVERIFY(row);
            QTRY_VERIFY(row->width() > 200);
            // Takes the focus away first, so that no focus mark is painted into the band being
            // measured.
            row->clearFocus();
            const QImage image = row->grab().toImage();
            const QRgb ground = image.pixel(0, c.top); // outside the row's background
            // The painted columns of the name's line, as runs from the left.
            QList<std::pair<int, int>> runs;
            // Walks the columns from the left. A column counts as painted when a pixel of the band
            // differs from the ground, and it extends the last run if it adjoins it or else starts
            // a new one. Columns 5, 6, 7 and 10 give the runs 5 to 7 and 10 to 10, so the letters
            // of a name usually make several runs.
            for (int x = 0; x < image.width(); ++x) {
                bool painted = false;
                for (int y = c.top; y < c.bottom && !painted; ++y)
                    painted = image.pixel(x, y) != ground;
                if (!painted)
                    continue;
                if (!runs.isEmpty() && runs.last().second == x - 1)
                    runs.last().second = x;
                else
                    runs.append({x, x});
            }
            // Ensures that both indexes below are valid and that something is left of the name's
            // last run, such as the icon. It also catches a picture in which nothing was painted.
            QVERIFY(runs.size() > c.before + 2);
            // Counts from the right because the number of letters drawn is not known. With 12 runs
            // and one run after the pill, the pill is run 12 - 1 - 1 = 10 and the name ends with
            // run 9. If the name ends in column 200 and the next item starts in 225, then 225 -
            // 200 - 1 = 24 columns are free, just enough.
            const int next = runs.at(runs.size() - 1 - c.before).first;
            const int nameEnd = runs.at(runs.size() - 2 - c.before).second;
            QVERIFY2(next - nameEnd - 1 >= 24,
                     qPrintable(u"%1: %2"_s.arg(row->accessibleName()).arg(next - nameEnd - 1)));
        }
        saveShot(sidebar, u"monitoring-sidebar-long-names"_s);
    }

    // A tunnel row's dot follows the saved tunnel's running flag, which the tunnel manager sets
    // once the forward is up: a start under way, a reconnect or a failure is grey until then.
    void tunnelRowDotFollowsRunning()
    {
        MonitoringRig rig;
        TunnelConfig web = tunnel(u"web"_s, u"8080"_s, false);
        rig.harness.tunnels.setTunnels({web});
        MonitoringSidebarView sidebar(*rig.state, rig.stores());
        // Looked up on each call, since setting the tunnels again may replace the row. The waiting
        // check below also tests it for null for the same reason.
        const auto row = [&] { return qobject_cast<MonitoringForwardRow *>(sidebar.rowFor(MonitoringTarget::tunnel(web.id))); };
        // The flag and the lifecycle state disagree in the last case on purpose: the state is
        // stopped but the saved flag is set, and the dot must be green. The dot is thus shown to
        // come from the flag alone, while the tooltip comes from the state.
        const std::tuple<TunnelLifecycleState, bool, QString> cases[] = {
            {TunnelLifecycleState::starting(), false, u"#6E6E6E"_s},
            {TunnelLifecycleState::active(), true, u"#34C759"_s},
            {TunnelLifecycleState{TunnelLifecycleState::Case::reconnecting, 1, {}}, false, u"#6E6E6E"_s},
            {TunnelLifecycleState::failed(u"port in use"_s), false, u"#6E6E6E"_s},
            {TunnelLifecycleState::stopped(), true, u"#34C759"_s},
        };
        for (const auto &[state, flag, dot] : cases) {
            // The state is written straight into the manager's map, which announces nothing, so
            // the signal is emitted by hand. The saved flag is changed through the tunnel store
            // afterwards; between these two steps the row may show a mixture, and the check waits
            // for dot and tooltip to be right together.
            rig.harness.tunnelManager.lifecycleStates.insert(web.id, state);
            emit rig.harness.tunnelManager.lifecycleStatesChanged();
            web.isRunning = flag;
            rig.harness.tunnels.setTunnels({web});
            QTRY_VERIFY(row() && row()->dotColor() == dot && row()->toolTip() == forwardStatusText(state));
        }
    }

    // Figures against the thresholds; the issue count leaves out ignored issues and others'.
    void hostRowShowsFiguresAndIssues()
    {
        MonitoringRig rig({u"issue-b"_s});
        const Session db = ssh(u"db01"_s, u"db01.example"_s);
        const Session other = ssh(u"other"_s, u"other.example"_s);
        rig.setSessions({db, other});
        MonitoringThresholds t;
        // The first figure is where a warning begins and the second where the critical state
        // begins. The reading of exactly 70 must be amber, which shows that a value equal to the
        // limit already belongs to the higher state.
        t.cpu = {70, 90};
        QVERIFY(rig.thresholds.setThresholds(t));
        rig.seedReading(db, 70, 95);
        // Of the three issues one is counted: "a" belongs to this host, "b" does too but is on the
        // rig's ignore list, and "c" belongs to the other host although it is the most severe.
        rig.setIssues({issueFor(db.id, IssueSeverity::warning, u"a"_s), issueFor(db.id, IssueSeverity::warning, u"b"_s),
                       issueFor(other.id, IssueSeverity::critical, u"c"_s)});
        MonitoringSidebarView sidebar(*rig.state, rig.stores());
        auto *row = qobject_cast<MonitoringHostRow *>(sidebar.rowFor(MonitoringTarget::host(db.id)));
        QTRY_COMPARE(row->face().figures.size(), 2);
        QCOMPARE(row->face().figures[0], (HostRowFace::Figure{u"CPU"_s, u"70%"_s, u"#F59E0B"_s}));
        QCOMPARE(row->face().figures[1], (HostRowFace::Figure{u"MEM"_s, u"95%"_s, u"#F87171"_s}));
        // The trend line is the first figure's, tinted by its state rather than the worst one.
        QCOMPARE(row->face().sparklineTint, u"#F59E0B"_s);
        QCOMPARE(row->face().issueCount, 1);
        // A symbol is grey wherever a session's icon is drawn; the environment shows in the pill.
        QCOMPARE(row->face().icon.kind, SessionIconLook::Kind::symbol);
        QCOMPARE(row->face().icon.colourHex, u"#A0A0A0"_s);
        // The second host has no reading, so it has no figures, and its row must be lower than the
        // one that shows them.
        auto *quiet = qobject_cast<MonitoringHostRow *>(sidebar.rowFor(MonitoringTarget::host(other.id)));
        QVERIFY(quiet->face().figures.isEmpty());
        QVERIFY(quiet->sizeHint().height() < row->sizeHint().height());
    }

    // A host whose inventory names a platform shows its badge, which names the platform while the
    // pointer rests on it (not elsewhere on the row).
    void hostRowBadgeNamesItsPlatform()
    {
        MonitoringRig rig;
        const Session pve = ssh(u"pve01"_s, u"pve01.example"_s);
        rig.setSessions({pve});
        HostInventory inventory;
        inventory.id = pve.id;
        // The inventory gives a version as well, but the badge's tooltip is expected to name the
        // platform without it.
        inventory.distro = u"Proxmox VE 8.2"_s;
        inventory.probedAt = QDateTime::currentDateTimeUtc();
        rig.harness.hostInventory.setInventory(pve.id, inventory);
        MonitoringSidebarView sidebar(*rig.state, rig.stores());
        sidebar.resize(260, 400);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        auto *row = qobject_cast<MonitoringHostRow *>(sidebar.rowFor(MonitoringTarget::host(pve.id)));
        QTRY_COMPARE(row->face().icon.tooltip, u"Proxmox VE"_s);
        // Paints the row once before its icon rectangle is read, so the reading does not hang on
        // whether the window has been drawn by now.
        row->grab();
        QVERIFY(!row->iconRect().isEmpty());
        // Sends the tooltip event as Qt would for a resting pointer. A row that has nothing to say
        // at this point ignores the event, and then the answer is empty; QToolTip::text() cannot
        // be asked in that case because the previous tip may still be up.
        const auto tooltipAt = [&](const QPoint &at) {
            QHelpEvent help(QEvent::ToolTip, at, row->mapToGlobal(at));
            QApplication::sendEvent(row, &help);
            return help.isAccepted() ? QToolTip::text() : QString();
        };
        QTRY_COMPARE(tooltipAt(row->iconRect().center().toPoint()), u"Proxmox VE"_s);
        // Thirty pixels to the right of the icon at the same height the pointer is still over the
        // row but off the badge, so nothing may be offered.
        QCOMPARE(tooltipAt(QPoint(int(row->iconRect().right()) + 30, int(row->iconRect().center().y()))), QString());
        // The health dot names its state, and says when the reading is stale.
        QVERIFY(!row->dotRect().isEmpty());
        QTRY_COMPARE(tooltipAt(row->dotRect().center().toPoint()),
                     healthDotToolTip(row->face().state, row->face().isStale));
        QVERIFY(QToolTip::text().startsWith(healthTitle(row->face().state)));
        QToolTip::hideText();
    }

    // A host-section issue offers a button that opens that host's page at the same section;
    // every other target, and none, offers nothing though it has an action title.
    void issueRowOpensTheHostSection()
    {
        MonitoringRig rig;
        const Session db = ssh(u"db01"_s, u"db01.example"_s);
        rig.setSessions({db});
        // Stands in for the page that holds the row: it passes target and section to the state, so
        // a click can be followed through to the navigation model.
        const auto open = [&rig](const MonitoringTarget &target, MonitoringSection section) {
            rig.state->openMonitoring(target, section);
        };
        using D = DashboardSection;
        using S = MonitoringSection;
        const struct {
            D section;
            QString text;
            S opened;
        } cases[] = {
            {D::overview, u"Open Monitoring"_s, S::overview},    {D::cpu, u"Open CPU Monitoring"_s, S::cpu},
            {D::ram, u"Open RAM Monitoring"_s, S::ram},          {D::disk, u"Open Disk Monitoring"_s, S::disk},
            {D::gpu, u"Open GPU Monitoring"_s, S::gpu},          {D::processes, u"Open Processes"_s, S::processes},
            {D::thermal, u"Open Thermal Monitoring"_s, S::thermal}, {D::raw, u"Open Monitoring"_s, S::raw},
        };
        // Each round first goes back to the global target, the issues section and the sessions
        // sidebar. Without that the result of one case could satisfy the next, as they all open
        // the same host.
        for (const auto &c : cases) {
            rig.state->openMonitoring(MonitoringTarget::global(), S::issues);
            rig.navigation().setSidebarSection(SidebarSection::sessions);
            AppIssue issue = issueFor(db.id, IssueSeverity::warning, u"w"_s);
            issue.navigationTarget = IssueNavigationTarget{IssueNavigationTarget::HostDashboard{db.id, c.section}};
            MonitoringIssueRow row(issue, open);
            QVERIFY2(row.actionButton(), qPrintable(c.text));
            QCOMPARE(row.actionButton()->text(), c.text);
            row.actionButton()->click();
            QCOMPARE(rig.navigation().selectedMonitoringTarget(), MonitoringTarget::host(db.id));
            QCOMPARE(rig.navigation().selectedMonitoringSection(), c.opened);
            QCOMPARE(rig.navigation().sidebarSection(), SidebarSection::monitoring);
        }

        using N = IssueNavigationTarget;
        // One target of every other kind used here, and none at all. The ids are random and match
        // nothing, because the row has to decide by the kind of target and not by whether it can
        // be found.
        const std::optional<N> elsewhere[] = {
            N{N::Tunnel{QUuid::createUuid()}},
            N{N::KubernetesPortForward{QUuid::createUuid()}},
            N{N::KubernetesPod{QUuid::createUuid(), u"default"_s, u"web"_s}},
            N{N::KubernetesCluster{QUuid::createUuid()}},
            N{N::RdpSession{QUuid::createUuid()}},
            std::nullopt,
        };
        for (const auto &target : elsewhere) {
            AppIssue issue = issueFor(db.id, IssueSeverity::critical, u"c"_s);
            issue.navigationTarget = target;
            MonitoringIssueRow row(issue, open);
            QVERIFY(!row.actionButton());
            QVERIFY(row.findChildren<QPushButton *>().isEmpty());
        }
    }

    // The severity picks the symbol and the one colour of symbol and border (the border at a
    // quarter); the message stops after two lines while the title wraps on.
    void issueRowShowsItsSeverity()
    {
        const struct {
            IssueSeverity severity;
            QString symbol;
            QString color;
        } cases[] = {
            {IssueSeverity::critical, u"xmark.circle.fill"_s, u"#F87171"_s},
            {IssueSeverity::warning, u"exclamationmark.triangle.fill"_s, u"#F59E0B"_s},
            {IssueSeverity::info, u"info.circle.fill"_s, u"#6E6E6E"_s},
        };
        for (const auto &c : cases) {
            AppIssue issue = issueFor(QUuid::createUuid(), c.severity, u"t"_s);
            MonitoringIssueRow row(issue, {});
            row.resize(400, row.sizeHint().height());
            // The symbol is the first label in the row. It is compared pixel by pixel with the
            // icon drawn at 14 by 14 in the expected colour, so a wrong symbol and a wrong tint
            // both fail.
            const QLabel *mark = row.findChildren<QLabel *>().first();
            QCOMPARE(mark->pixmap().toImage(), Symbols::icon(c.symbol, QColor(c.color)).pixmap(14, 14).toImage());
            // Records the paint calls instead of pixels. The border must be the one stroke, and
            // its exact colour can be read; in a picture a line at a quarter opacity would already
            // be mixed with the ground.
            test::PaintRecording recording(row.size());
            row.render(&recording, {}, {}, QWidget::RenderFlags());
            const QList<test::PaintedItem> strokes = recording.of(test::PaintedItem::Kind::stroke);
            QCOMPARE(strokes.size(), 1);
            QColor border(c.color);
            border.setAlphaF(0.25);
            QCOMPARE(strokes.first().color, border);
        }

        // Twelve copies of a sentence are far more than fits into two lines at 400 pixels, so both
        // the unlimited title and the limited message are put under strain.
        const QString longTitle = QStringList(12, u"Disk usage above the critical limit"_s).join(u' ');
        AppIssue issue = issueFor(QUuid::createUuid(), IssueSeverity::warning, longTitle);
        issue.message = QStringList(12, u"The root file system of this host is nearly full"_s).join(u' ');
        MonitoringIssueRow row(issue, {});
        row.resize(400, 300);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QLabel *title = nullptr;
        for (const QLabel *label : row.findChildren<QLabel *>())
            if (label->text() == longTitle)
                title = label;
        QVERIFY(title);
        auto *message = row.findChild<QLabel *>(u"monitoringIssueMessage"_s);
        const int line = message->fontMetrics().lineSpacing();
        // The row cuts the message itself: its text holds one line break, which makes two lines,
        // and ends in the ellipsis. The height check after it ensures that the layout does not
        // then squeeze these two lines.
        QCOMPARE(message->text().count(u'\n'), 1);
        QVERIFY(message->text().endsWith(u"\u2026"_s));
        QVERIFY2(message->heightForWidth(message->width()) >= 2 * line, "the message keeps the height of its two lines");
        // Three line heights are more than the two the message may have, so this proves that the
        // message's limit is not applied to the title.
        QVERIFY2(title->height() >= 3 * title->fontMetrics().lineSpacing(), "the title wraps without a limit");
        // The cut message is all the row shows of it: nothing comes up under the pointer.
        for (const QWidget *child : row.findChildren<QWidget *>())
            QVERIFY2(child->toolTip().isEmpty(), qPrintable(child->toolTip()));
    }

    // Only a host dashboard target has a button; it names the section and opens the host's
    // page at the section of the same name. Other targets, and none, leave the row without one.
    void issueRowButtonOpensTheHostSection()
    {
        using N = IssueNavigationTarget;
        const QUuid host = QUuid::createUuid();
        const QUuid other = QUuid::createUuid();
        // The id in the target and the section decide what is opened, and both must arrive
        // unchanged. The section "raw" has the plain wording of the overview but must still open
        // "raw", so the section cannot be told from the button's text.
        const struct {
            std::optional<N> target;
            QString text; // empty: no button
            MonitoringSection opened;
        } cases[] = {
            {N{N::HostDashboard{host, DashboardSection::raw}}, u"Open Monitoring"_s, MonitoringSection::raw},
            {N{N::HostDashboard{host, DashboardSection::overview}}, u"Open Monitoring"_s, MonitoringSection::overview},
            {N{N::HostDashboard{host, DashboardSection::cpu}}, u"Open CPU Monitoring"_s, MonitoringSection::cpu},
            {N{N::HostDashboard{host, DashboardSection::thermal}}, u"Open Thermal Monitoring"_s,
             MonitoringSection::thermal},
            {N{N::Tunnel{other}}, {}, {}},
            {N{N::KubernetesPortForward{other}}, {}, {}},
            {N{N::KubernetesPod{other, u"ns"_s, u"pod"_s}}, {}, {}},
            {N{N::KubernetesCluster{other}}, {}, {}},
            {N{N::RdpSession{other}}, {}, {}},
            {std::nullopt, {}, {}},
        };
        for (const auto &c : cases) {
            AppIssue issue = issueFor(host, IssueSeverity::warning, u"t"_s);
            issue.navigationTarget = c.target;
            QList<std::pair<MonitoringTarget, MonitoringSection>> opened;
            // Records what the row asks for without any app state behind it. The comparison after
            // the click is with a list of one pair, so a button that reported twice would fail as
            // well.
            MonitoringIssueRow row(issue, [&opened](const MonitoringTarget &t, MonitoringSection s) {
                opened.append({t, s});
            });
            const QList<QPushButton *> buttons = row.findChildren<QPushButton *>();
            // For the cases without a button the opened section in the table is a filler that is
            // not looked at.
            if (c.text.isEmpty()) {
                QVERIFY(buttons.isEmpty());
                continue;
            }
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(buttons.first()->text(), c.text);
            QVERIFY2(!buttons.first()->testAttribute(Qt::WA_SetCursor), "the button is unchanged under the pointer");
            if (c.opened == MonitoringSection::cpu) {
                row.resize(1000, row.sizeHint().height());
                saveShot(row, u"monitoring-issue-row-button"_s);
            }
            buttons.first()->click();
            QVERIFY(opened == (QList<std::pair<MonitoringTarget, MonitoringSection>>{{MonitoringTarget::host(host), c.opened}}));
        }
    }

    void workspaceShowsThePageOfTheTarget()
    {
        // Follows one workspace through several targets and checks the type of page for each, or
        // its one text where a target has no page. The page pointer is read anew after each change
        // because another target means another page.
        MonitoringRig rig;
        const Session db = ssh(u"db01"_s, u"db01.example"_s);
        const Session desk = makeSession(u"desk"_s, SessionType::rdp, u"win.example"_s);
        const TunnelConfig web = tunnel(u"web"_s, u"8080"_s, false);
        rig.setSessions({db, desk});
        rig.harness.tunnels.setTunnels({web});
        MonitoringWorkspaceView workspace(*rig.state, rig.stores());
        QVERIFY(qobject_cast<MonitoringGlobalView *>(workspace.page()));
        rig.state->openMonitoring(MonitoringTarget::host(db.id), S::issues);
        auto *host = qobject_cast<MonitoringHostView *>(workspace.page());
        QVERIFY(host);
        // The host was opened at the issues section but the stored choice has become the overview.
        // The tunnel further down keeps the connectivity section it was opened with, so a change
        // of target does not reset the section in general.
        QCOMPARE(rig.navigation().selectedMonitoringSection(), S::overview);
        // An edit of the same host keeps the page and its own state.
        host->setHistoryRange(MonitoringHistoryRange::h1);
        Session renamed = db;
        renamed.name = u"db01-renamed"_s;
        rig.setSessions({renamed, desk});
        // Comparing the pointer shows that the page was kept and not rebuilt with equal content.
        // The history range, which is set on the page alone, would otherwise fall back when the
        // session is renamed.
        QCOMPARE(workspace.page(), host);
        QCOMPARE(host->historyRange(), MonitoringHistoryRange::h1);
        QCOMPARE(host->session().name, u"db01-renamed"_s);
        // Removes the host while its page is open. The page gives way to a single text, so the
        // pointer taken above must not be used from here on.
        rig.setSessions({desk});
        QCOMPARE(labelTexts(*workspace.page()), QStringList{u"Host not found"_s});

        rig.state->openMonitoring(MonitoringTarget::tunnel(web.id), S::connectivity);
        QVERIFY(qobject_cast<MonitoringTunnelContentView *>(workspace.page()));
        QCOMPARE(rig.navigation().selectedMonitoringSection(), S::connectivity);
        rig.state->openMonitoring(MonitoringTarget::rdp(desk.id), S::overview);
        QVERIFY(qobject_cast<MonitoringRDPContentView *>(workspace.page()));
        // Random ids stand for targets that have been deleted since they were chosen: the
        // workspace must say so and not keep the page of the target before.
        rig.state->openMonitoring(MonitoringTarget::rdp(QUuid::createUuid()), S::overview);
        QCOMPARE(labelTexts(*workspace.page()), QStringList{u"RDP connection not found"_s});
        rig.state->openMonitoring(MonitoringTarget::tunnel(QUuid::createUuid()), S::overview);
        QCOMPARE(labelTexts(*workspace.page()), QStringList{u"Tunnel not found"_s});
        // A port forward has no page of its own, whichever forward is named.
        rig.state->openMonitoring(MonitoringTarget::kubernetesPortForward(QUuid::createUuid()), S::connectivity);
        QCOMPARE(labelTexts(*workspace.page()), QStringList{u"Port-forward monitoring not yet available"_s});
        QCOMPARE(rig.navigation().selectedMonitoringSection(), S::connectivity);
    }

    // While shown, the loop refreshes the SSH hosts (never Local ones), the selected host first.
    void workspaceRunsTheRefreshLoopWhileShown()
    {
        MonitoringRig rig;
        // Host a comes before b in the list and b is the selected one, so finding b first among
        // the launched proves that the selection and not the list order decides. The Local session
        // between them must not be launched.
        const Session a = ssh(u"a"_s, u"a.example"_s), b = ssh(u"b"_s, u"b.example"_s);
        rig.setSessions({a, makeSession(u"laptop"_s, SessionType::local), b});
        rig.state->openMonitoring(MonitoringTarget::host(b.id), S::overview);
        {
            // The inner block destroys the workspace while it is still shown. The check behind the
            // block therefore tests that its destruction stops the loop, not only hiding it.
            MonitoringWorkspaceView workspace(*rig.state, rig.stores());
            QVERIFY(!rig.refresh.isActive());
            workspace.show();
            QVERIFY(rig.refresh.isActive());
            QCOMPARE(rig.refresh.focusedHostId(), b.id);
            // Moves the clock by nothing, which runs what is due now: the first cycle with both
            // SSH hosts.
            rig.queue.advance(std::chrono::seconds(0));
            QCOMPARE(rig.launched.size(), 2);
            QCOMPARE(rig.launched.first().id, b.id);
            rig.state->openMonitoring(MonitoringTarget::global(), S::overview);
            QCOMPARE(rig.refresh.focusedHostId(), std::nullopt);
            // One full interval brings one more cycle with the same two hosts, so the list grows
            // from 2 to 4.
            rig.queue.advance(MonitoringRefreshCoordinator::interval);
            QCOMPARE(rig.launched.size(), 4);
            rig.state->openMonitoring(MonitoringTarget::host(a.id), S::overview);
            QCOMPARE(rig.refresh.focusedHostId(), a.id);
            workspace.hide();
            QVERIFY(!rig.refresh.isActive());
            // Off screen the focused host stays as it was, whatever the target becomes.
            rig.state->openMonitoring(MonitoringTarget::global(), S::overview);
            QCOMPARE(rig.refresh.focusedHostId(), a.id);
            // On being shown again the workspace takes over the target as it is now. While it was
            // hidden the target became the global one, so the stale focus on host a has to go.
            workspace.show();
            QCOMPARE(rig.refresh.focusedHostId(), std::nullopt);
        }
        QVERIFY(!rig.refresh.isActive());
    }

    void globalOverviewSummarisesAndFilters()
    {
        MonitoringRig rig;
        const Session hot = ssh(u"hot"_s, u"hot.example"_s), calm = ssh(u"calm"_s, u"calm.example"_s);
        const Session quiet = ssh(u"quiet"_s, u"quiet.example"_s);
        // Three SSH hosts and one remote desktop: the host table must have three rows, so desktops
        // are not counted as hosts there.
        rig.setSessions({hot, calm, quiet, makeSession(u"desk"_s, SessionType::rdp)});
        rig.harness.tunnels.setTunnels({tunnel(u"web"_s, u"8080"_s, true), tunnel(QString(), u"9090"_s, false)});
        rig.seedReading(hot, 97);
        rig.seedReading(calm, 12);
        rig.setIssues({issueFor(hot.id, IssueSeverity::critical, u"CPU saturated"_s)});
        MonitoringGlobalView overview(*rig.state, rig.stores());
        overview.resize(900, 700);
        // Draws at once instead of on a later turn of the event loop, so that the plain
        // comparisons below see the seeded readings and issues.
        overview.redrawNow();
        QVERIFY(overview.statusText().startsWith(u"Last update "_s));
        QCOMPARE(overview.hostRows().size(), 3);
        // Refresh is a button only: F5 and Ctrl+R stay with the views that have them.
        auto *refresh = overview.findChild<QToolButton *>(u"monitoringRefreshAll"_s);
        QVERIFY(refresh);
        QCOMPARE(refresh->toolTip(), u"Refresh all monitored hosts"_s);
        QVERIFY(refresh->shortcut().isEmpty());
        // A press starts a cycle on the next turn and does not wait for it.
        QSignalSpy cycles(&rig.refresh, &MonitoringRefreshCoordinator::lastCycleAtChanged);
        refresh->click();
        QCOMPARE(cycles.size(), 0);
        QTRY_COMPARE(cycles.size(), 1);
        const QStringList texts = labelTexts(overview);
        QVERIFY(texts.contains(u"configured endpoints"_s));
        QVERIFY(texts.contains(u"active issue"_s));
        // The stored running flag is not what runs: no tunnel is active in the manager.
        auto *tunnels = overview.findChild<QAbstractButton *>(u"summaryRow-Tunnels running"_s);
        QVERIFY(tunnels);
        // The Health panel has a row for each state some host is in: hot, calm, quiet (no reading).
        for (const QString &state : {u"Critical"_s, u"Healthy"_s, u"Unknown"_s})
            QVERIFY2(overview.findChild<QAbstractButton *>(u"summaryRow-"_s + state), qPrintable(state));
        // No host is in the warning state: hot has 97 and is critical, calm has 12 and is healthy,
        // quiet has no reading and is unknown. A state with no host gets no row, rather than a row
        // with zero.
        QVERIFY(!overview.findChild<QAbstractButton *>(u"summaryRow-Warning"_s));
        QCOMPARE(overview.hostRows().first()->face().issueText, u"1 issue"_s);
        QCOMPARE(overview.hostRows().first()->face().state, MonitoringHealthState::critical);
        // The host's symbol is the icon's own grey, whatever its environment.
        QCOMPARE(overview.hostRows().first()->face().icon.colourHex, u"#A0A0A0"_s);
        // Makes the check above it meaningful: if the host's environment had the same grey, a
        // symbol tinted by the environment would pass unnoticed.
        QVERIFY(hot.environmentColorHex() != u"#A0A0A0"_s);
        saveShot(overview, u"monitoring-overview"_s);

        overview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overview));
        // The shown rows of the table sit edge to edge from its top, whatever the filter hides.
        const auto tableStacked = [&overview] {
            // hostRows gives the shown rows in order. The first must start at 0 and each later one
            // directly on the pixel after the one before, with no gap. The width is required to be
            // at least 400 so that rows which have not been laid out yet do not pass by accident.
            const QList<MonitoringGlobalHostRow *> rows = overview.hostRows();
            for (qsizetype k = 0; k < rows.size(); ++k)
                if (rows[k]->y() != (k == 0 ? 0 : rows[k - 1]->geometry().bottom() + 1) || rows[k]->width() < 400)
                    return false;
            return true;
        };
        QTRY_VERIFY(tableStacked());
        // Filters down to a row that was not the first, so it has to move up to the top of the
        // table. A row left at its old place would fail the stack check.
        overview.selectHealthRow(u"Healthy"_s);
        QCOMPARE(overview.hostRows().size(), 1); // calm, second in the table
        QTRY_VERIFY(tableStacked());
        overview.clearHealthFilter();
        QTRY_VERIFY(tableStacked());

        overview.selectHealthRow(u"Critical"_s);
        QCOMPARE(overview.hostRows().size(), 1);
        QVERIFY(overview.findChild<QPushButton *>(u"monitoringHealthFilterChip"_s));
        // No host is offline, so the summary has no such row, yet the filter may be set by its
        // name. The table then empties and says why, and the chip stays so that the user can get
        // out again; the click on it must bring back all three hosts.
        overview.selectHealthRow(u"Offline"_s);
        QVERIFY(overview.hostRows().isEmpty());
        QVERIFY(labelTexts(overview).contains(u"No hosts in this state."_s));
        overview.findChild<QPushButton *>(u"monitoringHealthFilterChip"_s)->click();
        QCOMPARE(overview.hostRows().size(), 3);

        overview.hostRows().at(1)->click();
        QCOMPARE(rig.navigation().selectedMonitoringTarget(), MonitoringTarget::host(calm.id));
        QVERIFY(!overview.isShowingThresholds());
        overview.toggleThresholds();
        QVERIFY(overview.isShowingThresholds());
        // A click on the button while its popover is open closes it, and the next one opens it.
        auto *thresholds = overview.findChild<QToolButton *>(u"monitoringThresholdsButton"_s);
        QTest::mouseClick(thresholds, Qt::LeftButton);
        // Qt leaves objects marked by deleteLater to the event loop, so the closed popover is
        // removed here explicitly. The short wait then gives a popover that the same click opened
        // again the time to appear, and the check after it would catch that.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(20);
        QVERIFY(!overview.isShowingThresholds());
        QTest::mouseClick(thresholds, Qt::LeftButton);
        QTRY_VERIFY(overview.isShowingThresholds());
    }

    // A summary panel: its title upper-cased, "None" without rows, the row whose label is the
    // selected id on the hairline grey, and taps that report exactly the tapped row's label, or
    // nothing at all without a select action.
    void summaryPanelRowsAndSelection()
    {
        // The panel's own ground and the fill of a selected row. They are compared exactly below,
        // so both are expected to be opaque where they are sampled.
        const QColor panel(u"#191A1B"_s), selectedFill(u"#34373F"_s);
        MonitoringSummaryPanel empty(u"Tunnels"_s, u"0"_s, u"configured endpoints"_s, {}, std::nullopt, {});
        QVERIFY(labelTexts(empty).contains(u"TUNNELS"_s));
        QVERIFY(labelTexts(empty).contains(u"None"_s));

        const QList<MonitoringSummaryRow> rows{{u"Healthy"_s, u"3"_s, u"#34C759"_s},
                                               {u"Critical"_s, u"1"_s, u"#F87171"_s}};
        QStringList tapped;
        MonitoringSummaryPanel health(u"health"_s, u"4"_s, u"hosts"_s, rows, u"Critical"_s,
                                      [&tapped](const QString &label) { tapped << label; });
        health.resize(320, 200);
        health.show();
        QVERIFY(QTest::qWaitForWindowExposed(&health));
        QVERIFY(labelTexts(health).contains(u"HEALTH"_s));
        QVERIFY(!labelTexts(health).contains(u"None"_s));
        // The caption stands on the headline's baseline: the lowest ink of "4" and of "hosts"
        // (neither has a descender) is on one row.
        {
            const QImage drawn = health.grab().toImage();
            // Searches a label's box from its bottom line upwards and returns the first line with
            // ink, or -1 if there is none. Ink is a pixel more than 40 lightness steps above the
            // ground, which passes over faint smoothed edges. The box is used directly as image
            // coordinates, so it holds for labels placed directly in the panel and a device pixel
            // ratio of 1.
            const auto lowestInk = [&](const QString &name) {
                const QRect box = health.findChild<QLabel *>(name)->geometry();
                for (int y = box.bottom(); y >= box.top(); --y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        if (drawn.pixelColor(x, y).lightness() > QColor(u"#191A1B"_s).lightness() + 40)
                            return y;
                return -1;
            };
            const int figure = lowestInk(u"summaryHeadline"_s), caption = lowestInk(u"summaryCaption"_s);
            QVERIFY(figure > 0 && caption > 0);
            QVERIFY2(std::abs(figure - caption) <= 1, qPrintable(u"headline %1, caption %2"_s.arg(figure).arg(caption)));
        }
        auto *healthy = health.findChild<QAbstractButton *>(u"summaryRow-Healthy"_s);
        auto *critical = health.findChild<QAbstractButton *>(u"summaryRow-Critical"_s);
        QVERIFY(healthy && critical);
        QVERIFY(healthy->y() < critical->y()); // in the given order
        // Grabs the whole window and not the row, so that a row without a fill of its own shows
        // the panel's colour behind it. The sample is 3 pixels from the left edge at half height,
        // ahead of the row's text.
        const auto fillOf = [](QAbstractButton *row) {
            return row->window()->grab().toImage().pixelColor(row->mapTo(row->window(), QPoint(3, row->height() / 2)));
        };
        QCOMPARE(fillOf(critical), selectedFill);
        QCOMPARE(fillOf(healthy), panel);
        // A tap at the row's far end, past its value, still counts.
        QTest::mouseClick(healthy, Qt::LeftButton, {}, QPoint(healthy->width() - 2, healthy->height() / 2));
        QTest::mouseClick(critical, Qt::LeftButton);
        // The list must hold the two labels in the order clicked and nothing else, so a click may
        // report neither another row nor the same row twice.
        QCOMPARE(tapped, (QStringList{u"Healthy"_s, u"Critical"_s}));

        MonitoringSummaryPanel still(u"health"_s, u"4"_s, u"hosts"_s, rows, std::nullopt, {});
        still.resize(320, 200);
        still.show();
        QVERIFY(QTest::qWaitForWindowExposed(&still));
        auto *quiet = still.findChild<QAbstractButton *>(u"summaryRow-Critical"_s);
        // The same rows without a select action are disabled, which is why the click below leaves
        // the spy empty. The selected id is missing as well, so "Critical" loses the fill it had
        // in the first panel.
        QVERIFY(quiet && !quiet->isEnabled());
        QCOMPARE(fillOf(quiet), panel); // nothing highlighted without a selected id
        QSignalSpy clicks(quiet, &QAbstractButton::clicked);
        QTest::mouseClick(quiet, Qt::LeftButton);
        QCOMPARE(clicks.size(), 0);
    }

    // A host table row shows only the figures it can compute, names a host without a name by
    // its connection, and counts the host's own issues that are not ignored.
    void globalHostRowFigures()
    {
        MonitoringRig rig({u"issue-ignored"_s});
        Session bare = ssh(QString(), u"10.0.0.9"_s);
        const Session db = ssh(u"db01"_s, u"db01.example"_s);
        rig.setSessions({bare, db});
        MonitoringThresholds t;
        t.cpu = {70, 90};
        QVERIFY(rig.thresholds.setThresholds(t));
        HostRuntimeMetrics m;
        m.sessionId = bare.id;
        // Chosen just under the critical limit of 90. The cell rounds it and shows "90%", yet its
        // colour must remain the amber of a warning: the state is judged by the value itself and
        // not by the rounded figure.
        m.cpuUsagePercent = 89.6;
        m.ramUsedGB = 4;
        m.ramTotalGB = 0; // no total: no memory cell
        m.collectedAt = QDateTime::currentDateTimeUtc();
        rig.metrics.seed(bare.id, MetricsProbeState::available(m), std::nullopt);
        AppIssue untargeted = issueFor(bare.id, IssueSeverity::warning, u"loose"_s);
        // An issue that names no target belongs to no host, so it must not be counted for the host
        // it was first made for.
        untargeted.targetId.reset();
        // For the nameless host "one" counts, "ignored" is on the ignore list and "loose" has no
        // target, which leaves "1 issue". For db01 both count whatever their severity, and the
        // wording changes to the plural.
        rig.setIssues({issueFor(bare.id, IssueSeverity::warning, u"one"_s),
                       issueFor(bare.id, IssueSeverity::warning, u"ignored"_s), untargeted,
                       issueFor(db.id, IssueSeverity::warning, u"two"_s),
                       issueFor(db.id, IssueSeverity::critical, u"three"_s)});
        MonitoringGlobalView overview(*rig.state, rig.stores());
        overview.resize(1000, 650);
        overview.redrawNow();
        // Finds a row by its session and not by its place in the table, so the order does not
        // matter. If the host is not listed an empty face is returned, and the comparisons fail
        // instead of a null pointer being followed.
        const auto faceOf = [&overview](const QUuid &id) {
            for (MonitoringGlobalHostRow *row : overview.hostRows())
                if (row->session().id == id)
                    return row->face();
            return GlobalHostRowFace{};
        };
        const GlobalHostRowFace bareFace = faceOf(bare.id);
        QCOMPARE(bareFace.name, bare.connectionLabel());
        QCOMPARE(bareFace.cells, (QList<GlobalHostRowFace::Cell>{{u"CPU"_s, u"90%"_s, u"#F59E0B"_s}}));
        QCOMPARE(bareFace.issueText, u"1 issue"_s);
        const GlobalHostRowFace dbFace = faceOf(db.id);
        QCOMPARE(dbFace.name, db.displayName());
        QVERIFY(dbFace.cells.isEmpty()); // no readings
        QCOMPARE(dbFace.issueText, u"2 issues"_s);

        // The environment pill is the dashboards' pill: drawn pixel for pixel as that widget
        // draws itself on the row's stripe.
        overview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overview));
        for (MonitoringGlobalHostRow *row : overview.hostRows()) {
            const QImage drawn = row->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect pill = row->pillRect().toRect();
            // Builds the real pill widget from the title and colour the row reports and uses it as
            // the model. It has no parent, so the unique_ptr on the next line takes it over and
            // deletes it at the end of the round.
            QLabel *expected = dashboardEnvPill(row->face().pillTitle, row->face().pillColor, nullptr);
            const std::unique_ptr<QLabel> owner(expected);
            QCOMPARE(pill.size(), expected->sizeHint());
            expected->resize(expected->sizeHint());
            QImage reference(pill.size(), QImage::Format_RGB32);
            // The ground of the model is taken from the row itself, 2 pixels left of its pill. The
            // widget is rendered without a background of its own, so its see-through parts must
            // have the same stripe behind them as in the row.
            reference.fill(drawn.pixelColor(pill.left() - 2, pill.center().y()));
            expected->render(&reference, {}, {}, QWidget::DrawChildren);
            // The largest difference in a single colour channel over all pixels. Up to 3 steps are
            // tolerated for rounding in the blending; a shifted letter or corner would give far
            // more.
            int worst = 0;
            for (int y = 0; y < pill.height(); ++y)
                for (int x = 0; x < pill.width(); ++x) {
                    const QColor a = drawn.pixelColor(pill.left() + x, pill.top() + y);
                    const QColor b = reference.pixelColor(x, y);
                    worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                      std::abs(a.blue() - b.blue())});
                }
            QVERIFY2(worst <= 3, qPrintable(u"%1: off by %2"_s.arg(row->face().name).arg(worst)));
        }
        saveShot(overview, u"monitoring-host-rows"_s);
    }

    // A long page ends with the column's gap, a spacer of 20 pt and the 20 pt padding under its table.
    void globalOverviewEndsWithRoomUnderTheTable()
    {
        MonitoringRig rig;
        QList<Session> hosts;
        // Twelve hosts in a window 300 pixels high make the content longer than the view, which is
        // the case in which the room under the table matters.
        for (int i = 0; i < 12; ++i)
            hosts << ssh(u"host-%1"_s.arg(i), u"127.0.0.1"_s);
        rig.setSessions(hosts);
        MonitoringGlobalView overview(*rig.state, rig.stores());
        overview.resize(1000, 300);
        overview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overview));
        overview.redrawNow();
        auto *content = overview.findChild<QLabel *>(u"monitoringUpdateStatus"_s)->parentWidget();
        QTRY_COMPARE(overview.hostRows().size(), 12);
        QTRY_VERIFY(content->height() > 300);
        MonitoringGlobalHostRow *last = overview.hostRows().last();
        // The lower edge of the last row is mapped into the content's coordinates, and what
        // remains below it must be exactly 18 + 20 + 20 = 58 pixels.
        QTRY_COMPARE(content->height() - last->mapTo(content, QPoint(0, last->height())).y(), 18 + 20 + 20);
    }

    // The thresholds popover opens under its button, which sits at the window's right edge: a
    // window against the screen's right edge still shows the whole panel, steppers and all.
    void thresholdsPopoverStaysOnScreen()
    {
        MonitoringRig rig;
        rig.setSessions({ssh(u"web"_s, u"127.0.0.1"_s)});
        MonitoringGlobalView overview(*rig.state, rig.stores());
        overview.resize(700, 400);
        const QRect screen = overview.screen()->availableGeometry();
        // Puts the window's right edge on the screen's. QRect::right() is the last column inside,
        // so with columns 0 to 1919 the window starts at 1919 + 1 - 700 = 1220 and covers 1220 to
        // 1919.
        overview.move(screen.right() + 1 - 700, screen.top());
        overview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overview));
        auto *button = overview.findChild<QToolButton *>(u"monitoringThresholdsButton"_s);
        // The window system may move the window a little later, so the test waits until the
        // button's right end is within 120 pixels of the edge. Without this the popover could be
        // opened while there was still plenty of room and would prove nothing.
        QTRY_VERIFY(button->mapToGlobal(QPoint(button->width(), 0)).x() > screen.right() - 120);
        overview.toggleThresholds();
        QVERIFY(overview.isShowingThresholds());
        auto *popup = overview.findChild<QWidget *>(u"monitoringThresholdPopup"_s);
        QVERIFY(popup);
        QVERIFY2(screen.contains(popup->frameGeometry()), qPrintable(u"%1,%2 %3x%4 in %5x%6"_s.arg(popup->x()).arg(popup->y())
                                                                       .arg(popup->width()).arg(popup->height())
                                                                       .arg(screen.width()).arg(screen.height())));
        // Still under the button.
        QVERIFY(popup->y() >= button->mapToGlobal(QPoint(0, button->height())).y());
        // Closes the popover before the view goes, so that no popup is left holding the input.
        popup->close();
    }

    // With nothing under "Recently Changed" the hosts follow the summary at the column's own gap,
    // also once a health filter has had the summary made again on a page taller than its content.
    void globalOverviewHostsFollowTheSummary()
    {
        MonitoringRig rig;
        rig.setSessions({ssh(u"a"_s, u"127.0.0.1"_s)});
        MonitoringGlobalView overview(*rig.state, rig.stores());
        overview.resize(1000, 650);
        overview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overview));
        overview.redrawNow();
        QLabel *hostsTitle = nullptr;
        // The section is found by its heading, whose parent is the block to be measured. The
        // heading is compared in capitals, as it is shown.
        for (QLabel *label : overview.findChildren<QLabel *>())
            if (label->text() == u"HOSTS"_s)
                hostsTitle = label;
        QVERIFY(hostsTitle);
        QWidget *hosts = hostsTitle->parentWidget();
        QWidget *summary = overview.findChild<MonitoringSummaryPanel *>()->parentWidget();
        // bottom() is the last line inside the summary, so one more is taken off to count the free
        // lines between the blocks. A summary ending at 199 and hosts starting at 218 give 218 -
        // 199 - 1 = 18.
        QTRY_COMPARE(hosts->y() - summary->geometry().bottom() - 1, 18);
        // The only host has no reading, so it is in the unknown state and stays in the table under
        // this filter.
        overview.selectHealthRow(u"Unknown"_s);
        QVERIFY(overview.findChild<QPushButton *>(u"monitoringHealthFilterChip"_s));
        // The filter has the summary made again, so the block is looked up afresh; the pointer
        // from before may lead to a deleted widget.
        summary = overview.findChild<MonitoringSummaryPanel *>()->parentWidget();
        QTRY_VERIFY(summary->isVisible());
        QTRY_COMPARE(hosts->y() - summary->geometry().bottom() - 1, 18);
        // The page is taller than its content. If the spare height went into the summary, its
        // block would be higher than the panel inside it.
        QCOMPARE(summary->height(), overview.findChild<MonitoringSummaryPanel *>()->height());
    }

    // Hosts being read replace the time of the last reading; the spinner stands 5 pt from its text.
    void globalOverviewCountsTheHostsBeingRead()
    {
        MonitoringRig rig;
        const Session a = ssh(u"a"_s, u"127.0.0.1"_s), b = ssh(u"b"_s, u"127.0.0.1"_s);
        rig.setSessions({a, b});
        // The second host has a reading, so there is a time of last update that the text about the
        // running probes must push aside.
        rig.seedReading(b, 12);
        MonitoringGlobalView overview(*rig.state, rig.stores());
        overview.resize(1000, 650);
        overview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overview));
        // beginProbe says whether it started one, so a refusal shows here and not as a wrong count
        // later. From now until the next event loop turn the host counts as being read, which is
        // why the page is drawn by hand.
        QVERIFY(rig.metrics.beginProbe(a, true));
        overview.redrawNow();
        QCOMPARE(overview.statusText(), u"Updating 1 host\u2026"_s);
        QVERIFY(rig.metrics.beginProbe(b, true));
        overview.redrawNow();
        QCOMPARE(overview.statusText(), u"Updating 2 hosts\u2026"_s);
        auto *status = overview.findChild<QLabel *>(u"monitoringUpdateStatus"_s);
        QWidget *spinner = nullptr;
        for (QWidget *child : status->parentWidget()->findChildren<QWidget *>())
            if (dynamic_cast<ProgressArc *>(child) && child->isVisible())
                spinner = child;
        QVERIFY(spinner);
        // Laid out at once: the probes must not end before the geometry is read.
        status->parentWidget()->layout()->activate();
        // right() is the spinner's last column, so the text must start 5 columns after the one
        // that follows it.
        QCOMPARE(status->x() - (spinner->geometry().right() + 1), 5);
        saveShot(overview, u"monitoring-overview-updating"_s);
        // Drops both probes before the stores are destroyed and checks that none is left running.
        rig.metrics.forget(a.id);
        rig.metrics.forget(b.id);
        QVERIFY(rig.metrics.inFlight().isEmpty());
    }

    // Hosts whose state changed at their last reading: the five newest changes, newest first,
    // each naming its host (by its connection when it has no name) and opening its page.
    void globalOverviewListsTheRecentChanges()
    {
        QTemporaryDir dir;
        QFile cpu(dir.filePath(u"cpu"_s));
        // Writes the figure that the fake ssh will report next. The file is truncated and closed
        // again each time, so a probe started afterwards reads a complete number and no rest of a
        // longer one.
        const auto setCpu = [&cpu](int percent) {
            QVERIFY(cpu.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cpu.write(QByteArray::number(percent));
            cpu.close();
        };
        QFile script(dir.filePath(u"ssh"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Stands in for the ssh program: it ignores its arguments and prints two lines of a probe
        // report, the second with the content of the figure's file, for example
        // "CPU_USAGE_PCT:99". The whole way from process to parsed reading is thus used without a
        // network.
        script.write("#!/bin/sh\nprintf 'OS_FAMILY:Linux\\nCPU_USAGE_PCT:%s\\n' \"$(cat '" + cpu.fileName().toUtf8()
                     + "')\"\n");
        script.close();
        // The script is run as a program, so its owner needs the execute right.
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        HostProbeEnvironment environment;
        environment.program = script.fileName();
        HostMetricsService probing(environment);
        // Each reading a second after the one before, the newest under a minute ago.
        QDateTime clock = QDateTime::currentDateTimeUtc().addSecs(-40);
        // Each call moves the clock on by a second and returns the new time. Readings thus differ
        // in age without any waiting, and their order is certain. The start 40 seconds back leaves
        // room for the 14 readings and keeps the ages in seconds.
        probing.setClock([&clock] { return clock = clock.addSecs(1); });

        MonitoringRig rig;
        QList<Session> hosts;
        // Seven hosts are two more than the list shows. The sixth has no name, so its line must
        // use the connection label.
        for (int i = 0; i < 7; ++i)
            hosts << ssh(i == 5 ? QString() : u"h%1"_s.arg(i), u"10.0.0.%1"_s.arg(i + 1));
        rig.setSessions(hosts);
        MonitoringStores stores = rig.stores();
        // Only this view reads the probing service; the rig's own state keeps its usual metrics
        // store.
        stores.metrics = &probing;
        MonitoringGlobalView overview(*rig.state, stores);
        overview.resize(1000, 650);
        // Probes one host after the other and waits for the end of each. Running them together
        // would leave the order of the readings, and so the order of the changes, to chance.
        // QVERIFY in here leaves the lambda alone, so a failure is recorded while the test itself
        // goes on.
        const auto probeAll = [&] {
            for (const Session &host : hosts) {
                QVERIFY(probing.beginProbe(host, false));
                QTRY_VERIFY_WITH_TIMEOUT(!probing.inFlight().contains(host.id), 20000);
                QVERIFY(probing.metrics(host.id));
            }
        };
        // The first round gives each host its first state. There is nothing to compare it with, so
        // neither an entry nor the heading may appear.
        setCpu(10);
        probeAll();
        overview.redrawNow();
        QVERIFY(overview.recentChangeTexts().isEmpty());
        QVERIFY(!labelTexts(overview).contains(u"RECENTLY CHANGED"_s));

        setCpu(99);
        probeAll();
        overview.redrawNow();
        QVERIFY(labelTexts(overview).contains(u"RECENTLY CHANGED"_s));
        const QStringList texts = overview.recentChangeTexts();
        // All seven hosts change in the second round, from 10 to 99 percent. They were read in the
        // order 0 to 6, so the five newest are 6, 5, 4, 3 and 2, and the changes of 1 and 0 drop
        // out.
        QCOMPARE(texts.size(), 5);
        const QString changed = u" Healthy \u2192 Critical "_s;
        QVERIFY2(texts[0].startsWith(u"h6"_s + changed), qPrintable(texts.join(u" | "_s)));
        QVERIFY2(texts[1].startsWith(hosts[5].connectionLabel() + changed), qPrintable(texts[1]));
        QVERIFY(texts[4].startsWith(u"h2"_s + changed));
        QVERIFY(texts[0].endsWith(u"s ago"_s));

        QAbstractButton *newest = nullptr;
        // A change's line has its full text as accessible name, which is what the row is found by
        // here.
        for (QAbstractButton *row : overview.findChildren<QAbstractButton *>())
            if (row->accessibleName() == texts[0])
                newest = row;
        QVERIFY(newest);
        newest->click();
        QCOMPARE(rig.navigation().selectedMonitoringTarget(), MonitoringTarget::host(hosts[6].id));
    }

    void emptyOverviewLeadsToTheSessions()
    {
        MonitoringRig rig;
        MonitoringGlobalView overview(*rig.state, rig.stores());
        QVERIFY(labelTexts(overview).contains(u"No hosts to monitor"_s));
        QCOMPARE(overview.statusText(), u"No readings collected yet"_s);
        QPushButton *add = nullptr;
        // The button is found by its wording since the page has others. Its click must lead to the
        // sessions sidebar, where a host can be added.
        for (QPushButton *button : overview.findChildren<QPushButton *>())
            if (button->text() == u"Add Session"_s)
                add = button;
        QVERIFY(add);
        add->click();
        QCOMPARE(rig.navigation().sidebarSection(), SidebarSection::sessions);
    }

    // The page shows the tunnel's running flag, which the tunnel manager keeps in the saved
    // list: grey and "Stopped" until the flag is set, then green and "Running".
    void tunnelPageReadsTheRunningFlag()
    {
        MonitoringRig rig;
        TunnelConfig web = tunnel(QString(), u"8080"_s, false);
        rig.harness.tunnels.setTunnels({web});
        MonitoringTunnelContentView page(web, *rig.state, rig.stores());
        // Reads the colour from the label's palette with its alpha, because the neutral text is a
        // light grey at 85 % and would otherwise look the same as an opaque one.
        const auto statusColor = [&page] {
            return page.findChild<QLabel *>(u"infoValue-Status"_s)->palette().color(QPalette::WindowText).name(QColor::HexArgb);
        };
        QCOMPARE(page.detailRows().last(), (std::pair{u"Status"_s, u"Stopped"_s}));
        QCOMPARE(page.detailRows().first(), (std::pair{u"Label"_s, u"\u2014"_s}));
        QCOMPARE(page.header()->tint(), QColor(u"#6E6E6E"_s));
        QCOMPARE(statusColor(), withOpacity(u"#E8E8E8"_s, 0.85).name(QColor::HexArgb));
        // A tunnel that is starting must still read "Stopped", even though the manager has
        // announced a change: the page goes by the saved flag, which is not set yet.
        rig.harness.tunnelManager.lifecycleStates.insert(web.id, TunnelLifecycleState::starting());
        emit rig.harness.tunnelManager.lifecycleStatesChanged();
        QCOMPARE(page.detailRows().last(), (std::pair{u"Status"_s, u"Stopped"_s}));
        web.isRunning = true;
        rig.harness.tunnels.setTunnels({web});
        // The new flag has to be on the page as soon as the tunnels are set, since nothing here
        // waits. Heading tint and status colour change along with the text.
        QCOMPARE(page.detailRows().last(), (std::pair{u"Status"_s, u"Running"_s}));
        QCOMPARE(page.header()->tint(), QColor(u"#34C759"_s));
        QCOMPARE(statusColor(), u"#ff34c759"_s);
        // The CPU section is not among a tunnel's tabs, so the overview tab is the one marked. The
        // click on the issues tab must then reach the navigation model.
        rig.navigation().setSelectedMonitoringSection(S::cpu);
        QVERIFY(page.tabBar()->tab(S::overview));
        QCOMPARE(page.tabBar()->selected(), S::overview);
        page.tabBar()->tab(S::issues)->click();
        QCOMPARE(rig.navigation().selectedMonitoringSection(), S::issues);
    }

    // A long title wraps within the page; the subtitle stays on one line.
    void pageHeaderWrapsOnlyItsTitle()
    {
        QWidget frame;
        // A frame of 320 pixels is too narrow for either text on one line, so each must show its
        // own way of coping.
        frame.resize(320, 240);
        auto *column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        const QString name = u"postgres primary replica in the eu west region behind the bastion"_s;
        const QString route = u":15432 \u2192 postgres-primary.db.internal.example.with.a.long.name:5432"_s;
        auto *header = new MonitoringPageHeader(name, route, u"arrow.left.arrow.right"_s, u"#6E6E6E"_s, &frame);
        column->addWidget(header);
        column->addStretch(1);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        settleLayouts();
        const auto *title = header->findChild<QLabel *>(u"monitoringPageTitle"_s);
        const auto *subtitle = header->findChild<QLabel *>(u"monitoringPageSubtitle"_s);
        QCOMPARE(header->title(), name);
        QVERIFY(header->width() <= frame.width());
        // One and a half text heights separate one line from two without depending on the font:
        // with a height of 20 the limit is 30, which one line stays under and two lines exceed.
        QVERIFY(title->height() > title->fontMetrics().height() * 3 / 2);
        QVERIFY(subtitle->height() < subtitle->fontMetrics().height() * 3 / 2);
        saveShot(frame, u"monitoring-header-long-subtitle"_s);
        // The cut subtitle ends in "…" within its room, and still reads whole.
        QVERIFY2(subtitle->text().endsWith(u'\u2026'), qPrintable(subtitle->text()));
        // Measures the text that is actually set in the label. The header keeps the full route for
        // itself and for the tooltip, and hands the label a shortened copy that fits.
        QVERIFY(subtitle->fontMetrics().horizontalAdvance(subtitle->text()) <= subtitle->contentsRect().width());
        QCOMPARE(header->subtitle(), route);
        QCOMPARE(subtitle->toolTip(), route);
    }

    void rdpPageUsesRemoteDesktopWords()
    {
        MonitoringRig rig;
        Session desk = makeSession(u"desk"_s, SessionType::rdp, u"WIN.Example"_s);
        // A port of 0 means none was chosen, and the page must show 3389, the standard port of the
        // protocol, in both the subtitle and the settings.
        desk.port = 0;
        desk.username.clear();
        // The saved flag says running, but the manager has no state for this tunnel, so the row
        // must read "stopped". This page asks the manager, whereas the tunnel's own page goes by
        // the flag.
        const TunnelConfig through = tunnel(QString(), u"8080"_s, true);
        desk.tunnelId = through.id;
        rig.harness.tunnels.setTunnels({through});
        rig.setSessions({desk});
        rig.harness.sessionStatus.setStatus(ClusterConnectionVisualState::connecting, desk.id,
                                            SessionStatusSource::rdp);
        MonitoringRDPContentView page(desk, *rig.state, rig.stores());
        QCOMPARE(page.header()->subtitle(), u"WIN.Example:3389   \u00B7   Refreshing cluster"_s);
        QVERIFY(page.shownTexts().contains(u"Status: Refreshing cluster"_s));
        QVERIFY(page.shownTexts().contains(u"Port: 3389"_s));
        QVERIFY(page.shownTexts().contains(u"Username: \u2014"_s));
        QVERIFY(page.shownTexts().contains(u"Tunnel: Tunnel :8080 \u2014 stopped"_s));
        rig.navigation().setSelectedMonitoringSection(S::connectivity);
        QVERIFY(page.shownTexts().contains(u"Reachability: Unknown \u2014 open the connection to measure"_s));
        QVERIFY(page.shownTexts().contains(u"Pinned: Not yet trusted"_s));
        // The certificate is trusted under the host in lower case while the session writes it in
        // mixed case. The page must find it all the same, and with the standard port in place of
        // the session's 0.
        QVERIFY(rig.harness.rdp.trustStore().trust(u"win.example"_s, 3389, u"AA:BB"_s, u"win"_s, u"ca"_s));
        // Moves to another section and back, so that the connectivity section is drawn again and
        // its pinned row read anew from the trust store.
        rig.navigation().setSelectedMonitoringSection(S::runtime);
        QVERIFY(page.shownTexts().contains(u"Session: Idle \u2014 no live engine"_s));
        rig.navigation().setSelectedMonitoringSection(S::connectivity);
        QVERIFY(page.shownTexts().contains(u"Pinned: Trusted (fingerprint pinned)"_s));
        rig.setIssues({issueFor(desk.id, IssueSeverity::warning, u"Certificate changed"_s),
                       issueFor(QUuid::createUuid(), IssueSeverity::warning, u"elsewhere"_s)});
        rig.navigation().setSelectedMonitoringSection(S::issues);
        QCOMPARE(page.shownTexts(), (QStringList{u"Issues (1)"_s, u"Certificate changed"_s}));
        // The issue cards stand 6 points apart, the first 8 below the section title.
        rig.setIssues({issueFor(desk.id, IssueSeverity::critical, u"Unreachable"_s),
                       issueFor(desk.id, IssueSeverity::warning, u"Certificate changed"_s)});
        page.resize(1000, 650);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        settleLayouts();
        QList<MonitoringIssueRow *> cards = page.findChildren<MonitoringIssueRow *>();
        // Cards of an earlier list may still exist as hidden children, so they are left out. The
        // rest are sorted by position because findChildren promises nothing about the place on
        // screen.
        cards.removeIf([](const MonitoringIssueRow *card) { return card->isHidden(); });
        QCOMPARE(cards.size(), 2);
        std::ranges::sort(cards, {}, [](const MonitoringIssueRow *card) { return card->y(); });
        QCOMPARE(cards[1]->y() - cards[0]->geometry().bottom() - 1, 6);
        const auto *title = cards[0]->parentWidget()->findChild<QLabel *>();
        // The title is the first label in the cards' common parent. As with the gap between the
        // cards, 1 is taken off because bottom() still belongs to the title.
        QCOMPARE(cards[0]->y() - title->geometry().bottom() - 1, 8);
        saveShot(page, u"monitoring-rdp-issues"_s);
    }

    // The linked tunnel reads "active" only while the tunnel manager says so, not while it is
    // still coming up; a section the page does not offer shows the saved settings without
    // changing the stored choice.
    void rdpPageTunnelRowAndForeignSection()
    {
        MonitoringRig rig;
        Session desk = makeSession(u"desk"_s, SessionType::rdp, u"win.example"_s);
        desk.domain.clear();
        const TunnelConfig through = tunnel(QString(), u"8080"_s, false);
        desk.tunnelId = through.id;
        rig.harness.tunnels.setTunnels({through});
        rig.setSessions({desk});
        MonitoringRDPContentView page(desk, *rig.state, rig.stores());
        QVERIFY(page.shownTexts().contains(u"Domain: \u2014"_s));
        // Sets the lifecycle state if one is given, announces a change and returns the text of the
        // tunnel row. Without a state only the signal is sent, which tests a tunnel unknown to the
        // manager. An empty string comes back if there is no such row, so the comparison fails
        // with a readable message.
        const auto tunnelRow = [&](std::optional<TunnelLifecycleState> state) {
            if (state)
                rig.harness.tunnelManager.lifecycleStates.insert(through.id, *state);
            emit rig.harness.tunnelManager.lifecycleStatesChanged();
            const QStringList shown = page.shownTexts();
            const auto row = std::ranges::find_if(shown, [](const QString &t) { return t.startsWith(u"Tunnel: "); });
            return row == shown.end() ? QString() : *row;
        };
        using L = TunnelLifecycleState;
        QCOMPARE(tunnelRow(std::nullopt), u"Tunnel: Tunnel :8080 \u2014 stopped"_s);
        QCOMPARE(tunnelRow(L::starting()), u"Tunnel: Tunnel :8080 \u2014 stopped"_s);
        QCOMPARE(tunnelRow(L{L::Case::reconnecting, 2, {}}), u"Tunnel: Tunnel :8080 \u2014 stopped"_s);
        // Of the five states one alone counts as active. The failure that follows it proves that
        // the row also goes back to "stopped" and does not keep the last good state.
        QCOMPARE(tunnelRow(L::active()), u"Tunnel: Tunnel :8080 \u2014 active"_s);
        QCOMPARE(tunnelRow(L::failed(u"refused"_s)), u"Tunnel: Tunnel :8080 \u2014 stopped"_s);

        rig.navigation().setSelectedMonitoringSection(S::cpu);
        QCOMPARE(page.shownTexts().first(), u"Connection"_s);
        QCOMPARE(page.tabBar()->selected(), S::overview);
        // The page falls back to its overview for display, but the stored section stays at CPU. A
        // later click on one of its own tabs does write the choice.
        QCOMPARE(rig.navigation().selectedMonitoringSection(), S::cpu);
        page.tabBar()->tab(S::runtime)->click();
        QCOMPARE(rig.navigation().selectedMonitoringSection(), S::runtime);
        QCOMPARE(page.shownTexts().first(), u"Runtime"_s);
    }

    // Issues of other targets and ignored ones are neither listed nor counted; with none left
    // the title counts zero over the empty text.
    void rdpPageIssuesLeaveOutOthersAndIgnored()
    {
        MonitoringRig rig({u"issue-Muted"_s});
        const Session desk = makeSession(u"desk"_s, SessionType::rdp, u"win.example"_s);
        rig.setSessions({desk});
        rig.setIssues({issueFor(desk.id, IssueSeverity::critical, u"Unreachable"_s),
                       issueFor(desk.id, IssueSeverity::warning, u"Muted"_s),
                       issueFor(QUuid::createUuid(), IssueSeverity::critical, u"elsewhere"_s)});
        // The section is chosen before the page is built, so this also tests that a new page
        // starts on the stored section and not on its overview.
        rig.navigation().setSelectedMonitoringSection(S::issues);
        MonitoringRDPContentView page(desk, *rig.state, rig.stores());
        QCOMPARE(page.shownTexts(), (QStringList{u"Issues (1)"_s, u"Unreachable"_s}));

        rig.setIssues({issueFor(desk.id, IssueSeverity::warning, u"Muted"_s)});
        // After the new list the muted issue is the only one for this desktop, so the count goes
        // to zero although the store still holds an issue for it.
        QCOMPARE(page.shownTexts(),
                 (QStringList{u"Issues (0)"_s, u"No problems detected for this RDP connection."_s}));
        // The label shows the heading in capitals while shownTexts reports it as written, so both
        // forms are checked.
        QVERIFY(labelTexts(page).contains(u"ISSUES (0)"_s));
    }

    // With a live connection the page reads its state, round-trip time and desktop at each
    // drawing: the Connectivity card grades the latency, the Runtime card shows the
    // resolution, and a reconnect or a failure shows in both "State" rows.
    void rdpPageReadsTheLiveSession()
    {
        MonitoringRig rig;
        // The manager gets an audit log and settings of its own. They are declared ahead of it so
        // that they are still there when it is destroyed.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.ini"_s));
        AuditLogStore audit(std::nullopt, defaults);
        // Filled in by the factory below when the manager asks for a driver. The manager's side
        // owns the object; this pointer merely lets the test send events as the remote end would.
        test::FakeRDPDriver *driver = nullptr;
        RDPSessionManager rdp(RDPSessionManager::Options{[&](RDPTrustStore &) {
                                                             auto made = std::make_unique<test::FakeRDPDriver>();
                                                             driver = made.get();
                                                             return made;
                                                         },
                                                         &audit, std::nullopt});
        const Session desk = makeSession(u"desk"_s, SessionType::rdp, u"win.example"_s);
        rig.setSessions({desk});
        MonitoringStores stores = rig.stores();
        stores.rdp = &rdp;
        MonitoringRDPContentView page(desk, *rig.state, stores);
        // The section passed in is not evaluated. It states at the call which section the row
        // belongs to, and the test must have selected that section beforehand, since shownTexts
        // covers what is shown at present.
        const auto shows = [&page](MonitoringSection, const QString &row) { return page.shownTexts().contains(row); };
        rig.navigation().setSelectedMonitoringSection(S::connectivity);
        QVERIFY(shows(S::connectivity, u"Reachability: Unknown \u2014 open the connection to measure"_s));

        const QUuid tab = QUuid::createUuid();
        RDPSession &engine = rdp.engine(tab, desk, 0);
        RDPConnectionConfig config;
        config.host = desk.host;
        engine.connect(config, QString());
        // The driver exists from the connect call on, so this is where the factory is known to
        // have run. Without the check the events below would go through a null pointer.
        QVERIFY(driver);
        driver->onEvent(RDPSessionEvent::of(RDPSessionEvent::Kind::connected));
        QVERIFY(shows(S::connectivity, u"State: Connected"_s));
        // Directly after connecting nothing has been measured, so latency and quality show a dash
        // and not a zero, which would look like an excellent line.
        QVERIFY(shows(S::connectivity, u"Latency: \u2014"_s));
        QVERIFY(shows(S::connectivity, u"Quality: \u2014"_s));
        // The driver merely holds the value; the engine fetches it at its tick, which is called by
        // hand here to avoid waiting for a timer. A round trip of 150 ms must be shown as such and
        // graded "Degraded".
        driver->rtt = 150;
        engine.metricsTick();
        QTRY_VERIFY(shows(S::connectivity, u"Latency: 150 ms"_s));
        QVERIFY(shows(S::connectivity, u"Quality: Degraded"_s));
        rig.navigation().setSelectedMonitoringSection(S::runtime);
        QVERIFY(shows(S::runtime, u"Resolution: 1920x1080"_s));
        // Compares with the time the engine itself recorded, so the test does not depend on the
        // moment it runs. The dereference is good only while connected: after the failure below
        // the same row must show a dash.
        QVERIFY(shows(S::runtime, u"Connected at: "_s + OBRETime::timeOfDayText(*engine.connectedAt())));

        driver->onEvent(RDPSessionEvent::reconnectingAt(2, 5));
        QTRY_VERIFY(shows(S::runtime, u"State: Reconnecting (2/5)"_s));
        driver->onEvent(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::authenticationFailure)));
        QTRY_VERIFY(shows(S::runtime, u"State: Failed \u2014 Authentication failed"_s));
        QVERIFY(shows(S::runtime, u"Connected at: \u2014"_s));
        rig.navigation().setSelectedMonitoringSection(S::connectivity);
        QVERIFY(shows(S::connectivity, u"State: Failed \u2014 Authentication failed"_s));

        // Ends the session and with it the live part of the page, which goes back to the text it
        // had before connecting. Neither the engine reference nor the driver pointer may be used
        // after this.
        rdp.closeSession(tab);
        QTRY_VERIFY(shows(S::connectivity, u"Reachability: Unknown \u2014 open the connection to measure"_s));
    }

    // Items expand to their message, source and sorted details; a fix is offered only
    // where something carries it out.
    void healthSheetShowsTheReportItemByItem()
    {
        int dismissed = 0;
        HealthCheckSheet sheet([&dismissed] { ++dismissed; });
        // No report and no check running: the sheet needs a title and a text of its own for this,
        // without a target's name.
        sheet.present(std::nullopt, false);
        QCOMPARE(sheet.titleText(), u"Health Check"_s);
        QCOMPARE(sheet.bodyLines(), QStringList{u"No report available."_s});
        // The close button: its "xmark" drawn as the header's other 10-point symbols are.
        auto *close = sheet.findChild<QToolButton *>();
        QVERIFY(close);
        QCOMPARE(close->iconSize(), QSize(12, 12));
        close->click();
        QCOMPARE(dismissed, 1);
        const HealthCheckReport report = fixtureReport();
        sheet.present(report, false);
        QCOMPARE(sheet.titleText(), u"Health Check: db01"_s);
        QVERIFY(sheet.showsBadge());
        // Sources belong to the opened part of an item, so none is listed while all items are
        // closed.
        QVERIFY(!sheet.bodyLines().contains(u"Source:"_s));
        sheet.setExpanded(report.checks[1].id, true);
        sheet.setExpanded(report.checks[2].id, true);
        const QStringList lines = sheet.bodyLines();
        const qsizetype alpha = lines.indexOf(u"Alpha:"_s);
        QVERIFY(alpha >= 0);
        // Takes the six texts from the first key on: three keys, each followed by its value. The
        // capital letter sorts first, then the small one, then the next word.
        QCOMPARE(lines.mid(alpha, 6), (QStringList{u"Alpha:"_s, u"0"_s, u"alpha:"_s, u"1"_s, u"beta:"_s, u"2"_s}));
        QVERIFY(sheet.findChildren<QPushButton *>(u"healthFix-openSFTP"_s).isEmpty());

        QList<HealthSuggestedFix> applied;
        // The first callback tells which fixes can be carried out and the second carries one out.
        // Until they are set no fix is offered, even on an opened item whose check suggests one,
        // as the check above this shows.
        sheet.setFixes({[](HealthSuggestedFix fix) { return fix == HealthSuggestedFix::openSFTP; },
                        [&applied](HealthSuggestedFix fix) { applied << fix; }});
        // Setting the fixes draws the items again, and the ones that were open must stay open; the
        // button looked up next exists only in an opened item.
        QVERIFY(sheet.isExpanded(report.checks[1].id));
        QVERIFY(sheet.findChild<QPushButton *>(u"healthFix-authenticateProd"_s) == nullptr);
        sheet.findChild<QPushButton *>(u"healthFix-openSFTP"_s)->click();
        QCOMPARE(applied, QList{HealthSuggestedFix::openSFTP});
        // Items, the status badge and the fix carry half-point outlines, not whole-pixel borders.
        const auto outline = [](const QWidget *widget, qreal opacity, qreal radius) {
            const HairlineOutline *drawn = HairlineOutline::of(widget);
            QColor expected(0x34, 0x37, 0x3F);
            expected.setAlphaF(float(opacity));
            return drawn && drawn->color() == expected && drawn->cornerRadius() == radius
                && !widget->styleSheet().contains(u"0.5px"_s);
        };
        for (const QWidget *item : sheet.findChildren<QWidget *>(u"healthItem"_s))
            QVERIFY(outline(item, 0.4, 5));
        QVERIFY(outline(sheet.findChild<QPushButton *>(u"healthFix-openSFTP"_s), 1, 4));
        const QWidget *badge = sheet.findChild<QWidget *>(u"healthStatusBadge"_s);
        QVERIFY(badge && HairlineOutline::of(badge) && HairlineOutline::of(badge)->cornerRadius() == 4);
        sheet.resize(460, 420);
        saveShot(sheet, u"monitoring-health-check-sheet"_s);

        // While a check runs the old report is passed along but only its target's name is used:
        // badge and items go, and a single text with the spinner takes their place.
        sheet.present(report, true);
        QCOMPARE(sheet.titleText(), u"Health Check: db01"_s);
        QVERIFY(!sheet.showsBadge());
        QCOMPARE(sheet.bodyLines(), QStringList{u"Checking\u2026"_s});
        // The usual 32-point spinner at 70 %.
        const QWidget *spinner = sheet.findChild<QWidget *>(u"healthCheckSpinner"_s);
        QVERIFY(spinner);
        QCOMPARE(spinner->size(), QSize(22, 22));
        saveShot(sheet, u"monitoring-health-check-sheet-running"_s);
        sheet.present(report, false);
        // Coming back from the running state the items start closed, unlike after setting the
        // fixes.
        QVERIFY(!sheet.isExpanded(report.checks[1].id));
    }

    // The long texts of real checks show whole at the sheet's narrowest and widest: a brief
    // that does not fit its row ends in "…" and keeps its start, never losing it on the left.
    void healthSheetTextsShowWhole()
    {
        HealthCheckReport report = fixtureReport();
        report.checks[0].message =
            u"Manual check required \u2014 use SSH to verify nc -z database-primary.internal.example.com 5432"_s;
        report.checks[1].message = u"SSH key authentication (ssh-agent / ~/.ssh/config) has not been tried yet \u2014 "
                                   "collect metrics to check it. OBRE does not store SSH passwords."_s;
        const QString longValue = u"/home/ops/.ssh/known_hosts.d/database-primary.internal.example.com-ed25519.pub"_s;
        // A value with no good place to break and far wider than the report, so its row has to
        // shorten it in the middle.
        report.checks[1].details.insert(u"keyFile"_s, longValue);
        QWidget window;
        window.resize(1000, 650);
        window.show();
        HealthCheckSheet sheet({}, &window);
        // Turns the dialog into an ordinary child of the window, so its size is the one the test
        // gives it and not one the window system or the dialog works out. Changing the flags hides
        // a widget in Qt, hence the explicit show in the loop.
        sheet.setWindowFlags(Qt::Widget);
        sheet.present(report, false);
        for (const HealthCheckItem &item : report.checks)
            sheet.setExpanded(item.id, true);
        // The narrowest and the widest sheet. The report's width must be the same in both; only
        // the margin to its sides differs.
        for (const int width : {380, 520}) {
            sheet.resize(width, 620);
            sheet.show();
            settleLayouts();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The report keeps to 350 points, centred, however wide the sheet.
            const auto *scroll = sheet.findChild<QScrollArea *>();
            QCOMPARE(scroll->width(), HealthCheckSheet::reportMaximumWidth);
            QVERIFY(qAbs(scroll->geometry().center().x() - sheet.rect().center().x()) <= 1);
            const QStringList clipped = clippedWidgets(sheet);
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u", "_s)));
            // A detail too long for its row keeps its start and its end.
            const auto *detail = [&]() -> const QLabel * {
                for (const QLabel *label : sheet.findChildren<QLabel *>(u"healthItemDetail"_s))
                    if (label->toolTip() == longValue)
                        return label;
                return nullptr;
            }();
            QVERIFY(detail);
            const QString shownValue = detail->text();
            QVERIFY2(detail->fontMetrics().horizontalAdvance(shownValue) <= detail->contentsRect().width(),
                     qPrintable(shownValue));
            // Its row keeps to the report's width, 10 points from its right edge, and the text
            // to the row's 30 points of right padding.
            const QWidget *row = detail->parentWidget();
            QVERIFY(row->mapTo(scroll->viewport(), QPoint(row->width(), 0)).x() <= scroll->viewport()->width() - 10);
            QVERIFY(detail->geometry().right() + 1 <= row->width() - 30);
            QVERIFY2(shownValue.startsWith(u"/home/"_s) && shownValue.endsWith(u".pub"_s)
                         && shownValue.contains(u'\u2026'),
                     qPrintable(shownValue));
            for (const QLabel *brief : sheet.findChildren<QLabel *>(u"healthItemBrief"_s)) {
                const QString shown = brief->text();
                QVERIFY2(brief->fontMetrics().horizontalAdvance(shown) <= brief->contentsRect().width(), qPrintable(shown));
                // Takes the ellipsis off, which is a single character, and requires the rest to be
                // the beginning of one of the messages. A text cut on its left, or in its middle,
                // has no message that starts like it.
                const QString start = shown.endsWith(u'\u2026') ? shown.chopped(1) : shown;
                QVERIFY2(std::any_of(report.checks.cbegin(), report.checks.cend(),
                                     [&](const HealthCheckItem &item) { return item.message.startsWith(start); }),
                         qPrintable(shown));
            }
            saveShot(sheet, u"monitoring-health-check-sheet-%1"_s.arg(width));
        }
    }

    // An opened row's details stand 2 points apart, and 4 below the source line.
    void healthSheetDetailsStandCloserThanTheSourceLine()
    {
        const HealthCheckReport report = fixtureReport();
        QWidget window;
        window.resize(1000, 650);
        HealthCheckSheet sheet({}, &window);
        sheet.setWindowFlags(Qt::Widget);
        sheet.present(report, false);
        sheet.setExpanded(report.checks[1].id, true);
        sheet.resize(460, 420);
        window.show();
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settleLayouts();
        // Finds a label by its exact text, upper and lower case included: "Alpha:" and "alpha:"
        // are two different rows here.
        const auto label = [&](const QString &text) -> const QLabel * {
            for (const QLabel *found : sheet.findChildren<QLabel *>())
                if (found->text() == text)
                    return found;
            return nullptr;
        };
        const QLabel *source = label(u"Source:"_s);
        const QLabel *first = label(u"Alpha:"_s);
        const QLabel *second = label(u"alpha:"_s);
        QVERIFY(source && first && second);
        // The labels sit in different containers, so their own y values cannot be compared. Mapped
        // to the sheet they share one origin.
        const auto top = [&](const QLabel *l) { return l->mapTo(&sheet, QPoint(0, 0)).y(); };
        QCOMPARE(first->height(), source->height());
        // The distance runs from the lower edge of one label, which is top plus height, to the top
        // of the next. The equal heights checked before this ensure that the difference is one of
        // spacing and not of taller labels.
        QCOMPARE(top(first) - (top(source) + source->height()), 4);
        QCOMPARE(top(second) - (top(first) + first->height()), 2);
    }

    // A check's title and its one-line message sit on the row's header button, yet draw in
    // their own colours (primary and secondary text), not in the button's text colour.
    void healthItemHeaderTextsKeepTheirColours()
    {
        const HealthCheckReport report = fixtureReport();
        QWidget window;
        window.resize(1000, 650);
        HealthCheckSheet sheet({}, &window);
        sheet.setWindowFlags(Qt::Widget);
        sheet.present(report, false);
        sheet.resize(460, 420);
        window.show();
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settleLayouts();
        const QImage shot = sheet.grab().toImage();
        // The brightest pixel of a label's glyphs is its text colour.
        const auto drawn = [&](const QLabel *label) {
            // A grab on a dense screen has more pixels than the sheet has units, so position and
            // size are multiplied by the picture's device pixel ratio.
            const QRect area(label->mapTo(&sheet, QPoint(0, 0)) * shot.devicePixelRatio(),
                             label->size() * shot.devicePixelRatio());
            QColor brightest(Qt::black);
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // Light text on a dark ground is blended towards the ground at the edges of
                    // its letters, so the pixel with the largest sum of the three channels comes
                    // closest to the true colour. The comparison still allows 8 steps per channel
                    // for thin strokes that never reach it fully.
                    if (c.red() + c.green() + c.blue() > brightest.red() + brightest.green() + brightest.blue())
                        brightest = c;
                }
            return brightest;
        };
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
        };
        // The first header belongs to the first check, whose title is looked for below by text.
        // The brief has an object name and is taken directly.
        const QPushButton *head = sheet.findChild<QPushButton *>(u"healthItemHeader"_s);
        QVERIFY(head);
        const QLabel *title = nullptr;
        for (const QLabel *label : head->findChildren<QLabel *>())
            if (label->text() == report.checks[0].title)
                title = label;
        const QLabel *brief = head->findChild<QLabel *>(u"healthItemBrief"_s);
        QVERIFY(title && brief);
        QVERIFY2(near(drawn(title), QColor(0xE8, 0xE8, 0xE8)), qPrintable(drawn(title).name()));
        QVERIFY2(near(drawn(brief), QColor(0xA0, 0xA0, 0xA0)), qPrintable(drawn(brief).name()));
    }

    // Opened rows make the sheet grow until every text of them shows without scrolling,
    // while it stays inside its 1000×650 window.
    void healthSheetGrowsWithItsOpenedRows()
    {
        HealthCheckReport report = fixtureReport();
        report.checks[1].message = u"SSH key authentication (ssh-agent / ~/.ssh/config) has not been tried yet \u2014 "
                                   "collect metrics to check it. OBRE does not store SSH passwords."_s;
        QWidget window;
        window.resize(1000, 650);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HealthCheckSheet sheet({}, &window);
        sheet.present(report, false);
        // open() shows the sheet as a dialog of the window and returns at once. exec() would block
        // here until someone closed it.
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The height with all items closed, kept as the measure for the growth that the opened
        // items must cause.
        const int closed = sheet.height();
        for (const HealthCheckItem &item : report.checks)
            sheet.setExpanded(item.id, true);
        const auto *scroll = sheet.findChild<QScrollArea *>();
        QVERIFY(scroll);
        // A scroll range of zero means that the whole report is in view. It is waited for because
        // the growth takes place over later layout passes.
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
        QVERIFY2(sheet.height() > closed, qPrintable(QString::number(sheet.height())));
        QVERIFY(sheet.height() <= window.height());
        // The window's inner area in screen coordinates, since the sheet as a window of its own
        // has its geometry there too.
        const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
        QVERIFY2(inside.contains(sheet.geometry()), qPrintable(u"%1,%2 %3x%4"_s.arg(sheet.x()).arg(sheet.y()).arg(sheet.width()).arg(sheet.height())));
        saveShot(sheet, u"monitoring-health-check-sheet-opened"_s);
        sheet.close();
    }

    // A busy many-core host passes 100 %: the figure is shown whole.
    void topProcessFiguresAreNeverCut()
    {
        // One figure with four digits before the point and one ordinary figure in the same table,
        // so the column must be wide enough for the larger. The check is for clipped widgets in
        // general, so a cut name would show as well.
        MonitoringProcessTable table({{u"gdb"_s, 1234.5}, {u"cc1plus"_s, 97.4}}, 5);
        table.resize(480, 120);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QCOMPARE(clippedWidgets(table), QStringList{});
    }

    // A command takes the rest of its row: whole where that is room enough, shortened in the
    // middle to the room left where it is not.
    void processCommandTakesTheRestOfTheRow()
    {
        ProcessUsageInfo java;
        java.pid = u"4242"_s;
        java.user = u"svc"_s;
        java.command = u"/usr/lib/jvm/java-17-openjdk-amd64/bin/java -Xmx4g -jar /opt/billing/billing-service.jar"_s;
        java.cpuPercent = 12.5;
        // The function returns a widget without a parent, so the pointer has to own it.
        std::unique_ptr<QWidget> table(processUsageTable({java}, u"CPU %"_s));
        // One width that is likely to hold the command and one that cannot. The branch below is
        // chosen by measuring, so the test holds with other fonts too.
        for (int width : {1200, 420}) {
            table->resize(width, table->sizeHint().height());
            table->show();
            QVERIFY(QTest::qWaitForWindowExposed(table.get()));
            settleLayouts();
            auto *cell = table->findChild<QLabel *>(u"processCommand"_s);
            QVERIFY(cell);
            // The room left for the command: the table's width less 12 on either side and less the
            // five fixed columns, 310 together. At 1200 this gives 1200 - 24 - 310 = 866 pixels,
            // at 420 it gives 86.
            const int room = width - 2 * 12 - (55 + 80 + 55 + 55 + 65);
            const int full = cell->fontMetrics().horizontalAdvance(java.command);
            const QString shown = cell->text();
            if (full <= room - 4) {
                QCOMPARE(shown, java.command);
            } else {
                QVERIFY2(shown.contains(u"\u2026"_s) && shown.startsWith(u"/usr"_s) && shown.endsWith(u".jar"_s),
                         qPrintable(shown));
                QVERIFY2(cell->fontMetrics().horizontalAdvance(shown) <= room + 1, qPrintable(shown));
            }
            QCOMPARE(cell->toolTip(), java.command);
        }
    }

    // The button shows the last status, a spinner while running, and takes no press then.
    void dashboardHealthCheckButtonFollowsTheCheck()
    {
        DashboardHealthCheckButton button;
        int presses = 0;
        connect(&button, &QAbstractButton::clicked, this, [&presses] { ++presses; });
        QCOMPARE(button.iconName(), u"stethoscope"_s);
        QCOMPARE(button.iconColor(), u"#6E6E6E"_s);
        button.click();
        QCOMPARE(presses, 1);
        // In the running state the same call to click must not count, so the number of presses
        // stays at one.
        button.setState(true, std::nullopt);
        button.click();
        QCOMPARE(presses, 1);
        button.setState(false, HealthStatus::warning);
        QCOMPARE(button.iconName(), u"exclamationmark.triangle.fill"_s);
        QCOMPARE(button.iconColor(), u"#F59E0B"_s);
        // An unknown status has no symbol of its own: the button goes back to the stethoscope it
        // had before the first check instead of keeping the warning.
        button.setState(false, HealthStatus::unknown);
        QCOMPARE(button.iconName(), u"stethoscope"_s);
        QCOMPARE(button.toolTip(), u"Run health diagnostics for this resource"_s);
        // The 10 pt icon gives way to the spinner's 12 pt frame; the text follows either 5 pt on.
        const int idleWidth = button.sizeHint().width();
        button.setState(true, HealthStatus::unknown);
        // Between the two states only the space for the symbol changes, so the width must grow by
        // 12 - 10 = 2 and by nothing else.
        QCOMPARE(button.sizeHint().width(), idleWidth + 2);
        button.setState(false, HealthStatus::unknown);

        // The pointer over it fades the fill from 60 % to full and the label from grey to white.
        button.resize(button.sizeHint());
        // Draws the button on a transparent ground, so that the opacity of its fill can be read
        // from the alpha channel.
        const auto drawn = [&button] {
            QImage image(button.size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            button.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        // Inside the border, left of the icon: the fill alone.
        const auto fill = [&](const QImage &image) { return image.pixelColor(3, button.height() / 2); };
        // The brightest text pixel (its small glyphs are a few steps darker than their colour).
        const auto label = [&](const QImage &image) {
            int brightest = 0;
            // Starts at column 25, past the symbol, and stops 8 columns before the end, ahead of
            // the border. The red channel is enough because both label colours are pure greys.
            for (int x = 25; x < image.width() - 8; ++x)
                for (int y = 0; y < image.height(); ++y)
                    brightest = std::max(brightest, image.pixelColor(x, y).red());
            return brightest;
        };
        const QImage before = drawn();
        saveShot(before.scaled(before.size() * 4), u"health-check-button"_s);
        // 60 % of 255 is 153. The colour is compared with a tolerance of one step per channel,
        // because values read back from a half-transparent pixel are rounded.
        QCOMPARE(fill(before).alpha(), qRound(255 * 0.6));
        const QColor panel(u"#191A1B"_s);
        QVERIFY2(qAbs(fill(before).red() - panel.red()) <= 1 && qAbs(fill(before).green() - panel.green()) <= 1
                     && qAbs(fill(before).blue() - panel.blue()) <= 1,
                 qPrintable(fill(before).name()));
        QVERIFY2(qAbs(label(before) - 0xA0) <= 8, qPrintable(QString::number(label(before))));
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(&button, &enter);
        // The fade runs over time, so the test waits for its end value before drawing. The picture
        // in between would match neither colour.
        QTRY_COMPARE(button.hover(), 1.0);
        const QImage hovered = drawn();
        QCOMPARE(fill(hovered).alpha(), 255);
        QVERIFY2(qAbs(label(hovered) - 0xE8) <= 8, qPrintable(QString::number(label(hovered))));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QTRY_COMPARE(button.hover(), 0.0);
        QCOMPARE(fill(drawn()).alpha(), qRound(255 * 0.6));

        // Hidden while hovered and shown again, it starts unhovered.
        button.show();
        QCoreApplication::sendEvent(&button, &enter);
        QTRY_COMPARE(button.hover(), 1.0);
        button.hide();
        button.show();
        // This comparison does not wait: a button that comes back must start unhovered at once,
        // without fading out first. Hiding sent it no leave event from this test, so it has to
        // reset itself.
        QCOMPARE(button.hover(), 0.0);
        QCOMPARE(fill(drawn()).alpha(), qRound(255 * 0.6));
    }

    // The host page's check leaves no audit record (only the dashboard's does), and its fixes
    // do what they say.
    void hostHealthCheckIsNotAuditedAndItsFixesWork()
    {
        MonitoringRig rig;
        const Session db = ssh(u"db01"_s, u"db01.example"_s);
        rig.setSessions({db});
        rig.state->openMonitoring(MonitoringTarget::host(db.id), S::overview);
        MonitoringHostView page(db, *rig.state, rig.stores());
        // Starts the check, which finishes on a later turn of the event loop. Hence the running
        // state, the disabled button and the sheet with its waiting text can all be checked right
        // after the call.
        page.runHealthCheck();
        QVERIFY(page.isRunningHealthCheck());
        QVERIFY(!page.healthButton()->isEnabled());
        QVERIFY(page.healthSheet());
        QCOMPARE(page.healthSheet()->bodyLines(), QStringList{u"Checking\u2026"_s});
        QTRY_VERIFY(page.healthReport().has_value());
        QVERIFY(page.healthButton()->isEnabled());
        // Lets events that are still queued run before the log is read, so a record written late
        // would be seen as well.
        QCoreApplication::processEvents();
        QStringList actions;
        for (const AuditEvent &event : rig.audit.recentEvents())
            actions << event.action;
        QVERIFY2(!actions.contains(u"health_check_started"_s) && !actions.contains(u"health_check_completed"_s),
                 qPrintable(actions.join(u", "_s)));

        // What can be offered depends on the session and the fix: opening SFTP fits an SSH host
        // but not a Local one, and PROD authentication is not offered on this page.
        QVERIFY(MonitoringHostView::offersFix(db, HealthSuggestedFix::openSFTP));
        QVERIFY(!MonitoringHostView::offersFix(db, HealthSuggestedFix::authenticateProd));
        QVERIFY(!MonitoringHostView::offersFix(makeSession(u"l"_s, SessionType::local), HealthSuggestedFix::openSFTP));
        const auto sftp =
            std::find_if(page.healthReport()->checks.cbegin(), page.healthReport()->checks.cend(),
                         [](const HealthCheckItem &i) { return i.suggestedFix == HealthSuggestedFix::openSFTP; });
        // Guards the iterator: the report must contain a check that suggests SFTP, which depends
        // on the state of the host in this rig.
        QVERIFY(sftp != page.healthReport()->checks.cend());
        // The button for a fix exists only in an opened item, so the item has to be expanded
        // before the button is looked up.
        page.healthSheet()->setExpanded(sftp->id, true);
        page.healthSheet()->findChild<QPushButton *>(u"healthFix-openSFTP"_s)->click();
        // Opening must produce a tab that is both of the SFTP kind and for this very host.
        QVERIFY(std::any_of(
            rig.state->tabs().activeTabs().cbegin(), rig.state->tabs().activeTabs().cend(),
            [&](const WorkspaceTab &tab) { return tab.kind() == TabKind::sftp && tab.session.id == db.id; }));
    }

    // "Refresh" takes no press while the host's metrics are being probed. A health check goes
    // on when its sheet is closed: the report is kept without a sheet, and the next check
    // clears it first.
    void hostHeaderButtonsFollowTheirWork()
    {
        MonitoringRig rig;
        const Session db = ssh(u"db01"_s, u"db01.example"_s);
        rig.setSessions({db});
        MonitoringHostView page(db, *rig.state, rig.stores());
        QVERIFY(page.refreshButton()->isEnabled());
        // Puts the host into the probing state by hand, without a process, and the new reading
        // after it ends that state again. The button has to follow both through the metrics store.
        rig.metrics.seed(db.id, MetricsProbeState::plain(MetricsProbeState::Plain::probing), std::nullopt);
        QTRY_VERIFY(!page.refreshButton()->isEnabled());
        rig.seedReading(db, 20);
        QTRY_VERIFY(page.refreshButton()->isEnabled());

        page.runHealthCheck();
        QVERIFY(page.isShowingHealthCheck());
        // reject is called through the QDialog base, as the dialog's own closing would. It must
        // remove the sheet but leave the check running, which the disabled button shows.
        static_cast<QDialog *>(page.healthSheet())->reject(); // the close button
        QVERIFY(!page.isShowingHealthCheck());
        QVERIFY(!page.healthButton()->isEnabled());
        QTRY_VERIFY(page.healthReport().has_value());
        QVERIFY(page.healthButton()->isEnabled());
        QVERIFY(!page.isShowingHealthCheck());
        // The arriving report must not bring back the sheet the user has closed.
        QVERIFY(!page.healthSheet());
        page.runHealthCheck();
        // The old report is dropped when the new check starts, not when it ends; otherwise the
        // wait below would be satisfied at once by the earlier result.
        QVERIFY(!page.healthReport().has_value());
        QVERIFY(page.isRunningHealthCheck());
        QTRY_VERIFY(page.healthReport().has_value());
    }

    // The two header buttons sit in a group of their own, 6 points apart, not at the header
    // row's wider spacing.
    void hostHeaderButtonsStandTogether()
    {
        MonitoringRig rig;
        const Session db = ssh(u"db01"_s, u"db01.example"_s);
        rig.setSessions({db});
        MonitoringHostView page(db, *rig.state, rig.stores());
        page.resize(1000, 650);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The distance is counted from the column after the refresh button's last one to the
        // health button's first. Both share a parent, so their x values can be compared directly.
        QCOMPARE(page.healthButton()->x() - (page.refreshButton()->geometry().right() + 1), 6);
        saveShot(page, u"monitoring-host-page"_s);
    }

    // The connection line names the inventory's age only once an inventory is known.
    void hostHeaderTellsTheInventoryAge()
    {
        MonitoringRig rig;
        const Session db = ssh(u"db01"_s, u"db01.example"_s);
        rig.setSessions({db});
        MonitoringHostView page(db, *rig.state, rig.stores());
        auto *age = page.header()->findChild<QLabel *>(u"hostInventoryAge"_s);
        QVERIFY(age);
        // The whole group around the age is hidden, not the label alone, so its companions do not
        // stay behind without a text.
        QVERIFY(age->parentWidget()->isHidden());
        HostInventory inventory;
        inventory.id = db.id;
        // 2 hours and 50 minutes ago. The text must read "2h", so full hours are counted and the
        // rest is dropped; rounding would give 3.
        inventory.probedAt = QDateTime::currentDateTimeUtc().addSecs(-(2 * 3600 + 50 * 60));
        rig.harness.hostInventory.setInventory(db.id, inventory);
        QTRY_VERIFY(!age->parentWidget()->isHidden());
        QCOMPARE(age->text(), u"Inventory 2h ago"_s);
    }

    // Every page fits the content area of a small window (900×500 less the sidebar) and a
    // narrower one: cards, charts, tabs and header texts reflow inside what shows, never cut
    // at the right edge.
    void pagesFitANarrowWidth_data()
    {
        // Four pages at two widths make eight rows, named for instance "host at 440", which is how
        // a failure is reported.
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("width");
        for (const char *page : {"overview", "host", "tunnel", "rdp"})
            for (int width : {620, 440})
                QTest::addRow("%s at %d", page, width) << QString::fromLatin1(page) << width;
    }
    void pagesFitANarrowWidth()
    {
        QFETCH(QString, page);
        QFETCH(int, width);
        MonitoringRig rig;
        // Long but plausible names in the host, the desktop and the tunnel, so the texts have to
        // wrap or shorten at both widths.
        Session host = ssh(u"build-runner-eu-west-01"_s, u"build-runner-eu-west-01.internal.example"_s, 2222);
        host.username = u"deploy"_s;
        Session desk = makeSession(u"finance-desktop"_s, SessionType::rdp, u"finance-desktop.corp.example"_s);
        desk.port = 3389;
        TunnelConfig db = tunnel(u"postgres-primary"_s, u"15432"_s, false);
        db.destinationAddress = u"postgres-primary.db.internal.example"_s;
        rig.setSessions({host, ssh(u"calm"_s, u"calm.example"_s), desk});
        rig.harness.tunnels.setTunnels({db, tunnel(QString(), u"9090"_s, false)});
        seedProbedHost(rig, host);
        // The window's content area holds the page at its own size, whatever the page asks for.
        QWidget area;
        area.resize(width, 420);
        QWidget *shown = nullptr;
        if (page == u"overview"_s) {
            shown = new MonitoringGlobalView(*rig.state, rig.stores(), &area);
        } else if (page == u"host"_s) {
            shown = new MonitoringHostView(host, *rig.state, rig.stores(), &area);
        } else if (page == u"tunnel"_s) {
            // Gives the tunnel page an active lifecycle state, so its row of tabs and details is
            // measured with the state known.
            rig.harness.tunnelManager.lifecycleStates.insert(db.id, TunnelLifecycleState::active());
            shown = new MonitoringTunnelContentView(db, *rig.state, rig.stores(), &area);
        } else {
            shown = new MonitoringRDPContentView(desk, *rig.state, rig.stores(), &area);
        }
        shown->setGeometry(area.rect());
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // The charts may be built after the page is shown, and measuring before that would miss
        // the widest parts of the host page.
        if (page == u"host"_s)
            QTRY_VERIFY(shown->findChild<QWidget *>(u"hostChart-disk"_s));
        settleLayouts();
        saveShot(area, u"monitoring-%1-%2"_s.arg(page).arg(width));
        // A page scrolls as far as its content reaches, no further.
        for (const QScrollArea *scroll : shown->findChildren<QScrollArea *>()) {
            // Skips areas whose content has no height that depends on its width, since the formula
            // below does not apply to them.
            const QWidget *content = scroll->widget();
            if (!content->layout() || !content->layout()->hasHeightForWidth())
                continue;
            // For the rest the scroll range must be the height the content needs at its present
            // width, less the part in view, and not below zero: 900 needed with 420 in view gives
            // 480. A larger range would let the page scroll into nothing.
            QCOMPARE(scroll->verticalScrollBar()->maximum(),
                     std::max(0, content->heightForWidth(content->width()) - scroll->viewport()->height()));
        }
        auto *bar = shown->findChild<MonitoringTabBar *>();
        // The tab bar is exempt from the check on the right edge because its tabs run on beyond it
        // and are reached by scrolling. The checks on the bar itself follow below.
        const QStringList past = widgetsPastRightEdge(area, bar ? QList<const QWidget *>{bar} : QList<const QWidget *>{});
        QVERIFY2(past.isEmpty(), qPrintable(past.join(u", "_s)));
        const QStringList clipped = clippedWidgets(area);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u", "_s)));

        // The tabs stay on one line that scrolls sideways: the open tab is always in sight,
        // choosing the last one brings it in, and the wheel moves along them.
        const auto inSight = [bar](MonitoringSection section) {
            const QPushButton *tab = bar->tab(section);
            return bar->viewport()->rect().contains(QRect(tab->mapTo(bar->viewport(), QPoint()), tab->size()));
        };
        // A page without tabs is done at this point, and the checks below may rely on the bar.
        if (!bar)
            return;
        // Each tab keeps 5 pt between its symbol and its title, and its insets around both.
        for (MonitoringSection section : allMonitoringSections)
            if (const MonitoringTabButton *tab = bar->tab(section)) {
                QCOMPARE(tab->titleRect().left() - tab->iconRect().right() - 1, 5);
                QCOMPARE(tab->iconRect().left(), 12);
                QCOMPARE(tab->width() - tab->titleRect().right() - 1, 12);
                QVERIFY(tab->height() >= tab->fontMetrics().height() + 12);
            }
        QVERIFY(inSight(bar->selected()));
        MonitoringSection last = bar->selected();
        for (MonitoringSection section : allMonitoringSections)
            if (QPushButton *tab = bar->tab(section)) {
                // All tabs must share the line of the selected one. While checking that, the loop
                // finds the tab furthest to the right by its x, so the last tab is known whatever
                // sections this page has.
                QCOMPARE(tab->y(), bar->tab(bar->selected())->y());
                if (tab->x() > bar->tab(last)->x())
                    last = section;
            }
        rig.navigation().setSelectedMonitoringSection(last);
        QTRY_VERIFY(inSight(last));
        // At the wider size the first tab may still be in view with the last one chosen, and then
        // there is nothing to scroll back.
        if (!inSight(S::overview)) {
            // One notch of an ordinary vertical wheel, turned away from the user, which must move
            // the tabs back towards the first. The loop is limited to 20 notches so that a bar
            // which does not react fails the check after it instead of running for ever.
            QWheelEvent wheel(QPointF(10, 10), bar->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            for (int turns = 0; turns < 20 && !inSight(S::overview); ++turns)
                QCoreApplication::sendEvent(bar->viewport(), &wheel);
            QVERIFY(inSight(S::overview));
        }
    }

    // The overview's shortcuts: terminal and files by session type, then only the first two
    // runbooks pinned to the host, each opening its own project.
    void hostShortcutsOpenTheFirstTwoPinnedRunbooks()
    {
        HostOverviewInputs inputs;
        inputs.session = makeSession(u"web"_s, SessionType::ssh);
        const QUuid deploy = QUuid::createUuid();
        const QUuid rotate = QUuid::createUuid();
        // Three runbooks, one more than are offered. The third has no entry in the expected
        // labels, and the two shown keep the order given here.
        inputs.runbooks = {{deploy, u"Deploy"_s}, {rotate, u"Rotate keys"_s}, {QUuid::createUuid(), u"Drain"_s}};
        QList<QUuid> opened;
        HostOverviewActions actions;
        actions.openRunbook = [&](const QUuid &id) { opened << id; };
        const QList<MonitoringAction> shown = hostActions(inputs, actions);
        QStringList labels;
        for (const MonitoringAction &action : shown)
            labels << action.label;
        QCOMPARE(labels, (QStringList{u"Open Terminal"_s, u"Open Files"_s, u"Open Runbook \u00B7 Deploy"_s,
                                      u"Open Runbook \u00B7 Rotate keys"_s}));
        // The action's id is built from the runbook's own id in capitals and without braces, so
        // two runbooks with the same title would still be told apart.
        QCOMPARE(shown.at(3).id, u"runbook-"_s + rotate.toString(QUuid::WithoutBraces).toUpper());
        // Runs the second runbook's action. The list must then hold the id of that one, which
        // would fail if the actions had all captured the same runbook.
        shown.at(3).run();
        QCOMPARE(opened, QList<QUuid>{rotate});
    }

    // Five issues of the host are five rows; a sixth adds the centred "View all issues →" under
    // them, and the issues action counts all six.
    void hostIssuesShowFiveRowsThenTheLink()
    {
        HostOverviewInputs inputs;
        inputs.session = makeSession(u"web"_s, SessionType::ssh);
        for (int i = 0; i < 5; ++i)
            inputs.issues << issueFor(inputs.session.id, IssueSeverity::warning, u"issue %1"_s.arg(i));
        // Returns the link or null, so one helper serves both the case that must have it and the
        // case that must not.
        const auto linkOf = [](const QWidget &overview) -> QPushButton * {
            for (QPushButton *button : overview.findChildren<QPushButton *>())
                if (button->text() == u"View all issues \u2192"_s)
                    return button;
            return nullptr;
        };
        // The overview comes back without a parent and is owned by this pointer.
        std::unique_ptr<QWidget> five(makeHostOverview(inputs, {}));
        QCOMPARE(five->findChildren<MonitoringIssueRow *>().size(), 5);
        QVERIFY(!linkOf(*five));

        inputs.issues << issueFor(inputs.session.id, IssueSeverity::info, u"issue 5"_s);
        std::unique_ptr<QWidget> six(makeHostOverview(inputs, {}));
        six->resize(700, 1400);
        six->show();
        QVERIFY(QTest::qWaitForWindowExposed(six.get()));
        // Still five rows with six issues: the sixth is not listed, only announced by the link and
        // counted by the action.
        QCOMPARE(six->findChildren<MonitoringIssueRow *>().size(), 5);
        QPushButton *link = linkOf(*six);
        QVERIFY(link);
        const MonitoringIssueRow *row = six->findChildren<MonitoringIssueRow *>().first();
        // The centres are mapped to the overview because row and link have different parents. One
        // pixel of difference is allowed, as an odd and an even width cannot share a centre.
        const int rowCentre = row->mapTo(six.get(), row->rect().center()).x();
        QVERIFY2(std::abs(link->mapTo(six.get(), link->rect().center()).x() - rowCentre) <= 1,
                 "the link sits centred under the rows");
        // The issues action stands third, after terminal and files. In the runbook test above that
        // place goes to the first runbook, since there are no issues there.
        QCOMPARE(hostActions(inputs, {}).at(2).label, u"View Issues (6)"_s);
    }

    // A GPU detail longer than the card is cut on its one line and keeps 8 clear before the
    // chevron.
    void gpuCardDetailStopsBeforeTheChevron()
    {
        HostOverviewInputs inputs;
        inputs.session = makeSession(u"gpu"_s, SessionType::ssh);
        HostRuntimeMetrics metrics;
        metrics.sessionId = inputs.session.id;
        // The resource text repeated six times is far wider than a card in a page of 420 pixels.
        metrics.gpuInfo.value = GpuInfo::K8sOnly{u"nvidia.com/gpu: 8, amd.com/gpu: 4, "_s.repeated(6)};
        inputs.readings.metrics = metrics;
        std::unique_ptr<QWidget> overview(makeHostOverview(inputs, {}));
        overview->resize(420, 900);
        overview->show();
        QVERIFY(QTest::qWaitForWindowExposed(overview.get()));
        auto *card = overview->findChild<QWidget *>(u"hostGpuCard"_s);
        QVERIFY(card);
        const QImage image = card->grab().toImage();
        const QColor ground(MonitoringColors::panel);
        // The chevron's left edge, worked out from the card's right padding of 14 and the symbol's
        // width of 10.
        const int chevronLeft = card->width() - 14 - 10;
        // Looks at the 8 columns before the chevron, without the outer 10 lines where the border
        // and the round corners are, and accepts nothing but the card's ground. The coordinates
        // are scaled to the picture, which may be denser than the card.
        for (int x = chevronLeft - 8; x < chevronLeft; ++x)
            for (int y = 10; y < card->height() - 10; ++y)
                QVERIFY2(image.pixelColor(x * image.width() / card->width(), y * image.height() / card->height()) == ground,
                         qPrintable(u"ink at %1,%2"_s.arg(x).arg(y)));
    }

    // The header's top edge carries the environment's colour, stronger for a PROD host.
    void hostHeaderBarShowsTheEnvironment()
    {
        MonitoringRig rig;
        Session prod = ssh(u"db01"_s, u"db01.example"_s);
        prod.environment = EnvironmentID::prod;
        const Session dev = ssh(u"web01"_s, u"web01.example"_s);
        const Session laptop = makeSession(u"laptop"_s, SessionType::local);
        rig.setSessions({prod, dev, laptop});
        const struct {
            Session session;
            double opacity;
        } cases[] = {{prod, 0.9}, {dev, 0.6}, {laptop, 0.6}};
        for (const auto &c : cases) {
            MonitoringHostView page(c.session, *rig.state, rig.stores());
            page.resize(800, 400);
            QWidget *header = page.header();
            header->resize(800, header->sizeHint().height());
            const QImage shot = header->grab().toImage();
            QColor accent(c.session.environmentColorHex());
            const QColor panel(u"#191A1B"_s);
            // The colour expected when the environment's colour lies over the panel at the given
            // opacity, for one channel. With 200 over 25 at 0.6 it is 120 + 10 = 130.
            const auto mix = [&](int a, int b) { return qRound(a * c.opacity + b * (1 - c.opacity)); };
            const QColor top = shot.pixelColor(10, 0);
            QVERIFY2(qAbs(top.red() - mix(accent.red(), panel.red())) <= 2 &&
                         qAbs(top.green() - mix(accent.green(), panel.green())) <= 2 &&
                         qAbs(top.blue() - mix(accent.blue(), panel.blue())) <= 2,
                     qPrintable(c.session.name + u" "_s + top.name()));
            // Three lines down the plain panel must show again, so the coloured edge is a thin bar
            // and does not tint the whole header.
            QCOMPARE(shot.pixelColor(10, 3), panel);
        }
        MonitoringHostView local(laptop, *rig.state, rig.stores());
        auto *pill = local.findChild<QLabel *>(u"hostEnvPill"_s);
        QVERIFY(pill);
        QCOMPARE(pill->text(), u"LOCAL"_s);
        // The dashboards' own pill, in the grey of a Local session.
        QCOMPARE(pill->property("pillColor").toString(), u"#8E8E93"_s);
        QCOMPARE(pill->palette().color(QPalette::WindowText), QColor(u"#8E8E93"_s));
    }

    // New PROD access probes a PROD host again only while its page is on screen.
    // The host page's processes section asks for the CPU drill-down when it comes on screen;
    // a failure then stays with "Retry" instead of being probed again by the next redraw.
    void hostProcessesFailureWaitsForRetry()
    {
        MonitoringRig rig;
        test::RefusingLoopbackPort refusing;
        // The host is this machine at a port that refuses connections, so the probe fails without
        // depending on a network.
        const Session host = ssh(u"db01"_s, u"127.0.0.1"_s, refusing.port());
        rig.setSessions({host});
        HostProbeEnvironment env;
        // With these options ssh reads no configuration of the user's and asks no key agent, so
        // the result does not vary with the machine the test runs on.
        env.leadingOptions = {u"-F"_s, u"/dev/null"_s, u"-o"_s, u"IdentityAgent=none"_s};
        DashboardDrilldownService drilldowns(env);
        MonitoringStores stores = rig.stores();
        stores.drilldowns = &drilldowns;
        const QString key = DashboardDrilldownService::stateKey(host, DashboardDrilldownKind::cpu);
        int probesStarted = 0;
        bool wasProbing = false;
        // Counts beginnings and not signals. The signal can come several times during one probe,
        // so only a change from not probing to probing adds one: the sequence probing, probing,
        // failed, probing makes 2.
        connect(&drilldowns, &DashboardDrilldownService::sectionsChanged, this, [&] {
            const bool probing = drilldowns.probeStates().value(key).is(DrilldownState::Plain::probing);
            probesStarted += probing && !wasProbing;
            wasProbing = probing;
        });
        // Set before the page is built, so the processes section is the one that comes on screen
        // and its request for the list starts by itself.
        rig.navigation().setSelectedMonitoringSection(S::processes);
        MonitoringHostView page(host, *rig.state, stores);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.findChild<QPushButton *>(u"processesRetry"_s), 60000);
        // The failure must have been reached with a single probe. A page that asked again at each
        // redraw would already have counted more by now.
        QCOMPARE(probesStarted, 1);
        page.findChild<QPushButton *>(u"processesRetry"_s)->click();
        // Both conditions are needed: the button alone could be the one from before the click, and
        // the count alone would let the test end while the second probe is running.
        QTRY_VERIFY_WITH_TIMEOUT(probesStarted == 2 && page.findChild<QPushButton *>(u"processesRetry"_s), 60000);
    }

    void prodAccessReprobesTheShownProdHost()
    {
        MonitoringRig rig;
        Session prod = ssh(u"db01"_s, u"127.0.0.1"_s, test::freeLoopbackPort()); // the probe fails at once
        prod.environment = EnvironmentID::prod;
        rig.setSessions({prod});
        ProdAccessState prodAccess(true);
        MonitoringStores stores = rig.stores();
        stores.prodAccess = &prodAccess;
        HostInventoryService &inventories = rig.harness.hostInventory;
        // Puts in an inventory as if the host had been probed just now. It is used twice, because
        // the probes of the shown page may have removed or replaced the first one.
        const auto seed = [&] {
            HostInventory inventory;
            inventory.id = prod.id;
            inventory.probedAt = QDateTime::currentDateTimeUtc();
            inventories.setInventory(prod.id, inventory);
        };
        seed();
        MonitoringHostView page(prod, *rig.state, stores);
        // The page exists but has not been shown. The inventory must survive the signal, so the
        // page may react only once it is on screen.
        emit prodAccess.authGenerationChanged();
        QVERIFY(inventories.inventories().contains(prod.id));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Showing the page may start probes of its own. They have to end first; otherwise one
        // could alter the inventory seeded below and blur what the signal did.
        QTRY_VERIFY_WITH_TIMEOUT(!inventories.isProbing(prod.id) && rig.metrics.inFlight().isEmpty(), 60000);
        seed();
        emit prodAccess.authGenerationChanged();
        // The old inventory must be gone as soon as the signal returns, which shows that the
        // reaction drops it and does not wait for the new probe's result.
        QVERIFY(!inventories.inventories().contains(prod.id));
        QTRY_VERIFY_WITH_TIMEOUT(!inventories.isProbing(prod.id) && rig.metrics.inFlight().isEmpty(), 60000);

        // A DEV host keeps its readings whatever happens to PROD access.
        Session dev = ssh(u"web01"_s, u"127.0.0.1"_s, test::freeLoopbackPort());
        dev.environment = EnvironmentID::dev;
        rig.setSessions({prod, dev});
        HostInventory devInventory;
        devInventory.id = dev.id;
        devInventory.probedAt = QDateTime::currentDateTimeUtc();
        inventories.setInventory(dev.id, devInventory);
        // Hides the PROD page so that it takes no part in the signal below and the DEV page alone
        // is tested.
        page.hide();
        MonitoringHostView devPage(dev, *rig.state, stores);
        devPage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&devPage));
        QTRY_VERIFY_WITH_TIMEOUT(rig.metrics.inFlight().isEmpty(), 60000);
        emit prodAccess.authGenerationChanged();
        QVERIFY(inventories.inventories().contains(dev.id));
        QVERIFY(!inventories.isProbing(dev.id));
    }

    // A Local session says what it cannot show instead of loading for ever.
    // A host that does not answer: the processes body shows the failure and "Retry" and keeps
    // them while the page is drawn again; "Retry" brings the loading view back at once.
    void processesFailureStaysUntilRetry()
    {
        MonitoringRig rig;
        DashboardDrilldownService drilldowns{HostProbeEnvironment{}};
        // Here the drill-down service is part of a second state's services and not swapped into
        // the stores, so the page and the state it belongs to see the same one. The service is
        // declared first and so outlives that state.
        AppStateServices services = rig.harness.services();
        services.issues = &rig.issues;
        services.hostMetrics = &rig.metrics;
        services.drilldowns = &drilldowns;
        AppState state(services);
        const Session host = ssh(u"web"_s, u"127.0.0.1"_s);
        state.inventory().setSessions({host});
        state.openMonitoring(MonitoringTarget::host(host.id), S::processes);
        MonitoringHostView page(host, state, MonitoringStores::of(state.services()));
        QVERIFY(labelTexts(*page.sectionWidget()).contains(u"Fetching process list\u2026"_s));
        // Looks the button up through the section's present widget each time, because a redraw may
        // have replaced both.
        const auto retry = [&page] { return page.sectionWidget()->findChild<QPushButton *>(u"processesRetry"_s); };
        QTRY_VERIFY_WITH_TIMEOUT(retry(), 60000);
        // Other stores publishing draw the page again; the failure stays, no probe starts.
        rig.seedReading(host, 12);
        QCoreApplication::processEvents();
        // The service is asked as well as the page: the button could remain while a new probe had
        // started behind it.
        QVERIFY(std::holds_alternative<DrilldownState::Failed>(drilldowns.state(host, DashboardDrilldownKind::cpu).value));
        QVERIFY(retry());
        retry()->click();
        // The probe must be under way when click returns. The page follows on a later turn, which
        // the loop below provides.
        QVERIFY(drilldowns.state(host, DashboardDrilldownKind::cpu).is(DrilldownState::Plain::probing));
        // The page draws again on the loop's next turn; the probe's end reaches it through its
        // pipes, which wait here, so a refused ssh cannot end the probe before it is drawn.
        const auto loading = [&page] {
            return labelTexts(*page.sectionWidget()).contains(u"Fetching process list\u2026"_s);
        };
        // Ten turns at most, and it stops as soon as the loading text appears. If it does not, the
        // check after the loop fails instead of hanging.
        for (int turn = 0; turn < 10 && !loading(); ++turn)
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        QVERIFY(loading());
        QTRY_VERIFY_WITH_TIMEOUT(retry(), 60000);
    }

    void localHostSaysWhatIsNotAvailable()
    {
        MonitoringRig rig;
        const Session laptop = makeSession(u"laptop"_s, SessionType::local);
        rig.setSessions({laptop});
        // Opens the Local session at a section that has nothing to offer for it. The page must
        // keep the section and say so, since a wait for a process list would have no end.
        rig.state->openMonitoring(MonitoringTarget::host(laptop.id), S::processes);
        MonitoringHostView page(laptop, *rig.state, rig.stores());
        QVERIFY(labelTexts(*page.sectionWidget()).contains(u"Process lists are not available for this session."_s));
        rig.navigation().setSelectedMonitoringSection(S::raw);
        // The raw section may have no button, so there is nothing to press that could start a
        // probe of this host.
        QVERIFY(page.sectionWidget()->findChildren<QPushButton *>().isEmpty());
        rig.navigation().setSelectedMonitoringSection(S::overview);
        const QStringList overview = labelTexts(*page.sectionWidget());
        QVERIFY(overview.contains(u"No active issues"_s));
        // No history charts that would wait for readings that never come.
        QVERIFY(!overview.contains(u"Collecting metrics…"_s));
        QVERIFY(!page.sectionWidget()->findChild<QWidget *>(u"hostChart-cpu"_s));
        // The Local host's overview keeps the terminal but not the files action. This is the same
        // rule by session type that leaves out the SFTP fix for a Local session.
        QStringList actions;
        for (QPushButton *button : page.sectionWidget()->findChildren<QPushButton *>())
            actions << button->text();
        QVERIFY(actions.contains(u"Open Terminal"_s));
        QVERIFY(!actions.contains(u"Open Files"_s));
    }
};

// Registers the class with the test program. The include after it brings in the code moc generates
// for the Q_OBJECT class above, which is needed at this place because the class is declared in a
// source file and not in a header.
OBRE_TEST(MonitoringWorkspaceViewsTest)
#include "MonitoringWorkspaceViewsTest.moc"
