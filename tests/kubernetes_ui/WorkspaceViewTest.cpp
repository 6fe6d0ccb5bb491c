#include "DiagnosticCapture.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "core/SidebarPerfTrace.h"
#include "files/editor/MonacoHostStore.h"
#include "kubernetes/models/ApplicationGrouping.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/NamespaceChoice.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/ui/overview/K8sOverviewPage.h"
#include "kubernetes/ui/workspace/K8sEditorWarmup.h"
#include "kubernetes/ui/workspace/K8sGeometryReporters.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/NamespacePickerPopover.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sTableHeader.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/ui/workspace/K8sRowMenuView.h"
#include "kubernetes/ui/workspace/K8sKubeconfigDriftBanner.h"
#include "kubernetes/ui/workspace/K8sWorkspaceHeader.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/K8sWorkspaceToolbar.h"
#include "kubernetes/workspace/K8sOverviewPods.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "kubernetes/workspace/K8sSidebarSelection.h"
#include "platform/UserDefaults.h"
#include "platform/ui/HairlineOutline.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QHeaderView>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QRegularExpression>
#include <QPixmapCache>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <optional>
#include <utility>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

QStringList column(const QAbstractItemModel &model, int col)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, col).data().toString();
    return texts;
}

// The workspace on its pods page, shown at 1000 by 650.
KubernetesClusterWorkspaceView &showPods(WorkspaceFixture &f)
{
    auto &view = f.open();
    view.state().select(K8sResource::pods);
    view.resize(1000, 650);
    view.show();
    return view;
}

} // namespace

