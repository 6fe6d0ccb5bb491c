/*
 * Builds a ContentView, or a whole signed-in MainWindow, and drives it in-process with resizes,
 * clicks and keys, then checks what the window did. A typical test takes the AppState out of the
 * view, changes its navigation, tabs or stores, and reads the answer from layers(), the tab list
 * or the widgets found in the tree. Direct comparisons state that the answer is there before
 * control returns; the QTRY forms let the event loop run first, mostly for widgets that are made,
 * laid out or removed later. Some stores outlive a single view, so tests that fill them put the
 * earlier contents back, often with a scope guard that also runs when a check returns early.
 */
#include "app/ui/ContentView.h"
#include "AppTestSupport.h"
#include "ClippedWidgets.h"
#include "ClusterWithPods.h"
#include "DiagnosticCapture.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "app/AppInfo.h"
#include "app/SessionToolbarValues.h"
#include "app/TabStripRules.h"
#include "app/ui/MainWindow.h"
#include "core/SidebarPerfTrace.h"
#include "web/ActiveWebMirror.h"
#include "identity/IdentityState.h"
#include "identity/ui/AuthenticatedRoot.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "kubernetes/workspace/K8sSidebarSelection.h"
#include "kubernetes/workspace/K8sTablePositions.h"
#include "modules/ViewKeys.h"
#include "sessionlist/ui/SessionListPanel.h"
#include "logging/AuditLogStore.h"
#include "model/ConnectivityRegistry.h"
#include "model/TunnelsStore.h"
#include "modules/ui/NeighbourPlaceholder.h"
#include "newsession/ui/NewSessionSheet.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "platform/Keychain.h"
#include "platform/terminal/ui/TerminalView.h"
#include "rightcolumn/ui/KubernetesInspectorContainer.h"
#include "runbooks/legacy/RunbookScheduler.h"
#include "runbooks/legacy/RunbookStore.h"
#include "sessionlist/ui/SessionListPanel.h"
#include "terminal/ui/TerminalTabView.h"
#include "files/ui/LocalTextFileTabView.h"
#include "tunnels/ui/TunnelDetailsView.h"
#include "tunnels/ui/TunnelWizardView.h"
#include "tunnels/ui/WizardFormControls.h"
#include "web/ui/WebWorkspaceView.h"
#include "monitoring/SessionStatusEngine.h"
#include "web/WebTabState.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

// The main window's own state: start-up record, navigation kept in step, shortcuts, modals.
class ContentViewTest : public QObject {
    Q_OBJECT

    static std::unique_ptr<ContentView> makeView()
    {
        // The view takes over the AppState it is given, so tests reach the state through
        // appState(). It is returned already shown, so what happens on first appearance is done
        // before the test begins; a test that needs the moment before showing builds its own view.
        // The width of 1200 lies above the 1000 at which a narrowing window hides the dashboard.
        // Nothing waits for exposure here; tests that paint or animate do that themselves.
        auto view = std::make_unique<ContentView>(apptest::makeAppState(), nullptr, ContentView::Options{});
        view->resize(1200, 800);
        view->show();
        return view;
    }

    // The program's window, signed in, with the local terminal open and focused.
    struct SignedInWindow {
        // Declared before identity because identity's initializer takes its address. Members go in
        // reverse order, so the window is destroyed first, then the identity it refers to, then
        // this keychain.
        MemoryKeychain store;
        // Built in the authenticated phase, so no sign-in step has to be played before the root
        // holds a ContentView.
        OBREIdentityState identity{nullptr, OBREAuthSessionKeychain("com.obre.auth", &store), nullptr,
                                   [] { return QDateTime::currentDateTimeUtc(); },
                                   OBREIdentityState::Phase::authenticated(signedIn())};
        // Receives the makeAppState function and not a finished state, so the AppState is made
        // inside the window; tests get at it through content().appState().
        MainWindow window{identity, {{}, &apptest::makeAppState, apptest::services(), apptest::settingsPages()}};

        // Static, so the initializer of identity can call it while the struct is still being
        // built. The expiry lies 3600 seconds ahead of the current time, which keeps the session
        // current for the length of a test.
        static OBREIdentitySession signedIn()
        {
            OBREIdentitySession session;
            session.user.id = UserID("u-1");
            session.user.email = "ops@example.org";
            session.sessionToken = "token";
            session.tokenExpiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
            return session;
        }
        // Dereferences the cast at once: the root's current content must be a ContentView when
        // this is called, which the authenticated phase above provides.
        ContentView &content() const { return *qobject_cast<ContentView *>(window.root().currentContent()); }
    };

    static std::unique_ptr<SignedInWindow> signedInWindowWithATerminal()
    {
        // Gives null when one of the three waits runs out: window active, terminal tab built,
        // terminal focused. QVERIFY expands to a plain return and so cannot stand in a function
        // that returns a value; callers verify the pointer instead.
        auto signedIn = std::make_unique<SignedInWindow>();
        signedIn->window.resize(1200, 800);
        signedIn->window.show();
        signedIn->window.activateWindow();
        // Activation has to come first: QApplication::focusWidget() is null while no window of the
        // program is active, so the focus wait further down could not succeed.
        if (!QTest::qWaitForWindowActive(&signedIn->window))
            return nullptr;
        AppState &state = signedIn->content().appState();
        const Session shell = apptest::localSession("shell");
        apptest::openTerminalTab(state, shell);
        // Filled in by the predicate through its reference capture. The pane and the tab view
        // inside it may come later than the tab itself, so both are looked up again on each poll,
        // and tab holds the found view once the wait succeeds.
        TerminalTabView *tab = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    QWidget *pane = signedIn->content().terminalStack().pane(shell.id);
                    tab = pane ? pane->findChild<TerminalTabView *>() : nullptr;
                    return tab != nullptr;
                },
                60000))
            return nullptr;
        // Focus is asked for and then waited for, so the callers may take
        // QApplication::focusWidget() as the terminal without checking it.
        tab->terminalView()->setFocus();
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == tab->terminalView(); }, 60000))
            return nullptr;
        return signedIn;
    }

    static int launchEvents()
    {
        // Adds the comparison's bool, 1 for a launch event and 0 for another. The result is a
        // total over the shared log, so it means something only as a difference from an earlier
        // call.
        int count = 0;
        for (const AuditEvent &event : AuditLogStore::shared().recentEvents())
            count += event.action == QLatin1String("app_launched");
        return count;
    }

