/*
 * Drives a complete AppState through opening, closing, selecting, refreshing and reconnecting
 * tabs, then checks the tab model, sidebar, terminal and file state and the written lines that
 * result. Each test slot builds its own TabsWindow, so no state passes from one test or table row
 * to the next. A test usually arranges tabs with show(), moves the sidebar or selection to a value
 * the action should change, performs one AppState call and compares the outcome. That order
 * matters, because selecting a tab itself moves the sidebar to sessions.
 */
#include "AppStateHarness.h"
#include "DiagnosticCapture.h"
#include "ModelTestSupport.h"
#include "TestRegistry.h"

#include "kubernetes/workspace/K8sSidebarSelection.h"
#include "model/NotificationNames.h"

#include <QtTest>

using namespace obre;
using namespace obre::test;
using namespace std::chrono_literals;

namespace tabs_test {

// A window whose tabs are exactly the given ones.
struct TabsWindow {
    // Declared before state because members are initialised in order and h.make() needs a finished
    // harness. Destruction runs the other way, so the AppState goes first, while the harness still
    // exists.
    AppStateHarness h;
    std::unique_ptr<AppState> state = h.make();

    // Closes what is open and shows the tabs instead.
    void show(const QList<WorkspaceTab> &tabs, std::optional<QUuid> selected)
    {
        // Forced, so a pinned tab is removed as well; a tab that refused to close would keep this
        // loop running for good.
        while (!state->tabs().activeTabs().isEmpty())
            state->closeTab(state->tabs().activeTabs().first().id, true);
        for (const WorkspaceTab &tab : tabs)
            state->tabs().addTab(tab);
        // Selected last, once the tabs exist, so the id can name one of them. Passing nullopt
        // leaves the window with tabs but no selection.
        state->tabs().setSelectedTabId(selected);
    }
    QList<QUuid> tabIds() const
    {
        QList<QUuid> ids;
        for (const WorkspaceTab &tab : state->tabs().activeTabs())
            ids << tab.id;
        return ids;
    }
};

// Stands in for a web view and records the calls in order, so a test can tell a stop from a reload
// and would also notice both happening.
class WebViewStub : public WebViewControl {
public:
    void stopLoading() override { calls << QStringLiteral("stop"); }
    void reload() override { calls << QStringLiteral("reload"); }
    QStringList calls;
};

} // namespace tabs_test

using namespace tabs_test;

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the slot it is named after. QFETCH looks columns up by name and type, so a renamed or
// retyped column has to change in both places.
class AppStateTabsTest : public QObject {
    Q_OBJECT
private slots:
    // Tabs A, B, C, D; the table names them by position.
    void selectionAfterClose_data()
    {
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<int>("closed");   // 4: an id no tab has
        QTest::addColumn<int>("pinned");   // -1: none
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<int>("expectedSelection"); // position in the original list, -1: none
        QTest::addColumn<bool>("sidebarBackToSessions");

        // Positions refer to the list before the close. C (2) goes, A, B and D remain, and the
        // selection lands on D, still written as 3 although D now sits at index 2.
        QTest::newRow("selected closes, next follows") << 2 << 2 << -1 << false << "ABD" << 3 << true;
        QTest::newRow("last closes, new last") << 3 << 3 << -1 << false << "ABC" << 2 << true;
        QTest::newRow("other tab closes") << 2 << 1 << -1 << false << "ACD" << 2 << false;
        // Without force a pinned tab refuses to close, so the selection and the tunnels sidebar
        // are untouched too. The next row differs just in force and gives the result of an
        // ordinary close.
        QTest::newRow("pinned stays") << 2 << 2 << 2 << false << "ABCD" << 2 << false;
        QTest::newRow("pinned, forced") << 2 << 2 << 2 << true << "ABD" << 3 << true;
        // Closing an id that no tab has changes nothing, even when forced: the four tabs, the
        // selection and the pin on that id stay.
        QTest::newRow("unknown pinned id") << 0 << 4 << 4 << true << "ABCD" << 0 << false;
    }
    void selectionAfterClose()
    {
        QFETCH(int, selected);
        QFETCH(int, closed);
        QFETCH(int, pinned);
        QFETCH(bool, force);
        QFETCH(QString, remaining);
        QFETCH(int, expectedSelection);
        QFETCH(bool, sidebarBackToSessions);

        TabsWindow w;
        QList<WorkspaceTab> tabs;
        for (int i = 0; i < 4; ++i)
            tabs << makeTab(TabKind::web, makeSession(QStringLiteral("s%1").arg(i), SessionType::web));
        // The fifth entry is a fresh id that is given to no tab, which is what index 4 in the
        // table refers to.
        const QList<QUuid> ids{tabs[0].id, tabs[1].id, tabs[2].id, tabs[3].id, QUuid::createUuid()};
        w.show(tabs, ids[selected]);
        if (pinned >= 0)
            w.state->tabs().setPinnedTabIds({ids[pinned]});
        // Set after show(), whose selection change would otherwise put the sidebar back to
        // sessions. From here a move to sessions can come from closeTab() alone.
        w.state->navigation().setSidebarSection(SidebarSection::tunnels);

        w.state->closeTab(ids[closed], force);

        QList<QUuid> expectedIds;
        // Turns letters into positions in the original list: "ABD" gives 0, 1 and 3, so the
        // comparison checks the order of the surviving tabs as well as their number.
        for (QChar c : remaining)
            expectedIds << ids[c.unicode() - 'A'];
        QCOMPARE(w.tabIds(), expectedIds);
        QCOMPARE(w.state->tabs().selectedTabId(),
                 expectedSelection < 0 ? std::nullopt : std::optional(ids[expectedSelection]));
        QCOMPARE(w.state->navigation().sidebarSection(),
                 sidebarBackToSessions ? SidebarSection::sessions : SidebarSection::tunnels);
        // A pin outlives the call in two cases: the close was refused for lack of force, or the id
        // had no tab (4). A forced close of a real tab drops its pin. In rows without a pin,
        // pinned is -1 and equals no closed position, so false is expected.
        QCOMPARE(w.state->tabs().pinnedTabIds().contains(ids[closed]), pinned == closed && (!force || closed == 4));
    }

