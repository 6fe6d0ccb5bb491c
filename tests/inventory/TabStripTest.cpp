#include "InventoryFixture.h"
#include "TestRegistry.h"

#include <QtTest>

using namespace obre;
using namespace obre::test;

namespace {

// Tabs named A, B, C, D (and so on) for the tables.
struct LetterTabs {
    InventoryWindow w;
    QMap<QString, QUuid> ids;

    explicit LetterTabs(const QString &letters)
    {
        QList<WorkspaceTab> tabs;
        for (const QChar letter : letters) {
            const WorkspaceTab tab = makeTab(TabKind::terminal, makeSession(QString(letter), SessionType::ssh));
            ids.insert(QString(letter), tab.id);
            tabs << tab;
        }
        w.showTabs(tabs, tabs.first().id);
    }
    QString order() const { return w.tabNames().join(QString()); }
    QUuid id(const QString &letter) const { return ids.value(letter); }
};

} // namespace

class TabStripTest : public QObject {
    Q_OBJECT
private slots:
    void pinOrder_data()
    {
        QTest::addColumn<QString>("toggles"); // letters toggled in turn
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("pinned");
        QTest::newRow("pinning C moves it to the front") << "C"
                                                         << "CABD"
                                                         << "C";
        QTest::newRow("pinned tabs keep their relative order") << "CB"
                                                               << "CBAD"
                                                               << "BC";
        QTest::newRow("C then A") << "CA"
                                  << "CABD"
                                  << "AC";
        QTest::newRow("unpinning leaves the tab where it is") << "CC"
                                                              << "CABD"
                                                              << "";
        QTest::newRow("unpin C, pin D") << "CCD"
                                        << "DCAB"
                                        << "D";
    }
    void pinOrder()
    {
        QFETCH(QString, toggles);
        QFETCH(QString, order);
        QFETCH(QString, pinned);
        LetterTabs t("ABCD");
        for (const QChar letter : toggles)
            t.w.state->tabs().togglePin(t.id(QString(letter)));
        QCOMPARE(t.order(), order);
        QString pins;
        for (const QString &letter : t.ids.keys())
            if (t.w.state->tabs().pinnedTabIds().contains(t.id(letter)))
                pins += letter;
        QCOMPARE(pins, pinned);
    }

    void pinningAnUnknownIdStillRecordsIt()
    {
        LetterTabs t("AB");
        const QUuid unknown = QUuid::createUuid();
        t.w.state->tabs().togglePin(unknown);
        QVERIFY(t.w.state->tabs().pinnedTabIds().contains(unknown));
        QCOMPARE(t.order(), QStringLiteral("AB"));
    }

    void bulkClose_data()
    {
        QTest::addColumn<QString>("pins");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("left");
        QTest::newRow("close others keeps pinned") << "A"
                                                   << "others"
                                                   << "C"
                                                   << "AC";
        QTest::newRow("close others, nothing pinned") << ""
                                                      << "others"
                                                      << "B"
                                                      << "B";
        QTest::newRow("to the right of the first") << "A"
                                                   << "right"
                                                   << "A"
                                                   << "A";
        QTest::newRow("to the right keeps pinned ones") << "D"
                                                        << "right"
                                                        << "B"
                                                        << "DAB"; // D moved to the front
        QTest::newRow("to the right of the last") << ""
                                                  << "right"
                                                  << "D"
                                                  << "ABCD";
        QTest::newRow("to the right of an unknown tab") << ""
                                                        << "right"
                                                        << "X"
                                                        << "ABCD";
    }
    void bulkClose()
    {
        QFETCH(QString, pins);
        QFETCH(QString, command);
        QFETCH(QString, on);
        QFETCH(QString, left);
        LetterTabs t("ABCD");
        for (const QChar letter : pins)
            t.w.state->tabs().togglePin(t.id(QString(letter)));
        const QUuid target = on == "X" ? QUuid::createUuid() : t.id(on);
        if (command == "others")
            t.w.state->closeOtherTabs(target);
        else
            t.w.state->closeTabsToTheRight(target);
        QCOMPARE(t.order(), left);
    }

