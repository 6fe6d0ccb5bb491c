#include "ClusterRecords.h"
#include "InventoryFixture.h"
#include "SaveShot.h"
#include "SidebarTestActions.h"
#include "TestRegistry.h"

#include "platform/ui/Symbols.h"
#include "sessionlist/ui/SessionListPanel.h"

#include <QApplication>
#include <QMenu>
#include <QtTest>

using namespace obre;
using namespace obre::test;

namespace {

// The texts of a row's menu, submenus and separators left out.
QStringList texts(SessionListPanel &panel, int row)
{
    QMenu menu;
    panel.fillRowMenu(menu, row);
    QStringList result;
    for (QAction *action : menu.actions())
        if (!action->isSeparator() && !action->menu())
            result << action->text();
    return result;
}

int headerRow(SessionListPanel &panel, const QString &key)
{
    for (int row = 0; row < panel.model().rowCount(); ++row) {
        const QModelIndex index = panel.model().index(row, 0);
        if (index.data(SessionListModel::KindRole).toInt() != int(SessionListModel::RowKind::session)
            && index.data(SessionListModel::SectionKeyRole).toString() == key)
            return row;
    }
    return -1;
}

// The shape of an icon, whatever its tint; empty for no icon.
QImage shape(const QIcon &icon)
{
    if (icon.isNull())
        return {};
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_Alpha8);
}

// Each item of a row's menu with the symbol it shows ("" for none), submenus and separators
// left out; an item whose icon is none of `symbols` shows as "?".
QStringList itemSymbols(SessionListPanel &panel, int row, const QStringList &symbols)
{
    QMenu menu;
    panel.fillRowMenu(menu, row);
    QStringList result;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator() || action->menu())
            continue;
        const QImage drawn = shape(action->icon());
        QString name = drawn.isNull() ? QString() : QStringLiteral("?");
        for (const QString &symbol : symbols)
            if (!drawn.isNull() && drawn == shape(Symbols::icon(symbol)))
                name = symbol;
        result << action->text() + u' ' + name;
    }
    return result;
}

} // namespace

class SidebarBindingsTest : public QObject {
    Q_OBJECT
private slots:
    void menuItemsRunTheirOperation()
    {
        InventoryWindow w;
        const Session ssh = sessionIn("ssh", "DEV");
        const Session web = sessionIn("web", "DEV", {}, SessionType::web);
        w.seed({ssh, web, sessionIn("edge-1", "Apps", "edge")});
        w.state->inventory().setCustomLabels({"Apps"});
        SessionListPanel panel(*w.state, nullptr, nullptr, &w.h.kubernetes);
        Navigation &nav = w.state->navigation();
        const auto rowOf = [&](const Session &s) { return panel.model().rowOfSession(s.id); };

        // Local shell: no Connect, no favourite, no Delete; its Open Files is the local browser.
        QCOMPARE(texts(panel, rowOf(w.local())), (QStringList{"New Session…", "Open Terminal", "Open Files"}));
        QVERIFY(choose(panel, rowOf(w.local()), "Open Files"));
        QCOMPARE(w.state->tabs().selectedTab()->kind(), TabKind::localFiles);

        // SSH: Open Files is the remote browser; Web has Connect and no Open Files.
        QVERIFY(choose(panel, rowOf(ssh), "Open Files"));
        QCOMPARE(w.state->tabs().selectedTab()->kind(), TabKind::sftp);
        QVERIFY(!texts(panel, rowOf(web)).contains("Open Files"));
        QVERIFY(choose(panel, rowOf(web), "Connect"));
        QCOMPARE(w.state->tabs().selectedTab()->kind(), TabKind::web);
        // The organisation's sharing items join SSH sessions' menus only.
        QList<QUuid> shared;
        panel.setShareMenu([&](QMenu &menu, const Session &session) {
            menu.addAction("Share with Organization\u2026", [&shared, id = session.id] { shared << id; });
        });
        QVERIFY(choose(panel, rowOf(ssh), "Share with Organization\u2026"));
        QCOMPARE(shared, QList<QUuid>{ssh.id});
        QVERIFY(!choose(panel, rowOf(web), "Share with Organization\u2026"));
        QVERIFY(choose(panel, rowOf(web), "Add to Favorites"));
        QVERIFY(texts(panel, rowOf(web)).contains("Remove from Favorites"));
        // Rows without a menu of their own show the list's.
        QCOMPARE(texts(panel, headerRow(panel, favoritesSectionKey)), QStringList{"New Session…"});
        const int filesRow = rowOf(ssh) + 1;
        QCOMPARE(panel.model().index(filesRow, 0).data(SessionListModel::KindRole).toInt(),
                 int(SessionListModel::RowKind::sessionFiles));
        QCOMPARE(texts(panel, filesRow), QStringList{"New Session…"});

        // "New Session here…" and the list's own "New Session…" raise the same flag.
        QVERIFY(choose(panel, headerRow(panel, "Apps/edge"), "New Session here…"));
        QVERIFY(nav.isAddingSession());
        nav.setAddingSession(false);
        QVERIFY(choose(panel, -1, "New Session…"));
        QVERIFY(nav.isAddingSession());
        // Built-in groups offer only a new subgroup.
        QCOMPARE(texts(panel, headerRow(panel, "DEV")), QStringList{"New Subgroup…"});
        QCOMPARE(texts(panel, headerRow(panel, "Apps")), (QStringList{"New Subgroup…", "Delete Label"}));
    }

