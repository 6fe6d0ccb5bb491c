#include "AppTestSupport.h"
#include "ClippedWidgets.h"
#include "ClusterWithPods.h"
#include "TestRegistry.h"
#include "app/ui/ContentView.h"
#include "console/AppLogger.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "kubernetes/ui/drawer/KubernetesLogsPanel.h"
#include "kubernetes/ui/workspace/K8sCommandPalette.h"
#include "kubernetes/ui/workspace/K8sCreateButton.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sTablePositions.h"
#include "rightcolumn/ui/KubernetesInspectorContainer.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

using namespace obre;

namespace {

// The window over a seeded cluster, its inspector and table positions, shown at `size`.
struct SeededClusterWindow {
    SeededClusterWindow(int pods, QSize size)
        : seeded(QStringLiteral("checkout-api-7f9c6d5b8-"), pods)
        , inspector(seeded.store)
        , view(std::make_unique<AppState>(services()), nullptr, ContentView::Options{})
    {
        view.resize(size);
        view.show();
    }

    AppStateServices services()
    {
        AppStateServices made = apptest::services();
        made.kubernetesInspector = &inspector;
        made.kubernetesTablePositions = &positions;
        return made;
    }

    apptest::ClusterWithPods seeded;
    K8sInspectorStore inspector;
    K8sTablePositions positions;
    ContentView view;
};

} // namespace