    void duplicatePlacesATwinRightAfter()
    {
        LetterTabs t("ABC");
        const WorkspaceTab b = t.w.state->tabs().activeTabs().at(1);
        HostInventory known;
        known.id = b.session.id;
        known.cpuCores = 4;
        t.w.inventory.setInventory(b.session.id, known);
        t.w.metrics.seed(b.session.id, MetricsProbeState::failed("Connection timed out"), ConnectivityFailureCause::timeout);
        const QList<Session> saved = t.w.state->inventory().sessions();

        t.w.state->duplicateTab(b);
        QCOMPARE(t.order(), QStringLiteral("ABBC"));
        const WorkspaceTab twin = t.w.state->tabs().activeTabs().at(2);
        QVERIFY(twin.id != b.id);
        QCOMPARE(twin.session.id, twin.id);
        QCOMPARE(twin.kind(), TabKind::terminal);
        QCOMPARE(t.w.state->tabs().selectedTabId(), std::optional<QUuid>(twin.id));
        QCOMPARE(t.w.state->inventory().sessions(), saved);
        QCOMPARE(t.w.inventory.inventories().value(twin.id), t.w.inventory.inventories().value(b.session.id));
        QCOMPARE(t.w.metrics.failureCause(twin.id), std::optional(ConnectivityFailureCause::timeout));
        QCOMPARE(t.w.metrics.state(twin.id), t.w.metrics.state(b.session.id));
    }

    void duplicateIgnoresOtherKindsAndAppendsForAGoneTab()
    {
        LetterTabs t("AB");
        for (TabKind kind : {TabKind::sftp, TabKind::rdp, TabKind::web})
            t.w.state->duplicateTab(makeTab(kind, makeSession("X", SessionType::ssh)));
        QCOMPARE(t.order(), QStringLiteral("AB"));
        t.w.state->duplicateTab(makeTab(TabKind::terminal, makeSession("Z", SessionType::ssh)));
        QCOMPARE(t.order(), QStringLiteral("ABZ"));
    }

    void split()
    {
        LetterTabs t("ABC");
        t.w.state->tabs().setSplitRightPane(t.id("A"));
        t.w.state->tabs().swapSplitPanes();
        QVERIFY(!t.w.state->tabs().splitState());

        t.w.state->tabs().startSplit(t.id("B"), SplitPaneMode::tab);
        SplitPaneState split = *t.w.state->tabs().splitState();
        QCOMPARE(split.mode, SplitPaneMode::tab);
        QCOMPARE(split.leftSessionId, t.id("B"));
        QVERIFY(!split.rightSessionId);
        QCOMPARE(split.dividerFraction, 0.5);
        QCOMPARE(t.w.state->tabs().selectedTabId(), std::optional<QUuid>(t.id("B")));
        // No right pane yet: there is nothing to swap with.
        t.w.state->tabs().swapSplitPanes();
        QCOMPARE(*t.w.state->tabs().splitState(), split);

        t.w.state->tabs().setSplitRightPane(t.id("C"));
        QCOMPARE(t.w.state->tabs().splitState()->leftSessionId, t.id("B"));
        QCOMPARE(t.w.state->tabs().splitState()->rightSessionId, std::optional<QUuid>(t.id("C")));

        // Swapping exchanges the sides and keeps the divider and the mode.
        t.w.state->tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, t.id("B"), t.id("C"), 0.3});
        t.w.state->tabs().swapSplitPanes();
        QCOMPARE(*t.w.state->tabs().splitState(), (SplitPaneState{SplitPaneMode::tab, t.id("C"), t.id("B"), 0.3}));
        QCOMPARE(t.w.state->tabs().selectedTabId(), std::optional<QUuid>(t.id("B")));

        // Closing the selected right pane (Ctrl+Shift+W) used to leave the split standing on a
        // gone tab: the split ends, and the other pane's tab is selected and shown whole.
        t.w.state->tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, t.id("A"), t.id("C"), 0.5});
        t.w.state->tabs().setSelectedTabId(t.id("C"));
        t.w.state->closeTab(t.id("C"));
        QVERIFY(!t.w.state->tabs().splitState());
        QCOMPARE(t.w.state->tabs().selectedTabId(), std::optional<QUuid>(t.id("A")));
        QCOMPARE(t.order(), QStringLiteral("AB"));
    }
};

OBRE_TEST(TabStripTest)
#include "TabStripTest.moc"
