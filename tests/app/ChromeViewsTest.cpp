#include "AppTestSupport.h"
#include "ConsoleLines.h"
#include "DiagnosticCapture.h"
#include "TestRegistry.h"
#include "app/ui/ContentView.h"
#include "modules/ui/NeighbourPlaceholder.h"
#include "app/ui/chrome/ActivityRail.h"
#include "monitoring/IssuesStore.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/ui/dashboard/HostDashboardWorkspaceView.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "app/ui/chrome/AppTitleBar.h"
#include "platform/ui/HoverHighlight.h"
#include "app/ui/chrome/SidebarHeaderTools.h"
#include "model/ConnectivityRegistry.h"
#include "platform/ui/Symbols.h"
#include "app/ui/chrome/UtilButton.h"
#include "app/ui/chrome/WindowDrag.h"
#include "console/AppLogger.h"
#include "core/SidebarPerfTrace.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "model/TunnelsStore.h"
#include "tunnels/TunnelPresetStore.h"
#include "tunnels/ui/TunnelWizardView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QMouseEvent>
#include <QPushButton>
#include "runbooks/ui/RunbookBottomPanel.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

using namespace obre;

namespace {

std::unique_ptr<ContentView> makeView()
{
    auto view = std::make_unique<ContentView>(apptest::makeAppState(), nullptr, ContentView::Options{});
    view->resize(1400, 860);
    view->show();
    return view;
}

RailItemButton *railButton(ContentView &view, const QString &tooltip)
{
    for (RailItemButton *button : view.findChild<ActivityRail *>()->buttons())
        if (button->item().tooltip == tooltip)
            return button;
    return nullptr;
}

// Counts the presses and moves that reach it.
class MouseRecorder : public QWidget {
public:
    int presses = 0;
    int moves = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseMoveEvent(QMouseEvent *) override { ++moves; }
};

} // namespace