    // Every single-session item carries its own symbol; the list's and the headers' items none.
    void menuItemsShowTheirSymbols()
    {
        InventoryWindow w;
        Session ssh = sessionIn("ssh", "DEV");
        Session starred = sessionIn("starred", "DEV", {}, SessionType::rdp);
        starred.isFavorite = true;
        w.seed({ssh, starred, sessionIn("edge-1", "Apps", "edge")});
        w.state->inventory().setCustomLabels({"Apps"});
        SessionListPanel panel(*w.state, nullptr, nullptr, &w.h.kubernetes);
        const QStringList symbols{
            "plus.circle",     "terminal.fill", "folder.fill", "bolt.horizontal.circle.fill", "star.fill",
            "star.slash.fill", "trash",         "pencil",      "plus.square.on.square",       "chart.bar.fill"};
        const auto rowOf = [&](const Session &s) { return panel.model().rowOfSession(s.id); };
        QCOMPARE(itemSymbols(panel, rowOf(w.local()), symbols),
                 (QStringList{"New Session… plus.circle", "Open Terminal terminal.fill", "Open Files folder.fill"}));
        const QStringList sshItems = itemSymbols(panel, rowOf(ssh), symbols);
        for (const QString &item : QStringList{"Connect bolt.horizontal.circle.fill", "Open Files folder.fill",
                                               "Add to Favorites star.fill", "Delete trash"})
            QVERIFY2(sshItems.contains(item), qPrintable(sshItems.join(" / ")));
        QVERIFY(itemSymbols(panel, rowOf(starred), symbols).contains("Remove from Favorites star.slash.fill"));
        QCOMPARE(itemSymbols(panel, -1, symbols), QStringList{"New Session… "});
        QVERIFY(itemSymbols(panel, headerRow(panel, "Apps/edge"), symbols).contains("New Session here… "));
        QVERIFY(itemSymbols(panel, headerRow(panel, "Apps/edge"), symbols).contains("Delete Subgroup "));
        QVERIFY(itemSymbols(panel, headerRow(panel, "Apps"), symbols).contains("Delete Label "));
    }

