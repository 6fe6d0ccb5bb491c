/*
 * Drives the signal batch, the tabs, the navigation and the inventory directly and checks what
 * they hold and which signals they send. Each test makes its own SignalBatch and passes it to the
 * parts, which must not outlive it; while a Scope on that batch is open, their signals wait. The
 * inventory test also writes to the harness's folder and reads the result back with a second
 * inventory.
 */
#include "AppStateHarness.h"
#include "TestRegistry.h"

#include "window/Inventory.h"
#include "window/Navigation.h"
#include "window/SignalBatch.h"
#include "window/WorkspaceTabs.h"

#include <QSignalSpy>
#include <QtTest>

using namespace obre;
using namespace obre::test;

// The parts of the window model on their own, without the AppState that ties them.
class WindowModelPartsTest : public QObject {
    Q_OBJECT
private slots:
    // The changes come as tabs, navigation, tabs, and are heard as "tabs", "nav": a repeated
    // signal keeps the place of its first mark.
    void batchHoldsEachSignalOnceInFirstOrderAcrossParts()
    {
        SignalBatch batch;
        WorkspaceTabs tabs(batch);
        Navigation navigation(batch);
        QStringList heard;
        // This signal goes out before the navigation's, yet the section is already the new one,
        // because sending starts only after every change in the batch is made.
        connect(&tabs, &WorkspaceTabs::activeTabsChanged, &tabs, [&] {
            // A handler sees the whole change made by the operation.
            QCOMPARE(navigation.sidebarSection(), SidebarSection::tunnels);
            heard << QStringLiteral("tabs");
        });
        connect(&navigation, &Navigation::sidebarSectionChanged, &navigation, [&] { heard << QStringLiteral("nav"); });
        {
            SignalBatch::Scope outer(batch);
            tabs.addTab(makeTab(TabKind::terminal, makeSession(QStringLiteral("a"), SessionType::ssh)));
            {
                // Closing a nested scope sends nothing; only the end of the outermost one does, as
                // the empty list after this block shows.
                SignalBatch::Scope inner(batch);
                navigation.setSidebarSection(SidebarSection::tunnels);
                tabs.addTab(makeTab(TabKind::terminal, makeSession(QStringLiteral("b"), SessionType::ssh)));
            }
            QVERIFY(heard.isEmpty());
        }
        QCOMPARE(heard, QStringList({"tabs", "nav"}));

        // Outside a batch a change is heard at once; an equal value is no change.
        heard.clear();
        // The section is already tunnels from the batch above, so of these two calls only the
        // second is heard.
        navigation.setSidebarSection(SidebarSection::tunnels);
        navigation.setSidebarSection(SidebarSection::history);
        QCOMPARE(heard, QStringList({"nav"}));
    }

    void requestsWaitUntilTakenAndTheNewestWins()
    {
        SignalBatch batch;
        Navigation navigation(batch);
        QSignalSpy requested(&navigation, &Navigation::requested);
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();

        navigation.request(TunnelNavigation{first});
        navigation.request(TunnelNavigation{second});
        navigation.request(NewSessionInEnvironment{EnvironmentID::prod});
        // Each request is announced, even the second tunnel request, which replaces the first;
        // waiting requests are kept one per type.
        QCOMPARE(requested.count(), 3);
        QVERIFY(navigation.isWaiting<TunnelNavigation>());
        QVERIFY(!navigation.isWaiting<PortForwardNavigation>());

        QCOMPARE(navigation.take<TunnelNavigation>(), TunnelNavigation{second});
        // Taking removes the request, so the second take finds nothing, and the replaced first one
        // does not come back.
        QCOMPARE(navigation.take<TunnelNavigation>(), std::nullopt);
        // Taking one kind leaves the others waiting.
        QCOMPARE(navigation.take<NewSessionInEnvironment>(), NewSessionInEnvironment{EnvironmentID::prod});

        QSignalSpy toggles(&navigation, &Navigation::sessionListToggleRequested);
        {
            SignalBatch::Scope scope(batch);
            // Two toggles in one batch are heard as a single signal, so they do not cancel each
            // other out.
            navigation.requestSessionListToggle();
            navigation.requestSessionListToggle();
            QCOMPARE(toggles.count(), 0);
        }
        QCOMPARE(toggles.count(), 1);
    }

