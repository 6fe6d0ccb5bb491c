/*
 * Tests what an edit of the inventory changes beyond the session list: open tabs, tunnels, RDP
 * sessions, the fingerprint and inventory caches, saving, the log and the audit trail. A typical
 * test seeds sessions in an InventoryWindow, fills the caches, opens tabs, then calls the state
 * method and compares all of these. Audit events are recorded after the call has returned, so
 * drain() comes before they are read. forgetSave() and ConsoleCapture follow the setup, or its own
 * saves and log lines would count too.
 */
#include "InventoryFixture.h"
#include "TestRegistry.h"

#include <QtTest>

using namespace obre;
using namespace obre::test;

namespace {

// Labels come in stored order, so comparing the list also checks that the surviving tunnels keep
// their sequence.
QStringList tunnelLabels(const InventoryWindow &w)
{
    QStringList labels;
    for (const TunnelConfig &t : w.h.tunnels.tunnels())
        labels << t.label;
    return labels;
}

// Returns a copy as stored at this moment, or nullopt once the session is deleted. Call it again
// after an edit; an earlier result does not follow the change.
std::optional<Session> storedSession(const InventoryWindow &w, const QUuid &id)
{
    for (const Session &s : w.state->inventory().sessions())
        if (s.id == id)
            return s;
    return std::nullopt;
}

} // namespace

class InventoryEditsTest : public QObject {
    Q_OBJECT
private slots:
    void addKeepsDuplicatesAndLogs()
    {
        InventoryWindow w;
        w.forgetSave();
        ConsoleCapture console;
        const Session a = sessionIn("web-1", "PROD");
        w.state->addSession(a);
        w.state->addSession(sessionIn("web-1", "PROD"));
        // Two sessions with the same name and group are both kept: with the window's own local
        // session that makes 3.
        QCOMPARE(w.state->inventory().sessions().size(), 3);
        QVERIFY(w.saved());
        QCOMPARE(console.lines().first(), QStringLiteral("Activity: Created SSH session 'web-1' [PROD]"));
    }

    // The rows differ in whether the target is a built-in group, which sets the session's
    // environment, or a custom one, which leaves it alone. Only a change of environment is
    // audited.
    void move_data()
    {
        QTest::addColumn<QString>("fromGroup");
        QTest::addColumn<int>("fromEnvironment");
        QTest::addColumn<QString>("toGroup");
        QTest::addColumn<QString>("toSubgroup");
        QTest::addColumn<QString>("expectedGroup");
        QTest::addColumn<QString>("expectedSubgroup");
        QTest::addColumn<int>("expectedEnvironment");
        QTest::addColumn<QStringList>("registered"); // customSubgroups of the target group
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("audited");

        // The environments travel through the table as int and are turned back into EnvironmentID
        // in move().
        const int dev = int(EnvironmentID::dev), staging = int(EnvironmentID::staging), prod = int(EnvironmentID::prod);
        QTest::newRow("into STAGING changes the environment")
            << "DEV" << dev << "STAGING"
            << ""
            << "STAGING"
            << "" << staging << QStringList{} << true
            << QString::fromUtf8("Activity: Moved 'db-2' from DEV \u2192 STAGING") << true;
        // The session now sits in Apps but remains a STAGING session, so the move is logged and
        // saved without an audit event.
        QTest::newRow("into a custom group keeps it")
            << "STAGING" << staging << "Apps"
            << ""
            << "Apps"
            << "" << staging << QStringList{} << true
            << QString::fromUtf8("Activity: Moved 'db-2' from STAGING \u2192 Apps") << false;
        // The group name is matched with case: "staging" is a custom group, and the session keeps
        // its DEV environment.
        QTest::newRow("lower-case staging is a custom group")
            << "DEV" << dev << "staging"
            << ""
            << "staging"
            << "" << dev << QStringList{} << true << QString::fromUtf8("Activity: Moved 'db-2' from DEV \u2192 staging")
            << false;
        QTest::newRow("into PROD with a subgroup registers it")
            << "DEV" << dev << "PROD"
            << "api"
            << "PROD"
            << "api" << prod << QStringList{"api"} << true
            << QString::fromUtf8("Activity: Moved 'db-2' from DEV \u2192 PROD / api") << true;
        // The registered name is trimmed to "api", while the session and the log keep " api" as
        // typed. That is why the expected line has two spaces after the slash.
        QTest::newRow("a subgroup typed with a space: trimmed when registered only")
            << "DEV" << dev << "Apps"
            << " api"
            << "Apps"
            << " api" << dev << QStringList{"api"} << true
            << QString::fromUtf8("Activity: Moved 'db-2' from DEV \u2192 Apps /  api") << false;
        // A move to the same place ends early: no save, no log line, and the cached fingerprint
        // survives.
        QTest::newRow("where it already is: nothing") << "DEV" << dev << "DEV"
                                                      << ""
                                                      << "DEV"
                                                      << "" << dev << QStringList{} << false << QString() << false;
    }
    void move()
    {
        QFETCH(QString, fromGroup);
        QFETCH(int, fromEnvironment);
        QFETCH(QString, toGroup);
        QFETCH(QString, toSubgroup);
        QFETCH(QString, expectedGroup);
        QFETCH(QString, expectedSubgroup);
        QFETCH(int, expectedEnvironment);
        QFETCH(QStringList, registered);
        QFETCH(bool, saves);
        QFETCH(QString, line);
        QFETCH(bool, audited);

        InventoryWindow w;
        Session s = sessionIn("db-2", fromGroup);
        s.environment = EnvironmentID(fromEnvironment);
        w.seed({s});
        w.fillCaches();
        w.forgetSave();
        ConsoleCapture console;
        w.state->moveSession(s.id, toGroup, toSubgroup);
        w.drain();

        const Session moved = *storedSession(w, s.id);
        QCOMPARE(moved.group, expectedGroup);
        QCOMPARE(moved.subgroup, expectedSubgroup);
        QCOMPARE(int(moved.environment), expectedEnvironment);
        // value() yields an empty list for a group without an entry, so the rows that register
        // nothing can expect an empty list.
        QCOMPARE(w.state->inventory().customSubgroups().value(toGroup), registered);
        QCOMPARE(w.saved(), saves);
        QCOMPARE(console.lines(), line.isEmpty() ? QStringList{} : QStringList{line});
        // The cached fingerprint goes exactly in those rows where the move takes effect and is
        // saved.
        QCOMPARE(w.fingerprints.fingerprints().contains(s.id), !saves);
        QCOMPARE(w.auditActions().contains("session_environment_changed"), audited);
    }

