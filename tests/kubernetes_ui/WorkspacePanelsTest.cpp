#include "../kubernetes_store/MetricsFixture.h"
#include "FreePort.h"
#include "RunProgram.h"
#include "SaveShot.h"
#include "EditorPageScript.h"
#include "TestRegistry.h"
#include "TurnProbe.h"
#include "WorkspaceFixture.h"
#include "core/BackgroundPool.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/ui/ClusterStatusDot.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "kubernetes/ui/workspace/K8sCommandPalette.h"
#include "kubernetes/ui/workspace/K8sCreateButton.h"
#include "kubernetes/ui/workspace/K8sPaletteEffect.h"
#include "modules/AppStateServices.h"
#include "console/AppLogger.h"
#include "kubernetes/ui/sheets/K8sPortForwardsSection.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/drawer/KubernetesExecPanel.h"
#include "kubernetes/ui/drawer/KubernetesLogsPanel.h"
#include "kubernetes/ui/sidebar/KubernetesPortForwardRow.h"
#include "kubernetes/workspace/K8sDrawerLayout.h"
#include "kubernetes/workspace/K8sLogStreamer.h"
#include "kubernetes/workspace/K8sOverview.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/overview/K8sCrashLoopList.h"
#include "kubernetes/ui/overview/K8sOverviewPage.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/PodCompactRow.h"
#include "kubernetes/workspace/K8sOverviewPods.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/HairlineOutline.h"

#include <algorithm>
#include <QAbstractItemModelTester>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QRegion>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

using namespace obre;
using namespace obre::test;

namespace {

// Every worker of the background pool kept busy until this goes (then the pool is let empty).
class HeldWorkers {
public:
    HeldWorkers()
        : m_workers(backgroundPool()->maxThreadCount())
    {
        for (int i = 0; i < m_workers; ++i)
            backgroundPool()->start([this] {
                m_started.release();
                m_release.acquire();
            });
    }
    ~HeldWorkers()
    {
        m_release.release(m_workers);
        backgroundPool()->waitForDone(60'000);
    }
    bool holding() { return m_started.tryAcquire(m_workers, 60'000); }

private:
    int m_workers;
    QSemaphore m_started;
    QSemaphore m_release;
};

K8sCommandPalette *palette(KubernetesClusterWorkspaceView &view)
{
    return view.findChild<K8sCommandPalette *>();
}

// A pod of one container, waiting in CrashLoopBackOff or not, its restarts as its version.
kube::Pod overviewPod(const QString &uid, const QString &phase, bool crashLooping, int restarts)
{
    kube::Pod pod;
    pod.metadata = kube::ObjectMeta{};
    pod.metadata->uid = uid;
    pod.metadata->name = uid;
    pod.metadata->namespaceName = QStringLiteral("batch");
    pod.metadata->resourceVersion = QString::number(restarts);
    kube::PodStatus status;
    status.phase = phase;
    kube::ContainerStatus container;
    container.name = QStringLiteral("main");
    container.restartCount = restarts;
    if (crashLooping) {
        kube::ContainerState state;
        state.waiting = kube::ContainerStateWaiting{};
        state.waiting->reason = QStringLiteral("CrashLoopBackOff");
        container.state = state;
    }
    status.containerStatuses = QList<kube::ContainerStatus>{container};
    pod.status = status;
    return pod;
}

// The command palette as the workspace places it over a window of 1000 by 650, shown.
struct ShownPalette {
    QWidget host;
    K8sCommandPalette &open;
    ShownPalette()
        : open(*new K8sCommandPalette(QStringList{QString(), QStringLiteral("default")}, &host))
    {
        host.resize(1000, 650);
        open.move(220, 80);
        open.resize(560, open.sizeHint().height());
        host.show();
    }
};

} // namespace

// The overview, the command palette, the bottom drawer with its log follow and YAML panel,
// and the port forwards.
class WorkspacePanelsTest : public QObject {
    Q_OBJECT

private slots:
    void overviewCardsCountTheCluster()
    {
        WorkspaceFixture f;
        // Beside the fixture (2 ready nodes, 6 of 7 pods running, 3 healthy deployments, 3
        // cluster-IP services): a GPU node whose first Ready condition is False, a
        // crash-looping pod, a deployment without ready replicas, one scaled to 0 and one without
        // a spec (neither healthy), one with a ready surge (healthy), a load balancer, two releases.
        const QJsonArray extra = QJsonDocument::fromJson(R"([
            {"kind": "Node", "metadata": {"name": "gpu-1", "uid": "n3"},
             "status": {"conditions": [{"type": "Ready", "status": "False"}, {"type": "Ready", "status": "True"}],
                        "capacity": {"nvidia.com/gpu": "4"}}},
            {"kind": "Pod", "metadata": {"name": "api-0", "namespace": "shop", "uid": "p8"},
             "status": {"phase": "Running", "containerStatuses": [{"name": "api",
                        "state": {"waiting": {"reason": "CrashLoopBackOff"}}}]}},
            {"kind": "Deployment", "metadata": {"name": "api", "namespace": "shop", "uid": "d4"},
             "spec": {"replicas": 2}, "status": {"readyReplicas": 0}},
            {"kind": "Deployment", "metadata": {"name": "idle", "namespace": "shop", "uid": "d5"},
             "spec": {"replicas": 0}, "status": {"readyReplicas": 0}},
            {"kind": "Deployment", "metadata": {"name": "bare", "namespace": "shop", "uid": "d6"}},
            {"kind": "Deployment", "metadata": {"name": "surge", "namespace": "shop", "uid": "d7"},
             "spec": {"replicas": 3}, "status": {"readyReplicas": 4}},
            {"kind": "Service", "metadata": {"name": "edge", "namespace": "shop", "uid": "s4"},
             "spec": {"type": "LoadBalancer"}}
        ])")
                                     .array();
        for (const auto &node : fixtureObjects<kube::Node>(extra))
            f.store.queueUpsert(f.record.id, node);
        for (const auto &pod : fixtureObjects<kube::Pod>(extra))
            f.store.queueUpsert(f.record.id, pod);
        for (const auto &deployment : fixtureObjects<kube::Deployment>(extra))
            f.store.queueUpsert(f.record.id, deployment);
        for (const auto &service : fixtureObjects<kube::Service>(extra))
            f.store.queueUpsert(f.record.id, service);
        for (const QString &status : {QStringLiteral("deployed"), QStringLiteral("failed")}) {
            kube::HelmRelease release;
            release.id = QUuid::createUuid();
            release.name = status;
            release.status = status;
            f.store.queueUpsert(f.record.id, release);
        }
        f.store.flushQueuedChanges();
        const QList<K8sSummaryCard> cards = summaryCards(f.store.state(f.record.id));
        QStringList described;
        for (const K8sSummaryCard &card : cards)
            described << QStringLiteral("%1=%2 (%3)").arg(card.label).arg(card.value).arg(card.sub);
        QCOMPARE(described,
                 (QStringList{"Nodes=3 (2 ready)", "Pods=8 (7 running)", "Namespaces=3 (active)",
                              "Deployments=7 (4 healthy)", "Services=4 (1 LB)", "CrashLoop=1 (need attention)",
                              "GPU Nodes=1 (4 GPUs)", "Helm=2 (1 deployed)"}));
        QCOMPARE(cards.at(5).color, QStringLiteral("#F87171"));
        // The tallies are remembered per list: a node turning unready, the count the same, and a
        // release failing are seen at the next ask.
        for (kube::Node node : f.store.state(f.record.id).list<kube::Node>().items())
            if (node.metadata->uid != QStringLiteral("n3")) {
                kube::NodeCondition unready;
                unready.type = QStringLiteral("Ready");
                unready.status = QStringLiteral("False");
                node.status->conditions = QList<kube::NodeCondition>{unready};
                f.store.queueUpsert(f.record.id, node);
                break;
            }
        for (kube::HelmRelease release : f.store.state(f.record.id).list<kube::HelmRelease>().items())
            if (release.status == QStringLiteral("deployed")) {
                release.status = QStringLiteral("failed");
                f.store.queueUpsert(f.record.id, release);
            }
        f.store.flushQueuedChanges();
        const QList<K8sSummaryCard> again = summaryCards(f.store.state(f.record.id));
        QCOMPARE(again.at(0).sub, QStringLiteral("1 ready"));
        QCOMPARE(again.at(7).sub, QStringLiteral("0 deployed"));
        QCOMPARE(summaryCards(KubernetesStore().state(QUuid::createUuid())).at(5).color, QStringLiteral("#6E6E6E"));
        // A fresh connection: what is not listed yet reads as loading, not as zero of it.
        {
            KubernetesStore fresh;
            KubernetesClusterRecord importing;
            fresh.setClusters({importing});
            fresh.updateState(importing.id, [](KubernetesClusterRuntimeState &s) {
                s.connectionStatus = ClusterConnectionStatus::connected(QStringLiteral("v1.29.3"));
                s.isLoading = true;
            });
            fresh.setKindLoad(importing.id, K8sResource::services, {K8sKindLoad::State::loaded, {}});
            const QList<K8sSummaryCard> loading = summaryCards(fresh.state(importing.id));
            QCOMPARE(loading.at(0).sub, QStringLiteral("loading…"));     // nodes
            QCOMPARE(loading.at(4).sub, QStringLiteral("0 LB"));         // services, listed
            QCOMPARE(loading.at(7).sub, QStringLiteral("loading…"));     // Helm
            // The first nodes in, the list not complete: still loading, not a final count.
            for (const auto &node : fixtureObjects<kube::Node>(extra))
                fresh.queueUpsert(importing.id, node);
            fresh.flushQueuedChanges();
            QVERIFY(summaryCards(fresh.state(importing.id)).at(0).value > 0);
            QCOMPARE(summaryCards(fresh.state(importing.id)).at(0).sub, QStringLiteral("loading…"));
            fresh.setKindLoad(importing.id, K8sResource::nodes, {K8sKindLoad::State::loaded, {}});
            QVERIFY(summaryCards(fresh.state(importing.id)).at(0).sub.endsWith(QStringLiteral(" ready")));
        }

        auto &view = f.open();
        QVERIFY(showWorkspace(view));
        auto *nodesCard = view.findChildren<QPushButton *>(QStringLiteral("K8sSummaryCard")).at(0);
        QCOMPARE(nodesCard->toolTip(), QStringLiteral("Open Nodes"));
        QCOMPARE(view.findChildren<QPushButton *>(QStringLiteral("K8sSummaryCard")).at(5)->toolTip(),
                 QStringLiteral("Open CrashLoop"));
        {
            // Under the pointer a card grows about its centre, just past its own edge.
            QWidget *grid = nodesCard->parentWidget();
            const QPoint beyond(nodesCard->geometry().right() + 1, nodesCard->geometry().center().y());
            const auto edge = [&] { return grid->grab().toImage().pixel(beyond); };
            const QRgb atRest = edge();
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), nodesCard->mapToGlobal(QPointF(5, 5)));
            QCoreApplication::sendEvent(nodesCard, &enter);
            QTRY_VERIFY(edge() != atRest);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(nodesCard, &leave);
            QTRY_COMPARE(edge(), atRest);

            // A card at the row's end grows past the cards' grid too, its lit edge whole.
            const QList<QPushButton *> row = view.findChildren<QPushButton *>(QStringLiteral("K8sSummaryCard"));
            QPushButton *last = *std::max_element(row.cbegin(), row.cend(), [](const QWidget *a, const QWidget *b) {
                return a->geometry().right() < b->geometry().right();
            });
            QWidget *body = grid->parentWidget();
            QCOMPARE(nodesCard->mapTo(body, QPoint(0, 0)).x(), 12); // the cards stay 12 from the page's side
            const QPoint past = grid->mapTo(body, QPoint(last->geometry().right() + 1, last->geometry().center().y()));
            const auto outerEdge = [&] { return body->grab().toImage().pixel(past); };
            const QRgb outerAtRest = outerEdge();
            QEnterEvent enterLast(QPointF(5, 5), QPointF(5, 5), last->mapToGlobal(QPointF(5, 5)));
            QCoreApplication::sendEvent(last, &enterLast);
            QTRY_VERIFY(outerEdge() != outerAtRest);
            QCoreApplication::sendEvent(last, &leave);
            QTRY_COMPARE(outerEdge(), outerAtRest);
        }
        // A card opens its kind's whole table: a filter typed before is cleared.
        view.state().setFilterText(QStringLiteral("gpu"));
        QTest::mouseClick(nodesCard, Qt::LeftButton);
        QCOMPARE(view.state().selectedResource(), K8sResource::nodes);
        QCOMPARE(view.state().filterText(), QString());
        view.state().select(K8sResource::overview);
        // The crash-looping pod is listed as a compact row with the red border.
        auto *page = qobject_cast<K8sOverviewPage *>(view.currentPage());
        QVERIFY(page);
        QCOMPARE(page->crashLoopingPods().rowCount(), 1);
        QCOMPARE(page->crashLoopingPods().podAt(0).metadata->name, QStringLiteral("api-0"));
        QVERIFY(page->crashLoopList()->isVisible());
        QCOMPARE(page->crashLoopList()->height(), podCompactRowHeight());
        {
            // Its table's rounded corners clip the line: the corner's outer pixel keeps the page's colour.
            const QWidget *frame = page->crashLoopList()->parentWidget();
            QCOMPARE(frame->objectName(), QStringLiteral("K8sOverviewTable"));
            const QImage shown = page->grab().toImage();
            for (const QPoint &corner : {QPoint(1, 1), QPoint(1, frame->height() - 2), QPoint(frame->width() - 2, 1)})
                QCOMPARE(shown.pixelColor(frame->mapTo(page, corner)), QColor(0x19, 0x1A, 0x1B));
        }
        const auto reddish = [page] { // the red border and the red phase chip
            const QImage shown = page->crashLoopList()->viewport()->grab().toImage();
            int count = 0;
            for (int x = 0; x < shown.width(); ++x) {
                const QColor pixel = shown.pixelColor(x, shown.height() / 2);
                count += pixel.red() > pixel.green() + 40 ? 1 : 0;
            }
            return count;
        };
        QTRY_VERIFY(reddish() > 1);
        QStringList values;
        for (const QLabel *label : page->findChildren<QLabel *>(QStringLiteral("K8sSummaryValue")))
            values << label->text();
        QCOMPARE(values, (QStringList{"3", "8", "3", "7", "4", "1", "1", "2"}));
        // The whole cluster, whichever namespace the workspace shows.
        view.state().setSelectedNamespace(QStringLiteral("shop"));
        page->reload();
        QStringList inShop;
        for (const QLabel *label : page->findChildren<QLabel *>(QStringLiteral("K8sSummaryValue")))
            inShop << label->text();
        QCOMPARE(inShop, values);
        QCOMPARE(page->crashLoopingPods().rowCount(), 1);
        view.state().setSelectedNamespace(QString());
        // Each card is a link to its kind's table, its caption as written and its note in grey.
        const QList<QPushButton *> linked = page->findChildren<QPushButton *>(QStringLiteral("K8sSummaryCard"));
        QCOMPARE(linked.size(), 8);
        QCOMPARE(linked.at(1)->findChild<QLabel *>(QStringLiteral("K8sSummaryLabel"))->text(), QStringLiteral("Pods"));
        QCOMPARE(linked.at(1)->toolTip(), QStringLiteral("Open Pods"));
        const QLabel *note = linked.at(1)->findChild<QLabel *>(QStringLiteral("K8sSummarySub"));
        QCOMPARE(note->text(), QStringLiteral("7 running"));
        QCOMPARE(note->palette().color(QPalette::WindowText), QColor(0x6E, 0x6E, 0x6E));
        {
            // At its narrowest a card keeps 10 around its parts, 10 between them and a gap of
            // 4 more before the note: 10 + 4 + 10 after the figures.
            const QPushButton *card = linked.at(1);
            const auto widthOf = [card](const char *name) {
                return card->findChild<QLabel *>(QLatin1StringView(name))->minimumSizeHint().width();
            };
            const int figures = std::max(widthOf("K8sSummaryValue"), widthOf("K8sSummaryLabel"));
            QCOMPARE(card->layout()->minimumSize().width(), 10 + 18 + 10 + figures + 24 + widthOf("K8sSummarySub") + 10);
        }
        saveShot(view, QStringLiteral("overview"));

