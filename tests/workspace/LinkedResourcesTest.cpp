/*
 * Checks which resources are linked to an SSH host or a web tab, and how the tree widget and the
 * host dashboard show them. Some tests fill LinkedResourceSources by hand and compare the nodes
 * that linkedHostTree and linkedWebTabTree return. Others put nodes into a LinkedResourcesView,
 * send it mouse or enter events and find its rows by object name, "LinkedNodeRow-" plus the node
 * id. A click leaves the view as a LinkedResourceAction through its callback, and
 * performLinkedAction applies it to the app state. Results that may arrive after the event are
 * awaited with the QTRY macros.
 */
#include "AppStateHarness.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "sftp/FileBrowsers.h"
#include "window/Navigation.h"
#include "appstate/TerminalTabs.h"
#include "rightcolumn/LinkedResources.h"
#include "rightcolumn/ui/HostDashboardPanel.h"
#include "rightcolumn/ui/LinkedResourcesView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// The local port is the same for each tunnel made here, so tests tell tunnels apart by id, label
// or destination port.
TunnelConfig tunnel(const QString &label, const Session &through, const QString &destinationPort = u"80"_s)
{
    TunnelConfig t;
    t.label = label;
    t.localPort = u"8080"_s;
    t.bindAddress = QString();
    t.destinationAddress = u"10.0.0.5"_s;
    t.destinationPort = destinationPort;
    // This id is what ties a tunnel to its host; without it the tunnel appears in no host's group.
    t.targetSessionId = through.id;
    return t;
}

// A test that names a local variable "state" hides this helper for the rest of its scope.
TunnelLifecycleState state(TunnelLifecycleState::Case c)
{
    TunnelLifecycleState s;
    s.state = c;
    return s;
}

// Node ids hold the uuid in upper case without braces, while QUuid::toString gives lower case with
// braces by default. Expected ids and row lookups must go through here to match.
QString upper(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QStringList ids(const QList<LinkedResourceNode> &nodes)
{
    QStringList out;
    for (const LinkedResourceNode &node : nodes)
        out << node.id;
    return out;
}

} // namespace

