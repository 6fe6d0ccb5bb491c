/*
 * Starts the application state over the harness's folder and checks what start-up leaves in
 * memory, in the tabs and in the saved file. A case that needs a saved file writes it before
 * calling make(), because loading, migrating, repairing and the first save happen inside that
 * call. Results are then read twice where it matters, from the live inventory and by decoding the
 * file again. Auto-started tunnels wait on the harness's queue, so those cases move time by hand
 * and read the starts recorded by its tunnel manager.
 */
#include "AppStateHarness.h"
#include "ModelTestSupport.h"
#include "TestRegistry.h"

#include "model/AppSavedData.h"

#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace obre;
using namespace obre::test;
using namespace std::chrono_literals;

namespace {

// The bytes come from the program's own encoder, so a load of them meets the current layout and
// triggers no migration. Lists that are not passed stay empty.
QByteArray configWith(const QList<Session> &sessions, const QList<TunnelConfig> &tunnels = {},
                      const QList<Site> &sites = {})
{
    AppSavedData data;
    data.sessions = sessions;
    data.tunnels = tunnels;
    data.sites = sites;
    return data.encode();
}

// A local session with just the fields that start-up repairs open to choice: name, host, group and
// subgroup.
Session savedLocal(const QString &name, const QString &host, const QString &group, const QString &subgroup)
{
    Session local = makeSession(name, SessionType::local, host);
    local.group = group;
    local.subgroup = subgroup;
    return local;
}

} // namespace

// A slot whose name ends in _data fills a table, and the slot of the same name without the suffix
// runs once per row. The cases build their own harness or folder, so none depends on what an
// earlier one saved.
class AppStateStartupTest : public QObject {
    Q_OBJECT
private slots:
    // Nothing is written before make(), so the state finds no saved file. It has to create the
    // local session, open and select its tab, and save, without a call to save() from here.
    void firstStartMakesTheLocalSessionAndItsTab()
    {
        AppStateHarness h;
        const auto state = h.make();

        QCOMPARE(h.purgeCalls, 1);
        QCOMPARE(state->navigation().sidebarSection(), SidebarSection::sessions);
        QCOMPARE(state->navigation().selectedMonitoringTarget(), MonitoringTarget::global());
        QCOMPARE(state->navigation().selectedMonitoringSection(), MonitoringSection::overview);
        QVERIFY(!state->tabs().splitState());
        QVERIFY(state->navigation().isSidebarVisible() && state->navigation().isDashboardVisible());
        QVERIFY(!state->inventory().storageLoadError());
        QVERIFY(state->inventory().canPersistToDisk());

        QCOMPARE(state->inventory().sessions().size(), 1);
        const Session local = state->inventory().sessions().first();
        QCOMPARE(local.type, SessionType::local);
        QCOMPARE(local.name, QStringLiteral("My Computer"));
        QCOMPARE(local.group, QStringLiteral("LOCAL"));
        QCOMPARE(local.colorHex, QStringLiteral("#8E8E93"));
        // The name depends on the machine running the test, so it is only required to be there.
        QVERIFY(!local.host.isEmpty());

        QCOMPARE(state->tabs().activeTabs().size(), 1);
        // The tab carries its session's id, which is why the selected tab can be compared with the
        // session below.
        QCOMPARE(state->tabs().activeTabs().first().id, local.id);
        QCOMPARE(state->tabs().activeTabs().first().kind(), TabKind::terminal);
        QCOMPARE(state->tabs().selectedTabId(), local.id);

        // Decoding the file shows that the new session was already written during start-up and not
        // merely held in memory.
        const auto saved = AppSavedData::decode(h.readConfig());
        QVERIFY(saved);
        QCOMPARE(saved->sessions, state->inventory().sessions());
    }

    // The local session's host is the name the system gives people, else the host name.
    void localHostNameIsThePrettyName_data()
    {
        QTest::addColumn<QByteArray>("machineInfo");
        QTest::addColumn<QString>("expected");
        // The fallback is asked from the system while the table is built, so the rows expecting it
        // hold on any machine.
        const QString hostName = QSysInfo::machineHostName();
        QTest::newRow("plain") << QByteArray("PRETTY_HOSTNAME=Ops-Laptop\n") << "Ops-Laptop";
        // The value's outer quotes go, its escaped inner quotes become plain ones and the
        // apostrophe stays. The keys before and after it must not disturb the result.
        QTest::newRow("quoted, among others")
            << QByteArray("CHASSIS=laptop\nPRETTY_HOSTNAME=\"Anna's \\\"work\\\" laptop\"\nDEPLOYMENT=x\n")
            << "Anna's \"work\" laptop";
        // This row also ends without a line feed, so the last line has to count even when it is
        // not terminated.
        QTest::newRow("single-quoted") << QByteArray("PRETTY_HOSTNAME='Build box'") << "Build box";
        // The key has to match up to the equals sign; comparing just the beginning would wrongly
        // yield "x" here.
        QTest::newRow("a longer key is another") << QByteArray("PRETTY_HOSTNAMES=x\n") << hostName;
        QTest::newRow("empty") << QByteArray("PRETTY_HOSTNAME=\n") << hostName;
        QTest::newRow("no file") << QByteArray() << hostName;
    }