        // Four cards a row while their titles fit whole, fewer in a narrow workspace (beside
        // the inspector): no title, figure or line below it is cut.
        view.setMinimumSize(1, 1);
        for (const int width : {1600, 1000, 640, 440, 300}) {
            view.resize(width, 650);
            QTRY_COMPARE(view.width(), width);
            QCoreApplication::processEvents();
            const QList<QPushButton *> cards = view.findChildren<QPushButton *>(QStringLiteral("K8sSummaryCard"));
            QRegion covered;
            for (const QPushButton *card : cards) {
                QVERIFY2(!covered.intersects(card->geometry()), qPrintable(QStringLiteral("overlap at %1").arg(width)));
                covered += card->geometry();
                for (const QLabel *part : card->findChildren<QLabel *>())
                    QVERIFY2(part->width() >= part->minimumSizeHint().width()
                                 && part->height() >= part->minimumSizeHint().height(),
                             qPrintable(QStringLiteral("%1 at %2").arg(part->text()).arg(width)));
            }
            if (width == 1000)
                QCOMPARE(cards.at(3)->y(), cards.at(0)->y());
            // The event lines' texts end in "…" where their cells are too narrow.
            for (const QLabel *text : page->findChildren<QLabel *>())
                if (text->isVisible() && !text->wordWrap())
                    QVERIFY2(text->fontMetrics().horizontalAdvance(text->text()) <= text->width(),
                             qPrintable(QStringLiteral("%1 at %2").arg(text->text()).arg(width)));
            saveShot(view, QStringLiteral("overview-%1").arg(width));
        }
    }

    // With thousands of crash-looping pods among many more, the overview lists them in a
    // bounded view that paints the rows in sight and follows the churn pod by pod: the window
    // keeps turning (the probe's bound on the UI thread's work only catches a freeze; the 16 ms
    // target is the bench's).
    // Out of sight it does nothing, and showing it again catches up.
    void overviewStaysLiveWithThousandsOfCrashLoopingPods()
    {
        WorkspaceFixture f;
        const auto pod = [](int i, bool crashLooping, int restarts) {
            return overviewPod(QStringLiteral("worker-%1").arg(i), QStringLiteral("Running"), crashLooping, restarts);
        };
        QList<kube::Pod> pods;
        for (int i = 0; i < 6000; ++i)
            pods << pod(i, i % 2 == 0, 1);
        f.store.mergeListing(f.record.id, pods);
        f.store.setBatchInterval(100); // as watch events are published
        auto &view = f.open();
        QVERIFY(showWorkspace(view));
        auto *page = qobject_cast<K8sOverviewPage *>(view.currentPage());
        QVERIFY(page);
        K8sOverviewPods &crashLooping = page->crashLoopingPods();
        QCOMPARE(crashLooping.rowCount(), 3000);
        QCOMPARE(page->crashLoopList()->height(), K8sOverviewPage::visibleCrashLoopRows * podCompactRowHeight());

        TurnProbe probe;
        probe.start();
        // Churn: 40 pods change every 20 ms; a third of the crash-looping ones recover and as
        // many running ones start crash-looping.
        int round = 0;
        QTimer churn;
        churn.setInterval(20);
        connect(&churn, &QTimer::timeout, [&] {
            for (int k = 0; k < 40; ++k) {
                const int i = (round * 40 + k) % 6000;
                f.store.queueUpsert(f.record.id, pod(i, i % 2 == 1 && i % 3 == 0 ? true : i % 2 == 0 && i % 3 != 0,
                                                     2 + round));
            }
            ++round;
        });
        churn.start();
        QTRY_VERIFY_WITH_TIMEOUT(round >= 150, 60'000);
        churn.stop();
        f.store.flushQueuedChanges();
        probe.stop();
        QVERIFY2(probe.longestMs() < 200, qPrintable(QStringLiteral("longest turn %1 ms of CPU").arg(probe.longestMs())));
        // Every pod changed: even ones crash-loop unless a multiple of 3, odd multiples of 3 do.
        int expected = 0;
        for (int i = 0; i < 6000; ++i)
            expected += (i % 2 == 1 && i % 3 == 0) || (i % 2 == 0 && i % 3 != 0) ? 1 : 0;
        QCOMPARE(crashLooping.rowCount(), expected);
        const auto crashCard = [&] {
            return page->findChildren<QLabel *>(QStringLiteral("K8sSummaryValue")).at(5)->text();
        };
        QTRY_COMPARE(crashCard(), QString::number(expected));
        saveShot(view, QStringLiteral("overview-crash-looping-thousands"));

        // Out of sight: the page ignores the store; back in sight, it reads the pods once.
        view.hide();
        QVERIFY(!page->isActive());
        for (int i = 3; i < 6000; i += 6)
            f.store.queueUpsert(f.record.id, pod(i, false, 999));
        f.store.flushQueuedChanges();
        QCOMPARE(crashLooping.rowCount(), expected);
        QVERIFY(showWorkspace(view));
        QVERIFY(page->isActive());
        QCOMPARE(crashLooping.rowCount(), expected - 1000);
        QTRY_COMPARE(crashCard(), QString::number(expected - 1000));
    }

    // The crash-loop list repaints what a change moved or changed in sight and nothing else,
    // and what it shows is always the model's rows in the model's order.
    void crashLoopListRepaintsOnlyWhatAChangeTouched()
    {
        WorkspaceFixture f;
        const auto pod = [](int i, bool crashLooping, int restarts) {
            return overviewPod(QStringLiteral("loop-%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("Running"),
                               crashLooping, restarts);
        };
        // The pod listed at `row` now, changed.
        const auto listed = [](const K8sOverviewPods &rows, int row, bool crashLooping, int restarts) {
            return overviewPod(*rows.podAt(row).metadata->name, QStringLiteral("Running"), crashLooping, restarts);
        };
        QList<kube::Pod> pods;
        for (int i = 0; i < 40; ++i)
            pods << pod(i, true, 1);
        f.store.mergeListing(f.record.id, pods);
        K8sOverviewPods model(f.store, f.record.id);
        model.setFollowing(true);
        QCOMPARE(model.rowCount(), 40);
        K8sCrashLoopList list(model);
        const int height = list.rowHeight();
        list.resize(600, 4 * height);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.rowsInSight(), std::make_pair(0, 3));
        QRegion painted;
        struct PaintLog : QObject {
            QRegion *painted;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    *painted += static_cast<QPaintEvent *>(event)->region();
                return false;
            }
        } log;
        log.painted = &painted;
        list.viewport()->installEventFilter(&log);
        // The rows in sight as a fresh paint of the model's first rows draws them.
        const auto expectedImage = [&] {
            QImage image(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            for (int row = 0; row < 4 && row < model.rowCount(); ++row) {
                const QRect rect(0, row * height, image.width(), height);
                painter.fillRect(rect, row % 2 == 0 ? QColor(0x25, 0x25, 0x25) : QColor(0x1E, 0x1E, 0x1E));
                paintPodCompactRow(painter, rect, model.podAt(row));
            }
            return image;
        };
        const auto shownImage = [&] {
            QImage image(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            list.viewport()->render(&image, {}, {}, QWidget::RenderFlags());
            return image;
        };
        const int width = list.viewport()->width();
        const auto rows = [&](int first, int last) { return QRegion(0, first * height, width, (last - first + 1) * height); };
        const struct {
            const char *what;
            std::function<void()> change;
            QRegion repainted;
        } cases[] = {
            {"a row out of sight changes", [&] { f.store.queueUpsert(f.record.id, listed(model, 20, true, 5)); }, {}},
            {"a pod starts crash-looping, listed last", [&] { f.store.queueUpsert(f.record.id, pod(50, true, 1)); }, {}},
            {"a row out of sight goes", [&] { f.store.queueUpsert(f.record.id, listed(model, 30, false, 2)); }, {}},
            {"a row in sight changes", [&] { f.store.queueUpsert(f.record.id, listed(model, 2, true, 7)); }, rows(2, 2)},
            {"a row in sight goes: it and the rows below move up",
             [&] { f.store.queueUpsert(f.record.id, listed(model, 1, false, 2)); }, rows(1, 3)},
        };
        // A pixel marked with each change: once it is painted, so is whatever the change asked for.
        const QRegion marker(width - 1, 0, 1, 1);
        list.viewport()->update(marker.boundingRect());
        QTRY_VERIFY(painted.contains(marker.boundingRect()));
        for (const auto &step : cases) {
            painted = {};
            step.change();
            f.store.flushQueuedChanges();
            list.viewport()->update(marker.boundingRect());
            QTRY_VERIFY(painted.contains(marker.boundingRect()));
            QVERIFY2(painted == (step.repainted | marker),
                     qPrintable(QStringLiteral("%1: painted %2 rects, bounds %3,%4 %5x%6")
                                    .arg(QLatin1StringView(step.what))
                                    .arg(painted.rectCount())
                                    .arg(painted.boundingRect().x())
                                    .arg(painted.boundingRect().y())
                                    .arg(painted.boundingRect().width())
                                    .arg(painted.boundingRect().height())));
            QVERIFY2(shownImage() == expectedImage(), step.what);
        }
        QCOMPARE(model.rowCount(), 39);
        QCOMPARE(model.podAt(model.rowCount() - 1).metadata->name, QStringLiteral("loop-050"));
        // Scrolled to the end, the last rows are in sight.
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        QCOMPARE(list.rowsInSight(), std::make_pair(model.rowCount() - 4, model.rowCount() - 1));
    }

    // The recent events: a line for each of the ten last seen, latest first (one never seen
    // comes last), lines that come and go with the events while the page is shown, and a click
    // on one names its event.
    void overviewEventLinesFollowTheEvents()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.resize(1000, 650);
        QVERIFY(showWorkspace(view));
        auto *page = qobject_cast<K8sOverviewPage *>(view.currentPage());
        QVERIFY(page);
        auto *table = page->findChild<QWidget *>(QStringLiteral("K8sOverviewTable"));
        QVERIFY(table);
        // The reasons on the lines in sight, below the header line.
        const auto shownLines = [&] {
            QList<QPushButton *> lines;
            for (QPushButton *line : table->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
                if (line->isVisibleTo(page))
                    lines << line;
            return lines.mid(1);
        };
        const auto shownReasons = [&] {
            QStringList reasons;
            for (const QPushButton *line : shownLines())
                reasons << line->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).at(1)->toolTip();
            return reasons;
        };
        const auto seen = [](int seconds) {
            return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODate);
        };
        // Event i was last seen (i * 5 % 12) minutes before the first; the twelfth never.
        const auto listEvents = [&](int count) {
            QJsonArray objects;
            for (int i = 0; i < count; ++i) {
                QJsonObject event{
                    {"kind", "Event"},
                    {"metadata", QJsonObject{{"name", QStringLiteral("e-%1").arg(i)}, {"namespace", "shop"},
                                             {"uid", QStringLiteral("event-%1").arg(i)},
                                             {"creationTimestamp", seen(-3 * 86400)}}},
                    {"type", i % 2 == 0 ? "Normal" : "Warning"},
                    {"reason", QStringLiteral("Reason%1").arg(i)},
                    {"message", QStringLiteral("message %1").arg(i)},
                    {"involvedObject", QJsonObject{{"kind", "Pod"}, {"name", QStringLiteral("pod-%1").arg(i)}}}};
                if (i != 11)
                    event.insert("lastTimestamp", seen(-125 - 60 * (i * 5 % 12)));
                objects.append(event);
            }
            f.store.mergeListing(f.record.id, fixtureObjects<kube::KubeEvent>(objects));
        };
        QCOMPARE(shownReasons(), (QStringList{"Started", "FailedScheduling"}));
        {
            // The table's rounded corners clip its lines: the last stripe does not reach the
            // corner's outer pixel, which keeps the page's colour.
            const QImage shown = page->grab().toImage();
            const QPoint corner = table->mapTo(page, QPoint(1, table->height() - 2));
            const QPoint inside = table->mapTo(page, QPoint(table->width() / 2, table->height() - 4));
            QCOMPARE(shown.pixelColor(inside), QColor(0x1E, 0x1E, 0x1E));
            QCOMPARE(shown.pixelColor(corner), QColor(0x19, 0x1A, 0x1B));
        }

        listEvents(12);
        QTRY_COMPARE(shownReasons().size(), 10);
        QCOMPARE(shownReasons(), (QStringList{"Reason0", "Reason5", "Reason10", "Reason3", "Reason8", "Reason1",
                                              "Reason6", "Reason4", "Reason9", "Reason2"}));
        saveShot(view, QStringLiteral("overview-recent-events"));
        QSignalSpy selected(page, &K8sOverviewPage::eventSelected);
        QTest::mouseClick(shownLines().last(), Qt::LeftButton);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toString(), QString("event-2"));
        // The inspected event's line is marked over its stripe; the others keep theirs.
        const auto shownColour = [](QWidget *line) { return line->grab().toImage().pixelColor(4, 4); };
        QTRY_VERIFY(page->isEventLineSelected(9));
        QVERIFY(shownColour(shownLines().last()) != QColor(0x1E, 0x1E, 0x1E));
        QCOMPARE(shownColour(shownLines().at(8)), QColor(0x25, 0x25, 0x25));
        QVERIFY(!page->isEventLineSelected(8));