// What hangs off a host or a web tab, and the tree that shows it.
class LinkedResourcesTest : public QObject {
    Q_OBJECT
private slots:
    // Terminal tabs before file tabs whatever the tab order, another session's tabs left out,
    // one group of the tunnels through the session with its running count.
    void hostTree()
    {
        const Session db = makeSession(u"db"_s, SessionType::ssh, u"db.example"_s);
        // Has the same address as db, so a tree that matched tabs by host address instead of
        // session would wrongly include its terminal.
        const Session twin = makeSession(u"twin"_s, SessionType::ssh, u"db.example"_s);
        LinkedResourceSources sources;
        const WorkspaceTab files = makeTab(TabKind::sftp, db, QUuid::createUuid());
        const WorkspaceTab shell = makeTab(TabKind::terminal, db, QUuid::createUuid());
        const WorkspaceTab second = makeTab(TabKind::terminal, db, QUuid::createUuid());
        // The file tab comes first and the twin's tab sits between the two terminals; the expected
        // order is shell, second, files.
        sources.tabs = {files, shell, makeTab(TabKind::terminal, twin), second};
        // An empty path and no path are different answers: shell gets the subtitle "cwd: ", second
        // gets no subtitle at all.
        sources.terminalPath = [&](const WorkspaceTab &tab) -> std::optional<QString> {
            return tab.id == shell.id ? std::optional(QString()) : std::nullopt;
        };
        sources.sftpPath = [&](const WorkspaceTab &) { return std::optional(u"/var/log"_s); };
        // A session with no tabs and no tunnels yields an empty list, even though the sources hold
        // tabs of other sessions.
        QVERIFY(linkedHostTree(makeSession(u"idle"_s, SessionType::ssh), sources).isEmpty());

        // The tunnel odd has no label, so its row falls back to the title "Tunnel".
        TunnelConfig web = tunnel(u"grafana"_s, db, u"443"_s), odd = tunnel({}, db, u"0443"_s), failed = tunnel(u"f"_s, db);
        TunnelConfig elsewhere = tunnel(u"x"_s, db);
        // A tunnel without a target session belongs to no host, so the group below counts three of
        // the four tunnels.
        elsewhere.targetSessionId.reset();
        sources.tunnels = {web, elsewhere, odd, failed};
        // Reconnecting counts as running and failed does not, which gives "2 running" out of
        // three.
        sources.tunnelStates = {{web.id, state(TunnelLifecycleState::Case::active)},
                                {odd.id, state(TunnelLifecycleState::Case::reconnecting)},
                                {failed.id, state(TunnelLifecycleState::Case::failed)}};
        const QList<LinkedResourceNode> tree = linkedHostTree(db, sources);
        QCOMPARE(ids(tree), (QStringList{u"terminal-"_s + upper(shell.id), u"terminal-"_s + upper(second.id),
                                         u"sftp-"_s + upper(files.id), u"tunnels-"_s + upper(db.id)}));
        QCOMPARE(tree[0].subtitle, u"cwd: "_s);
        QCOMPARE(tree[1].subtitle, std::nullopt);
        QCOMPARE(tree[2].subtitle, u"path: /var/log"_s);
        // A tab row's action carries the id of the tab, not that of its session.
        QCOMPARE(tree[0].targetAction, (LinkedResourceAction{LinkedResourceAction::Case::openTab, shell.id}));
        const LinkedResourceNode &group = tree[3];
        QCOMPARE(group.title, u"3 tunnels"_s);
        QCOMPARE(group.subtitle, u"2 running"_s);
        QCOMPARE(group.status, LinkedResourceStatus::active);
        // With no action of its own, the group row is there to be folded, which
        // viewFoldsAndPerforms checks with a click.
        QVERIFY(!group.targetAction);
        QCOMPARE(group.children.size(), 3);
        QCOMPARE(group.children[0].kind, LinkedResourceKind::http);
        QCOMPARE(group.children[0].subtitle, u"127.0.0.1:8080 → 10.0.0.5:443"_s);
        QCOMPARE(group.children[1].title, u"Tunnel"_s);
        QCOMPARE(group.children[1].kind, LinkedResourceKind::tunnel); // "0443" is not 443
        QCOMPARE(group.children[2].status, LinkedResourceStatus::inactive); // failed reads inactive, not error

        sources.tunnels = {failed};
        // The tunnel group follows the tab rows, so last() picks it.
        const LinkedResourceNode one = linkedHostTree(db, sources).last();
        QCOMPARE(one.title, u"1 tunnel"_s);
        QCOMPARE(one.subtitle, u"none running"_s);
        QCOMPARE(one.status, LinkedResourceStatus::inactive);
        // Equality is the id's.
        LinkedResourceNode renamed = one;
        renamed.title = u"other"_s;
        // Two nodes that differ only in title compare equal, so == on nodes cannot show that a
        // title has changed; compare the fields for that. The hash has to ignore the title as
        // well, or the set below could keep both.
        QVERIFY(renamed == one);
        QCOMPARE(qHash(renamed), qHash(one));
        QCOMPARE((QSet<LinkedResourceNode>{one, renamed}).size(), 1);
    }

    // Kinds and statuses go by their case names; an action hashes as its case and id.
    void vocabulary()
    {
        for (LinkedResourceKind kind : {LinkedResourceKind::host, LinkedResourceKind::http, LinkedResourceKind::unknown})
            QCOMPARE(linkedKindFromText(linkedKindText(kind)), kind);
        QCOMPARE(linkedKindText(LinkedResourceKind::terminalTab), u"terminalTab"_s);
        // The lookup is case sensitive: "host" is a kind, "Host" gives nullopt.
        QCOMPARE(linkedKindFromText(u"Host"_s), std::nullopt);
        QCOMPARE(linkedStatusText(LinkedResourceStatus::inactive), u"inactive"_s);
        QCOMPARE(linkedStatusText(LinkedResourceStatus::missing), u"missing"_s);
        const QUuid id = QUuid::createUuid();
        const QSet<LinkedResourceAction> actions{{LinkedResourceAction::Case::openTab, id},
                                                 {LinkedResourceAction::Case::openTunnel, id},
                                                 {LinkedResourceAction::Case::openTab, id}};
        // Three entries with one repeat leave two, so both the case and the id take part in
        // equality.
        QCOMPARE(actions.size(), 2);
        QVERIFY(qHash(LinkedResourceAction{LinkedResourceAction::Case::openTab, id})
                != qHash(LinkedResourceAction{LinkedResourceAction::Case::openSession, id}));
    }