    void localHostNameIsThePrettyName()
    {
        QFETCH(QByteArray, machineInfo);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("machine-info");
        // Empty bytes mean that no file is made: the folder is new, so the path then points at
        // nothing. The file object ends with this block, which closes it and puts the bytes on
        // disk before localHostName reads them.
        if (!machineInfo.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(machineInfo);
        }
        QCOMPARE(Inventory::localHostName(path), expected);
    }

    // Load, edit, save, and a second window reads back exactly what was written.
    void loadEditSaveRoundTrip()
    {
        AppStateHarness h;
        Session web = makeSession(QStringLiteral("web-01"), SessionType::ssh);
        web.secretRef = QStringLiteral("kv/web");
        // Name, group and host are already as start-up wants them, so no repair changes this
        // session and the loaded list can be compared with the saved one as a whole.
        const Session local =
            savedLocal(QStringLiteral("My Computer"), QStringLiteral("box"), QStringLiteral("LOCAL"), {});
        TunnelConfig tunnel;
        tunnel.label = QStringLiteral("db");
        tunnel.targetSessionId = web.id;
        // Set on purpose: whether a tunnel runs belongs to the current run, so the flag must be
        // false after loading and absent from the file after saving.
        tunnel.isRunning = true;
        Site site;
        site.name = QStringLiteral("Berlin");
        h.writeConfig(configWith({web, local}, {tunnel}, {site}));

        {
            // The block ends the first window's state before the file is examined, so what is read
            // back below comes from disk.
            const auto state = h.make();
            QCOMPARE(state->inventory().sessions(), QList<Session>({web, local}));
            QCOMPARE(h.tunnels.tunnels().size(), 1);
            QVERIFY(!h.tunnels.tunnels().first().isRunning);

            state->inventory().setGroupColors({{QStringLiteral("PROD"), QStringLiteral("#FF0000")}});
            state->inventory().setCustomSubgroups({{QStringLiteral("DEV"), {QStringLiteral("edge")}}});
            state->inventory().setGroupOrder({QStringLiteral("PROD"), QStringLiteral("DEV")});
            // The list is copied, edited and set back as a whole; changing the copy alone would
            // leave the inventory as it was.
            QList<Session> sessions = state->inventory().sessions();
            sessions[0].notes = QStringLiteral("primary");
            state->inventory().setSessions(sessions);
            state->inventory().save();
        }

        const auto written = AppSavedData::decode(h.readConfig());
        QVERIFY(written);
        QCOMPARE(written->schemaVersion, 7);
        // The case never touches the sites after loading, so this shows that a save carries along
        // what was not edited.
        QCOMPARE(written->sites, QList<Site>{site});
        QCOMPARE(written->tunnels.size(), 1);
        // The raw bytes are searched because a decoded tunnel could not tell an absent key from
        // one saved as false.
        QVERIFY(!h.readConfig().contains("isRunning"));

        // The second window gets an empty tunnels store. With the harness's own store the tunnels
        // would be there already, and the last comparison would prove nothing about the file.
        TunnelsStore freshTunnels;
        AppStateServices services = h.services();
        services.tunnelsStore = &freshTunnels;
        AppState reread(services);
        QCOMPARE(reread.inventory().sessions().first().notes, QStringLiteral("primary"));
        QCOMPARE(reread.inventory().sessions().first().secretRef, std::optional<QString>(QStringLiteral("kv/web")));
        QCOMPARE(reread.inventory().groupColors().value(QStringLiteral("PROD")), QStringLiteral("#FF0000"));
        QCOMPARE(reread.inventory().customSubgroups().value(QStringLiteral("DEV")),
                 QStringList{QStringLiteral("edge")});
        QCOMPARE(reread.inventory().groupOrder(), QStringList({QStringLiteral("PROD"), QStringLiteral("DEV")}));
        QCOMPARE(freshTunnels.tunnels(), h.tunnels.tunnels());
    }

    // The capture has to exist before make(), since the line is logged while the file loads.
    void legacyLayoutLogsItsMigration()
    {
        AppStateHarness h;
        h.writeConfig(modelFixture(QStringLiteral("schema1.json")));
        ConsoleCapture console;
        const auto state = h.make();
        QVERIFY(console.lines().contains(QStringLiteral("Info: Loaded legacy config — migrated to schema v7.")));
        QCOMPARE(state->inventory().sessions().size(), 3); // the two saved ones and the local session
        QCOMPARE(state->inventory().sessions().first().name, QStringLiteral("web-01"));
    }

