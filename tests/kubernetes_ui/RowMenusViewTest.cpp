#include "TestRegistry.h"
#include "WorkspaceFixture.h"

#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sOperationsToast.h"

#include <QPointer>
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sRowHover.h"
#include "kubernetes/ui/workspace/K8sRowMenuView.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "model/ui/TypedConfirmationDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace obre;
using namespace obre::test;

namespace {

TypedConfirmationDialog *shownTypedDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<TypedConfirmationDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The menu of a row as the user sees it, saved for a person to look at.
void shootMenu(const QList<K8sMenuDef> &entries, const QString &name)
{
    QMenu menu;
    fillRowMenu(menu, entries);
    menu.popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    saveShot(menu, name);
    menu.close();
}

} // namespace

// The row menus in the workspace: the "…" button and the right click share one list, the
// typed confirmation and the PROD gate as the user meets them, and the operations toast.
class RowMenusViewTest : public QObject {
    Q_OBJECT
private slots:
    // A PROD deletion: the typed dialog accepts only the exact word, then the gate asks; a
    // refused gate or a cancelled dialog sends nothing.
    void typedConfirmationThenGate()
    {
        ServedCluster served;
        WorkspaceFixture f(EnvironmentID::prod);
        FixtureActions actions(f.store, [&] { return served.client.get(); }, nullptr, askK8sConfirmation);
        const QUuid cluster = f.record.id;

        const K8sActionTarget pod{cluster, QStringLiteral("Pod"), QStringLiteral("default"), QStringLiteral("debug-shell")};
        // The wrong word sends nothing and says so.
        QCoro::Task<K8sActionResult> wrong = actions.service.deleteObject(pod);
        QTRY_VERIFY_WITH_TIMEOUT(shownTypedDialog(), hang);
        QTest::keyClicks(shownTypedDialog()->field(), QStringLiteral("prod"));
        // The notice is modal: answer it as it shows.
        QString notice;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                notice = box->text() + '|' + box->informativeText();
                box->buttons().first()->click();
            }
        });
        answer.start();
        QTest::mouseClick(shownTypedDialog()->confirmButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(std::move(wrong)).error().kind, K8sActionError::Kind::notConfirmed);
        QTRY_COMPARE_WITH_TIMEOUT(notice, QString("Incorrect confirmation|You must type \"PROD\" exactly. No action was taken."),
                                  hang);
        answer.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), hang);
        QCOMPARE(served.server.writes.size(), 0);

        QCoro::Task<K8sActionResult> deleting = actions.service.deleteObject(pod);
        QTRY_VERIFY_WITH_TIMEOUT(shownTypedDialog(), hang);
        TypedConfirmationDialog *dialog = shownTypedDialog();
        QTest::keyClicks(dialog->field(), QStringLiteral("PROD"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        const K8sActionResult deleted = QCoro::waitFor(std::move(deleting));
        QVERIFY2(deleted, qPrintable(deleted ? QString() : deleted.error().description()));
        QCOMPARE(actions.gate.reasons,
                 QStringList{QStringLiteral("Delete Pod 'default/debug-shell' on PROD cluster 'prod'")});
        QCOMPARE(served.server.writes.size(), 1);

        actions.gate.result = LocalAuthResult::Cancelled;
        QCoro::Task<K8sActionResult> evicting =
            actions.service.evictPod(cluster, QStringLiteral("shop"), QStringLiteral("db-0"));
        QTRY_VERIFY_WITH_TIMEOUT(shownTypedDialog(), hang);
        QTest::keyClicks(shownTypedDialog()->field(), QStringLiteral("PROD"));
        QTest::mouseClick(shownTypedDialog()->confirmButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(std::move(evicting)).error().kind, K8sActionError::Kind::prodDenied);

        QCoro::Task<K8sActionResult> draining = actions.service.drain(cluster, QStringLiteral("node-a"));
        QTRY_VERIFY_WITH_TIMEOUT(shownTypedDialog(), hang);
        QTest::mouseClick(shownTypedDialog()->cancelButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(std::move(draining)).error().kind, K8sActionError::Kind::notConfirmed);
        QCOMPARE(served.server.writes.size(), 1);
    }

    // The question names the object in full, in the plain and in the typed dialog alike: the
    // label holding it is as wide as its text (or wraps it whole) and the window as its title.
    void deleteQuestionIsShownWhole_data()
    {
        QTest::addColumn<EnvironmentID>("environment");
        QTest::newRow("plain") << EnvironmentID::dev;
        QTest::newRow("typed") << EnvironmentID::prod;
    }
    void deleteQuestionIsShownWhole()
    {
        QFETCH(EnvironmentID, environment);
        ServedCluster served;
        WorkspaceFixture f(environment);
        FixtureActions actions(f.store, [&] { return served.client.get(); }, nullptr, askK8sConfirmation);
        QCoro::Task<K8sActionResult> deleting = actions.service.deleteObject(
            {f.record.id, QStringLiteral("Deployment"), QStringLiteral("shop"), QStringLiteral("api")});
        const QString question = QStringLiteral("Delete Deployment \"api\"?");
        QDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = [] {
                                     for (QWidget *widget : QApplication::topLevelWidgets())
                                         if (auto *shown = qobject_cast<QDialog *>(widget); shown && shown->isVisible())
                                             return shown;
                                     return static_cast<QDialog *>(nullptr);
                                 }()),
                                 hang);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QLabel *headline = nullptr;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->text() == question)
                headline = label;
        QVERIFY(headline);
        const QFontMetrics metrics(headline->font());
        QVERIFY2(headline->contentsRect().width() >= metrics.horizontalAdvance(question),
                 qPrintable(QStringLiteral("%1 < %2").arg(headline->contentsRect().width())
                                .arg(metrics.horizontalAdvance(question))));
        QCOMPARE(dialog->windowTitle(), question);
        // Room for the title beside a window manager's buttons.
        QVERIFY(dialog->width() >= QFontMetrics(dialog->font()).horizontalAdvance(question) + 160);
        saveShot(*dialog, QStringLiteral("delete-question-") + QString::fromLatin1(QTest::currentDataTag()));
        dialog->reject();
        QCOMPARE(QCoro::waitFor(std::move(deleting)).error().kind, K8sActionError::Kind::notConfirmed);
    }

    // A click on a row's "…" asks for that row's menu and does not open the row; the menu it
    // opens is the right click's. The rest of the strip around the button belongs to the row.
    void ellipsisOpensTheRowMenu()
    {
        WorkspaceFixture f;
        KubernetesClusterWorkspaceView &view = f.open();
        view.show();
        K8sKindPage *page = view.kindPage(K8sResource::nodes);
        QVERIFY(page);
        view.state().select(K8sResource::nodes);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *ellipsis = page->table()->findChild<K8sRowEllipsis *>();
        QVERIFY(ellipsis);
        QSignalSpy asked(ellipsis, &K8sRowEllipsis::menuRequested);
        QSignalSpy opened(page->table(), &K8sResourceTableView::rowActivated);
        QVERIFY(ellipsis->geometry().left() > page->table()->viewport()->geometry().right()); // beside the rows
        QTest::mouseMove(ellipsis, ellipsis->buttonRect(1).center());
        QTRY_COMPARE(ellipsis->hoveredRow(), 1);
        QCOMPARE(ellipsis->buttonRect(1).size(), QSize(22, 22));
        saveShot(view, QStringLiteral("row-ellipsis-hovered"));
        // Answer the menu it opens at once, so the click does not wait for a person.
        QTimer::singleShot(0, [] {
            if (QWidget *menu = QApplication::activePopupWidget())
                menu->close();
        });
        QTest::mouseClick(ellipsis, Qt::LeftButton, {}, ellipsis->buttonRect(1).center());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toInt(), 1);
        QCOMPARE(opened.size(), 0);
        const QString uid = page->table()->uidAt(1);
        QCOMPARE(view.rowMenu(K8sResource::nodes, uid).first().title, QStringLiteral("Show Details"));

        // Beside the button (its trailing padding, the band above it) the strip is the row's:
        // a click there opens the row as a click on its cells does.
        const QRect button = ellipsis->buttonRect(1);
        for (const QPoint at : {QPoint(button.right() + 4, button.center().y()), QPoint(button.center().x(), button.top() - 3)}) {
            opened.clear();
            QTest::mouseClick(ellipsis, Qt::LeftButton, {}, at);
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened.first().first().toString(), uid);
        }
        QCOMPARE(asked.size(), 1);
    }

    // A right click on a row opens the row's own entries in their order, separators included,
    // with destructive entries as plain items; the chosen item runs once. A right click where
    // no row is opens nothing.
    void rightClickOpensTheRowsEntries()
    {
        WorkspaceFixture f;
        KubernetesClusterWorkspaceView &view = f.open();
        view.state().select(K8sResource::deployments);
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        K8sKindPage *page = view.kindPage(K8sResource::deployments);
        QVERIFY(page);
        K8sResourceTableView &table = *page->table();
        QTRY_VERIFY(table.model()->rowCount() > 0);
        const QString uid = table.uidAt(0);
        const QList<K8sMenuDef> entries = view.rowMenu(K8sResource::deployments, uid);
        QVERIFY(!entries.isEmpty());
        QString name;
        for (const kube::Deployment &deployment : f.store.state(f.record.id).list<kube::Deployment>())
            if (deployment.id() == uid)
                name = kube::nameOrEmpty(deployment.metadata);
        QVERIFY(!name.isEmpty());

        const auto rightClick = [&table](const QPoint &at) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, table.viewport()->mapToGlobal(at));
            QApplication::sendEvent(table.viewport(), &event);
        };
        QStringList shown;
        bool plain = true;
        QString menuName;
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            menuName = menu->objectName();
            QAction *copyName = nullptr;
            for (QAction *action : menu->actions()) {
                shown << (action->isSeparator() ? QStringLiteral("—") : action->text());
                plain = plain && action->icon().isNull();
                if (action->text() == QStringLiteral("Copy Name"))
                    copyName = action;
            }
            if (copyName)
                menu->setActiveAction(copyName);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        rightClick(table.visualRect(table.model()->index(0, 1)).center());
        QCOMPARE(menuName, QStringLiteral("K8sRowContextMenu"));
        QStringList expected;
        for (const K8sMenuDef &entry : entries)
            expected << (entry.kind == K8sMenuDef::Kind::separator ? QStringLiteral("—") : entry.title);
        QCOMPARE(shown, expected);
        QCOMPARE(entries.last().kind, K8sMenuDef::Kind::destructive);
        QVERIFY2(plain, "a right-click menu item carries a mark");
        QCOMPARE(QApplication::clipboard()->text(), name);

        // Below the last row nothing is registered: no menu.
        const QPoint below(10, table.visualRect(table.model()->index(table.model()->rowCount() - 1, 0)).bottom() + 20);
        QVERIFY(below.y() < table.viewport()->height());
        rightClick(below);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // The row under the pointer and the selected row fill the whole row, cells and "…" strip
    // alike, from one hovered row: moving from a cell into the strip of its row keeps that row,
    // moving on takes the next, and never do two rows show the hover. The selection is the
    // view's own and wins over the hover.
    void hoverAndSelectionFills()
    {
        WorkspaceFixture f;
        KubernetesClusterWorkspaceView &view = f.open();
        view.resize(1000, 650);
        view.show();
        view.state().select(K8sResource::pods);
        K8sKindPage *page = view.kindPage(K8sResource::pods);
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        K8sResourceTableView &table = *page->table();
        auto *ellipsis = table.findChild<K8sRowEllipsis *>();
        QVERIFY(ellipsis);
        const int rows = table.model()->rowCount();
        QVERIFY(rows >= 3);
        const auto line = [&](int row) { return table.visualRect(table.model()->index(row, 1)); };
        // Each row's colour beside the text of its cell and beside the "…" button.
        const auto fills = [&] {
            const QImage cells = table.viewport()->grab().toImage();
            const QImage strip = ellipsis->grab().toImage();
            QList<QPair<QRgb, QRgb>> seen;
            for (int row = 0; row < rows; ++row) {
                const QRect at = line(row);
                seen.append({cells.pixel(at.left() + 2, at.top() + 2) & 0xFFFFFF,
                             strip.pixel(ellipsis->width() - 2, at.top() + 2) & 0xFFFFFF});
            }
            return seen;
        };
        const auto expectHovered = [&](int hovered, int selected) {
            QTRY_VERIFY(!table.isFillMoving());
            QCOMPARE(table.rowHover().row(), hovered);
            QCOMPARE(ellipsis->hoveredRow(), hovered);
            const auto seen = fills();
            for (int row = 0; row < rows; ++row) {
                const QRgb want = row == selected ? 0x444444 : row == hovered ? 0x2E2E2E
                                                    : row % 2 == 0          ? 0x252525
                                                                            : 0x1E1E1E;
                QCOMPARE(seen.at(row).first, want);
                QCOMPARE(seen.at(row).second, want);
            }
        };
        QTest::mouseMove(table.viewport(), line(0).center());
        QTRY_COMPARE(table.rowHover().row(), 0);
        expectHovered(0, -1);
        QSignalSpy changes(&table.rowHover(), &K8sRowHover::rowChanged);
        // Across the edge between the last cell and the strip, in the middle of row 0.
        const int y0 = line(0).center().y();
        QTest::mouseMove(table.viewport(), QPoint(table.viewport()->width() - 1, y0));
        QTest::mouseMove(ellipsis, QPoint(ellipsis->width() - 3, y0));
        QCoreApplication::processEvents();
        expectHovered(0, -1);
        QTest::mouseMove(ellipsis, QPoint(ellipsis->width() - 3, line(1).center().y()));
        QTRY_COMPARE(table.rowHover().row(), 1);
        expectHovered(1, -1);
        saveShot(view, QStringLiteral("row-hovered-strip"));
        // Back into the cells of the next row: the strip lets go of its row as the cells take theirs.
        QTest::mouseMove(table.viewport(), QPoint(table.viewport()->width() - 1, line(2).center().y()));
        QTRY_COMPARE(table.rowHover().row(), 2);
        // The fill eases over from the row it left rather than jumping.
        QVERIFY(table.isFillMoving());
        QVERIFY(table.rowFill(2).rgb() != QColor(0x2E2E2E).rgb());
        expectHovered(2, -1);
        // Row 0 held from the cell into the strip, then 1 and 2, never a moment without a row.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).first().toInt(), 1);
        QCOMPARE(changes.at(1).first().toInt(), 2);

        table.selectionModel()->select(table.model()->index(2, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The selection's fill comes in over the hover's, not at once.
        QVERIFY(table.selectionFade().isRunning());
        QCOMPARE(table.rowFill(2).rgb(), QColor(0x2E2E2E).rgb());
        QCoreApplication::processEvents();
        QVERIFY(table.selectionModel()->isRowSelected(2, {}));
        expectHovered(2, 2);
        QTest::mouseMove(table.viewport(), line(1).center());
        QTRY_COMPARE(table.rowHover().row(), 1);
        expectHovered(1, 2);
        saveShot(view, QStringLiteral("row-hovered-and-selected"));
        // Out of the table from the strip: no row keeps the hover, the selection stays.
        QTest::mouseMove(ellipsis, QPoint(ellipsis->width() - 3, line(0).center().y()));
        QTRY_COMPARE(table.rowHover().row(), 0);
        QTest::mouseMove(table.horizontalHeader(), table.horizontalHeader()->rect().center());
        QTRY_COMPARE(table.rowHover().row(), -1);
        expectHovered(-1, 2);
    }

    // The menus of a workload, a job, a node and a service, for a person to look at.
    void menuPictures()
    {
        WorkspaceFixture f;
        KubernetesClusterWorkspaceView &view = f.open();
        const auto &state = f.store.state(f.record.id);
        shootMenu(view.rowMenu(K8sResource::deployments, state.list<kube::Deployment>().begin()->id()),
                  QStringLiteral("row-menu-deployment"));
        shootMenu(view.rowMenu(K8sResource::nodes, state.list<kube::Node>().begin()->id()),
                  QStringLiteral("row-menu-node"));
        shootMenu(view.rowMenu(K8sResource::services, state.list<kube::Service>().begin()->id()),
                  QStringLiteral("row-menu-service"));
        kube::Job job;
        job.metadata = kube::ObjectMeta{};
        job.metadata->name = QStringLiteral("nightly-report-29110");
        job.metadata->namespaceName = QStringLiteral("shop");
        shootMenu(jobRowMenu(job, {}), QStringLiteral("row-menu-job"));
    }

    // The toast while a node drains: the drain runs among other operations.
    void toastDuringDrain()
    {
        ServedCluster served;
        WorkspaceFixture f;
        K8sOperations operations;
        FixtureActions actions(f.store, [&] { return served.client.get(); }, &operations);
        auto services = f.services();
        services.operations = &operations;
        services.actions = &actions.service;
        KubernetesClusterWorkspaceView view(f.record.id, services);
        view.resize(1200, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        served.server.blockEvictions = true;
        QVERIFY(!QCoro::waitFor(actions.service.evictPod(f.record.id, QStringLiteral("shop"), QStringLiteral("db-0"))));
        served.server.blockEvictions = false;
        QVERIFY(QCoro::waitFor(actions.service.cordon(f.record.id, QStringLiteral("node-b"))));
        QCoro::Task<K8sActionResult> draining = actions.service.drain(f.record.id, QStringLiteral("node-a"));
        QCOMPARE(operations.operations().first().status, K8sOperation::Status::running);
        QCOMPARE(view.operationsToast()->shownLines().first(), QStringLiteral("Running Drain Node node-a — node-a"));
        QTRY_VERIFY(view.operationsToast()->card(operations.operations().first().id)->appearance() == 1.0);
        saveShot(view, QStringLiteral("operations-toast-drain"));
        // With no create button on the page the toast takes the page's bottom-trailing corner:
        // its own padding is all the room between the cards and the edges.
        QVERIFY(view.createButton()->isHidden());
        const QWidget *pages = view.findChild<QWidget *>(QStringLiteral("workspacePages"));
        QVERIFY(pages);
        QTRY_COMPARE(view.operationsToast()->geometry().bottomRight(),
                     QRect(pages->mapTo(&view, QPoint(0, 0)), pages->size()).bottomRight());
        QVERIFY(QCoro::waitFor(std::move(draining)));
        QCOMPARE(view.operationsToast()->shownLines().first(), QStringLiteral("Done Drain Node node-a — node-a"));
    }

    // One card per operation, kept by its id: it comes in from the trailing edge while the
    // toast shows, changes its look in place, and goes back out before it is removed.
    void toastCardsComeAndGo()
    {
        K8sOperations operations;
        QWidget host;
        host.resize(600, 400);
        auto *toast = new K8sOperationsToast(operations, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!toast->isVisible());
        const QUuid first = operations.begin(QStringLiteral("Delete Pod a"), QStringLiteral("Pod"), QStringLiteral("a"));
        QVERIFY(toast->isVisible());
        QPointer<K8sOperationCard> card = toast->card(first);
        QVERIFY(card);
        QCOMPARE(card->appearance(), 1.0); // the toast itself appeared with it
        const QUuid second = operations.begin(QStringLiteral("Delete Pod b"), QStringLiteral("Pod"), QStringLiteral("b"));
        K8sOperationCard *entering = toast->card(second);
        QVERIFY(entering && entering->appearance() < 0.5);
        QVERIFY(entering->height() < card->height());
        QTRY_COMPARE(entering->appearance(), 1.0);
        QCOMPARE(entering->height(), card->height());
        QCOMPARE(toast->shownLines(), (QStringList{QStringLiteral("Running Delete Pod b — b"),
                                                   QStringLiteral("Running Delete Pod a — a")}));
        // A running operation turns a spinner; a finished one shows its symbol instead.
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("K8sOperationSpinner")));
        operations.finish(first, QStringLiteral("forbidden"));
        QCOMPARE(toast->card(first), card.data());
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("K8sOperationSpinner")));
        operations.remove(first);
        QVERIFY(!toast->card(first));
        QVERIFY(card && card->isLeaving());
        QTRY_VERIFY(!card);
        QVERIFY(toast->isVisible());
        operations.remove(second);
        QVERIFY(toast->isVisible()); // until its last card is out
        QTRY_VERIFY(!toast->isVisible());
    }
};

OBRE_TEST(RowMenusViewTest)
#include "RowMenusViewTest.moc"
