#include "DiagnosticsSettle.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "platform/ui/Motion.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "kubernetes/ui/overview/K8sClusterIssuesPanel.h"
#include "kubernetes/ui/sheets/K8sConnectionDiagnosticsSheet.h"
#include "kubernetes/ui/workspace/K8sCreateButton.h"
#include "kubernetes/ui/drawer/K8sDebugTab.h"
#include "kubernetes/ui/drawer/K8sDrawerPanels.h"
#include "kubernetes/ui/workspace/K8sOperationsToast.h"
#include "kubernetes/ui/sheets/K8sScaleSheet.h"
#include "platform/ui/HairlineRule.h"
#include "platform/ui/ProgressArc.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/workspace/ClusterHealth.h"
#include "kubernetes/workspace/K8sClusterIssueModel.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/CountingLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace obre;
using namespace obre::test;

namespace {

// The workspace over the fixture with a served client, its own operations, issues and
// diagnostics, and the typed confirmations it asked for.
struct SheetsFixture {
    ServedCluster served;
    WorkspaceFixture f;
    K8sOperations operations;
    FixtureActions actions{f.store, [this] { return served.client.get(); }, &operations};
    KubernetesIssueList issues;
    K8sConnectionDiagnostics diagnostics;
    QStringList typed;
    QList<QUuid> reconnects;
    std::function<void(const QUuid &)> onReconnect; // what the reconnect does besides being counted
    K8sDebugLog debugLog;
    std::unique_ptr<KubernetesClusterWorkspaceView> view;

    explicit SheetsFixture(EnvironmentID environment = EnvironmentID::dev)
        : f(environment)
    {
        auto services = f.services();
        services.client = [this](const QUuid &) { return served.client.get(); };
        services.confirmTyped = [this](const QString &title, const QString &, const QString &expected,
                                       std::function<void()> onConfirm) {
            typed << title + QStringLiteral(" / ") + expected;
            if (f.confirmAnswer)
                onConfirm();
        };
        services.operations = &operations;
        services.actions = &actions.service;
        services.issues = &issues;
        services.diagnostics = &diagnostics;
        services.debugLog = &debugLog;
        services.reconnect = [this](const QUuid &id) {
            // The request is already gone when the new attempt starts.
            QVERIFY(!diagnostics.autoPresentClusterId());
            reconnects << id;
            if (onReconnect)
                onReconnect(id);
        };
        view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        view->resize(1200, 760);
    }

    QString deploymentId(const QString &name) const
    {
        for (const kube::Deployment &d : f.store.state(f.record.id).list<kube::Deployment>())
            if (kube::nameOrEmpty(d.metadata) == name)
                return d.id();
        return {};
    }

    void setStatus(ClusterConnectionStatus status, bool refreshed, bool loading = false)
    {
        f.store.updateState(f.record.id, [&](KubernetesClusterRuntimeState &state) {
            state.connectionStatus = status;
            state.isLoading = loading;
            state.lastRefreshed = refreshed ? std::optional(QDateTime::currentDateTimeUtc()) : std::nullopt;
        });
    }
};

KubernetesIssueRef issue(const QUuid &clusterId, const QString &title)
{
    return {title,
            QStringLiteral("kubernetes/prod"),
            clusterId,
            QStringLiteral("warning"),
            title,
            QStringLiteral("Back-off restarting failed container"),
            QStringLiteral("shop/web"),
            {},
            {}};
}

} // namespace

// The scale sheet, the connection diagnostics sheet, the operations toast, the create
// button, the issues panel and the drawer's Events and Port Forwards tabs.
class WorkspaceSheetsTest : public QObject {
    Q_OBJECT
private slots:
    // Stepping stays within 0..100; a start above the range only steps down.
    void scaleStepper()
    {
        auto target = K8sScaleTarget::startingAt(0);
        QVERIFY(!target.canStepDown());
        target.stepDown();
        QCOMPARE(target.replicas, 0);
        QVERIFY(!target.canScale(false));
        target.stepUp();
        QVERIFY(target.canScale(false));
        QVERIFY(!target.canScale(true));
        target = K8sScaleTarget::startingAt(100);
        target.stepUp();
        QCOMPARE(target.replicas, 100);
        target = K8sScaleTarget::startingAt(150);
        QVERIFY(!target.canStepUp());
        target.stepDown();
        QCOMPARE(target.replicas, 149);
        QVERIFY(!target.canStepUp());
        QVERIFY(target.canScale(false));
    }