    // Text that does not parse is set aside under a name containing "_unreadable_", and the error
    // names that backup on a line of its own. With the old content kept, saving stays allowed.
    void unreadableFileIsBackedUpAndSavingGoesOn()
    {
        AppStateHarness h;
        h.writeConfig("{ not json");
        const auto state = h.make();
        QVERIFY(state->inventory().storageLoadError());
        QVERIFY(state->inventory().storageLoadError()->contains(QStringLiteral("\nBackup at: ")));
        QVERIFY(state->inventory().canPersistToDisk());
        // The local session was saved over the emptied file.
        QVERIFY(AppSavedData::decode(h.readConfig()));
        QCOMPARE(QDir(h.folder.path()).entryList({QStringLiteral("*_unreadable_*")}).size(), 1);
    }

    // With no backup made, a save could destroy the one copy of the user's data, so saving is
    // blocked for this state. The session list still works in memory.
    void unreadableFileWithoutBackupRefusesEverySave()
    {
        AppStateHarness h;
        QVERIFY(QDir(h.folder.path()).mkdir(StorageManager::defaultFileName)); // cannot be read as a file
        ConsoleCapture console;
        const auto state = h.make();
        QVERIFY(state->inventory().storageLoadError());
        QVERIFY(!state->inventory().storageLoadError()->contains(QStringLiteral("Backup at")));
        QVERIFY(!state->inventory().canPersistToDisk());
        QCOMPARE(state->inventory().sessions().size(), 1); // the local session exists in memory

        state->inventory().save();
        QVERIFY(console.lines().contains(
            QStringLiteral("Warning: Skipping save: disk persistence blocked due to earlier load failure.")));
        // The folder is still in place, so the refused save replaced nothing.
        QVERIFY(QFileInfo(h.configPath()).isDir());
    }

    void localSessionIsRepaired_data()
    {
        // hostReplaced tells whether the machine's own name takes the place of the saved host, and
        // rewritten whether the file's bytes differ after start-up.
        QTest::addColumn<Session>("saved");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("subgroup");
        QTest::addColumn<bool>("hostReplaced");
        QTest::addColumn<bool>("rewritten");

        // Every repaired field is off: "Terminal" becomes "My Computer", "localhost" the machine's
        // name and "Tools" LOCAL. Subgroup "x" is cleared because it belonged to the group that
        // was left.
        QTest::newRow("everything wrong") << savedLocal("Terminal", "localhost", "Tools", "x") << "LOCAL"
                                          << "" << true << true;
        // The group was right already, so its subgroup survives; the corrected name alone makes
        // the file change.
        QTest::newRow("subgroup under LOCAL kept") << savedLocal("Terminal", "box", "LOCAL", "x") << "LOCAL"
                                                   << "x" << false << true;
        QTest::newRow("empty host") << savedLocal("My Computer", "", "LOCAL", "") << "LOCAL"
                                    << "" << true << true;
        QTest::newRow("already right") << savedLocal("My Computer", "box", "LOCAL", "") << "LOCAL"
                                       << "" << false << false;
    }
    void localSessionIsRepaired()
    {
        QFETCH(Session, saved);
        QFETCH(QString, group);
        QFETCH(QString, subgroup);
        QFETCH(bool, hostReplaced);
        QFETCH(bool, rewritten);

        AppStateHarness h;
        // Kept so that the file can be compared byte for byte after start-up; a session that needs
        // no repair must leave it the same.
        const QByteArray before = configWith({saved});
        h.writeConfig(before);
        const auto state = h.make();

        const Session local = state->inventory().sessions().first();
        QCOMPARE(local.id, saved.id);
        QCOMPARE(local.name, QStringLiteral("My Computer"));
        QCOMPARE(local.group, group);
        QCOMPARE(local.subgroup, subgroup);
        // On a machine that is itself called "box" the saved host equals the machine's name
        // without being replaced. The second half of the condition allows for that.
        QCOMPARE(local.host == Inventory::localHostName(), hostReplaced || saved.host == Inventory::localHostName());
        QCOMPARE(h.readConfig() != before, rewritten);
        QCOMPARE(AppSavedData::decode(h.readConfig())->sessions.first(), local);
        QCOMPARE(state->tabs().selectedTabId(), saved.id);
    }

    // The second local session has another name and group, yet it must come back unchanged and get
    // no tab.
    void onlyTheFirstLocalSessionIsRepairedAndOpened()
    {
        AppStateHarness h;
        const Session first = savedLocal("One", "box", "LOCAL", "");
        const Session second = savedLocal("Two", "box", "Tools", "");
        h.writeConfig(configWith({first, second}));
        const auto state = h.make();
        QCOMPARE(state->inventory().sessions().at(0).name, QStringLiteral("My Computer"));
        QCOMPARE(state->inventory().sessions().at(1), second);
        QCOMPARE(state->tabs().activeTabs().size(), 1);
        QCOMPARE(state->tabs().activeTabs().first().id, first.id);
    }

