#include "TestRegistry.h"
#include "WorkspaceFixture.h"

#include "kubernetes/models/Job.h"
#include "kubernetes/ui/K8sKindPage.h"
#include "kubernetes/ui/K8sOperationsToast.h"
#include "kubernetes/ui/K8sResourceTableView.h"
#include "kubernetes/ui/K8sRowMenuView.h"
#include "model/ui/TypedConfirmationDialog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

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

        QCoro::Task<K8sActionResult> deleting =
            actions.service.deleteObject({cluster, QStringLiteral("Pod"), QStringLiteral("default"),
                                          QStringLiteral("debug-shell")});
        QTRY_VERIFY_WITH_TIMEOUT(shownTypedDialog(), hang);
        TypedConfirmationDialog *dialog = shownTypedDialog();
        QTest::keyClicks(dialog->field(), QStringLiteral("prod"));
        QVERIFY(!dialog->confirmButton()->isEnabled());
        dialog->field()->clear();
        QTest::keyClicks(dialog->field(), QStringLiteral("PROD"));
        QVERIFY(dialog->confirmButton()->isEnabled());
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
    // opens is the right click's.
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
        saveShot(view, QStringLiteral("operations-toast-drain"));
        QVERIFY(QCoro::waitFor(std::move(draining)));
        QCOMPARE(view.operationsToast()->shownLines().first(), QStringLiteral("Done Drain Node node-a — node-a"));
    }
};

OBRE_TEST(RowMenusViewTest)
#include "RowMenusViewTest.moc"