    // Moving the local session is refused with a warning, and deleting it is refused silently: the
    // log holds one line for the two calls.
    void localSessionIsPinned()
    {
        InventoryWindow w;
        const Session local = w.local();
        w.forgetSave();
        ConsoleCapture console;
        w.state->moveSession(local.id, "PROD", "");
        w.state->deleteSession(local);
        QCOMPARE(storedSession(w, local.id)->group, QStringLiteral("LOCAL"));
        QVERIFY(!w.saved());
        QCOMPARE(
            console.lines(),
            QStringList{QString::fromUtf8("Warning: Rejected move of system-pinned session 'My Computer' to 'PROD' "
                                          "\u2014 anchored to LOCAL.")});
    }

    void deleteCascades_data()
    {
        QTest::addColumn<SessionType>("type");
        QTest::addColumn<QStringList>("tunnelsLeft");
        // Tunnels are tied to a session by id. "t1" and "t2" go with it, while "by-name", which
        // has no target id and merely names "db", stays along with the one for the other session.
        QTest::newRow("ssh: its tunnels go") << SessionType::ssh << QStringList{"other", "by-name"};
        // Deleting an RDP session leaves the tunnels alone, even the two that carry its id.
        QTest::newRow("rdp: tunnels stay") << SessionType::rdp << QStringList{"t1", "other", "t2", "by-name"};
    }
    void deleteCascades()
    {
        QFETCH(SessionType, type);
        QFETCH(QStringList, tunnelsLeft);

        InventoryWindow w;
        const Session gone = sessionIn("db", "PROD", "", type);
        const Session kept = sessionIn("web", "PROD");
        w.seed({gone, kept});
        w.fillCaches();
        TunnelConfig byName = tunnelTo("by-name", std::nullopt);
        byName.targetSessionName = "db";
        w.h.tunnels.setTunnels({tunnelTo("t1", gone.id), tunnelTo("other", kept.id), tunnelTo("t2", gone.id), byName});

        // The session's own tab has the kind that fits its type, so each row closes the tab that
        // such a session would really have.
        const TabKind ownKind = type == SessionType::rdp ? TabKind::rdp : TabKind::terminal;
        const WorkspaceTab own = makeTab(ownKind, gone, gone.id);
        const WorkspaceTab sftp = makeTab(TabKind::sftp, gone);
        const WorkspaceTab files = makeTab(TabKind::localFiles, gone);
        // The dashboard tab is expected to outlive the session, unlike the terminal or RDP tab and
        // the two file tabs.
        const WorkspaceTab dashboard = makeTab(TabKind::dashboard, gone);
        const WorkspaceTab other = makeTab(TabKind::terminal, kept, kept.id);
        w.showTabs({own, sftp, other, files, dashboard}, own.id);
        // Pinning does not protect a tab here: the pinned one must be gone as well once its
        // session is deleted.
        w.state->tabs().togglePin(own.id);
        w.forgetSave();

        ConsoleCapture console;
        w.state->deleteSession(gone);
        QVERIFY(w.auditActions().isEmpty()); // recorded after the current work
        w.drain();

        QVERIFY(!storedSession(w, gone.id));
        QCOMPARE(tunnelLabels(w), tunnelsLeft);
        QCOMPARE(w.tabIds(), (QList<QUuid>{other.id, dashboard.id}));
        // Only an RDP tab has a remote desktop connection to shut down; for the SSH row the list
        // must stay empty.
        QCOMPARE(w.h.rdp.closed, type == SessionType::rdp ? QList<QUuid>{gone.id} : QList<QUuid>{});
        QVERIFY(!w.fingerprints.fingerprints().contains(gone.id));
        QVERIFY(!w.inventory.inventories().contains(gone.id));
        QVERIFY(w.inventory.inventories().contains(kept.id));
        QVERIFY(w.saved());
        QVERIFY(console.lines().contains("Activity: Deleted session 'db' [PROD]"));

        // One deletion gives one event, however many tabs and tunnels went with it.
        QCOMPARE(w.audit.recentEvents().size(), 1);
        const AuditEvent event = w.audit.recentEvents().first();
        QCOMPARE(event.action, QStringLiteral("session_deleted"));
        QCOMPARE(event.environment, std::optional<QString>("PROD"));
        QCOMPARE(event.targetId, std::optional<QUuid>(gone.id));
        QCOMPARE(event.message, QStringLiteral("Session 'db' deleted"));
    }