// A cluster's workspace beside the inspector column in the window's common sizes: the column
// takes the room the workspace can spare, and the workspace's header and tables stay whole.
class ClusterWorkspaceWidthTest : public QObject {
    Q_OBJECT

private slots:
    void workspaceStaysWholeWithTheInspectorOpen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x640") << QSize(1024, 640);
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1600x900") << QSize(1600, 900);
    }

    void workspaceStaysWholeWithTheInspectorOpen()
    {
        QFETCH(QSize, size);
        SeededClusterWindow window(250, size);
        const KubernetesClusterRecord &cluster = window.seeded.cluster;
        ContentView &view = window.view;
        AppState &state = view.appState();
        state.activateKubernetesCluster(cluster.id, K8sResource::pods);
        const auto workspace = [&]() -> KubernetesClusterWorkspaceView * {
            for (auto *shown : view.findChildren<KubernetesClusterWorkspaceView *>())
                if (shown->isVisible())
                    return shown;
            return nullptr;
        };
        const auto page = [&]() -> K8sKindPage * {
            return workspace() ? qobject_cast<K8sKindPage *>(workspace()->currentPage()) : nullptr;
        };
        QTRY_VERIFY(page() && page()->proxy()->rowCount() == 250);
        workspace()->openInInspector(K8sResource::pods, QStringLiteral("uid-010"));
        KubernetesInspectorContainer *column = nullptr;
        QTRY_VERIFY((column = view.findChild<KubernetesInspectorContainer *>()) && column->isVisible()
                    && !column->showsEmptyState());
        QTest::qWait(600); // the column's slide
        test::settleLayouts();
        apptest::shoot(view, QStringLiteral("cluster-inspector-%1x%2").arg(size.width()).arg(size.height()));
        // Beside the column the workspace keeps its minimum; with no room for that the column
        // lies over the workspace's trailing edge and the workspace keeps the whole row.
        const QRect area(workspace()->mapTo(&view, QPoint(0, 0)), workspace()->size());
        const QRect columnArea(column->mapTo(&view, QPoint(0, 0)), column->size());
        if (columnArea.left() > area.right()) {
            QVERIFY2(area.width() >= DashboardFrame::workspaceMinimum, qPrintable(QString::number(area.width())));
            QVERIFY(column->width() >= DashboardFrame::narrowestWideWidth);
        } else {
            QCOMPARE(column->width(), DashboardFrame::wideWidth);
            QCOMPARE(columnArea.right(), area.right());
            QVERIFY(columnArea.left() > area.left());
        }
        QVERIFY(column->width() <= DashboardFrame::wideWidth);
        // Scrolled to its end, the table's last row lies clear of the "+" button.
        {
            K8sResourceTableView *table = page()->table();
            QWidget *plus = workspace()->createButton();
            QVERIFY(plus && plus->isVisible());
            table->scrollToBottom();
            table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
            const QModelIndex last = table->model()->index(table->model()->rowCount() - 1, 0);
            const int lastBottom = table->viewport()->mapTo(&view, table->visualRect(last).bottomLeft()).y();
            QVERIFY2(lastBottom < plus->mapTo(&view, QPoint(0, 0)).y(),
                     qPrintable(QStringLiteral("last row ends at %1, the button starts at %2")
                                    .arg(lastBottom)
                                    .arg(plus->mapTo(&view, QPoint(0, 0)).y())));
        }
        // Seen beside the column, the header's namespace button reads whole, and the table shows
        // the name, namespace and both usage columns whole.
        auto *namespaces = workspace()->findChild<QAbstractButton *>(QStringLiteral("K8sNamespaceButton"));
        QVERIFY(namespaces);
        QVERIFY2(namespaces->text().startsWith(QStringLiteral("All Namespaces")), qPrintable(namespaces->text()));
        if (columnArea.left() > area.right()) {
            QVERIFY(namespaces->width() >= namespaces->sizeHint().width());
            K8sResourceTableView *table = page()->table();
            QHeaderView *header = table->horizontalHeader();
            // The vertical scroll bar starts under the column titles.
            QScrollBar *bar = table->verticalScrollBar();
            QVERIFY(bar->isVisible());
            QVERIFY2(bar->mapTo(table, QPoint(0, 0)).y() >= header->geometry().bottom(),
                     qPrintable(QString::number(bar->mapTo(table, QPoint(0, 0)).y())));
            for (int section = 0; section < 4; ++section)
                QVERIFY2(header->sectionViewportPosition(section) + header->sectionSize(section)
                             <= table->viewport()->width(),
                         qPrintable(QString::number(section)));
        }
        // The window resized with the column open moves it between beside and over the
        // workspace and back, while the row's layout is placing its widgets.
        for (const QSize other : {QSize(1024, 640), QSize(1280, 800), QSize(1600, 900), size}) {
            view.resize(other);
            const auto placed = [&] {
                test::settleLayouts();
                const QRect movedArea(workspace()->mapTo(&view, QPoint(0, 0)), workspace()->size());
                const QRect movedColumn(column->mapTo(&view, QPoint(0, 0)), column->size());
                const bool beside = movedColumn.left() > movedArea.right()
                    && movedArea.width() >= DashboardFrame::workspaceMinimum;
                const bool over = movedColumn.right() == movedArea.right()
                    && column->width() == DashboardFrame::wideWidth;
                return column->isVisible() && column->width() >= DashboardFrame::narrowestWideWidth
                    && (beside || over);
            };
            QTRY_VERIFY2(placed(), qPrintable(QStringLiteral("%1x%2").arg(other.width()).arg(other.height())));
        }
    }

    // With nothing inspected the column never takes the workspace's room: in the smallest window
    // it folds away, and the overview's cards and the table have the row, their words whole.
    void nothingInspectedLeavesTheRowToTheWorkspace_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000x650") << QSize(1000, 650);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }

    void nothingInspectedLeavesTheRowToTheWorkspace()
    {
        QFETCH(QSize, size);
        SeededClusterWindow window(40, size);
        apptest::ClusterWithPods &seeded = window.seeded;
        ContentView &view = window.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.appState().activateKubernetesCluster(seeded.cluster.id, K8sResource::overview);
        KubernetesClusterWorkspaceView *workspace = nullptr;
        QTRY_VERIFY((workspace = view.findChild<KubernetesClusterWorkspaceView *>()) && workspace->isVisible());
        QTRY_VERIFY(workspace->currentPage() && workspace->currentPage()->objectName() == "K8sOverviewPage");
        QTest::qWait(600); // a column's slide
        test::settleLayouts();
        apptest::shoot(view, QStringLiteral("cluster-overview-%1x%2").arg(size.width()).arg(size.height()));

        // The workspace's uncovered width against the row it shares with the column.
        const auto workspaceShare = [&] {
            const QRect area(workspace->mapTo(&view, QPoint(0, 0)), workspace->size());
            auto *column = view.findChild<KubernetesInspectorContainer *>();
            QRect row = area;
            int covered = 0;
            if (column && column->isVisible()) {
                const QRect columnArea(column->mapTo(&view, QPoint(0, 0)), column->size());
                row = row.united(columnArea);
                covered = area.intersected(columnArea).width();
            }
            return double(area.width() - covered) / row.width();
        };
        QVERIFY2(workspaceShare() >= 0.6, qPrintable(QString::number(workspaceShare())));
        if (size.width() <= 1000) {
            auto *column = view.findChild<KubernetesInspectorContainer *>();
            QVERIFY(!column || !column->isVisible());
        }
        // Every card shows its whole title and nothing of the window lies over it.
        const QList<QWidget *> cards = workspace->currentPage()->findChildren<QWidget *>("K8sSummaryCard");
        QCOMPARE(cards.size(), 8);
        for (QWidget *card : cards) {
            auto *title = card->findChild<QLabel *>("K8sSummaryLabel");
            QVERIFY(title && !title->text().isEmpty());
            QVERIFY2(title->width() >= title->fontMetrics().horizontalAdvance(title->text()),
                     qPrintable(title->text()));
            const QRect shown(title->mapTo(&view, QPoint(0, 0)), title->size());
            for (const QPoint point : {shown.topLeft(), shown.topRight(), shown.bottomRight()}) {
                QWidget *top = view.childAt(point);
                QVERIFY2(top == title || top == card, qPrintable(title->text() + QStringLiteral(" under ")
                                                               + (top ? top->metaObject()->className() : "")));
            }
        }

        // The table of pods has the row too.
        workspace->state().select(K8sResource::pods);
        QTRY_VERIFY(qobject_cast<K8sKindPage *>(workspace->currentPage()));
        test::settleLayouts();
        apptest::shoot(view, QStringLiteral("cluster-pods-%1x%2").arg(size.width()).arg(size.height()));
        QVERIFY2(workspaceShare() >= 0.6, qPrintable(QString::number(workspaceShare())));

        // Inspecting an object brings the column, over the workspace where it cannot stand beside.
        workspace->openInInspector(K8sResource::pods, QStringLiteral("uid-010"));
        KubernetesInspectorContainer *column = nullptr;
        QTRY_VERIFY((column = view.findChild<KubernetesInspectorContainer *>()) && column->isVisible()
                    && !column->showsEmptyState());
        QTRY_VERIFY(column->width() >= DashboardFrame::narrowestWideWidth);
    }

    // The command palette over a workspace with the inspector open: whole inside the workspace
    // and above the column, beside it or over it; its "Toggle Debug Console" shows the window's
    // console under the cluster's workspace.
    void paletteStaysWholeOverTheInspector_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000x650") << QSize(1000, 650);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }

    void paletteStaysWholeOverTheInspector()
    {
        QFETCH(QSize, size);
        AppLogger &logger = *apptest::services().logger;
        const bool consoleWasShown = logger.isVisible();
        const auto restore = qScopeGuard([&] { logger.setVisible(consoleWasShown); });
        logger.setVisible(false);
        SeededClusterWindow window(20, size);
        apptest::ClusterWithPods &seeded = window.seeded;
        ContentView &view = window.view;
        view.appState().activateKubernetesCluster(seeded.cluster.id, K8sResource::pods);
        KubernetesClusterWorkspaceView *workspace = nullptr;
        QTRY_VERIFY((workspace = view.findChild<KubernetesClusterWorkspaceView *>()) && workspace->isVisible());
        workspace->openInInspector(K8sResource::pods, QStringLiteral("uid-010"));
        KubernetesInspectorContainer *column = nullptr;
        QTRY_VERIFY((column = view.findChild<KubernetesInspectorContainer *>()) && column->isVisible());
        QTest::qWait(600); // the column's slide
        test::settleLayouts();

        workspace->togglePalette();
        K8sCommandPalette *palette = workspace->palette();
        QVERIFY(palette && palette->isVisible());
        test::settleLayouts();
        apptest::shoot(view, QStringLiteral("cluster-palette-%1x%2").arg(size.width()).arg(size.height()));
        const QRect area(workspace->mapTo(&view, QPoint(0, 0)), workspace->size());
        const QRect shown(palette->mapTo(&view, QPoint(0, 0)), palette->size());
        QVERIFY2(area.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y())
                                                      .arg(shown.width()).arg(shown.height())));
        QCOMPARE(shown.width(), std::min(560, area.width() - 32));
        // Nothing of the window lies over it: each corner shows the palette.
        for (const QPoint corner : {shown.topLeft() + QPoint(4, 4), shown.topRight() + QPoint(-4, 4),
                                    shown.bottomLeft() + QPoint(4, -4), shown.bottomRight() + QPoint(-4, -4)}) {
            QWidget *top = view.childAt(corner);
            QVERIFY2(top && (top == palette || palette->isAncestorOf(top)),
                     qPrintable(top ? top->metaObject()->className() : "nothing"));
        }

        QTest::keyClicks(palette->searchField(), QStringLiteral("debug console"));
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        QTRY_VERIFY(!workspace->palette());
        QVERIFY(logger.isVisible());
        auto *console = view.findChild<QWidget *>(QStringLiteral("ConsolePanelView"));
        QTRY_VERIFY(console && console->isVisible() && console->height() > 0);
        QVERIFY(workspace->isVisible());
        test::settleLayouts();
        apptest::shoot(view, QStringLiteral("cluster-console-%1x%2").arg(size.width()).arg(size.height()));

        // Over the lower workspace the console leaves in a low window, the result list is
        // shortened: nothing of the palette runs past its edges or under its footer.
        view.resize(size.width(), 560);
        test::settleLayouts();
        workspace->togglePalette();
        palette = workspace->palette();
        QVERIFY(palette);
        test::settleLayouts();
        apptest::shoot(view, QStringLiteral("cluster-console-palette-%1x%2").arg(size.width()).arg(size.height()));
        const QRect lower(workspace->mapTo(&view, QPoint(0, 0)), workspace->size());
        QVERIFY(lower.contains(QRect(palette->mapTo(&view, QPoint(0, 0)), palette->size())));
        auto *footer = palette->findChild<QWidget *>(QStringLiteral("K8sPaletteFooter"));
        QVERIFY(footer && palette->rect().contains(footer->geometry()));
        QVERIFY2(palette->list()->geometry().bottom() < footer->geometry().top(),
                 qPrintable(QStringLiteral("list ends %1, footer starts %2")
                                .arg(palette->list()->geometry().bottom())
                                .arg(footer->geometry().top())));
    }
    // The drawer open on a pod's logs with the inspector open: the column, beside the workspace
    // or over it, leaves the drawer's toolbar whole and uncovered, and the overview's cards above
    // the drawer keep apart.
    void drawerStaysUncoveredByTheInspector_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000x650") << QSize(1000, 650);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }

    void drawerStaysUncoveredByTheInspector()
    {
        QFETCH(QSize, size);
        SeededClusterWindow window(20, size);
        apptest::ClusterWithPods &seeded = window.seeded;
        ContentView &view = window.view;
        view.appState().activateKubernetesCluster(seeded.cluster.id, K8sResource::pods);
        KubernetesClusterWorkspaceView *workspace = nullptr;
        QTRY_VERIFY((workspace = view.findChild<KubernetesClusterWorkspaceView *>()) && workspace->isVisible());
        const auto closeDrawer = qScopeGuard([&] { seeded.store.setDrawerOpen(false); });
        workspace->openInInspector(K8sResource::pods, QStringLiteral("uid-010"));
        KubernetesInspectorContainer *column = nullptr;
        QTRY_VERIFY((column = view.findChild<KubernetesInspectorContainer *>()) && column->isVisible()
                    && !column->showsEmptyState());
        seeded.store.setDrawerOpen(true);
        QTRY_VERIFY(workspace->drawer());
        workspace->drawer()->selectTab(K8sDrawerTab::logs);
        QTest::qWait(600); // the column's slide and the drawer's spring
        test::settleLayouts();
        apptest::shoot(view, QStringLiteral("cluster-inspector-logs-%1x%2").arg(size.width()).arg(size.height()));

        auto *toolbar = workspace->drawer()->logsPanel()->findChild<QWidget *>(QStringLiteral("K8sLogsToolbar"));
        QVERIFY(toolbar && toolbar->isVisible());
        QCOMPARE(test::clippedWidgets(*toolbar), QStringList());
        QCOMPARE(test::widgetsPastRightEdge(*toolbar), QStringList());
        // Each control shows at its corners: nothing of the window lies over it.
        for (QWidget *control : toolbar->findChildren<QWidget *>()) {
            if (!control->isVisibleTo(toolbar)
                || !(qobject_cast<QAbstractButton *>(control) || qobject_cast<QLabel *>(control)))
                continue;
            const QRect shown(control->mapTo(&view, QPoint(0, 0)), control->size());
            for (const QPoint corner : {shown.topLeft(), shown.topRight(), shown.bottomRight(), shown.bottomLeft()}) {
                QWidget *top = view.childAt(corner);
                QVERIFY2(top && (top == control || control->isAncestorOf(top) || top->isAncestorOf(control)),
                         qPrintable(control->objectName() + QLatin1Char(' ') + control->metaObject()->className()
                                    + QStringLiteral(" under ") + (top ? top->metaObject()->className() : "nothing")));
            }
        }

        // The overview above the open drawer: its cards never lie over one another.
        workspace->state().select(K8sResource::overview);
        QTRY_VERIFY(workspace->currentPage() && workspace->currentPage()->objectName() == "K8sOverviewPage");
        test::settleLayouts();
        apptest::shoot(view, QStringLiteral("cluster-inspector-overview-drawer-%1x%2").arg(size.width()).arg(size.height()));
        const QList<QWidget *> cards = workspace->currentPage()->findChildren<QWidget *>("K8sSummaryCard");
        QVERIFY(!cards.isEmpty());
        for (qsizetype i = 0; i < cards.size(); ++i) {
            QVERIFY(cards[i]->isVisible());
            QCOMPARE(test::clippedWidgets(*cards[i]), QStringList());
            const QRect one(cards[i]->mapTo(&view, QPoint(0, 0)), cards[i]->size());
            for (qsizetype j = i + 1; j < cards.size(); ++j)
                QVERIFY(!one.intersects(QRect(cards[j]->mapTo(&view, QPoint(0, 0)), cards[j]->size())));
        }

        // Escape in the command palette over it all closes the palette and leaves the inspector.
        workspace->togglePalette();
        QTRY_VERIFY(workspace->palette() && workspace->palette()->isVisible());
        QTest::keyClick(workspace->palette()->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(!workspace->palette());
        QVERIFY(column->isVisible() && !column->showsEmptyState());
    }
};

OBRE_TEST(ClusterWorkspaceWidthTest)
#include "ClusterWorkspaceWidthTest.moc"