    // A new window starts with one selected local tab. With no neighbour to move to, the selection
    // must become nullopt rather than keep the closed id.
    void closingTheOnlyTabLeavesNoSelection()
    {
        TabsWindow w;
        const QUuid local = w.state->tabs().activeTabs().first().id;
        w.state->closeTab(local);
        QVERIFY(w.state->tabs().activeTabs().isEmpty());
        QVERIFY(!w.state->tabs().selectedTabId());
    }

    // A handler that moves the selection from inside the selection reaction's signals
    // leaves a model that agrees with the final selection.
    void selectionMovedByAHandlerStaysConsistent()
    {
        TabsWindow w;
        const Session ssh1 = makeSession(QStringLiteral("a"), SessionType::ssh);
        const Session ssh2 = makeSession(QStringLiteral("b"), SessionType::ssh);
        // Nothing is selected at first, so choosing ssh1 below is a real change, and the sidebar
        // waits on tunnels so that the selection reaction has to emit sidebarSectionChanged, the
        // signal the handler hooks into.
        w.show({makeTab(TabKind::terminal, ssh1, ssh1.id), makeTab(TabKind::terminal, ssh2, ssh2.id)}, std::nullopt);
        w.state->navigation().setSidebarSection(SidebarSection::tunnels);

        int redirects = 0;
        connect(&w.state->navigation(), &Navigation::sidebarSectionChanged, w.state.get(), [&] {
            // The counter limits the redirect to one. It is increased just when ssh1 is the
            // selected tab, because && skips the right side otherwise.
            if (w.state->tabs().selectedTabId() == ssh1.id && redirects++ == 0)
                w.state->tabs().setSelectedTabId(ssh2.id);
        });
        QList<std::optional<QUuid>> seen;
        connect(&w.state->tabs(), &WorkspaceTabs::selectedTabIdChanged, w.state.get(),
                [&] { seen << w.state->tabs().selectedTabId(); });

        // The handler runs inside this call and selects ssh2 before it returns. The outer
        // reaction, begun for ssh1, must not then write ssh1 back as the last active SSH session,
        // nor may the last selection signal leave observers reading ssh1.
        w.state->tabs().setSelectedTabId(ssh1.id);
        QCOMPARE(w.state->tabs().selectedTabId(), ssh2.id);
        QCOMPARE(w.state->tabs().lastActiveSSHSessionId(), ssh2.id);
        QCOMPARE(w.state->navigation().sidebarSection(), SidebarSection::sessions);
        QCOMPARE(seen.last(), std::optional(ssh2.id));
    }