    // Changing host, port or user closes the tabs and drops the cached inventory. Changing the
    // environment closes the tabs too but keeps the inventory. A new name or note does neither.
    // Only name and environment have an audit event of their own.
    void update_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("tabsClose");
        QTest::addColumn<bool>("inventoryForgotten");
        QTest::addColumn<QStringList>("audited"); // the edit's own audit events
        QTest::newRow("name") << "name" << false << false << QStringList{"session_renamed"};
        QTest::newRow("notes") << "notes" << false << false << QStringList{};
        QTest::newRow("host") << "host" << true << true << QStringList{};
        QTest::newRow("port") << "port" << true << true << QStringList{};
        QTest::newRow("user") << "user" << true << true << QStringList{};
        QTest::newRow("environment") << "environment" << true << false << QStringList{"session_environment_changed"};
    }
    void update()
    {
        QFETCH(QString, field);
        QFETCH(bool, tabsClose);
        QFETCH(bool, inventoryForgotten);
        QFETCH(QStringList, audited);

        InventoryWindow w;
        const Session s = sessionIn("db", "DEV");
        w.seed({s});
        w.fillCaches();
        const WorkspaceTab terminal = makeTab(TabKind::terminal, s, s.id);
        const WorkspaceTab sftp = makeTab(TabKind::sftp, s);
        w.showTabs({terminal, sftp}, terminal.id);
        // The terminal tab is pinned to show that an edit which closes tabs closes pinned ones
        // too.
        w.state->tabs().togglePin(terminal.id);

        // A copy with one field changed, so that the outcome can be put down to that field. The
        // last branch takes what is left of the table, the environment row.
        Session edited = s;
        if (field == "name")
            edited.name = "db-renamed";
        else if (field == "notes")
            edited.notes = "n";
        else if (field == "host")
            edited.host = "other.example";
        else if (field == "port")
            edited.port = 2222;
        else if (field == "user")
            edited.username = "root";
        else
            edited.environment = EnvironmentID::prod;

        ConsoleCapture console;
        w.state->updateSession(edited);
        w.drain();

        QCOMPARE(*storedSession(w, s.id), edited);
        // The expected line uses the edited name and group, so a rename is logged under the new
        // name.
        const QString updated =
            QStringLiteral("Activity: Updated session '%1' [%2]").arg(edited.name, edited.sidebarGroupName());
        if (tabsClose) {
            QVERIFY(w.tabIds().isEmpty());
            // Two tabs close but one line tells of it, and it comes before the line about the
            // update.
            QCOMPARE(
                console.lines(),
                (QStringList{QString::fromUtf8("Activity: Closed tab for 'db': connection parameters changed \u2014 "
                                               "reopen the session to apply the new settings."),
                             updated}));
        } else {
            QCOMPARE(w.tabIds(), (QList<QUuid>{terminal.id, sftp.id}));
            // Tabs that stay open must carry the edited session, not the copy they were opened
            // with.
            QCOMPARE(w.state->tabs().activeTabs().at(0).session, edited);
            QCOMPARE(w.state->tabs().activeTabs().at(1).session, edited);
            QCOMPARE(console.lines(), QStringList{updated});
        }
        // The fingerprint is dropped in all rows, even for a mere change of notes; the inventory
        // depends on the field.
        QVERIFY(!w.fingerprints.fingerprints().contains(s.id));
        QCOMPARE(!w.inventory.inventories().contains(s.id), inventoryForgotten);
        QStringList edits = w.auditActions();
        // Sets aside audit events of other kinds, so that the comparison covers just the two that
        // an edit itself brings about.
        edits.removeIf([](const QString &action) {
            return action != "session_renamed" && action != "session_environment_changed";
        });
        QCOMPARE(edits, audited);
    }

    // Here the host changes while only a Files tab is open. With no terminal tab present it is
    // neither closed nor updated: it keeps its old copy of the session, old host included.
    void updateLeavesAFileTabWithoutTerminalAlone()
    {
        InventoryWindow w;
        const Session s = sessionIn("db", "DEV");
        w.seed({s});
        const WorkspaceTab sftp = makeTab(TabKind::sftp, s);
        w.showTabs({sftp}, sftp.id);
        Session edited = s;
        edited.host = "other.example";
        w.state->updateSession(edited);
        QCOMPARE(w.state->tabs().activeTabs().size(), 1);
        QCOMPARE(w.state->tabs().activeTabs().first().session, s);
    }

    // A move into PROD, or an edit with no terminal tab open, reaches every open tab of the
    // session at once, each keeping its own data: a Files tab must not go on showing "DEV" (and
    // confirming as DEV) for a PROD session.
    void openTabsFollowTheSavedSession_data()
    {
        QTest::addColumn<bool>("byMove");
        QTest::addColumn<bool>("withTerminal");
        QTest::newRow("moved, Files and dashboard tabs") << true << false;
        QTest::newRow("moved, beside its terminal") << true << true;
        QTest::newRow("edited, Files and dashboard tabs") << false << false;
    }
    void openTabsFollowTheSavedSession()
    {
        QFETCH(bool, byMove);
        QFETCH(bool, withTerminal);
        InventoryWindow w;
        const Session s = sessionIn("db", "DEV");
        const Session other = sessionIn("other", "DEV");
        w.seed({s, other});
        QList<WorkspaceTab> tabs{makeTab(TabKind::sftp, s), makeTab(TabKind::sftp, other)};
        WorkspaceTab dashboard = makeTab(TabKind::dashboard, s);
        // Gives the dashboard tab some data of its own, to show at the end that the tab received
        // the new session without being rebuilt.
        dashboard.dashboard()->section = DashboardSection::processes;
        tabs << dashboard;
        // Where there is a terminal it goes first and so becomes the selected tab. A move must
        // leave it open, since the tab count may not change.
        if (withTerminal)
            tabs.prepend(makeTab(TabKind::terminal, s, s.id));
        w.showTabs(tabs, tabs.first().id);

        if (byMove) {
            w.state->moveSession(s.id, "PROD", "");
        } else {
            // updateSession() stores the session as given, so group and environment are both set
            // here. moveSession() works out the environment from the target group by itself.
            Session edited = s;
            edited.environment = EnvironmentID::prod;
            edited.group = "PROD";
            w.state->updateSession(edited);
        }
        w.drain();

        const Session saved = *storedSession(w, s.id);
        QCOMPARE(saved.environment, EnvironmentID::prod);
        QCOMPARE(w.tabIds().size(), tabs.size());
        for (const WorkspaceTab &tab : w.state->tabs().activeTabs())
            QCOMPARE(tab.session, tab.session.id == s.id ? saved : other);
        QCOMPARE(w.state->tabs().tab(dashboard.id)->dashboard()->section, DashboardSection::processes);
    }

    void duplicateGivesAnUnstarredCopyAtTheEnd()
    {
        InventoryWindow w;
        Session s = sessionIn("db", "PROD", "api");
        s.isFavorite = true;
        w.seed({s, sessionIn("last", "DEV")});
        const Session copy = w.state->duplicateSession(s);
        QVERIFY(w.auditActions().isEmpty());
        w.drain();

        // The copy goes to the very end, behind "last", and not next to its original.
        QCOMPARE(w.state->inventory().sessions().last(), copy);
        QVERIFY(copy.id != s.id);
        QCOMPARE(copy.name, QStringLiteral("db Copy"));
        QVERIFY(!copy.isFavorite);
        // Starts from the original and adjusts the three fields that may differ, so a field that
        // is lost in copying makes the comparison fail.
        Session expected = s;
        expected.id = copy.id;
        expected.name = copy.name;
        expected.isFavorite = false;
        QCOMPARE(copy, expected);
        QCOMPARE(w.audit.recentEvents().first().message, QStringLiteral("Session 'db' duplicated as 'db Copy'"));
        // The suffix is added to whatever the name is, with no numbering, so a copy of a copy ends
        // in "Copy Copy".
        QCOMPARE(w.state->duplicateSession(copy).name, QStringLiteral("db Copy Copy"));
    }

    void duplicateSelectionSkipsUnknownIds()
    {
        InventoryWindow w;
        const Session a = sessionIn("a", "DEV");
        const Session b = sessionIn("b", "DEV");
        w.seed({a, b});
        // The third id belongs to no session: it must yield no copy, and it also stays in the
        // selection, which still holds 3 ids at the end.
        w.state->navigation().setSelectedSessionIds({a.id, b.id, QUuid::createUuid()});
        w.state->duplicateSelectedSessions();
        QStringList names;
        // The first three entries are the local session, "a" and "b"; what follows are the copies.
        // They are sorted by name so that the order of copying does not matter.
        for (const Session &s : w.state->inventory().sessions().mid(3))
            names << s.name;
        names.sort();
        QCOMPARE(names, (QStringList{"a Copy", "b Copy"}));
        QCOMPARE(w.state->navigation().selectedSessionIds().size(), 3);
    }

    void toggleFavorite()
    {
        InventoryWindow w;
        const Session s = sessionIn("db", "DEV");
        w.seed({s});
        ConsoleCapture console;
        w.state->toggleFavorite(s);
        // The same copy of s is passed again, and its isFavorite is still false. The call removes
        // the star nonetheless, so the toggle goes by the stored session and uses the argument to
        // find it.
        w.state->toggleFavorite(s);
        // An unknown session changes nothing and adds no log line.
        w.state->toggleFavorite(sessionIn("unknown", "DEV"));
        QCOMPARE(console.lines(), (QStringList{"Activity: Starred 'db'", "Activity: Unstarred 'db'"}));
        QVERIFY(!storedSession(w, s.id)->isFavorite);
    }

    void builtInGroupsCannotBeDeleted_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("refused");
        QTest::newRow("LOCAL") << "LOCAL" << true;
        QTest::newRow("prod") << "prod" << true;
        QTest::newRow("Staging") << "Staging" << true;
        QTest::newRow("DEV") << "DEV" << true;
        // "prod" and "Staging" are refused whatever their case, but lower-case "local" is treated
        // as a custom group and can be deleted.
        QTest::newRow("local (lower case)") << "local" << false;
    }
    void builtInGroupsCannotBeDeleted()
    {
        QFETCH(QString, group);
        QFETCH(bool, refused);
        InventoryWindow w;
        w.seed({sessionIn("s", group)});
        w.forgetSave();
        ConsoleCapture console;
        w.state->deleteGroup(group);
        QCOMPARE(w.saved(), !refused);
        // The window's local session is counted too: 2 when the group is refused, 1 when its
        // session goes.
        QCOMPARE(w.state->inventory().sessions().size(), refused ? 2 : 1);
        if (refused)
            QCOMPARE(console.lines(), QStringList{"Warning: Cannot delete built-in group '" + group + "'."});
    }

    // The group's tabs close through closeTab, so what they hold is released; the
    // sessions are deleted as deleteSession deletes them.
    void deleteGroupCascades()
    {
        InventoryWindow w;
        const Session ssh = sessionIn("api", "Web", "front");
        const Session rdp = sessionIn("desk", "Web", "", SessionType::rdp);
        // "Website" begins with "Web", so its session, subgroups and colours would be lost if
        // names or keys such as "Web/front" were matched by prefix alone.
        const Session stays = sessionIn("site", "Website");
        w.seed({ssh, rdp, stays});
        w.fillCaches();
        w.h.tunnels.setTunnels({tunnelTo("t", ssh.id), tunnelTo("kept", stays.id)});
        // The label is registered twice, and the deletion must remove both entries.
        w.state->inventory().setCustomLabels({"Web", "Other", "Web"});
        w.state->inventory().setCustomSubgroups({{"Web", {"front"}}, {"Website", {"x"}}});
        w.state->inventory().setGroupColors({{"Web", "#111111"}, {"Website", "#222222"}});
        w.state->inventory().setSubgroupColors({{"Web/front", "#333333"}, {"Website/x", "#444444"}});

        // The twin looks like the SSH session but has an id that is not in the inventory. Its tab
        // must close as well, so picking tabs by the ids of the deleted sessions would not be
        // enough.
        Session twin = ssh;
        twin.id = QUuid::createUuid();
        const WorkspaceTab keptTab = makeTab(TabKind::terminal, stays, stays.id);
        const WorkspaceTab sshTab = makeTab(TabKind::terminal, ssh, ssh.id);
        const WorkspaceTab rdpTab = makeTab(TabKind::rdp, rdp, rdp.id);
        const WorkspaceTab twinTab = makeTab(TabKind::terminal, twin, twin.id);
        const WorkspaceTab localTab = makeTab(TabKind::terminal, w.local(), w.local().id);
        // The neighbour of the selected tab (an SSH terminal) is not the last tab left, so
        // only choosing the last one, once, leaves the last SSH session as it was.
        w.showTabs({sshTab, keptTab, rdpTab, twinTab, localTab}, sshTab.id);
        w.state->tabs().togglePin(rdpTab.id);
        QCOMPARE(w.state->tabs().lastActiveSSHSessionId(), std::optional<QUuid>(ssh.id));

        ConsoleCapture console;
        w.state->deleteGroup("Web");
        w.drain();

        QCOMPARE(w.state->inventory().sessions().size(), 2); // the local session and "site"
        QCOMPARE(w.tabIds(), (QList<QUuid>{keptTab.id, localTab.id}));
        QCOMPARE(w.state->tabs().selectedTabId(), std::optional<QUuid>(localTab.id)); // the last remaining tab
        // The id is still that of the deleted session: choosing a local tab does not replace it.
        QCOMPARE(w.state->tabs().lastActiveSSHSessionId(), std::optional<QUuid>(ssh.id));
        QCOMPARE(w.h.rdp.closed, QList<QUuid>{rdp.id});
        QCOMPARE(tunnelLabels(w), QStringList{"kept"});
        QVERIFY(!w.fingerprints.fingerprints().contains(ssh.id));
        QVERIFY(!w.inventory.inventories().contains(rdp.id));
        QVERIFY(w.inventory.inventories().contains(stays.id));
        // One event for the SSH session and one for the RDP session. The twin has only a tab, so
        // it adds none, nor does it count in the "(2 sessions)" logged below.
        QCOMPARE(w.auditActions(), (QStringList{"session_deleted", "session_deleted"}));

        QCOMPARE(w.state->inventory().customLabels(), QStringList{"Other"});
        QCOMPARE(w.state->inventory().customSubgroups().keys(), QStringList{"Website"});
        QCOMPARE(w.state->inventory().groupColors().keys(), QStringList{"Website"});
        QCOMPARE(w.state->inventory().subgroupColors().keys(), QStringList{"Website/x"});
        QVERIFY(console.lines().contains("Activity: Deleted group 'Web' (2 sessions)"));
    }

    // Only a removed selected tab moves the selection: another selected tab keeps it.
    void deleteGroupKeepsASelectedTabOfAnotherGroup()
    {
        InventoryWindow w;
        const Session gone = sessionIn("api", "Web");
        const Session stays = sessionIn("site", "Website");
        w.seed({gone, stays});
        const WorkspaceTab keptTab = makeTab(TabKind::terminal, stays, stays.id);
        const WorkspaceTab goneTab = makeTab(TabKind::terminal, gone, gone.id);
        const WorkspaceTab localTab = makeTab(TabKind::terminal, w.local(), w.local().id);
        // The local tab stands last, so if the selection moved to the last tab here, as it does
        // when the selected one is removed, the check at the end would notice.
        w.showTabs({keptTab, goneTab, localTab}, keptTab.id);

        w.state->deleteGroup("Web");
        w.drain();

        QCOMPARE(w.tabIds(), (QList<QUuid>{keptTab.id, localTab.id}));
        QCOMPARE(w.state->tabs().selectedTabId(), std::optional<QUuid>(keptTab.id));
    }

    // A group without sessions is known by its label alone. Deleting it must still remove the
    // label, save and log, with a count of 0.
    void deleteEmptyGroupStillCleansUp()
    {
        InventoryWindow w;
        w.state->inventory().setCustomLabels({"Empty"});
        w.forgetSave();
        ConsoleCapture console;
        w.state->deleteGroup("Empty");
        QVERIFY(w.state->inventory().customLabels().isEmpty());
        QVERIFY(w.saved());
        QCOMPARE(console.lines(), QStringList{"Activity: Deleted group 'Empty' (0 sessions)"});
    }

    void deleteSubgroup()
    {
        InventoryWindow w;
        const Session gone = sessionIn("a", "PROD", "api");
        // The other two sessions share either the group or the subgroup name with the deleted one,
        // but not both. Each would be lost if only one of the two were compared.
        const Session stays = sessionIn("b", "PROD", "web");
        const Session otherGroup = sessionIn("c", "DEV", "api");
        w.seed({gone, stays, otherGroup});
        w.fillCaches();
        w.h.tunnels.setTunnels({tunnelTo("t", gone.id)});
        w.state->inventory().setCustomSubgroups({{"PROD", {"api"}}});
        w.state->inventory().setSubgroupColors({{"PROD/api", "#1"}, {"PROD/web", "#2"}});
        const WorkspaceTab tab = makeTab(TabKind::sftp, gone);
        const WorkspaceTab keep = makeTab(TabKind::terminal, otherGroup, otherGroup.id);
        w.showTabs({keep, tab}, tab.id);

        ConsoleCapture console;
        w.state->deleteSubgroup("api", "PROD");
        w.drain();

        QVERIFY(!storedSession(w, gone.id));
        QVERIFY(storedSession(w, stays.id) && storedSession(w, otherGroup.id));
        QCOMPARE(w.tabIds(), QList<QUuid>{keep.id});
        QVERIFY(w.h.tunnels.tunnels().isEmpty());
        // PROD keeps its entry with an empty list, whereas deleting a whole group removes the key.
        QVERIFY(w.state->inventory().customSubgroups().contains("PROD"));
        QVERIFY(w.state->inventory().customSubgroups().value("PROD").isEmpty());
        QCOMPARE(w.state->inventory().subgroupColors().keys(), QStringList{"PROD/web"});
        QVERIFY(!w.inventory.inventories().contains(gone.id));
        QCOMPARE(w.auditActions(), QStringList{"session_deleted"});
        // The lines must match exactly and in this order: the tunnel goes while the sessions are
        // being deleted, and the summary comes last, with "session" in the singular for one.
        QCOMPARE(console.lines(),
                 (QStringList{"Activity: Tunnel 't' stopped and deleted.",
                              "Activity: Deleted subgroup 'api' from PROD (1 session)"}));
    }

    void deleteSubgroupNeverTakesTheLocalSession()
    {
        InventoryWindow w;
        Session local = w.local();
        local.subgroup = "mine";
        QList<Session> sessions = w.state->inventory().sessions();
        // The local session is the first and only one in a new window. It gets a subgroup here so
        // that the call below matches it by group and subgroup.
        sessions[0] = local;
        w.state->inventory().setSessions(sessions);
        const QUuid localTab = w.state->tabs().activeTabs().first().id;

        w.state->deleteSubgroup("mine", "LOCAL");
        w.state->deleteSubgroup("", "DEV");
        QCOMPARE(w.state->inventory().sessions().size(), 1);
        // The tab the window opened with must also survive, not just the session.
        QCOMPARE(w.tabIds(), QList<QUuid>{localTab});
    }

    void deleteTunnelKeepsItsWebTab()
    {
        InventoryWindow w;
        const TunnelConfig tunnel = tunnelTo("grafana", std::nullopt);
        w.h.tunnels.setTunnels({tunnel});
        // Gives the tunnel a lifecycle state, so the test can see that the deletion clears it
        // along with the configuration.
        w.h.tunnelManager.lifecycleStates.insert(tunnel.id, {});
        const QUuid tabId = w.state->openWebTab(QUrl("http://127.0.0.1:8080/"), "Grafana", tunnel.id);
        // Holding the shared pointer lets the test examine the web tab's state after the tunnel is
        // gone.
        const std::shared_ptr<WebTabState> web = w.state->webMirror().webTabState(tabId);
        // Makes the tab look as if it were served through a TLS proxy. Deleting the tunnel must
        // release that very host and port, once.
        web->proxiedUpstream = std::make_pair(QStringLiteral("grafana.example"), 443);
        w.forgetSave();

        ConsoleCapture console;
        w.state->deleteTunnel(tunnel.id);
        QVERIFY(w.h.tunnels.tunnels().isEmpty());
        QVERIFY(!w.h.tunnelManager.lifecycleStates.contains(tunnel.id));
        QCOMPARE(w.h.tunnelManager.stops.last(), qMakePair(tunnel.id, false));
        const WorkspaceTab tab = w.state->tabs().activeTabs().last();
        // The tab itself stays open; it loses its link to the tunnel, is flagged, and its state is
        // invalidated with a reason.
        QCOMPARE(tab.id, tabId);
        QVERIFY(!tab.web()->linkedTunnelId);
        QVERIFY(tab.web()->tunnelWasDeleted);
        QVERIFY(web->isInvalidated());
        QCOMPARE(web->invalidationReason(), QStringLiteral("Tunnel deleted"));
        QCOMPARE(w.h.tlsProxies.releases, (QList<QPair<QString, int>>{{"grafana.example", 443}}));
        // Deleting a single tunnel does not save by itself, unlike deleteAllTunnels() in the next
        // test.
        QVERIFY(!w.saved());
        QVERIFY(console.lines().contains("Activity: Tunnel 'grafana' stopped and deleted."));

        // With no configuration to take a label from, the log line falls back to the id, in
        // capitals and without braces.
        const QUuid unknown = QUuid::createUuid();
        w.state->deleteTunnel(unknown);
        QVERIFY(console.lines().contains("Activity: Tunnel '" + unknown.toString(QUuid::WithoutBraces).toUpper()
                                         + "' stopped and deleted."));
    }

    void deleteAllTunnels()
    {
        InventoryWindow w;
        w.forgetSave();
        ConsoleCapture none;
        // With no tunnels there is nothing to do, and the call must neither log nor save.
        w.state->deleteAllTunnels();
        QVERIFY(none.lines().isEmpty());
        QVERIFY(!w.saved());

        w.h.tunnels.setTunnels({tunnelTo("a", std::nullopt), tunnelTo("b", std::nullopt), tunnelTo("c", std::nullopt)});
        // A lifecycle state whose tunnel is no longer configured. It must be cleared too, yet it
        // is not counted: the log speaks of 3 tunnels and has three lines about stopping.
        const QUuid zombie = QUuid::createUuid();
        w.h.tunnelManager.lifecycleStates.insert(zombie, {});
        ConsoleCapture console;
        w.state->deleteAllTunnels();
        QVERIFY(w.h.tunnels.tunnels().isEmpty());
        QVERIFY(!w.h.tunnelManager.lifecycleStates.contains(zombie));
        QVERIFY(w.saved());
        const QStringList lines = console.lines();
        QCOMPARE(lines.first(), QStringLiteral("Activity: Deleting all 3 tunnel(s)."));
        QCOMPARE(lines.filter("stopped and deleted").size(), 3);
    }
};

OBRE_TEST(InventoryEditsTest)
#include "InventoryEditsTest.moc"