    void webTabTree()
    {
        const Session jump = makeSession(u"jump"_s, SessionType::ssh, u"jump.example"_s);
        WorkspaceTab tab = makeTab(TabKind::web, makeSession(u"grafana"_s, SessionType::web));
        LinkedResourceSources sources;
        sources.sessions = {jump};
        // The tab's own row is present even when nothing is linked to it.
        QCOMPARE(ids(linkedWebTabTree(tab, sources)), QStringList{u"source"_s});

        TunnelConfig t = tunnel({}, jump);
        // The link is set while sources.tunnels is still empty, so the id resolves to nothing. The
        // tree then shows an error row in the tunnel's place instead of dropping the link
        // silently.
        tab.web()->linkedTunnelId = t.id;
        const QList<LinkedResourceNode> broken = linkedWebTabTree(tab, sources);
        QCOMPARE(ids(broken), (QStringList{u"source"_s, u"tunnel-deleted"_s}));
        QCOMPARE(broken[1].subtitle, u"Broken link — tunnel was removed"_s);
        QCOMPARE(broken[1].status, LinkedResourceStatus::error);

        sources.tunnels = {t};
        const QList<LinkedResourceNode> linked = linkedWebTabTree(tab, sources);
        // An unlabelled tunnel is titled "HTTP Tunnel" under a web tab, but "Tunnel" in the host
        // tree.
        QCOMPARE(linked[1].title, u"HTTP Tunnel"_s);
        QCOMPARE(linked[1].children.size(), 1);
        // The host the tunnel goes through is nested under the tunnel, and is found by matching
        // targetSessionId against sources.sessions.
        QCOMPARE(linked[1].children[0].id, u"ssh-"_s + upper(jump.id));
        QCOMPARE(linked[1].children[0].targetAction,
                 (LinkedResourceAction{LinkedResourceAction::Case::openSession, jump.id}));
        sources.sessions.clear(); // the tunnel's host was deleted
        // The tunnel row itself stays at index 1 and loses only its child.
        QVERIFY(linkedWebTabTree(tab, sources)[1].children.isEmpty());
    }