    // From zero: amber warning (the same words for a stateful set), minus and Scale disabled;
    // one step up enables "Scale to 1" and brings the arrow in, growing as it fades in. Both
    // numbers roll upwards whichever way the target moves.
    void scaleSheetValidates()
    {
        PendingScale pending{QUuid::createUuid(), QStringLiteral("StatefulSet"), QStringLiteral("shop"),
                             QStringLiteral("db"), 0};
        K8sScaleSheet sheet(pending, QUuid::createUuid(), {});
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(!sheet.minusButton()->isEnabled());
        QVERIFY(sheet.zeroWarning()->isVisible());
        QCOMPARE(sheet.zeroWarning()->text(), QStringLiteral("No traffic will be served — deployment scales to zero"));
        QVERIFY(!sheet.scaleButton()->isEnabled());
        QCOMPARE(sheet.scaleButton()->text(), QStringLiteral("Scale to 0"));
        QVERIFY(!sheet.arrow()->isVisible());
        saveShot(sheet, QStringLiteral("scale-sheet-zero"));

        QTest::mouseClick(sheet.plusButton(), Qt::LeftButton);
        QCOMPARE(sheet.target().replicas, 1);
        QVERIFY(!sheet.zeroWarning()->isVisible());
        QVERIFY(sheet.scaleButton()->isEnabled());
        QCOMPARE(sheet.scaleButton()->text(), QStringLiteral("Scale to 1"));
        QCOMPARE(sheet.stepperCount()->value(), 1);
        QVERIFY(sheet.arrow()->isVisible());
        QVERIFY(sheet.arrow()->appearance() < 0.5);
        QVERIFY(sheet.arrow()->drawnScale() < 0.9);
        QTRY_COMPARE_WITH_TIMEOUT(sheet.arrow()->appearance(), 1.0, hang);
        QCOMPARE(sheet.arrow()->drawnScale(), 1.0);
        saveShot(sheet, QStringLiteral("scale-sheet-changed"));

        QTest::mouseClick(sheet.minusButton(), Qt::LeftButton);
        QCOMPARE(sheet.stepperCount()->value(), 0);
        QVERIFY(sheet.stepperCount()->rollsUpward());
        QVERIFY(sheet.targetFigure()->rollsUpward());
        QVERIFY(!sheet.scaleButton()->isEnabled());
        QVERIFY(sheet.arrow()->isVisible()); // leaving
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.arrow()->isVisible(), hang);
        QVERIFY(sheet.zeroWarning()->isVisible());
    }

    // The target stops at 100; a start above it only steps down, and Scale works from 149.
    void scaleSheetStepsWithinTheRange()
    {
        const auto sheetAt = [](qint64 current) {
            return std::make_unique<K8sScaleSheet>(PendingScale{QUuid::createUuid(), QStringLiteral("Deployment"),
                                                                QStringLiteral("shop"), QStringLiteral("web"), current},
                                                   QUuid::createUuid(), K8sScaleSheet::Services{});
        };
        const auto above = sheetAt(150);
        QVERIFY(!above->plusButton()->isEnabled());
        QVERIFY(!above->scaleButton()->isEnabled());
        QTest::mouseClick(above->minusButton(), Qt::LeftButton);
        QCOMPARE(above->scaleButton()->text(), QStringLiteral("Scale to 149"));
        QVERIFY(above->scaleButton()->isEnabled());
        QVERIFY(!above->plusButton()->isEnabled());

        const auto below = sheetAt(99);
        QTest::mouseClick(below->plusButton(), Qt::LeftButton);
        QVERIFY(!below->plusButton()->isEnabled());
        QTest::mouseClick(below->plusButton(), Qt::LeftButton);
        QCOMPARE(below->target().replicas, 100);
    }

    // Each symbol at its own size: tile 15, close 10, stepper 13, zero warning 10, error 11,
    // arrow 11.
    void scaleSheetSymbolSizes()
    {
        K8sScaleSheet sheet({QUuid::createUuid(), QStringLiteral("Deployment"), QStringLiteral("shop"),
                             QStringLiteral("web"), 0},
                            QUuid::createUuid(), {});
        QCOMPARE(sheet.minusButton()->iconSize(), QSize(13, 13));
        QCOMPARE(sheet.plusButton()->iconSize(), QSize(13, 13));
        QCOMPARE(sheet.findChild<QToolButton *>(QStringLiteral("K8sScaleClose"))->iconSize(), QSize(10, 10));
        const auto pixmapSizes = [](QWidget *under) {
            QList<QSizeF> sizes;
            for (const QLabel *label : under->findChildren<QLabel *>())
                if (!label->pixmap().isNull())
                    sizes << label->pixmap().deviceIndependentSize();
            return sizes;
        };
        QVERIFY(pixmapSizes(&sheet).contains(QSizeF(15, 15)));
        QCOMPARE(pixmapSizes(sheet.findChild<QWidget *>(QStringLiteral("K8sScaleZeroBox"))), QList<QSizeF>{QSizeF(10, 10)});
        QCOMPARE(pixmapSizes(sheet.findChild<QWidget *>(QStringLiteral("K8sScaleErrorBox"))), QList<QSizeF>{QSizeF(11, 11)});
        QCOMPARE(sheet.arrow()->width(), 11 + 24);
        // The stepper's count stands between two upright half-point separators 28 high.
        const QList<HairlineRule *> separators = sheet.findChild<QWidget *>(QStringLiteral("K8sScaleStepper"))
                                                      ->findChildren<HairlineRule *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(separators.size(), 2);
        for (const HairlineRule *line : separators) {
            QCOMPARE(line->color(), QColor(0x34, 0x37, 0x3F));
            QCOMPARE(line->maximumSize(), QSize(1, 28));
        }
    }

    // On PROD the typed confirmation comes first; refused, nothing is written. Confirmed, the
    // "/scale" subresource gets the merge patch, the operation is tracked and the sheet goes.
    void scaleOnProdAsksThenWrites()
    {
        SheetsFixture s(EnvironmentID::prod);
        const QString id = s.deploymentId(QStringLiteral("web"));
        const QList<K8sMenuDef> menu = s.view->rowMenu(K8sResource::deployments, id);
        const auto scale = std::find_if(menu.begin(), menu.end(),
                                        [](const K8sMenuDef &e) { return e.title == QStringLiteral("Scale…"); });
        QVERIFY(scale != menu.end());
        scale->handler();
        K8sScaleSheet *sheet = s.view->scaleSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->pending().name, QStringLiteral("web"));
        QCOMPARE(sheet->pending().namespaceName, QStringLiteral("shop"));
        QCOMPARE(sheet->target().replicas, 2);

        QTest::mouseClick(sheet->plusButton(), Qt::LeftButton);
        s.f.confirmAnswer = false;
        sheet->scale();
        QCOMPARE(s.typed.size(), 1);
        QVERIFY(s.typed.first().endsWith(QStringLiteral(" / PROD")));
        QTest::qWait(50);
        QVERIFY(s.served.server.writes.isEmpty());
        QVERIFY(!sheet->isScaling());

        s.f.confirmAnswer = true;
        sheet->scale();
        QTRY_VERIFY_WITH_TIMEOUT(!s.view->scaleSheet(), hang);
        QVERIFY(!s.view->pendingScale());
        const auto &write = s.served.server.writes.first();
        QCOMPARE(write.method, QByteArray("PATCH"));
        QCOMPARE(write.path, QStringLiteral("/apis/apps/v1/namespaces/shop/deployments/web/scale"));
        QCOMPARE(write.contentType, QByteArray("application/merge-patch+json"));
        QCOMPARE(write.body[QStringLiteral("spec")][QStringLiteral("replicas")].toInteger(), 3);
        QCOMPARE(s.operations.operations().first().title, QStringLiteral("Scale Deployment web → 3"));
        QCOMPARE(s.operations.operations().first().status, K8sOperation::Status::succeeded);
        QCOMPARE(s.actions.gate.reasons.size(), 1); // PROD: the gate came after the typed word
    }

    // A failed write keeps the sheet open with the server's reason and the same target; the
    // operation is marked failed. Not on PROD: nothing is typed.
    void scaleFailureStaysOpen()
    {
        SheetsFixture s;
        PendingScale gone{QUuid::createUuid(), QStringLiteral("Deployment"), QStringLiteral("shop"),
                          QStringLiteral("no-such-app"), 1};
        s.view->requestScale(gone);
        K8sScaleSheet *sheet = s.view->scaleSheet();
        // Pictures of the sheet over the workspace, at both window sizes.
        const auto shoot = [&](const QString &name) {
            for (const QSize size : {QSize(1000, 650), QSize(1600, 1000)}) {
                s.view->resize(size);
                s.view->show();
                QTest::qWait(100); // the sheet's layout settles
                QImage picture = s.view->grab().toImage();
                const QPixmap over = sheet->grab();
                QPainter painter(&picture);
                painter.drawPixmap((size.width() - over.width()) / 2, (size.height() - over.height()) / 2, over);
                painter.end();
                saveShot(picture, name + u'-' + QString::number(size.width()));
            }
        };
        QTest::mouseClick(sheet->plusButton(), Qt::LeftButton);
        shoot(QStringLiteral("scale-sheet-over-workspace"));
        sheet->scale();
        shoot(QStringLiteral("scale-sheet-scaling"));
        QVERIFY(s.typed.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isScaling(), hang);
        shoot(QStringLiteral("scale-sheet-failed"));
        QCOMPARE(s.view->scaleSheet(), sheet);
        QVERIFY(!sheet->error().isEmpty());
        QVERIFY(sheet->errorLabel()->isVisibleTo(sheet));
        // The error box stands 16 below the controls, which keep 12 between them.
        const QRect figures = sheet->arrow()->parentWidget()->geometry();
        const QRect stepper = sheet->stepperCount()->parentWidget()->geometry();
        QCOMPARE(stepper.top() - figures.bottom() - 1, 12);
        QCOMPARE(sheet->errorLabel()->parentWidget()->geometry().top() - stepper.bottom() - 1, 16);
        QCOMPARE(sheet->target().replicas, 2);
        QVERIFY(sheet->scaleButton()->isEnabled());
        QCOMPARE(s.operations.operations().first().status, K8sOperation::Status::failed);
        QCOMPARE(s.operations.operations().first().error, sheet->error());

        // A new request replaces the sheet with a fresh one.
        s.view->requestScale(gone);
        QVERIFY(s.view->scaleSheet() != sheet);
        QVERIFY(s.view->scaleSheet()->error().isEmpty());
    }

    // Scaling to zero stops the workload serving: the action service asks first (typed on
    // PROD, and only once), then the PROD gate. Declined, nothing is written.
    void scaleToZeroIsConfirmedAndGated()
    {
        SheetsFixture s(EnvironmentID::prod);
        PendingScale web{QUuid::createUuid(), QStringLiteral("Deployment"), QStringLiteral("shop"),
                         QStringLiteral("web"), 1};
        s.view->requestScale(web);
        K8sScaleSheet *sheet = s.view->scaleSheet();
        QTest::mouseClick(sheet->minusButton(), Qt::LeftButton);
        QCOMPARE(sheet->target().replicas, 0);
        s.actions.confirmAnswer = false;
        sheet->scale();
        QTRY_COMPARE_WITH_TIMEOUT(s.actions.asked.size(), 1, hang);
        QCOMPARE(s.actions.asked.first(), QStringLiteral("Scale Deployment \"web\"? / PROD"));
        QVERIFY(s.typed.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isScaling(), hang);
        QVERIFY(s.served.server.writes.isEmpty());
        QVERIFY(s.actions.gate.reasons.isEmpty());

        s.actions.confirmAnswer = true;
        sheet->scale();
        QTRY_VERIFY_WITH_TIMEOUT(!s.view->scaleSheet(), hang);
        QCOMPARE(s.served.server.writes.first().body[QStringLiteral("spec")][QStringLiteral("replicas")].toInteger(), 0);
        QCOMPARE(s.actions.gate.reasons.size(), 1);
    }

    // Without a connection the sheet says so instead of doing nothing.
    void scaleWhileDisconnectedSaysSo()
    {
        SheetsFixture s;
        PendingScale web{QUuid::createUuid(), QStringLiteral("Deployment"), QStringLiteral("shop"),
                         QStringLiteral("web"), 1};
        K8sScaleSheet sheet(web, s.f.record.id, {[](const QUuid &) { return nullptr; }, false, {}, &s.actions.service});
        sheet.show();
        QTest::mouseClick(sheet.plusButton(), Qt::LeftButton);
        sheet.scale();
        QCOMPARE(sheet.error(), QStringLiteral("The cluster is not connected."));
        QVERIFY(sheet.errorLabel()->isVisible());
        QVERIFY(!sheet.isScaling());
    }

    // The toast takes no input: a click in its padding beside a card, or on a card, reaches
    // the table under it.
    void operationsToastLetsClicksThrough()
    {
        K8sOperations operations;
        QWidget page;
        page.resize(600, 300);
        auto *under = new QPushButton(&page);
        under->setGeometry(page.rect());
        auto *toast = new K8sOperationsToast(operations, &page);
        operations.begin(QStringLiteral("Scale Deployment web → 3"), QStringLiteral("Deployment"),
                         QStringLiteral("web"));
        toast->adjustSize();
        toast->move(page.width() - toast->width(), page.height() - toast->height());
        toast->raise();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(toast->isVisible());
        QCOMPARE(page.childAt(toast->mapTo(&page, QPoint(4, 4))), under);
        QCOMPARE(page.childAt(toast->mapTo(&page, toast->rect().center())), under);
    }

    // A card's lines are cut to one line by the width of their own small type: a title that fits
    // stays whole even where the window's larger type would not fit it; a longer one ends in "…".
    void operationCardCutsOnlyWhatOverflows()
    {
        QFont small = QApplication::font();
        small.setPixelSize(10);
        small.setWeight(QFont::Medium);
        QString fits = QStringLiteral("Rollout restart");
        while (QFontMetrics(small).horizontalAdvance(fits + QStringLiteral(" web")) < 220)
            fits += QStringLiteral(" web");
        QVERIFY(QFontMetrics(QApplication::font()).horizontalAdvance(fits) > 250);
        const QString overflows = fits + fits;
        K8sOperations operations;
        K8sOperationsToast toast(operations);
        operations.begin(overflows, QStringLiteral("Deployment"), QStringLiteral("web"));
        operations.begin(fits, QStringLiteral("Deployment"), QStringLiteral("api"));
        QStringList titles;
        for (const QLabel *label : toast.findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->text() != u"web" && label->text() != u"api")
                titles << label->text();
        QCOMPARE(titles.size(), 2);
        QVERIFY2(titles.contains(fits), qPrintable(titles.join(u" | ")));
        const auto cut = std::find_if(titles.begin(), titles.end(), [&](const QString &t) { return t != fits; });
        QVERIFY(cut->endsWith(QChar(0x2026)) && cut->size() < overflows.size());
    }

    // Newest first, at most five cards of title and target and no controls; a failure shows
    // neither its reason nor anything to press, and leaves after the linger time like a success.
    void operationsToast()
    {
        K8sOperations operations;
        operations.setLingerMs(1000); // long enough for the cards to come in before they leave
        K8sOperationsToast toast(operations);
        QVERIFY(toast.isHidden());
        const QUuid first = operations.begin(QStringLiteral("Scale Deployment web → 3"), QStringLiteral("Deployment"),
                                             QStringLiteral("web"));
        const QUuid second = operations.begin(QStringLiteral("Scale StatefulSet db → 0"),
                                              QStringLiteral("StatefulSet"), QStringLiteral("db"));
        operations.finish(second, QStringLiteral("forbidden: cannot scale"));
        QCOMPARE(toast.shownLines(),
                 (QStringList{QStringLiteral("Failed Scale StatefulSet db → 0 — db"),
                              QStringLiteral("Running Scale Deployment web → 3 — web")}));
        QVERIFY(!toast.isHidden());
        const QList<QWidget *> cards = toast.findChildren<QWidget *>(QStringLiteral("K8sOperationCard"));
        QCOMPARE(cards.size(), 2);
        QVERIFY(toast.card(second)->findChild<QWidget *>(QStringLiteral("K8sOperationCard"))->toolTip().isEmpty());
        QVERIFY(toast.findChildren<QAbstractButton *>().isEmpty());
        const QList<QLabel *> labels = toast.findChildren<QLabel *>();
        QVERIFY(std::none_of(labels.begin(), labels.end(),
                             [](QLabel *l) { return l->text().contains(QStringLiteral("forbidden")); }));
        operations.finish(first);
        QCOMPARE(toast.shownLines().last(), QStringLiteral("Done Scale Deployment web → 3 — web"));
        QTRY_VERIFY_WITH_TIMEOUT(toast.card(second)->appearance() == 1.0, hang);
        // The outline is half a point inside the card's edge: the edge pixel takes part of the
        // line over part of the ground, the pixel inside it the ground alone.
        const QImage face =
            toast.card(second)->findChild<QWidget *>(QStringLiteral("K8sOperationCard"))->grab().toImage();
        const QColor edge = face.pixelColor(0, face.height() / 2);
        const QColor inside = face.pixelColor(3, face.height() / 2);
        QVERIFY2(edge.alpha() < 230 && edge.alpha() > 100, qPrintable(QString::number(edge.alpha())));
        QVERIFY2(inside.red() == 0x19 && qAbs(inside.alpha() - 242) <= 4, qPrintable(inside.name(QColor::HexArgb)));
        saveShot(toast, QStringLiteral("operations-toast"));
        QTRY_COMPARE_WITH_TIMEOUT(toast.shownLines().size(), 0, hang); // the failure and the success left
        QTRY_VERIFY_WITH_TIMEOUT(toast.isHidden(), hang);
        for (int i = 0; i < 6; ++i)
            operations.begin(QStringLiteral("op %1").arg(i), QStringLiteral("Pod"), QStringLiteral("p%1").arg(i));
        QCOMPARE(toast.shownLines().size(), K8sOperationsToast::maxShown);
        QCOMPARE(toast.shownLines().first(), QStringLiteral("Running op 5 — p5"));
        QCOMPARE(toast.shownLines().last(), QStringLiteral("Running op 1 — p1"));
        // The newest gone, the sixth comes into view at the bottom.
        operations.remove(operations.operations().first().id);
        QCOMPARE(toast.shownLines().size(), K8sOperationsToast::maxShown);
        QCOMPARE(toast.shownLines().last(), QStringLiteral("Running op 0 — p0"));
        for (const K8sOperation &operation : QList(operations.operations()))
            operations.remove(operation.id);
        QTRY_VERIFY_WITH_TIMEOUT(toast.isHidden(), hang); // once the last card is out
    }

    void healthState_data()
    {
        using K = ClusterConnectionStatus::Kind;
        using S = ClusterHealthPanelState;
        QTest::addColumn<ClusterConnectionStatus>("status");
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("issues");
        QTest::addColumn<S>("state");
        const auto of = [](K kind) { return ClusterConnectionStatus::of(kind); };
        QTest::newRow("healthy") << of(K::connected) << true << false << 0 << S::noIssues;
        QTest::newRow("issues") << of(K::connected) << true << false << 2 << S::issuesListed;
        QTest::newRow("metrics unavailable") << of(K::metricsUnavailable) << true << false << 1 << S::issuesListed;
        QTest::newRow("first scan running") << of(K::connected) << false << true << 3 << S::evaluating;
        QTest::newRow("no scan") << of(K::connected) << false << false << 0 << S::healthUnknown;
        QTest::newRow("unknown loading") << of(K::unknown) << false << true << 0 << S::evaluating;
        QTest::newRow("unknown idle") << of(K::unknown) << true << false << 2 << S::healthUnknown;
        QTest::newRow("connecting") << of(K::connecting) << true << false << 2 << S::evaluating;
        QTest::newRow("unauthorized") << of(K::unauthorized) << true << false << 2 << S::authenticationFailed;
        QTest::newRow("TLS") << ClusterConnectionStatus::unreachable(QStringLiteral("x509: TLS handshake")) << true
                             << false << 2 << S::tlsFailure;
        QTest::newRow("Tls") << ClusterConnectionStatus::unreachable(QStringLiteral("bad Tls")) << false << false << 0
                             << S::tlsFailure;
        QTest::newRow("refused") << ClusterConnectionStatus::unreachable(QStringLiteral("connection refused")) << true
                                 << false << 2 << S::clusterUnreachable;
    }
    void healthState()
    {
        QFETCH(ClusterConnectionStatus, status);
        QFETCH(bool, refreshed);
        QFETCH(bool, loading);
        QFETCH(int, issues);
        QFETCH(ClusterHealthPanelState, state);
        KubernetesClusterRuntimeState cluster;
        cluster.connectionStatus = status;
        cluster.isLoading = loading;
        if (refreshed)
            cluster.lastRefreshed = QDateTime::currentDateTimeUtc();
        QCOMPARE(clusterHealthState(issues, cluster), state);
        const auto card = clusterHealthCard(state);
        QCOMPARE(card.has_value(),
                 state != ClusterHealthPanelState::issuesListed && state != ClusterHealthPanelState::evaluating);
        if (!card)
            return;
        QCOMPARE(card->showsDiagnostics, state != ClusterHealthPanelState::noIssues);
        using S = ClusterHealthPanelState;
        const QHash<S, QStringList> shown{
            {S::noIssues, {"checkmark.circle.fill", "#34c759", "No Issues Detected", "All resources are healthy."}},
            {S::clusterUnreachable,
             {"wifi.slash", "#f87171", "Cluster unreachable",
              "No health data available — OBRE can't reach the Kubernetes API, so cluster health cannot be "
              "evaluated."}},
            {S::authenticationFailed,
             {"lock.trianglebadge.exclamationmark", "#f87171", "Cluster authentication failed",
              "Unable to query the Kubernetes API. Cluster health cannot be evaluated until authentication "
              "succeeds."}},
            {S::tlsFailure,
             {"exclamationmark.shield.fill", "#f59e0b", "Cluster health evaluation unavailable",
              "TLS validation failed — OBRE can't establish a trusted connection to the API, so health cannot be "
              "evaluated."}},
            {S::healthUnknown,
             {"questionmark.circle", "#a0a0a0", "Cluster health unknown",
              "No health data available yet. A resource scan has not completed for this cluster."}}};
        QCOMPARE((QStringList{card->symbol, card->color.name(), card->title, card->message}), shown.value(state));
    }

    // The panel lists only this cluster's issues, in the detector's order, follows the list and
    // the cluster's state, and its "View diagnostics" opens the connection diagnostics.
    void issuesPanel()
    {
        SheetsFixture s;
        const QUuid other = QUuid::createUuid();
        s.issues.setIssues({issue(s.f.record.id, QStringLiteral("CrashLoopBackOff web")),
                            issue(other, QStringLiteral("Other")),
                            issue(s.f.record.id, QStringLiteral("ImagePullBackOff cart"))});
        s.setStatus(ClusterConnectionStatus::connected(QStringLiteral("v1.29")), true);
        s.view->state().select(K8sResource::issues);
        auto *panel = qobject_cast<K8sClusterIssuesPanel *>(s.view->currentPage());
        QVERIFY(panel);
        QCOMPARE(panel->panelState(), ClusterHealthPanelState::issuesListed);
        QCOMPARE(panel->listedTitles(),
                 (QStringList{QStringLiteral("CrashLoopBackOff web"), QStringLiteral("ImagePullBackOff cart")}));
        QCOMPARE(s.view->state().issueCount(), 2);
        s.view->show();
        saveShot(*s.view, QStringLiteral("issues-listed"));
        // A card shows the title and message only: naming the target changes nothing drawn.
        const auto firstCard = [&] {
            const QRect card = panel->list()->visualRect(panel->list()->model()->index(0, 0));
            return panel->list()->viewport()->grab(card).toImage();
        };
        QTRY_VERIFY(panel->list()->isVisible());
        const QImage named = firstCard();
        // With a one-line message the title and message sit centred in the card, beside the
        // icon: the light text's rows are as far from the top as from the bottom.
        int textTop = -1;
        int textBottom = -1;
        for (int y = 0; y < named.height(); ++y)
            for (int x = 30; x < named.width() - 20; ++x)
                if (qGray(named.pixel(x, y)) > 120) {
                    textTop = textTop < 0 ? y : textTop;
                    textBottom = y;
                    break;
                }
        QVERIFY(textTop > 0);
        QVERIFY2(std::abs(textTop - (named.height() - 1 - textBottom)) <= 3,
                 qPrintable(QStringLiteral("text rows %1-%2 of %3").arg(textTop).arg(textBottom).arg(named.height())));
        KubernetesIssueRef unnamed = issue(s.f.record.id, QStringLiteral("CrashLoopBackOff web"));
        unnamed.targetName.clear();
        s.issues.setIssues({unnamed, issue(s.f.record.id, QStringLiteral("ImagePullBackOff cart"))});
        QVERIFY(!named.isNull());
        QCOMPARE(firstCard(), named);

        s.issues.setIssues({issue(other, QStringLiteral("Other"))});
        QCOMPARE(panel->panelState(), ClusterHealthPanelState::noIssues);
        QVERIFY(!panel->diagnosticsButton());
        saveShot(*s.view, QStringLiteral("issues-none"));

        s.setStatus(ClusterConnectionStatus::unreachable(QStringLiteral("TLS handshake failed")), true);
        QCOMPARE(panel->panelState(), ClusterHealthPanelState::tlsFailure);
        QVERIFY(panel->diagnosticsButton());
        saveShot(*s.view, QStringLiteral("issues-tls"));
        {
            // "stethoscope" at 10 points, 5 from the words, 12 in from the sides and 6 from the ends.
            QPushButton *button = panel->diagnosticsButton();
            QTRY_VERIFY(button->isVisible());
            auto *symbol = button->findChild<QLabel *>(QStringLiteral("K8sDiagnosticsSymbol"));
            QLabel *words = nullptr;
            for (QLabel *label : button->findChildren<QLabel *>())
                if (label->text() == QStringLiteral("View diagnostics"))
                    words = label;
            QVERIFY(symbol && words);
            QCOMPARE(symbol->size(), QSize(10, 10));
            QCOMPARE(symbol->x(), 12);
            QCOMPARE(words->x() - symbol->geometry().right() - 1, 5);
            QCOMPARE(button->width() - words->geometry().right() - 1, 12);
            QCOMPARE(button->height(), words->height() + 12);
        }
        QVERIFY(!s.view->diagnosticsSheet());
        QTest::mouseClick(panel->diagnosticsButton(), Qt::LeftButton);
        QCOMPARE(s.diagnostics.autoPresentClusterId(), s.f.record.id);
        QVERIFY(s.view->diagnosticsSheet());
        s.view->diagnosticsSheet()->reject();

        // While the cluster connects, a small spinner turns above "Evaluating cluster health…".
        s.setStatus(ClusterConnectionStatus::of(ClusterConnectionStatus::Kind::connecting), false, true);
        QCOMPARE(panel->panelState(), ClusterHealthPanelState::evaluating);
        auto *spinner = panel->findChild<ProgressArc *>(QStringLiteral("K8sHealthEvaluatingProgress"));
        QVERIFY(spinner);
        QTRY_VERIFY(spinner->isVisible());
        QCOMPARE(spinner->size(), QSize(16, 16));
        QLabel *words = nullptr;
        for (QLabel *label : spinner->parentWidget()->findChildren<QLabel *>())
            if (label->text() == QStringLiteral("Evaluating cluster health…"))
                words = label;
        QVERIFY(words && words->isVisible());
        QVERIFY(spinner->geometry().bottom() < words->geometry().top());
        QVERIFY(std::abs(spinner->geometry().center().x() - words->geometry().center().x()) <= 1);
        saveShot(*s.view, QStringLiteral("issues-evaluating"));
        // Once the first scan is in, the spinner goes: nothing turns behind the card.
        s.setStatus(ClusterConnectionStatus::connected(QStringLiteral("v1.29")), true);
        QCOMPARE(panel->panelState(), ClusterHealthPanelState::noIssues);
        QVERIFY(!panel->findChild<ProgressArc *>());
    }

    // A card narrower than its message's 360 points wraps the message to the width there is,
    // every line of it showing; a wide one keeps it 360 wide.
    void healthCardMessageFitsItsPanel()
    {
        SheetsFixture s;
        s.setStatus(ClusterConnectionStatus::unreachable(QStringLiteral("connection refused")), true);
        K8sClusterIssuesPanel panel(s.view->state(), s.issues, {});
        QCOMPARE(panel.panelState(), ClusterHealthPanelState::clusterUnreachable);
        const QString message = clusterHealthCard(ClusterHealthPanelState::clusterUnreachable)->message;
        const auto shownMessage = [&]() -> QLabel * {
            for (QLabel *label : panel.findChildren<QLabel *>())
                if (label->text() == message && label->isVisible())
                    return label;
            return nullptr;
        };
        const auto onPanel = [&](QLabel *label) { return QRect(label->mapTo(&panel, QPoint(0, 0)), label->size()); };
        for (const int width : {240, 700}) {
            panel.resize(width, 400);
            panel.show();
            QTRY_VERIFY(shownMessage());
            QLabel *label = shownMessage();
            // The message neither sticks out of the panel nor holds it wider than it was made.
            QTRY_COMPARE(panel.width(), width);
            QTRY_COMPARE(label->width(), std::min(360, label->parentWidget()->contentsRect().width()
                                                           - label->parentWidget()->layout()->contentsMargins().left()
                                                           - label->parentWidget()->layout()->contentsMargins().right()));
            QTRY_VERIFY2(std::abs(onPanel(label).center().x() - panel.rect().center().x()) <= 1,
                         qPrintable(QStringLiteral("message at %1, %2 wide, in %3")
                                        .arg(onPanel(label).x()).arg(label->width()).arg(width)));
            QVERIFY(panel.rect().contains(onPanel(label)));
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
        }
    }

    // Thousands of issues (a 20,000-pod cluster) are one list painted card by card, not a
    // widget each; a rescan finding the same issues keeps the place scrolled to; behind another
    // page the panel reads a rescan once it is back.
    void thousandsOfIssuesAreOneList()
    {
        SheetsFixture s;
        QList<KubernetesIssueRef> found;
        for (int n = 0; n < 3000; ++n)
            found << issue(s.f.record.id, QStringLiteral("Pending Pod: service-%1").arg(n, 5, 10, QLatin1Char('0')));
        s.issues.setIssues(found);
        s.setStatus(ClusterConnectionStatus::connected(QStringLiteral("v1.29")), true);
        s.view->resize(1000, 650);
        s.view->show();
        s.view->state().select(K8sResource::issues);
        auto *panel = qobject_cast<K8sClusterIssuesPanel *>(s.view->currentPage());
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->panelState(), ClusterHealthPanelState::issuesListed);
        QCOMPARE(panel->listedTitles().size(), 3000);
        QCOMPARE(panel->listedTitles().value(2999), QStringLiteral("Pending Pod: service-02999"));
        QVERIFY2(panel->findChildren<QLabel *>().size() < 20, qPrintable(QString::number(panel->findChildren<QLabel *>().size())));
        QListView *list = panel->list();
        QCOMPARE(list->model()->rowCount(), 3000);
        saveShot(*s.view, QStringLiteral("issues-thousands"));

        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0); // the list lays its rows out when it next paints
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();
        QVERIFY(scrolled > 0);
        QList<KubernetesIssueRef> again = found;
        again[10].message = QStringLiteral("Back-off restarting failed container (5 times)");
        s.issues.setIssues(again); // a rescan: the same issues, one message changed
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(list->model()->index(10, 0).data(K8sClusterIssueModel::MessageRole).toString(), again[10].message);

        s.view->state().select(K8sResource::pods);
        QTRY_VERIFY(!panel->isVisible());
        found.removeLast();
        s.issues.setIssues(found);
        QCOMPARE(panel->listedTitles().size(), 3000); // not read while behind the pods page
        s.view->state().select(K8sResource::issues);
        QTRY_COMPARE(panel->listedTitles().size(), 2999);
    }

    // Only a request for this cluster presents the sheet; Retry clears it before reconnecting
    // and the sheet does not come back by itself, but does when the new attempt fails at once.
    void diagnosticsSheetFollowsRequest()
    {
        SheetsFixture s;
        const QUuid other = QUuid::createUuid();
        s.diagnostics.beginAttempt(other, QStringLiteral("other"), true);
        s.diagnostics.record(other, K8sConnectionEventSeverity::error, QStringLiteral("Connect"),
                             QStringLiteral("refused"));
        test::settle(s.diagnostics);
        QCOMPARE(s.diagnostics.autoPresentClusterId(), other);
        QVERIFY(!s.view->diagnosticsSheet());
        s.diagnostics.clearAutoPresent();

        s.diagnostics.beginAttempt(s.f.record.id, QStringLiteral("prod"), true);
        s.diagnostics.record(s.f.record.id, K8sConnectionEventSeverity::error, QStringLiteral("TLS"),
                             QStringLiteral("certificate signed by unknown authority"));
        test::settle(s.diagnostics);
        K8sConnectionDiagnosticsSheet *sheet = s.view->diagnosticsSheet();
        QVERIFY(sheet);
        saveShot(*sheet, QStringLiteral("diagnostics-sheet"));
        // Withdrawn elsewhere, the request takes the sheet with it.
        s.diagnostics.clearAutoPresent();
        QTRY_VERIFY_WITH_TIMEOUT(!s.view->diagnosticsSheet(), hang);
        s.diagnostics.requestPresentation(s.f.record.id);
        sheet = s.view->diagnosticsSheet();
        QVERIFY(sheet);
        sheet->retry();
        QVERIFY(!s.diagnostics.autoPresentClusterId());
        QTRY_COMPARE_WITH_TIMEOUT(s.reconnects, QList<QUuid>{s.f.record.id}, hang);
        QTRY_VERIFY_WITH_TIMEOUT(!s.view->diagnosticsSheet(), hang);

        // The user's new attempt fails before it reaches the network (a kubeconfig that does
        // not parse): its request shows the sheet again.
        s.onReconnect = [&s](const QUuid &id) {
            s.diagnostics.beginAttempt(id, QStringLiteral("prod"), true);
            s.diagnostics.record(id, K8sConnectionEventSeverity::error, QStringLiteral("Kubeconfig"),
                                 QStringLiteral("Failed to parse kubeconfig: not a mapping"));
        };
        s.diagnostics.requestPresentation(s.f.record.id);
        QPointer<K8sConnectionDiagnosticsSheet> first = s.view->diagnosticsSheet();
        QVERIFY(first);
        first->retry();
        QTRY_COMPARE_WITH_TIMEOUT(s.reconnects.size(), 2, hang);
        test::settle(s.diagnostics);
        QCOMPARE(s.diagnostics.autoPresentClusterId(), s.f.record.id);
        QTRY_VERIFY_WITH_TIMEOUT(!first, hang);
        QVERIFY(s.view->diagnosticsSheet());
        QVERIFY(s.view->diagnosticsSheet()->isVisible());

        // Closed, and asked for again before the closed sheet has gone: a sheet shows.
        QPointer<K8sConnectionDiagnosticsSheet> closed = s.view->diagnosticsSheet();
        closed->closeSheet();
        s.diagnostics.requestPresentation(s.f.record.id);
        QTRY_VERIFY_WITH_TIMEOUT(!closed, hang);
        QVERIFY(s.view->diagnosticsSheet());
        QVERIFY(s.view->diagnosticsSheet()->isVisible());
    }

    // "+" on a page with a sample opens the drawer on its YAML tab with the create form of the
    // kind's sample; hidden where there is nothing to create.
    void createButton()
    {
        SheetsFixture s;
        s.view->show();
        s.view->state().select(K8sResource::deployments);
        s.view->state().setSelectedNamespace(QStringLiteral("shop"));
        K8sCreateButton *button = s.view->createButton();
        QVERIFY(button->isVisible());
        QVERIFY(!s.view->drawer());
        QTest::mouseClick(button, Qt::LeftButton);
        const auto session = s.f.store.activeYAMLSession();
        QVERIFY(session);
        QVERIFY(session->isCreate);
        QCOMPARE(session->clusterId, s.f.record.id);
        QCOMPARE(session->resourceKind, QStringLiteral("Deployment"));
        QCOMPARE(session->resourceName, QStringLiteral("(new)"));
        QVERIFY(session->namespace_.isEmpty() && session->path.isEmpty());
        QVERIFY(session->templateText && session->templateText->contains(QStringLiteral("kind: Deployment")));
        QVERIFY(!s.f.store.pendingYAMLTabRequest());
        K8sBottomDrawer *drawer = s.view->drawer();
        QVERIFY(drawer);
        QCOMPARE(drawer->tab(), K8sDrawerTab::yaml);
        QCOMPARE(drawer->yamlPanel()->title()->fullText(), QStringLiteral("Create Resource \u00B7 Deployment"));
        // Its Close ends the session; the next "+" starts a fresh one.
        const QUuid first = session->id;
        drawer->endYamlSession();
        QVERIFY(!s.f.store.activeYAMLSession());
        QVERIFY(drawer->tab() != K8sDrawerTab::yaml);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(s.f.store.activeYAMLSession() && s.f.store.activeYAMLSession()->id != first);
        QCOMPARE(drawer->tab(), K8sDrawerTab::yaml);
        QTRY_VERIFY(drawer->height() > 100); // sprung up
        s.operations.begin(QStringLiteral("Scale Deployment web → 3"));
        saveShot(*s.view, QStringLiteral("create-button-and-toast"));
        s.view->state().select(K8sResource::overview);
        QVERIFY(!button->isVisible());
    }

    // However tall the drawer is dragged, the create button sits over the page above it.
    void createButtonStaysAboveTheDrawer()
    {
        SheetsFixture s;
        s.view->resize(1100, 900);
        s.view->show();
        s.view->state().select(K8sResource::deployments);
        K8sCreateButton *button = s.view->createButton();
        // The circle 20 from the trailing edge, and 20 from the bottom or from the drawer's top;
        // the room the widget keeps around it for its shadow is not part of the gap.
        const auto insets = [&](int floor) {
            constexpr int room = K8sCreateButton::shadowMargin;
            const QRect buttonRect =
                QRect(button->mapTo(s.view.get(), QPoint(0, 0)), button->size()).adjusted(room, room, -room, -room);
            return QPoint(s.view->width() - (buttonRect.x() + buttonRect.width()),
                          floor - (buttonRect.y() + buttonRect.height()));
        };
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), hang);
        QCOMPARE(insets(s.view->height()), QPoint(20, 20));
        s.f.store.setDrawerOpen(true);
        K8sBottomDrawer *drawer = s.view->drawer();
        QVERIFY(drawer);
        const auto clearOfDrawer = [&] {
            const QRect buttonRect(button->mapTo(s.view.get(), QPoint(0, 0)), button->size());
            return button->isVisible() && buttonRect.bottom() < drawer->mapTo(s.view.get(), QPoint(0, 0)).y();
        };
        QTRY_VERIFY_WITH_TIMEOUT(clearOfDrawer(), hang);
        // Once the drawer has sprung up and the button has risen.
        QTRY_COMPARE_WITH_TIMEOUT(insets(drawer->mapTo(s.view.get(), QPoint(0, 0)).y()), QPoint(20, 20), hang);
        // Lifted on its own short ease, not on the drawer's spring.
        const MotionValue *lift = s.view->createButtonLift();
        QCOMPARE(lift->target().toDouble(), 1.0);
        QCOMPARE(lift->motion().curve, Motion::Curve::easeInOut);
        QCOMPARE(lift->motion().durationMs, 180);
        QTRY_COMPARE_WITH_TIMEOUT(insets(s.view->height()), QPoint(20, 20 + s.view->openDrawerHeight()), hang);
        QWidget *handle = drawer->resizeHandle();
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip - QPoint(0, 300));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 300));
        QTRY_VERIFY_WITH_TIMEOUT(drawer->state().height() > 400, hang);
        QTRY_VERIFY_WITH_TIMEOUT(drawer->height() > 400, hang);
        QTRY_VERIFY_WITH_TIMEOUT(clearOfDrawer(), hang);
        // The page gives way to the drawer: the drawer ends at the view's bottom edge.
        QTRY_COMPARE_WITH_TIMEOUT(drawer->mapTo(s.view.get(), QPoint(0, drawer->height())).y(), s.view->height(), hang);
        saveShot(*s.view, QStringLiteral("create-button-over-tall-drawer"));
        // In a short window the drawer keeps room for the toolbar and some of the page.
        s.view->resize(1100, 560);
        QTRY_VERIFY_WITH_TIMEOUT(drawer->mapTo(s.view.get(), QPoint(0, drawer->height())).y() <= s.view->height(), hang);
        QVERIFY(drawer->height() < 540);
        // Closed, it comes back down to 20 from the bottom.
        s.f.store.setDrawerOpen(false);
        QCOMPARE(lift->target().toDouble(), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(insets(s.view->height()), QPoint(20, 20), hang);
    }

    // The drawer stands at its kept height rounded to whole points, halves away from zero.
    void drawerHeightRoundsToWholePoints_data()
    {
        QTest::addColumn<double>("kept");
        QTest::addColumn<int>("shown");
        QTest::newRow("half up") << 240.5 << 241;
        QTest::newRow("below half") << 240.4 << 240;
    }
    void drawerHeightRoundsToWholePoints()
    {
        QFETCH(double, kept);
        QFETCH(int, shown);
        WorkspaceFixture f;
        DrawerLayoutState layout;
        layout.setHeight(kept);
        auto services = f.services();
        services.drawerState = &layout;
        KubernetesClusterWorkspaceView view(f.record.id, services);
        view.resize(1100, 900);
        view.show();
        f.store.setDrawerOpen(true);
        QVERIFY(view.drawer());
        QCOMPARE(view.openDrawerHeight(), shown);
        QTRY_COMPARE_WITH_TIMEOUT(view.drawer()->height(), shown, hang);
    }

    // The drawer's tabs over the workspace's services: the store's events, the operations
    // of the workspace's service, the running forwards (none here) and the debug log.
    void drawerEventsAndForwards()
    {
        SheetsFixture s;
        s.f.store.setDrawerOpen(true);
        s.view->show();
        K8sBottomDrawer *drawer = s.view->drawer();
        drawer->selectTab(K8sDrawerTab::events);
        auto *events = qobject_cast<KubernetesEventsPanel *>(drawer->page(K8sDrawerTab::events));
        QVERIFY(events);
        QCOMPARE(events->list()->rowCount(), s.f.store.state(s.f.record.id).list<kube::KubeEvent>().size());
        QVERIFY(events->list()->isVisible());
        saveShot(*s.view, QStringLiteral("drawer-events"));

        auto *activity = qobject_cast<KubernetesActivityPanel *>(drawer->page(K8sDrawerTab::activity));
        QVERIFY(activity);
        QVERIFY(activity->showsEmptyState());
        const QUuid running = s.operations.begin(QStringLiteral("Scale Deployment web \u2192 3"),
                                                 QStringLiteral("Deployment"), QStringLiteral("web"));
        s.operations.begin(QStringLiteral("Delete Pod db-0"), QStringLiteral("Pod"), QStringLiteral("db-0"));
        s.operations.finish(running, QStringLiteral("forbidden"));
        QCOMPARE(activity->list()->rowCount(), 2);
        QCOMPARE(activity->list()->rowTexts(0).mid(0, 2), (QStringList{"Delete Pod db-0", "db-0"}));
        drawer->selectTab(K8sDrawerTab::activity);
        saveShot(*s.view, QStringLiteral("drawer-activity"));

        auto *forwards = qobject_cast<KubernetesPortForwardsPanel *>(drawer->page(K8sDrawerTab::portForwards));
        QVERIFY(forwards);
        const auto added = s.f.forwards.add(s.f.record,
                                            {QStringLiteral("web"), QStringLiteral("18080"), QStringLiteral("80"),
                                             QStringLiteral("shop"), QStringLiteral("service"), QStringLiteral("web")});
        QVERIFY(added);
        // A saved forward that does not run is not listed.
        QVERIFY(forwards->showsEmptyState());
        drawer->selectTab(K8sDrawerTab::portForwards);
        saveShot(*s.view, QStringLiteral("drawer-forwards-empty"));
        // The Debug tab follows the log the workspace was given.
        auto *debug = qobject_cast<K8sDebugTab *>(drawer->page(K8sDrawerTab::debug));
        QVERIFY(debug);
        s.debugLog.log(QStringLiteral("[K8sFetch] REFRESH start"));
        QTRY_COMPARE(debug->shown().size(), 1);
        QCOMPARE(debug->shown().first().message, QStringLiteral("[K8sFetch] REFRESH start"));
        // Its filters last while it is shown and start over when it is shown after another tab.
        drawer->selectTab(K8sDrawerTab::debug);
        debug->setFilterLevel(K8sDebugLog::Level::warn);
        QTest::keyClicks(debug->searchField(), QStringLiteral("refresh"));
        drawer->selectTab(K8sDrawerTab::debug);
        QCOMPARE(debug->filterLevel(), std::optional(K8sDebugLog::Level::warn));
        drawer->selectTab(K8sDrawerTab::events);
        drawer->selectTab(K8sDrawerTab::debug);
        QCOMPARE(debug->filterLevel(), std::nullopt);
        QCOMPARE(debug->searchField()->text(), QString());
        QVERIFY(debug->clearSearchButton()->isHidden());
        QCOMPARE(debug->shown().size(), 1);
    }
};

OBRE_TEST(WorkspaceSheetsTest)
#include "WorkspaceSheetsTest.moc"