    // Observers hear of a close once it is complete: the selection already names an open
    // tab, and a handler may close another tab straight away.
    void handlersSeeAFinishedClose()
    {
        TabsWindow w;
        const WorkspaceTab a = makeTab(TabKind::web, makeSession(QStringLiteral("a"), SessionType::web));
        const WorkspaceTab b = makeTab(TabKind::web, makeSession(QStringLiteral("b"), SessionType::web));
        const WorkspaceTab c = makeTab(TabKind::web, makeSession(QStringLiteral("c"), SessionType::web));
        w.show({a, b, c}, b.id);
        QStringList seen;
        // Connected after show(), so the signals from arranging the tabs are not recorded.
        connect(&w.state->tabs(), &WorkspaceTabs::activeTabsChanged, w.state.get(), [&] {
            // An empty selection matches no tab id and therefore counts as dangling too.
            const bool selectionOpen =
                std::any_of(w.state->tabs().activeTabs().cbegin(), w.state->tabs().activeTabs().cend(),
                            [&](const WorkspaceTab &t) { return t.id == w.state->tabs().selectedTabId(); });
            seen << (selectionOpen ? QStringLiteral("consistent") : QStringLiteral("dangling"));
            // Closing b leaves a and c, so the size is 2 and the handler closes a from within the
            // signal. The nested signal sees one tab and stops there. That gives two entries in
            // seen, and c is left open and selected.
            if (w.state->tabs().activeTabs().size() == 2)
                w.state->closeTab(w.state->tabs().activeTabs().first().id);
        });
        w.state->closeTab(b.id);
        QCOMPARE(seen, QStringList({"consistent", "consistent"}));
        QCOMPARE(w.tabIds(), QList<QUuid>{c.id});
        QCOMPARE(w.state->tabs().selectedTabId(), c.id);
    }

    void openOrFocus_data()
    {
        QTest::addColumn<SessionType>("type");
        QTest::addColumn<int>("existingKind"); // -1: no tab carries the id
        QTest::addColumn<int>("insertIndex");  // -1: none pending
        QTest::addColumn<int>("expectedPosition");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<bool>("indexCleared");

        // The window holds the local tab and two more before each row; existing tabs go last.
        const int none = -1;
        // Three tabs occupy positions 0 to 2, so an appended tab lands at 3 and makes 4. A pending
        // index of 9 lies past the end and gives the same result. In rows with no pending index,
        // indexCleared is true simply because there was none to keep.
        QTest::newRow("ssh new, appended") << SessionType::ssh << none << none << 3 << 4 << true;
        QTest::newRow("ssh new at pending index") << SessionType::ssh << none << 1 << 1 << 4 << true;
        QTest::newRow("ssh new, index past end") << SessionType::ssh << none << 9 << 3 << 4 << true;
        // For ssh, focusing an existing terminal still uses up the pending index, although no tab
        // is inserted. The rdp and web rows that focus a tab leave theirs in place.
        QTest::newRow("ssh existing terminal focused")
            << SessionType::ssh << int(TabKind::terminal) << 1 << 3 << 4 << true;
        // An ssh session looks for a terminal tab, so the sftp tab at 3 does not count even though
        // it has the same id. A fifth tab opens at 4, and two tabs then share one id.
        QTest::newRow("ssh beside an sftp tab of its id")
            << SessionType::ssh << int(TabKind::sftp) << none << 4 << 5 << true;
        QTest::newRow("local new") << SessionType::local << none << none << 3 << 4 << true;
        QTest::newRow("telnet new") << SessionType::telnet << none << none << 3 << 4 << true;
        QTest::newRow("rdp new") << SessionType::rdp << none << 0 << 0 << 4 << true;
        // Rdp and web match on the id alone, whatever the kind of tab, so this sftp tab is
        // selected and no rdp tab is created.
        QTest::newRow("rdp focuses any kind, index kept")
            << SessionType::rdp << int(TabKind::sftp) << 1 << 3 << 4 << false;
        QTest::newRow("web new") << SessionType::web << none << none << 3 << 4 << true;
        QTest::newRow("web focuses any kind, index kept")
            << SessionType::web << int(TabKind::terminal) << 2 << 3 << 4 << false;
    }
    void openOrFocus()
    {
        QFETCH(SessionType, type);
        QFETCH(int, existingKind);
        QFETCH(int, insertIndex);
        QFETCH(int, expectedPosition);
        QFETCH(int, expectedCount);
        QFETCH(bool, indexCleared);

        TabsWindow w;
        const Session session = makeSession(QStringLiteral("target"), type, QStringLiteral(" portal.example "));
        // Copied, because show() closes the local tab before adding the list again.
        QList<WorkspaceTab> tabs = w.state->tabs().activeTabs();
        tabs << makeTab(TabKind::web, makeSession("x", SessionType::web))
             << makeTab(TabKind::web, makeSession("y", SessionType::web));
        if (existingKind >= 0)
            tabs << makeTab(TabKind(existingKind), session, session.id);
        w.show(tabs, tabs.first().id);
        w.state->navigation().setSidebarSection(SidebarSection::files);
        // Set once the arrangement is finished, so the index is pending for openSession() and not
        // for the tabs added by show().
        if (insertIndex >= 0)
            w.state->tabs().setNewTabInsertIndex(insertIndex);

        w.state->openSession(session);

        QCOMPARE(w.state->tabs().activeTabs().size(), expectedCount);
        const WorkspaceTab &tab = w.state->tabs().activeTabs().at(expectedPosition);
        QCOMPARE(tab.id, session.id);
        QCOMPARE(w.state->tabs().selectedTabId(), session.id);
        QCOMPARE(w.state->navigation().sidebarSection(), SidebarSection::sessions);
        QCOMPARE(w.state->tabs().newTabInsertIndex().has_value(), !indexCleared);
        if (existingKind < 0 && type == SessionType::web)
            QCOMPARE(tab.web()->url, std::optional(QUrl(QStringLiteral("https://portal.example"))));
        if (existingKind < 0)
            QCOMPARE(tab.session, session);
    }