// The workspace over a store filled from the fixture cluster: the tables follow the store's
// row changes, filter and sort, and rows open the inspector with the live object.
class WorkspaceViewTest : public QObject {
    Q_OBJECT

private slots:
    // A frame reporter reports when an ancestor moves the measured widget, not only when the
    // widget itself moves, and reports again when the widget is shown again.
    void frameReporterFollowsAncestorsAndShowing()
    {
        QWidget space;
        setK8sCoordinateSpace(&space, QString::fromLatin1(k8sWorkspaceSpace));
        space.resize(400, 300);
        auto *box = new QWidget(&space);
        box->setGeometry(10, 10, 200, 200);
        auto *measured = new QWidget(box);
        measured->setGeometry(5, 5, 50, 50);
        QList<QRectF> reports;
        new K8sFrameReporter(measured, QStringLiteral("probe"), QString::fromLatin1(k8sWorkspaceSpace),
                             [&reports](const QRectF &frame) { reports << frame; });
        space.show();
        QTRY_COMPARE(reports.size(), 1);
        QCOMPARE(reports.last(), QRectF(15, 15, 50, 50));
        box->move(30, 10);
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.last(), QRectF(35, 15, 50, 50));
        measured->hide();
        measured->show();
        QCOMPARE(reports.size(), 3);
    }

    // A frame is reported again only when one of its whole-point figures changes: the figures
    // are cut toward zero, so 10.2 and 10.8 are the same frame and -0.7 is 0.
    void frameIdTruncatesTowardZero_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QString>("id");
        QTest::newRow("whole") << QRectF(0, 52, 1184, 640) << u"0_52_1184_640"_s;
        QTest::newRow("x 10.2") << QRectF(10.2, 0, 5, 5) << u"10_0_5_5"_s;
        QTest::newRow("x 10.8") << QRectF(10.8, 0, 5, 5) << u"10_0_5_5"_s;
        QTest::newRow("x 11.0") << QRectF(11.0, 0, 5, 5) << u"11_0_5_5"_s;
        QTest::newRow("negative") << QRectF(-0.7, -3.9, 99.99, 0.5) << u"0_-3_99_0"_s;
        QTest::newRow("not finite") << QRectF(qQNaN(), 1, qInf(), 2) << u"0_1_0_2"_s;
    }
    void frameIdTruncatesTowardZero()
    {
        QFETCH(QRectF, frame);
        QFETCH(QString, id);
        QCOMPARE(K8sFrameReporter::frameId(frame), id);
    }

    // The inspector samples when the area is shown or resized, not when it is only scrolled;
    // the offset is where the content is scrolled to, and the visible part starts there.
    void scrollInspectorSamplesOnShowAndResizeOnly()
    {
        QListWidget list;
        for (int i = 0; i < 200; ++i)
            list.addItem(QString::number(i));
        list.resize(200, 120);
        QList<std::pair<QPointF, QRectF>> samples;
        new K8sScrollViewInspector(&list, [&samples](const QPointF &offset, const QRectF &visible, const QRectF &clip) {
            QCOMPARE(visible, clip);
            samples.append({offset, visible});
        });
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTRY_VERIFY(!samples.isEmpty());
        QTest::qWait(20);
        QCOMPARE(samples.last().first, QPointF(0, 0));
        const qsizetype shown = samples.size();
        list.verticalScrollBar()->setValue(30);
        QTest::qWait(20);
        QCOMPARE(samples.size(), shown);
        list.resize(220, 140);
        QTRY_COMPARE(samples.size(), shown + 1);
        QCOMPARE(samples.last().first, QPointF(0, 30));
        QCOMPARE(samples.last().second, QRectF(QPointF(0, 30), QSizeF(list.viewport()->size())));
    }

    // Rows that bring the scroll bar narrow the viewport, not the area: that is sampled too,
    // once, and the visible part is the narrower one.
    void scrollInspectorSamplesWhenTheScrollBarComes()
    {
        QListWidget list;
        list.addItem(QStringLiteral("0"));
        list.resize(200, 120);
        QList<QRectF> visibles;
        new K8sScrollViewInspector(&list, [&visibles](const QPointF &, const QRectF &visible, const QRectF &) {
            visibles.append(visible);
        });
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTRY_VERIFY(!visibles.isEmpty());
        QTest::qWait(20);
        const qsizetype shown = visibles.size();
        const int wide = list.viewport()->width();
        for (int i = 1; i < 200; ++i)
            list.addItem(QString::number(i));
        QTRY_VERIFY(list.viewport()->width() < wide);
        QTRY_COMPARE(visibles.size(), shown + 1);
        QTest::qWait(20);
        QCOMPARE(visibles.size(), shown + 1);
        QCOMPARE(visibles.last().width(), double(list.viewport()->width()));
    }

    // A table with few rows: the visible part of its content is the rows, the viewport's bounds
    // reach further down.
    void tableSamplesItsRowsAsTheVisibleContent()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.state().select(K8sResource::pods);
        view.resize(1000, 1000);
        QVERIFY(showWorkspace(view));
        K8sResourceTableView *table = view.findChild<K8sKindPage *>()->table();
        const int rows = table->model()->rowCount();
        QVERIFY(rows > 0 && rows * K8sRowStyle::rowHeight < table->viewport()->height());
        QTRY_COMPARE(f.perf.lastClipViewBounds.size(), QSizeF(table->viewport()->size()));
        QCOMPARE(f.perf.lastContentOffset, QPointF(0, 0));
        QCOMPARE(f.perf.lastVisibleRect.height(), double(rows * K8sRowStyle::rowHeight));
        QCOMPARE(f.perf.lastVisibleRect.topLeft(), QPointF(0, 0));
    }

    void podsTableFiltersAndSorts()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.state().select(K8sResource::pods);
        K8sKindPage *page = view.kindPage(K8sResource::pods);
        QCOMPARE(view.currentPage(), page);
        const auto &proxy = *page->proxy();
        QCOMPARE(proxy.rowCount(), 7);
        QCOMPARE(view.toolbar()->countLabel()->text(), QStringLiteral("7"));
        QCOMPARE(view.toolbar()->filterField()->placeholderText(), QStringLiteral("Filter pods…"));
        f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &state) {
            state.connectionStatus = ClusterConnectionStatus::connected(QStringLiteral("v1.29.2"));
            state.summary.serverVersion = QStringLiteral("v1.29.2");
        });
        saveShot(view, QStringLiteral("pods-table"));
        // The count stands at the right edge of the toolbar, not beside the filter field.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        K8sWorkspaceToolbar &bar = *view.toolbar();
        QTRY_COMPARE(bar.countLabel()->geometry().right(), bar.width() - 13);
        // Under the strip, a half-point rule of the line colour at 0.4, painted rather than a
        // style sheet's whole-pixel border.
        const HairlineOutline *rule = HairlineOutline::of(&bar);
        QVERIFY(rule);
        QCOMPARE(rule->edges(), HairlineOutline::Edges::bottom);
        QCOMPARE(rule->color().rgba(), qRgba(0x34, 0x37, 0x3F, 102));
        QVERIFY(!bar.styleSheet().contains(QStringLiteral("border-bottom")));
        view.hide();

        view.state().setSelectedNamespace(QStringLiteral("shop"));
        QCOMPARE(proxy.rowCount(), 4);
        QCOMPARE(view.toolbar()->countLabel()->text(), QStringLiteral("4"));

        // Typed into the field: the workspace's filter text, then the rows; the count stays.
        QTest::keyClicks(view.toolbar()->filterField(), QStringLiteral("WEB"));
        QCOMPARE(view.state().filterText(), QStringLiteral("WEB"));
        QCOMPARE(proxy.rowCount(), 2);
        QCOMPARE(view.toolbar()->countLabel()->text(), QStringLiteral("4"));
        view.state().setFilterText(QString()); // a change made elsewhere shows in the field
        QCOMPARE(view.toolbar()->filterField()->text(), QString());
        QCOMPARE(proxy.rowCount(), 4);

        page->table()->sortByColumn(1, Qt::DescendingOrder);
        QCOMPARE(column(proxy, 1),
                 (QStringList{"web-7d4b9c6f5-9mzlt", "web-7d4b9c6f5-2xkqp", "db-0", "cart-5f6d8b7c9-qq4rn"}));
        // Restarts sort as numbers, not as text.
        page->table()->sortByColumn(6, Qt::AscendingOrder);
        const QStringList restarts = column(proxy, 6);
        for (int i = 1; i < restarts.size(); ++i)
            QVERIFY(restarts.at(i - 1).toLongLong() <= restarts.at(i).toLongLong());

        view.state().setFilterText(QStringLiteral("nothing-matches"));
        QVERIFY(page->table()->emptyLabel()->isVisibleTo(page));
        QCOMPARE(page->table()->emptyLabel()->text(), QStringLiteral("No pods found"));
    }

    // A watch event inserts, changes or removes its row; the model is never reset for it.
    // Only the page in sight is made: a workspace opened on its pods page never makes the
    // Overview, and one shown as it comes shows the Overview.
    void onlyTheShownPageIsMade()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        QCOMPARE(view.state().selectedResource(), K8sResource::overview);
        view.state().select(K8sResource::pods);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.currentPage(), view.kindPage(K8sResource::pods));
        QVERIFY(!view.findChild<QWidget *>(QStringLiteral("K8sOverviewPage")));
        view.state().select(K8sResource::overview);
        QCOMPARE(view.currentPage()->objectName(), QStringLiteral("K8sOverviewPage"));

        WorkspaceFixture other;
        auto &fresh = other.open();
        QVERIFY(!fresh.findChild<QWidget *>(QStringLiteral("K8sOverviewPage")));
        QVERIFY(showWorkspace(fresh));
        QWidget *shown = fresh.findChild<QWidget *>(QStringLiteral("K8sOverviewPage"));
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->size(), fresh.findChild<QStackedWidget *>()->size());
    }

    // The Overview is made over a few turns while the page before stays in sight, and comes in
    // sight whole, its cards holding the cluster's figures. A page chosen meanwhile is shown at
    // once; the Overview, made out of sight, then stops following the store.
    void overviewComesInSightWhole()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.state().select(K8sResource::pods);
        QVERIFY(showWorkspace(view));
        QWidget *pods = view.kindPage(K8sResource::pods);
        view.state().select(K8sResource::overview);
        auto *overview = view.findChild<K8sOverviewPage *>();
        QVERIFY(overview);
        QVERIFY(!overview->isBuilt());
        QVERIFY(!view.isPageMade());
        QVERIFY(pods->isVisible());
        QVERIFY(!overview->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return view.isPageMade(); }, hang));
        QVERIFY(overview->isBuilt() && overview->isVisible());
        QVERIFY(!pods->isVisible());
        QStringList values;
        for (const QLabel *label : overview->findChildren<QLabel *>(QStringLiteral("K8sSummaryValue")))
            values << label->text();
        QCOMPARE(values.value(1), QStringLiteral("7")); // the fixture's pods

        WorkspaceFixture other;
        auto &fresh = other.open();
        fresh.state().select(K8sResource::pods);
        QVERIFY(showWorkspace(fresh));
        fresh.state().select(K8sResource::overview);
        fresh.state().select(K8sResource::nodes);
        QVERIFY(fresh.isPageMade());
        QVERIFY(fresh.kindPage(K8sResource::nodes)->isVisible());
        auto *unseen = fresh.findChild<K8sOverviewPage *>();
        QVERIFY(unseen);
        // Out of sight, its making rests and it follows nothing, so it takes no turns of the
        // page the user chose; chosen again, it is finished and comes in sight.
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(!unseen->isBuilt());
        QVERIFY(!unseen->isVisible());
        QVERIFY(fresh.kindPage(K8sResource::nodes)->isVisible());
        QVERIFY(!unseen->crashLoopingPods().isFollowing());
        fresh.state().select(K8sResource::overview);
        QVERIFY(QTest::qWaitFor([&] { return fresh.isPageMade(); }, hang));
        QVERIFY(unseen->isBuilt() && unseen->isVisible());
    }

    // A new workspace paints its frame (header, toolbar) before it makes its page, which comes
    // in a turn of its own; what the user does in between (typing a filter, choosing a
    // namespace and another page) is what the page shows once made.
    void frameIsPaintedBeforeThePage()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.state().select(K8sResource::deployments);
        struct FirstFrame : QObject {
            std::function<void()> painted;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && painted)
                    std::exchange(painted, {})();
                return false;
            }
        } firstFrame;
        std::optional<bool> pageAtFirstFrame;
        firstFrame.painted = [&] {
            pageAtFirstFrame = view.isPageMade() || view.findChild<K8sKindPage *>();
            QTest::keyClicks(view.toolbar()->filterField(), QStringLiteral("web"));
            view.state().setSelectedNamespace(QStringLiteral("shop"));
            view.state().select(K8sResource::pods);
        };
        view.installEventFilter(&firstFrame);
        QVERIFY(showWorkspace(view));
        QCOMPARE(pageAtFirstFrame, std::optional(false));

        const QList<K8sKindPage *> made = view.findChildren<K8sKindPage *>();
        QCOMPARE(made.size(), 1);
        K8sKindPage *page = made.first();
        QCOMPARE(page->model()->kind().resource, K8sResource::pods);
        QCOMPARE(view.currentPage(), page);
        QVERIFY(page->isVisible());
        QCOMPARE(column(*page->proxy(), 1), (QStringList{"web-7d4b9c6f5-2xkqp", "web-7d4b9c6f5-9mzlt"}));
        QCOMPARE(view.toolbar()->filterField()->text(), QStringLiteral("web"));
    }

    void rowsFollowChangesWithoutReset()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.state().select(K8sResource::pods);
        K8sKindPage *page = view.kindPage(K8sResource::pods);
        QSignalSpy resets(page->model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(page->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(page->model(), &QAbstractItemModel::rowsRemoved);

        kube::Pod added = *f.pod(QStringLiteral("db-0"));
        added.metadata->uid = QStringLiteral("new-uid");
        added.metadata->name = QStringLiteral("db-1");
        f.store.queueUpsert(f.record.id, added);
        f.store.flushQueuedChanges();
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(page->proxy()->rowCount(), 8);
        QCOMPARE(view.toolbar()->countLabel()->text(), QStringLiteral("8"));

        added.status->phase = QStringLiteral("Failed");
        added.status->containerStatuses.reset();
        f.store.queueUpsert(f.record.id, added);
        f.store.flushQueuedChanges();
        const int row = page->model()->rowOf(QStringLiteral("new-uid"));
        QCOMPARE(page->model()->rowAt(row).texts.at(10), QStringLiteral("Failed"));

        f.store.queueRemoval(f.record.id, K8sResource::pods, f.pod(QStringLiteral("web-7d4b9c6f5-2xkqp"))->id());
        f.store.flushQueuedChanges();
        QCOMPARE(removed.size(), 1);
        QCOMPARE(page->proxy()->rowCount(), 7);
        QVERIFY(!column(*page->proxy(), 1).contains(QStringLiteral("web-7d4b9c6f5-2xkqp")));
        QCOMPARE(page->model()->rowOf(QStringLiteral("new-uid")) >= 0, true);
        QCOMPARE(resets.size(), 0);
    }

    // The inspector names the object; after a MODIFIED event it reads the new version.
    void rowOpensInspectorWithLiveObject()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        view.state().select(K8sResource::pods);
        K8sResourceTableView *table = view.kindPage(K8sResource::pods)->table();
        QSignalSpy changed(&f.inspector, &K8sInspectorStore::objectChanged);
        const QString uid = f.pod(QStringLiteral("db-0"))->id();
        const int source = view.kindPage(K8sResource::pods)->model()->rowOf(uid);
        const QModelIndex index = table->proxy()->mapFromSource(table->rows()->index(source, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
        QCOMPARE(f.inspector.inspected()->id, uid);
        QCOMPARE(f.inspector.selectedId(), uid);
        QCOMPARE(f.inspectorShown, 1);
        QCOMPARE(f.inspector.object<kube::Pod>()->status->phase, QStringLiteral("Running"));
        QVERIFY(!f.inspector.object<kube::Deployment>());

        // The row already inspected, activated again: observers see the inspector empty, then
        // the object; the row is selected and the column asked for once more.
        QList<bool> seen;
        connect(&f.inspector, &K8sInspectorStore::inspectedChanged, &view,
                [&] { seen << f.inspector.inspected().has_value(); });
        QSignalSpy selected(&f.inspector, &K8sInspectorStore::selectedIdChanged);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
        QCOMPARE(seen, (QList<bool>{false, true}));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(f.inspectorShown, 2);
        disconnect(&f.inspector, &K8sInspectorStore::inspectedChanged, &view, nullptr);

        kube::Pod modified = *f.pod(QStringLiteral("db-0"));
        modified.status->phase = QStringLiteral("Failed");
        modified.metadata->resourceVersion = QStringLiteral("99999");
        f.store.queueUpsert(f.record.id, modified);
        f.store.flushQueuedChanges();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.inspector.object<kube::Pod>()->status->phase, QStringLiteral("Failed"));

        // An object inspected from elsewhere (a link, the navigator) moves the highlighted row.
        const QString other = f.pod(QStringLiteral("web-7d4b9c6f5-2xkqp"))->id();
        view.openInInspector(K8sResource::pods, other);
        const QModelIndexList highlighted = table->selectionModel()->selectedRows();
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(table->proxy()->mapToSource(highlighted.first()).row(),
                 view.kindPage(K8sResource::pods)->model()->rowOf(other));

        // Another kind's row replaces the pod.
        view.openInInspector(K8sResource::services, f.store.state(f.record.id).list<kube::Service>().at(0).id());
        QVERIFY(!f.inspector.object<kube::Pod>());
        QVERIFY(f.inspector.object<kube::Service>());
    }

    void configMapsShowNameNamespaceKeysAge()
    {
        WorkspaceFixture f;
        const QJsonArray objects = fixtureCluster();
        f.store.mergeListing(f.record.id, fixtureObjects<kube::ConfigMap>(objects));
        auto &view = f.open();
        view.state().select(K8sResource::configMaps);
        auto *model = view.kindPage(K8sResource::configMaps)->model();
        QCOMPARE(model->columnCount(), 4);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAMESPACE"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("KEYS"));
        QCOMPARE(model->rowCount(), 1);
        view.state().select(K8sResource::nodes); // cluster-scoped: no namespace column
        QCOMPARE(view.kindPage(K8sResource::nodes)->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("STATUS"));
    }

    // The applications the store groups get a table of their own, filtered like the others;
    // its column bar starts its first title where the rows' text starts.
    void applicationsTableAndColumnBar()
    {
        WorkspaceFixture f;
        const KubernetesClusterRuntimeState &state = f.store.state(f.record.id);
        kube::ApplicationGroupingInput input;
        input.deployments = state.list<kube::Deployment>().items();
        input.statefulSets = state.list<kube::StatefulSet>().items();
        input.pods = state.list<kube::Pod>().shared();
        input.services = state.list<kube::Service>().items();
        f.store.mergeListing(f.record.id, kube::groupApplications(input));
        auto &view = f.open();
        view.show();
        view.state().select(K8sResource::applications);
        K8sKindPage *page = view.kindPage(K8sResource::applications);
        QVERIFY(page);
        QCOMPARE(view.currentPage(), page);
        const auto &proxy = *page->proxy();
        QCOMPARE(page->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("STATUS"));
        page->table()->sortByColumn(1, Qt::AscendingOrder);
        QCOMPARE(column(proxy, 1).join(", "), QStringLiteral("cart, coredns, db, db-0, debug-shell, web"));
        // web: a deployment with both its pods running, grouped by its "app" label, versioned
        // by its first pod's image tag, with no creation time.
        QCOMPARE(page->model()->rowAt(column(*page->model(), 1).indexOf("web")).texts,
                 (QStringList{"", "web", "shop", "Healthy", "Workload", "1.4.2", "2/2", "\u2014"}));
        QTRY_VERIFY(page->table()->horizontalHeader()->isVisible());
        saveShot(view, QStringLiteral("applications-table"));

        view.state().setSelectedNamespace(QStringLiteral("kube-system"));
        QCOMPARE(column(proxy, 1), QStringList{"coredns"});
        QCOMPARE(view.toolbar()->countLabel()->isVisibleTo(&view), false); // applications are not counted
        view.state().setSelectedNamespace(kube::everyNamespace);
        view.state().setFilterText(QStringLiteral("nothing-matches"));
        QVERIFY(page->table()->emptyLabel()->isVisibleTo(page));
        QCOMPARE(page->table()->emptyLabel()->text(), QStringLiteral("No applications found"));

        // The first title's first ink lies past the table's padding and the status dot's
        // column, inset as the rows' text is (plus the letter's own side bearing).
        QHeaderView *header = page->table()->horizontalHeader();
        const QImage bar = header->grab().toImage();
        int firstInk = -1;
        for (int x = 0; x < header->length() && firstInk < 0; ++x)
            for (int y = 2; y < bar.height() - 2 && firstInk < 0; ++y)
                if (qGray(bar.pixel(x, y)) > 0x40)
                    firstInk = x;
        const int textStart = K8sRowStyle::cellHorizontalPadding + 14 + K8sRowStyle::cellInset;
        QVERIFY2(firstInk >= textStart && firstInk <= textStart + 3, qPrintable(QString::number(firstInk)));
    }

    // What the toolbar shows on each page: the placeholder named after the page, the row count
    // only from one row up (never on the pages that count nothing), and "Add" on the port
    // forwards alone.
    void toolbarItemsFollowThePage_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("count"); // empty: no capsule
        QTest::addColumn<bool>("add");
        QTest::newRow("overview") << K8sResource::overview << u"Filter overview…"_s << QString() << false;
        QTest::newRow("applications") << K8sResource::applications << u"Filter applications…"_s << QString() << false;
        QTest::newRow("helm charts") << K8sResource::helmCharts << u"Filter charts…"_s << QString() << false;
        QTest::newRow("pods") << K8sResource::pods << u"Filter pods…"_s << u"7"_s << false;
        QTest::newRow("no objects: no capsule, not a 0")
            << K8sResource::secrets << u"Filter secrets…"_s << QString() << false;
        QTest::newRow("port forwards") << K8sResource::portForwards << u"Filter port forwards…"_s << QString() << true;
    }

    void toolbarItemsFollowThePage()
    {
        QFETCH(K8sResource, resource);
        QFETCH(QString, placeholder);
        QFETCH(QString, count);
        QFETCH(bool, add);
        WorkspaceFixture f;
        auto &view = f.open();
        view.state().select(resource);
        const K8sWorkspaceToolbar &bar = *view.toolbar();
        QCOMPARE(bar.filterField()->placeholderText(), placeholder);
        QCOMPARE(bar.countLabel()->isVisibleTo(&view), !count.isEmpty());
        if (!count.isEmpty())
            QCOMPARE(bar.countLabel()->text(), count);
        QCOMPARE(bar.addButton()->isVisibleTo(&view), add);
        if (!count.isEmpty()) {
            // A capsule: its ends are half circles, so a quarter of its height in from the left
            // the top row is still the bar behind it (a smaller radius would fill it half).
            view.resize(1000, 650);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            const QLabel *label = bar.countLabel();
            const QImage capsule = view.grab(QRect(label->mapTo(&view, QPoint()), label->size())).toImage();
            const int quarter = capsule.height() / 4;
            QCOMPARE(capsule.height(), 16);
            QVERIFY2(qAbs(capsule.pixelColor(quarter, 0).red() - capsule.pixelColor(0, 0).red()) <= 3,
                     qPrintable(capsule.pixelColor(quarter, 0).name()));
            saveShot(view, u"toolbar-pods"_s);
        }
    }

    // The clear button shows from the first character and empties the workspace's and the
    // window's search text alike; "Add" asks for the add-port-forward sheet.
    void toolbarClearAndAdd()
    {
        WorkspaceFixture f;
        K8sSidebarSelection pane;
        KubernetesClusterWorkspaceView::Services services = f.services();
        services.pane = &pane;
        KubernetesClusterWorkspaceView view(f.record.id, services);
        view.state().select(K8sResource::portForwards);
        K8sWorkspaceToolbar &bar = *view.toolbar();
        auto *clear = bar.findChild<QToolButton *>();
        QVERIFY(clear);
        const auto clearShown = [&] {
            for (QToolButton *button : bar.findChildren<QToolButton *>())
                if (button != bar.scopeChip() && button->isVisibleTo(&view))
                    return button;
            return static_cast<QToolButton *>(nullptr);
        };
        QVERIFY(!clearShown());
        QTest::keyClicks(bar.filterField(), u"w"_s);
        QToolButton *shown = clearShown();
        QVERIFY(shown);
        QCOMPARE(pane.searchText(), u"w"_s);
        view.resize(1000, 650);
        view.show();
        saveShot(view, u"toolbar-port-forwards"_s);
        shown->click();
        QCOMPARE(view.state().filterText(), QString());
        QCOMPARE(pane.searchText(), QString());
        QVERIFY(!clearShown());

        QSignalSpy asked(&bar, &K8sWorkspaceToolbar::addPortForwardRequested);
        bar.addButton()->click();
        QCOMPARE(asked.size(), 1);

        // The glyphs stay at 9 points, below the 10- and 11-point texts beside them: the
        // style's own button icon would tower over "Add".
        QCOMPARE(bar.addButton()->iconSize(), QSize(9, 9));
        QCOMPARE(shown->iconSize(), QSize(9, 9));
    }

    // The window's namespace filter and search text go with it from cluster to cluster: a
    // workspace opened for another cluster starts with them, and one already open follows a
    // change made in another. Another window starts with every namespace and no search text.
    void theNamespaceFilterIsTheWindows()
    {
        WorkspaceFixture f;
        KubernetesClusterRecord other;
        other.contextName = QStringLiteral("stage");
        other.clusterName = QStringLiteral("stage");
        f.store.setClusters({f.record, other});
        K8sSidebarSelection pane;
        QCOMPARE(pane.selectedNamespace(), kube::everyNamespace);
        KubernetesClusterWorkspaceView::Services services = f.services();
        services.pane = &pane;
        KubernetesClusterWorkspaceView first(f.record.id, services);
        QCOMPARE(first.state().selectedNamespace(), kube::everyNamespace);
        first.state().setSelectedNamespace(QStringLiteral("shop"));
        QCOMPARE(pane.selectedNamespace(), QStringLiteral("shop"));

        KubernetesClusterWorkspaceView second(other.id, services);
        QCOMPARE(second.state().selectedNamespace(), QStringLiteral("shop"));
        second.state().setSelectedNamespace(kube::everyNamespace);
        QCOMPARE(first.state().selectedNamespace(), kube::everyNamespace);

        QTest::keyClicks(first.toolbar()->filterField(), QStringLiteral("web"));
        QCOMPARE(pane.searchText(), QStringLiteral("web"));
        QCOMPARE(second.state().filterText(), QStringLiteral("web"));
        QCOMPARE(second.toolbar()->filterField()->text(), QStringLiteral("web"));
        KubernetesClusterWorkspaceView third(other.id, services);
        QCOMPARE(third.state().filterText(), QStringLiteral("web"));

        first.state().setSelectedNamespace(QStringLiteral("shop"));
        K8sSidebarSelection otherWindow;
        services.pane = &otherWindow;
        KubernetesClusterWorkspaceView elsewhere(f.record.id, services);
        QCOMPARE(elsewhere.state().filterText(), QString());
        QCOMPARE(elsewhere.state().selectedNamespace(), kube::everyNamespace);
        QCOMPARE(otherWindow.expandedSections(), QSet<K8sSection>{K8sSection::workloads});
        elsewhere.state().setFilterText(QStringLiteral("db"));
        QCOMPARE(first.state().filterText(), QStringLiteral("web"));
    }

    // The monitor counts table work always, and writes it only while switched on (the build
    // line and the workspace's render line aside, which need no switch).
    void perfMonitorWritesOnlyWhenOn()
    {
        WorkspaceFixture f;
        auto &monitor = f.perf;
        monitor.takeSummary();
        DiagnosticCapture capture;
        auto &view = f.open();
        view.state().select(K8sResource::pods);
        view.show();
        view.state().setFilterText(QStringLiteral("web"));
        view.grab();
        QTest::qWait(300);
        // The chart catalog's layout writes its flexible-width passes with or without the
        // monitor, also the workspace's width pushed into it while the catalog is not shown.
        bool catalogPass = false;
        for (const DiagnosticLine &line : capture.lines()) {
            if (line.tag == u"HELM-LAYOUT" && line.text.startsWith(u"updateFlex container=")) {
                catalogPass = true;
                continue;
            }
            QVERIFY2(line.tag == u"VERIFY" || line.tag == u"K8sNav", qPrintable(line.line()));
        }
        QVERIFY(catalogPass);
        const auto summary = monitor.takeSummary();
        QVERIFY(summary);
        // The pods table laid its flexible column out at least once, at 280 to 480 points, put
        // its rows in order and painted them.
        const QRegularExpressionMatch counts = QRegularExpression(
            QStringLiteral("^sidebarVisible=\u2014 workspaceWidth=\\d+ rowCount=(\\d+) resolvedFlex=(\\d+) "
                           "visibleRows=(\\d+) workspaceBodyEvals=1 podsTableEvals=([1-9]\\d*) "
                           "tableViewGeoEvals=[1-9]\\d* bodyRebuildCount=([1-9]\\d*) columnLayoutPasses=[1-9]\\d*$"))
                                                     .match(*summary);
        QVERIFY2(counts.hasMatch(), qPrintable(*summary));
        auto *pods = view.findChild<K8sKindPage *>();
        QVERIFY(pods);
        QCOMPARE(counts.captured(1).toInt(), pods->proxy()->rowCount()); // the pods the search left
        QVERIFY(counts.captured(2).toInt() >= 280 && counts.captured(2).toInt() <= 480);
        QVERIFY(counts.captured(3).toInt() >= 1 && counts.captured(3).toInt() <= counts.captured(5).toInt());

        monitor.setEnabled(true);
        view.state().setFilterText(QString());
        view.state().setFilterText(QStringLiteral("db"));
        QTRY_VERIFY(std::ranges::any_of(capture.lines(), [](const auto &l) { return l.tag == "PODS-PERF"; }));
        monitor.setEnabled(false);
        QStringList perf, podPath;
        for (const auto &line : capture.lines()) {
            if (line.tag == "PODS-PERF")
                perf << line.text;
            else if (line.tag == "POD-PATH")
                podPath << line.text;
        }
        // Only what happened since the last line: the two searches ordered the pods again.
        QVERIFY2(perf.first().contains(QStringLiteral(" workspaceBodyEvals=0 podsTableEvals=2 ")), qPrintable(perf.first()));
        // The pods table's first render is written once, however often it filters; so is the
        // rows' section's.
        podPath.removeIf([](const QString &text) { return !text.startsWith(QStringLiteral("FIRST_RENDER")); });
        // Each pod row painted while on is written once, by its pod's name.
        QStringList podRows;
        for (const QString &text : std::as_const(podPath))
            if (text.startsWith(QStringLiteral("FIRST_RENDER PodTableRow body \u2014 first pod=")))
                podRows << text.section(u'=', 1);
        podPath.removeIf([](const QString &text) { return text.contains(QStringLiteral("PodTableRow")); });
        QVERIFY(!podRows.isEmpty());
        QCOMPARE(QSet<QString>(podRows.cbegin(), podRows.cend()).size(), podRows.size());
        // So is each row around it, by the row's id.
        QStringList rowIds;
        for (const QString &text : std::as_const(podPath))
            if (text.startsWith(QStringLiteral("FIRST_RENDER K8sRowMenu body \u2014 rowId=")))
                rowIds << text.section(u'=', 1);
        podPath.removeIf([](const QString &text) { return text.contains(QStringLiteral("K8sRowMenu")); });
        QCOMPARE(rowIds.size(), podRows.size());
        QCOMPARE(QSet<QString>(rowIds.cbegin(), rowIds.cend()).size(), rowIds.size());
        QVERIFY(!rowIds.contains(QStringLiteral("nil")));
        podPath.sort();
        QCOMPARE(podPath, (QStringList{"FIRST_RENDER LazyVStack at workspace:1134 (alignment: .leading APPLIED)",
                                       "FIRST_RENDER podsTable computed property (KubernetesClusterWorkspaceView:1227)"}));
    }

    // The first workspace on screen makes the pages of the drawer's YAML editor and of the
    // ConfigMap preview; no later one makes them again.
    void firstWorkspaceWarmsTheEditors()
    {
        WorkspaceFixture f;
        MonacoHostStore editors;
        KubernetesClusterWorkspaceView::Services services = f.services();
        services.editorHosts = &editors;
        KubernetesClusterWorkspaceView first(f.record.id, services);
        QTest::qWait(50);
        QVERIFY(editors.hosts.isEmpty()); // not before it is shown
        first.show();
        QTRY_COMPARE(editors.hosts.size(), 2);
        QVERIFY(editors.hosts.contains(QStringLiteral("drawer-yaml")));
        QVERIFY(editors.hosts.contains(QStringLiteral("configmap-preview")));
        editors.releaseAll();
        first.hide();
        first.show();
        KubernetesClusterWorkspaceView second(f.record.id, services);
        second.show();
        QTest::qWait(50);
        QVERIFY(editors.hosts.isEmpty());
    }

    // The editors' first page starts the web engine, a long turn: it waits for a pause, not
    // made while the workspace is put up, while keys come or while the table is being ordered.
    void editorsWaitForAPause()
    {
        constexpr auto quietFor = K8sEditorWarmup::quietFor;
        WorkspaceFixture f;
        MonacoHostStore editors;
        KubernetesClusterWorkspaceView::Services services = f.services();
        services.editorHosts = &editors;
        KubernetesClusterWorkspaceView view(f.record.id, services);
        view.show();
        QTRY_VERIFY(view.isPageMade());
        QVERIFY(editors.hosts.isEmpty());
        // Keys typed for twice the pause, a key every fifth of it.
        for (int key = 0; key < 10; ++key) {
            QTest::keyClick(&view, Qt::Key_Shift);
            QTest::qWait(int(quietFor.count() / 5));
            QVERIFY(editors.hosts.isEmpty());
        }
        QTRY_COMPARE(editors.hosts.size(), 2);

        // Held while busy, however long the pause; once, when it is over.
        editors.releaseAll();
        editors.k8sSurfacesPrewarmed = false;
        bool busy = true;
        int warmed = 0;
        K8sEditorWarmup warmup([&] { return !editors.k8sSurfacesPrewarmed; }, [&] { return busy; },
                               [&] { ++warmed, editors.k8sSurfacesPrewarmed = true; });
        warmup.arm();
        QTest::qWait(int(3 * quietFor.count()));
        QCOMPARE(warmed, 0);
        QVERIFY(warmup.isArmed());
        busy = false;
        QTRY_COMPARE(warmed, 1);
        QVERIFY(!warmup.isArmed());
        warmup.arm(); // no longer needed
        QVERIFY(!warmup.isArmed());
    }

    // Each page the workspace puts up is written with the store's navigation and the window's tab.
    void renderLineNamesWhatIsShown()
    {
        WorkspaceFixture f;
        std::optional<QUuid> tab;
        bool sidebar = false;
        KubernetesClusterWorkspaceView::Services services = f.services();
        services.selectedTabId = [&] { return tab; };
        services.sidebarVisible = [&] { return sidebar; };
        // Written also while the performance figures are off.
        f.perf.setEnabled(false);
        DiagnosticCapture capture;
        KubernetesClusterWorkspaceView view(f.record.id, services);
        view.show();
        const auto lines = [&] {
            QStringList found;
            for (const DiagnosticLine &line : capture.lines())
                if (line.tag == QStringLiteral("K8sNav"))
                    found << line.text;
            return found;
        };
        const QString cluster = f.record.id.toString(QUuid::WithoutBraces).toUpper().left(8);
        QTRY_VERIFY(!lines().isEmpty());
        QCOMPARE(lines().last(), QStringLiteral("workspace RENDER clusterId=%1 selectedResource=Overview "
                                                "navSelection=nil selectedTabId=nil")
                                     .arg(cluster));
        QCOMPARE(f.perf.lastSidebarVisible, std::optional(false));

        tab = QUuid::createUuid();
        sidebar = true;
        view.state().select(K8sResource::deployments);
        QCOMPARE(lines().last(), QStringLiteral("workspace RENDER clusterId=%1 selectedResource=Deployments "
                                                "navSelection=%1/Deployments selectedTabId=%2")
                                     .arg(cluster, tab->toString(QUuid::WithoutBraces).toUpper().left(8)));
        QCOMPARE(f.perf.lastSidebarVisible, std::optional(true));
    }

    // Every paint of a pod row counts it and marks its pod seen by uid; a pod without a uid is
    // marked by a fresh id at each paint, never by the id its row is kept under.
    void podRowPaintsFeedTheMonitor_data()
    {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<bool>("ownUid");
        QTest::newRow("with uid") << QByteArray(R"({"name":"lonely","namespace":"shop","uid":"u-lonely"})") << true;
        QTest::newRow("without uid") << QByteArray(R"({"name":"lonely","namespace":"shop"})") << false;
    }
    void podRowPaintsFeedTheMonitor()
    {
        QFETCH(QByteArray, metadata);
        QFETCH(bool, ownUid);
        WorkspaceFixture f;
        QList<kube::Pod> pods = fixtureObjects<kube::Pod>(fixtureCluster());
        pods << decodedObject<kube::Pod>(R"({"metadata":)" + metadata + R"(,"status":{"phase":"Running"}})");
        const QString rowId = pods.last().id();
        f.store.mergeListing(f.record.id, pods);
        auto &view = f.open();
        view.state().select(K8sResource::pods);
        view.state().setFilterText(QStringLiteral("lonely"));
        QVERIFY(showWorkspace(view));
        auto *page = view.findChild<K8sKindPage *>();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->proxy()->rowCount(), 1, hang);
        f.perf.takeSummary();
        page->table()->viewport()->grab();
        page->table()->viewport()->grab();
        QCOMPARE(f.perf.rowBodyEvals, 2);
        if (ownUid) {
            QCOMPARE(f.perf.visibleRowIds, QSet<QString>{u"u-lonely"_s});
            return;
        }
        QCOMPARE(f.perf.visibleRowIds.size(), 2);
        for (const QString &id : std::as_const(f.perf.visibleRowIds))
            QVERIFY(id != rowId && !QUuid::fromString(id).isNull());
    }

    // The summary reports only what moved since the last one, the layout line a table's columns.
    void perfLinesHoldTheirFigures()
    {
        K8sPerfMonitor monitor;
        QCOMPARE(monitor.takeSummary(), std::nullopt);
        monitor.lastWorkspaceWidth = 1184;
        monitor.lastRowCount = 42;
        monitor.lastResolvedFlex = 310.2;
        monitor.workspaceBodyEvals = 3;
        monitor.podsTableEvals = 2;
        monitor.tableViewGeoEvals = 4;
        monitor.rowBodyEvals = 17;
        monitor.columnLayoutPasses = 4;
        monitor.visibleRowIds = {QStringLiteral("a"), QStringLiteral("b")};
        const qsizetype rowIdsCapacity = monitor.visibleRowIds.capacity();
        QCOMPARE(monitor.takeSummary(),
                 QStringLiteral("sidebarVisible=\u2014 workspaceWidth=1184 rowCount=42 resolvedFlex=310 visibleRows=2 "
                                "workspaceBodyEvals=3 podsTableEvals=2 tableViewGeoEvals=4 bodyRebuildCount=17 "
                                "columnLayoutPasses=4"));
        // The visible rows are emptied, their storage kept for the next summary's rows.
        QVERIFY(monitor.visibleRowIds.isEmpty());
        QCOMPARE(monitor.visibleRowIds.capacity(), rowIdsCapacity);
        monitor.lastSidebarVisible = true;
        QCOMPARE(monitor.takeSummary(), std::nullopt); // only the last-value fields changed
        monitor.rowBodyEvals = 1;
        QVERIFY(monitor.takeSummary()->startsWith(
            QStringLiteral("sidebarVisible=true workspaceWidth=1184 rowCount=42 resolvedFlex=310 visibleRows=0 "
                           "workspaceBodyEvals=0 ")));

        QTemporaryDir folder;
        UserDefaults settings(folder.filePath(QStringLiteral("columns.ini")));
        K8sColumn name{QStringLiteral("name"), QStringLiteral("NAME")};
        name.isFlexible = true;
        const K8sColumn ns{QStringLiteral("namespace"), QStringLiteral("NAMESPACE"), 140};
        const K8sColumn age{QStringLiteral("age"), QStringLiteral("AGE"), 70.7};
        K8sColumnLayout pods(QStringLiteral("pods"), {name, ns, age}, settings);
        K8sColumnLayout none(QStringLiteral("none"), {}, settings);
        const double flex = pods.resolvedFlexWidth();
        QCOMPARE(K8sPerfMonitor::columnLayoutLine(QStringLiteral("pods"), pods, 1440, 1100.9, 1100.9),
                 QStringLiteral("layout=pods windowWidth=1440 workspaceWidth=1100 tableWidth=1100 scrollViewWidth=1100 "
                                "contentWidth=%1 overflow=%2 resolvedFlex=%3 fixedSum=210 padding=28 "
                                "columnWidths={ name=%3 namespace=140 age=70 }")
                     .arg(qint64(210.7 + flex + 28))
                     .arg(qint64(210.7 + flex + 28 - 1100.9))
                     .arg(qint64(flex)));
        QVERIFY(K8sPerfMonitor::columnLayoutLine(QStringLiteral("none"), none, -1, 0, 0)
                    .endsWith(QStringLiteral(" padding=28 columnWidths={  }")));
        QVERIFY(K8sPerfMonitor::columnLayoutLine(QStringLiteral("none"), none, -1, 0, 0)
                    .startsWith(QStringLiteral("layout=none windowWidth=-1 ")));
    }

    // Once-only lines: a label and a text are remembered apart, and a text is written as it is.
    void onceOnlyLinesAreWrittenOnceAndAsGiven()
    {
        K8sPerfMonitor monitor;
        monitor.setEnabled(true);
        DiagnosticCapture capture;
        for (int i = 0; i < 2; ++i) {
            monitor.firstRender(QStringLiteral("podsTable"));
            monitor.printOnce(QStringLiteral("podsTable"));
            monitor.printOnce(QStringLiteral("[VERIFY] build=7"));
            monitor.printOnce(QStringLiteral("[X]joined"));
            monitor.printOnce(QStringLiteral("plain  text "));
        }
        monitor.setEnabled(false);
        QStringList written;
        for (const DiagnosticLine &line : capture.lines())
            written << line.line();
        QCOMPARE(written, (QStringList{"[POD-PATH] FIRST_RENDER podsTable", "podsTable", "[VERIFY] build=7",
                                       "[X]joined", "plain  text "}));
        QCOMPARE(capture.lines().at(2).tag, QStringLiteral("VERIFY"));
    }

    // A table with few rows goes on striping below its last row to the bottom of its area,
    // each stripe where the next row would be.
    void stripesReachTheBottomOfTheTable()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.state().select(K8sResource::pods);
        view.resize(1000, 1000);
        QVERIFY(showWorkspace(view));
        auto *page = qobject_cast<K8sKindPage *>(view.findChild<K8sKindPage *>());
        QVERIFY(page);
        K8sResourceTableView *table = page->table();
        const int rows = table->model()->rowCount();
        QVERIFY(rows > 0 && (rows + 3) * 36 < table->viewport()->height());
        const QImage shot = table->viewport()->grab().toImage();
        const QColor even(0x25, 0x25, 0x25), odd(0x1E, 0x1E, 0x1E);
        for (int i = rows; i < rows + 3; ++i)
            QCOMPARE(shot.pixelColor(10, i * 36 + 18), i % 2 == 0 ? even : odd);
        // The last stripe reaches past the bottom edge.
        const int bottom = table->viewport()->height() - 1;
        QCOMPARE(shot.pixelColor(10, bottom), (bottom / 36) % 2 == 0 ? even : odd);
        // So do they under the strip of the rows' "…" buttons, beside the viewport.
        auto *ellipsis = table->findChild<K8sRowEllipsis *>();
        QVERIFY(ellipsis);
        const QImage strip = ellipsis->grab().toImage();
        for (int i = rows; i < rows + 3; ++i)
            QCOMPARE(strip.pixelColor(strip.width() / 2, i * 36 + 18), i % 2 == 0 ? even : odd);
    }

    // While a sidebar trace runs, the workspace and its tables count their work into it.
    void sidebarTraceCountsTheTablesWork()
    {
        WorkspaceFixture f;
        SidebarPerfTrace &trace = SidebarPerfTrace::shared();
        trace.sidebarPerfBegin(QStringLiteral("test"));
        auto &view = f.open();
        view.state().select(K8sResource::nodes);
        view.state().select(K8sResource::pods);
        view.resize(1000, 650);
        QVERIFY(showWorkspace(view));
        view.state().setFilterText(QStringLiteral("db"));
        view.grab();
        view.state().setFilterText(QString());
        view.state().select(K8sResource::nodes);
        view.grab();
        const SidebarPerfTrace::Counters counters = trace.counters();
        trace.sidebarPerfEnd();
        // The pages chosen before the first frame are built once, as the last of them.
        QVERIFY(counters.k8sBody >= 2);
        QVERIFY(counters.podRows > 0);
        QVERIFY(counters.nodeRows > 0);
        QVERIFY(counters.lastVisibleRows > 0);
        const QList<std::pair<const char *, SidebarPerfTrace::Counter>> timed{
            {"columnCalc", counters.columnCalc}, {"tableView", counters.tableView},
            {"podsTableView", counters.podsTableView}, {"header", counters.header},
            {"rows", counters.rows}, {"lazyRowStack", counters.lazyRowStack}, {"scrollView", counters.scrollView}};
        for (const auto &[name, counter] : timed)
            QVERIFY2(counter.count > 0, name);
        QVERIFY(!SidebarPerfTrace::tableLine(counters).contains(QStringLiteral("podsTableLayout=0.00ms")));
    }

    // Over the rows the pointer is the arrow, also where the page around the table shows
    // another cursor; over a row's namespace link it is the pointing hand.
    void rowsShowTheArrowOutsideTheLink()
    {
        WorkspaceFixture f;
        auto &view = showPods(f);
        QVERIFY(showWorkspace(view));
        K8sKindPage *page = view.kindPage(K8sResource::pods);
        QTRY_VERIFY_WITH_TIMEOUT(page && page->proxy()->rowCount() > 0, hang);
        page->setCursor(Qt::IBeamCursor);
        K8sResourceTableView *table = page->table();
        QWidget *viewport = table->viewport();
        const auto moveTo = [&](const char *column) {
            const int at = table->header()->sectionOf(QString::fromLatin1(column));
            const QPoint point = table->visualRect(table->proxy()->index(0, at)).center();
            QMouseEvent move(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
            return viewport->cursor().shape();
        };
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(moveTo("namespace"), Qt::PointingHandCursor);
        QCOMPARE(moveTo("name"), Qt::ArrowCursor);
        QCOMPARE(moveTo("age"), Qt::ArrowCursor);
    }

    // An empty table is its empty state: laying it out adds nothing to the monitor or the
    // trace. A table with rows counts each layout of its body once, with the width it had.
    void onlyTablesWithRowsCountTheirLayouts()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.state().select(K8sResource::replicationControllers);
        view.resize(1000, 650);
        QVERIFY(showWorkspace(view));
        K8sKindPage *empty = view.kindPage(K8sResource::replicationControllers);
        QVERIFY(empty);
        QVERIFY(empty->table()->emptyLabel()->isVisibleTo(empty));
        SidebarPerfTrace &trace = SidebarPerfTrace::shared();
        const auto layOut = [&](K8sResourceTableView *table) {
            f.perf.tableViewGeoEvals = 0;
            f.perf.lastWorkspaceWidth = 0;
            trace.sidebarPerfBegin(u"layout"_s);
            // A scroll area hears of its size through its viewport.
            QResizeEvent resized(table->viewport()->size(), table->viewport()->size());
            QCoreApplication::sendEvent(table->viewport(), &resized);
            static_cast<QAbstractItemView *>(table)->doItemsLayout();
            table->header()->applyLayout();
            const SidebarPerfTrace::Counters counters = trace.counters();
            trace.sidebarPerfEnd();
            return QList<int>{counters.tableView.count, counters.rows.count, counters.header.count};
        };
        QCOMPARE(layOut(empty->table()), (QList<int>{0, 0, 0}));
        QCOMPARE(f.perf.tableViewGeoEvals, 0);
        QCOMPARE(f.perf.lastWorkspaceWidth, 0);

        view.state().select(K8sResource::pods);
        K8sKindPage *pods = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pods = view.kindPage(K8sResource::pods)) && pods->proxy()->rowCount() > 0, hang);
        QCOMPARE(layOut(pods->table()), (QList<int>{1, 1, 1}));
        QCOMPARE(f.perf.tableViewGeoEvals, 1);
        QCOMPARE(f.perf.lastWorkspaceWidth, pods->table()->width());
    }

    // The build line needs no switched-on monitor: the first table with rows writes it once,
    // with the build number, or "unknown" for a build that set none; other tables and
    // repaints write it no more.
    void buildLineIsWrittenOnceWithTheMonitorOff()
    {
        WorkspaceFixture f;
        QVERIFY(!f.perf.isEnabled());
        DiagnosticCapture capture;
        auto &view = showPods(f);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto verify = [&] {
            QStringList found;
            for (const DiagnosticLine &line : capture.lines())
                if (line.tag == u"VERIFY")
                    found << line.text;
            return found;
        };
        QTRY_COMPARE(verify().size(), 1);
        QCOMPARE(verify().first(), QStringLiteral("Pods LazyVStack alignment=leading build=unknown"));
        view.state().select(K8sResource::nodes);
        view.repaint();
        QTest::qWait(50);
        QCOMPARE(verify().size(), 1);
    }

    // Once the workspace's width has held within a 4-point bucket for 200 ms, the pods layout
    // and the geometry report are written: the frames the reporters measured, the probed
    // frames by label, and the table's position; the build line comes once per process.
    void podRowFrameFollowsOnlyItsPositionAcrossAndWidth()
    {
        WorkspaceFixture f;
        QJsonArray pods;
        for (int i = 0; i < 60; ++i)
            pods.append(QJsonObject{{u"kind"_s, u"Pod"_s},
                                    {u"metadata"_s, QJsonObject{{u"name"_s, u"filler-%1"_s.arg(i)},
                                                                {u"namespace"_s, u"shop"_s},
                                                                {u"uid"_s, u"filler-uid-%1"_s.arg(i)}}}});
        f.store.mergeListing(f.record.id, fixtureObjects<kube::Pod>(pods));
        auto &view = showPods(f);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(f.perf.lastRowFrame.width() > 0);
        const QRectF first = f.perf.lastRowFrame;
        K8sResourceTableView *table = view.kindPage(K8sResource::pods)->table();
        QScrollBar *bar = table->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Scrolling moves the row up: its y changes, its key does not.
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QCOMPARE(f.perf.lastRowFrame, first);
        // A wider window widens the row: a new key, a new record.
        view.resize(1300, 650);
        QTRY_VERIFY(f.perf.lastRowFrame.width() > first.width());
    }

    void geometryReportFollowsTheSettledWidth()
    {
        {
            K8sPerfMonitor bare;
            const QList<DiagnosticLine> zero = bare.geometryReport();
            QCOMPARE(zero.size(), 2);
            QCOMPARE(zero.last().tag, QStringLiteral("TABLE-POS"));
            QCOMPARE(zero.last().text,
                     QStringLiteral("tableWidth=0 headerWidth=0 rowWidth=0 lazyVStackWidth=0 headerOriginX=0 "
                                    "rowOriginX=0 predictCenterHeader=0 predictCenterRow=0 predictLeadingRow=0 "
                                    "predictTrailingRow=0 computedPadding=28"));
            bare.recordLabeledFrame(QStringLiteral("b_probe"), QRectF(1.9, -2.7, 10.5, 4));
            bare.recordLabeledFrame(QStringLiteral("a_label_of_thirty_characters!!"), QRectF(0, 0, 1, 1));
            bare.recordLabeledFrame(QStringLiteral("b_probe"), QRectF(3, 4, 5, 6)); // the later frame wins
            QCOMPARE(bare.geometryReport().at(1).line(),
                     QStringLiteral("[POD-PATH] labeledFrames:\n            a_label_of_thirty_characters = (0,0 1x1)"
                                    "\n            b_probe                      = (3,4 5x6)"));
            QCOMPARE(K8sPerfMonitor::rectText(QRectF(10.8, -0.7, -20.2, 5.9)), QStringLiteral("(10,0 20x5)"));
        }
        QCOMPARE(K8sWorkspaceWidthWatcher::widthBucket(801), 800);
        QCOMPARE(K8sWorkspaceWidthWatcher::widthBucket(803), 800);
        QCOMPARE(K8sWorkspaceWidthWatcher::widthBucket(804), 804);

        WorkspaceFixture f;
        f.perf.setEnabled(true);
        DiagnosticCapture capture;
        auto &view = showPods(f);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        K8sWorkspaceWidthWatcher *watcher = view.widthWatcher();
        QVERIFY(watcher);
        QTRY_COMPARE(watcher->passes(), 1);
        const auto texts = [&](const QString &tag) {
            QStringList found;
            for (const DiagnosticLine &line : capture.lines())
                if (line.tag == tag)
                    found << line.text;
            return found;
        };
        QCOMPARE(texts("GEOMETRY").size(), 1);
        const QString geometry = texts("GEOMETRY").first();
        QVERIFY2(geometry.startsWith(QStringLiteral("workspaceFrame=(0,0 1000x650) scrollViewFrame=(")), qPrintable(geometry));
        QVERIFY(!geometry.contains(QStringLiteral("scrollViewFrame=(0,0 0x0)")));
        QVERIFY(!geometry.contains(QStringLiteral("rowFrame=(0,0 0x0)")));
        const QString labelled = texts("POD-PATH").filter(QStringLiteral("labeledFrames:")).value(0);
        for (const char *label : {"1_tableViewElseOuter", "2_scroll", "3_lazyVStack", "4_sectionPinnedHeader", "5_sectionRowsRegion",
                                  "6_rowMenu_outerHStack", "7_rowMenu_contentSlot",
                                  "8_podRow_afterTableRow", "9_podRow_innerCellHStack",
                                  "A_header_cellHStack", "B_header_afterMaxWidthFrame",
                                  "C_columnBar_contentBeforePad", "D_columnBar_contentAfterPad",
                                  "E_columnBar_afterMaxWidthFrame"})
            QVERIFY2(labelled.contains(QStringLiteral("\n            ") + QString::fromLatin1(label).left(28).leftJustified(28) + " = ("),
                     qPrintable(labelled));
        QVERIFY(texts("TABLE-POS").value(0).endsWith(QStringLiteral(" computedPadding=28")));
        QVERIFY(texts("LAYOUT").filter(QStringLiteral("layout=pods windowWidth=1000 workspaceWidth=1000 tableWidth=1000 scrollViewWidth=1000 ")).size() == 1);
        QCOMPARE(texts("VERIFY").size(), 1);
        QVERIFY(texts("VERIFY").first().startsWith(QStringLiteral("Pods LazyVStack alignment=leading build=")));
        const auto headerTrace = [&] {
            return texts("POD-PATH").filter(QStringLiteral("FIRST_RENDER K8sTableHeader body \u2014 layout key bound")).size();
        };
        QCOMPARE(headerTrace(), 1);

        // Within the bucket nothing runs again; a burst of steps across buckets runs once.
        view.resize(1003, 650);
        QTest::qWait(K8sWorkspaceWidthWatcher::debounceMs + K8sWorkspaceWidthWatcher::reportDelayMs + 100);
        QCOMPARE(watcher->passes(), 1);
        for (const int width : {1010, 1030, 1050, 1070})
            view.resize(width, 650);
        QTRY_COMPARE(watcher->passes(), 2);
        QTest::qWait(K8sWorkspaceWidthWatcher::debounceMs + K8sWorkspaceWidthWatcher::reportDelayMs + 100);
        QCOMPARE(watcher->passes(), 2);
        QVERIFY(texts("GEOMETRY").last().startsWith(QStringLiteral("workspaceFrame=(0,0 1070x650)")));
        // A workspace that goes away while a pass waits writes nothing; shown again, it runs one.
        const qsizetype reports = texts("GEOMETRY").size();
        view.resize(1100, 650);
        view.hide();
        QTest::qWait(K8sWorkspaceWidthWatcher::debounceMs + K8sWorkspaceWidthWatcher::reportDelayMs + 100);
        QCOMPARE(watcher->passes(), 2);
        QCOMPARE(texts("GEOMETRY").size(), reports);
        view.show();
        QTRY_COMPARE(watcher->passes(), 3);
        // Another kind's table draws; the build line is not written again, nor the table
        // body's first layout, however many widths it was laid out at.
        view.state().select(K8sResource::deployments);
        view.grab();
        QCOMPARE(texts("VERIFY").size(), 1);
        QCOMPARE(texts("POD-PATH").filter(QStringLiteral("FIRST_RENDER tableView.else GR closure")).size(), 1);
        QCOMPARE(headerTrace(), 1);
        f.perf.setEnabled(false);
    }

    // Once a pass has set the layouts it writes its report, even when the workspace goes away
    // in the wait before it.
    void aStartedPassReportsAfterTheWorkspaceIsGone()
    {
        WorkspaceFixture f;
        f.perf.setEnabled(true);
        f.columns.allTables(K8sKindRegistry::shared()); // made on first use
        QVERIFY(f.columns.find(QStringLiteral("pods")));
        QPointer<QWidget> workspace = new QWidget;
        workspace->resize(640, 400);
        new K8sWorkspaceWidthWatcher(workspace, f.perf, &f.columns);
        bool goneBeforeReport = false;
        int reports = 0;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            if (line.tag == u"LAYOUT" && workspace)
                workspace->deleteLater();
            if (line.tag == u"GEOMETRY") {
                goneBeforeReport = !workspace;
                ++reports;
            }
        });
        const auto restore = qScopeGuard([&] { installDiagnosticSink(previous); });
        workspace->show();
        QTRY_VERIFY_WITH_TIMEOUT(!workspace, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(reports, 1, 5000);
        QVERIFY(goneBeforeReport);
        f.perf.setEnabled(false);
    }

    // A width pass gives the workspace's width to every table's layout but the one on screen,
    // which its table lays out from its own viewport.
    void widthPassReachesEveryLayout()
    {
        WorkspaceFixture f;
        auto &view = showPods(f);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        K8sWorkspaceWidthWatcher *watcher = view.widthWatcher();
        QVERIFY(watcher);
        QTRY_COMPARE(watcher->passes(), 1);
        QList<K8sColumnLayout *> all = f.columns.allTables(K8sKindRegistry::shared());
        // The built-in tables; a kind another test class registered stays for the rest of the run.
        all.removeIf([](const K8sColumnLayout *layout) { return layout->key() == u"gadgets"_s; });
        QCOMPARE(all.size(), 39);
        K8sColumnLayout *pods = f.columns.find(QStringLiteral("pods"));
        QVERIFY(pods && pods->lastFlex());
        const auto podsFigures = [&] { return pods->lastFlex()->containerWidth; };
        f.perf.columnLayoutPasses = 0;
        view.resize(1204, 650);
        QTRY_COMPARE(watcher->passes(), 2);
        // Every layout the pass set counts as one pass of the monitor.
        QVERIFY2(f.perf.columnLayoutPasses >= all.size() - 1, qPrintable(QString::number(f.perf.columnLayoutPasses)));
        for (const K8sColumnLayout *layout : all) {
            if (layout == pods)
                continue;
            QVERIFY2(layout->lastFlex(), qPrintable(layout->key()));
            QCOMPARE(layout->lastFlex()->containerWidth, 1204.0);
        }
        // The pods table takes its own width, from its viewport, not the workspace's.
        const auto *table = view.findChild<K8sResourceTableView *>();
        QVERIFY(table && table->isVisible());
        QCOMPARE(&table->layout(), pods);
        QTRY_COMPARE(podsFigures(), double(table->viewport()->width()));
        QVERIFY(podsFigures() != 1204.0);
    }

    void headerControlsStandTwoApart()
    {
        WorkspaceFixture f(EnvironmentID::prod);
        auto &view = f.open();
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        K8sWorkspaceHeader *header = view.header();
        const auto gapAfter = [](const QWidget *left, const QWidget *right) {
            return right->geometry().left() - left->geometry().right() - 1;
        };
        // The rule has 3 on each side; a missing version chip leaves no gap of its own behind.
        QVERIFY(!header->versionChip()->isVisibleTo(header));
        QTRY_COMPARE(gapAfter(header->namespaceButton(), header->controlsRule()), 5);
        QCOMPARE(gapAfter(header->controlsRule(), header->refreshButton()), 5);
        f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &state) {
            state.connectionStatus = ClusterConnectionStatus::connected(QStringLiteral("v1.29.2"));
            state.summary.serverVersion = QStringLiteral("v1.29.2");
        });
        QTRY_VERIFY(header->versionChip()->isVisibleTo(header));
        QTRY_COMPARE(gapAfter(header->namespaceButton(), header->versionChip()), 2);
        QCOMPARE(gapAfter(header->versionChip(), header->controlsRule()), 5);
        QCOMPARE(gapAfter(header->controlsRule(), header->refreshButton()), 5);
        saveShot(view, QStringLiteral("header-controls"));
    }

    void headerShowsClusterAndPage()
    {
        WorkspaceFixture f(EnvironmentID::prod);
        auto &view = f.open();
        K8sWorkspaceHeader *header = view.header();
        // 36 points high over a half-point rule of the line colour at half strength, painted
        // rather than a style sheet's whole-pixel border.
        QCOMPARE(header->height(), 36);
        const HairlineOutline *rule = HairlineOutline::of(header);
        QVERIFY(rule);
        QCOMPARE(rule->edges(), HairlineOutline::Edges::bottom);
        QCOMPARE(rule->color().rgba(), qRgba(0x34, 0x37, 0x3F, 128));
        QVERIFY(!header->styleSheet().contains(QStringLiteral("border-bottom")));
        QCOMPARE(header->badge()->text(), QStringLiteral("PROD"));
        QVERIFY(header->badge()->styleSheet().contains(QStringLiteral("#e74c3c")));
        QCOMPARE(header->contextLabel()->text(), QStringLiteral("prod"));
        // The provider mark: the Kubernetes logo for a cluster of no known provider, its
        // provider's icon once the record names one or its server reveals one.
        using P = KubernetesClusterRecord::CloudProvider;
        QCOMPARE(header->providerMark()->provider(), P::generic);
        KubernetesClusterRecord gke = f.record;
        gke.cloudProvider = P::gke;
        QVERIFY(f.store.updateCluster(gke));
        QTRY_COMPARE(header->providerMark()->provider(), P::gke);
        KubernetesClusterRecord detected = f.record;
        detected.serverURL = QStringLiteral("https://ABC123.gr7.eu-west-1.eks.amazonaws.com");
        QVERIFY(f.store.updateCluster(detected));
        QTRY_COMPARE(header->providerMark()->provider(), P::eks);
        QVERIFY(f.store.updateCluster(f.record));
        QTRY_COMPARE(header->providerMark()->provider(), P::generic);
        QVERIFY(header->namespaceButton()->text().startsWith(QStringLiteral("All Namespaces")));
        QVERIFY(!header->versionChip()->isVisibleTo(&view));
        f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &state) {
            state.connectionStatus = ClusterConnectionStatus::connected(QStringLiteral("v1.29.2"));
            state.summary.serverVersion = QStringLiteral("v1.29.2");
        });
        QVERIFY(header->versionChip()->isVisibleTo(&view));
        QCOMPARE(header->versionChip()->text(), QStringLiteral("v1.29.2"));
        // The status dot is a plain 5-point circle in the colour of the connection's state.
        using S = ClusterConnectionStatus;
        const QList<std::pair<ClusterConnectionStatus, QString>> dots{
            {S::connected(QStringLiteral("v1.29.2")), QStringLiteral("#34c759")},
            {S::of(S::Kind::connecting), QStringLiteral("#f59e0b")},
            {S::of(S::Kind::unauthorized), QStringLiteral("#f87171")},
            {S::of(S::Kind::metricsUnavailable), QStringLiteral("#6e6e6e")},
            {S::connected(QStringLiteral("v1.29.2")), QStringLiteral("#34c759")},
        };
        for (const auto &[status, hex] : dots) {
            f.store.updateState(f.record.id, [&](KubernetesClusterRuntimeState &state) { state.connectionStatus = status; });
            QCOMPARE(header->statusDot()->size(), QSize(5, 5));
            QTRY_COMPARE(header->statusDot()->grab().toImage().pixelColor(2, 2).name(), hex);
            // The version chip's dot wears the same colour.
            QCOMPARE(header->versionDot()->size(), QSize(5, 5));
            QCOMPARE(header->versionDot()->grab().toImage().pixelColor(2, 2).name(), hex);
        }
        // While the cluster loads the refresh arrow turns, and comes to rest when it is done.
        QCOMPARE(header->refreshTurn(), 0.0);
        f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &state) { state.isLoading = true; });
        QTRY_VERIFY(header->refreshTurn() > 90);
        const qreal turned = header->refreshTurn();
        QTRY_VERIFY(header->refreshTurn() != turned);
        f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &state) { state.isLoading = false; });
        QTRY_COMPARE(header->refreshTurn(), 0.0);
        // The picker: a search that each opening clears; a choice closes it and filters.
        view.show();
        // The arrow is not turned while the header is hidden; shown again it is at rest.
        const auto arrowImage = [header] {
            return header->refreshButton()->icon().pixmap(header->refreshButton()->iconSize()).toImage();
        };
        const QImage atRest = arrowImage();
        f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &state) { state.isLoading = true; });
        QTRY_VERIFY(arrowImage() != atRest);
        view.hide();
        f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &state) { state.isLoading = false; });
        QTRY_COMPARE(header->refreshTurn(), 0.0);
        view.show();
        QCOMPARE(arrowImage(), atRest);
        {
            // The turning arrow's frames stay out of the shared pixmap cache when the button
            // draws them: each would take a place there and push out what the rest of the window
            // keeps in it. The frames are drawn with nothing else painting meanwhile.
            QList<QIcon> frames;
            f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &state) { state.isLoading = true; });
            while (frames.size() < 40) {
                const qreal turn = header->refreshTurn();
                QTRY_VERIFY(header->refreshTurn() != turn);
                frames.append(header->refreshButton()->icon());
            }
            f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &state) { state.isLoading = false; });
            const int limit = QPixmapCache::cacheLimit();
            QPixmapCache::setCacheLimit(16);
            QPixmap kept(8, 8);
            kept.fill(Qt::red);
            const QPixmapCache::Key key = QPixmapCache::insert(kept);
            for (const QIcon &frame : std::as_const(frames))
                frame.pixmap(header->refreshButton()->iconSize());
            QPixmap found;
            const bool stillKept = QPixmapCache::find(key, &found);
            QPixmapCache::remove(key);
            QPixmapCache::setCacheLimit(limit);
            QVERIFY(stillKept);
            QTRY_COMPARE(header->refreshTurn(), 0.0);
        }
        // The namespace button's border turns blue while its picker is open, grey again after.
        const auto borderIsBlue = [&] {
            const QColor top = header->namespaceButton()->grab().toImage().pixelColor(
                header->namespaceButton()->width() / 2, 0);
            return top.blue() > top.red() + 60;
        };
        QVERIFY(!borderIsBlue());
        QTest::mouseClick(header->namespaceButton(), Qt::LeftButton);
        auto *picker = qobject_cast<NamespacePickerPopover *>(view.namespacePicker());
        QVERIFY(picker);
        QVERIFY(borderIsBlue());
        saveShot(*header, QStringLiteral("header-namespace-picker-open"));
        QCOMPARE(picker->shown(), (QStringList{"", "default", "kube-system", "shop"}));
        QTest::keyClicks(picker->searchField(), QStringLiteral("SH"));
        QCOMPARE(picker->shown(), QStringList{QStringLiteral("shop")});
        picker->close();
        QTRY_VERIFY(!view.namespacePicker());
        QVERIFY(!borderIsBlue());
        // The button toggles the picker: pressed while it is open, it closes it and opens none.
        QTest::mouseClick(header->namespaceButton(), Qt::LeftButton);
        QVERIFY(view.namespacePicker());
        QTest::mouseClick(header->namespaceButton(), Qt::LeftButton);
        QTRY_VERIFY(!view.namespacePicker());
        // On screen the open picker takes that press first: it closes and keeps the press from
        // reaching the button, which would open it again.
        QTest::mouseClick(header->namespaceButton(), Qt::LeftButton);
        auto *open = qobject_cast<NamespacePickerPopover *>(view.namespacePicker());
        QVERIFY(open);
        QTest::mousePress(open, Qt::LeftButton, {},
                          open->mapFromGlobal(header->namespaceButton()->mapToGlobal(QPoint(5, 5))));
        QVERIFY(open->testAttribute(Qt::WA_NoMouseReplay));
        QTRY_VERIFY(!view.namespacePicker());
        QVERIFY(!borderIsBlue());
        QTest::mouseClick(header->namespaceButton(), Qt::LeftButton);
        picker = qobject_cast<NamespacePickerPopover *>(view.namespacePicker());
        QCOMPARE(picker->searchField()->text(), QString());
        QTest::keyClicks(picker->searchField(), QStringLiteral("sho"));
        // Return only ends the typing; a namespace that comes while the picker is open is
        // listed under the same search, with its pods counted.
        const QString before = view.state().selectedNamespace();
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QCOMPARE(view.state().selectedNamespace(), before);
        QCOMPARE(view.namespacePicker(), picker);
        QList<kube::KubeNamespace> spaces = f.store.state(f.record.id).list<kube::KubeNamespace>().items();
        spaces.append(decodedObject<kube::KubeNamespace>(R"({"metadata":{"name":"shop-b","uid":"ns-shop-b"}})"));
        f.store.mergeListing(f.record.id, spaces);
        QTRY_COMPARE(picker->shown(), (QStringList{"shop", "shop-b"}));
        QListWidget &list = *picker->list();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
        QCOMPARE(view.state().selectedNamespace(), QStringLiteral("shop"));
        QTRY_VERIFY(!view.namespacePicker());
        QCOMPARE(header->namespaceButton()->text(), QStringLiteral("shop"));
        {
            // The chevron after the name is dimmed, not in the name's colour.
            const QImage button = header->namespaceButton()->grab().toImage();
            int brightest = 0;
            for (int x = button.width() - 8 - 7; x < button.width() - 8; ++x)
                for (int y = 4; y < button.height() - 4; ++y)
                    brightest = std::max(brightest, button.pixelColor(x, y).value());
            QVERIFY2(brightest > 0x40 && brightest <= 0x80, qPrintable(QString::number(brightest)));
        }

        // However narrow the workspace, the header's controls stand side by side: the palette
        // button gives up its label first, then the "Kubernetes" word and the version chip go,
        // and the environment badge and the namespace button keep their whole texts (the
        // workspace beside the inspector of a 1280 px window is about 520 wide).
        view.setMinimumSize(1, 1); // the window's content area places it, whatever its minimum
        KubernetesClusterRecord renamed = f.record;
        renamed.contextName = QStringLiteral("prod-eu-west-1");
        f.store.setClusters({renamed});
        for (const int width : {1100, 640, 600, 560, 520, 440}) {
            view.resize(width, 600);
            QTRY_COMPARE(header->width(), width);
            QCoreApplication::processEvents();
            const QRect palette = header->paletteButton()->geometry();
            QVERIFY2(palette.right() < header->namespaceButton()->geometry().left(), qPrintable(QString::number(width)));
            if (header->versionChip()->isVisibleTo(header))
                QVERIFY(header->namespaceButton()->geometry().right() < header->versionChip()->geometry().left());
            for (QWidget *whole : std::initializer_list<QWidget *>{header->badge(), header->namespaceButton()})
                QVERIFY2(whole->width() >= whole->sizeHint().width(), qPrintable(QString::number(width)));
            // The cluster's name reads whole once the "Kubernetes" word and the version made room.
            if (width >= 560)
                QVERIFY2(header->contextLabel()->text() == renamed.contextName,
                         qPrintable(QString::number(width) + u' ' + header->contextLabel()->text()));
            QVERIFY(header->refreshButton()->geometry().right() <= header->width());
            saveShot(view, QStringLiteral("header-%1").arg(width));
            const QFontMetrics metrics(header->paletteButton()->font());
            QVERIFY(metrics.horizontalAdvance(header->paletteButton()->text()) < palette.width());
            // The shortcut hint stands at the button's trailing edge, within its insets, while
            // there is room for it; the glass alone has none.
            const QLabel *hint = header->paletteHint();
            if (width == 1100) {
                QCOMPARE(header->paletteButton()->text(), QStringLiteral("Search resources…"));
                QCOMPARE(palette.width(), 240);
            }
            if (hint->isVisibleTo(header)) {
                QCOMPARE(hint->text(), QStringLiteral("Ctrl+Shift+K"));
                QCOMPARE(hint->geometry().right(), palette.width() - 10 - 1);
                QVERIFY(metrics.horizontalAdvance(header->paletteButton()->text()) + 10 + 9 + 6 + 8
                        <= hint->geometry().left());
            } else {
                QVERIFY(header->paletteButton()->text().isEmpty());
            }
        }

        // Another cluster's navigation puts this workspace on its overview, whatever page it
        // was on.
        view.state().select(K8sResource::services);
        QCOMPARE(view.state().selectedResource(), K8sResource::services);
        f.store.setNavSelection(KubernetesNavigationSelection{QUuid::createUuid(), K8sResource::pods});
        QCOMPARE(view.state().selectedResource(), K8sResource::overview);
        f.store.setNavSelection(std::nullopt);
        QCOMPARE(view.state().selectedResource(), K8sResource::overview);
    }

    // A managed cluster whose tools are missing: while it is not connected its prerequisites
    // stand in place of the page, under the header and the toolbar; once nothing blocks, the
    // page is back.
    void missingPrerequisitesStandInPlaceOfThePage()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.findChild<QWidget *>(QStringLiteral("K8sProviderDiagnosticsView")));
        QVERIFY(view.inspectorPane()->isHidden());
        K8sProviderDiagnosticReport report;
        report.provider = KubernetesClusterRecord::CloudProvider::eks;
        report.providerDisplayName = QStringLiteral("Amazon EKS");
        K8sDepCheck aws;
        aws.name = QStringLiteral("aws");
        aws.description = QStringLiteral("AWS CLI, used to fetch EKS tokens");
        aws.required = true;
        aws.installCmd = QStringLiteral("sudo apt-get install awscli");
        report.depChecks = {aws};
        f.store.updateState(f.record.id, [&](KubernetesClusterRuntimeState &state) {
            state.connectionStatus = {ClusterConnectionStatus::Kind::unreachable, QStringLiteral("exec plugin failed")};
            state.providerDiagnostic = report;
        });
        QWidget *shown = view.findChild<QWidget *>(QStringLiteral("K8sProviderDiagnosticsView"));
        QVERIFY(shown && shown->isVisible());
        QVERIFY(view.header()->isVisible());
        QVERIFY(!view.currentPage()->isVisible());
        K8sWorkspaceToolbar *toolbar = view.toolbar();
        QVERIFY(toolbar && toolbar->isVisible());
        QCOMPARE(shown->y(), toolbar->geometry().bottom() + 1);
        QTRY_VERIFY(shown->height() > 500);
        saveShot(view, QStringLiteral("workspace-missing-prerequisites"));
        // Whatever resource is chosen meanwhile, the report keeps the page's place.
        for (const K8sResource resource : {K8sResource::pods, K8sResource::issues, K8sResource::overview}) {
            f.store.setNavSelection(KubernetesNavigationSelection{f.record.id, resource});
            QCOMPARE(view.state().selectedResource(), resource);
            QTest::qWait(20);
            QVERIFY(shown->isVisible());
            QVERIFY(!view.currentPage()->isVisible());
        }

        report.depChecks.first().foundPath = QStringLiteral("/usr/bin/aws");
        f.store.updateState(f.record.id, [&](KubernetesClusterRuntimeState &state) {
            state.providerDiagnostic = report;
        });
        QTRY_VERIFY(!view.findChild<QWidget *>(QStringLiteral("K8sProviderDiagnosticsView")));
        QVERIFY(view.header()->isVisible());
        QVERIFY(view.currentPage()->isVisible());
        QVERIFY(view.inspectorPane()->isHidden()); // as it was before the report: nothing inspected
    }

    // The prerequisites take the page only while the cluster is not connected and the report
    // names a missing required tool or a Google Cloud sign-in without an active account.
    void prerequisitesGate_data()
    {
        using K = ClusterConnectionStatus::Kind;
        QTest::addColumn<K>("status");
        QTest::addColumn<bool>("toolMissing");
        QTest::addColumn<std::optional<QString>>("gcpAccount"); // "" for no Google Cloud state
        QTest::addColumn<bool>("shown");
        QTest::newRow("connected, tool missing") << K::connected << true << std::optional<QString>(u""_s) << false;
        QTest::newRow("unreachable, tool missing") << K::unreachable << true << std::optional<QString>(u""_s) << true;
        QTest::newRow("unknown") << K::unknown << true << std::optional<QString>(u""_s) << true;
        QTest::newRow("connecting") << K::connecting << true << std::optional<QString>(u""_s) << true;
        QTest::newRow("unauthorized") << K::unauthorized << true << std::optional<QString>(u""_s) << true;
        QTest::newRow("metrics unavailable") << K::metricsUnavailable << true << std::optional<QString>(u""_s)
                                             << true;
        QTest::newRow("google without active account") << K::unreachable << false << std::optional<QString>() << true;
        QTest::newRow("google signed in") << K::unreachable << false << std::optional<QString>(u"ada@x.io"_s)
                                          << false;
        QTest::newRow("nothing missing") << K::unreachable << false << std::optional<QString>(u""_s) << false;
    }

    void prerequisitesGate()
    {
        QFETCH(ClusterConnectionStatus::Kind, status);
        QFETCH(bool, toolMissing);
        QFETCH(std::optional<QString>, gcpAccount);
        QFETCH(bool, shown);
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        K8sProviderDiagnosticReport report;
        K8sDepCheck tool;
        tool.name = QStringLiteral("gke-gcloud-auth-plugin");
        tool.required = true;
        if (!toolMissing)
            tool.foundPath = QStringLiteral("/usr/bin/gke-gcloud-auth-plugin");
        report.depChecks = {tool};
        if (!gcpAccount || !gcpAccount->isEmpty()) {
            K8sGCPAuthState google;
            google.activeAccount = gcpAccount;
            report.gcpAuthState = google;
        }
        f.store.updateState(f.record.id, [&](KubernetesClusterRuntimeState &state) {
            state.connectionStatus = ClusterConnectionStatus::of(status);
            state.providerDiagnostic = report;
        });
        QWidget *diagnostics = view.findChild<QWidget *>(QStringLiteral("K8sProviderDiagnosticsView"));
        QCOMPARE(diagnostics != nullptr, shown);
        QCOMPARE(view.currentPage()->isVisible(), !shown);
    }

    // A live kubeconfig whose context moved to another server: the workspace says so under its
    // header and offers the new server; a refused acceptance says why and changes nothing.
    void kubeconfigDriftIsShownUntilAccepted()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        auto *banner = view.findChild<K8sKubeconfigDriftBanner *>();
        QVERIFY(banner);
        QVERIFY(!banner->isVisibleTo(&view));
        f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &state) {
            state.kubeconfigDrift = KubeconfigDrift{QStringLiteral("https://10.0.0.1:6443"),
                                                    QStringLiteral("https://prod-new.example:6443")};
        });
        QVERIFY(banner->isVisibleTo(&view));
        QCOMPARE(banner->message()->text(),
                 QStringLiteral("The kubeconfig context \u201cprod\u201d now points at https://prod-new.example:6443. "
                                "OBRE still connects to https://10.0.0.1:6443, the server this cluster was imported "
                                "with, until you use the new server."));
        view.show();
        // No live kubeconfig names it here: the acceptance is refused.
        QTest::mouseClick(banner->acceptButton(), Qt::LeftButton);
        QVERIFY(f.store.state(f.record.id).kubeconfigDrift);
        const QLabel *problem = banner->problem();
        QVERIFY(problem->isVisibleTo(&view) && problem->text().contains(QStringLiteral("no longer points at")));
        saveShot(view, QStringLiteral("kubeconfig-drift"));
        f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &state) { state.kubeconfigDrift.reset(); });
        QVERIFY(!banner->isVisibleTo(&view));
    }
};

OBRE_TEST(WorkspaceViewTest)
#include "WorkspaceViewTest.moc"
