#include "InventoryFixture.h"
#include "TestRegistry.h"

#include "sessionlist/SessionMenus.h"
#include "sessionlist/ui/SessionListPanel.h"

#include <QtTest>

using namespace obre;
using namespace obre::test;

class SidebarPaletteTest : public QObject {
    Q_OBJECT
private slots:
    void paletteTables()
    {
        QStringList label;
        for (const PaletteEntry &entry : labelPalette())
            label << entry.title + u' ' + entry.hex;
        QCOMPARE(label,
                 (QStringList{"Default Blue #93C5FD", "Sky Blue #7DD3FC", "Cyan #22D3EE", "Mint Green #6EE7B7",
                              "Yellow #FDE047", "Amber #FBBF24", "Orange #FB923C", "Rose Red #FB7185", "Purple #A78BFA",
                              "Silver #D1D5DB", "Reset to Default #93C5FD"}));
        QStringList subgroup;
        for (const PaletteEntry &entry : subgroupPalette())
            subgroup << entry.title + u' ' + entry.hex;
        QCOMPARE(subgroup,
                 (QStringList{"Sky Blue #7DD3FC", "Yellow #FDE047", "Rose Red #FB7185", "Inherit Parent Color "}));
    }

    void subgroupColoursOfSlashedNamesStayApart()
    {
        InventoryWindow w;
        const Session left = sessionIn("left", "A/B", "C");
        const Session right = sessionIn("right", "A", "B/C");
        w.seed({left, right});
        SessionListPanel panel(*w.state);

        panel.setSubgroupColor("#7DD3FC", "A/B", "C");
        panel.setSubgroupColor("#FB7185", "A", "B/C");
        QCOMPARE(w.state->inventory().groupColorHex(left), QStringLiteral("#7DD3FC"));
        QCOMPARE(w.state->inventory().groupColorHex(right), QStringLiteral("#FB7185"));

        // Inheriting on one leaves the other its colour; deleting the label "A" keeps "A/B"'s.
        panel.clearSubgroupColor("A", "B/C");
        QCOMPARE(w.state->inventory().groupColorHex(right), right.colorHex);
        QCOMPARE(w.state->inventory().groupColorHex(left), QStringLiteral("#7DD3FC"));
        panel.setSubgroupColor("#FB7185", "A", "B/C");
        w.state->deleteGroup("A");
        QCOMPARE(w.state->inventory().groupColorHex(left), QStringLiteral("#7DD3FC"));
    }

    void keysStoredTheOldWayStillRead()
    {
        InventoryWindow w;
        const Session plain = sessionIn("plain", "Apps", "edge");
        const Session slashed = sessionIn("slashed", "A", "B/C");
        w.seed({plain, slashed});
        w.state->inventory().setSubgroupColors({{"Apps/edge", "#FDE047"}, {"A/B/C", "#FB7185"}});
        QCOMPARE(w.state->inventory().groupColorHex(plain), QStringLiteral("#FDE047"));
        QCOMPARE(w.state->inventory().groupColorHex(slashed), QStringLiteral("#FB7185"));

        // "Inherit Parent Color" also drops the entry written the old way.
        SessionListPanel panel(*w.state);
        panel.clearSubgroupColor("A", "B/C");
        QCOMPARE(w.state->inventory().groupColorHex(slashed), slashed.colorHex);
        QVERIFY(w.state->inventory().subgroupColors().contains("Apps/edge"));
    }

    void resetAndInheritStillWriteAndSave()
    {
        InventoryWindow w;
        w.seed({sessionIn("s", "Apps", "edge")});
        SessionListPanel panel(*w.state);
        w.forgetSave();
        panel.clearSubgroupColor("Apps", "edge");
        QVERIFY(w.saved());
        panel.setGroupColor("#93C5FD", "Apps");
        QCOMPARE(w.state->inventory().groupColors().value("Apps"), QStringLiteral("#93C5FD"));
    }
};

OBRE_TEST(SidebarPaletteTest)
#include "SidebarPaletteTest.moc"