    void tabsTakeInsertPinAndReactToSelection()
    {
        SignalBatch batch;
        WorkspaceTabs tabs(batch);
        const WorkspaceTab a = makeTab(TabKind::terminal, makeSession(QStringLiteral("a"), SessionType::ssh));
        const WorkspaceTab b = makeTab(TabKind::web, makeSession(QStringLiteral("b"), SessionType::web));
        const WorkspaceTab c = makeTab(TabKind::terminal, makeSession(QStringLiteral("c"), SessionType::local));
        tabs.addTab(a);
        tabs.addTab(b);

        // The waiting insert position is used once.
        tabs.setNewTabInsertIndex(0);
        // a and b stand at 0 and 1; c goes in before them, and the position is then cleared, so a
        // later tab is not put there too.
        tabs.insertSessionTab(c);
        QCOMPARE(tabs.indexOfTab(c.id), 0);
        QCOMPARE(tabs.newTabInsertIndex(), std::nullopt);

        // Pinning also moves the tab: b goes from the last place to the first.
        tabs.togglePin(b.id);
        QCOMPARE(tabs.activeTabs().first().id, b.id);
        QVERIFY(tabs.pinnedTabIds().contains(b.id));

        // A selection made while the reaction runs is reacted to when it ends.
        QList<QUuid> reactedTo;
        // Selecting b starts the reaction, which selects a; that second reaction waits for the
        // first to end, giving b, a. The list would also show a reaction lost or run twice.
        tabs.setSelectionReaction([&](const WorkspaceTab &tab) {
            reactedTo << tab.id;
            if (tab.id == b.id)
                tabs.setSelectedTabId(a.id);
        });
        tabs.setSelectedTabId(b.id);
        QCOMPARE(reactedTo, QList<QUuid>({b.id, a.id}));
        QCOMPARE(tabs.selectedTabId(), a.id);
        // b is a web session, so the id kept here is that of a, the SSH session selected last.
        QCOMPARE(tabs.lastActiveSSHSessionId(), a.session.id);

        const std::optional<WorkspaceTab> taken = tabs.takeTab(a.id);
        QVERIFY(taken && taken->id == a.id);
        QCOMPARE(tabs.indexOfTab(a.id), -1);
        QCOMPARE(tabs.takeTab(a.id), std::nullopt);
        QCOMPARE(tabs.selectedTabId(), a.id); // the caller chooses the next selection
    }

    void inventorySavesWholeAndLoadsBack()
    {
        AppStateHarness h;
        SignalBatch batch;
        // Both inventories use the same folder and file name, so the second one reads what the
        // first has written.
        Inventory saved(batch, StorageManager(StorageManager::defaultFileName, h.folder.path()), &h.tunnels);
        // A first load, before this test has saved anything, gives no tunnels and is not an error.
        QCOMPARE(saved.load(), QList<TunnelConfig>());
        QCOMPARE(saved.storageLoadError(), std::nullopt);
        const Session local = saved.ensureLocalSession();
        QCOMPARE(local.type, SessionType::local);
        Session ssh = makeSession(QStringLiteral("db"), SessionType::ssh);
        ssh.group = QStringLiteral("Team");
        saved.setSessions(saved.sessions() + QList<Session>{ssh});
        saved.setGroupColors({{QStringLiteral("Team"), QStringLiteral("#112233")}});
        // The name is trimmed before it is kept: "  east " is read back as "east".
        saved.addSubgroup(QStringLiteral("  east "), QStringLiteral("Team"));

        // There is no call to save in between: the setters above must have written their changes
        // themselves for this load to find them.
        Inventory loaded(batch, StorageManager(StorageManager::defaultFileName, h.folder.path()), &h.tunnels);
        loaded.load();
        QCOMPARE(loaded.sessions(), saved.sessions());
        // The colour is found through the session's group name, "Team".
        QCOMPARE(loaded.groupColorHex(ssh), QStringLiteral("#112233"));
        QCOMPARE(loaded.subgroups(QStringLiteral("Team")), QStringList{QStringLiteral("east")});
        QCOMPARE(loaded.session(ssh.id), ssh);
        QCOMPARE(loaded.localSession(), local);
        // The local session is already sound: nothing to repair.
        QSignalSpy changed(&loaded, &Inventory::sessionsChanged);
        QCOMPARE(loaded.ensureLocalSession(), local);
        QCOMPARE(changed.count(), 0);
    }
};

OBRE_TEST(WindowModelPartsTest)
#include "WindowModelPartsTest.moc"