    // Which session an auto-started tunnel logs in through: by id, else by its stored name
    // (a session that is gone gives way to the one of that name), or its own direct host; none
    // means an error line and no start.
    void autoStartPicksTheSession_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected"); // the session's name, or "" for none
        QTest::newRow("by id") << "id"
                               << "web-01";
        // A random id matches none of the saved sessions, so the lookup falls back to the stored
        // name "web-02".
        QTest::newRow("deleted id, by name") << "stale id"
                                             << "web-02";
        QTest::newRow("no id, by name") << "name"
                                        << "web-02";
        QTest::newRow("neither") << "nothing"
                                 << "";
        QTest::newRow("direct host") << "direct"
                                     << "jump.example";
        QTest::newRow("blank direct host") << "blank direct"
                                           << "";
    }
    void autoStartPicksTheSession()
    {
        QFETCH(QString, how);
        QFETCH(QString, expected);

        AppStateHarness h;
        const Session one = makeSession(QStringLiteral("web-01"), SessionType::ssh);
        const Session two = makeSession(QStringLiteral("web-02"), SessionType::ssh);
        TunnelConfig tunnel;
        tunnel.label = QStringLiteral("db");
        tunnel.autoStart = true;
        // The stored name points at the other session than the id does, so the "by id" row, which
        // expects "web-01", proves that the id is tried first.
        tunnel.targetSessionName = QStringLiteral("web-02");
        if (how == QLatin1String("id"))
            tunnel.targetSessionId = one.id;
        else if (how == QLatin1String("stale id"))
            tunnel.targetSessionId = QUuid::createUuid();
        else if (how == QLatin1String("nothing"))
            tunnel.targetSessionName = QStringLiteral("gone");
        else if (how.contains(QLatin1String("direct"))) {
            tunnel.useDirectHost = true;
            // Two spaces count as no host. The stored name "web-02" would still match a session,
            // but a tunnel set to a direct host does not fall back to it, so nothing starts.
            tunnel.directHost = how == QLatin1String("direct") ? QStringLiteral("jump.example") : QStringLiteral("  ");
            tunnel.directUsername = QStringLiteral("ops");
        }
        // Has a valid session but no autoStart. It must stay out of the recorded starts, which are
        // counted as exactly one below.
        TunnelConfig manual;
        manual.label = QStringLiteral("manual");
        manual.targetSessionId = one.id;
        h.writeConfig(configWith({one, two}, {tunnel, manual}));

        ConsoleCapture console;
        const auto state = h.make();
        // The start is due 1500 ms after loading and is checked from both sides: nothing at 1499
        // ms, done one millisecond later. Processing events lets work posted to the event loop run
        // before each check.
        h.queue.advance(1499ms);
        QCoreApplication::processEvents();
        QVERIFY(h.tunnelManager.starts.isEmpty());

        h.queue.advance(1ms);
        QCoreApplication::processEvents();
        if (expected.isEmpty()) {
            QVERIFY(h.tunnelManager.starts.isEmpty());
            QVERIFY(console.lines().contains(QStringLiteral("Error: Auto-start: no session found for tunnel 'db'.")));
        } else {
            QCOMPARE(h.tunnelManager.starts.size(), 1);
            QCOMPARE(h.tunnelManager.starts.first().first.id, tunnel.id);
            const std::optional<Session> session = h.tunnelManager.starts.first().second;
            QVERIFY(session);
            // A direct host matches no saved session, so the session handed to the manager is
            // recognised by its host; the other rows compare the name.
            QCOMPARE(how.contains(QLatin1String("direct")) ? session->host : session->name, expected);
            QVERIFY(console.lines().contains(QStringLiteral("Activity: Auto-started tunnel 'db'.")));
        }
    }

    void autoStartDoesNothingOnceTheWindowIsGone()
    {
        AppStateHarness h;
        const Session one = makeSession(QStringLiteral("web-01"), SessionType::ssh);
        TunnelConfig tunnel;
        tunnel.autoStart = true;
        tunnel.targetSessionId = one.id;
        h.writeConfig(configWith({one}, {tunnel}));
        // The state is destroyed right after loading, while the start is still waiting in the
        // queue. The queue lives on in the harness, so advancing past 1500 ms would reach a state
        // that no longer exists if the start were not dropped.
        h.make().reset();
        h.queue.advance(2s);
        QCoreApplication::processEvents();
        QVERIFY(h.tunnelManager.starts.isEmpty());
    }
};

OBRE_TEST(AppStateStartupTest)
#include "AppStateStartupTest.moc"