        listEvents(1);
        QTRY_COMPARE(shownReasons(), QStringList{"Reason0"});
        // The age is of the event's last sighting, not of its object, and names the moment in full.
        const QLabel *age = shownLines().first()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).last();
        QCOMPARE(age->text(), QString("2m"));
        QVERIFY(!age->toolTip().isEmpty() && age->toolTip() != age->text());
        // The age is drawn small and dim, like the column titles, which are also spaced out.
        QCOMPARE(age->font().pixelSize(), 9);
        QCOMPARE(age->palette().color(QPalette::WindowText), QColor(0x6E, 0x6E, 0x6E));
        const QPushButton *header = table->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly).first();
        for (const QLabel *title : header->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).mid(1)) {
            QCOMPARE(title->font().pixelSize(), 9);
            QCOMPARE(title->font().weight(), QFont::Bold);
            QCOMPARE(title->font().letterSpacing(), 0.5);
            QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0x6E, 0x6E, 0x6E));
        }
        QTest::mouseClick(shownLines().first(), Qt::LeftButton);
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.at(1).at(0).toString(), QString("event-0"));
        // The event's symbol stands in the middle of its 16-point cell.
        QLabel *symbol = shownLines().first()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).first();
        QCOMPARE(symbol->width(), 16);
        const QImage drawn = symbol->grab().toImage();
        int left = drawn.width(), right = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixelColor(x, y).blue() > drawn.pixelColor(x, y).red() + 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY(right >= 0);
        QVERIFY2(std::abs((left + right + 1) - drawn.width()) <= 1, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
    }

    // A recent event's age counts on while the overview is shown, though the event never changes.
    void overviewEventAgesCountOn()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.resize(1000, 650);
        QVERIFY(showWorkspace(view));
        auto *page = qobject_cast<K8sOverviewPage *>(view.currentPage());
        QVERIFY(page);
        const QString now = QDateTime::currentDateTimeUtc().addSecs(-2).toString(Qt::ISODate);
        f.store.mergeListing(f.record.id,
                             fixtureObjects<kube::KubeEvent>(QJsonArray{QJsonObject{
                                 {"kind", "Event"},
                                 {"metadata", QJsonObject{{"name", "fresh"}, {"namespace", "shop"},
                                                          {"uid", "event-fresh"}, {"creationTimestamp", now}}},
                                 {"type", "Normal"},
                                 {"reason", "JustNow"},
                                 {"message", "just now"},
                                 {"lastTimestamp", now},
                                 {"involvedObject", QJsonObject{{"kind", "Pod"}, {"name", "pod-fresh"}}}}}));
        auto *table = page->findChild<QWidget *>(QStringLiteral("K8sOverviewTable"));
        QVERIFY(table);
        const auto freshAge = [&]() -> ElidedLabel * {
            for (QPushButton *line : table->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly)) {
                const QList<QLabel *> cells = line->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
                if (line->isVisibleTo(page) && cells.size() == 5
                    && static_cast<ElidedLabel *>(cells.at(1))->fullText() == u"JustNow")
                    return static_cast<ElidedLabel *>(cells.last());
            }
            return nullptr;
        };
        QTRY_VERIFY(freshAge());
        const QString first = freshAge()->fullText();
        QVERIFY2(first.endsWith(u's'), qPrintable(first));
        QTRY_VERIFY_WITH_TIMEOUT(freshAge()->fullText() != first, 10'000);
        QVERIFY2(freshAge()->fullText().endsWith(u's'), qPrintable(freshAge()->fullText()));
    }

    // A cluster larger than is read in one turn is read on a worker once the overview follows
    // it: pods that change, start or stop crash-looping, or go while it reads are counted as
    // the store holds them once the read lands.
    void overviewReadsALargeClusterOnAWorker()
    {
        WorkspaceFixture f;
        const auto pod = [](int i, bool crashLooping, int restarts) {
            return overviewPod(QStringLiteral("large-%1").arg(i),
                               i % 10 == 9 ? QStringLiteral("Pending") : QStringLiteral("Running"), crashLooping,
                               restarts);
        };
        const int count = int(K8sOverviewPods::readInPlaceAtMost) + 2000;
        QList<kube::Pod> pods;
        for (int i = 0; i < count; ++i)
            pods << pod(i, i % 4 == 0, 1);
        f.store.mergeListing(f.record.id, pods);
        const auto census = [&] {
            std::pair<qsizetype, qsizetype> runningAndLooping;
            for (const kube::Pod &p : f.store.state(f.record.id).list<kube::Pod>()) {
                runningAndLooping.first += p.status && p.status->phase == u"Running" ? 1 : 0;
                runningAndLooping.second += p.isCrashLooping() ? 1 : 0;
            }
            return runningAndLooping;
        };

        K8sOverviewPods overview(f.store, f.record.id);
        QSignalSpy resets(&overview, &QAbstractItemModel::modelReset);
        // The workers are held while the test looks at the read in flight: on a loaded machine a
        // read may otherwise end, and land, before it is looked at.
        auto held = std::make_optional<HeldWorkers>();
        QVERIFY(held->holding());
        overview.setFollowing(true);
        QVERIFY(overview.isReading());
        QCOMPARE(overview.rowCount(), 0);
        // Meanwhile: crash-looping pods recover, running ones start crash-looping, some go.
        for (int i = 0; i < 400; i += 4)
            f.store.queueUpsert(f.record.id, pod(i, false, 2));
        for (int i = 1; i < 200; i += 4)
            f.store.queueUpsert(f.record.id, pod(i, true, 2));
        f.store.flushQueuedChanges();
        pods.remove(count - 300, 300);
        f.store.mergeListing(f.record.id, pods);
        QVERIFY(overview.isReading());
        held.reset();

        QTRY_VERIFY_WITH_TIMEOUT(!overview.isReading(), 60'000);
        const auto [running, looping] = census();
        QCOMPARE(overview.running(), running);
        QCOMPARE(overview.crashLooping(), looping);
        QCOMPARE(overview.rowCount(), int(looping));
        QSet<QString> ids;
        for (int row = 0; row < overview.rowCount(); ++row) {
            QVERIFY(overview.podAt(row).isCrashLooping());
            ids.insert(overview.index(row).data(K8sOverviewPods::IdRole).toString());
        }
        QCOMPARE(ids.size(), overview.rowCount());
        QCOMPARE(resets.size(), 1);

        // A read still running when the overview stops following lands nowhere. Every worker is
        // held meanwhile: a read that ended before the overview stopped would land, rightly.
        held.emplace();
        QVERIFY(held->holding());
        overview.setFollowing(false);
        overview.setFollowing(true);
        QVERIFY(overview.isReading());
        overview.setFollowing(false);
        held.reset();
        QCoreApplication::processEvents();
        QCOMPARE(overview.crashLooping(), looping);
        QCOMPARE(resets.size(), 1);
    }

    // Many crash-looping pods recover or go in one notice, as after a relist: the rows left keep
    // their order, each keeps its pod, and later changes land on the right rows.
    void overviewDropsManyRecoveredPodsInOneNotice()
    {
        WorkspaceFixture f;
        const auto pod = [](int i, bool crashLooping, int restarts) {
            return overviewPod(QStringLiteral("batch-%1").arg(i), QStringLiteral("Running"), crashLooping, restarts);
        };
        QList<kube::Pod> pods;
        for (int i = 0; i < 60; ++i)
            pods << pod(i, true, 1);
        f.store.mergeListing(f.record.id, pods);
        K8sOverviewPods overview(f.store, f.record.id);
        QAbstractItemModelTester tester(&overview, QAbstractItemModelTester::FailureReportingMode::QtTest);
        overview.setFollowing(true);
        QCOMPARE(overview.rowCount(), 60);
        const auto shown = [&] {
            QStringList ids;
            for (int row = 0; row < overview.rowCount(); ++row) {
                const QString id = overview.index(row).data(K8sOverviewPods::IdRole).toString();
                if (overview.podAt(row).metadata->uid != id)
                    return QStringList{QStringLiteral("row %1 holds another pod than %2").arg(row).arg(id)};
                ids << id;
            }
            return ids;
        };
        const QStringList before = shown();

        // The first three rows together, then scattered ones and the last; two go from the store; a new
        // pod starts crash-looping meanwhile.
        const QList<int> recoveredRows{0, 1, 2, 7, 8, 20, 33, 59};
        const QList<int> goneRows{14, 41};
        QStringList expected;
        for (int row = 0; row < 60; ++row) {
            const int i = before.at(row).mid(6).toInt();
            if (recoveredRows.contains(row))
                f.store.queueUpsert(f.record.id, pod(i, false, 2));
            else if (goneRows.contains(row))
                f.store.queueRemoval(f.record.id, K8sResource::pods, before.at(row));
            else
                expected << before.at(row);
        }
        f.store.queueUpsert(f.record.id, pod(60, true, 1));
        f.store.flushQueuedChanges();
        expected << QStringLiteral("batch-60");
        QCOMPARE(shown(), expected);
        QCOMPARE(overview.crashLooping(), expected.size());

        // Every pod left changes once more: each lands on its own row.
        for (const QString &id : std::as_const(expected))
            f.store.queueUpsert(f.record.id, pod(id.mid(6).toInt(), true, 5));
        f.store.flushQueuedChanges();
        QCOMPARE(shown(), expected);
        for (int row = 0; row < overview.rowCount(); ++row)
            QCOMPARE(overview.podAt(row).metadata->resourceVersion, QStringLiteral("5"));
    }

    // A cluster without any object says why in place of the cards; once a kind is listed the
    // cards count what it holds, even zero.
    void overviewSaysWhyItHasNoData_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<bool>("podsLoaded");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        using K = ClusterConnectionStatus::Kind;
        const QString dns = QStringLiteral("Host not found (api.nowhere.example)");
        QTest::newRow("dns failure") << int(K::unreachable) << dns << "" << false << "Cannot reach this cluster"
                                     << dns;
        QTest::newRow("refused credentials") << int(K::unauthorized) << "" << "" << false
                                             << "The cluster refused the credentials"
                                             << "The API server answered 401 Unauthorized.";
        QTest::newRow("every list failed") << int(K::connected) << "v1.29.3" << "HTTP 503: unavailable" << false
                                           << "Could not load this cluster" << "HTTP 503: unavailable";
        QTest::newRow("connecting") << int(K::connecting) << "" << "" << false << "Loading…"
                                    << "Listing the cluster's resources.";
        QTest::newRow("never connected") << int(K::unknown) << "" << "" << false << "Not connected"
                                         << "Connect to the cluster to see its resources.";
        QTest::newRow("listed, empty cluster") << int(K::connected) << "v1.29.3" << "" << true << "" << "";
    }
    void overviewSaysWhyItHasNoData()
    {
        QFETCH(int, status);
        QFETCH(QString, statusText);
        QFETCH(QString, lastError);
        QFETCH(bool, podsLoaded);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        KubernetesStore store;
        KubernetesClusterRecord record;
        record.contextName = QStringLiteral("edge");
        store.setClusters({record});
        store.updateState(record.id, [&](KubernetesClusterRuntimeState &s) {
            s.connectionStatus = {ClusterConnectionStatus::Kind(status), statusText};
            if (!lastError.isEmpty())
                s.lastError = lastError;
        });
        if (podsLoaded)
            store.setKindLoad(record.id, K8sResource::pods, {K8sKindLoad::State::loaded, {}});
        const auto notice = overviewNotice(store.state(record.id));
        QCOMPARE(notice ? notice->title : QString(), title);
        QCOMPARE(notice ? notice->detail : QString(), detail);

        KubernetesClusterWorkspaceView::Services services;
        services.store = &store;
        KubernetesClusterWorkspaceView view(record.id, services);
        view.resize(1000, 640);
        QVERIFY(showWorkspace(view));
        const auto *shownTitle = view.findChild<QLabel *>(QStringLiteral("K8sOverviewNoticeTitle"));
        QCOMPARE(shownTitle ? shownTitle->text() : QString(), title);
        bool cardsShown = false;
        for (const QPushButton *card : view.findChildren<QPushButton *>(QStringLiteral("K8sSummaryCard")))
            cardsShown = cardsShown || card->isVisibleTo(&view);
        QCOMPARE(cardsShown, title.isEmpty());
        if (QTest::currentDataTag() == QStringLiteral("dns failure"))
            saveShot(view, QStringLiteral("overview-unreachable"));
    }

    // A page with nothing in it says why, from what the store knows of the cluster and of
    // the kind; the overview's Helm card does too.
    void emptyPagesSayWhy_data()
    {
        QTest::addColumn<K8sResource>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<int>("load");
        QTest::addColumn<QString>("reason");
        using K = ClusterConnectionStatus::Kind;
        using L = K8sKindLoad::State;
        QTest::newRow("roles not served") << K8sResource::roles << int(K::connected) << "v1.29.3" << int(L::notServed)
                                          << "not served by this server";
        QTest::newRow("helm releases refused") << K8sResource::helmReleases << int(K::connected) << "v1.29.3"
                                               << int(L::noAccess) << "no access";
        QTest::newRow("pods of a cluster out of reach")
            << K8sResource::pods << int(K::unreachable) << "Connection refused" << int(L::notLoaded)
            << "cannot reach this cluster: Connection refused";
        QTest::newRow("pods before their first list") << K8sResource::pods << int(K::connecting) << "" << int(L::notLoaded)
                                                      << "loading…";
        QTest::newRow("never connected") << K8sResource::services << int(K::unknown) << "" << int(L::notLoaded)
                                         << "not connected";
        QTest::newRow("listed and empty") << K8sResource::roles << int(K::connected) << "v1.29.3" << int(L::loaded)
                                          << "";
    }
    void emptyPagesSayWhy()
    {
        QFETCH(K8sResource, kind);
        QFETCH(int, status);
        QFETCH(QString, statusText);
        QFETCH(int, load);
        QFETCH(QString, reason);
        KubernetesStore store;
        KubernetesClusterRecord record;
        record.contextName = QStringLiteral("edge");
        store.setClusters({record});
        store.updateState(record.id, [&](KubernetesClusterRuntimeState &s) {
            s.connectionStatus = {ClusterConnectionStatus::Kind(status), statusText};
        });
        // Some other kind listed, so that the overview shows its cards.
        store.setKindLoad(record.id, K8sResource::namespaces, {K8sKindLoad::State::loaded, {}});
        QTemporaryDir columnsFolder;
        UserDefaults columnSettings{columnsFolder.filePath(QStringLiteral("columns.ini"))};
        K8sColumnLayouts columns{columnSettings};
        KubernetesClusterWorkspaceView::Services services;
        services.store = &store;
        services.columnLayouts = &columns;
        KubernetesClusterWorkspaceView view(record.id, services);
        view.resize(1000, 650);
        QVERIFY(showWorkspace(view));
        K8sKindPage *page = view.kindPage(kind);
        QVERIFY(page);
        // The reason follows the store.
        store.setKindLoad(record.id, kind, {K8sKindLoad::State(load), {}});
        QCOMPARE(page->table()->emptyReason(), reason);
        view.state().select(kind);
        const auto *shown = page->table()->findChild<QLabel *>(QStringLiteral("K8sEmptyReason"));
        QVERIFY(shown);
        QCOMPARE(shown->isVisibleTo(&view), !reason.isEmpty());
        saveShot(view, QStringLiteral("empty-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        if (kind == K8sResource::helmReleases)
            QCOMPARE(summaryCards(store.state(record.id)).at(7).sub, reason);
    }

    // A cluster without metrics-server: once its polls have failed for good, the nodes' CPU
    // and memory cells say why they hold no figure, not a bare dash; disk keeps its own reason.
    void nodeFiguresSayMetricsAreNotAvailable()
    {
        MetricsFixture f(1, false);
        f.connect();
        QVERIFY(f.waitFor([&] { return f.store.state(f.id()).list<kube::Node>().size() == 2; }));
        QTemporaryDir columnsFolder;
        UserDefaults columnSettings{columnsFolder.filePath(QStringLiteral("columns.ini"))};
        K8sColumnLayouts columns{columnSettings};
        KubernetesClusterWorkspaceView::Services services;
        services.store = &f.store;
        services.columnLayouts = &columns;
        services.metrics = &f.metrics;
        KubernetesClusterWorkspaceView view(f.id(), services);
        view.resize(1000, 650);
        QVERIFY(showWorkspace(view));
        view.state().select(K8sResource::nodes);
        K8sKindPage *page = view.kindPage(K8sResource::nodes);
        QVERIFY(page);
        QTRY_COMPARE(page->proxy()->rowCount(), 2);
        const auto cell = [page](const char *id, int role = Qt::DisplayRole) {
            const QList<K8sColumn> &columns = page->model()->kind().columns;
            for (int i = 0; i < columns.size(); ++i)
                if (columns.at(i).id == QLatin1StringView(id))
                    return page->model()->index(0, i).data(role);
            return QVariant();
        };
        // Before metrics-server has failed for good the cell only waits.
        if (f.figures().unavailableCount() < KubernetesMetricsEngine::unavailableThreshold)
            QCOMPARE(cell("cpu").toString(), QStringLiteral("\u2014"));
        QVERIFY(f.waitFor([&] { return f.figures().unavailableCount() == KubernetesMetricsEngine::unavailableThreshold; }));
        QTRY_COMPARE(cell("cpu").toString(), QStringLiteral("metrics not available"));
        QCOMPARE(cell("memory").toString(), QStringLiteral("metrics not available"));
        QCOMPARE(cell("disk").toString(), QStringLiteral("\u2014"));
        // The tooltips still name the source that failed.
        QCOMPARE(cell("cpu", Qt::ToolTipRole).toString(), QStringLiteral("metrics-server not available"));
        QCOMPARE(cell("memory", Qt::ToolTipRole).toString(), QStringLiteral("metrics-server not available"));
        QCOMPARE(cell("disk", Qt::ToolTipRole).toString(),
                 QStringLiteral("kubelet /stats/summary unavailable (nodes/proxy RBAC may be denied)"));
        saveShot(view, QStringLiteral("empty-node-metrics"));
    }

    void paletteKeys()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        QVERIFY(showWorkspace(view));
        // Plain Ctrl keys belong to fields and terminals (Ctrl+K erases to the line's end).
        QTest::keyClick(&view, Qt::Key_K, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QVERIFY(!palette(view));
        QTest::keyClick(&view, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        K8sCommandPalette *open = palette(view);
        QVERIFY(open);
        // Pages (the 43 built in, plus a kind another test may have registered for the run), every
        // namespace and 3 namespaces, actions.
        const qsizetype pages = allK8sResources().size();
        QVERIFY(pages >= 43);
        QCOMPARE(open->selection().filtered().size(), pages + 4 + 3);
        saveShot(view, QStringLiteral("palette"));
        // The subtitle matches too: only the namespace entries say "Filter by namespace".
        QTest::keyClicks(open->searchField(), QStringLiteral("FILTER BY"));
        QCOMPARE(open->selection().filtered().size(), 4);
        open->searchField()->clear();

        QTest::keyClicks(open->searchField(), QStringLiteral("role"));
        QCOMPARE(open->selection().filtered().first().title, QStringLiteral("Cluster Roles"));
        QTest::keyClick(open->searchField(), Qt::Key_Down);
        QTest::keyClick(open->searchField(), Qt::Key_Down);
        QTest::keyClick(open->searchField(), Qt::Key_Up);
        QCOMPARE(open->selection().selectedIndex(), 1);
        QCOMPARE(open->selection().selected()->title, QStringLiteral("Roles"));
        QTest::keyClick(open->searchField(), Qt::Key_Return);
        QCOMPARE(view.state().selectedResource(), K8sResource::roles);
        QTRY_VERIFY(!palette(view));

        // A namespace entry; Escape closes without running anything.
        QTest::keyClick(&view, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(palette(view)->searchField(), QStringLiteral("kube-system"));
        QTest::keyClick(palette(view)->searchField(), Qt::Key_Return);
        QCOMPARE(view.state().selectedNamespace(), QStringLiteral("kube-system"));
        QTRY_VERIFY(!palette(view));
        QTest::keyClick(&view, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(palette(view)->searchField(), QStringLiteral("zzz"));
        QVERIFY(palette(view)->emptyLabel()->isVisibleTo(palette(view)));
        QCOMPARE(palette(view)->emptyLabel()->text(), QStringLiteral("No commands match \"zzz\""));
        QTest::keyClick(palette(view)->searchField(), Qt::Key_Return); // nothing selected: stays open
        QVERIFY(palette(view));
        QTest::keyClick(palette(view)->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(!palette(view));
        QCOMPARE(view.state().selectedResource(), K8sResource::roles);
    }

    // The empty-result message quotes the query as typed: markup in it is shown, never obeyed.
    void paletteEmptyMessageShowsMarkupAsTyped()
    {
        QWidget host;
        host.setObjectName(QStringLiteral("paletteHost"));
        host.setStyleSheet(QStringLiteral("#paletteHost { background: #0F1115; }"));
        host.resize(1000, 650);
        auto &open = *new K8sCommandPalette(QStringList{QString(), QStringLiteral("default")}, &host);
        open.move(220, 80);
        host.show();
        const QString query = QStringLiteral("<b>zz</b>&amp;");
        QTest::keyClicks(open.searchField(), query);
        QLabel *message = open.emptyLabel();
        QVERIFY(message->isVisibleTo(&open));
        open.resize(560, open.sizeHint().height());
        const QString shown = QStringLiteral("No commands match \"") + query + u'"';
        QCOMPARE(message->text(), shown);
        message->ensurePolished();
        // Obeyed markup hides its tags: the message would be narrower than its own text.
        QVERIFY2(message->sizeHint().width() >= QFontMetrics(message->font()).horizontalAdvance(shown),
                 qPrintable(QString::number(message->sizeHint().width())));
        saveShot(host, QStringLiteral("palette-empty-markup"));
    }

    // The selection follows the number of matches, not the query: a new count selects the first
    // match again, the same count keeps the position. Up and Down stop at the ends.
    void paletteSelectionFollowsTheMatchCount()
    {
        K8sCommandSelection s(QStringList{QString(), QStringLiteral("default"), QStringLiteral("kube-system")});
        const int all = int(s.filtered().size());
        s.up();
        QCOMPARE(s.selectedIndex(), 0);
        s.setSelectedIndex(all - 1);
        s.down();
        QCOMPARE(s.selectedIndex(), all - 1);
        QCOMPARE(s.selected()->title, QStringLiteral("Toggle Debug Console"));

        s.setQuery(QStringLiteral("p"));
        s.setSelectedIndex(2);
        s.setQuery(QStringLiteral("po")); // fewer matches
        QCOMPARE(s.selectedIndex(), 0);
        s.setSelectedIndex(1);
        s.setQuery(QStringLiteral("PO")); // the same matches, whatever the case
        QCOMPARE(s.selectedIndex(), 1);

        // Spaces are part of the query as typed, never trimmed away: no text holds two.
        s.setQuery(QStringLiteral("  "));
        QVERIFY(s.filtered().isEmpty());

        // Down on no match leaves nothing selected; the next new count selects the first again.
        s.setQuery(QStringLiteral("zzz"));
        s.down();
        QCOMPARE(s.selectedIndex(), -1);
        QVERIFY(!s.selected());
        s.setQuery(QString());
        QCOMPARE(s.selectedIndex(), 0);
        QCOMPARE(s.selected()->title, QStringLiteral("Overview"));

        // Each command keeps its own id however often the list is built.
        const QStringList spaces{QString(), QStringLiteral("default")};
        const QList<K8sCommand> first = k8sCommands(spaces);
        const QList<K8sCommand> again = k8sCommands(spaces);
        QSet<QUuid> ids;
        for (qsizetype i = 0; i < first.size(); ++i) {
            QCOMPARE(again.at(i).id, first.at(i).id);
            QVERIFY(!first.at(i).id.isNull());
            ids.insert(first.at(i).id);
        }
        QCOMPARE(ids.size(), first.size());
    }

    // The pointer entering a row selects it and leaving changes nothing; a click runs the row
    // clicked, whatever was selected before, and then asks to close.
    void paletteRowsFollowThePointer()
    {
        ShownPalette shown;
        QWidget &host = shown.host;
        K8sCommandPalette &open = shown.open;
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QListWidget *list = open.list();
        const auto rowOf = [&](int commandIndex) -> QListWidgetItem * {
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->data(Qt::UserRole + 1) == QVariant(commandIndex))
                    return list->item(row);
            return nullptr;
        };
        QListWidgetItem *third = rowOf(2);
        QVERIFY(third);
        QTest::mouseMove(list->viewport(), list->visualItemRect(third).center());
        QTRY_COMPARE(open.selection().selectedIndex(), 2);
        QCOMPARE(list->currentItem(), third);
        QTest::mouseMove(&host, QPoint(5, 5)); // off the palette
        QCoreApplication::processEvents();
        QCOMPARE(open.selection().selectedIndex(), 2);

        QSignalSpy chosen(&open, &K8sCommandPalette::commandChosen);
        QSignalSpy dismissed(&open, &K8sCommandPalette::dismissed);
        QListWidgetItem *fifth = rowOf(4);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(fifth).center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<K8sCommandTarget>(),
                 K8sCommandTarget(K8sNavigateCommand{allK8sResources().at(4)}));
        QCOMPARE(dismissed.size(), 1);
        // A header is no command: a click on it runs nothing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(chosen.size(), 1);
    }

    // The row under a resting pointer stays where it is and stays selected: the list does not
    // move it away, which would put the next row under the pointer, and so on to the end.
    void palettePointerSelectionKeepsTheListStill()
    {
        ShownPalette shown;
        QWidget &host = shown.host;
        K8sCommandPalette &open = shown.open;
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QListWidget *list = open.list();
        QScrollBar *bar = list->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // A row well inside the list, then one cut by its bottom edge.
        int hovered = 0;
        for (const int fromBottom : {30, 2}) {
            const QPoint low(list->viewport()->width() / 2, list->viewport()->height() - fromBottom);
            QListWidgetItem *under = list->itemAt(low);
            QVERIFY(under && under->data(Qt::UserRole + 1).isValid());
            hovered = under->data(Qt::UserRole + 1).toInt();
            QTest::mouseMove(list->viewport(), low);
            QTRY_COMPARE(open.selection().selectedIndex(), hovered);
            for (int turn = 0; turn < 20; ++turn) {
                QTest::mouseMove(list->viewport(), low);
                QCoreApplication::processEvents();
            }
            QCOMPARE(open.selection().selectedIndex(), hovered);
            QCOMPARE(list->itemAt(low), under);
            QCOMPARE(bar->value(), 0);
        }

        // The keys still bring the selection into the middle of the list.
        for (int step = 0; step < 12; ++step)
            QTest::keyClick(open.searchField(), Qt::Key_Down);
        QCOMPARE(open.selection().selectedIndex(), hovered + 12);
        QVERIFY(bar->value() > 0);
        const QRect selected = list->visualItemRect(list->currentItem());
        QVERIFY(qAbs(selected.center().y() - list->viewport()->height() / 2) <= selected.height());
    }

    // The palette sits 80 points down over a dimmed workspace that closes it when clicked; its
    // list is as high as its rows (at most 380), rows take two lines, the clear button shows
    // with a query, and namespaces the cluster gains while it is open are offered at once.
    void paletteOverlayAndRows()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.resize(1000, 650);
        QVERIFY(showWorkspace(view));
        view.togglePalette();
        K8sCommandPalette *open = palette(view);
        QVERIFY(open);
        QCOMPARE(open->mapTo(&view, QPoint(0, 0)).y(), 80);
        // It comes in from 0.96 of its size, transparent, and keeps its shadow once in.
        auto *entry = dynamic_cast<K8sPaletteEffect *>(open->graphicsEffect());
        QVERIFY(entry);
        QCOMPARE(entry->scale(), K8sPaletteEffect::startScale);
        QCOMPARE(entry->opacity(), 0.0);
        QTRY_VERIFY(!entry->isPlaying());
        QCOMPARE(open->graphicsEffect(), entry);
        QCOMPARE(entry->scale(), 1.0);
        QCOMPARE(entry->opacity(), 1.0);
        {
            const QImage shown = view.grab().toImage();
            const QPoint below = open->geometry().bottomLeft() + QPoint(open->width() / 2, 8);
            QVERIFY2(qGray(shown.pixel(below)) < qGray(shown.pixel(below + QPoint(0, 60))),
                     "no shadow under the palette");
        }
        auto *backdrop = view.findChild<QWidget *>(QStringLiteral("K8sPaletteBackdrop"));
        QVERIFY(backdrop && backdrop->isVisible());
        QCOMPARE(backdrop->geometry(), view.rect());
        QCOMPARE(open->list()->height(), 380);
        const QFont font = open->list()->font();
        const auto lineHeight = [&font](int pixels) {
            QFont sized = font;
            sized.setPixelSize(pixels);
            return QFontMetrics(sized).height();
        };
        QVERIFY(open->list()->sizeHintForRow(1) >= 7 + lineHeight(12) + 1 + lineHeight(10) + 7);
        QTRY_VERIFY(!backdrop->graphicsEffect()); // faded in
        saveShot(view, QStringLiteral("palette-overlay"));

        QVERIFY(!open->clearButton()->isVisibleTo(open));
        QTest::keyClicks(open->searchField(), QStringLiteral("kube"));
        QVERIFY(open->clearButton()->isVisibleTo(open));
        QVERIFY(open->list()->height() < 380);
        QCOMPARE(open->height(), open->sizeHint().height());
        saveShot(view, QStringLiteral("palette-short"));
        QTest::keyClick(open->searchField(), Qt::Key_Down);
        open->clearButton()->click();
        QCOMPARE(open->searchField()->text(), QString());
        QVERIFY(!open->clearButton()->isVisibleTo(open));
        QCOMPARE(open->selection().selectedIndex(), 0);
        QCOMPARE(open->list()->height(), 380);

        QTest::keyClicks(open->searchField(), QStringLiteral("zeta"));
        QVERIFY(open->emptyLabel()->isVisibleTo(open));
        auto namespaces = fixtureObjects<kube::KubeNamespace>(fixtureCluster());
        namespaces << decodedObject<kube::KubeNamespace>(R"({"metadata":{"name":"zeta","uid":"ns-zeta"}})");
        f.store.mergeListing(f.record.id, namespaces);
        QTRY_COMPARE(open->selection().filtered().size(), 1);
        QCOMPARE(open->selection().filtered().first().title, QStringLiteral("zeta"));
        QVERIFY(!open->emptyLabel()->isVisibleTo(open));

        // A click on the palette keeps it; one on the dimmed workspace closes it.
        QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(palette(view) && palette(view)->isVisible());
        QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(!palette(view));
        // A picture of it leaves the same way it came, then goes.
        auto *leaving = view.findChild<QWidget *>(QStringLiteral("K8sPaletteLeaving"));
        QVERIFY(leaving && dynamic_cast<K8sPaletteEffect *>(leaving->graphicsEffect()));
        QTRY_VERIFY(!view.findChild<QWidget *>(QStringLiteral("K8sPaletteLeaving")));
        QTRY_VERIFY(!view.findChild<QWidget *>(QStringLiteral("K8sPaletteBackdrop")));
    }

    // In a window, "Toggle Debug Console" shows or hides the window's console.
    void paletteTogglesTheWindowsConsole()
    {
        WorkspaceFixture f;
        AppStateServices window;
        window.kubernetesStore = &f.store;
        window.logger = &AppLogger::shared();
        KubernetesClusterWorkspaceView::Services services = f.services();
        services.toggleDebugConsole = KubernetesClusterWorkspaceView::windowServices(window, {}).toggleDebugConsole;
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        f.view->resize(1200, 760);
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        const bool shown = AppLogger::shared().isVisible();
        for (const bool expected : {!shown, shown}) {
            QTest::keyClick(f.view.get(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(palette(*f.view));
            QTest::keyClicks(palette(*f.view)->searchField(), QStringLiteral("debug console"));
            QCOMPARE(palette(*f.view)->selection().selected()->title, QStringLiteral("Toggle Debug Console"));
            QTest::keyClick(palette(*f.view)->searchField(), Qt::Key_Return);
            QCOMPARE(AppLogger::shared().isVisible(), expected);
            QCOMPARE(AppLogger::shared().slide(), ConsoleSlide::workspace); // the workspace's own spring
            QTRY_VERIFY(!palette(*f.view));
        }
    }

    // In a window a page chosen in the palette or by a summary card is opened the window's way,
    // and the filter is cleared after it.
    void paletteOpensPagesThroughTheWindow()
    {
        WorkspaceFixture f;
        struct Activation {
            QUuid clusterId;
            K8sResource resource;
            QString filterText;
        };
        QList<Activation> activations;
        KubernetesClusterWorkspaceView::Services services = f.services();
        services.activate = [&](const QUuid &clusterId, K8sResource resource) {
            activations.append({clusterId, resource, f.view->state().filterText()});
            f.store.setNavSelection(KubernetesNavigationSelection{clusterId, resource});
        };
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        f.view->resize(1200, 760);
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.view->state().setFilterText(QStringLiteral("db"));
        f.view->togglePalette();
        QTest::keyClicks(palette(*f.view)->searchField(), QStringLiteral("cluster roles"));
        QCOMPARE(palette(*f.view)->selection().selected()->title, QStringLiteral("Cluster Roles"));
        QTest::keyClick(palette(*f.view)->searchField(), Qt::Key_Return);
        QCOMPARE(activations.size(), 1);
        QCOMPARE(activations[0].clusterId, f.record.id);
        QCOMPARE(activations[0].resource, K8sResource::clusterRoles);
        QCOMPARE(activations[0].filterText, QStringLiteral("db"));
        QCOMPARE(f.view->state().filterText(), QString());
        QCOMPARE(f.view->state().selectedResource(), K8sResource::clusterRoles);
        QTRY_VERIFY(!palette(*f.view));

        // A summary card of the overview opens its kind the same way.
        f.view->state().select(K8sResource::overview);
        QVERIFY(showWorkspace(*f.view));
        f.view->state().setFilterText(QStringLiteral("db"));
        const QList<QPushButton *> cards = f.view->findChildren<QPushButton *>(QStringLiteral("K8sSummaryCard"));
        QCOMPARE(cards.size(), 8);
        QTest::mouseClick(cards.at(5), Qt::LeftButton); // the crash loops: the whole pods table
        QCOMPARE(activations.size(), 2);
        QCOMPARE(activations[1].clusterId, f.record.id);
        QCOMPARE(activations[1].resource, K8sResource::pods);
        QCOMPARE(activations[1].filterText, QStringLiteral("db"));
        QCOMPARE(f.view->state().filterText(), QString());
        QCOMPARE(f.view->state().selectedResource(), K8sResource::pods);
    }

    void drawerDragIsClamped_data()
    {
        QTest::addColumn<double>("anchorHeight");
        QTest::addColumn<double>("dy"); // pointer movement, down is positive
        QTest::addColumn<double>("height");
        QTest::newRow("press without moving") << 240.0 << 0.0 << 240.0;
        QTest::newRow("up makes it taller") << 240.0 << -100.0 << 340.0;
        QTest::newRow("down makes it shorter") << 240.0 << 60.0 << 180.0;
        QTest::newRow("not above the maximum") << 600.0 << -300.0 << 700.0;
        QTest::newRow("not below the minimum") << 200.0 << 500.0 << 140.0;
    }
    void drawerDragIsClamped()
    {
        QFETCH(double, anchorHeight);
        QFETCH(double, dy);
        QFETCH(double, height);
        QCOMPARE(drawerHeightForDrag(anchorHeight, 400, 400 + dy), height);
    }

    // All workspaces share one drawer height: a drag in one shows in another tab's workspace
    // when it comes back into view, and in a workspace opened later.
    void drawerHeightIsSharedByWorkspaces()
    {
        WorkspaceFixture f;
        DrawerLayoutState shared;
        auto services = f.services();
        services.drawerState = &shared;
        KubernetesClusterWorkspaceView first(f.record.id, services);
        KubernetesClusterWorkspaceView second(f.record.id, services);
        for (KubernetesClusterWorkspaceView *view : {&first, &second})
            view->resize(1200, 900);
        f.store.setDrawerOpen(true);
        second.show();
        QTRY_COMPARE_WITH_TIMEOUT(second.drawer()->height(), 240, hang);
        // Above the drawer a half-point rule of the line colour at 0.6, painted rather than a
        // style sheet's whole-pixel border.
        const HairlineOutline *rule = HairlineOutline::of(second.drawer());
        QVERIFY(rule);
        QCOMPARE(rule->edges(), HairlineOutline::Edges::top);
        QCOMPARE(rule->color().rgba(), qRgba(0x34, 0x37, 0x3F, 153));
        QVERIFY(!second.drawer()->styleSheet().contains(QStringLiteral("border-top")));
        second.hide();
        first.show();
        QTRY_COMPARE_WITH_TIMEOUT(first.drawer()->height(), 240, hang);
        QWidget *handle = first.drawer()->resizeHandle();
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip - QPoint(0, 160));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 160));
        QCOMPARE(shared.height(), 400.0);
        QTRY_COMPARE_WITH_TIMEOUT(first.drawer()->height(), 400, hang);
        first.hide();
        second.show();
        QTRY_COMPARE_WITH_TIMEOUT(second.drawer()->height(), 400, hang);
        KubernetesClusterWorkspaceView later(f.record.id, services);
        later.resize(1200, 900);
        later.show();
        QTRY_COMPARE_WITH_TIMEOUT(later.drawer()->height(), 400, hang);
    }

    // Two workspaces on screen at once (two windows): a drag in one re-lays out the other's
    // drawer and lifts its create button with it, while the drag goes on.
    void drawerHeightFollowsInEveryShownWorkspace()
    {
        WorkspaceFixture f;
        DrawerLayoutState shared;
        auto services = f.services();
        services.drawerState = &shared;
        KubernetesClusterWorkspaceView first(f.record.id, services);
        KubernetesClusterWorkspaceView second(f.record.id, services);
        f.store.setDrawerOpen(true);
        for (KubernetesClusterWorkspaceView *view : {&first, &second}) {
            view->resize(1200, 900);
            view->show();
        }
        QTRY_COMPARE_WITH_TIMEOUT(second.drawer()->height(), 240, hang);
        QTRY_COMPARE_WITH_TIMEOUT(first.drawer()->height(), 240, hang);
        QVERIFY(second.createButton());
        QTRY_COMPARE_WITH_TIMEOUT(second.createButtonLift()->number(), 1.0, hang);
        const int buttonAt = second.createButton()->y();
        QWidget *handle = first.drawer()->resizeHandle();
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip - QPoint(0, 100));
        QTRY_COMPARE_WITH_TIMEOUT(second.drawer()->height(), 340, hang);
        QTRY_COMPARE_WITH_TIMEOUT(second.createButton()->y(), buttonAt - 100, hang);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 100));
        QCOMPARE(first.drawer()->height(), 340);
    }

    // The Logs tab follows the inspected pod's log; closing the drawer ends the stream.
    void drawerFollowsLogAndStopsWhenClosed()
    {
        ServedCluster served;
        WorkspaceFixture f;
        DrawerLayoutState kept;
        auto services = f.services();
        services.client = [&](const QUuid &) { return served.client.get(); };
        services.drawerState = &kept;
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        auto &view = *f.view;
        view.resize(1200, 760);
        view.openInInspector(K8sResource::pods, f.pod(QStringLiteral("db-0"))->id());
        f.store.setDrawerOpen(true);
        K8sBottomDrawer *drawer = view.drawer();
        QVERIFY(drawer);
        drawer->selectTab(K8sDrawerTab::logs);
        QTRY_VERIFY_WITH_TIMEOUT(served.server.openLogFollows() == 1, hang);
        QTRY_VERIFY_WITH_TIMEOUT(drawer->logStreamer()->isStreaming(), hang);
        served.server.appendLog(QStringLiteral("shop"), QStringLiteral("db-0"), QStringLiteral("postgres"),
                                QStringLiteral("checkpoint complete"));
        QTRY_VERIFY_WITH_TIMEOUT(drawer->logView()->toPlainText().contains(QStringLiteral("checkpoint complete")),
                                 hang);
        view.show();
        saveShot(view, QStringLiteral("drawer-logs"));
        // The first container is chosen; another choice restarts the stream for it.
        KubernetesLogsPanel *panel = drawer->logsPanel();
        QCOMPARE(panel->selectedContainer(), QStringLiteral("postgres"));
        served.server.appendLog(QStringLiteral("shop"), QStringLiteral("db-0"), QStringLiteral("sidecar"),
                                QStringLiteral("sidecar ready"));
        panel->setContainers({QStringLiteral("postgres"), QStringLiteral("sidecar")}, QStringLiteral("postgres"));
        panel->containerPicker()->setCurrentIndex(1);
        emit panel->containerPicker()->activated(1);
        QTRY_COMPARE_WITH_TIMEOUT(drawer->logView()->toPlainText(), QStringLiteral("sidecar ready"), hang);

        // The drawer keeps its tab and height for the next opening; its stream ends with it.
        drawer->resizeHandle()->setFixedWidth(200);
        f.store.setDrawerOpen(false);
        QVERIFY(!view.drawer());
        QTRY_VERIFY_WITH_TIMEOUT(served.server.openLogFollows() == 0, hang);
        // Opened again on Logs it waits for "Stream".
        f.store.setDrawerOpen(true);
        QCOMPARE(view.drawer()->tab(), K8sDrawerTab::logs);
        QVERIFY(!view.drawer()->logStreamer()->isLoading() && !view.drawer()->logStreamer()->isStreaming());
        view.drawer()->logsPanel()->streamButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(served.server.openLogFollows() == 1, hang);
        // Closing the tab (the workspace goes) ends it too.
        f.view.reset();
        QTRY_VERIFY_WITH_TIMEOUT(served.server.openLogFollows() == 0, hang);
        f.store.setDrawerOpen(false);
        // The state handed in is the one kept: the window's next workspace opens on Logs.
        QCOMPARE(kept.tab, K8sDrawerTab::logs);
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        f.store.setDrawerOpen(true);
        QCOMPARE(f.view->drawer()->tab(), K8sDrawerTab::logs);
        f.view.reset();
        f.store.setDrawerOpen(false);
    }

    // The stream follows the inspected pod while Logs shows: another pod restarts it for that
    // pod, an empty inspector ends it; on another tab a new pod starts nothing.
    void drawerStreamFollowsTheInspectedPod()
    {
        ServedCluster served;
        WorkspaceFixture f;
        auto services = f.services();
        services.client = [&](const QUuid &) { return served.client.get(); };
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        auto &view = *f.view;
        view.resize(1200, 760);
        view.openInInspector(K8sResource::pods, f.pod(QStringLiteral("db-0"))->id());
        f.store.setDrawerOpen(true);
        K8sBottomDrawer *drawer = view.drawer();
        QVERIFY(drawer);
        drawer->selectTab(K8sDrawerTab::events);
        view.openInInspector(K8sResource::pods, f.pod(QStringLiteral("debug-shell"))->id());
        QCoreApplication::processEvents();
        QVERIFY(!drawer->logStreamer()->isLoading() && !drawer->logStreamer()->isStreaming());
        QCOMPARE(served.server.openLogFollows(), 0);

        drawer->selectTab(K8sDrawerTab::logs);
        QTRY_VERIFY_WITH_TIMEOUT(served.server.openLogFollows() == 1, hang);
        QCOMPARE(drawer->logStreamer()->pod(), QStringLiteral("debug-shell"));
        view.openInInspector(K8sResource::pods, f.pod(QStringLiteral("db-0"))->id());
        QCOMPARE(drawer->logStreamer()->pod(), QStringLiteral("db-0"));
        QTRY_VERIFY_WITH_TIMEOUT(drawer->logStreamer()->isStreaming() && served.server.openLogFollows() == 1, hang);

        f.inspector.clear();
        QVERIFY(!drawer->logStreamer()->isLoading() && !drawer->logStreamer()->isStreaming());
        QTRY_VERIFY_WITH_TIMEOUT(served.server.openLogFollows() == 0, hang);
        f.view.reset();
        f.store.setDrawerOpen(false);
    }

    // Logs and Exec choose the first container the pod declares, whatever order its statuses
    // come in; coming back to Logs or Exec chooses it again. The selected tab's icon is blue.
    void drawerChoosesTheDeclaredFirstContainer()
    {
        WorkspaceFixture f;
        auto pods = fixtureObjects<kube::Pod>(fixtureCluster());
        pods << decodedObject<kube::Pod>(R"({"metadata":{"name":"mixed","namespace":"shop","uid":"mixed-1"},
            "spec":{"containers":[{"name":"app"},{"name":"sidecar"}]},
            "status":{"phase":"Running","containerStatuses":[{"name":"sidecar","ready":true},{"name":"app","ready":true}]}})");
        pods << decodedObject<kube::Pod>(R"({"metadata":{"name":"mixed-b","namespace":"shop","uid":"mixed-2"},
            "spec":{"containers":[{"name":"app"},{"name":"sidecar"}]},"status":{"phase":"Running"}})");
        f.store.mergeListing(f.record.id, pods);
        auto &view = f.open();
        view.openInInspector(K8sResource::pods, f.pod(QStringLiteral("mixed"))->id());
        f.store.setDrawerOpen(true);
        K8sBottomDrawer *drawer = view.drawer();
        QVERIFY(drawer);
        drawer->selectTab(K8sDrawerTab::logs);
        KubernetesLogsPanel *panel = drawer->logsPanel();
        QCOMPARE(panel->selectedContainer(), QStringLiteral("app"));
        QCOMPARE(drawer->execPanel()->containerPicker()->currentText(), QStringLiteral("app"));
        panel->containerPicker()->setCurrentIndex(panel->containerPicker()->findText(QStringLiteral("sidecar")));
        emit panel->containerPicker()->activated(panel->containerPicker()->currentIndex());
        QCOMPARE(panel->selectedContainer(), QStringLiteral("sidecar"));
        drawer->selectTab(K8sDrawerTab::events);
        drawer->selectTab(K8sDrawerTab::logs);
        QCOMPARE(panel->selectedContainer(), QStringLiteral("app"));
        // Coming to Exec chooses the first container there too.
        QComboBox *execPicker = drawer->execPanel()->containerPicker();
        execPicker->setCurrentIndex(execPicker->findText(QStringLiteral("sidecar")));
        drawer->selectTab(K8sDrawerTab::exec);
        QCOMPARE(execPicker->currentText(), QStringLiteral("app"));
        execPicker->setCurrentIndex(execPicker->findText(QStringLiteral("sidecar")));
        drawer->selectTab(K8sDrawerTab::exec); // already there: nothing changes
        QCOMPARE(execPicker->currentText(), QStringLiteral("sidecar"));
        drawer->selectTab(K8sDrawerTab::logs);
        // Another pod keeps the choice where it has that container, else takes its first.
        panel->containerPicker()->setCurrentIndex(panel->containerPicker()->findText(QStringLiteral("sidecar")));
        emit panel->containerPicker()->activated(panel->containerPicker()->currentIndex());
        view.openInInspector(K8sResource::pods, f.pod(QStringLiteral("mixed-b"))->id());
        QCOMPARE(panel->selectedContainer(), QStringLiteral("sidecar"));
        view.openInInspector(K8sResource::pods, f.pod(QStringLiteral("db-0"))->id());
        QCOMPARE(panel->selectedContainer(), QStringLiteral("postgres"));
        view.openInInspector(K8sResource::pods, f.pod(QStringLiteral("mixed"))->id());
        QCOMPARE(panel->selectedContainer(), QStringLiteral("app"));

        const auto iconColor = [drawer](K8sDrawerTab tab) {
            auto *bar = drawer->findChild<QWidget *>(QStringLiteral("K8sDrawerTabBar"));
            auto *button = bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly).value(int(tab));
            const QImage image = button->icon().pixmap(QSize(16, 16)).toImage();
            QRgb solid = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > qAlpha(solid))
                        solid = image.pixel(x, y);
            return QColor::fromRgba(qUnpremultiply(solid)).name();
        };
        QCOMPARE(iconColor(K8sDrawerTab::logs), QStringLiteral("#3b82f6"));
        QCOMPARE(iconColor(K8sDrawerTab::events), QStringLiteral("#6e6e6e"));
        view.resize(1000, 650);
        QVERIFY(showWorkspace(view));
        saveShot(view, QStringLiteral("drawer-logs-idle"));
    }

    // The tab bar ends its tabs with a divider; the handle turns blue under the pointer; the YAML
    // tab without a resource says how to pick one and titles a resource "Kind · name".
    void drawerTabBarHandleAndYamlHint()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        f.store.setDrawerOpen(true);
        K8sBottomDrawer *drawer = view.drawer();
        QVERIFY(drawer);
        auto *divider = drawer->findChild<QWidget *>(QStringLiteral("K8sDrawerTabDivider"));
        QVERIFY(divider);
        QCOMPARE(divider->size(), QSize(1, 14));
        QVERIFY(!drawer->forwardedBadge()->isVisibleTo(drawer)); // nothing forwarded
        // No text the drawer shows can be selected with the mouse; the YAML editor's own text
        // is the editor's.
        const auto inYaml = [drawer](const QWidget *widget) { return drawer->yamlPanel()->isAncestorOf(widget); };
        for (auto *label : drawer->findChildren<QLabel *>())
            QVERIFY2(!(label->textInteractionFlags() & Qt::TextSelectableByMouse), qPrintable(label->text()));
        for (auto *text : drawer->findChildren<QPlainTextEdit *>())
            if (text->isReadOnly() && !inYaml(text))
                QVERIFY2(!(text->textInteractionFlags() & Qt::TextSelectableByMouse), qPrintable(text->objectName()));
        for (auto *text : drawer->findChildren<QTextEdit *>())
            if (text->isReadOnly() && !inYaml(text))
                QVERIFY2(!(text->textInteractionFlags() & Qt::TextSelectableByMouse), qPrintable(text->objectName()));

        // An inactive tab's hover fill eases in and out; the active tab carries its blue top bar.
        drawer->selectTab(K8sDrawerTab::activity);
        const auto tabs = drawer->findChildren<K8sDrawerTabButton *>();
        QCOMPARE(tabs.size(), 7);
        K8sDrawerTabButton *events = tabs.value(int(K8sDrawerTab::events));
        QCOMPARE(events->text(), QStringLiteral("Events"));
        QEnterEvent overTab(QPointF(5, 5), QPointF(5, 5), events->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(events, &overTab);
        QVERIFY(events->hoverFill() < 1.0);
        QTRY_COMPARE(events->hoverFill(), 1.0);
        QEvent offTab(QEvent::Leave);
        QApplication::sendEvent(events, &offTab);
        QTRY_COMPARE(events->hoverFill(), 0.0);
        const QImage active = tabs.value(int(K8sDrawerTab::activity))->grab().toImage();
        QCOMPARE(active.pixelColor(active.width() / 2, 0).name(), QStringLiteral("#3b82f6"));
        const QImage inactive = events->grab().toImage();
        QVERIFY(inactive.pixelColor(inactive.width() / 2, 0).name() != QStringLiteral("#3b82f6"));

        DrawerResizeHandle *handle = drawer->resizeHandle();
        const QColor restingBar = handle->barColor();
        QCOMPARE(restingBar.name(), QStringLiteral("#34373f"));
        QEnterEvent enter(QPointF(5, 3), QPointF(5, 3), handle->mapToGlobal(QPointF(5, 3)));
        QApplication::sendEvent(handle, &enter);
        QVERIFY(handle->isHovered());
        const auto blue = [](double alpha) {
            QColor color(0x3B, 0x82, 0xF6);
            color.setAlphaF(float(alpha));
            return color.rgba();
        };
        QTRY_COMPARE(handle->barColor().rgba(), blue(0.25));
        QTRY_COMPARE(handle->dotColor().rgba(), blue(0.7));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(handle, &leave);
        QTRY_COMPARE(handle->barColor().rgba(), restingBar.rgba());
        // A press and release without movement still reports one change, at the press, and one end.
        QSignalSpy drags(handle, &DrawerResizeHandle::dragged);
        QSignalSpy ends(handle, &DrawerResizeHandle::dragEnded);
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 3));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, 3));
        QCOMPARE(drags.size(), 1);
        QCOMPARE(drags.first().at(0), drags.first().at(1));
        QCOMPARE(ends.size(), 1);
        // The pointer's place is the window's, wherever the window stands: neither the handle's own
        // (it moves as the drawer grows) nor the screen's.
        QCOMPARE(handle->cursor().shape(), Qt::SizeVerCursor);
        handle->window()->move(150, 220);
        drags.clear();
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 3));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, 3));
        QCOMPARE(drags.size(), 1);
        QCOMPARE(drags.first().at(0).toDouble(), handle->mapTo(handle->window(), QPointF(5, 3)).y());
        QVERIFY(drags.first().at(0).toDouble() > 100);
        // Only the primary button drags: a right or middle press and release report nothing.
        drags.clear();
        ends.clear();
        for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            QTest::mousePress(handle, button, {}, QPoint(5, 3));
            QTest::mouseRelease(handle, button, {}, QPoint(5, 3));
        }
        QCOMPARE(drags.size(), 0);
        QCOMPARE(ends.size(), 0);

        drawer->selectTab(K8sDrawerTab::yaml);
        K8sYamlPanel *panel = drawer->yamlPanel();
        QCOMPARE(panel->content()->currentIndex(), 3);
        QVERIFY(panel->content()->currentWidget()->findChild<QLabel *>(QStringLiteral("K8sDrawerEmptyText")));
        QCOMPARE(panel->content()->currentWidget()->findChild<QLabel *>(QStringLiteral("K8sDrawerEmptyText"))->text(),
                 QStringLiteral("Select a resource and tap YAML, or use + to create one"));
        QVERIFY(!panel->title()->isVisibleTo(panel));
        view.resize(1000, 650);
        saveShot(view, QStringLiteral("drawer-yaml-hint"));

        view.openInInspector(K8sResource::pods, f.pod(QStringLiteral("db-0"))->id());
        QTRY_COMPARE(panel->title()->text(), QStringLiteral("Pod \u00B7 db-0"));
        QVERIFY(panel->title()->isVisibleTo(panel));
        // Shown, the inspected pod's YAML becomes the store's session; inspecting another pod
        // keeps it until that one's YAML is asked for.
        const auto session = [&] {
            const auto &open = f.store.activeYAMLSession();
            return open ? QStringList{open->path, open->resourceKind, open->resourceName, open->namespace_} : QStringList();
        };
        QCOMPARE(session(), (QStringList{QStringLiteral("/api/v1/namespaces/shop/pods/db-0"), QStringLiteral("Pod"),
                                         QStringLiteral("db-0"), QStringLiteral("shop")}));
        view.openInInspector(K8sResource::pods, f.pod(QStringLiteral("debug-shell"))->id());
        QCOMPARE(panel->title()->text(), QStringLiteral("Pod \u00B7 db-0"));
        view.openYamlOfInspected();
        QTRY_COMPARE(panel->title()->text(), QStringLiteral("Pod \u00B7 debug-shell"));
        QCOMPARE(session().value(0), QStringLiteral("/api/v1/namespaces/default/pods/debug-shell"));
        QCOMPARE(K8sYamlPanel::panelTitle(QStringLiteral("ConfigMap"), QStringLiteral("ignored"), true),
                 QStringLiteral("Create Resource \u00B7 ConfigMap"));
        // A create form from the same template keeps the text under way, and takes the new
        // session's kind in its title.
        const QString manifest = QStringLiteral("apiVersion: v1\nkind: ConfigMap\n");
        f.store.openYAMLCreateSession(f.record.id, K8sResource::configMaps, manifest);
        QTRY_COMPARE(panel->title()->fullText(), QStringLiteral("Create Resource \u00B7 ConfigMap"));
        f.store.openYAMLCreateSession(f.record.id, K8sResource::secrets, manifest);
        QCOMPARE(panel->title()->fullText(), QStringLiteral("Create Resource \u00B7 Secret"));
        QCOMPARE(panel->editedYAML(), manifest);
        // Closing the YAML brings the hint back.
        drawer->endYamlSession();
        QCOMPARE(panel->content()->currentIndex(), 3);
        f.store.setDrawerOpen(false);
    }

    // Applying YAML writes through the client; on PROD only after the typed confirmation.
    void yamlPanelAppliesAfterTypedConfirmationOnProd()
    {
        ServedCluster served;
        WorkspaceFixture f(EnvironmentID::prod);
        auto services = f.services();
        services.client = [&](const QUuid &) { return served.client.get(); };
        f.confirmAnswer = false;
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        f.view->openInInspector(K8sResource::pods, f.pod(QStringLiteral("db-0"))->id());
        f.store.setDrawerOpen(true);
        K8sBottomDrawer *drawer = f.view->drawer();
        drawer->selectTab(K8sDrawerTab::yaml);
        K8sYamlPanel *panel = drawer->yamlPanel();
        QTRY_VERIFY_WITH_TIMEOUT(panel->editor()->document().text.contains(QStringLiteral("db-0")), hang);
        QVERIFY(!panel->applyButton()->isEnabled()); // nothing changed yet
        QString edited = panel->editor()->document().text;
        edited.replace(QStringLiteral("labels:"), QStringLiteral("labels:\n    edited: \"yes\""));
        QVERIFY(typeInEditor(*panel->editor(), edited));
        QTRY_VERIFY_WITH_TIMEOUT(panel->applyButton()->isEnabled(), hang);

        panel->apply(); // declined
        QTRY_COMPARE_WITH_TIMEOUT(f.confirmations.size(), 1, hang);
        QTest::qWait(50);
        QVERIFY(served.server.writes.isEmpty());

        f.confirmAnswer = true;
        QSignalSpy applied(panel, &K8sYamlPanel::applied);
        panel->apply();
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, hang);
        QCOMPARE(applied.first().first().toBool(), true);
        QCOMPARE(served.server.writes.size(), 1);
        QCOMPARE(served.server.writes.first().method, QByteArray("PUT"));
        const QJsonObject stored =
            *served.server.object(QStringLiteral("pods"), QStringLiteral("shop"), QStringLiteral("db-0"));
        QCOMPARE(stored["metadata"]["labels"]["edited"].toString(), QStringLiteral("yes"));
        f.store.setDrawerOpen(false);
    }

    // With the action service, an apply asks its typed confirmation on PROD and is audited; a
    // reload (Ctrl+R) that fails keeps the edited text on screen and says why.
    void yamlPanelAppliesThroughActionsAndKeepsTextOnFailedReload()
    {
        ServedCluster served;
        WorkspaceFixture f(EnvironmentID::prod);
        FixtureActions actions(f.store, [&] { return served.client.get(); });
        auto services = f.services();
        services.client = [&](const QUuid &) { return served.client.get(); };
        services.actions = &actions.service;
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        f.view->openInInspector(K8sResource::pods, f.pod(QStringLiteral("db-0"))->id());
        f.store.setDrawerOpen(true);
        K8sBottomDrawer *drawer = f.view->drawer();
        drawer->selectTab(K8sDrawerTab::yaml);
        K8sYamlPanel *panel = drawer->yamlPanel();
        QTRY_VERIFY_WITH_TIMEOUT(panel->editor()->document().text.contains(QStringLiteral("db-0")), hang);
        panel->setEditing(true);
        QString edited = panel->editor()->document().text;
        edited.replace(QStringLiteral("labels:"), QStringLiteral("labels:\n    edited: \"yes\""));
        QVERIFY(typeInEditor(*panel->editor(), edited));
        QTRY_VERIFY_WITH_TIMEOUT(panel->applyButton()->isEnabled(), hang);

        QSignalSpy applied(panel, &K8sYamlPanel::applied);
        panel->apply();
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, hang);
        QVERIFY(applied.first().first().toBool());
        // Replaced: the object is shown as it now stands, out of edit mode.
        QVERIFY(!panel->applyButton()->isVisibleTo(panel));
        QCOMPARE(panel->editButton()->text(), QStringLiteral("Edit"));
        QCOMPARE(panel->editor()->document().text, edited);
        panel->setEditing(true);
        QCOMPARE(actions.asked, QStringList{QStringLiteral("Apply Pod \"db-0\"? / PROD")});
        QCOMPARE(actions.gate.reasons.size(), 1);
        QCOMPARE(panel->toast()->text(), QStringLiteral("✓ Applied successfully"));
        QVERIFY(panel->toast()->isVisibleTo(panel));
        QVERIFY(panel->toast()->styleSheet().contains(QStringLiteral("#34C759")));
        QCOMPARE(panel->status()->text(), QString());
        saveShot(*panel, QStringLiteral("yaml-apply-toast"));
        QTRY_VERIFY_WITH_TIMEOUT(!actions.audit.recentEvents().isEmpty(), hang);
        QCOMPARE(actions.audit.recentEvents().last().action, QStringLiteral("yaml_applied"));
        QVERIFY(actions.audit.recentEvents().last().message.startsWith(QStringLiteral("Edited db-0 — metadata.labels")));

        edited = panel->editor()->document().text + QStringLiteral("# not yet applied\n");
        QVERIFY(typeInEditor(*panel->editor(), edited));
        served.server.failResource.insert(QStringLiteral("pods"), 403);
        f.view->show();
        f.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.view.get()));
        panel->editor()->setFocus();
        QTest::keyClick(panel->editor(), Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(panel->status()->text().startsWith(QStringLiteral("Reload failed: ")), hang);
        saveShot(*f.view, QStringLiteral("yaml-panel-reload-failed"));
        QCOMPARE(panel->editor()->document().text, edited);
        QTRY_VERIFY_WITH_TIMEOUT(panel->applyButton()->isEnabled(), hang); // once the apply's toast is gone

        served.server.failResource.clear();
        QTest::keyClick(panel->editor(), Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->editor()->document().text.contains(QStringLiteral("# not yet applied")), hang);
        QVERIFY(panel->editor()->document().text.contains(QStringLiteral("edited:")));
        f.store.setDrawerOpen(false);
    }

    // Delete is marked destructive and, through the action service, asks first (typed on
    // PROD) and passes the PROD gate; then the pod is deleted.
    void rowMenuDeleteAsksFirst()
    {
        ServedCluster served;
        WorkspaceFixture f(EnvironmentID::prod);
        FixtureActions actions(f.store, [&] { return served.client.get(); });
        auto services = f.services();
        services.client = [&](const QUuid &) { return served.client.get(); };
        services.actions = &actions.service;
        KubernetesClusterWorkspaceView view(f.record.id, services);
        const QString id = f.pod(QStringLiteral("debug-shell"))->id();
        const QList<K8sMenuDef> entries = view.rowMenu(K8sResource::pods, id);
        QCOMPARE(entries.last().title, QStringLiteral("Delete Pod"));
        QCOMPARE(entries.last().kind, K8sMenuDef::Kind::destructive);
        QCOMPARE(std::count_if(entries.begin(), entries.end(),
                               [](const auto &e) { return e.kind == K8sMenuDef::Kind::destructive; }),
                 1);
        const QString event = f.store.state(f.record.id).list<kube::KubeEvent>().begin()->id();
        const QList<K8sMenuDef> events = view.rowMenu(K8sResource::events, event); // not deletable here
        QVERIFY(!events.isEmpty());
        QVERIFY(std::none_of(events.begin(), events.end(),
                             [](const auto &e) { return e.kind == K8sMenuDef::Kind::destructive; }));

        actions.confirmAnswer = false;
        entries.last().handler();
        QTRY_COMPARE_WITH_TIMEOUT(actions.asked, QStringList{QStringLiteral("Delete Pod \"debug-shell\"? / PROD")}, hang);
        QTest::qWait(50);
        QVERIFY(served.server.writes.isEmpty());
        actions.confirmAnswer = true;
        entries.last().handler();
        QTRY_VERIFY_WITH_TIMEOUT(
            !served.server.object(QStringLiteral("pods"), QStringLiteral("default"), QStringLiteral("debug-shell")),
            hang);
        QCOMPARE(served.server.writes.first().method, QByteArray("DELETE"));
        QCOMPARE(actions.gate.reasons.size(), 1);
    }

    void statusDot_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("pulses");
        using K = ClusterConnectionStatus::Kind;
        using V = ClusterConnectionVisualState;
        QTest::newRow("connected") << int(K::connected) << int(V::healthy) << false;
        QTest::newRow("connecting") << int(K::connecting) << int(V::connecting) << true;
        QTest::newRow("unreachable") << int(K::unreachable) << int(V::disconnected) << false;
        QTest::newRow("unauthorized") << int(K::unauthorized) << int(V::disconnected) << false;
        QTest::newRow("unknown") << int(K::unknown) << int(V::unknown) << false;
        QTest::newRow("metrics unavailable") << int(K::metricsUnavailable) << int(V::unknown) << false;
    }
    void statusDot()
    {
        QFETCH(int, status);
        QFETCH(int, state);
        QFETCH(bool, pulses);
        const auto visual = visualState(ClusterConnectionStatus::of(ClusterConnectionStatus::Kind(status)));
        QCOMPARE(int(visual), state);
        ClusterStatusDot dot;
        dot.setState(visual);
        QCOMPARE(dot.isPulsing(), pulses);
        QCOMPARE(dot.accessibleName(), QStringLiteral("Cluster status: ") + label(visual));
        dot.setTooltipOverride(QStringLiteral("prod-eu"));
        QCOMPARE(dot.toolTip(), QStringLiteral("prod-eu"));
        // Made with its state and an override: the same from the start; the override never
        // reaches what a screen reader says.
        const ClusterStatusDot made(visual, QStringLiteral("prod-eu"));
        QCOMPARE(made.isPulsing(), pulses);
        QCOMPARE(made.toolTip(), QStringLiteral("prod-eu"));
        QCOMPARE(made.accessibleName(), QStringLiteral("Cluster status: ") + label(visual));
        QCOMPARE(ClusterStatusDot(visual).toolTip(), label(visual));
    }

    // The pulse swings out and back rather than jumping to rest, and leaving the connecting
    // state lets it settle instead of snapping back.
    void statusDotPulseReversesAndSettles()
    {
        for (const auto &[at, expected] : {std::pair{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}, {0.25, 0.5}, {0.75, 0.5}})
            QCOMPARE(ClusterStatusDot::pulseAt(at), expected);
        QVERIFY(ClusterStatusDot::pulseAt(0.9) < ClusterStatusDot::pulseAt(0.6));
        ClusterStatusDot dot;
        dot.setState(ClusterConnectionVisualState::connecting);
        QTRY_VERIFY_WITH_TIMEOUT(dot.pulse() > 0.5, hang);
        dot.setState(ClusterConnectionVisualState::healthy);
        QVERIFY(!dot.isPulsing());
        QVERIFY(dot.pulse() > 0.3);
        QTRY_COMPARE_WITH_TIMEOUT(dot.pulse(), 0.0, hang);
    }

    void portForwardsAddStartAndDelete()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.state().select(K8sResource::portForwards);
        auto *section = qobject_cast<K8sPortForwardsSection *>(view.currentPage());
        QVERIFY(section);

        K8sAddPortForwardSheet sheet(view.state(), f.forwards);
        // Ports that are not decimal integers save nothing, keep the entries and say nothing; a
        // number outside 1…65535 is refused too, and that says why.
        const QString outOfRange = PortForwardFormError{PortForwardFormError::Kind::badLocalPort}.description();
        for (const auto &[local, remote, message] :
             {std::tuple{"70000", "80", outOfRange}, {" 8080", "80", QString()}, {"8080x", "80", QString()},
              {"8080", "80 ", QString()}, {"+", "80", QString()}, {"99999999999999999999", "80", QString()}}) {
            sheet.setForm({QString(), QString::fromLatin1(local), QString::fromLatin1(remote), QStringLiteral("shop"),
                           QStringLiteral("service"), QStringLiteral("web")});
            QVERIFY2(!sheet.add(), local);
            QCOMPARE(sheet.errorLabel()->isHidden() ? QString() : sheet.errorLabel()->text(), message);
            QCOMPARE(sheet.form().localPort, QString::fromLatin1(local));
            QVERIFY(f.forwards.forwards(f.record.id).isEmpty());
        }
        // A name that would reach kubectl as an option is refused, and the sheet says why.
        sheet.setForm({QString(), QStringLiteral("18080"), QStringLiteral("80"), QStringLiteral("shop"),
                       QStringLiteral("service"), QStringLiteral("-web")});
        QVERIFY(!sheet.add());
        QVERIFY(!sheet.errorLabel()->isHidden());
        QCOMPARE(sheet.errorLabel()->text(), PortForwardFormError{PortForwardFormError::Kind::missingTarget}.description());
        // So is a kind that would, and the text names the kind, not the name.
        sheet.setForm({QString(), QStringLiteral("18080"), QStringLiteral("80"), QStringLiteral("shop"),
                       QStringLiteral("--kubeconfig=/tmp/x"), QStringLiteral("web")});
        QVERIFY(!sheet.add());
        QCOMPARE(sheet.errorLabel()->text(), PortForwardFormError{PortForwardFormError::Kind::badKind}.description());
        QCOMPARE(sheet.form().targetKind, QStringLiteral("--kubeconfig=/tmp/x"));
        QVERIFY(f.forwards.forwards(f.record.id).isEmpty());
        sheet.setForm({QString(), QStringLiteral("18080"), QStringLiteral("80"), QStringLiteral("shop"),
                       QStringLiteral("service"), QStringLiteral("web")});
        QVERIFY(sheet.add());
        const auto saved = f.forwards.forwards(f.record.id);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().label, QStringLiteral("web"));
        QCOMPARE(view.state().resourceCount(K8sResource::portForwards), 1);

        // A cluster no longer saved has nothing to start the forward with: Start does nothing
        // and says nothing.
        {
            K8sPortForwardsSection orphaned(view.state(), f.forwards);
            f.store.setClusters({});
            QVERIFY(!view.state().record());
            orphaned.startForward(saved.first().id);
            QVERIFY(!orphaned.message()->isVisibleTo(&orphaned));
            QVERIFY(!f.forwards.lifecycleStates().contains(saved.first().id));
            f.store.setClusters({f.record});
        }

        // Nor does it without a kubeconfig file for the cluster: no message, no state.
        section->startForward(saved.first().id);
        QVERIFY(!section->message()->isVisibleTo(section));
        QVERIFY(!f.forwards.lifecycleStates().contains(saved.first().id));

        // A stopped forward goes at once; there is nothing to ask.
        section->deleteForward(saved.first().id);
        QVERIFY(f.confirmations.isEmpty());
        QVERIFY(f.forwards.forwards(f.record.id).isEmpty());

        // The label is kept as typed, blanks and all.
        sheet.setForm({QStringLiteral(" web (blue) "), QStringLiteral("18080"), QStringLiteral("80"),
                       QStringLiteral("shop"), QStringLiteral("service"), QStringLiteral("web")});
        QVERIFY(sheet.add());
        QCOMPARE(f.forwards.forwards(f.record.id).value(0).label, QStringLiteral(" web (blue) "));
    }

    // "Add" waits for a name and both ports; "Cancel" keeps the entries for the next opening,
    // a successful "Add" clears them.
    void addSheetKeepsCancelledEntries()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        const auto openSheet = [&view] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            view.openAddPortForward();
            return view.findChild<K8sAddPortForwardSheet *>();
        };
        const auto field = [](K8sAddPortForwardSheet *sheet, const QString &caption) {
            for (auto *edit : sheet->findChildren<QLineEdit *>())
                if (edit->placeholderText() == caption)
                    return edit;
            return static_cast<QLineEdit *>(nullptr);
        };
        view.state().select(K8sResource::portForwards);
        view.show();
        for (const QSize size : {QSize(1000, 650), QSize(1600, 1000)}) {
            view.resize(size);
            // The page is made and laid out by the event loop; the picture waits for its empty state.
            const auto emptyShown = [&view] {
                for (QLabel *label : view.findChildren<QLabel *>())
                    if (label->text() == u"No port forwards configured" && label->isVisible()
                        && label->mapTo(&view, QPoint()).y() > view.height() / 3)
                        return true;
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT(emptyShown(), hang);
            saveShot(view, QStringLiteral("port-forwards-empty-%1").arg(size.width()));
        }
        auto *sheet = openSheet();
        QVERIFY(sheet);
        saveShot(*sheet, QStringLiteral("port-forward-sheet"));
        QVERIFY(field(sheet, QStringLiteral("Kind (svc/pod/deploy)")));
        QCOMPARE(field(sheet, QStringLiteral("Namespace"))->text(), QStringLiteral("default"));
        QCOMPARE(field(sheet, QStringLiteral("Kind (svc/pod/deploy)"))->text(), QStringLiteral("service"));
        QVERIFY(!sheet->addButton()->isEnabled());
        field(sheet, QStringLiteral("Name"))->setText(QStringLiteral("web"));
        field(sheet, QStringLiteral("Local Port"))->setText(QStringLiteral("18080"));
        QVERIFY(!sheet->addButton()->isEnabled());
        field(sheet, QStringLiteral("Remote Port"))->setText(QStringLiteral(" ")); // a blank counts
        QVERIFY(sheet->addButton()->isEnabled());
        sheet->reject();

        sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(field(sheet, QStringLiteral("Name"))->text(), QStringLiteral("web"));
        QCOMPARE(field(sheet, QStringLiteral("Remote Port"))->text(), QStringLiteral(" "));
        field(sheet, QStringLiteral("Remote Port"))->setText(QStringLiteral("80"));
        // Return only ends the edit: the forward is made by a click on "Add".
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTest::keyClick(field(sheet, QStringLiteral("Remote Port")), Qt::Key_Return);
        QVERIFY(sheet->isVisible());
        QVERIFY(f.forwards.forwards(f.record.id).isEmpty());
        sheet->addButton()->click();
        QCOMPARE(f.forwards.forwards(f.record.id).size(), 1);

        sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->form().targetName, QString());
        QCOMPARE(sheet->form().localPort, QString());
        QCOMPARE(sheet->form().namespaceName, QStringLiteral("default"));
        QCOMPARE(sheet->form().targetKind, QStringLiteral("service"));
        field(sheet, QStringLiteral("Local Port"))->setText(QStringLiteral("18081"));
        sheet->reject();

        // A pod's "Port Forward…" names the pod; the label and ports stay as they were left.
        QVERIFY(!f.store.state(f.record.id).list<kube::Pod>().isEmpty());
        const kube::Pod *pod = &f.store.state(f.record.id).list<kube::Pod>().at(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const K8sMenuDef &entry : view.rowMenu(K8sResource::pods, pod->id()))
            if (entry.title == u"Port Forward…")
                entry.handler();
        sheet = view.findChild<K8sAddPortForwardSheet *>();
        QVERIFY(sheet);
        QCOMPARE(sheet->form().targetKind, QStringLiteral("pod"));
        QCOMPARE(sheet->form().targetName, kube::nameOrEmpty(pod->metadata));
        QCOMPARE(sheet->form().namespaceName, kube::namespaceOrDefault(pod->metadata));
        QCOMPARE(sheet->form().localPort, QStringLiteral("18081"));
        PortForwardForm left = sheet->form();
        left.label = QStringLiteral("mine");
        sheet->setForm(left);
        sheet->reject();

        // A service's names the service and its first port on both ends; without ports the
        // ports stay as they were left. The label stays either way.
        const auto serviceJson = [](const char *name, const char *uid, QJsonObject spec) {
            return QJsonObject{{QStringLiteral("kind"), QStringLiteral("Service")},
                               {QStringLiteral("metadata"),
                                QJsonObject{{QStringLiteral("name"), QLatin1StringView(name)},
                                            {QStringLiteral("namespace"), QStringLiteral("shop")},
                                            {QStringLiteral("uid"), QLatin1StringView(uid)}}},
                               {QStringLiteral("spec"), spec}};
        };
        f.store.mergeListing(
            f.record.id,
            fixtureObjects<kube::Service>(QJsonArray{
                serviceJson("web", "svc-web", {{QStringLiteral("ports"), QJsonArray{QJsonObject{{QStringLiteral("port"), 8080}}}}}),
                serviceJson("bare", "svc-bare", {})}));
        const auto forwardService = [&](const QString &uid) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (const K8sMenuDef &entry : view.rowMenu(K8sResource::services, uid))
                if (entry.title == u"Port Forward…")
                    entry.handler();
            return view.findChild<K8sAddPortForwardSheet *>();
        };
        sheet = forwardService(QStringLiteral("svc-bare"));
        QVERIFY(sheet);
        QCOMPARE(sheet->form().targetKind, QStringLiteral("service"));
        QCOMPARE(sheet->form().targetName, QStringLiteral("bare"));
        QCOMPARE(sheet->form().namespaceName, QStringLiteral("shop"));
        QCOMPARE(sheet->form().localPort, QStringLiteral("18081"));
        QCOMPARE(sheet->form().label, QStringLiteral("mine"));
        sheet->reject();
        sheet = forwardService(QStringLiteral("svc-web"));
        QVERIFY(sheet);
        QCOMPARE(sheet->form().targetName, QStringLiteral("web"));
        QCOMPARE(sheet->form().localPort, QStringLiteral("8080"));
        QCOMPARE(sheet->form().remotePort, QStringLiteral("8080"));
        QCOMPARE(sheet->form().label, QStringLiteral("mine"));
        sheet->reject();
    }

    // Deleting a running forward needs no answer: its kubectl stops, the manager forgets it and
    // the record leaves "kubernetes.json" at once.
    void deletingRunningForwardStopsAtOnce()
    {
        WorkspaceFixture f;
        // A stand-in for kubectl that runs until it is stopped, whatever it is given.
        QTemporaryDir folder;
        const QString kubectl = folder.filePath(QStringLiteral("kubectl"));
        QVERIFY(writeExecutable(kubectl, "#!/bin/sh\nexec sleep 600\n"));
        KubernetesPortForwardManager forwards(f.store,
                                 {[](const QUuid &) { return std::optional<QString>(QStringLiteral("/dev/null")); },
                                  [kubectl] { return std::optional<QString>(kubectl); }});
        auto &view = f.open();
        K8sPortForwardsSection section(view.state(), forwards);
        const auto added = forwards.add(f.record,
                                        {QString(), QString::number(test::freeLoopbackPort()), QStringLiteral("80"),
                                         QStringLiteral("shop"), QStringLiteral("service"), QStringLiteral("web")});
        QVERIFY(added);
        QVERIFY(forwards.start(added->id, QStringLiteral("prod")));
        QProcess *child = forwards.findChild<QProcess *>();
        QVERIFY(child && child->waitForStarted(hang));
        QTest::qWait(100);
        QVERIFY(forwards.isRunning(added->id));
        QSignalSpy ended(child, &QProcess::finished);
        section.deleteForward(added->id);
        QVERIFY(f.confirmations.isEmpty());
        QVERIFY(!forwards.isRunning(added->id));
        QVERIFY(!forwards.lifecycleStates().contains(added->id));
        QVERIFY(forwards.forwards(f.record.id).isEmpty());
        QVERIFY(f.store.portForwards().isEmpty());
        QVERIFY(ended.wait(hang)); // the child is gone, not left running
    }

    // A row shows the port kubectl listens on while it runs, the failure reason when it
    // failed, and Stop or Start by its state.
    void portForwardRowsShowStateAndPort()
    {
        using S = TunnelLifecycleState;
        const auto forward = kube::KubernetesPortForward::make(QUuid::createUuid(), QStringLiteral("shop"),
                                                               QStringLiteral("shop"), QStringLiteral("service"),
                                                               QStringLiteral("frontend"), 8080, 80,
                                                               QStringLiteral("web"));
        QWidget list;
        list.setObjectName(QStringLiteral("rows"));
        list.setAttribute(Qt::WA_StyledBackground);
        list.setStyleSheet(QStringLiteral("#rows { background: #111213; }"));
        auto *column = new QVBoxLayout(&list);
        column->setSpacing(4);
        // Rows are made as the section makes them: Stop only once kubectl listens or while it
        // reconnects; a forward still starting offers Start.
        const auto row = [&](const S &state, std::optional<int> port) {
            return new KubernetesPortForwardRow(forward, state, port, K8sPortForwardsSection::listsAsRunning(state),
                                                &list);
        };
        auto *active = row(S::active(), 8080);
        auto *starting = row(S::starting(), std::nullopt);
        auto *reconnecting = row({S::Case::reconnecting, 2, {}}, std::nullopt);
        auto *failed = row(
            S::failed(QStringLiteral("kubectl exited with code 1: error: services \"frontend\" not found")),
            std::nullopt);
        auto *stopped = row(S::stopped(), std::nullopt);
        for (QWidget *made : {active, starting, reconnecting, failed, stopped})
            column->addWidget(made);
        list.resize(520, list.sizeHint().height());
        list.show();
        QCOMPARE(active->routeLabel()->text(), QStringLiteral(":8080 → frontend:80"));
        const std::pair<KubernetesPortForwardRow *, const char *> toggles[] = {
            {active, "Stop"}, {reconnecting, "Stop"}, {starting, "Start"}, {failed, "Start"}, {stopped, "Start"}};
        for (const auto &[r, text] : toggles)
            QCOMPARE(r->toggleButton()->text(), QLatin1StringView(text));
        QVERIFY(failed->findChild<QLabel *>(QStringLiteral("PortForwardFailure")));
        // The dot is green for a row listed as running, grey for every other.
        const std::pair<KubernetesPortForwardRow *, const char *> dots[] = {
            {active, "#34C759"}, {reconnecting, "#34C759"}, {starting, "#6E6E6E"}, {failed, "#6E6E6E"},
            {stopped, "#6E6E6E"}};
        for (const auto &[r, color] : dots)
            QVERIFY2(r->findChild<QWidget *>(QStringLiteral("PortForwardDot"))->styleSheet().contains(QLatin1StringView(color)),
                     color);
        bool stopAsked = false;
        active->onStop = [&] { stopAsked = true; };
        active->toggleButton()->click();
        QVERIFY(stopAsked);
        test::saveShot(list, QStringLiteral("kubernetes-port-forward-rows"));
    }
};

OBRE_TEST(WorkspacePanelsTest)
#include "WorkspacePanelsTest.moc"