    // The items that delete are written in red, the others in the menu's own colour.
    void deletingItemsAreRed()
    {
        InventoryWindow w;
        const Session ssh = sessionIn("ssh", "DEV");
        w.seed({ssh, sessionIn("edge-1", "Apps", "edge")});
        w.state->inventory().setCustomLabels({"Apps"});
        SessionListPanel panel(*w.state, nullptr, nullptr, &w.h.kubernetes);
        const auto reddish = [](QMenu &menu, const QString &title) {
            QAction *found = nullptr;
            for (QAction *action : menu.actions())
                if (action->text() == title)
                    found = action;
            if (!found)
                return false;
            menu.adjustSize();
            const QImage image = menu.grab().toImage();
            const QRect rect = menu.actionGeometry(found).intersected(image.rect());
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() > 200 && c.green() < 120 && c.blue() < 120)
                        return true;
                }
            return false;
        };
        const struct {
            int row;
            QString red, plain;
        } cases[]{{headerRow(panel, "Apps"), "Delete Label", "New Subgroup…"},
                  {headerRow(panel, "Apps/edge"), "Delete Subgroup", "Rename Subgroup…"},
                  {panel.model().rowOfSession(ssh.id), "Delete", "Duplicate"}};
        for (const auto &c : cases) {
            QMenu menu;
            panel.fillRowMenu(menu, c.row);
            QVERIFY2(reddish(menu, c.red), qPrintable(c.red));
            QVERIFY2(!reddish(menu, c.plain), qPrintable(c.plain));
            test::saveShot(menu, "session-list-menu-" + c.red.toLower().replace(' ', '-'));
        }
    }

    // Deleting a label or a subgroup asks as its strictest session does: PROD typed when one
    // PROD session sits among DEV ones, a plain question when all are DEV; a mistyped name
    // deletes nothing.
    void deletionsAskAsTheirStrictestSession()
    {
        InventoryWindow w;
        Session db = sessionIn("pay-db", "Payments", "eu");
        db.environment = EnvironmentID::prod;
        const Session web = sessionIn("pay-web", "Payments", "us");
        const Session api = sessionIn("pay-api", "Payments", "eu");
        w.seed({web, db, api});
        w.state->inventory().setCustomLabels({"Payments"});
        SessionListPanel panel(*w.state, nullptr, nullptr, &w.h.kubernetes);
        const auto kept = [&w](const Session &session) {
            return std::ranges::any_of(w.state->inventory().sessions(),
                                       [&session](const Session &s) { return s.id == session.id; });
        };
        {
            DialogAnswerer answerer("prod");
            QVERIFY(choose(panel, headerRow(panel, "Payments"), "Delete Label"));
            QTRY_VERIFY_WITH_TIMEOUT(!answerer.titles.isEmpty(), 120000);
            QCOMPARE(answerer.titles.first(), QString("Delete Group Containing PROD Sessions"));
            QTRY_COMPARE_WITH_TIMEOUT(answerer.titles.size(), 2, 120000); // the mistyped name is told
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 120000);
        }
        QVERIFY(kept(web) && kept(db) && kept(api));
        {
            DialogAnswerer answerer("Delete");
            QVERIFY(choose(panel, headerRow(panel, "Payments/us"), "Delete Subgroup"));
            QTRY_VERIFY_WITH_TIMEOUT(!kept(web), 120000);
            QCOMPARE(answerer.titles, QStringList{"Delete Subgroup?"});
        }
        QVERIFY(kept(db) && kept(api));
        {
            DialogAnswerer answerer("PROD");
            QVERIFY(choose(panel, headerRow(panel, "Payments/eu"), "Delete Subgroup"));
            QTRY_VERIFY_WITH_TIMEOUT(!kept(db) && !kept(api), 120000);
            QCOMPARE(answerer.titles, QStringList{"Delete Subgroup Containing PROD Sessions"});
        }
    }

    void clusterMenuItems()
    {
        InventoryWindow w;
        const KubernetesClusterRecord lab = clusterIn("lab", EnvironmentID::dev);
        w.h.kubernetes.setClusters({lab});
        SessionListPanel panel(*w.state, nullptr, nullptr, &w.h.kubernetes);
        const auto row = [&] { return panel.model().rowOfCluster(lab.id); };
        QCOMPARE(texts(panel, row()),
                 (QStringList{"Open", "Reconnect Now", "Disconnect", "Edit", "Add to Favorites",
                              "Set Vault Secret\u2026", "Delete"}));
        QVERIFY(choose(panel, row(), "Open"));
        QCOMPARE(w.state->tabs().selectedTab()->id, lab.id);
        QVERIFY(choose(panel, row(), "Edit"));
        QVERIFY(w.h.kubernetes.showImportSheet());
        QVERIFY(choose(panel, row(), "Add to Favorites"));
        QVERIFY(w.h.kubernetes.clusters().first().isStarred);
        QVERIFY(texts(panel, row()).contains("Remove from Favorites"));

        // The move submenu: the current environment checked and disabled.
        QMenu menu;
        panel.fillRowMenu(menu, row());
        QMenu *move = nullptr;
        for (QAction *action : menu.actions())
            if (action->menu())
                move = action->menu();
        QVERIFY(move);
        QStringList environments;
        for (QAction *action : move->actions())
            environments << action->text() + (action->isEnabled() ? "" : " (current)");
        QCOMPARE(environments, (QStringList{"DEV (current)", "STAGING", "PROD"}));
    }
};

OBRE_TEST(SidebarBindingsTest)
#include "SidebarBindingsTest.moc"