    void webAddressesGetASchemeOnlyWhenMissing_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url"); // "" when no tab opens
        QTest::newRow("bare") << " intranet.example/app \n"
                              << "https://intranet.example/app";
        QTest::newRow("http kept") << "http://10.0.0.5:8080"
                                   << "http://10.0.0.5:8080";
        QTest::newRow("upper-case scheme") << "HTTP://x.example"
                                           << "https://HTTP://x.example";
        QTest::newRow("not an address") << "a b"
                                        << "";
    }
    void webAddressesGetASchemeOnlyWhenMissing()
    {
        QFETCH(QString, host);
        QFETCH(QString, url);
        TabsWindow w;
        w.state->openSession(makeSession(QStringLiteral("w"), SessionType::web, host));
        if (url.isEmpty()) {
            QCOMPARE(w.state->tabs().activeTabs().size(), 1);
            return;
        }
        QCOMPARE(w.state->tabs().activeTabs().size(), 2);
        QCOMPARE(*w.state->tabs().activeTabs().last().web()->url, QUrl(url));
    }

    void reloadPerTabKind_data()
    {
        QTest::addColumn<TabKind>("kind");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("expected");
        QTest::newRow("terminal reconnects") << TabKind::terminal << false << "reconnect";
        QTest::newRow("sftp refreshes") << TabKind::sftp << false << "refresh";
        QTest::newRow("web loading stops") << TabKind::web << true << "stop";
        QTest::newRow("web idle reloads") << TabKind::web << false << "reload";
        QTest::newRow("yaml posts its refresh") << TabKind::kubernetesYAML << false << "notification";
        QTest::newRow("local files") << TabKind::localFiles << false << "";
        QTest::newRow("dashboard") << TabKind::dashboard << false << "";
        QTest::newRow("kubernetes") << TabKind::kubernetes << false << "";
        QTest::newRow("text file") << TabKind::localTextFile << false << "";
        QTest::newRow("rdp") << TabKind::rdp << false << "";
    }
    // Every possible effect is wired up for every kind of tab, not just the one expected. A
    // refresh that reaches the wrong target, or two targets, therefore shows up in the joined
    // string, for example as "refresh,reload".
    void reloadPerTabKind()
    {
        QFETCH(TabKind, kind);
        QFETCH(bool, loading);
        QFETCH(QString, expected);

        TabsWindow w;
        const Session session = w.state->inventory().sessions().first();
        // The terminal case uses the local tab that is already open and selected; the other kinds
        // get a tab of their own, added after it and selected.
        const WorkspaceTab tab =
            kind == TabKind::terminal ? w.state->tabs().activeTabs().first() : makeTab(kind, session);
        if (kind != TabKind::terminal)
            w.show(QList<WorkspaceTab>(w.state->tabs().activeTabs()) << tab, tab.id);

        QStringList effects;
        w.state->files().registerCallbacks(
            session.id, [&] { effects << QStringLiteral("refresh"); }, [](const QString &) {}, nullptr);
        WebViewStub view;
        // The web state is set up under the tab's id whatever its kind, so a stray stop or reload
        // on a tab that is not a web tab would be recorded too.
        const std::shared_ptr<WebTabState> web = w.state->webMirror().webTabState(tab.id);
        web->webView = &view;
        web->setLoading(loading);
        w.h.notifications.observe(
            NotificationNames::k8sYAMLTabRefreshRequested, w.state.get(), [&](const QVariantMap &info) {
                // The tab id must be the whole payload. On a mismatch QCOMPARE returns from this
                // lambda, not from the test, so the effect is not recorded.
                QCOMPARE(info, QVariantMap({{QStringLiteral("tabId"), QVariant::fromValue(tab.id)}}));
                effects << QStringLiteral("notification");
            });
        // A reconnect has no callback here and is recognised by a changed token. The null id
        // stands for "no token yet", so a first token counts as a change as well.
        const QUuid tokenBefore = w.state->terminals().reconnectToken(session.id).value_or(QUuid());
        ConsoleCapture console;

        w.state->refreshSelectedTab();

        effects << view.calls;
        if (w.state->terminals().reconnectToken(session.id).value_or(QUuid()) != tokenBefore) {
            effects << QStringLiteral("reconnect");
            QCOMPARE(console.texts(), QStringList{QStringLiteral("Reconnecting 'My Computer'\u2026")});
        }
        QCOMPARE(effects.join(QLatin1Char(',')), expected);
    }

    void reconnectStartsTheTerminalAfresh()
    {
        TabsWindow w;
        Session ssh = makeSession(QStringLiteral("api"), SessionType::ssh);
        w.state->inventory().setSessions(QList<Session>(w.state->inventory().sessions()) << ssh);
        // Copied before the host changes: older keeps the previous host under the same id, while
        // the inventory below receives the moved one. Opening a tab from older then gives it
        // outdated session data.
        const Session older = ssh;
        ssh.host = QStringLiteral("moved.example");
        w.state->inventory().setSessions({w.state->inventory().sessions().first(), ssh});
        w.state->openSession(older);
        w.state->terminals().registerSender(ssh.id, [](const QString &) {});
        w.state->terminals().recordDirectory(ssh.id, QStringLiteral("/srv"));
        w.state->files().recordRemoteDirectory(ssh.id, QStringLiteral("/var"));
        // Moves the selection to the local tab, so that the later check on ssh.id proves that
        // reconnecting selects the tab.
        w.state->tabs().setSelectedTabId(w.state->tabs().activeTabs().first().id);

        // Given the outdated copy, the call has to look the session up by id in the inventory,
        // which is how the tab's host becomes moved.example.
        w.state->reconnectSession(older);

        const qsizetype index = w.state->tabs().activeTabs().size() - 1;
        QCOMPARE(w.state->tabs().activeTabs().at(index).session.host, QStringLiteral("moved.example"));
        QCOMPARE(w.state->tabs().selectedTabId(), ssh.id);
        QVERIFY(w.state->terminals().reconnectToken(ssh.id).has_value());
        QVERIFY(!w.state->terminals().path(ssh.id).has_value());
        QVERIFY(!w.state->terminals().history(ssh.id).has_value());
        QVERIFY(!w.state->terminals().sender(ssh.id));
        // The two file values part ways: the history of remote folders is dropped, while the
        // current remote path survives, so /var is still there after the reconnect.
        QVERIFY(!w.state->files().remoteHistory(ssh.id).has_value());
        QCOMPARE(w.state->files().remotePath(ssh.id).value_or(QString()), QStringLiteral("/var"));

        // A session deleted meanwhile: its tab stays as it is, but the terminal still starts
        // over, forgets its folder and sender, is selected and the line is written.
        const Session gone = makeSession(QStringLiteral("gone"), SessionType::ssh);
        // This session was not put in the inventory. Opening it works from the object passed in,
        // but the lookup during the reconnect finds nothing to refresh the tab with.
        w.state->openSession(gone);
        w.state->terminals().registerSender(gone.id, [](const QString &) {});
        w.state->terminals().recordDirectory(gone.id, QStringLiteral("/tmp"));
        w.state->tabs().setSelectedTabId(ssh.id);
        const QList<WorkspaceTab> tabsBefore = w.state->tabs().activeTabs();
        ConsoleCapture console;
        w.state->reconnectSession(gone);
        QCOMPARE(w.state->tabs().activeTabs(), tabsBefore);
        QVERIFY(w.state->terminals().reconnectToken(gone.id).has_value());
        QVERIFY(!w.state->terminals().path(gone.id).has_value());
        QVERIFY(!w.state->terminals().sender(gone.id));
        QCOMPARE(w.state->tabs().selectedTabId(), gone.id);
        QCOMPARE(console.texts(), QStringList{QStringLiteral("Reconnecting 'gone'\u2026")});
    }

    void openSessionByIdSelectsTheSidebarRow()
    {
        TabsWindow w;
        const Session ssh = makeSession(QStringLiteral("api"), SessionType::ssh);
        w.state->inventory().setSessions(QList<Session>(w.state->inventory().sessions()) << ssh);
        // An id the inventory does not know opens nothing, which leaves the single local tab.
        w.state->openSession(QUuid::createUuid());
        QCOMPARE(w.state->tabs().activeTabs().size(), 1);
        w.state->openSession(ssh.id);
        QCOMPARE(w.state->tabs().selectedTabId(), ssh.id);
        QCOMPARE(w.state->navigation().selectedSessionIds(), QSet<QUuid>{ssh.id});
        QCOMPARE(w.state->tabs().lastActiveSSHSessionId(), ssh.id);
    }

    void tunnelHostIsFoundByIdOrElseByName()
    {
        TabsWindow w;
        const Session ssh = makeSession(QStringLiteral("bastion"), SessionType::ssh);
        w.state->inventory().setSessions(QList<Session>(w.state->inventory().sessions()) << ssh);
        // The stale tunnel has both an id that matches no session and a name that matches one. The
        // name is not tried once an id is set, so this ends in the warning with no new tab. The
        // second tunnel has no id and is found by its name.
        TunnelConfig stale;
        stale.targetSessionId = QUuid::createUuid();
        stale.targetSessionName = ssh.name;
        TunnelConfig byName;
        byName.targetSessionName = ssh.name;
        w.h.tunnels.setTunnels({stale, byName});

        ConsoleCapture console;
        w.state->navigateToTunnelHost(stale.id);
        QCOMPARE(console.lines(),
                 QStringList{QStringLiteral("Warning: Could not navigate to tunnel host: target session missing.")});
        QCOMPARE(w.state->tabs().activeTabs().size(), 1);

        w.state->navigateToTunnelHost(byName.id);
        QCOMPARE(w.state->tabs().selectedTabId(), ssh.id);
        QCOMPARE(w.state->navigation().selectedSessionIds(), QSet<QUuid>{ssh.id});
    }

    void clusterTabsCarryAPlaceholderSession()
    {
        TabsWindow w;
        KubernetesClusterRecord record;
        record.contextName = QStringLiteral("prod-eu");
        // Prod is chosen because it differs from the placeholder: the cluster data of the tab must
        // read PROD while the session it carries stays a local one in dev, so the two cannot be
        // mixed up unnoticed.
        record.environmentId = EnvironmentID::prod;
        w.h.kubernetes.setClusters({record});
        w.state->navigation().setSidebarSection(SidebarSection::kubernetes);
        w.state->tabs().setNewTabInsertIndex(0);

        // Called twice on purpose. The first call opens a tab whose id is the record's id, the
        // second finds it again, so the count is 2 with the local tab and not 3.
        w.state->navigate(TopologyNodeDestination::kubernetesCluster(record.id));
        w.state->navigate(TopologyNodeDestination::kubernetesCluster(record.id));

        QCOMPARE(w.state->tabs().activeTabs().size(), 2);
        const WorkspaceTab tab = w.state->tabs().activeTabs().last();
        QCOMPARE(tab.kind(), TabKind::kubernetes);
        QCOMPARE(tab.cluster()->environmentLabel, std::optional<QString>(QStringLiteral("PROD")));
        QCOMPARE(tab.cluster()->displayName, std::optional<QString>(QStringLiteral("prod-eu")));
        QCOMPARE(tab.session.environment, EnvironmentID::dev);
        QCOMPARE(tab.session.group, QStringLiteral("DEV"));
        QCOMPARE(tab.session.type, SessionType::local);
        QCOMPARE(w.state->tabs().selectedTabId(), record.id);
        QCOMPARE(w.state->navigation().sidebarSection(), SidebarSection::sessions);
        // Cluster tabs ignore the pending index: the tab was appended at the end although 0 was
        // pending, and the 0 is still there for a later tab.
        QCOMPARE(w.state->tabs().newTabInsertIndex(), std::optional<qsizetype>(0));
    }

    void webUIDestinationSelectsConnectivityEvenWithoutATab()
    {
        TabsWindow w;
        const QUuid missing = QUuid::createUuid();
        w.state->navigation().setSidebarSection(SidebarSection::tunnels);
        // No tab has this id, so the connectivity selection changes but the sidebar stays on
        // tunnels. Further down, the same destination with an open tab selects that tab and moves
        // the sidebar to sessions.
        w.state->navigate(TopologyNodeDestination::kubernetesWebUISession(missing));
        QCOMPARE(w.state->navigation().selectedConnectivity(),
                 std::optional(ConnectivitySelection::kubernetesWebUI(missing)));
        QCOMPARE(w.state->navigation().sidebarSection(), SidebarSection::tunnels);

        const WorkspaceTab web = makeTab(TabKind::web, makeSession(QStringLiteral("ui"), SessionType::web));
        w.state->tabs().addTab(web);
        w.state->navigate(TopologyNodeDestination::kubernetesWebUISession(web.id));
        QCOMPARE(w.state->tabs().selectedTabId(), web.id);
        QCOMPARE(w.state->navigation().sidebarSection(), SidebarSection::sessions);

        w.state->navigate(TopologyNodeDestination::localMachine());
        QCOMPARE(w.state->tabs().selectedTabId(), w.state->inventory().sessions().first().id);
    }

    void activateKubernetesClusterWritesItsDiagnosticLines()
    {
        TabsWindow w;
        KubernetesClusterRecord record;
        record.contextName = QStringLiteral("dev");
        w.h.kubernetes.setClusters({record});
        K8sSidebarSelection::of(w.state->navigation()).setSearchText(QStringLiteral("nginx"));
        // The lines show an id as its first eight characters in capitals, so an id beginning
        // 1a2b3c4d- appears as 1A2B3C4D. The local tab's id has to be read now, because activation
        // changes the selection it comes from.
        const QString shortCluster = record.id.toString(QUuid::WithoutBraces).toUpper().left(8);
        const QString shortLocal = w.state->tabs().selectedTabId()->toString(QUuid::WithoutBraces).toUpper().left(8);
        std::optional<test::DiagnosticCapture> output(std::in_place);
        // Captures the optional by reference, so it keeps working after the capture is replaced.
        // It must not be called between reset() and emplace(), when there is no capture to read.
        const auto lines = [&output] {
            QStringList texts;
            for (const DiagnosticLine &line : output->lines())
                texts << line.line();
            return texts;
        };

        // A null id matches no cluster and is printed as eight zeros. The call must leave no
        // navigation selection behind, which the beforeSel=nil in the next activation also relies
        // on.
        w.state->activateKubernetesCluster(QUuid(), K8sResource::pods);
        QCOMPARE(lines().last(),
                 QStringLiteral("[K8sNav] activate ABORT \u2014 cluster record not found for clusterId=00000000"));
        QVERIFY(!w.h.kubernetes.navSelection());
        // The old capture is destroyed before a new one is built, so the comparison below sees the
        // second activation alone and can demand exactly three lines in order.
        output.reset();
        output.emplace();

        w.state->activateKubernetesCluster(record.id, K8sResource::pods);
        QCOMPARE(
            lines(),
            QStringList(
                {QStringLiteral("[K8sNav] activate ENTER clusterId=%1 resource=Pods beforeTab=%2 "
                                "beforeSel=nil sidebarSection=sessions")
                     .arg(shortCluster, shortLocal),
                 QStringLiteral("[K8sNav] activate AFTER selectResource navSel=%1/Pods").arg(shortCluster),
                 QStringLiteral("[K8sNav] activate EXIT  afterTab=%1 sidebarSection=sessions").arg(shortCluster)}));
        // Activation clears the search text that was set to nginx above.
        QCOMPARE(K8sSidebarSelection::of(w.state->navigation()).searchText(), QString());
        QCOMPARE(w.state->tabs().selectedTabId(), record.id);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// here, after the definition it refers to.
OBRE_TEST(AppStateTabsTest)
#include "AppStateTabsTest.moc"