    // The tree in the window: the empty state, a group that folds, a row that selects its tab.
    void viewFoldsAndPerforms()
    {
        // Declared before the state it makes, so it is destroyed after it.
        AppStateHarness harness;
        auto state = harness.make();
        LinkedResourcesView empty({}, {});
        QVERIFY(empty.findChild<QLabel *>(u"LinkedEmpty"_s));

        const Session db = makeSession(u"db"_s, SessionType::ssh);
        state->addSession(db);
        const WorkspaceTab shell = makeTab(TabKind::terminal, db);
        state->tabs().addTab(shell);
        const WorkspaceTab other = makeTab(TabKind::terminal, makeSession(u"other"_s, SessionType::ssh));
        state->tabs().addTab(other);
        // Another tab is selected first, so that the later click on the shell row has a change to
        // show.
        state->tabs().setSelectedTabId(other.id);
        LinkedResourceSources sources = linkedResourceSources(*state, nullptr, nullptr);
        // The tunnel is put into the sources by hand; tabs and sessions come from the app state.
        sources.tunnels = {tunnel(u"grafana"_s, db)};
        LinkedResourcesView view(linkedHostTree(db, sources),
                                 [&](const LinkedResourceAction &action) { performLinkedAction(*state, action); });
        view.resize(300, 200);
        view.setStyleSheet(u"background: #191A1B;"_s);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        saveShot(view, u"linked-resources-host"_s);
        const QString groupId = u"tunnels-"_s + upper(db.id);
        const auto row = [&](const QString &id) { return view.findChild<QWidget *>(u"LinkedNodeRow-"_s + id); };
        // Finding the child row shows that a group starts unfolded.
        QVERIFY(row(u"t-"_s + upper(sources.tunnels[0].id)));
        QTest::mouseClick(row(groupId), Qt::LeftButton, {}, QPoint(20, 10));
        QTRY_VERIFY(!view.isExpanded(groupId));
        // findChild also finds hidden widgets, so a null result means that folding takes the child
        // rows out of the tree instead of hiding them.
        QTRY_VERIFY(!row(u"t-"_s + upper(sources.tunnels[0].id)));
        // The group stays folded while it is in the tree; gone and back, it starts unfolded.
        view.setNodes(linkedHostTree(db, sources));
        QVERIFY(!view.isExpanded(groupId));
        const QList<TunnelConfig> tunnels = sources.tunnels;
        // linkedHostTree makes no group when no tunnel matches, so emptying the list removes the
        // group's id from the nodes while the terminal row remains.
        sources.tunnels.clear();
        view.setNodes(linkedHostTree(db, sources));
        sources.tunnels = tunnels;
        view.setNodes(linkedHostTree(db, sources));
        QVERIFY(view.isExpanded(groupId));
        // The row is looked up at the moment of the click, because setNodes may have replaced the
        // widgets found earlier.
        QTest::mouseClick(row(u"terminal-"_s + upper(shell.id)), Qt::LeftButton, {}, QPoint(20, 10));
        QTRY_COMPARE(state->tabs().selectedTabId(), shell.id);

        // Opening a session brings the sidebar to its sessions section; it is called directly,
        // since no row in this tree carries that action.
        performLinkedAction(*state, {LinkedResourceAction::Case::openSession, db.id});
        QCOMPARE(state->navigation().sidebarSection(), SidebarSection::sessions);
    }

