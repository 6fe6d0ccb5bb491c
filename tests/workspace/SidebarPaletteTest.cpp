/*
 * Checks the colours and header menus of the session list by driving a SessionListPanel over the
 * state of an InventoryWindow. A test that needs sessions seeds them first, then acts either
 * through the panel's methods or by triggering actions of a menu that fillRowMenu() filled. The
 * outcome is read back from w.state->inventory(), not from the panel, so what is checked is the
 * stored result. Where a save matters, forgetSave() comes right before the step and saved() after
 * it. Windows and panels are locals, so no test depends on what another left behind.
 */
#include "InventoryFixture.h"
#include "TestRegistry.h"

#include "model/SubgroupColorKey.h"
#include "sessionlist/SessionMenus.h"
#include "sessionlist/ui/SessionListPanel.h"

#include "sessionlist/SessionListModel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace obre;
using namespace obre::test;

// Qt Test runs the private slots as separate tests, except that headerMenus_data() supplies the
// rows with which headerMenus() is run. That pairing goes by name, so the two must be renamed
// together.
class SidebarPaletteTest : public QObject {
    Q_OBJECT
private slots:
    // Joins title and hex of each entry and compares whole lists, so a changed order fails just as
    // a changed title or value does.
    void paletteTables()
    {
        QStringList label;
        for (const PaletteEntry &entry : labelPalette())
            label << entry.title + u' ' + entry.hex;
        // Eleven entries carry ten colours: "Reset to Default" repeats the hex of "Default Blue".
        // The parentheses around the list keep the preprocessor from splitting the macro argument
        // at the commas inside the braces.
        QCOMPARE(label,
                 (QStringList{"Default Blue #93C5FD", "Sky Blue #7DD3FC", "Cyan #22D3EE", "Mint Green #6EE7B7",
                              "Yellow #FDE047", "Amber #FBBF24", "Orange #FB923C", "Rose Red #FB7185", "Purple #A78BFA",
                              "Silver #D1D5DB", "Reset to Default #93C5FD"}));
        QStringList subgroup;
        for (const PaletteEntry &entry : subgroupPalette())
            subgroup << entry.title + u' ' + entry.hex;
        // The last entry has no hex, so the joined text ends in the separating space; that space
        // belongs to the expected value.
        QCOMPARE(subgroup,
                 (QStringList{"Sky Blue #7DD3FC", "Yellow #FDE047", "Rose Red #FB7185", "Inherit Parent Color "}));
    }

    // Joined with a plain slash, "A/B" + "C" and "A" + "B/C" both read "A/B/C". The test holds one
    // session in each place and checks that a colour written for one never shows on the other.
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
        // No colour was set for the label "A" itself, so the session falls back to its own
        // colorHex.
        QCOMPARE(w.state->inventory().groupColorHex(right), right.colorHex);
        QCOMPARE(w.state->inventory().groupColorHex(left), QStringLiteral("#7DD3FC"));
        // Puts the entry back, so that deleteGroup("A") runs with both colours present. Matching
        // entries by the prefix "A/" would take the one of "A/B" along.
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
        // Writes slash-joined keys straight into the map, since setting the colours through the
        // panel would not produce this older form.
        w.state->inventory().setSubgroupColors({{"Apps/edge", "#FDE047"}, {"A/B/C", "#FB7185"}});
        QCOMPARE(w.state->inventory().groupColorHex(plain), QStringLiteral("#FDE047"));
        QCOMPARE(w.state->inventory().groupColorHex(slashed), QStringLiteral("#FB7185"));