private slots:
    // One record per main window that comes on screen (a sign-in makes a new one); showing
    // a window again records nothing more.
    void appLaunchedOncePerMainWindow()
    {
        // The baseline keeps launches of other tests out of the sum. Three views, each shown
        // twice, must give before + 3; a record made at each showing would give before + 6.
        const int before = launchEvents();
        for (int i = 0; i < 3; ++i) {
            // Each view is destroyed at the end of its round, so three separate windows come on
            // screen one after another.
            auto view = makeView();
            QCoreApplication::processEvents();
            view->hide();
            view->show();
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(launchEvents(), before + 3);
        // Other classes of the run share the audit log, so the launch event is found by its action.
        const QList<AuditEvent> events = AuditLogStore::shared().recentEvents();
        // Takes the first launch event in the list. It need not be one of the three made above,
        // since message and details are checked for their general form only.
        const auto event = std::ranges::find_if(events, [](const AuditEvent &e) { return e.action == u"app_launched"; });
        QVERIFY(event != events.end());
        QCOMPARE(event->message, QString("OBRE launched"));
        QVERIFY(event->details.contains("version"));
    }

    // The list of every forward is first built when the window comes on screen, before the
    // scheduler starts its launch runbooks.
    void firstAppearanceWiresTheForwardsBeforeTheScheduler()
    {
        // The registry and the scheduler are handed over by pointer and stand before the view, so
        // they are destroyed after it.
        ConnectivityRegistry registry;
        UnifiedTunnel forward;
        forward.id = QUuid::createUuid();
        // The source captures the forward by value and hands out a list of one, which is where the
        // size of 1 further down comes from.
        registry.addSource([forward] { return QList<UnifiedTunnel>{forward}; });
        RunbookStore runbooks(std::nullopt);
        RunbookScheduler scheduler(runbooks, {});
        AppStateServices services = apptest::services();
        services.connectivity = &registry;
        services.runbookScheduler = &scheduler;
        // Three outcomes are told apart: empty if the registry never signalled, true if the
        // scheduler had already started when it did, false if it had not. Comparing with
        // optional(false) therefore fails both for a missing signal and for the wrong order.
        std::optional<bool> schedulerStartedAtWiring;
        connect(&registry, &ConnectivityRegistry::unifiedChanged, this,
                [&] { schedulerStartedAtWiring = scheduler.hasStarted(); });
        // Built without makeView, which would show the view at once; the two checks that follow
        // need a view that exists but has not appeared.
        ContentView view(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        QVERIFY(!registry.isWiredUp());
        QVERIFY(registry.unified().isEmpty());
        view.show();
        // No event loop runs between show() and these checks, so the wiring and the scheduler's
        // start must both happen inside show().
        QVERIFY(registry.isWiredUp());
        QCOMPARE(registry.unified().size(), 1);
        QCOMPARE(schedulerStartedAtWiring, std::optional(false));
        QVERIFY(scheduler.hasStarted());
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("text");
        // Each missing part has its own fallback: an empty build becomes 1 and an empty short
        // version becomes 1.0. The middle row shows that a missing build leaves the version 2.4.1
        // untouched.
        QTest::newRow("both") << "2.4.1" << "310" << "Version 2.4.1 (310)";
        QTest::newRow("no build") << "2.4.1" << "" << "Version 2.4.1 (1)";
        QTest::newRow("neither") << "" << "" << "Version 1.0 (1)";
    }

    void versionText()
    {
        QFETCH(QString, shortVersion);
        QFETCH(QString, build);
        QFETCH(QString, text);
        QCOMPARE(appVersionText(shortVersion, build), text);
    }

    void uncaughtExceptionLine()
    {
        // A null reason is written as '<nil>' inside the quotes. Two frames give four lines: the
        // header at 0, "Stack:" at 1 and the frames at 2 and 3, each frame set in by three spaces.
        const QString line = obre::uncaughtExceptionLine("std::runtime_error", nullptr, "{}", {"frame one", "frame two"});
        const QStringList lines = line.split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QString("[TLS-CRASH-DIAG-FATAL] uncaught NSException name=std::runtime_error reason='<nil>' userInfo={}"));
        QCOMPARE(lines[1], QString("Stack:"));
        QCOMPARE(lines[3], QString("   frame two"));
    }

    void navigationFollowsTheSelectedTab()
    {
        auto view = makeView();
        AppState &state = view->appState();
        // The record must be in the store before selectCluster: a cluster without a record becomes
        // the selection but gets no tab, and the pruning below works on the tab.
        KubernetesClusterRecord cluster;
        apptest::root().kubernetesStore().setClusters({cluster});
        view->selectCluster(cluster.id);
        QCOMPARE(view->selectedK8sClusterId(), std::optional<QUuid>(cluster.id));
        QCOMPARE(view->layers().sectionContent, SectionContent::clusterWorkspace);

        // A terminal tab clears the cluster selection; closing the cluster's tab prunes it too.
        const Session local = apptest::localSession("shell");
        apptest::openTerminalTab(state, local);
        QCOMPARE(view->selectedK8sClusterId(), std::nullopt);
        view->selectCluster(cluster.id);
        QVERIFY(view->selectedK8sClusterId());
        // Loops over a copy, because closeTab changes the list that activeTabs() gives out.
        for (const WorkspaceTab &tab : QList<WorkspaceTab>(state.tabs().activeTabs()))
            if (tab.kind() == TabKind::kubernetes)
                state.closeTab(tab.id, true);
        QCOMPARE(view->selectedK8sClusterId(), std::nullopt);

        // A terminal split closes when another section is chosen; a tab split stays.
        const Session other = apptest::localSession("other");
        // A second terminal is needed so that the split can name two different sessions.
        apptest::openTerminalTab(state, other);
        state.tabs().setSplitState(SplitPaneState{SplitPaneMode::terminal, local.id, other.id, 0.5});
        // Leaving for the tunnels section is what drops the terminal split. The test then goes
        // back to sessions before it sets the tab split, so the move to history is a real change
        // of section for that one too.
        state.navigation().setSidebarSection(SidebarSection::tunnels);
        QCOMPARE(state.tabs().splitState(), std::nullopt);
        state.navigation().setSidebarSection(SidebarSection::sessions);
        state.tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, local.id, other.id, 0.5});
        state.navigation().setSidebarSection(SidebarSection::history);
        QVERIFY(state.tabs().splitState());

        // A request for a tunnel that does not exist is cleared and changes nothing else.
        state.navigation().request(TunnelNavigation{QUuid::createUuid()});
        // isWaiting is read straight after the request: a request is answered within the call, and
        // one that finds nothing is still used up, so it cannot fire later.
        QVERIFY(!state.navigation().isWaiting<TunnelNavigation>());
        QCOMPARE(state.navigation().sidebarSection(), SidebarSection::history);
        // So is one for a port forward; a saved one is shown in the tunnels section.
        state.navigation().request(PortForwardNavigation{QUuid::createUuid()});
        QVERIFY(!state.navigation().isWaiting<PortForwardNavigation>());
        QCOMPARE(state.navigation().sidebarSection(), SidebarSection::history);
        kube::KubernetesPortForward forward;
        forward.id = QUuid::createUuid();
        forward.clusterId = cluster.id;
        forward.label = "web";
        KubernetesStore &store = apptest::root().kubernetesStore();
        // Kept for comparison at the end of this part, since the forward is put into a store that
        // other tests use as well.
        const QList<kube::KubernetesPortForward> savedForwards = store.portForwards();
        store.upsertPortForward(forward);
        // The wizard is opened first so that revealing the forward has something to replace.
        // Without it the check that no wizard shows would hold from the start.
        state.navigation().openTunnelWizard(std::nullopt);
        state.navigation().request(PortForwardNavigation{forward.id});
        QVERIFY(!state.navigation().isWaiting<PortForwardNavigation>());
        QCOMPARE(state.navigation().sidebarSection(), SidebarSection::tunnels);
        QCOMPARE(state.navigation().selectedConnectivity(),
                 std::optional(ConnectivitySelection{ConnectivitySelection::Kind::kubernetes, forward.id}));
        QVERIFY(!state.navigation().isShowingTunnelWizard());
        QCOMPARE(view->layers().sectionContent, SectionContent::tunnelDetails);
        store.removePortForward(forward.id);
        QCOMPARE(store.portForwards(), savedForwards);

        // A new tunnel asked for from another section opens the wizard in the tunnels section,
        // and a second request later is answered too.
        for (int round = 0; round < 2; ++round) {
            // The round starts in another section, so the switch to tunnels is seen both times.
            // The flag is lowered once it has been answered, which is what lets the second round
            // raise it as a new request.
            state.navigation().setSidebarSection(SidebarSection::sessions);
            state.navigation().setAddingTunnel(true);
            QTRY_VERIFY(view->findChild<TunnelWizardView *>());
            QCOMPARE(state.navigation().sidebarSection(), SidebarSection::tunnels);
            QVERIFY(!state.navigation().isAddingTunnel());
            state.navigation().closeTunnelWizard();
            QTRY_VERIFY(!view->findChild<TunnelWizardView *>());
        }
        // The cluster store belongs to the test root and not to this view, so the cluster is taken
        // out again by hand.
        apptest::root().kubernetesStore().setClusters({});
    }

    // Each change of the selected tab says how it moved the cluster selection, on one line.
    void clusterSelectionLinesFollowTheTab()
    {
        auto view = makeView();
        AppState &state = view->appState();
        KubernetesClusterRecord cluster;
        apptest::root().kubernetesStore().setClusters({cluster});
        // Builds the short form used in the log lines: no braces, upper case, first eight
        // characters. An id {0f3a9c12-...} becomes 0F3A9C12.
        const auto shortId = [](const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper().left(8); };
        const QString cid = shortId(cluster.id);
        QStringList lines;
        {
            // The braces bound the capture's life: it stops at the end of the block, while lines
            // stands outside it. The tabs closed afterwards therefore add nothing to the compared
            // list.
            TaggedLineCapture capture(u"K8sNav", lines);
            view->selectCluster(cluster.id);
            const std::optional<QUuid> clusterTab = state.tabs().selectedTabId();
            QVERIFY(clusterTab);
            const Session local = apptest::localSession("shell");
            apptest::openTerminalTab(state, local);
            // Passing through no selection first means that choosing the terminal next finds the
            // cluster selection already empty, which gives the "no change" line and not a second
            // clearing.
            state.tabs().setSelectedTabId(std::nullopt);
            state.tabs().setSelectedTabId(local.id);
            state.tabs().setSelectedTabId(*clusterTab);
            // Five changes of the selected tab give five lines in order: cluster, terminal, none,
            // terminal, cluster. In the first, the cluster is already the selection when its tab
            // opens, so before and after are equal. The terminal then clears it, the empty
            // selection matches no tab, the second terminal finds nothing to clear, and the last
            // change goes from nil back to the cluster.
            QCOMPARE(lines,
                     (QStringList{
                         u"[K8sNav] tabSync K8s tabId=%1 beforeCid=%2 → selectedK8sClusterId=%2"_s.arg(
                             shortId(*clusterTab), cid),
                         u"[K8sNav] tabSync non-K8s (kind=terminal) beforeCid=%1 → selectedK8sClusterId=nil"_s.arg(cid),
                         u"[K8sNav] tabSync MISS tabId=nil — no matching tab in activeTabs"_s,
                         u"[K8sNav] tabSync non-K8s (kind=terminal) no change (cid already nil)"_s,
                         u"[K8sNav] tabSync K8s tabId=%1 beforeCid=nil → selectedK8sClusterId=%2"_s.arg(
                             shortId(*clusterTab), cid)}));
            QCOMPARE(view->selectedK8sClusterId(), std::optional<QUuid>(cluster.id));
        }
        for (const WorkspaceTab &tab : QList<WorkspaceTab>(state.tabs().activeTabs()))
            if (tab.kind() == TabKind::kubernetes)
                state.closeTab(tab.id, true);
        apptest::root().kubernetesStore().setClusters({});
    }

    // A cluster chosen in the session list is the window's selection before its tab opens, so
    // the tab's own change confirms it; clearing it in the list clears the window's at once.
    void sessionListClusterChoiceIsTheWindows()
    {
        auto view = makeView();
        AppState &state = view->appState();
        KubernetesClusterRecord cluster;
        apptest::root().kubernetesStore().setClusters({cluster});
        // Declared after the view, so it runs while the view and its state still exist, and also
        // when a QVERIFY leaves the test early.
        const auto cleanup = qScopeGuard([&] {
            for (const WorkspaceTab &tab : QList<WorkspaceTab>(state.tabs().activeTabs()))
                if (tab.kind() == TabKind::kubernetes)
                    state.closeTab(tab.id, true);
            apptest::root().kubernetesStore().setClusters({});
        });
        // The callback is checked together with the panel because it is called directly further
        // down, without a click.
        auto *panel = view->findChild<SessionListPanel *>(viewName(ViewKey::sessionListPanel));
        QVERIFY(panel && panel->onSelectCluster());
        const QString cid = cluster.id.toString(QUuid::WithoutBraces).toUpper().left(8);
        QStringList lines;
        {
            TaggedLineCapture capture(u"K8sNav", lines);
            panel->clickRow(panel->model().rowOfCluster(cluster.id), {});
        }
        QCOMPARE(view->selectedK8sClusterId(), std::optional<QUuid>(cluster.id));
        // The same tag also covers lines that are not about the tab change, so only those that
        // begin with tabSync are kept before counting.
        lines.removeIf([](const QString &line) { return !line.startsWith(u"[K8sNav] tabSync"); });
        QCOMPARE(lines.size(), 1);
        // Before and after must both be the cluster's id. Had the tab opened before the window
        // took over the choice, the line would read beforeCid=nil.
        QVERIFY2(lines.first().endsWith(u" beforeCid=%1 → selectedK8sClusterId=%1"_s.arg(cid)), qPrintable(lines.first()));
        panel->onSelectCluster()(std::nullopt);
        QCOMPARE(view->selectedK8sClusterId(), std::nullopt);
    }

    // A change of the tab list alone drops a cluster selection that no cluster tab backs, and
    // says nothing; the selected tab stays as it was.
    void clusterSelectionWithoutItsTabIsPrunedSilently()
    {
        auto view = makeView();
        AppState &state = view->appState();
        // The second terminal opened is the selected one, so closing the first changes the tab
        // list without changing the selected tab.
        const Session first = apptest::localSession("first");
        const Session second = apptest::localSession("second");
        apptest::openTerminalTab(state, first);
        apptest::openTerminalTab(state, second);
        const std::optional<QUuid> selected = state.tabs().selectedTabId();
        const QUuid unsaved = QUuid::createUuid(); // no record: no tab opens for it
        view->selectCluster(unsaved);
        // The selection stands for the moment although no tab backs it: the pruning waits for the
        // next change of the tabs, which the loop below brings about.
        QCOMPARE(view->selectedK8sClusterId(), std::optional<QUuid>(unsaved));
        QStringList lines;
        {
            TaggedLineCapture capture(u"K8sNav", lines);
            // Both conditions matter: the tab must belong to the first session and must not be the
            // selected one, or the selection would move and a tabSync line would be expected.
            for (const WorkspaceTab &tab : QList<WorkspaceTab>(state.tabs().activeTabs()))
                if (tab.id != selected && tab.session.id == first.id)
                    state.closeTab(tab.id, true);
        }
        QCOMPARE(state.tabs().selectedTabId(), selected);
        QCOMPARE(view->selectedK8sClusterId(), std::nullopt);
        // Silence shows that the selection was dropped by the change of the list and not by a
        // change of the selected tab, which writes a line.
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
        apptest::closeAllTabs(state);
    }

    // A web interface chosen in the connectivity list shows its web tab in the sessions section,
    // over a tunnel wizard that was open; a choice that names no open web tab changes nothing,
    // and the choice itself stays.
    void webUIChoiceShowsItsWebTab()
    {
        auto view = makeView();
        AppState &state = view->appState();
        Navigation &navigation = state.navigation();
        // Clears the choice, the wizard and the section and then closes the tabs, in whatever
        // state a failed check left them.
        const auto cleanup = qScopeGuard([&] {
            navigation.setSelectedConnectivity(std::nullopt);
            navigation.closeTunnelWizard();
            navigation.setSidebarSection(SidebarSection::sessions);
            apptest::closeAllTabs(state);
        });
        const QUuid web = state.openWebTab(QUrl(QStringLiteral("http://127.0.0.1:9/")), QStringLiteral("Grafana"));
        // Opened after the web tab so that the terminal is the selected one; otherwise the web tab
        // would already be showing when it is chosen.
        apptest::openTerminalTab(state, apptest::localSession("shell"));
        const std::optional<QUuid> terminal = state.tabs().selectedTabId();
        QVERIFY(terminal && *terminal != web);
        navigation.setSidebarSection(SidebarSection::tunnels);
        navigation.openTunnelWizard(std::nullopt);

        using Kind = ConnectivitySelection::Kind;
        // Four near misses: a web choice with the id of a terminal tab, a web choice with an id no
        // tab has, and the web tab's own id under the kinds ssh and kubernetes. Together they show
        // that the kind and the tab must both fit before anything moves.
        for (const ConnectivitySelection &ignored :
             {ConnectivitySelection::kubernetesWebUI(*terminal), ConnectivitySelection::kubernetesWebUI(QUuid::createUuid()),
              ConnectivitySelection{Kind::ssh, web}, ConnectivitySelection{Kind::kubernetes, web}}) {
            navigation.setSelectedConnectivity(ignored);
            QCOMPARE(navigation.sidebarSection(), SidebarSection::tunnels);
            QCOMPARE(state.tabs().selectedTabId(), terminal);
            QVERIFY(navigation.isShowingTunnelWizard());
        }

        // The same web tab id as in the last two ignored choices, now with the right kind;
        // section, selected tab and wizard all change within the call.
        navigation.setSelectedConnectivity(ConnectivitySelection::kubernetesWebUI(web));
        QCOMPARE(navigation.sidebarSection(), SidebarSection::sessions);
        QCOMPARE(state.tabs().selectedTabId(), std::optional(web));
        QVERIFY(!navigation.isShowingTunnelWizard());
        QCOMPARE(navigation.selectedConnectivity(), std::optional(ConnectivitySelection::kubernetesWebUI(web)));
    }

    // A request to reveal a saved tunnel shows it in the tunnels section in place of an open
    // wizard, and is used up.
    void tunnelRequestRevealsTheSavedTunnel()
    {
        auto view = makeView();
        AppState &state = view->appState();
        Navigation &navigation = state.navigation();
        TunnelsStore &store = *state.services().tunnelsStore;
        // A copy of the list, taken before the change. The new tunnel is appended to it and the
        // guard sets it back whole, so tunnels that were there before keep their place.
        const QList<TunnelConfig> before = store.tunnels();
        const auto restore = qScopeGuard([&] {
            navigation.setSelectedConnectivity(std::nullopt);
            navigation.setSidebarSection(SidebarSection::sessions);
            store.setTunnels(before);
        });
        TunnelConfig tunnel;
        tunnel.label = QStringLiteral("db");
        store.setTunnels(before + QList<TunnelConfig>{tunnel});
        // Wizard and section are both set to something else first, so each of the checks below
        // needs an actual change made by the request.
        navigation.openTunnelWizard(std::nullopt);
        navigation.setSidebarSection(SidebarSection::history);
        navigation.request(TunnelNavigation{tunnel.id});
        QVERIFY(!navigation.isWaiting<TunnelNavigation>());
        QCOMPARE(navigation.sidebarSection(), SidebarSection::tunnels);
        QCOMPARE(navigation.selectedConnectivity(),
                 std::optional(ConnectivitySelection{ConnectivitySelection::Kind::ssh, tunnel.id}));
        QVERIFY(!navigation.isShowingTunnelWizard());
    }

    // The workspace of an opened cluster is that cluster's: its overview counts the store's
    // objects, the sidebar's rows switch its page, and its tab's badge is the cluster's
    // environment.
    void clusterWorkspaceShowsTheStoreAndFollowsTheSidebar()
    {
        auto view = makeView();
        AppState &state = view->appState();
        KubernetesStore &store = apptest::root().kubernetesStore();
        KubernetesClusterRecord cluster;
        cluster.contextName = QStringLiteral("dev-cluster");
        // The environment is set for the badge at the end of the test: dev gives the text DEV.
        cluster.environmentId = EnvironmentID::dev;
        store.setClusters({cluster});
        const auto cleanup = qScopeGuard([&] {
            store.removeState(cluster.id);
            store.setNavSelection(std::nullopt);
            store.setClusters({});
        });
        QList<kube::Pod> pods;
        // Each pod gets its own uid and name, uid-0 to uid-249, so the 250 counted in the overview
        // and the 250 rows of the table stand for separate objects.
        for (int i = 0; i < 250; ++i) {
            kube::Pod pod;
            pod.metadata = kube::ObjectMeta{};
            pod.metadata->uid = QStringLiteral("uid-%1").arg(i);
            pod.metadata->name = QStringLiteral("web-%1").arg(i);
            pod.metadata->namespaceName = QStringLiteral("shop");
            pods.append(pod);
        }
        // The store is filled directly and the kind marked as loaded, so overview and table have
        // their data without a cluster that answers.
        store.mergeListing(cluster.id, pods);
        store.setKindLoad(cluster.id, K8sResource::pods, {K8sKindLoad::State::loaded, {}});

        state.activateKubernetesCluster(cluster.id, K8sResource::overview);
        KubernetesClusterWorkspaceView *workspace = nullptr;
        // The assignment inside the condition repeats the lookup on each poll, so workspace ends
        // up as the view that was found visible and not as an early null.
        QTRY_VERIFY((workspace = view->findChild<KubernetesClusterWorkspaceView *>()) && workspace->isVisible());
        QStringList values;
        // Labels hidden within the workspace are skipped, so the position in values matches what
        // is shown. value(1) gives an empty string when the list is too short, which fails the
        // comparison instead of reading past the end.
        for (const QLabel *label : workspace->currentPage()->findChildren<QLabel *>("K8sSummaryValue"))
            if (label->isVisibleTo(workspace))
                values << label->text();
        QCOMPARE(values.value(1), "250"); // Nodes, Pods, …

        state.activateKubernetesCluster(cluster.id, K8sResource::pods);
        // Read directly after the activation: the page is switched within the call. Its rows may
        // come later, which is why the row count is waited for.
        auto *page = qobject_cast<K8sKindPage *>(workspace->currentPage());
        QVERIFY(page);
        QTRY_COMPARE(page->model()->rowCount(), 250);
        QTRY_COMPARE(workspace->size(), workspace->parentWidget()->size()); // it fills the workspace
        apptest::shoot(*view, "cluster-workspace-pods");

        // The inspector column stands beside the cluster's workspace, never over its trailing
        // columns and buttons; other tabs get the narrow column.
        view->resize(1400, 800);
        state.navigation().setDashboardVisible(true);
        QCOMPARE(view->layers().dashboard, DashboardPlacement::besideWide);
        auto *stack = view->findChild<QWidget *>(QStringLiteral("WorkspaceStack"));
        QVERIFY(stack);
        // The stack's right edge in the view's own coordinates. At a width of 1400 it must stand
        // at 1400 - 441 = 959 beside the wide column and at 1400 - 241 = 1159 beside the narrow
        // one.
        const auto rightEdge = [&] { return stack->mapTo(view.get(), QPoint(stack->width(), 0)).x(); };
        QTRY_COMPARE(rightEdge() + 441, view->width());
        QCOMPARE(workspace->width(), stack->width());
        apptest::openTerminalTab(state, apptest::localSession("shell"));
        QCOMPARE(view->layers().dashboard, DashboardPlacement::beside);
        QTRY_COMPARE(rightEdge() + 241, view->width());
        // The workspace is looked up again, because the earlier one is taken down while another
        // kind of tab is shown; the pointers found before must not be used from here on.
        state.activateKubernetesCluster(cluster.id, K8sResource::pods);
        QTRY_VERIFY((workspace = view->findChild<KubernetesClusterWorkspaceView *>()) && workspace->isVisible());
        page = qobject_cast<K8sKindPage *>(workspace->currentPage());
        state.activateKubernetesCluster(cluster.id, K8sResource::nodes);
        // Pods and nodes have separate pages, so a sidebar row puts another widget in place and
        // does not refill the same one.
        QVERIFY(workspace->currentPage() != page);

        // The iterator points into the state's own tab list, so the tabs must not change until the
        // badge has been read.
        const auto tab = std::find_if(state.tabs().activeTabs().cbegin(), state.tabs().activeTabs().cend(),
                                      [](const WorkspaceTab &t) { return t.kind() == TabKind::kubernetes; });
        QVERIFY(tab != state.tabs().activeTabs().cend());
        QCOMPARE(chipBadgeText(*tab, ChipDensity::regular), "DEV");
    }

    // The window keeps the size it was given when a tab opens, whatever size its content asks
    // for: more than the screen, or less than the window's minimum.
    void windowKeepsItsSizeWhenATabOpens_data()
    {
        QTest::addColumn<QSize>("asked");
        // One row on each side of the window's 1600 x 1000. The test turns the larger size into a
        // minimum of the workspace and the smaller one into a maximum.
        QTest::newRow("large") << QSize(2400, 1500);
        QTest::newRow("small") << QSize(300, 200);
    }

    void windowKeepsItsSizeWhenATabOpens()
    {
        QFETCH(QSize, asked);
        SignedInWindow signedIn;
        signedIn.window.resize(1600, 1000);
        signedIn.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&signedIn.window));
        apptest::ClusterWithPods seeded(QStringLiteral("api-"), 50);
        signedIn.content().appState().activateKubernetesCluster(seeded.cluster.id, K8sResource::pods);
        KubernetesClusterWorkspaceView *workspace = nullptr;
        QTRY_VERIFY((workspace = signedIn.window.findChild<KubernetesClusterWorkspaceView *>()) && workspace->isVisible());
        // 2400 is above 1600, so the workspace refuses to be smaller than that; 300 is below, so
        // it refuses to grow. Either way its wish conflicts with the space the window gives it.
        if (asked.width() > 1600)
            workspace->setMinimumSize(asked);
        else
            workspace->setMaximumSize(asked);
        // updateGeometry tells the layouts above that the wish has changed, and adjustSize applies
        // it to the workspace itself.
        workspace->updateGeometry();
        workspace->adjustSize();
        test::settleLayouts();
        // The check is that nothing happens, so it cannot simply poll until it is true. Settling
        // the layouts and waiting another 100 ms gives a late resize the time to show itself
        // before the size is compared.
        QTest::qWait(100);
        QCOMPARE(signedIn.window.size(), QSize(1600, 1000));
    }

    // Two clusters' tabs: each shows again the page it was left on, and the navigation and the
    // sidebar's cluster follow the tab shown, not the cluster last clicked.
    void eachClusterTabKeepsItsPageAndTheSidebarFollows()
    {
        auto view = makeView();
        AppState &state = view->appState();
        KubernetesStore &store = apptest::root().kubernetesStore();
        KubernetesClusterRecord a;
        a.contextName = QStringLiteral("alpha");
        KubernetesClusterRecord b;
        b.contextName = QStringLiteral("beta");
        store.setClusters({a, b});
        const auto cleanup = qScopeGuard([&] {
            store.setNavSelection(std::nullopt);
            store.setClusters({});
        });
        // Finds the cluster's tab by its cluster id, and gives an empty value when there is none.
        // Handed to setSelectedTabId, an empty value would mean that no tab is selected.
        const auto tabOf = [&](const QUuid &cluster) -> std::optional<QUuid> {
            for (const WorkspaceTab &t : state.tabs().activeTabs())
                if (t.kubernetes() && t.clusterId() == cluster)
                    return t.id;
            return std::nullopt;
        };
        // Goes through all workspaces in the tree and takes the visible one, since a workspace
        // that has been replaced is hidden first and stays in the tree until the event loop
        // removes it.
        const auto shownResource = [&]() -> std::optional<K8sResource> {
            for (auto *workspace : view->findChildren<KubernetesClusterWorkspaceView *>())
                if (workspace->isVisible())
                    return workspace->state().selectedResource();
            return std::nullopt;
        };
        const auto sidebarCluster = [&] { return K8sSidebarSelection::of(state.navigation()).clusterId(); };

        state.activateKubernetesCluster(a.id, K8sResource::pods);
        // Beta is the cluster last activated. From here on the tabs are selected directly, so
        // whatever follows alpha must have followed its tab.
        state.activateKubernetesCluster(b.id, K8sResource::nodes);
        QTRY_COMPARE(shownResource(), K8sResource::nodes);

        state.tabs().setSelectedTabId(tabOf(a.id));
        QTRY_COMPARE(shownResource(), K8sResource::pods);
        // The store's navigation holds cluster and page together. It must show alpha with pods
        // again, although the last value written by an activation was beta with nodes.
        QCOMPARE(store.navSelection(), (KubernetesNavigationSelection{a.id, K8sResource::pods}));
        QCOMPARE(sidebarCluster(), a.id);

        // Away to a terminal and back to the other cluster.
        apptest::openTerminalTab(state, apptest::localSession("shell"));
        // Beta comes back from behind a terminal tab and after alpha was shown, and must still be
        // on the page it was left on, nodes.
        state.tabs().setSelectedTabId(tabOf(b.id));
        QTRY_COMPARE(shownResource(), K8sResource::nodes);
        QCOMPARE(store.navSelection(), (KubernetesNavigationSelection{b.id, K8sResource::nodes}));
        QCOMPARE(sidebarCluster(), b.id);
    }

    // Away to another tab and back: the cluster's workspace is made again, and shows the pod
    // the inspector held, highlighted, where the table stood.
    void returningToTheClusterKeepsTheInspectedPodAndTheTablePosition()
    {
        apptest::ClusterWithPods seeded(QStringLiteral("web-"), 250);
        const KubernetesClusterRecord &cluster = seeded.cluster;
        // The inspector's choice and the table positions live in these two objects, outside the
        // workspace, and so last through its removal. They stand before the view, which is given
        // their addresses and goes first.
        K8sInspectorStore inspector(seeded.store);
        K8sTablePositions positions;
        AppStateServices services = apptest::services();
        services.kubernetesInspector = &inspector;
        services.kubernetesTablePositions = &positions;
        ContentView view(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        view.resize(1280, 800);
        view.show();
        AppState &state = view.appState();

        state.activateKubernetesCluster(cluster.id, K8sResource::pods);
        const std::optional<QUuid> clusterTab = state.tabs().selectedTabId();
        // Null while no workspace is visible or while its current page is of another class, so the
        // callers test the pointer before they ask for rows.
        const auto shownPage = [&]() -> K8sKindPage * {
            for (auto *workspace : view.findChildren<KubernetesClusterWorkspaceView *>())
                if (workspace->isVisible())
                    return qobject_cast<K8sKindPage *>(workspace->currentPage());
            return nullptr;
        };
        QTRY_VERIFY(shownPage() && shownPage()->proxy()->rowCount() == 250);
        // A QPointer becomes null when its page is destroyed. That is how the test later knows
        // that the old page has really gone, and that what it finds afterwards was built anew.
        QPointer<K8sKindPage> before = shownPage();
        before->window()->findChild<KubernetesClusterWorkspaceView *>()->openInInspector(K8sResource::pods,
                                                                                         QStringLiteral("uid-200"));
        K8sResourceTableView *table = before->table();
        // Puts row 200 of 250 at the top of the table. The position must be above zero, because a
        // fresh table stands at zero and would otherwise match without having been restored.
        table->scrollTo(table->model()->index(200, 0), QAbstractItemView::PositionAtTop);
        const int position = table->verticalScrollBar()->value();
        QVERIFY(position > 0);

        apptest::openTerminalTab(state, apptest::localSession("shell"));
        // Waits for the old page to go before returning to the cluster; coming back too early
        // would not prove that a new page took over the position.
        QTRY_VERIFY(!before);
        state.tabs().setSelectedTabId(clusterTab);
        QTRY_VERIFY(shownPage() && shownPage()->proxy()->rowCount() == 250);
        K8sResourceTableView *again = shownPage()->table();
        QVERIFY(inspector.inspected());
        QCOMPARE(inspector.inspected()->id, QStringLiteral("uid-200"));
        // A visible column is not enough: it must also hold something, so one in its empty state
        // does not count.
        const auto inspectorShown = [&] {
            for (auto *column : view.findChildren<KubernetesInspectorContainer *>())
                if (column->isVisible() && !column->showsEmptyState())
                    return true;
            return false;
        };
        QTRY_VERIFY(inspectorShown());
        // The position is waited for, while the selected row is read straight after it. Exactly
        // one row may be selected, and it is recognised by its uid and not by its row number.
        QTRY_COMPARE(again->verticalScrollBar()->value(), position);
        const QModelIndexList selected = again->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().data(K8sResourceTableModel::UidRole).toString(), QStringLiteral("uid-200"));
        apptest::shoot(view, "cluster-workspace-return");
    }

    void clickOnASessionRowOpensItsTab()
    {
        auto view = makeView();
        AppState &state = view->appState();
        apptest::closeAllTabs(state);
        const Session shell = apptest::localSession("shell");
        // setSessions replaces the whole list, so the new session is added to what is already
        // there.
        state.inventory().setSessions(state.inventory().sessions() + QList<Session>{shell});
        auto *panel = view->findChild<SessionListPanel *>();
        QVERIFY(panel);
        QListView *list = panel->listView();
        const int row = panel->model().rowOfSession(shell.id);
        QVERIFY(row >= 0);
        // visualRect gives viewport coordinates and the viewport is the widget that receives the
        // mouse in an item view, so the click goes there and not to the list itself.
        const QRect rect = list->visualRect(panel->model().index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        // Nothing is waited for: the tab must be open and selected by the time the click returns.
        QVERIFY(state.tabs().selectedTabId());
        const auto tab = std::find_if(state.tabs().activeTabs().begin(), state.tabs().activeTabs().end(),
                                      [&](const WorkspaceTab &t) { return t.id == *state.tabs().selectedTabId(); });
        QVERIFY(tab != state.tabs().activeTabs().end());
        QCOMPARE(tab->session.id, shell.id);
        QCOMPARE(tab->kind(), TabKind::terminal);
        // The rest only prepares a picture. It runs when the variable is set and not empty, as
        // qEnvironmentVariableIsEmpty is also true for a variable that does not exist.
        if (!qEnvironmentVariableIsEmpty("OBRE_SHOTS_DIR")) {
            Session db = apptest::localSession("db-01");
            db.type = SessionType::ssh;
            db.host = "db-01.internal";
            db.group = "PROD";
            db.environment = EnvironmentID::prod;
            db.isFavorite = true;
            state.inventory().setSessions(state.inventory().sessions() + QList<Session>{db});
            view->resize(1000, 650);
            QTest::qWait(50);
            apptest::shoot(*view, "session-list-window");
        }
    }

    // A click in the sessions list that takes the window to another section (a session's
    // Connectivity row leads to its tunnel) is over before its list goes.
    void aClickThatChangesTheSectionOutlivesItsList()
    {
        auto view = makeView();
        AppState &state = view->appState();
        Session db = apptest::sshSession("db-tunnelled", "db.example", 22, "ops");
        state.inventory().setSessions(state.inventory().sessions() + QList<Session>{db});
        TunnelsStore &store = *state.services().tunnelsStore;
        const QList<TunnelConfig> before = store.tunnels();
        const auto restore = qScopeGuard([&] {
            state.navigation().setSelectedConnectivity(std::nullopt);
            store.setTunnels(before);
        });
        TunnelConfig tunnel;
        tunnel.label = QStringLiteral("db");
        tunnel.localPort = QStringLiteral("15003");
        tunnel.targetSessionId = db.id;
        store.setTunnels(before + QList<TunnelConfig>{tunnel});
        QPointer<SessionListPanel> panel = view->findChild<SessionListPanel *>();
        QVERIFY(panel);
        // The session's Connectivity row lies directly beneath its own, hence the + 1. The kind of
        // the row is checked next, so that the click cannot land on another sort of row unnoticed.
        const int row = panel->model().rowOfSession(db.id) + 1;
        QCOMPARE(SessionListModel::RowKind(panel->model().index(row, 0).data(SessionListModel::KindRole).toInt()),
                 SessionListModel::RowKind::sessionConnectivity);
        // The one tunnel is revealed as any other request reveals it: the wizard gives way.
        state.navigation().openTunnelWizard(std::nullopt);
        QListView *list = panel->listView();
        // The click leads to a change of section while the list is still handling the mouse event.
        // Destroying the panel inside that call would pull the list away from under its own event
        // handler.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(panel->model().index(row, 0)).center());
        QCOMPARE(state.navigation().sidebarSection(), SidebarSection::tunnels);
        QCOMPARE(state.navigation().selectedConnectivity()->id, tunnel.id);
        QVERIFY(!state.navigation().isShowingTunnelWizard());
        // No event loop has run since the click, so the panel must still exist here, hidden but
        // whole. The last check then lets the loop run and waits for its removal.
        QVERIFY(panel);
        QVERIFY(!panel->isVisible());
        QTRY_VERIFY(!panel);
    }

    void shortcutsAndNarrowWindow()
    {
        auto view = makeView();
        AppState &state = view->appState();
        QVERIFY(state.navigation().isSidebarVisible());
        QToolButton *gear = view->findChild<QToolButton *>("SettingsGearButton");
        QVERIFY(gear && gear->isVisible());
        {
            // The trace names the change about to happen; the footer goes and comes with the sidebar.
            SidebarPerfTrace::shared().setLogEnabled(true);
            QStringList traces;
            test::TaggedLineCapture capture(u"SBPERF", traces);
            view->toggleSidebarShortcut();
            QVERIFY(!state.navigation().isSidebarVisible());
            QVERIFY(!gear->isVisible());
            view->toggleSidebarShortcut();
            SidebarPerfTrace::shared().setLogEnabled(false);
            QVERIFY(state.navigation().isSidebarVisible());
            QVERIFY(gear->isVisible());
            QStringList begins = traces.filter("BEGIN");
            // The sidebar is shown at first, so the first toggle announces hide and the second
            // show. Each line is written at the start of the change, and names where it leads.
            QCOMPARE(begins, QStringList({"[SBPERF] ▶ BEGIN Alt+← shortcut → hide", "[SBPERF] ▶ BEGIN Alt+← shortcut → show"}));
        }

        state.navigation().setDashboardVisible(true);
        QCOMPARE(view->layers().dashboard, DashboardPlacement::beside);
        // From 1200 down to exactly 1000 the dashboard stays; at 990 it goes. The limit itself
        // still counts as wide enough.
        view->resize(1000, 800);
        QTRY_VERIFY(state.navigation().isDashboardVisible()); // exactly 1000: nothing
        view->resize(990, 800);
        QTRY_VERIFY(!state.navigation().isDashboardVisible());
        // The narrowing window closes the column with an ease-in-out of 0.18 s, not with the
        // spring that the panel toggles use.
        const Motion closing = view->dashboardReveal().motion();
        QCOMPARE(std::tuple(closing.curve, closing.durationMs),
                 std::tuple(Motion::Curve::easeInOut, Motion::easeInOut(0.18).durationMs));
        // Widening to 1400 does not bring the dashboard back. The narrow window switched the
        // visible flag off, and the width does not switch it on again.
        view->resize(1400, 800);
        QCoreApplication::processEvents();
        QVERIFY(!state.navigation().isDashboardVisible());

        // Called twice to show that the shortcut opens and does not toggle: the second call must
        // leave the search open.
        view->openGlobalSearchShortcut();
        view->openGlobalSearchShortcut();
        QVERIFY(view->isGlobalSearchOpen());

        const Session a = apptest::localSession("a"), b = apptest::localSession("b");
        apptest::openTerminalTab(state, a);
        apptest::openTerminalTab(state, b);
        // The position is worked out from the list, because other tabs may stand before the two
        // opened here.
        const int indexOfA = int(std::find_if(state.tabs().activeTabs().cbegin(), state.tabs().activeTabs().cend(),
                                              [&](const WorkspaceTab &t) { return t.id == a.id; })
                                 - state.tabs().activeTabs().cbegin());
        view->selectTabAt(indexOfA);
        QCOMPARE(state.tabs().selectedTabId(), std::optional<QUuid>(a.id));
        // Position 9 holds no tab here; such a number is ignored and the selection stays as it
        // was.
        view->selectTabAt(9);
        QCOMPARE(state.tabs().selectedTabId(), std::optional<QUuid>(a.id));
        // In a section without the tab strip there are no chips, so no chip's shortcut.
        const int indexOfB = indexOfA == 0 ? 1 : 0;
        state.navigation().setSidebarSection(SidebarSection::tunnels);
        view->selectTabAt(indexOfB);
        QCOMPARE(state.tabs().selectedTabId(), std::optional<QUuid>(a.id));
        // The files section shows the tab strip, so the same call that did nothing under tunnels
        // now moves the selection.
        state.navigation().setSidebarSection(SidebarSection::files);
        view->selectTabAt(indexOfB);
        QVERIFY(state.tabs().selectedTabId() != std::optional<QUuid>(a.id));
    }

    // Only a change of width hides the dashboard: a window that comes on screen narrow keeps
    // it until it is resized, and a dashboard shown again in a narrow window goes at the next change.
    void narrowWindowHidesTheDashboardOnChangeOnly()
    {
        // Built by hand because makeView shows the view at 1200 wide, and going from there to 900
        // would already be the change of width that hides the dashboard.
        auto view = std::make_unique<ContentView>(apptest::makeAppState(), nullptr, ContentView::Options{});
        Navigation &navigation = view->appState().navigation();
        navigation.setDashboardVisible(true);
        view->resize(900, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCoreApplication::processEvents();
        QVERIFY(navigation.isDashboardVisible());
        view->resize(900, 760); // the height alone
        QCoreApplication::processEvents();
        QVERIFY(navigation.isDashboardVisible());
        // The window gets wider here, from 900 to 990, and still loses its dashboard: what counts
        // is that the width changed and is below 1000, not the direction.
        view->resize(990, 760);
        QTRY_VERIFY(!navigation.isDashboardVisible());
        // The shortcut may show the dashboard in a window that is too narrow for it. It stays
        // until the next change of width, which the resize to 900 provides.
        view->toggleDashboardShortcut();
        QVERIFY(navigation.isDashboardVisible());
        view->resize(900, 760);
        QTRY_VERIFY(!navigation.isDashboardVisible());
    }

    // A text file's page stays built while another tab is selected, shown only while its tab
    // is; closing the selected tab removes its page alone.
    void textFilePagesStayWhileHidden()
    {
        auto view = makeView();
        AppState &state = view->appState();
        QTemporaryDir dir;
        for (const char *name : {"a.txt", "b.txt"}) {
            // The file is closed by its destructor at the end of the round, so the text is on disk
            // before the tab reads it.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("text\n");
        }
        state.openLocalTextFile(QUrl::fromLocalFile(dir.filePath("a.txt")));
        const QUuid first = state.tabs().selectedTabId().value();
        state.openLocalTextFile(QUrl::fromLocalFile(dir.filePath("b.txt")));
        const QUuid second = state.tabs().selectedTabId().value();
        QVERIFY(first != second);
        // Gives a page only if exactly one is shown. With none, or with two at once, it is null,
        // so a wait on it also catches pages that overlap.
        const auto shownPage = [&]() -> LocalTextFileTabView * {
            QList<LocalTextFileTabView *> shown = view->findChildren<LocalTextFileTabView *>();
            shown.removeIf([&](LocalTextFileTabView *page) { return !page->isVisibleTo(view.get()); });
            return shown.size() == 1 ? shown.first() : nullptr;
        };
        QTRY_VERIFY(shownPage());
        const QPointer<LocalTextFileTabView> secondPage = shownPage();
        state.tabs().setSelectedTabId(first);
        QTRY_VERIFY(shownPage() && shownPage() != secondPage);
        const QPointer<LocalTextFileTabView> firstPage = shownPage();
        // The second page must still exist after the first tab is chosen. The count of two then
        // shows that it was hidden and neither replaced nor made twice.
        QVERIFY(secondPage);
        QCOMPARE(view->findChildren<LocalTextFileTabView *>().size(), 2);
        state.tabs().setSelectedTabId(second);
        QTRY_COMPARE(shownPage(), secondPage.data());

        state.closeTab(second);
        // Only the closed tab's page goes. The first page is compared by pointer afterwards, so
        // one built anew for the same file would fail.
        QTRY_VERIFY(!secondPage);
        state.tabs().setSelectedTabId(first);
        QTRY_COMPARE(shownPage(), firstPage.data());
    }

    // A YAML request the Kubernetes views leave in the store becomes a tab of the window, and
    // the request is taken away: a create request with a template opens the create form, one
    // without a template opens the object's own tab.
    void yamlRequestsLeftInTheStoreOpenTabs()
    {
        auto view = makeView();
        AppState &state = view->appState();
        KubernetesStore &k8s = apptest::root().kubernetesStore();
        // Clears a request that an early return left unanswered, since the store outlives this
        // view and would hand it on.
        const auto cleanup = qScopeGuard([&] { k8s.setPendingYAMLTabRequest(std::nullopt); });
        const QUuid cluster = QUuid::createUuid();
        // The return type is deduced without a reference, so each call gives a copy of the newest
        // tab and can be used after the list has changed.
        const auto last = [&] { return state.tabs().activeTabs().last(); };
        const qsizetype before = state.tabs().activeTabs().size();

        // A request for an existing object: it has a path, its create flag is false and it carries
        // no template.
        const K8sYAMLTabRequest object{cluster, "lab", "/api/v1/namespaces/a/pods/p", "Pod", "p", "a", false, {}, {}};
        k8s.setPendingYAMLTabRequest(object);
        QVERIFY(!k8s.pendingYAMLTabRequest());
        QCOMPARE(state.tabs().activeTabs().size(), before + 1);
        QCOMPARE(last().yaml()->path, std::optional<QString>(object.path));
        QCOMPARE(state.tabs().selectedTabId(), std::optional<QUuid>(last().id));

        // A create request: no path and no name yet, but a template, which the tab must carry over
        // unchanged.
        K8sYAMLTabRequest create{cluster, "lab", {}, "Deployment", {}, {}, true, QString("kind: Deployment"), {}};
        k8s.setPendingYAMLTabRequest(create);
        QVERIFY(!k8s.pendingYAMLTabRequest());
        QCOMPARE(state.tabs().activeTabs().size(), before + 2);
        QVERIFY(last().yaml()->isCreate);
        QCOMPARE(last().yaml()->templateText, create.templateText);

        // Still marked as a create request, but now without a template and with a path. The path
        // decides what opens: the tab is the object's own and its isCreate is false, although the
        // request's flag is true.
        create.templateText.reset();
        create.path = "/apis/apps/v1/namespaces/a/deployments/d";
        k8s.setPendingYAMLTabRequest(create);
        QVERIFY(!k8s.pendingYAMLTabRequest());
        QCOMPARE(state.tabs().activeTabs().size(), before + 3);
        QVERIFY(!last().yaml()->isCreate);
        QCOMPARE(last().yaml()->path, std::optional<QString>(create.path));
    }

    // The sidebar and dashboard toggles work while a terminal has the keyboard; Alt+arrows
    // stay with the terminal.
    void panelTogglesFromATerminal()
    {
        auto signedIn = signedInWindowWithATerminal();
        QVERIFY(signedIn);
        AppState &state = signedIn->content().appState();
        QWidget *terminal = QApplication::focusWidget();
        // The starting values are read and not assumed, so the checks are written as equal to them
        // or opposite to them.
        const bool sidebar = state.navigation().isSidebarVisible();
        const bool dashboard = state.navigation().isDashboardVisible();
        QTest::keyClick(terminal, Qt::Key_Left, Qt::AltModifier);
        QTest::keyClick(terminal, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(state.navigation().isSidebarVisible(), sidebar);
        QCOMPARE(state.navigation().isDashboardVisible(), dashboard);
        QTest::keyClick(terminal, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(state.navigation().isSidebarVisible(), !sidebar);
        // The focus widget is asked for again, because hiding the sidebar changes the layout and
        // the key must go to whatever has the keyboard now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(state.navigation().isDashboardVisible(), !dashboard);

        // Away from the terminal Alt+arrows are the window's: the sidebar comes back, its trace
        // naming the change, and the dashboard toggles.
        signedIn->content().setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), &signedIn->content());
        SidebarPerfTrace::shared().setLogEnabled(true);
        QStringList traces;
        {
            test::TaggedLineCapture capture(u"SBPERF", traces);
            // By now the sidebar is the opposite of its first state. If it was shown at the start,
            // Ctrl+Shift+H has hidden it, so Alt+Left brings it back and the trace says show.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        }
        SidebarPerfTrace::shared().setLogEnabled(false);
        QCOMPARE(state.navigation().isSidebarVisible(), sidebar);
        QCOMPARE(traces.filter("BEGIN"),
                 QStringList{QString("[SBPERF] \u25B6 BEGIN Alt+\u2190 shortcut \u2192 ") + (sidebar ? "show" : "hide")});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(state.navigation().isDashboardVisible(), dashboard);
    }

    // A modal that closes hands the keyboard back to the terminal.
    void focusReturnsToTheTerminalAfterAModal()
    {
        auto signedIn = signedInWindowWithATerminal();
        QVERIFY(signedIn);
        // The window's focus widget: the one that has the keyboard while the window is active.
        const auto focused = [&] { return signedIn->window.focusWidget(); };
        QWidget *terminal = focused();
        AppState &state = signedIn->content().appState();
        // The overlay must take the keyboard for itself as it opens; waiting for that first makes
        // the later return to the terminal a real change.
        state.navigation().setAddingSession(true);
        QTRY_COMPARE(focused(), signedIn->content().findChild<ModalOverlay *>());
        state.navigation().setAddingSession(false); // what the modal's Escape does
        QTRY_COMPARE(focused(), terminal);

        signedIn->content().openGlobalSearchShortcut();
        // It is enough that the search takes the keyboard away from the terminal. Escape then goes
        // to whichever of its widgets received it.
        QTRY_VERIFY(focused() != terminal);
        QTest::keyClick(focused(), Qt::Key_Escape);
        QTRY_COMPARE(focused(), terminal);

        // A click on the session's row in the sidebar opens it (here: selects its tab again);
        // what is typed next goes to its terminal, not to the list.
        auto *panel = signedIn->window.findChild<SessionListPanel *>();
        QVERIFY(panel);
        auto *sidebar = panel->findChild<QAbstractItemView *>();
        QVERIFY(sidebar);
        // Stands for what a mouse click does to the focus: the list takes the keyboard, so
        // openSession has something to give back.
        sidebar->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(focused(), sidebar);
        const std::optional<WorkspaceTab> selected = state.tabs().selectedTab();
        QVERIFY(selected);
        // The session is already open and its tab selected, so neither the tabs nor the selection
        // change. The terminal must get the keyboard all the same.
        state.openSession(selected->session);
        QTRY_COMPARE(focused(), terminal);
    }

    // Closing the last tab leaves the way back to this computer's shell.
    void lastTabClosedOffersMyComputer()
    {
        auto view = makeView();
        AppState &state = view->appState();
        apptest::closeAllTabs(state);
        QCOMPARE(view->terminalStack().shown(), TerminalStackView::Shown::welcome);
        auto *open = view->terminalStack().findChild<QPushButton *>("OpenMyComputer");
        QVERIFY(open && open->isVisible());
        // click() runs the button's handlers before it returns, so the new tab and the change from
        // welcome to panes are checked without a wait.
        open->click();
        QCOMPARE(state.tabs().activeTabs().size(), 1);
        QCOMPARE(state.tabs().activeTabs().first().session.type, SessionType::local);
        QCOMPARE(state.tabs().activeTabs().first().kind(), TabKind::terminal);
        QCOMPARE(view->terminalStack().shown(), TerminalStackView::Shown::panes);
    }

    // A web session's status dot follows the loads of its shown page: connecting while one
    // starts, healthy when one ends with a page, disconnected when one ends without. A web tab
    // whose session is of another type (an address opened as such) sets no dot.
    void webPagesFeedTheirSessionsDot()
    {
        auto view = makeView();
        AppState &state = view->appState();
        SessionStatusEngine &engine = *state.services().sessionStatus;
        Session site;
        site.id = QUuid::createUuid();
        site.name = QStringLiteral("site");
        site.type = SessionType::web;
        site.host = QStringLiteral("http://127.0.0.1:9/");
        state.openSession(site);
        QTRY_VERIFY(view->findChild<WebWorkspaceView *>());
        // The state is looked up with the session's id, since a tab opened from a session goes by
        // that id.
        const std::shared_ptr<WebTabState> page = state.webMirror().webTabState(site.id);
        QVERIFY(page);
        // No event loop runs from here on, so the page's own load reports nothing in between.
        page->setLoading(true);
        QCOMPARE(engine.status(site.id), std::optional(ClusterConnectionVisualState::connecting));
        // Signals are public functions in Qt, so the test can report the end of a load itself:
        // true stands for a load that ended with a page, false for one that ended without.
        emit page->navigationEnded(true);
        QCOMPARE(engine.status(site.id), std::optional(ClusterConnectionVisualState::healthy));
        emit page->navigationEnded(false);
        QCOMPARE(engine.status(site.id), std::optional(ClusterConnectionVisualState::disconnected));

        const QUuid address = state.openWebTab(QUrl(QStringLiteral("http://127.0.0.1:9/other")), QStringLiteral("other"));
        // One web view remains: the view of the first tab has been replaced by that of the new
        // one. Waiting for the mirror to follow makes sure that the signals sent next come from
        // the page being shown.
        QTRY_COMPARE(view->findChildren<WebWorkspaceView *>().size(), 1);
        QTRY_COMPARE(state.webMirror().activeWebState(), state.webMirror().webTabState(address));
        const std::shared_ptr<WebTabState> other = state.webMirror().webTabState(address);
        other->setLoading(true);
        emit other->navigationEnded(true);
        // Loading and ending are reported just as for the first page, yet no status appears,
        // because this tab's session is not of the web type.
        QCOMPARE(engine.status(address), std::nullopt);
        // Removes the status that the first page left under the id of a session made for this
        // test.
        engine.removeStatus(site.id);
    }

    // Closing the window with a web tab shown: the page's view lets go of the tab's state in
    // the window's model while that model is still there.
    void closingWithAWebTabShownUnbindsItsState()
    {
        auto view = makeView();
        AppState &state = view->appState();
        state.openWebTab(QUrl(QStringLiteral("https://example.org/")), QStringLiteral("example"));
        QTRY_VERIFY(view->findChild<WebWorkspaceView *>());
        const ActiveWebMirror &mirror = state.webMirror();
        QVERIFY(mirror.activeWebState());
        // The mirror goes with the view, but the spy keeps what it has recorded. A count of one
        // means that the state was let go while the mirror could still send its signal, and just
        // once.
        QSignalSpy unbound(&mirror, &ActiveWebMirror::activeWebStateChanged);
        view.reset();
        QCOMPARE(unbound.count(), 1);
    }

    // The toolbar's copy follows the web tab on screen: going back to a tab whose page was
    // made before binds its state again, and a tab of another kind leaves no page bound.
    void toolbarFollowsTheWebTabOnScreen()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const QUuid first = state.openWebTab(QUrl(QStringLiteral("https://example.org/")), QStringLiteral("one"));
        QTRY_VERIFY(view->findChild<WebWorkspaceView *>());
        const QUuid second = state.openWebTab(QUrl(QStringLiteral("https://example.net/")), QStringLiteral("two"));
        const ActiveWebMirror &mirror = state.webMirror();
        // The mirror hands out the tab's own state as a shared pointer, so this compares identity
        // and not contents.
        QTRY_COMPARE(mirror.activeWebState(), state.webMirror().webStatesByTabId().value(second));

        // The first tab's state was made earlier and is not new to the mirror; choosing the tab
        // must bind it again, with the address read from that same state.
        state.tabs().setSelectedTabId(first);
        QTRY_COMPARE(mirror.activeWebState(), state.webMirror().webStatesByTabId().value(first));
        QCOMPARE(mirror.activeWebURL(), state.webMirror().webStatesByTabId().value(first)->currentURL());

        state.openSession(apptest::localSession("shell"));
        QTRY_VERIFY(!mirror.activeWebState());
        QVERIFY(!mirror.activeWebURL());
        // Besides the empty state and address, no connection to a page may remain, or a page in a
        // hidden tab could go on changing the toolbar.
        QCOMPARE(mirror.webStateBindingCount(), 0);

        state.tabs().setSelectedTabId(second);
        QTRY_COMPARE(mirror.activeWebState(), state.webMirror().webStatesByTabId().value(second));
    }

    // The selected web tab's view follows its tab: a tunnel marked deleted, or an address
    // taken away, shows its panel at once, with no other tab selected in between.
    void webViewFollowsItsTabsAddressAndTunnel()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const QUuid id = state.openWebTab(QUrl(QStringLiteral("https://example.org/")), QStringLiteral("example"));
        QTRY_VERIFY(view->findChild<WebWorkspaceView *>());
        QCOMPARE(view->findChild<WebWorkspaceView *>()->panelTitle(), QString());
        // Edits a copy of the tab and hands it back through updateTab. Writing to the copy alone
        // would not reach the window.
        const auto change = [&](const std::function<void(WebTabData &)> &edit) {
            WorkspaceTab tab = *state.tabs().tab(id);
            edit(*tab.web());
            state.tabs().updateTab(tab);
        };
        // When there is not exactly one view, the text names how many there are, so a failed
        // comparison tells whether the view was missing or doubled and does not look like a wrong
        // title.
        const auto shownPanel = [&] {
            const QList<WebWorkspaceView *> views = view->findChildren<WebWorkspaceView *>();
            return views.size() == 1 ? views.first()->panelTitle() : QStringLiteral("%1 views").arg(views.size());
        };
        change([](WebTabData &web) { web.tunnelWasDeleted = true; });
        QTRY_COMPARE(shownPanel(), QStringLiteral("Tunnel deleted"));
        // The deleted mark is taken off in the same edit that removes the address, so the panel
        // has just one reason left and must say No URL.
        change([](WebTabData &web) {
            web.tunnelWasDeleted = false;
            web.url.reset();
        });
        QTRY_COMPARE(shownPanel(), QStringLiteral("No URL"));
        // A new page title is no new address: the view stays.
        change([](WebTabData &web) { web.url = QUrl(QStringLiteral("https://example.org/")); });
        QTRY_COMPARE(shownPanel(), QString());
        const QPointer<WebWorkspaceView> shown = view->findChild<WebWorkspaceView *>();
        change([](WebTabData &web) { web.pageTitle = QStringLiteral("Example"); });
        // The pointer is compared, not the contents: a view rebuilt for the new title would lose
        // its page and fail here.
        QCOMPARE(view->findChild<WebWorkspaceView *>(), shown.data());
    }

    // Every view and observer inside the window goes while the model it holds is still there.
    void childrenGoBeforeTheModel()
    {
        auto view = makeView();
        view->appState().openWebTab(QUrl(QStringLiteral("https://example.org/")), QStringLiteral("example"));
        QTRY_VERIFY(view->findChild<WebWorkspaceView *>());
        // QObject deletes its children in its own destructor, which runs after the members of the
        // derived class are gone. A view that owns its model as a member must therefore remove its
        // children earlier, and this order is what the counter watches.
        bool modelGone = false;
        int childrenAfterModel = 0;
        connect(&view->appState(), &QObject::destroyed, this, [&modelGone] { modelGone = true; });
        // findChildren searches the whole tree by default, so the nested views and helper objects
        // are watched as well as the direct children. The local variables outlive the reset below,
        // so the captured references stay valid.
        for (QObject *child : view->findChildren<QObject *>())
            connect(child, &QObject::destroyed, this, [&] { childrenAfterModel += modelGone ? 1 : 0; });
        view.reset();
        QVERIFY(modelGone);
        QCOMPARE(childrenAfterModel, 0);
    }

    // The navigation bar's back and forward: directories of the selected terminal's session.
    void toolbarDirectoryHistory()
    {
        // Works on an AppState without a window: the toolbar's values are computed from the state
        // alone.
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        SessionToolbarValues none = SessionToolbarValues::from(*state);
        QVERIFY(!none.canGoBack && !none.canGoForward && !none.addressBarSession);
        QCOMPARE(none.backTip, QString("No previous directory"));
        QCOMPARE(none.forwardTip, QString("No forward directory"));

        const Session shell = apptest::localSession("shell");
        apptest::openTerminalTab(*state, shell);
        // Three directories in order make the last one current: /etc/ssh is the address, /etc is
        // one step back, and nothing lies ahead, since no step back has been taken.
        for (const char *path : {"/", "/etc", "/etc/ssh"})
            state->terminals().recordDirectory(shell.id, path);
        const SessionToolbarValues v = SessionToolbarValues::from(*state);
        QVERIFY(v.canGoBack && !v.canGoForward);
        QCOMPARE(v.backTip, QString("Go back to /etc"));
        QCOMPARE(v.addressBarPath, std::optional<QString>("/etc/ssh"));
        QCOMPARE(v.addressBarSession->id, shell.id);
        // The user name and password in an address are left out of the text shown for it.
        QCOMPARE(webDisplayText(QUrl("https://user:pw@example.org/x")), QString("https://example.org/x"));
    }

    // Each opening of the new-session form starts a fresh one; dismissing clears the flag.
    void sessionModals()
    {
        auto view = makeView();
        AppState &state = view->appState();
        state.navigation().setAddingSession(true);
        auto *modal = view->findChild<ModalOverlay *>();
        QVERIFY(modal && modal->isVisible());
        // The dimmed area covers the whole window, its corners too, also after a resize.
        view->resize(view->size() + QSize(10, 10));
        // The two corners lie 20 pixels inside the bottom left and the top right, over the sidebar
        // and the right side. childAt gives the deepest child there, so it must be the overlay
        // itself or something within it.
        for (const QPoint corner : {QPoint(20, view->height() - 20), QPoint(view->width() - 20, 20)}) {
            QWidget *hit = view->childAt(corner);
            QVERIFY2(hit == modal || modal->isAncestorOf(hit), qPrintable(hit ? hit->metaObject()->className() : ""));
        }
        QTest::keyClick(modal, Qt::Key_Escape);
        QVERIFY(!state.navigation().isAddingSession());
        QTRY_VERIFY(!view->findChild<ModalOverlay *>());
    }

    // The edit form lies above the create form whichever opened first; closing it clears only
    // the edited session and leaves the create form open.
    void editFormLiesAboveTheCreateForm()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] {
            state.navigation().setEditingSession(std::nullopt);
            state.navigation().setAddingSession(false);
        });
        // The form over the middle of the window: the name it edits, empty for a new session.
        const auto topForm = [&]() -> std::optional<QString> {
            // Starts at the deepest widget in the middle of the window and climbs to the overlay
            // around it. An empty value means that no form was found, an empty string a form for a
            // new session, and the last check depends on that difference.
            for (QWidget *hit = view->childAt(view->rect().center()); hit; hit = hit->parentWidget())
                if (qobject_cast<ModalOverlay *>(hit)) {
                    const auto *sheet = hit->findChild<NewSessionSheet *>();
                    return sheet ? std::optional(sheet->form().name) : std::nullopt;
                }
            return std::nullopt;
        };
        // The edit form is opened first and the create form second. If the order of opening
        // decided, the create form would be on top and its name would be empty, not "edited".
        state.navigation().setEditingSession(apptest::localSession("edited"));
        QTRY_COMPARE(view->findChildren<ModalOverlay *>().size(), 1);
        state.navigation().setAddingSession(true);
        QTRY_COMPARE(view->findChildren<ModalOverlay *>().size(), 2);
        QCOMPARE(topForm(), std::optional(QStringLiteral("edited")));

        // The key goes to whatever lies in the middle of the upper form; a key event that a widget
        // leaves unhandled passes on to its parents and so reaches the overlay.
        QTest::keyClick(view->childAt(view->rect().center()), Qt::Key_Escape);
        QVERIFY(!state.navigation().editingSession());
        QVERIFY(state.navigation().isAddingSession());
        QTRY_COMPARE(view->findChildren<ModalOverlay *>().size(), 1);
        QCOMPARE(topForm(), std::optional(QString()));
    }

    // What was typed into a closed form is gone: the create form opens empty again, and the
    // edit form's backdrop click closes it without touching the saved session.
    void closedSessionFormsKeepNothingTyped()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const Session saved = apptest::localSession("saved");
        const QList<Session> before = state.inventory().sessions();
        state.inventory().setSessions(before + QList<Session>{saved});
        const auto cleanup = qScopeGuard([&] {
            state.navigation().setEditingSession(std::nullopt);
            state.navigation().setAddingSession(false);
            state.inventory().setSessions(before);
        });
        // Takes only a visible overlay, because one that has been dismissed is hidden at once but
        // stays in the tree until the event loop removes it.
        const auto shownOverlay = [&]() -> ModalOverlay * {
            for (ModalOverlay *overlay : view->findChildren<ModalOverlay *>())
                if (overlay->isVisible())
                    return overlay;
            return nullptr;
        };
        const auto sheet = [&] {
            ModalOverlay *overlay = shownOverlay();
            return overlay ? overlay->findChild<NewSessionSheet *>() : nullptr;
        };
        // The form shows its fields on the event loop's next turn.
        const auto typeName = [&](const QString &text) {
            QLineEdit *name = nullptr;
            QTRY_VERIFY((name = [&]() -> QLineEdit * {
                // The form can hold more than one field of this name, so the one visible within
                // the sheet is taken; keys sent to a hidden field would not test what a user can
                // do.
                for (QLineEdit *edit : sheet()->findChildren<QLineEdit *>("name"))
                    if (edit->isVisibleTo(sheet()))
                        return edit;
                return nullptr;
            }()));
            QTest::keyClicks(name, text);
        };

        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet());
        typeName("typed before");
        QCOMPARE(sheet()->form().name, QString("typed before"));
        state.navigation().setAddingSession(false);
        QTRY_VERIFY(!shownOverlay());
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet());
        // An empty name shows that the second opening has a new form. The text typed before was in
        // the form's own state, which went with it.
        QCOMPARE(sheet()->form().name, QString());
        state.navigation().setAddingSession(false);
        QTRY_VERIFY(!shownOverlay());

        state.navigation().setEditingSession(saved);
        QTRY_VERIFY(sheet());
        // The point (2, 2) lies in the overlay's corner, clear of the form in the middle, so it
        // counts as a click on the backdrop.
        QTest::mouseClick(shownOverlay(), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!state.navigation().editingSession());
        QTRY_VERIFY(!shownOverlay());
        // The saved session is looked up by id, so a missing one and a renamed one are told apart
        // by the two checks.
        const auto stored = std::find_if(state.inventory().sessions().cbegin(), state.inventory().sessions().cend(),
                                         [&](const Session &s) { return s.id == saved.id; });
        QVERIFY(stored != state.inventory().sessions().cend());
        QCOMPARE(stored->name, QString("saved"));
    }

    // The overlay whose flag was cleared by its own dismissal stays alive until that
    // dismissal has returned; the event loop removes it.
    void dismissedModalOutlivesItsDismissal_data()
    {
        QTest::addColumn<QString>("modal");
        // Each row names a flag that puts up an overlay; the test turns the name into the matching
        // setter.
        QTest::newRow("create") << "create";
        QTest::newRow("edit") << "edit";
        QTest::newRow("kubernetes import") << "kubernetes";
        QTest::newRow("csv import") << "csv";
        QTest::newRow("screenshot import") << "screenshot";
    }

    void dismissedModalOutlivesItsDismissal()
    {
        QFETCH(QString, modal);
        auto view = makeView();
        AppState &state = view->appState();
        KubernetesStore &k8s = apptest::root().kubernetesStore();
        const Session session = apptest::localSession("edited");
        // One switch for the five modals, used to open the overlay and again by the guard to close
        // it. The last branch is the screenshot import, the one name not tested for. The edit form
        // is governed by an optional session and not by a bool, so closing it means clearing the
        // session.
        const std::function<void(bool)> show = [&](bool on) {
            if (modal == "create")
                state.navigation().setAddingSession(on);
            else if (modal == "edit")
                state.navigation().setEditingSession(on ? std::optional(session) : std::nullopt);
            else if (modal == "kubernetes")
                k8s.setShowImportSheet(on);
            else if (modal == "csv")
                state.navigation().setImportingSSH(on);
            else
                state.navigation().setImportingSSHFromImage(on);
        };
        const auto cleanup = qScopeGuard([&] { show(false); });
        show(true);
        QPointer<ModalOverlay> overlay = view->findChild<ModalOverlay *>();
        QVERIFY(overlay && overlay->isVisible());
        // The destroyed handler copies the value that dismissing has at that moment. It is true
        // until keyClick returns, so the result becomes true only if the overlay dies inside its
        // own key handling.
        bool destroyedDuringDismissal = false;
        bool dismissing = true;
        connect(overlay, &QObject::destroyed, this, [&] { destroyedDuringDismissal = dismissing; });
        QTest::keyClick(overlay, Qt::Key_Escape);
        dismissing = false;
        QVERIFY(!destroyedDuringDismissal);
        // Directly after the key the overlay is hidden but alive. The two waits after this run the
        // event loop, which takes it away.
        QVERIFY(overlay && !overlay->isVisible());
        QTRY_VERIFY(!overlay);
        QTRY_VERIFY(!view->findChild<ModalOverlay *>());
    }

    // Each import overlay is bound to its own flag: all three may be up at once, the later
    // ones above, and a dismissal clears only the flag of the overlay dismissed.
    void importModalsKeepTheirOwnFlags()
    {
        auto view = makeView();
        AppState &state = view->appState();
        KubernetesStore &k8s = apptest::root().kubernetesStore();
        const auto cleanup = qScopeGuard([&] {
            k8s.setShowImportSheet(false);
            state.navigation().setImportingSSH(false);
            state.navigation().setImportingSSHFromImage(false);
        });
        // Opened in the order screenshot, Kubernetes, CSV, yet listed below as Kubernetes, SSH,
        // screenshot. Each overlay has a fixed place in the stack, whichever came first.
        state.navigation().setImportingSSHFromImage(true);
        k8s.setShowImportSheet(true);
        state.navigation().setImportingSSH(true);
        const auto shown = [&] {
            QStringList names; // bottom to top
            // Qt keeps a widget's children in stacking order, the last on top, so walking through
            // them gives the overlays from bottom to top. Hidden ones are passed over, since a
            // dismissed overlay may not be removed yet.
            for (QObject *child : view->children()) {
                auto *overlay = qobject_cast<ModalOverlay *>(child);
                if (!overlay || !overlay->isVisible())
                    continue;
                if (auto *placeholder = overlay->findChild<NeighbourPlaceholder *>())
                    names << placeholder->viewName();
                else
                    for (const QString &sheet : {QStringLiteral("KubernetesImportSheet"), QStringLiteral("SSHImportWizard"),
                                                  QStringLiteral("SSHScreenshotImportWizard")})
                        if (overlay->findChild<QWidget *>(sheet))
                            names << sheet;
            }
            return names;
        };
        QCOMPARE(shown(), (QStringList{"KubernetesImportSheet", "SSHImportWizard", "SSHScreenshotImportWizard"}));

        // The last visible overlay in the same order, that is, the one a user would reach with a
        // key or a click. It is null when none is up.
        const auto top = [&] {
            ModalOverlay *last = nullptr;
            for (QObject *child : view->children())
                if (auto *overlay = qobject_cast<ModalOverlay *>(child); overlay && overlay->isVisible())
                    last = overlay;
            return last;
        };
        // Three overlays are taken away from the top, by Escape, by a click on the backdrop and by
        // Escape again. After each step one flag is down, the others are as they were, and the
        // list is one name shorter.
        QTest::keyClick(top(), Qt::Key_Escape);
        QVERIFY(!state.navigation().isImportingSSHFromImage());
        QVERIFY(state.navigation().isImportingSSH() && k8s.showImportSheet());
        QCOMPARE(shown(), (QStringList{"KubernetesImportSheet", "SSHImportWizard"}));

        QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(2, 2)); // the backdrop
        QVERIFY(!state.navigation().isImportingSSH());
        QVERIFY(k8s.showImportSheet());
        QCOMPARE(shown(), QStringList{"KubernetesImportSheet"});

        QTest::keyClick(top(), Qt::Key_Escape);
        QVERIFY(!k8s.showImportSheet());
        QTRY_VERIFY(!view->findChild<ModalOverlay *>());

        // The screenshot import closes with its own button, as the overlay's dismissal does.
        state.navigation().setImportingSSHFromImage(true);
        QTRY_VERIFY(top());
        QWidget *wizard = top()->findChild<QWidget *>("SSHScreenshotImportWizard");
        QVERIFY(wizard);
        apptest::shoot(*view, "screenshot-import-in-window");
        QPushButton *close = nullptr;
        // The button is found by its accessible name, which does not depend on what is drawn on
        // it.
        for (QPushButton *button : wizard->findChildren<QPushButton *>())
            if (button->accessibleName() == "Close")
                close = button;
        QVERIFY(close && close->isVisible());
        close->click();
        QVERIFY(!state.navigation().isImportingSSHFromImage());
        QTRY_VERIFY(!view->findChild<ModalOverlay *>());
    }

    // Saving a new tunnel in the wizard shows that tunnel's details, not those of the tunnel
    // selected before the wizard opened.
    void savedTunnelIsTheOneShown()
    {
        auto view = makeView();
        AppState &state = view->appState();
        TunnelsStore &store = *state.services().tunnelsStore;
        const QList<TunnelConfig> before = store.tunnels();
        const QList<Session> sessions = state.inventory().sessions();
        const auto restore = qScopeGuard([&] {
            state.navigation().setSelectedConnectivity(std::nullopt);
            store.setTunnels(before);
            state.inventory().setSessions(sessions);
        });
        const Session bastion = apptest::sshSession("bastion", "bastion.example", 22, "ops");
        // Replaces the whole inventory with one session, so the drop-downs compared below offer
        // known names and nothing else. The guard puts the earlier list back.
        state.inventory().setSessions({bastion});
        TunnelConfig first;
        first.label = QStringLiteral("first");
        first.localPort = QStringLiteral("15001");
        first.destinationAddress = QStringLiteral("db");
        first.destinationPort = QStringLiteral("5432");
        first.targetSessionId = bastion.id;
        first.targetSessionName = bastion.name;
        store.setTunnels(before + QList<TunnelConfig>{first});
        state.navigation().setSidebarSection(SidebarSection::tunnels);
        state.navigation().setSelectedConnectivity(ConnectivitySelection{ConnectivitySelection::Kind::ssh, first.id});
        // Reads the record's id from the details view itself, so the test checks what is on screen
        // and not just what the navigation holds.
        const auto shown = [&view]() -> std::optional<QUuid> {
            const auto *details = view->findChild<TunnelDetailsView *>();
            return details ? std::optional(details->recordId()) : std::nullopt;
        };
        QTRY_COMPARE(shown(), std::optional(first.id));
        for (const QSize size : {QSize(1000, 650), QSize(1600, 1000)}) {
            view->resize(size);
            QCoreApplication::processEvents();
            test::saveShot(*view, QStringLiteral("tunnel-details-%1x%2").arg(size.width()).arg(size.height()));
        }

        state.navigation().openTunnelWizard(std::nullopt);
        QTRY_VERIFY(view->findChild<TunnelWizardView *>());
        TunnelWizardView *wizard = view->findChild<TunnelWizardView *>();
        // Answers the wizard's questions with OK, so that saving does not stop at a dialog nobody
        // can close.
        wizard->ask = [](const QString &, const QString &, const QStringList &) { return QStringLiteral("OK"); };
        // A session saved while the wizard shows is offered by its drop-downs at once.
        state.inventory().setSessions({bastion, apptest::sshSession("jump", "jump.example", 22, "ops")});
        QStringList offered;
        for (auto *field : wizard->findChildren<FormDropdownField *>())
            offered << field->caption() + ": " + field->menuEntries().join(", ");
        // Sorted before the comparison, so the result does not depend on the order in which the
        // fields lie in the widget tree.
        offered.sort();
        QCOMPARE(offered, (QStringList{"Intermediate SSH Session *: bastion, jump", "Remote host *: bastion, jump"}));
        // Chooses one of the presets for the local port and, in the loop after it, sends the
        // field's own signal for the SSH session, as a choice by hand would.
        for (auto *port : wizard->findChildren<ServicePresetComboBox *>())
            if (port->caption() == QStringLiteral("Local port number *"))
                port->choose(ServicePresetComboBox::services().at(3));
        for (auto *field : wizard->findChildren<FormDropdownField *>())
            if (field->caption() == QStringLiteral("Intermediate SSH Session *"))
                emit field->valueChosen(QStringLiteral("bastion"));
        QVERIFY(wizard->saveTunnel());
        // Two more than before: the tunnel called first and the one just saved. The new one stands
        // at the end, which is how its id is found.
        QCOMPARE(store.tunnels().size(), before.size() + 2);
        const QUuid added = store.tunnels().last().id;
        QTRY_VERIFY(!view->findChild<TunnelWizardView *>());
        // The details must move from the first tunnel, which was still selected when the wizard
        // opened, to the new one, and the navigation's selection with them.
        QTRY_COMPARE(shown(), std::optional(added));
        QCOMPARE(state.navigation().selectedConnectivity()->id, added);
    }

    // The closed wizard fades out over the details that come instead, which are there at once;
    // opened again while it fades, it turns back from where the picture was.
    void closedWizardFadesOverWhatComesInstead()
    {
        auto view = makeView();
        AppState &state = view->appState();
        TunnelsStore &store = *state.services().tunnelsStore;
        const QList<TunnelConfig> before = store.tunnels();
        const auto restore = qScopeGuard([&] {
            state.navigation().closeTunnelWizard();
            state.navigation().setSelectedConnectivity(std::nullopt);
            store.setTunnels(before);
        });
        TunnelConfig tunnel;
        tunnel.label = QStringLiteral("db");
        tunnel.localPort = QStringLiteral("15002");
        store.setTunnels(before + QList<TunnelConfig>{tunnel});
        state.navigation().setSidebarSection(SidebarSection::tunnels);
        state.navigation().setSelectedConnectivity(ConnectivitySelection{ConnectivitySelection::Kind::ssh, tunnel.id});
        view->resize(1000, 650);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(view->findChild<TunnelDetailsView *>());

        // The closing wizard is gone at once; what fades is a label that carries its picture. The
        // lookup gives null when no fade is under way, which the test uses to see the end of one.
        const auto picture = [&view] { return view->findChild<QLabel *>(QStringLiteral("motionFadeOut")); };
        const auto pictureOpacity = [&picture] {
            return static_cast<QGraphicsOpacityEffect *>(picture()->graphicsEffect())->opacity();
        };
        // Held halfway (0.175 s of 0.35 s, ease-in-out: half faded), to look at and to turn back from.
        const auto holdHalfway = [&picture] {
            auto *fade = picture()->findChild<QPropertyAnimation *>();
            QVERIFY(fade && fade->state() == QAbstractAnimation::Running);
            QCOMPARE(fade->duration(), 350);
            QCOMPARE(fade->endValue(), QVariant(0.0));
            fade->pause();
            fade->setCurrentTime(175);
        };
        state.navigation().openTunnelWizard(tunnel.id);
        QTRY_VERIFY(view->findChild<TunnelWizardView *>());
        // The wizard carries an opacity effect while it fades in and loses it at the end. Waiting
        // for that makes the first closing start from a wizard that is fully shown.
        QTRY_VERIFY_WITH_TIMEOUT(!view->findChild<TunnelWizardView *>()->graphicsEffect(), 20000);
        state.navigation().closeTunnelWizard();
        // Checked without running the event loop: details there, wizard gone and picture visible,
        // all within the call that closes it.
        QVERIFY(view->findChild<TunnelDetailsView *>());
        QVERIFY(!view->findChild<TunnelWizardView *>());
        QVERIFY(picture() && picture()->isVisible());
        holdHalfway();
        QVERIFY(std::abs(pictureOpacity() - 0.5) < 0.01);
        test::saveShot(*view, QStringLiteral("tunnel-wizard-closing"));
        picture()->findChild<QPropertyAnimation *>()->resume();
        QTRY_VERIFY_WITH_TIMEOUT(!picture(), 20000);
        test::saveShot(*view, QStringLiteral("tunnel-wizard-closed"));

        state.navigation().openTunnelWizard(tunnel.id);
        QVERIFY(view->findChild<TunnelWizardView *>());
        state.navigation().closeTunnelWizard();
        QVERIFY(picture());
        holdHalfway();
        // Opened again while the picture is held halfway: the picture must vanish and the new
        // wizard take over its opacity, about 0.5, and not start again from nothing.
        state.navigation().openTunnelWizard(tunnel.id);
        QVERIFY(view->findChild<TunnelWizardView *>());
        QVERIFY(!picture());
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->findChild<TunnelWizardView *>()->graphicsEffect());
        QVERIFY(effect);
        // The tolerance is wider than for the held picture, because this animation is running and
        // may have moved a little already.
        QVERIFY2(std::abs(effect->opacity() - 0.5) < 0.05, qPrintable(QString::number(effect->opacity())));
        QTRY_VERIFY_WITH_TIMEOUT(!view->findChild<TunnelWizardView *>()->graphicsEffect(), 20000);
    }

    // Shown or hidden on purpose, the right column springs open and shut; it is gone once shut.
    void rightColumnSpringsOpenAndShut()
    {
        auto view = makeView();
        AppState &state = view->appState();
        view->resize(1280, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        apptest::openTerminalTab(state, apptest::localSession("one"));
        state.navigation().setDashboardVisible(false);
        // Lets the closing motion run out first, so that the opening below starts from a column
        // that is fully shut.
        QTRY_COMPARE(view->dashboardReveal().number(), 0.0);
        // Looks for the column's content by name and takes it only if it is not hidden within the
        // window; null therefore means that the column is gone, whether removed or hidden.
        const auto column = [&view]() -> QWidget * {
            for (QWidget *w : view->findChildren<QWidget *>("DashboardUnavailableView"))
                if (w->isVisibleTo(view.get()))
                    return w;
            return nullptr;
        };
        QVERIFY(!column());
        QCOMPARE(view->dashboardReveal().motion().curve, Motion::Curve::spring);

        state.navigation().setDashboardVisible(true);
        // Moving is checked right after the flag is set: the column starts on its way within the
        // call, with 1.0 as its target.
        QVERIFY(view->dashboardReveal().isMoving());
        QCOMPARE(view->dashboardReveal().target(), QVariant(1.0));
        QTRY_VERIFY(column());
        // Taken while the column is still opening and compared at the end. Content squeezed to the
        // open part would have a smaller width now than later.
        const int fullWidth = column()->width();
        // Only for a picture: it is taken if the column is caught past 0.4 and still moving. A
        // slow run that misses the moment skips it without failing.
        if (QTest::qWaitFor([&view] { return view->dashboardReveal().number() > 0.4; }, 2000)
            && view->dashboardReveal().isMoving())
            apptest::shoot(*view, "right-column-opening");
        QTRY_VERIFY_WITH_TIMEOUT(!view->dashboardReveal().isMoving(), 20000);
        QCOMPARE(view->dashboardReveal().number(), 1.0);
        QCOMPARE(column()->width(), fullWidth); // the content keeps its width as the column opens
        // Once at rest, the content's right edge must meet the window's, so the column ends
        // neither short of the edge nor beyond it.
        QTRY_COMPARE(column()->mapTo(view.get(), QPoint(column()->width(), 0)).x(), view->width());

        state.navigation().setDashboardVisible(false);
        QVERIFY(view->dashboardReveal().isMoving());
        QVERIFY(column()); // shutting, not gone at once
        QTRY_VERIFY_WITH_TIMEOUT(!column(), 20000);
    }

    // The column's dark fill is its own: what it holds keeps its colours (a label on an orange
    // pill drew a dark box when the fill reached every widget inside the column).
    void rightColumnFillStaysBehindItsContent()
    {
        auto view = makeView();
        AppState &state = view->appState();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        apptest::openTerminalTab(state, apptest::localSession("one"));
        state.navigation().setDashboardVisible(true);
        QWidget *panel = view->findChild<QWidget *>(u"RightColumnPanel"_s);
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible() && !view->dashboardReveal().isMoving(), 20000);
        // A widget with its own fill, holding a label without one, put inside the panel. A fill
        // that was inherited would paint over the orange behind the label.
        auto *pill = new QWidget(panel);
        pill->setAutoFillBackground(true);
        QPalette orange = pill->palette();
        orange.setColor(QPalette::Window, QColor(0xF9, 0x73, 0x16));
        pill->setPalette(orange);
        pill->setGeometry(20, 20, 120, 40);
        auto *label = new QLabel(u"Run"_s, pill);
        label->setGeometry(0, 0, 120, 40);
        pill->show();
        pill->raise();
        QCoreApplication::processEvents();
        const QImage shot = panel->grab().toImage();
        // The pill covers (20, 20) to (139, 59), so its centre is (79, 39) and this point is (24,
        // 24): on the label but above its text. The next point, (22, 22), is close to the pill's
        // corner, and the last lies at the bottom left, where the panel's own fill must show.
        QCOMPARE(QColor(shot.pixel(pill->geometry().center() - QPoint(55, 15))).name(), u"#f97316"_s);
        QCOMPARE(QColor(shot.pixel(pill->pos() + QPoint(2, 2))).name(), u"#f97316"_s);
        QCOMPARE(QColor(shot.pixel(5, panel->height() - 5)).name(), u"#191a1b"_s);
    }

    // A cluster's workspace can open a web tab from its own menu (Open Web UI): the workspace
    // that goes away must outlive that menu, a child of it on the stack, until the click is done.
    void sectionContentLeavesAfterTheEventThatReplacedIt()
    {
        KubernetesStore &store = apptest::root().kubernetesStore();
        KubernetesClusterRecord cluster;
        cluster.contextName = QStringLiteral("dev-cluster");
        store.setClusters({cluster});
        const auto cleanup = qScopeGuard([&] {
            store.removeState(cluster.id);
            store.setNavSelection(std::nullopt);
            store.setClusters({});
        });
        auto view = makeView();
        view->resize(1280, 800);
        view->show();
        AppState &state = view->appState();
        state.activateKubernetesCluster(cluster.id, K8sResource::overview);
        QPointer<KubernetesClusterWorkspaceView> workspace;
        QTRY_VERIFY((workspace = view->findChild<KubernetesClusterWorkspaceView *>()) && workspace->isVisible());
        {
            // A child of the workspace that lives on the stack. If the workspace were deleted
            // inside this block, it would try to delete this object too, which was not made with
            // new.
            QWidget menuOnTheStack(workspace);
            // Takes the window from the cluster's workspace to a web tab while that child is still
            // alive, as a choice in the workspace's own menu would.
            state.openWebTab(QUrl(QStringLiteral("http://127.0.0.1:9/")), QStringLiteral("Grafana"));
            QVERIFY(view->layers().sectionContent != SectionContent::clusterWorkspace);
            QVERIFY(workspace); // still there while its child is
            QVERIFY(!workspace->isVisible());
        }
        // The block has ended and the child has removed itself from its parent, so the workspace
        // can now go as soon as the event loop runs.
        QTRY_VERIFY(!workspace);
    }

    // The column moves as its opener says: the panel toggles spring 0.25 s (damping 0.825),
    // a choice to inspect in a cluster's workspace reveals the inspector with 0.28 s (0.85).
    void rightColumnMovesAsItsOpenerSays()
    {
        KubernetesStore &store = apptest::root().kubernetesStore();
        KubernetesClusterRecord cluster;
        cluster.contextName = QStringLiteral("dev-cluster");
        store.setClusters({cluster});
        const auto cleanup = qScopeGuard([&] {
            store.removeState(cluster.id);
            store.setNavSelection(std::nullopt);
            store.setClusters({});
        });
        kube::Pod pod;
        pod.metadata = kube::ObjectMeta{};
        pod.metadata->uid = QStringLiteral("uid-1");
        pod.metadata->name = QStringLiteral("web-1");
        pod.metadata->namespaceName = QStringLiteral("shop");
        store.mergeListing(cluster.id, QList<kube::Pod>{pod});
        store.setKindLoad(cluster.id, K8sResource::pods, {K8sKindLoad::State::loaded, {}});
        // Both are needed for openInInspector to have somewhere to put its choice, and they stand
        // before the view that holds their addresses.
        K8sInspectorStore inspector(store);
        K8sTablePositions positions;
        AppStateServices services = apptest::services();
        services.kubernetesInspector = &inspector;
        services.kubernetesTablePositions = &positions;
        ContentView view(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        view.resize(1280, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AppState &state = view.appState();
        state.activateKubernetesCluster(cluster.id, K8sResource::pods);
        KubernetesClusterWorkspaceView *workspace = nullptr;
        QTRY_VERIFY((workspace = view.findChild<KubernetesClusterWorkspaceView *>()) && workspace->isVisible());

        // Puts curve, duration and damping together, so one comparison covers all that sets two
        // springs apart.
        const auto springOf = [&view] {
            const Motion &m = view.dashboardReveal().motion();
            return std::tuple{m.curve, m.durationMs, m.dampingPerMille};
        };
        const auto spring = [](double response, double damping) {
            const Motion m = Motion::spring(response, damping);
            return std::tuple{m.curve, m.durationMs, m.dampingPerMille};
        };
        // Makes sure the two springs differ in the compared fields. If they did not, the checks
        // below could not tell which opener had set the motion.
        QVERIFY(spring(0.25, 0.825) != spring(0.28, 0.85));

        view.toggleDashboardShortcut(); // shut by the panel toggle
        QCOMPARE(springOf(), spring(0.25, 0.825));
        QVERIFY(view.dashboardReveal().isMoving());
        QTRY_VERIFY_WITH_TIMEOUT(!view.dashboardReveal().isMoving(), 20000);
        QCOMPARE(view.dashboardReveal().number(), 0.0);

        // The column is fully shut at this point, so inspecting a pod is what opens it, and the
        // motion is replaced by the inspector's own spring.
        workspace->openInInspector(K8sResource::pods, QStringLiteral("uid-1"));
        QCOMPARE(springOf(), spring(0.28, 0.85));
        QVERIFY(view.dashboardReveal().isMoving());
        QCOMPARE(view.dashboardReveal().target(), QVariant(1.0));
        QTRY_VERIFY_WITH_TIMEOUT(!view.dashboardReveal().isMoving(), 20000);
        QCOMPARE(view.dashboardReveal().number(), 1.0);

        view.toggleDashboardShortcut();
        QCOMPARE(springOf(), spring(0.25, 0.825));
        // The second toggle comes while the column has barely begun to shut. The target must be
        // 1.0 again, with the toggle's spring and not the inspector's from before.
        view.toggleDashboardShortcut(); // opened by the toggle, turning back midway
        QCOMPARE(springOf(), spring(0.25, 0.825));
        QCOMPARE(view.dashboardReveal().target(), QVariant(1.0));
        QTRY_VERIFY_WITH_TIMEOUT(!view.dashboardReveal().isMoving(), 20000);
    }

    // One page per open text-file tab, kept while another tab is selected: selecting it again
    // shows the same page. Closing the selected tab removes its page only, and the page left
    // shows again as it was.
    void textFilePagesStayAlive()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("first.txt");
        const QString second = dir.filePath("second.txt");
        for (const QString &path : {first, second}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("line\n");
        }
        auto view = makeView();
        AppState &state = view->appState();
        state.openLocalTextFile(QUrl::fromLocalFile(first));
        const QUuid firstTab = *state.tabs().selectedTabId();
        state.openLocalTextFile(QUrl::fromLocalFile(second));
        const QUuid secondTab = *state.tabs().selectedTabId();
        QCoreApplication::processEvents();
        QWidget *layer = view->findChild<QWidget *>("LocalTextFileTabViewLayer");
        QVERIFY(layer);
        // Direct children only, so each page counts once and the widgets inside a page do not
        // count at all.
        const auto pages = [layer] {
            QList<QWidget *> found = layer->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            return found;
        };
        QTRY_COMPARE(pages().size(), 2);
        const auto shown = [&]() -> QWidget * {
            for (QWidget *page : pages())
                if (page->isVisibleTo(layer))
                    return page;
            return nullptr;
        };
        // Kept as a QPointer, so the test can see later that this page is destroyed and not merely
        // hidden.
        QPointer<QWidget> secondPage = shown();
        QVERIFY(secondPage);
        state.tabs().setSelectedTabId(firstTab);
        QCoreApplication::processEvents();
        QPointer<QWidget> firstPage = shown();
        QVERIFY(firstPage && firstPage != secondPage);
        // The page of the tab left behind is tested in two ways: it still exists, and it is hidden
        // within the layer.
        QVERIFY(secondPage && !secondPage->isVisibleTo(layer));
        state.tabs().setSelectedTabId(secondTab);
        QCoreApplication::processEvents();
        QCOMPARE(shown(), secondPage.data());

        state.closeTab(secondTab, true);
        QTRY_VERIFY(!secondPage);
        QTRY_COMPARE(state.tabs().selectedTabId(), std::optional<QUuid>(firstTab));
        // The first tab becomes the selected one without being chosen by the test, and its page is
        // the same object as before.
        QTRY_COMPARE(shown(), firstPage.data());
        QCOMPARE(pages().size(), 1);
    }

    // The left column is the rail and the section's sidebar, 316 points with its edge line lying
    // over the last one; hidden, it takes no room.
    void leftColumnBySection_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        // The section travels as an int and is cast back in the test, so the enum needs no
        // registration as a type for the data table.
        QTest::newRow("sessions") << int(SidebarSection::sessions) << 316 << "SESSIONS";
        QTest::newRow("files") << int(SidebarSection::files) << 316 << "FILE BROWSER";
        QTest::newRow("legacy runbooks") << int(SidebarSection::runbooks) << 316 << "RUNBOOKS (LEGACY)";
        QTest::newRow("runbook projects") << int(SidebarSection::runbooksV2) << 316 << "RUNBOOKS";
    }

    void leftColumnBySection()
    {
        QFETCH(int, section);
        QFETCH(int, width);
        QFETCH(QString, title);
        auto view = makeView();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->appState().navigation().setSidebarSection(SidebarSection(section));
        auto *column = view->findChild<QWidget *>("LeftColumn");
        QVERIFY(column);
        QTRY_COMPARE(column->width(), width);
        // The workspace starts where the column ends.
        auto *stack = view->findChild<QWidget *>("WorkspaceStack");
        QTRY_COMPARE(stack->mapTo(view.get(), QPoint(0, 0)).x(), width);
        const QImage shot = view->grab().toImage();
        // The pixel at 315, the last of the 316, halfway down: the edge line lies within the
        // column's width and adds nothing to it.
        QCOMPARE(shot.pixelColor(column->mapTo(view.get(), QPoint(width - 1, column->height() / 2))),
                 QColor(0x34373F));
        QLabel *header = nullptr;
        // The header is recognised by its height of 32 and by being visible, since each section
        // brings its own. If none is found, the comparison of the titles fails first and the null
        // pointer is not used.
        for (QLabel *label : column->findChildren<QLabel *>())
            if (label->isVisibleTo(view.get()) && label->height() == 32)
                header = label;
        QCOMPARE(header ? header->text() : QString(), title);
        // 13 points semibold in #BFBFBF, 0.6 points between letters, on one line.
        const QFont font = header->font();
        QCOMPARE(font.pixelSize(), 13);
        QCOMPARE(font.weight(), QFont::DemiBold);
        QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
        QVERIFY(std::abs(font.letterSpacing() - 0.6) < 0.02); // kept in 64ths
        QCOMPARE(header->palette().color(QPalette::WindowText), QColor(0xBFBFBF));
        QVERIFY(!header->wordWrap());
        // Under the header a rule half a point high: one pixel of the line's colour at half
        // strength over what lies beneath it.
        auto *rule = column->findChild<QWidget *>("SidebarHeaderRule");
        QVERIFY(rule && rule->isVisibleTo(view.get()));
        QCOMPARE(rule->height(), 1);
        QCOMPARE(rule->mapTo(column, QPoint(0, 0)).y(), header->mapTo(column, QPoint(0, 0)).y() + 32);
        // Two pixels in one column, 30 from the rule's right end: one just above the rule, taken
        // as what lies beneath it, and one on the rule.
        const QColor under = shot.pixelColor(rule->mapTo(view.get(), QPoint(rule->width() - 30, -1)));
        const QColor drawn = shot.pixelColor(rule->mapTo(view.get(), QPoint(rule->width() - 30, 0)));
        // The mean of two channels, rounded up: with the line's red of 0x34, which is 52, over a
        // red of 25, it gives (52 + 25 + 1) / 2 = 39. A difference of 1 is accepted, and the full
        // line colour is ruled out.
        const auto half = [](int line, int below) { return (line + below + 1) / 2; };
        QVERIFY2(std::abs(drawn.red() - half(0x34, under.red())) <= 1
                     && std::abs(drawn.blue() - half(0x3F, under.blue())) <= 1 && drawn != QColor(0x34373F),
                 qPrintable(drawn.name() + " over " + under.name()));

        view->appState().navigation().setSidebarVisible(false);
        QVERIFY(!column->isVisible());
        // With the column hidden, the workspace must begin at the window's left edge, so no empty
        // strip of 316 is left behind.
        QTRY_COMPARE(stack->mapTo(view.get(), QPoint(0, 0)).x(), 0);
    }

    // The sessions panel: the session list fills the column and the shared hosts keep their
    // own height below it. The shared section shows only when signed in with a colleague's
    // host; it is shown by hand here, empty, to lay it out.
    void sessionListFillsAboveTheSharedHosts()
    {
        auto view = makeView();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto *column = view->findChild<QWidget *>("LeftColumn");
        auto *list = column->findChild<QWidget *>("SessionListPanel");
        auto *shared = column->findChild<QWidget *>("SharedSSHHostsSection");
        QVERIFY(list && shared);
        shared->show();
        // The shared section gets just the height it asks for, so the list above it takes up the
        // remainder.
        QTRY_COMPARE(shared->height(), shared->sizeHint().height());
        // Two edges fix the layout: the shared section ends at the bottom of the column, and the
        // list ends where the shared section begins, with no gap and no overlap.
        QCOMPARE(shared->mapTo(column, QPoint(0, shared->height())).y(), column->height());
        QCOMPARE(list->mapTo(column, QPoint(0, list->height())).y(), shared->mapTo(column, QPoint(0, 0)).y());
    }

    // Views not built yet take no room: the right column stays hidden when asked for; the
    // monitoring section shows its own list and workspace, with no placeholder beside them.
    void placesOfUnbuiltViewsTakeNoRoom()
    {
        auto view = makeView();
        AppState &state = view->appState();
        view->resize(1280, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        apptest::openTerminalTab(state, apptest::localSession("one"));
        state.navigation().setDashboardVisible(true);
        QCoreApplication::processEvents();
        // The dashboard column is built: beside a local terminal it says why it has no dashboard.
        const auto shownDashboards = [&] {
            QStringList shown;
            for (QWidget *w : view->findChildren<QWidget *>("DashboardUnavailableView"))
                if (w->isVisibleTo(view.get()))
                    shown << w->objectName();
            return shown;
        };
        QTRY_COMPARE(shownDashboards(), QStringList{"DashboardUnavailableView"});
        apptest::shoot(*view, "session-1280x800");

        const auto cleanup = qScopeGuard([&] { state.navigation().setSidebarSection(SidebarSection::sessions); });
        state.navigation().setSidebarSection(SidebarSection::monitoring);
        // Gathers the sentences of visible placeholders. An empty list is expected in the
        // monitoring section, and a placeholder left over would show up with its text.
        const auto sentences = [&] {
            QStringList shown;
            for (NeighbourPlaceholder *p : view->findChildren<NeighbourPlaceholder *>())
                if (p->isVisibleTo(view.get()))
                    shown << p->sentence();
            return shown;
        };
        const auto shown = [&](const char *name) {
            QWidget *widget = view->findChild<QWidget *>(name);
            return widget && widget->isVisibleTo(view.get());
        };
        QTRY_VERIFY(shown("MonitoringWorkspaceView"));
        QTRY_VERIFY(shown("MonitoringSidebarView"));
        QCOMPARE(sentences(), QStringList{});
        apptest::shoot(*view, "monitoring-1280x800");
        view->resize(900, 500);
        QCoreApplication::processEvents();
        apptest::shoot(*view, "monitoring-900x500");

        // In the smallest window the overview and a host page keep within the workspace; only
        // the section tabs scroll sideways.
        QWidget *workspace = view->findChild<QWidget *>("MonitoringWorkspaceView");
        // Settles the layouts before measuring, as positions right after a resize may still be the
        // old ones. The tab bars are handed over as the widgets that may reach beyond the edge,
        // since they scroll sideways.
        const auto past = [workspace] {
            test::settleLayouts();
            QList<const QWidget *> sideways;
            for (const QWidget *bar : workspace->findChildren<MonitoringTabBar *>())
                sideways.append(bar);
            return test::widgetsPastRightEdge(*workspace, sideways);
        };
        QCOMPARE(past(), QStringList{});
        // Uses a local session already in the inventory as the host; the test depends on the state
        // starting with one.
        const auto host = std::find_if(state.inventory().sessions().cbegin(), state.inventory().sessions().cend(),
                                       [](const Session &s) { return s.type == SessionType::local; });
        QVERIFY(host != state.inventory().sessions().cend());
        state.openMonitoring(MonitoringTarget::host(host->id), MonitoringSection::overview);
        QTRY_VERIFY(shown("MonitoringHostView"));
        QCOMPARE(past(), QStringList{});
        apptest::shoot(*view, "monitoring-host-900x500");
    }
};

// Puts the class on the run's list of tests. The moc file is included after it because a class
// with Q_OBJECT that is defined in a .cpp file needs its generated code in the same file.
OBRE_TEST(ContentViewTest)
#include "ContentViewTest.moc"