    // A row with an action performs it after the click; its chevron only folds it. A row with
    // neither action nor children answers no click.
    void rowClicksFoldOrPerform()
    {
        const QUuid tunnelId = QUuid::createUuid();
        // The initialisers are positional: id, title, subtitle, kind, status, action, children and
        // one last field. Reordering the struct's fields would break these nodes or change their
        // meaning.
        LinkedResourceNode forward{u"forward"_s, u"localhost:8443"_s, {}, LinkedResourceKind::unknown, {}, {}, {}, {}};
        // Has both an action and a child, the one combination in which a click on the chevron and
        // a click on the row must do different things.
        LinkedResourceNode tunnelRow{u"tunnel"_s, u"grafana"_s, u"3000 → 3000"_s, LinkedResourceKind::unknown,
                                     LinkedResourceStatus::active,
                                     LinkedResourceAction{LinkedResourceAction::Case::openTunnel, tunnelId},
                                     {forward}, {}};
        LinkedResourceNode source{u"source"_s, u"This tab"_s, {}, LinkedResourceKind::unknown, {}, {}, {}, {}};
        // Declared before the view, whose callback refers to it, so it outlives the view.
        QList<LinkedResourceAction> performed;
        LinkedResourcesView view({source, tunnelRow}, [&](const LinkedResourceAction &a) { performed << a; });
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto row = [&](const QString &id) { return view.findChild<QWidget *>(u"LinkedNodeRow-"_s + id); };
        QWidget *tunnel = row(u"tunnel"_s);
        QVERIFY(tunnel && row(u"forward"_s));
        // One divider between the two roots, none under the child.
        const QList<QWidget *> lines = view.findChildren<QWidget *>();
        // A divider is recognised only by being visible with a maximum height of 1, so any other
        // widget of that kind added to the view would upset this count.
        QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                               [](const QWidget *w) { return w->isVisible() && w->maximumHeight() == 1; }),
                 1);

        // Seventeen pixels in from the right edge lands on the chevron; in a row 300 wide that is
        // x = 283.
        QTest::mouseClick(tunnel, Qt::LeftButton, {}, QPoint(tunnel->width() - 17, tunnel->height() / 2));
        QTRY_VERIFY(!view.isExpanded(u"tunnel"_s));
        QTRY_VERIFY(!row(u"forward"_s));
        QVERIFY(performed.isEmpty());

        // Looked up again, since folding may have replaced the row widgets and left the old
        // pointer dangling.
        tunnel = row(u"tunnel"_s);
        QTest::mouseClick(tunnel, Qt::LeftButton, {}, QPoint(20, tunnel->height() / 2));
        QVERIFY(performed.isEmpty()); // performed after the click has been handled
        QTRY_COMPARE(performed.size(), 1);
        QCOMPARE(performed.first(), (LinkedResourceAction{LinkedResourceAction::Case::openTunnel, tunnelId}));
        // The click on the row body performed the action and left the fold from the chevron click
        // as it was.
        QVERIFY(!view.isExpanded(u"tunnel"_s));

        QTest::mouseClick(row(u"source"_s), Qt::LeftButton, {}, QPoint(20, 10));
        // Actions arrive after the click, so a check made at once would pass even with one still
        // pending; the wait gives it time to show up.
        QTest::qWait(20);
        QCOMPARE(performed.size(), 1);
        // An id that was never folded counts as expanded, even for a row without children.
        QVERIFY(view.isExpanded(u"source"_s));

        // The subtitle is drawn in the row only, and no row changes the pointer.
        for (const QString &id : {u"tunnel"_s, u"source"_s}) {
            QVERIFY(row(id)->toolTip().isEmpty());
            QCOMPARE(row(id)->cursor().shape(), Qt::ArrowCursor);
        }
    }

    // Only a row that leads somewhere lights up under the pointer (background, title, the
    // "arrow.up.right" mark); a group without an action and a plain row look the same hovered.
    void onlyRowsWithAnActionHighlight()
    {
        const LinkedResourceAction open{LinkedResourceAction::Case::openTab, QUuid::createUuid()};
        LinkedResourceNode leaf{u"leaf"_s, u"forward"_s, {}, LinkedResourceKind::unknown, {}, {}, {}, {}};
        LinkedResourceNode shell{u"shell"_s, u"Terminal"_s, {}, LinkedResourceKind::unknown, {}, open, {}, {}};
        LinkedResourceNode group{u"group"_s, u"Tunnels"_s, {}, LinkedResourceKind::unknown, {}, {}, {leaf}, {}};
        LinkedResourceNode source{u"source"_s, u"This host"_s, {}, LinkedResourceKind::unknown, {}, {}, {}, {}};
        // The callback can be empty here because the test sends no clicks.
        LinkedResourcesView view({shell, group, source}, {});
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The second value says whether the row's picture should change when the pointer enters
        // it.
        for (const auto &[id, lights] : {std::pair{u"shell"_s, true}, {u"group"_s, false}, {u"source"_s, false}}) {
            QWidget *row = view.findChild<QWidget *>(u"LinkedNodeRow-"_s + id);
            QVERIFY(row);
            // The window may open under the pointer; start from a row the pointer has left.
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(row, &leave);
            // sendEvent delivers the event before it returns, so the picture can be taken without
            // waiting.
            const QImage resting = row->grab().toImage();
            const QPointF inside(20, row->height() / 2.0);
            // The row's own coordinates serve as both the local and the scene position; only the
            // global position is mapped.
            QEnterEvent enter(inside, inside, row->mapToGlobal(inside));
            QApplication::sendEvent(row, &enter);
            const QImage hovered = row->grab().toImage();
            QCOMPARE(hovered != resting, lights);
            // The padding left of the symbols shows the background alone.
            QCOMPARE(hovered.pixelColor(3, 3) != resting.pixelColor(3, 3), lights);
            QApplication::sendEvent(row, &leave);
            // Leaving must bring back exactly the resting picture, also for the rows that never
            // changed.
            QCOMPARE(row->grab().toImage(), resting);
        }
    }

    // The host dashboard's Linked tab names the folder each of the host's tabs stands in, as the
    // window records it (a file tab's under its session, not its own id), and follows a move of
    // a tab that is not the selected one.
    void dashboardFollowsEachTabsFolder()
    {
        AppStateHarness harness;
        auto state = harness.make();
        const Session db = makeSession(u"db"_s, SessionType::ssh);
        const Session other = makeSession(u"other"_s, SessionType::ssh);
        state->addSession(db);
        state->addSession(other);
        // This terminal tab takes the session's id as its own, which is why its row below is named
        // after db.id and its directory is recorded under db.id.
        state->tabs().addTab(WorkspaceTab::make(db.id, db, TabKind::terminal));
        state->openSFTPTab(db);
        // openSFTPTab chooses the id of the file tab itself, so the tab has to be found by the
        // data it holds.
        const auto sftp = std::ranges::find_if(state->tabs().activeTabs(),
                                               [](const WorkspaceTab &tab) { return tab.holds<SFTPTabData>(); });
        QVERIFY(sftp != state->tabs().activeTabs().cend());
        // Copied before the next addTab, which may change the list this iterator points into.
        const QUuid filesId = sftp->id;
        state->tabs().addTab(WorkspaceTab::make(other.id, other, TabKind::terminal));
        // Leaves both of db's tabs unselected, so the updates below cannot depend on the
        // selection.
        state->tabs().setSelectedTabId(other.id);

        HostDashboardPanel::Services services;
        services.appState = state.get();
        HostDashboardPanel panel(db, services);
        panel.selectTab(DashboardViewTab::linked);
        // Reads the subtitle from the row's accessible description. The text for a missing row
        // keeps it distinct from a row whose subtitle is empty.
        const auto subtitle = [&panel](const QString &id) {
            const QWidget *row = panel.findChild<QWidget *>(u"LinkedNodeRow-"_s + id);
            return row ? row->accessibleDescription() : u"(no row)"_s;
        };
        const QString terminalRow = u"terminal-"_s + upper(db.id), filesRow = u"sftp-"_s + upper(filesId);
        // Waits for the row to be built; nothing has been recorded yet, so its subtitle is empty.
        QTRY_COMPARE(subtitle(filesRow), QString());
        QCOMPARE(subtitle(terminalRow), QString());

        state->files().recordSFTPPath(u"/var/log"_s, std::nullopt, db.id);
        QTRY_COMPARE(subtitle(filesRow), u"path: /var/log"_s);
        state->terminals().recordDirectory(db.id, u"/srv/app"_s);
        QTRY_COMPARE(subtitle(terminalRow), u"cwd: /srv/app"_s);
        // A second directory replaces the first on the terminal row and must leave the file row's
        // path alone.
        state->terminals().recordDirectory(db.id, u"/etc"_s);
        QTRY_COMPARE(subtitle(terminalRow), u"cwd: /etc"_s);
        QCOMPARE(subtitle(filesRow), u"path: /var/log"_s);
        // Every prompt reports its directory again: the tree is not rebuilt for that.
        const QPointer<QWidget> shown = panel.findChild<QWidget *>(u"LinkedNodeRow-"_s + terminalRow);
        state->terminals().recordDirectory(db.id, u"/etc"_s);
        state->files().recordSFTPPath(u"/var/log"_s, std::nullopt, db.id);
        // Lets an update that was queued by the two repeated reports run before the row is
        // checked.
        QCoreApplication::processEvents();
        // The QPointer turns null if the row has been deleted. The lookup after it also rules out
        // a new row that has taken over the name while the old one is still alive.
        QVERIFY(shown);
        QVERIFY(panel.findChild<QWidget *>(u"LinkedNodeRow-"_s + terminalRow) == shown.data());
    }
};

OBRE_TEST(LinkedResourcesTest)
#include "LinkedResourcesTest.moc"