        // "Inherit Parent Color" also drops the entry written the old way.
        SessionListPanel panel(*w.state);
        // Dropping just the entry under the current key would not be enough: the lookup would
        // still find "A/B/C" and the colour would come back.
        panel.clearSubgroupColor("A", "B/C");
        QCOMPARE(w.state->inventory().groupColorHex(slashed), slashed.colorHex);
        // The unrelated entry must survive, and under its old key: neither reading it nor clearing
        // another subgroup rewrites it.
        QVERIFY(w.state->inventory().subgroupColors().contains("Apps/edge"));
    }

    void resetAndInheritStillWriteAndSave()
    {
        InventoryWindow w;
        w.seed({sessionIn("s", "Apps", "edge")});
        SessionListPanel panel(*w.state);
        // Forgets what seeding may have recorded, so that saved() below speaks for
        // clearSubgroupColor() alone. No colour was set for "edge", which shows that clearing
        // nothing still saves.
        w.forgetSave();
        panel.clearSubgroupColor("Apps", "edge");
        QVERIFY(w.saved());
        panel.setGroupColor("#93C5FD", "Apps");
        // Resetting a label stores the default hex as an entry. Were the entry removed instead,
        // value() would return an empty string and the comparison would fail.
        QCOMPARE(w.state->inventory().groupColors().value("Apps"), QStringLiteral("#93C5FD"));
    }

    // The header menus as the sidebar builds them: a built-in group (LOCAL exactly, an
    // environment's name in any case) offers no colours; the items write through to the maps.
    void headerMenus_data()
    {
        // Column names and types must agree with the QFETCH lines in headerMenus(), which look the
        // values up by name.
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("builtIn");
        QTest::newRow("custom label") << "Apps" << false;
        QTest::newRow("dev in lower case") << "dev" << true;
        QTest::newRow("Dev") << "Dev" << true;
        QTest::newRow("PROD") << "PROD" << true;
        QTest::newRow("LOCAL") << "LOCAL" << true;
        QTest::newRow("local in lower case") << "local" << false;
    }
    void headerMenus()
    {
        QFETCH(QString, group);
        QFETCH(bool, builtIn);
        InventoryWindow w;
        const Session member = sessionIn("s", group, "edge");
        w.seed({member});
        SessionListPanel panel(*w.state);
        // Finds a header by kind and exact group name. The group is enough even for the subgroup
        // header, because the single seeded session gives the group one subgroup, "edge".
        const auto headerRow = [&](SessionListModel::RowKind kind) {
            for (int row = 0; row < panel.model().rowCount(); ++row) {
                const QModelIndex index = panel.model().index(row, 0);
                if (index.data(SessionListModel::KindRole).toInt() == int(kind)
                    && index.data(SessionListModel::GroupRole).toString() == group)
                    return row;
            }
            return -1;
        };
        // Separators have no text to compare, so they are written as a dash; this way their number
        // and position are checked too.
        const auto texts = [](const QMenu &menu) {
            QStringList items;
            for (const QAction *action : menu.actions())
                items << (action->isSeparator() ? QStringLiteral("—") : action->text());
            return items;
        };
        // Returns null for an unknown title, and callers use the result at once. The titles of the
        // two colour submenus are covered by the QCOMPARE of the menu texts before them, which
        // leaves the test on a mismatch.
        const auto item = [](const QMenu &menu, const QString &title) -> QAction * {
            for (QAction *action : menu.actions())
                if (action->text() == title)
                    return action;
            return nullptr;
        };

        const int labelRow = headerRow(SessionListModel::RowKind::groupHeader);
        QVERIFY(labelRow >= 0);
        QMenu labelMenu;
        panel.fillRowMenu(labelMenu, labelRow);
        if (builtIn) {
            QCOMPARE(texts(labelMenu), QStringList{"New Subgroup…"});
        } else {
            QCOMPARE(texts(labelMenu),
                     (QStringList{"New Subgroup…", "—", "Change Label Color", "—", "Delete Label"}));
            QMenu *colors = item(labelMenu, "Change Label Color")->menu();
            QVERIFY(colors);
            // Indices 0 to 8 hold the nine colours from "Default Blue" to "Purple", so mid(9)
            // starts at "Silver" and shows the separator that sets the reset apart.
            QCOMPARE(texts(*colors).mid(9), (QStringList{"Silver", "—", "Reset to Default"}));
            w.forgetSave();
            item(*colors, "Orange")->trigger();
            // The subgroup "edge" has no colour of its own yet, so the member shows its label's
            // new one.
            QCOMPARE(w.state->inventory().groupColorHex(member), QStringLiteral("#FB923C"));
            QVERIFY(w.saved());
            item(*colors, "Reset to Default")->trigger();
            QCOMPARE(w.state->inventory().groupColors().value(group), QStringLiteral("#93C5FD"));
        }

        // Every subgroup has the same menu, built-in group or not.
        const int subgroupRow = headerRow(SessionListModel::RowKind::subgroupHeader);
        QVERIFY(subgroupRow >= 0);
        QMenu subgroupMenu;
        panel.fillRowMenu(subgroupMenu, subgroupRow);
        QCOMPARE(texts(subgroupMenu), (QStringList{"New Session here…", "—", "Rename Subgroup…", "Change Subgroup Color",
                                                   "—", "Delete Subgroup"}));
        QMenu *colors = item(subgroupMenu, "Change Subgroup Color")->menu();
        QVERIFY(colors);
        QCOMPARE(texts(*colors), (QStringList{"Sky Blue", "Yellow", "Rose Red", "—", "Inherit Parent Color"}));
        // Taken before a subgroup colour is set, as the value to return to. For "Apps" it is the
        // #93C5FD that the reset above stored.
        const QString inherited = w.state->inventory().groupColorHex(member);
        item(*colors, "Rose Red")->trigger();
        QCOMPARE(w.state->inventory().groupColorHex(member), QStringLiteral("#FB7185"));
        w.forgetSave();
        item(*colors, "Inherit Parent Color")->trigger();
        QVERIFY(w.saved());
        // Unlike the label's reset, inheriting leaves no entry behind.
        QVERIFY(w.state->inventory().subgroupColors().isEmpty());
        QCOMPARE(w.state->inventory().groupColorHex(member), inherited);
    }

    // The name alerts the header menus open: their texts, the field they hold, and what the
    // typed name does (trimmed; blank, repeated and unchanged names are ignored).
    void headerMenuNameAlerts()
    {
        InventoryWindow w;
        w.seed({sessionIn("s", "Apps", "edge")});
        SessionListPanel panel(*w.state);
        // Gives the rename at the end an entry whose key can be checked.
        panel.setSubgroupColor("#FDE047", "Apps", "edge");
        // Subgroup rows must match by subgroup name as well, since the test adds "Site A" to
        // "Apps" and the group alone would no longer single out "edge".
        const auto rowOf = [&](SessionListModel::RowKind kind) {
            for (int row = 0; row < panel.model().rowCount(); ++row) {
                const QModelIndex index = panel.model().index(row, 0);
                if (index.data(SessionListModel::KindRole).toInt() == int(kind)
                    && index.data(SessionListModel::GroupRole).toString() == u"Apps"
                    && (kind == SessionListModel::RowKind::groupHeader
                        || index.data(SessionListModel::SubgroupRole).toString() == u"edge"))
                    return row;
            }
            return -1;
        };
        // Holds copies of what the alert showed, so they can be checked after the dialog has
        // closed.
        struct Seen {
            QStringList labels, buttons;
            QString text, placeholder, defaultButton;
            QSize size;
            bool focused = false;
        };
        // Picks the item, answers its alert with `typed` and tells what the alert showed.
        const auto answer = [&](SessionListModel::RowKind kind, const QString &title, const QString &typed) {
            Seen seen;
            // Has to be queued before the action is triggered: trigger() does not return until the
            // alert closes, so the timer fires inside the alert's own event loop. That is also why
            // capturing the locals by reference works.
            QTimer::singleShot(0, [&] {
                QWidget *dialog = QApplication::activeModalWidget();
                QVERIFY(dialog);
                for (QLabel *label : dialog->findChildren<QLabel *>())
                    seen.labels << label->text();
                auto *field = dialog->findChild<QLineEdit *>("promptField");
                QVERIFY(field);
                seen.text = field->text();
                seen.placeholder = field->placeholderText();
                seen.size = field->size();
                // Asks the dialog for its own focus widget, which does not require the window to
                // be the active one on the desktop.
                seen.focused = dialog->focusWidget() == field;
                for (QAbstractButton *button : dialog->findChild<QDialogButtonBox *>()->buttons()) {
                    seen.buttons << button->text();
                    if (auto *push = qobject_cast<QPushButton *>(button); push && push->isDefault())
                        seen.defaultButton = push->text();
                }
                field->setText(typed);
                // Return confirms the alert from the field, as a user would; once it closes,
                // trigger() below returns.
                QTest::keyClick(field, Qt::Key_Return);
            });
            QMenu menu;
            panel.fillRowMenu(menu, rowOf(kind));
            for (QAction *action : menu.actions())
                if (action->text() == title)
                    action->trigger();
            return seen;
        };

        const Seen added = answer(SessionListModel::RowKind::groupHeader, "New Subgroup…", "  Site A ");
        QVERIFY(added.labels.contains("New Subgroup in Apps"));
        QVERIFY(added.labels.contains("Enter a name for the subgroup:"));
        QCOMPARE(added.text, QString());
        QCOMPARE(added.placeholder, QStringLiteral("e.g. Site A"));
        QCOMPARE(added.size, QSize(250, 24));
        QVERIFY(added.focused);
        QCOMPARE(added.buttons, (QStringList{"Add", "Cancel"}));
        QCOMPARE(added.defaultButton, QStringLiteral("Add"));
        // "  Site A " is stored without its outer spaces, as "Site A".
        QCOMPARE(w.state->inventory().customSubgroups().value("Apps"), QStringList{"Site A"});
        answer(SessionListModel::RowKind::groupHeader, "New Subgroup…", "   ");
        answer(SessionListModel::RowKind::groupHeader, "New Subgroup…", "Site A");
        QCOMPARE(w.state->inventory().customSubgroups().value("Apps"), QStringList{"Site A"});

        const Seen unchanged = answer(SessionListModel::RowKind::subgroupHeader, "Rename Subgroup…", "edge");
        QVERIFY(unchanged.labels.contains("Rename Subgroup"));
        QVERIFY(unchanged.labels.contains("Enter a new name for 'edge':"));
        QCOMPARE(unchanged.text, QStringLiteral("edge"));
        QCOMPARE(unchanged.size, QSize(250, 24));
        QVERIFY(unchanged.focused);
        QCOMPARE(unchanged.buttons, (QStringList{"Rename", "Cancel"}));
        QCOMPARE(unchanged.defaultButton, QStringLiteral("Rename"));
        // Looks the session up by name in the inventory each time, because the seeded copy does
        // not follow a rename. A missing session yields an empty string, which matches neither
        // expected name.
        const auto subgroupOfS = [&] {
            for (const Session &session : w.state->inventory().sessions())
                if (session.name == u"s")
                    return session.subgroup;
            return QString();
        };
        QCOMPARE(subgroupOfS(), QStringLiteral("edge"));
        answer(SessionListModel::RowKind::subgroupHeader, "Rename Subgroup…", "core");
        QCOMPARE(subgroupOfS(), QStringLiteral("core"));
        // The colour stays under the old name: the renamed subgroup takes its group's again.
        QCOMPARE(w.state->inventory().subgroupColors().keys(), QStringList{subgroupColorKey("Apps", "edge")});
    }
};

OBRE_TEST(SidebarPaletteTest)
#include "SidebarPaletteTest.moc"