// The window's own chrome, in a real content view: the rail, the title bar and its tools,
// the drag zones, the hover highlight and the files workspace.
class ChromeViewsTest : public QObject {
    Q_OBJECT
private slots:
    // "Open Dashboard" makes one tab per host; its view and the tab keep the same section,
    // and "Issues" switches the window to its issues list.
    void hostDashboardTabFollowsTheWindow()
    {
        QTemporaryDir dir;
        HostInventoryService inventory(dir.filePath("inventory.json"));
        HostMetricsService metrics(HostProbeEnvironment{});
        Session host;
        host.type = SessionType::ssh;
        host.name = "db-01";
        // Loopback on a port nothing listens on: a probe the dashboard starts fails at once.
        host.host = "127.0.0.1";
        host.port = 1;
        host.username = "ops";
        host.environment = EnvironmentID::prod;
        // Fresh data: coming on screen asks for nothing.
        HostInventory inv;
        inv.id = host.id;
        inv.osFamily = HostOSFamily::linux;
        inv.distro = "Ubuntu 24.04";
        inv.probedAt = QDateTime::currentDateTimeUtc().addSecs(-300);
        inventory.setInventory(host.id, inv);
        HostRuntimeMetrics reading;
        reading.sessionId = host.id;
        reading.cpuUsagePercent = 42;
        reading.collectedAt = QDateTime::currentDateTimeUtc();
        metrics.seed(host.id, MetricsProbeState::available(reading), std::nullopt);

        AppStateServices services = apptest::services();
        services.hostInventory = &inventory;
        services.hostMetrics = &metrics;
        ContentView view(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        view.resize(1400, 860);
        view.show();
        AppState &state = view.appState();
        state.openHostDashboard(host, DashboardSection::raw);
        state.openHostDashboard(host, DashboardSection::raw);
        int dashboards = 0;
        for (const WorkspaceTab &tab : state.tabs().activeTabs())
            dashboards += tab.holds<DashboardTabData>();
        QCOMPARE(dashboards, 1);
        const QUuid tabId = *state.tabs().selectedTabId();
        HostDashboardWorkspaceView *dashboard = nullptr;
        QTRY_VERIFY((dashboard = view.findChild<HostDashboardWorkspaceView *>()));
        QCOMPARE(dashboard->section(), DashboardSection::raw);
        QTRY_COMPARE(dashboard->statusText(), QString("Probed 5m ago \u00B7 Metrics just now"));

        dashboard->findChild<QPushButton *>("sectionTab-cpu")->click();
        const auto storedSection = [&] {
            const WorkspaceTab *tab = state.tabs().tab(tabId);
            return tab ? std::get<DashboardTabData>(tab->data).section : DashboardSection::overview;
        };
        QCOMPARE(storedSection(), DashboardSection::cpu);
        state.tabs().setDashboardSection(DashboardSection::overview, tabId);
        QCOMPARE(dashboard->section(), DashboardSection::overview);
        QCoreApplication::sendPostedEvents();
        if (const QString shots = qEnvironmentVariable("OBRE_SHOTS_DIR"); !shots.isEmpty())
            view.grab().save(shots + "/window-dashboard.png");

        dashboard->findChild<QPushButton *>("Issues")->click();
        QCOMPARE(state.navigation().sidebarSection(), SidebarSection::issues);
        QCOMPARE(dashboard->section(), DashboardSection::overview);

        // A rename and a move reach the open dashboard at once, section and all.
        const auto header = [&](const char *name) { return dashboard->findChild<QLabel *>(name)->text(); };
        QCOMPARE(header("dashboardTitle"), QString("db-01"));
        QCOMPARE(header("DashboardEnvPill"), QString("PROD"));
        dashboard->findChild<QPushButton *>("sectionTab-cpu")->click();
        Session edited = host;
        edited.name = "db-02";
        edited.environment = EnvironmentID::dev;
        state.tabs().followSession(edited);
        QCOMPARE(header("dashboardTitle"), QString("db-02"));
        QCOMPARE(header("DashboardEnvPill"), QString("DEV"));
        QCOMPARE(header("dashboardConnection"), host.connectionLabel());
        QCOMPARE(dashboard->section(), DashboardSection::cpu);
        QCOMPARE(view.findChildren<HostDashboardWorkspaceView *>().size(), 1);
    }

    // The smallest window: title bar, rail, sidebar and the tab strip fit, and the keyboard
    // walks through the window's controls without leaving it.
    void smallestWindowStaysUsableFromTheKeyboard()
    {
        auto view = makeView();
        AppState &state = view->appState();
        for (int i = 0; i < 4; ++i)
            apptest::openTerminalTab(state, apptest::sshSession(QString("host-%1").arg(i), "127.0.0.1", 1, "ops"));
        view->resize(900, 500);
        QCoreApplication::processEvents();
        QVERIFY(view->findChild<ActivityRail *>()->isVisible());
        QVERIFY(view->findChild<ActivityRail *>()->geometry().bottom() <= view->height());
        apptest::shoot(*view, "window-900x500");
        // A terminal keeps Tab for its shell; the walk starts at the sidebar's filter field.
        view->activateWindow();
        QLineEdit *filter = nullptr;
        for (QLineEdit *edit : view->findChildren<QLineEdit *>())
            if (edit->isVisible() && edit->placeholderText().startsWith("Filter sessions"))
                filter = edit;
        QVERIFY(filter);
        filter->setFocus();
        QSet<QWidget *> reached;
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), Qt::Key_Tab);
            if (QWidget *focused = QApplication::focusWidget()) {
                QVERIFY(view->isAncestorOf(focused));
                reached.insert(focused);
            }
        }
        QVERIFY(reached.size() > 1);
        apptest::shoot(*view, "window-900x500-focus");
        apptest::closeAllTabs(state);
        // The sections' own workspace views at that size.
        state.navigation().setSidebarSection(SidebarSection::files);
        QCoreApplication::processEvents();
        QWidget *files = view->findChild<QWidget *>("FilesPlaceholder");
        QVERIFY(files && files->isVisible());
        apptest::shoot(*view, "window-900x500-files");
        state.navigation().setSidebarSection(SidebarSection::tunnels);
        QCoreApplication::processEvents();
        apptest::shoot(*view, "window-900x500-tunnels");
    }

    // The rail's issue badge counts the store's active critical and warning issues: one
    // ignored at start is not among them. In the window, an expanded issue row offers nothing
    // to press, and "Show ignored" lists the ignored issue.
    void railBadgeFollowsTheIssuesStore()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("issues-badge.ini"));
        defaults.setValue(IssuesStore::ignoredIdsKey(), QStringList{"crit"});
        IssuesStore store(defaults);
        bool secondCritical = false;
        const auto issue = [](const char *id, IssueSeverity severity) {
            AppIssue made;
            made.id = id;
            made.title = id;
            made.severity = severity;
            made.category = IssueCategory::tunnel;
            return made;
        };
        store.addFeed(IssueFeedStep::tunnels, [&] {
            QList found{issue("crit", IssueSeverity::critical), issue("warn", IssueSeverity::warning),
                        issue("info", IssueSeverity::info)};
            if (secondCritical)
                found << issue("crit-2", IssueSeverity::critical);
            return found;
        });
        AppStateServices services = apptest::services();
        services.issues = &store;
        AuditLogStore audit(std::nullopt, defaults); // this test's events stay out of the app's log
        services.audit = &audit;
        ContentView view(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        view.resize(1400, 860);
        view.show();
        QCoreApplication::processEvents();
        QCOMPARE(railButton(view, "Issues")->item().badgeCount, 1);
        QCOMPARE(railButton(view, "Issues")->item().badgeColor, QString("#F59E0B"));
        secondCritical = true;
        store.merge();
        QCOMPARE(railButton(view, "Issues")->item().badgeCount, 2);
        QCOMPARE(railButton(view, "Issues")->item().badgeColor, QString("#F87171"));
        QTest::mouseClick(railButton(view, "Issues"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(view.findChild<QWidget *>("IssuesSidebarPanel"));
        QTRY_VERIFY(view.findChild<QWidget *>("IssueRow.warn") && view.findChild<QWidget *>("IssueRow.warn")->isVisible());
        QTRY_VERIFY(view.findChild<QWidget *>("category.Tunnels") && view.findChild<QWidget *>("category.Tunnels")->isVisible());
        apptest::shoot(view, "window-issues");
        QWidget *row = view.findChild<QWidget *>("IssueRow.warn");
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(300, 20));
        QTRY_VERIFY(row->findChild<QWidget *>("expandedPart"));
        QVERIFY(row->findChildren<QAbstractButton *>().isEmpty());
        const auto ignoredRowShown = [&view] {
            QWidget *ignored = view.findChild<QWidget *>("IssueRow.crit");
            return ignored && ignored->isVisible();
        };
        QVERIFY(!ignoredRowShown());
        view.findChild<QAbstractButton *>("showIgnored")->click();
        QTRY_VERIFY(ignoredRowShown());
        QCOMPARE(store.ignoredIds(), QSet<QString>{"crit"});
        QCOMPARE(railButton(view, "Issues")->item().badgeCount, 2);
        // The sidebar header's "Rescan for Issues" begins a rescan at once.
        auto *rescan = view.findChild<QAbstractButton *>("rescanIssues");
        QVERIFY(rescan && rescan->isVisible());
        const int merges = store.mergeCount();
        rescan->click();
        QCOMPARE(store.mergeCount(), merges + 1);
    }

    // The tunnels button is live while any engine's forward is up or reconnecting: a
    // Kubernetes port forward counts as much as an SSH tunnel; one starting or failed does not.
    void railTunnelsButtonFollowsEveryEngine()
    {
        using C = TunnelLifecycleState::Case;
        ConnectivityRegistry registry;
        UnifiedTunnel forward;
        forward.id = QUuid::createUuid();
        forward.label = "web:8080";
        forward.metadata = KubernetesForwardMetadata{QUuid::createUuid(), "dev", "shop", "pod", "web-1"};
        QList<UnifiedTunnel> entries;
        registry.addSource([&entries] { return entries; });
        registry.wireUp();
        AppStateServices services = apptest::services();
        services.connectivity = &registry;
        ContentView view(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        view.resize(1000, 650);
        view.show();
        QCoreApplication::processEvents();
        const auto running = [&] { return railButton(view, "Tunnels")->item().isRunning; };
        QVERIFY(!running());
        const std::pair<TunnelLifecycleState, bool> cases[] = {
            {TunnelLifecycleState::active(), true},
            {TunnelLifecycleState{C::reconnecting, 2, {}}, true},
            {TunnelLifecycleState::starting(), false},
            {TunnelLifecycleState::failed("refused"), false},
        };
        for (const auto &[state, live] : cases) {
            forward.state = state;
            entries = {forward};
            registry.rebuild();
            QCOMPARE(running(), live);
        }
        entries.clear();
        registry.rebuild();
        QVERIFY(!running());
    }

    void railSwitchesSections()
    {
        auto view = makeView();
        AppState &state = view->appState();
        apptest::shoot(*view, "window-chrome-sessions");
        QTest::mouseClick(railButton(*view, "Tunnels"), Qt::LeftButton);
        QCOMPARE(state.navigation().sidebarSection(), SidebarSection::tunnels);
        QVERIFY(railButton(*view, "Tunnels")->item().isActive);
        QVERIFY(!railButton(*view, "Sessions")->item().isActive);
        apptest::shoot(*view, "window-chrome-tunnels");
        QTest::mouseClick(railButton(*view, "Issues"), Qt::LeftButton);
        QCOMPARE(state.navigation().sidebarSection(), SidebarSection::issues);
        QTest::mouseClick(railButton(*view, "Runbooks"), Qt::LeftButton);
        QCOMPARE(state.navigation().sidebarSection(), SidebarSection::runbooksV2);
        QTest::mouseClick(railButton(*view, "Sessions"), Qt::LeftButton);
        QCOMPARE(state.navigation().sidebarSection(), SidebarSection::sessions);
        // From a file browser, Sessions goes back to the terminal of the browser's session.
        const Session host = apptest::sshSession("rail-host", "rail.example", 22, "ops");
        state.openSFTPTab(host);
        state.navigation().setSidebarSection(SidebarSection::files);
        QVERIFY(state.tabs().selectedTab()->holds<SFTPTabData>());
        QTest::mouseClick(railButton(*view, "Sessions"), Qt::LeftButton);
        QCOMPARE(state.tabs().selectedTabId(), std::optional<QUuid>(host.id));
        QCOMPARE(state.tabs().selectedTab()->kind(), TabKind::terminal);
        QCOMPARE(state.navigation().sidebarSection(), SidebarSection::sessions);

        // The toggle hides the sidebar; the title bar then offers to show it again. Each starts
        // a trace named after it, the rail's after the change it makes.
        SidebarPerfTrace::shared().setLogEnabled(true);
        QStringList traces;
        std::optional<test::TaggedLineCapture> capture(std::in_place, u"SBPERF", traces);
        QCOMPARE(view->findChild<ActivityRail *>()->sidebarToggle()->toolTip(), "Hide Sidebar");
        QTest::mouseClick(view->findChild<ActivityRail *>()->sidebarToggle(), Qt::LeftButton);
        QVERIFY(!state.navigation().isSidebarVisible());
        QVERIFY(SidebarPerfTrace::shared().isActive());
        QCOMPARE(view->findChild<ActivityRail *>()->sidebarToggle()->toolTip(), "Show Sidebar");
        auto *bar = view->findChild<AppTitleBar *>();
        QVERIFY(bar->findChild<UtilButton *>("ShowSidebarButton")->isVisible());
        QCOMPARE(bar->headerSlot()->width(), 0);
        QVERIFY(!bar->headerSlot()->isEnabled());
        QTest::mouseClick(bar->findChild<UtilButton *>("ShowSidebarButton"), Qt::LeftButton);
        QVERIFY(state.navigation().isSidebarVisible());
        QTest::mouseClick(view->findChild<ActivityRail *>()->sidebarToggle(), Qt::LeftButton);
        QTest::mouseClick(view->findChild<ActivityRail *>()->sidebarToggle(), Qt::LeftButton);
        capture.reset();
        SidebarPerfTrace::shared().setLogEnabled(false);
        QCOMPARE(traces.filter("BEGIN"),
                 (QStringList{"[SBPERF] ▶ BEGIN ActivityRail toggle → hide", "[SBPERF] ▶ BEGIN AppTitleBar show-sidebar button",
                              "[SBPERF] ▶ BEGIN ActivityRail toggle → hide", "[SBPERF] ▶ BEGIN ActivityRail toggle → show"}));
        QVERIFY(state.navigation().isSidebarVisible());
        QCOMPARE(bar->headerSlot()->width(), 240);
        // The slot lies over the rail and sidebar: it starts after the window buttons' space.
        QTRY_COMPARE(bar->headerSlot()->x(), 76);
    }

    void titleBarFollowsTheSection()
    {
        auto view = makeView();
        AppState &state = view->appState();
        auto *bar = view->findChild<AppTitleBar *>();
        const auto strip = [&] { return bar->tabStrip() ? bar->tabStrip()->objectName() : QString(); };
        QCOMPARE(strip(), "ChromeTabStrip");
        // The session strip has the whole width up to the panel toggles.
        QTRY_COMPARE(bar->tabStrip()->geometry().right() + 1, bar->bottomToggle()->geometry().left());
        view->resize(1000, 650);
        QTRY_COMPARE(bar->tabStrip()->geometry().right() + 1, bar->bottomToggle()->geometry().left());
        apptest::shoot(*view, "title-bar-1000x650");
        QVERIFY(bar->rightToggle()->isVisible());
        QCOMPARE(bar->rightToggle()->toolTip(), "Toggle host dashboard");

        // The console toggle follows the logger, however the console was shown.
        const bool console = AppLogger::shared().isVisible();
        QTest::mouseClick(bar->bottomToggle(), Qt::LeftButton);
        QCOMPARE(AppLogger::shared().isVisible(), !console);
        QCOMPARE(bar->bottomToggle()->isActive(), !console);
        AppLogger::shared().setVisible(console);
        QCOMPARE(bar->bottomToggle()->isActive(), console);

        state.navigation().setSidebarSection(SidebarSection::tunnels);
        QCOMPARE(strip(), QString());
        // Without a strip the whole stretch between the header slot and the toggles moves the window.
        const int stretchFrom = bar->headerSlot()->geometry().right() + 1;
        const int stretchTo = bar->bottomToggle()->geometry().left() - 1;
        for (const int x : {stretchFrom + 2, (stretchFrom + stretchTo) / 2, stretchTo - 2}) {
            const QWidget *hit = bar->childAt(QPoint(x, bar->height() / 2));
            QVERIFY2(qobject_cast<const WindowDragRegion *>(hit), qPrintable(QString("%1 of %2..%3: %4").arg(x).arg(stretchFrom).arg(stretchTo).arg(hit ? hit->metaObject()->className() : "nothing")));
        }
        QVERIFY(!bar->rightToggle()->isVisible());
        QVERIFY(bar->headerTools()->findChild<UtilButton *>("newTunnel"));
        QTest::mouseClick(bar->headerTools()->findChild<UtilButton *>("newTunnel"), Qt::LeftButton);
        // The tunnels sidebar on screen takes the request: the wizard opens for a new tunnel.
        QVERIFY(!state.navigation().isAddingTunnel());
        QVERIFY(state.navigation().isShowingTunnelWizard());
        QVERIFY(!state.navigation().editingTunnelId());

        // In runbook mode the strip holds the open steps and the toggles drive the
        // workbench's own panels.
        state.navigation().setSidebarSection(SidebarSection::runbooksV2);
        QCOMPARE(strip(), "RunbookAppTitleBarTabStrip");
        QCOMPARE(bar->headerSlot()->width(), 224);
        // The title bar past the strip's last tab moves the window.
        QTRY_VERIFY(bar->tabStrip()->isVisible());
        const QWidget *runbookStrip = bar->tabStrip();
        const QPoint pastTabs(runbookStrip->geometry().right() + 10, bar->height() / 2);
        QVERIFY2(qobject_cast<WindowDragRegion *>(bar->childAt(pastTabs)),
                 bar->childAt(pastTabs) ? bar->childAt(pastTabs)->metaObject()->className() : "nothing");
        const QPoint beforeToggles(bar->bottomToggle()->geometry().left() - 2, bar->height() / 2);
        QVERIFY(qobject_cast<WindowDragRegion *>(bar->childAt(beforeToggles)));
        QCOMPARE(bar->bottomToggle()->toolTip(), "Toggle Runbook bottom panel (Ctrl+J)");
        RunbookDrawerLayoutState &drawer = *state.services().runbookDrawerLayout;
        const bool bottom = drawer.isBottomPanelOpen();
        const bool targets = drawer.isTargetsPanelOpen();
        QTest::mouseClick(bar->bottomToggle(), Qt::LeftButton);
        QCOMPARE(drawer.isBottomPanelOpen(), !bottom);
        QCOMPARE(bar->bottomToggle()->isActive(), !bottom);
        // The title bar's toggles swing the panels in as its other panels do; the workbench's
        // own keys ease them.
        using PanelMotion = RunbookDrawerLayoutState::PanelMotion;
        QCOMPARE(drawer.panelMotion(), PanelMotion::titleBarToggle);
        QVERIFY(view->findChild<RunbookBottomPanel *>());
        QCOMPARE(view->findChild<RunbookBottomPanel *>()->openMotion().curve, Motion::Curve::spring);
        QTest::mouseClick(bar->rightToggle(), Qt::LeftButton);
        QCOMPARE(drawer.isTargetsPanelOpen(), !targets);
        QCOMPARE(drawer.panelMotion(), PanelMotion::titleBarToggle);
        // Opened or closed from the workbench, the toggles follow.
        drawer.setBottomPanelOpen(bottom);
        QCOMPARE(drawer.panelMotion(), PanelMotion::standard);
        QCOMPARE(view->findChild<RunbookBottomPanel *>()->openMotion().curve, Motion::Curve::easeInOut);
        drawer.setTargetsPanelOpen(targets);
        QCOMPARE(bar->bottomToggle()->isActive(), bottom);
        QCOMPARE(bar->rightToggle()->isActive(), targets);
        // The plus makes a project at once, numbered after the projects there are, and
        // selects it; pressed again, the next number.
        RunbookProjectStore &projects = *state.services().runbookProjects;
        const qsizetype count = projects.projects().size();
        auto *newRunbook = bar->headerTools()->findChild<UtilButton *>("newRunbookProject");
        QVERIFY(newRunbook);
        QCOMPARE(newRunbook->toolTip(), "New Runbook");
        QTest::mouseClick(newRunbook, Qt::LeftButton);
        QTest::mouseClick(newRunbook, Qt::LeftButton);
        QCOMPARE(projects.projects().size(), count + 2);
        QList<RunbookProject> made;
        for (const QString &name : {QString("New Runbook %1").arg(count + 1), QString("New Runbook %1").arg(count + 2)})
            for (const RunbookProject &project : projects.projects())
                if (project.metadata.name == name)
                    made << project;
        QCOMPARE(made.size(), 2);
        QCOMPARE(state.navigation().selectedRunbookProjectId(), std::optional<QUuid>(made.at(1).id));
        for (const RunbookProject &project : std::as_const(made))
            QVERIFY(projects.deleteProject(project));

        state.navigation().setSidebarSection(SidebarSection::sessions);
        // The kubeconfig import carries the shipped Kubernetes logo.
        auto *imports = bar->headerTools()->findChild<QToolButton *>("importMenu");
        QVERIFY(imports);
        QCOMPARE(imports->size(), QSize(28, 40)); // as high as the bar
        QAction *kubeconfig = imports->menu()->actions().value(3);
        QVERIFY(kubeconfig);
        QCOMPARE(kubeconfig->text(), "Import Kubeconfig");
        const QPixmap logo = Symbols::markPixmap("KubernetesLogo", 14, 1.0);
        QVERIFY(!logo.isNull());
        QCOMPARE(kubeconfig->icon().pixmap(QSize(14, 14), 1.0).toImage().convertToFormat(QImage::Format_ARGB32),
                 logo.toImage().convertToFormat(QImage::Format_ARGB32));
        imports->menu()->popup(imports->mapToGlobal(imports->rect().bottomLeft()));
        QTRY_VERIFY(imports->menu()->isVisible());
        apptest::shoot(*imports->menu(), "import-menu");
        imports->menu()->hide();
        QSignalSpy toggles(&state.navigation(), &Navigation::sessionListToggleRequested);
        auto *expand = bar->headerTools()->findChild<UtilButton *>("expandCollapseGroups");
        QTest::mouseClick(expand, Qt::LeftButton);
        QTest::mouseClick(expand, Qt::LeftButton);
        QTRY_COMPARE(toggles.size(), 2);
        state.navigation().setSessionListIsCollapsed(true);
        QCOMPARE(expand->toolTip(), "Expand All Groups");
    }

    // The presets menu lists the saved presets. Load opens the wizard for a new tunnel on
    // the preset (also over a new tunnel's wizard already open); Delete removes every preset
    // of its id and saves.
    void tunnelPresetsMenuLoadsAndDeletes()
    {
        auto view = makeView();
        AppState &state = view->appState();
        TunnelPresetStore &store = *state.services().tunnelPresets;
        const QList<TunnelPreset> before = store.presets();
        TunnelPreset web;
        web.name = "web";
        web.label = "Web UI";
        web.localPort = "8080";
        TunnelPreset db;
        db.name = "db";
        db.label = "Postgres";
        db.localPort = "5432";
        TunnelPreset twin = db; // the same id under another name
        twin.name = "db (copy)";
        store.setPresets({web, db, twin});
        state.navigation().setSidebarSection(SidebarSection::tunnels);
        auto *button = view->findChild<QToolButton *>("tunnelPresetsMenu");
        QVERIFY(button);
        QCOMPARE(button->toolTip(), "Tunnel Presets");
        const auto titles = [&] {
            QStringList out;
            for (QAction *action : button->menu()->actions())
                out << action->text();
            return out;
        };
        const auto item = [&](const QString &preset, const QString &name) -> QAction * {
            for (QAction *action : button->menu()->actions())
                if (action->text() == preset && action->menu())
                    for (QAction *inner : action->menu()->actions())
                        if (inner->text() == name)
                            return inner;
            return nullptr;
        };
        QCOMPARE(titles(), (QStringList{"web", "db", "db (copy)"}));
        const auto wizardLabel = [&] {
            for (TunnelWizardView *wizard : view->findChildren<TunnelWizardView *>())
                if (wizard->isVisible())
                    return wizard->form().label;
            return QString("(none)");
        };
        item("web", "Load")->trigger();
        QTRY_COMPARE(wizardLabel(), "Web UI");
        QVERIFY(!state.navigation().editingTunnelId());
        item("db", "Load")->trigger();
        QTRY_COMPARE(wizardLabel(), "Postgres");
        QVERIFY(!state.navigation().isWaiting<TunnelPresetRequest>());
        apptest::shoot(*view, "tunnel-presets-loaded");

        // Delete is drawn as a destructive item; Load is not.
        QVERIFY(item("db", "Delete")->property("destructive").toBool());
        QVERIFY(!item("db", "Load")->property("destructive").toBool());
        for (QAction *action : button->menu()->actions())
            if (action->text() == "db" && action->menu()) {
                action->menu()->adjustSize();
                apptest::shoot(*action->menu(), "tunnel-preset-items");
            }
        item("db", "Delete")->trigger();
        QCOMPARE(titles(), QStringList{"web"});
        TunnelPresetStore reread(store.fileURL());
        QCOMPARE(reread.presets(), QList<TunnelPreset>{web});
        store.setPresets({});
        QCOMPARE(titles(), QStringList{"No tunnel presets saved yet"});
        // A name is listed as typed: its "&" is no menu mnemonic.
        TunnelPreset ampersand;
        ampersand.name = "R&D";
        store.setPresets({ampersand});
        QCOMPARE(button->menu()->actions().value(0)->iconText(), "R&D");
        store.setPresets(before);
        store.save();
    }

    // The trash button asks before it deletes every tunnel: without tunnels it asks nothing,
    // cancelled it deletes nothing, and only "Delete All" removes them all.
    void deleteAllTunnelsAsksFirst()
    {
        auto view = makeView();
        AppState &state = view->appState();
        TunnelsStore &store = *state.services().tunnelsStore;
        const QList<TunnelConfig> before = store.tunnels();
        const auto tunnels = [](int count) {
            QList<TunnelConfig> list;
            for (int i = 0; i < count; ++i) {
                TunnelConfig tunnel;
                tunnel.label = QString("t%1").arg(i);
                tunnel.localPort = QString::number(18080 + i);
                list << tunnel;
            }
            return list;
        };
        store.setTunnels({});
        state.navigation().setSidebarSection(SidebarSection::tunnels);
        auto *trash = view->findChild<UtilButton *>("deleteAllTunnels");
        QVERIFY(trash);
        QCOMPARE(trash->toolTip(), "Delete All Tunnels…");

        // Answers each alert as it comes up with the button of that title, noting what it said.
        QStringList asked;
        QString answer = "Cancel";
        QPointer<QWidget> answered;
        QTimer answering;
        answering.setInterval(10);
        connect(&answering, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == answered)
                return;
            answered = box;
            asked << box->text() + " | " + box->informativeText() + " | default " + box->defaultButton()->text();
            for (QAbstractButton *button : box->buttons())
                if (button->text() == answer)
                    button->click();
        });
        answering.start();

        QTest::mouseClick(trash, Qt::LeftButton);
        QVERIFY(asked.isEmpty());

        store.setTunnels(tunnels(1));
        QTest::mouseClick(trash, Qt::LeftButton);
        QCOMPARE(asked, QStringList{"Delete All Tunnels? | This will permanently remove all 1 tunnel and stop any "
                                    "that are running. | default Delete All"});
        QCOMPARE(store.tunnels().size(), 1);

        store.setTunnels(tunnels(3));
        answer = "Delete All";
        QTest::mouseClick(trash, Qt::LeftButton);
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked.last().contains("remove all 3 tunnels and"));
        QVERIFY(store.tunnels().isEmpty());
        QVERIFY(test::consoleMentions("Deleting all 3 tunnel(s)."));
        store.setTunnels(before);
    }

    void hoverHighlightLetsClicksThrough()
    {
        QPushButton button("Open");
        button.resize(80, 24);
        HoverHighlight *highlight = HoverHighlight::apply(&button, 4, 0.08);
        button.show();
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        QVERIFY(highlight->isHovered());
        QCOMPARE(highlight->shownOpacity(), 0.08);
        QVERIFY(highlight->drawnOpacity() < 0.08); // it fades in
        QTRY_COMPARE(highlight->drawnOpacity(), 0.08);
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        QCOMPARE(clicked.size(), 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QCOMPARE(highlight->shownOpacity(), 0.0);
        QTRY_COMPARE(highlight->drawnOpacity(), 0.0);
    }

    // A header button's look fades to its hovered form and back rather than switching.
    // A rail button moves to its hovered and its active look; its first look is taken at once.
    void railButtonMovesBetweenLooks()
    {
        RailItemButton button;
        RailItem item;
        item.icon = "terminal";
        item.tooltip = "Sessions";
        button.setItem(item);
        button.show();
        QVERIFY(!button.isChangingLook());
        QCOMPARE(button.drawnSymbolColor(), QColor("#A0A0A0"));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        QVERIFY(button.isChangingLook());
        QTRY_COMPARE(button.drawnSymbolColor(), QColor("#E8E8E8"));
        item.isActive = true;
        button.setItem(item);
        QVERIFY(button.isChangingLook());
        QTRY_COMPARE(button.drawnSymbolColor(), QColor("#F59E0B"));
        // A tunnel going live turns the symbol green at once: only the active state moves.
        item.isRunning = true;
        button.setItem(item);
        QVERIFY(!button.isChangingLook());
        QCOMPARE(button.drawnSymbolColor().name(), QString(systemGreen).toLower());
    }

    void utilButtonFadesWithThePointer()
    {
        UtilButton button("plus", "New Tunnel");
        button.show();
        QCOMPARE(button.size(), QSize(30, 30));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        QVERIFY(button.hoverProgress() < 1.0);
        QTRY_COMPARE(button.hoverProgress(), 1.0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QVERIFY(button.hoverProgress() > 0.0);
        QTRY_COMPARE(button.hoverProgress(), 0.0);
    }

    void filesWorkspaceKeepsOnePanePerTab()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const Session one = apptest::sshSession("files-one", "one.example", 22, "ops");
        const Session two = apptest::sshSession("files-two", "two.example", 2222, "ops");
        const test::ConsoleDiagnosticsScope routing;
        const int before = test::consoleTexts().size();
        state.navigation().setSidebarSection(SidebarSection::files);
        // Each drawing of the workspace writes a line for every SFTP pane, in tab order, and a
        // second one for the selected pane.
        const auto diagLines = [&] {
            QStringList found;
            for (const QString &line : test::consoleTexts().mid(before))
                if (line.startsWith("[SFTP-DIAG-A]") || line.startsWith("[SFTP-DIAG-D]"))
                    found << line.section(" sessionName=", 0, 0);
            return found;
        };
        const auto render = [](const WorkspaceTab &tab, bool active) {
            return "[SFTP-DIAG-A] FilesWorkspaceView render tabId=" + tab.id.toString(QUuid::WithoutBraces).toUpper().left(8)
                + " isActive=" + (active ? "true" : "false") + " sessionId="
                + tab.session.id.toString(QUuid::WithoutBraces).toUpper().left(8);
        };
        const auto mounted = [](const WorkspaceTab &tab) {
            const QString id = tab.id.toString(QUuid::WithoutBraces).toUpper().left(8);
            return "[SFTP-DIAG-D] selected SFTP tab mount selectedSFTPTabId=" + id + " lookupKey=" + id
                + " lookupResult=MISS dictKeys=[]";
        };
        state.openSFTPTab(one);
        const WorkspaceTab first = *state.tabs().selectedTab();
        QStringList expected{render(first, true), mounted(first)};
        QTRY_COMPARE(diagLines(), expected);
        state.openSFTPTab(two);
        const WorkspaceTab second = *state.tabs().selectedTab();
        QTRY_COMPARE(view->findChildren<QWidget *>("FilesWorkspaceView").size(), 2);
        expected << render(first, false) << render(second, true) << mounted(second);
        QTRY_COMPARE(diagLines(), expected);
        QVERIFY(test::consoleTexts().join('\n').contains("sessionHost='two.example' sessionUser='ops' sessionPort=2222"));
        state.tabs().setSelectedTabId(first.id);
        expected << render(first, true) << mounted(first) << render(second, false);
        QTRY_COMPARE(diagLines(), expected);
        // A change outside the workspace's own inputs draws nothing again.
        state.navigation().setSidebarSection(SidebarSection::sessions);
        state.navigation().setSidebarSection(SidebarSection::files);
        QTest::qWait(20);
        QCOMPARE(diagLines(), expected);
        const auto panes = view->findChildren<QWidget *>("FilesWorkspaceView");
        QCOMPARE(std::count_if(panes.cbegin(), panes.cend(), [](QWidget *pane) { return pane->isVisible(); }), 1);
        apptest::shoot(*view, "files-workspace");
    }

    // A press and a drag in a zone are the window's: the view under the zone sees neither; a
    // pointer passing over the zone with no button held goes on to it.
    void dragZoneKeepsItsEvents()
    {
        QWidget window;
        auto &drag = *new WindowDragController(window, AppLogger::shared());
        int moved = 0;
        drag.setSystemMove([&](QWindow *) { return ++moved, true; });
        auto *under = new MouseRecorder;
        under->setMouseTracking(true);
        auto *zone = new WindowDragRegion(under);
        zone->setMouseTracking(true);
        zone->resize(200, 30);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(under);
        under->setMinimumSize(200, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint at(20, 15);
        // Through the window, as the pointer's own events come, so that what the zone leaves
        // goes on to its parent.
        QTest::mouseMove(zone, at);
        QTRY_COMPARE(under->moves, 1);
        QTest::mousePress(zone, Qt::LeftButton, {}, at);
        QTest::mouseMove(zone, at + QPoint(1, 0));
        QTest::mouseMove(zone, at + QPoint(QApplication::startDragDistance() + 4, 0));
        QTest::mouseRelease(zone, Qt::LeftButton, {}, at + QPoint(QApplication::startDragDistance() + 4, 0));
        QCOMPARE(moved, 1);
        QCOMPARE(under->presses, 0);
        QCOMPARE(under->moves, 1);
    }

    // Last: a refusal changes the frame for the rest of the run.
    void dragFromTheTitleAreaAsksTheWindowSystem()
    {
        auto view = makeView();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QList<QWindow *> moved;
        bool accept = true;
        auto &drag = *new WindowDragController(*view, AppLogger::shared());
        QCOMPARE(WindowDragController::of(view->findChild<AppTitleBar *>()), &drag);
        drag.setSystemMove([&](QWindow *window) {
            moved << window;
            return accept;
        });
        auto *bar = view->findChild<AppTitleBar *>();
        QWidget *zone = bar->headerSlot()->findChild<WindowDragRegion *>();
        QVERIFY(zone);
        // The window moves once the pointer travels with the button held, not at the press:
        // a move started at the press would take the pointer, and no double click would come.
        const auto dragZone = [&](Qt::MouseButton button = Qt::LeftButton) {
            const QPoint from = zone->rect().center();
            QTest::mousePress(zone, button, {}, from);
            const QPoint to = from + QPoint(QApplication::startDragDistance() + 2, 0);
            QMouseEvent move(QEvent::MouseMove, to, zone->mapToGlobal(to), Qt::NoButton, button, {});
            QApplication::sendEvent(zone, &move);
            QTest::mouseRelease(zone, button, {}, to);
        };
        QTest::mouseClick(zone, Qt::LeftButton, {}, zone->rect().center());
        QVERIFY(moved.isEmpty());
        // Only a left-button drag moves it, also right after a left click in the area.
        dragZone(Qt::RightButton);
        QVERIFY(moved.isEmpty());
        dragZone();
        QCOMPARE(moved, QList<QWindow *>{view->windowHandle()});

        // Controls in the bar never move the window.
        QTest::mouseClick(bar->bottomToggle(), Qt::LeftButton);
        QCOMPARE(moved.size(), 1);

        // A double click maximises, a second one restores.
        QTest::mouseDClick(zone, Qt::LeftButton, {}, zone->rect().center());
        QTRY_VERIFY(view->isMaximized());
        QTest::mouseDClick(zone, Qt::LeftButton, {}, zone->rect().center());
        QTRY_VERIFY(!view->isMaximized());
        // The second press of a double click zooms and nothing else: dragged on from there,
        // the pointer moves no window.
        {
            const QPoint at = zone->rect().center();
            const auto send = [&](QEvent::Type type, QPoint to, Qt::MouseButtons held) {
                QMouseEvent event(type, to, zone->mapToGlobal(to), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                                  held, {});
                QApplication::sendEvent(zone, &event);
            };
            send(QEvent::MouseButtonPress, at, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, at, Qt::NoButton);
            send(QEvent::MouseButtonPress, at, Qt::LeftButton);
            send(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
            send(QEvent::MouseMove, at + QPoint(QApplication::startDragDistance() + 8, 0), Qt::LeftButton);
            send(QEvent::MouseButtonRelease, at + QPoint(QApplication::startDragDistance() + 8, 0), Qt::NoButton);
            QTRY_VERIFY(view->isMaximized());
            QCOMPARE(moved.size(), 1);
            view->showNormal();
            QTRY_VERIFY(!view->isMaximized());
        }

        // Refused: the system frame comes back, with one warning.
        accept = false;
        QSignalSpy needed(&drag, &WindowDragController::systemFrameNeeded);
        dragZone();
        dragZone();
        QCOMPARE(needed.size(), 1);
        QVERIFY(WindowDragController::usesSystemFrame());
        QVERIFY(test::consoleMentions("does not let OBRE move its window"));
    }
};

OBRE_TEST(ChromeViewsTest)
#include "ChromeViewsTest.moc"
