#include "PaintRecording.h"
#include "SaveShot.h"
#include "EventCount.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"

#include "core/Diagnostics.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/ui/sidebar/K8sSidebarRows.h"
#include "kubernetes/ui/sidebar/KubernetesSidebarPanel.h"
#include "kubernetes/workspace/K8sSidebarSelection.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "kubernetes/models/K8sSection.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/TwoLineText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtMath>

#include <algorithm>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Saved clusters in a store with a file and audit of its own, the sidebar over them, and a
// window that records what the sidebar asks of it. Deletion confirmations answer `confirm`.
struct SidebarWorld {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(u"defaults.ini"_s)};
    AuditLogStore audit{folder.filePath(u"audit.log.jsonl"_s), defaults};
    KubernetesStore store;
    K8sSidebarSelection selection;
    KubernetesIssueList issues;
    K8sConnectionDiagnostics diagnostics;
    KubernetesActionService actions;
    bool confirm = true;
    QList<SafeguardConfirmation> asked;
    QList<QUuid> opened;
    QList<std::pair<QUuid, K8sResource>> activated;
    int addSessions = 0;
    std::unique_ptr<KubernetesSidebarPanel> panel;

    explicit SidebarWorld(const QStringList &contexts)
    {
        store.load(KubernetesStoreFile(folder.path()));
        KubernetesStore::Environment storeEnvironment;
        storeEnvironment.audit = &audit;
        store.setEnvironment(storeEnvironment);
        QList<KubernetesClusterRecord> records;
        for (const QString &context : contexts) {
            KubernetesClusterRecord record;
            record.contextName = record.clusterName = context;
            records << record;
        }
        store.setClusters(records);
        KubernetesActionService::Environment env;
        env.store = &store;
        env.client = [](const QUuid &) { return nullptr; };
        env.audit = &audit;
        env.confirm = [this](SafeguardConfirmation asking) -> QCoro::Task<bool> {
            asked << asking;
            const bool answer = confirm;
            co_return answer;
        };
        actions.setEnvironment(std::move(env));

        KubernetesSidebarPanel::Services services;
        services.store = &store;
        services.selection = &selection;
        services.actions = &actions;
        services.issues = &issues;
        services.diagnostics = &diagnostics;
        services.window.openClusterTab = [this](const KubernetesClusterRecord &r) { opened << r.id; };
        services.window.activate = [this](const QUuid &id, K8sResource resource) {
            activated << std::pair{id, resource};
            store.setNavSelection(KubernetesNavigationSelection{id, resource});
        };
        services.window.selectedTabId = [] { return std::optional<QUuid>(); };
        services.window.addSession = [this] { ++addSessions; };
        panel = std::make_unique<KubernetesSidebarPanel>(std::move(services));
        panel->resize(280, 900);
        panel->show();
    }

    const KubernetesClusterRecord &cluster(int i) const { return store.clusters().at(i); }
    template<class Row>
    QList<Row *> rows() const
    {
        QList<Row *> visible;
        for (Row *row : panel->findChildren<Row *>())
            if (row->isVisibleTo(panel.get()))
                visible << row;
        return visible;
    }
    K8sClusterRow *clusterRow(int i) const
    {
        for (K8sClusterRow *row : rows<K8sClusterRow>())
            if (row->inputs().cluster.id == cluster(i).id)
                return row;
        return nullptr;
    }
    template<class Row>
    Row *rowOf(auto matches) const
    {
        for (Row *row : rows<Row>())
            if (matches(row))
                return row;
        return nullptr;
    }
    static void click(QWidget *row) { QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 10)); }
};

int treeEntries(const SidebarWorld &w)
{
    return int(w.rows<K8sFlatNavRow>().size() + w.rows<K8sSectionHeaderRow>().size());
}

} // namespace

// The cluster sidebar: its list and empty state, the tree of the chosen cluster, navigation,
// badges that follow the cluster by id, and deletion through the action service.
class KubernetesSidebarPanelTest : public QObject {
    Q_OBJECT
private slots:
    // Sidebar rows, the workspace header and the palette draw these names: each one must be a
    // symbol of the bundled set, not the placeholder of an unknown name.
    void everyPageAndSectionHasABundledSymbol()
    {
        QVERIFY(Symbols::registerIconResource());
        QStringList missing;
        for (K8sResource resource : allK8sResources())
            if (!QFile::exists(Symbols::resourcePath(icon(resource))))
                missing << icon(resource);
        for (K8sSection section : allK8sSections())
            if (!QFile::exists(Symbols::resourcePath(icon(section))))
                missing << icon(section);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", ")));
    }

    void emptyStateOffersANewSession()
    {
        SidebarWorld w({});
        QVERIFY(w.rows<K8sClusterRow>().isEmpty());
        QLabel *title = nullptr;
        for (QLabel *label : w.panel->findChildren<QLabel *>())
            if (label->text() == u"No Clusters")
                title = label;
        QVERIFY(title);
        auto *button = w.panel->findChild<QPushButton *>(u"K8sSidebarNewSession"_s);
        QVERIFY(button);
        QCOMPARE(button->text(), u"New Kubernetes Session"_s);
        w.panel->resize(260, 420);
        saveShot(*w.panel, u"kubernetes-sidebar-empty"_s);
        button->click();
        QCOMPARE(w.addSessions, 1);
        QVERIFY(w.opened.isEmpty());
    }

    // Clicking a cluster unfolds its tree only, Workloads expanded; sections stay as they are
    // across clusters;
    // clicking a kind opens that page of that cluster.
    void treeFollowsTheChosenCluster()
    {
        SidebarWorld w({u"alpha"_s, u"beta"_s, u"gamma"_s});
        QCOMPARE(w.rows<K8sClusterRow>().size(), 3);
        QCOMPARE(treeEntries(w), 0);

        SidebarWorld::click(w.clusterRow(1));
        QCOMPARE(w.opened, QList<QUuid>{w.cluster(1).id});
        QCOMPARE(w.selection.clusterId(), std::optional(w.cluster(1).id));
        QTRY_COMPARE(treeEntries(w), 13);
        QCOMPARE(w.rows<K8sFlatNavRow>().size(), 6);
        // Workloads starts expanded, the other sections folded.
        QCOMPARE(w.rows<K8sResourceItemRow>().size(), 9);
        QCOMPARE(w.selection.expandedSections(), QSet<K8sSection>{K8sSection::workloads});
        QVERIFY(w.clusterRow(1)->inputs().isSelected);

        auto *workloads = w.rowOf<K8sSectionHeaderRow>([](auto *r) { return r->section() == K8sSection::workloads; });
        SidebarWorld::click(workloads);
        QTRY_VERIFY(w.rows<K8sResourceItemRow>().isEmpty());
        workloads = w.rowOf<K8sSectionHeaderRow>([](auto *r) { return r->section() == K8sSection::workloads; });
        SidebarWorld::click(workloads);
        QTRY_COMPARE(w.rows<K8sResourceItemRow>().size(), 9);

        auto *deployments = w.rowOf<K8sResourceItemRow>([](auto *r) { return r->resource() == K8sResource::deployments; });
        SidebarWorld::click(deployments);
        QCOMPARE(w.activated.size(), 1);
        QCOMPARE(w.activated.first(), std::pair(w.cluster(1).id, K8sResource::deployments));
        QTRY_VERIFY(w.rowOf<K8sResourceItemRow>([](auto *r) { return r->isActive(); }));
        QCOMPARE(w.rowOf<K8sResourceItemRow>([](auto *r) { return r->isActive(); })->resource(), K8sResource::deployments);

        SidebarWorld::click(w.clusterRow(2));
        QTRY_VERIFY(w.clusterRow(2) && w.clusterRow(2)->inputs().isSelected);
        QCOMPARE(w.rows<K8sResourceItemRow>().size(), 9); // still expanded under another cluster
        QVERIFY(!w.clusterRow(1)->inputs().isSelected);

        // Twice: back as it was.
        workloads = w.rowOf<K8sSectionHeaderRow>([](auto *r) { return r->section() == K8sSection::workloads; });
        SidebarWorld::click(workloads);
        QTRY_VERIFY(w.rows<K8sResourceItemRow>().isEmpty());
        QVERIFY(w.selection.expandedSections().isEmpty());
        QCOMPARE(treeEntries(w), 13);

        auto *issues = w.rowOf<K8sFlatNavRow>([](auto *r) { return r->resource() == K8sResource::issues; });
        SidebarWorld::click(issues);
        QCOMPARE(w.activated.last(), std::pair(w.cluster(2).id, K8sResource::issues));
    }

    // The rows stay through a change, so their chevrons turn: a cluster's over 0.13 s as it is
    // chosen or left, a section's over 0.15 s as it folds; a second click midway turns it back.
    void chevronsTurnOnTheSameRows()
    {
        SidebarWorld w({u"alpha"_s, u"beta"_s});
        K8sClusterRow *alpha = w.clusterRow(0);
        K8sClusterRow *beta = w.clusterRow(1);
        QCOMPARE(alpha->chevronTurn().motion().durationMs, 130);
        QCOMPARE(alpha->chevronTurn().number(), 0.0);
        SidebarWorld::click(alpha);
        QCoreApplication::processEvents(); // the rebuild after the click
        QVERIFY(alpha->inputs().isSelected);
        QCOMPARE(w.clusterRow(0), alpha);
        QVERIFY(alpha->chevronTurn().isMoving());
        QTRY_COMPARE(alpha->chevronTurn().number(), 1.0);

        SidebarWorld::click(beta);
        QCoreApplication::processEvents();
        QVERIFY(beta->inputs().isSelected);
        QCOMPARE(w.clusterRow(0), alpha);
        QCOMPARE(w.clusterRow(1), beta);
        QVERIFY(alpha->chevronTurn().isMoving() && beta->chevronTurn().isMoving());
        if (QTest::qWaitFor([beta] { return beta->chevronTurn().number() > 0.3; }, 2000) && beta->chevronTurn().isMoving())
            saveShot(*w.panel, u"kubernetes-sidebar-chevrons-turning"_s);
        QTRY_COMPARE(alpha->chevronTurn().number(), 0.0);
        QTRY_COMPARE(beta->chevronTurn().number(), 1.0);

        const auto workloads = [&w] {
            return w.rowOf<K8sSectionHeaderRow>([](auto *r) { return r->section() == K8sSection::workloads; });
        };
        K8sSectionHeaderRow *header = workloads();
        QVERIFY(header);
        QCOMPARE(header->chevronTurn().motion().durationMs, 150);
        // Workloads starts expanded: the first click folds it.
        QVERIFY(header->isExpanded());
        QCOMPARE(header->chevronTurn().number(), 1.0);
        SidebarWorld::click(header);
        QCoreApplication::processEvents();
        QVERIFY(!header->isExpanded());
        QCOMPARE(workloads(), header);
        QVERIFY(header->chevronTurn().isMoving());
        QTRY_VERIFY(header->chevronTurn().number() < 1); // on its way (or there)
        const double turned = header->chevronTurn().number();
        SidebarWorld::click(header);
        QCoreApplication::processEvents();
        QVERIFY(header->isExpanded());
        QCOMPARE(workloads(), header);
        QVERIFY(std::abs(header->chevronTurn().number() - turned) < 0.3); // back from where it was
        QCOMPARE(header->chevronTurn().target(), QVariant(1.0));
        QTRY_COMPARE(header->chevronTurn().number(), 1.0);
        saveShot(*w.panel, u"kubernetes-sidebar-chevrons"_s);
    }

    // A section's rows come down over 0.15 s as it opens and fold up as it closes, instead of
    // appearing or going at once; a rebuild meanwhile (a resource chosen) leaves them open.
    void sectionRowsComeDownAndFoldUp()
    {
        SidebarWorld w({u"alpha"_s});
        SidebarWorld::click(w.clusterRow(0));
        QTRY_COMPARE(treeEntries(w), 13);
        const auto header = [&w] {
            return w.rowOf<K8sSectionHeaderRow>([](auto *r) { return r->section() == K8sSection::config; });
        };
        const auto area = [&w] {
            return w.panel->findChild<RevealArea *>(u"K8sSectionItems%1"_s.arg(int(K8sSection::config)));
        };
        QVERIFY(!area());
        const qsizetype before = w.rows<K8sResourceItemRow>().size();
        SidebarWorld::click(header());
        QTRY_VERIFY(area());
        QPointer<RevealArea> opening = area();
        QCOMPARE(opening->shown().motion().durationMs, 150);
        QVERIFY(opening->shown().isMoving());
        QVERIFY(opening->height() < opening->content()->sizeHint().height());
        QTRY_COMPARE(opening->shown().number(), 1.0);
        QVERIFY(!opening->findChildren<K8sResourceItemRow *>().isEmpty());
        QCOMPARE(w.rows<K8sResourceItemRow>().size(), before + opening->findChildren<K8sResourceItemRow *>().size());

        SidebarWorld::click(header());
        QTRY_VERIFY(area() && area()->shown().isMoving());
        QPointer<RevealArea> folding = area();
        QCOMPARE(folding->shown().target(), QVariant(0.0));
        QVERIFY(!w.selection.isExpanded(K8sSection::config));
        QTRY_VERIFY(folding->isHidden());
        QCOMPARE(w.rows<K8sResourceItemRow>().size(), before);

        SidebarWorld::click(header());
        QTRY_VERIFY(area() && area()->isVisible());
        auto *leases = w.rowOf<K8sResourceItemRow>([](auto *r) { return r->resource() == K8sResource::leases; });
        QVERIFY(leases);
        SidebarWorld::click(leases);
        QCoreApplication::processEvents(); // the rebuild after the click
        QVERIFY(area() && area()->isOpen());
        QTRY_COMPARE(area()->shown().number(), 1.0);
    }

    // Choosing a resource rebuilds the tree around the same rows: the one under the pointer
    // keeps its tint, the others take their new state in place.
    void resourceRowsStayThroughARebuild()
    {
        SidebarWorld w({u"alpha"_s});
        SidebarWorld::click(w.clusterRow(0));
        QCoreApplication::processEvents();
        K8sSectionHeaderRow *workloads =
            w.rowOf<K8sSectionHeaderRow>([](auto *r) { return r->section() == K8sSection::workloads; });
        QVERIFY(workloads);
        if (!workloads->isExpanded()) {
            SidebarWorld::click(workloads);
            QCoreApplication::processEvents();
        }
        const auto item = [&w](K8sResource resource) {
            return w.rowOf<K8sResourceItemRow>([resource](auto *r) { return r->resource() == resource; });
        };
        const auto flat = [&w](K8sResource resource) {
            return w.rowOf<K8sFlatNavRow>([resource](auto *r) { return r->resource() == resource; });
        };
        QPointer<K8sResourceItemRow> pods = item(K8sResource::pods);
        QPointer<K8sResourceItemRow> deployments = item(K8sResource::deployments);
        QPointer<K8sFlatNavRow> nodes = flat(K8sResource::nodes);
        QVERIFY(pods && deployments && nodes);

        QTest::mouseMove(pods, QPoint(pods->width() / 2, 10));
        QTRY_VERIFY(pods->isHovered());
        QTRY_COMPARE(pods->hoverAmount(), 1.0);
        SidebarWorld::click(pods);
        QCoreApplication::processEvents(); // the rebuild after the click
        QCOMPARE(w.activated.last().second, K8sResource::pods);
        QVERIFY(pods && deployments && nodes);
        QCOMPARE(item(K8sResource::pods), pods.data());
        QVERIFY(pods->isActive());
        QVERIFY(pods->isHovered());
        QVERIFY(pods->hoverAmount() > 0.9);

        SidebarWorld::click(nodes);
        QCoreApplication::processEvents();
        QCOMPARE(flat(K8sResource::nodes), nodes.data());
        QCOMPARE(item(K8sResource::pods), pods.data());
        QVERIFY(nodes->isActive());
        QVERIFY(!pods->isActive());
    }

    // Issues belong to a cluster by id: a context name that contains another's never takes
    // that cluster's issues.
    void issueBadgesFollowTheClusterId()
    {
        SidebarWorld w({u"prod"_s, u"prod-eu"_s});
        const QUuid prod = w.cluster(0).id;
        const QUuid prodEu = w.cluster(1).id;
        KubernetesIssueRef issue;
        issue.id = u"k8s-crash"_s;
        issue.source = u"kubernetes/prod-eu"_s;
        issue.clusterId = prodEu;
        w.issues.setIssues({issue});
        QCOMPARE(w.panel->badgeCount(K8sResource::issues, prodEu), 1);
        QCOMPARE(w.panel->badgeColor(K8sResource::issues, prodEu), QColor(u"#F87171"_s));
        QCOMPARE(w.panel->badgeCount(K8sResource::issues, prod), 0);
        QCOMPARE(w.panel->badgeColor(K8sResource::issues, prod), QColor(u"#3E4A5A"_s));
        QCOMPARE(KubernetesSidebarPanel::clusterStatusColor(nullptr), QColor(u"#3A4150"_s));
    }

    // New issues alone repaint the Issues row with its new count.
    void issuesAloneRepaintTheirBadge()
    {
        SidebarWorld w({u"prod"_s});
        const QUuid id = w.cluster(0).id;
        SidebarWorld::click(w.clusterRow(0));
        const auto isIssues = [](auto *r) { return r->resource() == K8sResource::issues; };
        QTRY_VERIFY(w.rowOf<K8sFlatNavRow>(isIssues));
        QTest::qWait(300); // past any repaint the set-up asked for
        test::EventCount painted(QEvent::Paint);
        painted.watch(w.rowOf<K8sFlatNavRow>(isIssues));
        KubernetesIssueRef issue;
        issue.id = u"k8s-crash"_s;
        issue.source = u"kubernetes/prod"_s;
        issue.clusterId = id;
        w.issues.setIssues({issue});
        QTRY_VERIFY(painted.count > 0);
        QCOMPARE(w.panel->badgeCount(K8sResource::issues, id), 1);
    }

    // A cluster row's status colour follows the cluster's live connection: grey without a
    // state and while unknown, green connected, amber connecting, red refused or unreachable.
    void statusColourFollowsTheConnection()
    {
        using K = ClusterConnectionStatus::Kind;
        SidebarWorld w({u"alpha"_s});
        const QUuid id = w.cluster(0).id;
        const auto colour = [&w] { return w.clusterRow(0)->inputs().statusColor().name(QColor::HexRgb).toUpper(); };
        QCOMPARE(colour(), u"#3A4150"_s);
        const std::pair<K, QString> cases[] = {
            {K::connected, u"#34C759"_s},   {K::unreachable, u"#F87171"_s}, {K::connecting, u"#F59E0B"_s},
            {K::unauthorized, u"#F87171"_s}, {K::unknown, u"#3A4150"_s},     {K::metricsUnavailable, u"#3A4150"_s},
        };
        for (const auto &[kind, expected] : cases) {
            w.store.updateState(id, [kind](KubernetesClusterRuntimeState &s) {
                s.connectionStatus = ClusterConnectionStatus::of(kind);
            });
            QTRY_COMPARE(colour(), expected);
        }
    }

    // The counts follow the window's namespace filter (it stays when another cluster is
    // chosen); the colours look at the whole cluster.
    void badgesReadTheLiveState()
    {
        SidebarWorld w({u"shop"_s});
        const QUuid id = w.cluster(0).id;
        const QJsonArray objects = fixtureCluster();
        w.store.mergeListing(id, fixtureObjects<kube::Pod>(objects));
        const qsizetype all = w.panel->badgeCount(K8sResource::pods, id);
        QVERIFY(all > 0);
        const QColor podsColour = w.panel->badgeColor(K8sResource::pods, id);
        SidebarWorld::click(w.clusterRow(0));
        const auto isPods = [](auto *r) { return r->resource() == K8sResource::pods; };
        QTRY_VERIFY(w.rowOf<K8sResourceItemRow>(isPods));
        QTest::qWait(300); // past any repaint the set-up asked for
        test::EventCount painted(QEvent::Paint);
        painted.watch(w.rowOf<K8sResourceItemRow>(isPods));
        w.selection.setSelectedNamespace(u"nowhere"_s);
        QTRY_VERIFY(painted.count > 0); // the shown badge follows
        QCOMPARE(w.panel->badgeCount(K8sResource::pods, id), 0);
        QCOMPARE(w.panel->badgeCount(K8sResource::nodes, id), 0);
        QCOMPARE(w.panel->badgeColor(K8sResource::pods, id), podsColour);
        w.selection.setSelectedNamespace(kube::everyNamespace);
        QCOMPARE(w.panel->badgeCount(K8sResource::pods, id), all);
    }

    // A large cluster's churn changes its lists many times a second: a row whose figure
    // changes repaints at once, then once for the rest of the burst, not once a change; a row
    // whose figures stay the same does not repaint at all.
    void churnRepaintsTheRowsOnceABurst()
    {
        SidebarWorld w({u"alpha"_s});
        const QUuid id = w.cluster(0).id;
        SidebarWorld::click(w.clusterRow(0));
        const auto isWorkloads = [](auto *r) { return r->section() == K8sSection::workloads; };
        QTRY_VERIFY(w.rowOf<K8sSectionHeaderRow>(isWorkloads)); // expanded from the start
        QTRY_VERIFY(w.rowOf<K8sResourceItemRow>([](auto *r) { return r->resource() == K8sResource::pods; }));
        K8sResourceItemRow *podsRow =
            w.rowOf<K8sResourceItemRow>([](auto *r) { return r->resource() == K8sResource::pods; });
        test::EventCount pods(QEvent::Paint), cluster(QEvent::Paint);
        pods.watch(podsRow);
        cluster.watch(w.clusterRow(0));
        QTest::qWait(300); // past any repaint the set-up asked for
        pods.count = cluster.count = 0;
        const QList<kube::Pod> all = fixtureObjects<kube::Pod>(fixtureCluster());
        QVERIFY(all.size() >= 3);
        for (qsizetype count = 1; count <= all.size(); ++count) {
            w.store.mergeListing(id, all.mid(0, count));
            QCoreApplication::processEvents(); // the window paints what was asked for
        }
        const int duringBurst = pods.count;
        QVERIFY2(duringBurst >= 1 && duringBurst <= 2, qPrintable(QString::number(duringBurst)));
        QTRY_VERIFY(pods.count > duringBurst); // the burst's last change is painted
        QTest::qWait(300);
        QCOMPARE(cluster.count, 0);
    }

    // A cluster row's menu: "Refresh", "Reconnect", a divider, then "Delete Cluster" in the
    // destructive style; each item runs its own action.
    void clusterRowMenu()
    {
        QStringList ran;
        K8sClusterRow::Inputs inputs;
        inputs.cluster.contextName = u"kind-dev"_s;
        inputs.onRefresh = [&] { ran << u"refresh"_s; };
        inputs.onReconnect = [&] { ran << u"reconnect"_s; };
        inputs.onDelete = [&] { ran << u"delete"_s; };
        K8sClusterRow row(inputs);
        row.resize(260, 46);
        row.show();
        for (const QString &choice : {u"Refresh"_s, u"Reconnect"_s, u"Delete Cluster"_s}) {
            QStringList shown;
            QTimer::singleShot(0, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                QAction *chosen = nullptr;
                for (QAction *action : menu->actions()) {
                    shown << (action->isSeparator() ? u"--"_s : action->text())
                                 + (action->property("destructive").toBool() ? u"!"_s : QString());
                    if (action->text() == choice)
                        chosen = action;
                }
                if (chosen)
                    chosen->trigger();
                menu->close();
            });
            QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 20), row.mapToGlobal(QPoint(20, 20)));
            QApplication::sendEvent(&row, &rightClick);
            QCOMPARE(shown, (QStringList{u"Refresh"_s, u"Reconnect"_s, u"--"_s, u"Delete Cluster!"_s}));
        }
        QCOMPARE(ran, (QStringList{u"refresh"_s, u"reconnect"_s, u"delete"_s}));
    }

    // A flat row answers clicks on its row only, not on the blank line above it.
    void flatRowTapsBelowItsBlank()
    {
        int taps = 0;
        K8sFlatNavRow row(K8sSection::nodes, K8sResource::nodes, false, {});
        row.onTap = [&] { ++taps; };
        row.resize(260, row.height());
        row.show();
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(130, 2));
        QCOMPARE(taps, 0);
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(130, row.height() - 4));
        QCOMPARE(taps, 1);
    }

    // Deleting asks first, naming the cluster; declined, nothing changes; confirmed, the
    // cluster goes and with it the unfolded tree.
    void deletionGoesThroughTheActionService()
    {
        SidebarWorld w({u"alpha"_s, u"beta"_s});
        const KubernetesClusterRecord beta = w.cluster(1);
        SidebarWorld::click(w.clusterRow(1));
        QTRY_COMPARE(treeEntries(w), 13);

        w.confirm = false;
        w.panel->deleteCluster(beta);
        QTRY_COMPARE(w.asked.size(), 1);
        QCOMPARE(w.asked.first().title, u"Delete Cluster \"beta\"?"_s);
        QVERIFY(w.store.cluster(beta.id));
        QCOMPARE(w.selection.clusterId(), std::optional(beta.id));

        w.confirm = true;
        w.panel->deleteCluster(beta);
        QTRY_VERIFY(!w.store.cluster(beta.id));
        QTRY_COMPARE(w.rows<K8sClusterRow>().size(), 1);
        QCOMPARE(w.selection.clusterId(), std::nullopt);
        QCOMPARE(treeEntries(w), 0);
    }

    // A cluster click goes to the Kubernetes debug log; a kind click prints the selection
    // before and after on standard output.
    void clicksAreTraced()
    {
        SidebarWorld w({u"alpha"_s, u"beta"_s});
        QStringList printed;
        const DiagnosticSink previous =
            installDiagnosticSink([&printed](const DiagnosticLine &line) { printed << line.line(); });
        const auto restore = qScopeGuard([&] { installDiagnosticSink(previous); });
        K8sDebugLog::shared().clear();
        const QString shortId = w.cluster(1).id.toString(QUuid::WithoutBraces).toUpper().left(8);

        SidebarWorld::click(w.clusterRow(1));
        const QList<K8sDebugLog::Entry> &entries = K8sDebugLog::shared().entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().level, K8sDebugLog::Level::info);
        QCOMPARE(entries.first().message,
                 u"[K8sSidebarNav] kind=clusterRootClick clickedCluster=%1 clickedResource=- "
                 u"previousActiveCluster=nil newActiveCluster=%1 selectedTabId=nil "
                 u"workspaceRefreshTriggered=true thread=main"_s.arg(shortId));

        printed.clear();
        QTRY_COMPARE(treeEntries(w), 13);
        auto *pods = w.rowOf<K8sResourceItemRow>([](auto *r) { return r->resource() == K8sResource::pods; });
        SidebarWorld::click(pods);
        QStringList nav;
        for (const QString &line : std::as_const(printed))
            if (line.startsWith(u"[K8sNav] kind=k8sSidebar"))
                nav << line;
        QCOMPARE(nav, QStringList({u"[K8sNav] kind=k8sSidebar click clusterId=%1 resource=Pods beforeTab=nil "
                                   u"beforeSel=nil sidebarSelectedClusterId=%1"_s.arg(shortId),
                                   u"[K8sNav] kind=k8sSidebar after afterTab=nil afterSel=%1/Pods"_s.arg(shortId)}));
    }

    // Deleting a cluster other than the chosen one keeps the choice.
    void deletingAnotherClusterKeepsTheChoice()
    {
        SidebarWorld w({u"alpha"_s, u"beta"_s});
        SidebarWorld::click(w.clusterRow(0));
        w.panel->deleteCluster(w.cluster(1));
        QTRY_COMPARE(w.rows<K8sClusterRow>().size(), 1);
        QCOMPARE(w.selection.clusterId(), std::optional(w.cluster(0).id));
        QTRY_COMPARE(treeEntries(w), 13);
    }

    void connectionHintAsksForDiagnostics()
    {
        SidebarWorld w({u"alpha"_s});
        const QUuid id = w.cluster(0).id;
        QVERIFY(!w.clusterRow(0)->hint()->isVisibleTo(w.panel.get()));
        w.diagnostics.setFailed(id, true);
        QVERIFY(w.clusterRow(0)->hint()->isVisibleTo(w.panel.get()));
        QSignalSpy presented(&w.diagnostics, &K8sConnectionDiagnostics::autoPresentClusterIdChanged);
        w.clusterRow(0)->hint()->click();
        QCOMPARE(presented.size(), 1);
        QCOMPARE(w.diagnostics.autoPresentClusterId(), std::optional(id));
    }

    // The hover's colours ease out with its background: the chevron of a row the pointer has
    // just left still wears its hover colour, not the resting one at once.
    void hoverColoursEaseOut()
    {
        SidebarWorld w({u"alpha"_s});
        K8sClusterRow *row = w.clusterRow(0);
        QVERIFY(!row->inputs().isSelected);
        // The chevron's slot: 10 wide, 12 in from the trailing edge, centred in height. The
        // chevron is its darkest colour, whatever lighter background the row stands on.
        const auto chevronDarkness = [row] {
            const QImage shot = row->grab().toImage();
            const qreal scale = row->devicePixelRatioF();
            const QRect slot(qRound((row->width() - 22) * scale), qRound((row->height() / 2.0 - 5) * scale),
                             qRound(10 * scale), qRound(10 * scale));
            int darkest = 3 * 255;
            for (int y = slot.top(); y <= slot.bottom(); ++y)
                for (int x = slot.left(); x <= slot.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    darkest = std::min(darkest, c.red() + c.green() + c.blue());
                }
            return darkest;
        };
        QTest::mouseMove(row, QPoint(row->width() / 2, row->height() / 2));
        QTRY_COMPARE(row->hoverAmount(), 1.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QVERIFY(!row->isHovered());
        const int justLeft = chevronDarkness(); // #6A7888 still, the hover colour
        QTRY_COMPARE(row->hoverAmount(), 0.0);
        const int rested = chevronDarkness(); // #4A5468
        QVERIFY2(justLeft > rested + 20, qPrintable(u"%1 / %2"_s.arg(justLeft).arg(rested)));
    }

    // An error logged for a connection nobody asked for (a reconnect) marks the row by itself,
    // even when it is the attempt's last event.
    void loggedErrorShowsTheHint()
    {
        SidebarWorld w({u"alpha"_s});
        const QUuid id = w.cluster(0).id;
        w.diagnostics.beginAttempt(id, u"alpha"_s, false);
        w.diagnostics.record(id, K8sConnectionEventSeverity::error, u"Connect"_s, u"refused"_s);
        QTRY_VERIFY(!w.diagnostics.events(id).isEmpty() && w.diagnostics.events(id).last().severity
                                                               == K8sConnectionEventSeverity::error);
        QVERIFY(w.diagnostics.failed(id));
        QVERIFY(w.clusterRow(0)->hint()->isVisibleTo(w.panel.get()));
    }

    // A title too long for its room takes a second line, broken between words (anywhere in a
    // single long word); what does not fit on the second is cut at its end.
    void titleLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("room"); // the text whose width is the room given
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << u"Pods"_s << u"Pods and more"_s << QStringList{u"Pods"_s};
        QTest::newRow("two lines") << u"Horizontal Pod Autoscalers"_s << u"Horizontal Pod"_s
                                   << QStringList{u"Horizontal Pod"_s, u"Autoscalers"_s};
        QTest::newRow("never three") << u"Mutating Webhook Configurations Of The Cluster"_s << u"Mutating Webhook"_s
                                     << QStringList{u"Mutating Webhook"_s, u"…"_s};
        QTest::newRow("one long word") << u"Autoscalers"_s << u"Autosca"_s << QStringList{u"Autosca"_s, u"lers"_s};
    }
    void titleLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, room);
        QFETCH(QStringList, lines);
        QFont font;
        font.setPixelSize(12);
        const qreal width = QFontMetricsF(font).horizontalAdvance(room) + 1;
        const QStringList got = twoLineText(text, font, width);
        QCOMPARE(got.size(), lines.size());
        QCOMPARE(got.first(), lines.first());
        if (lines.size() == 2 && lines.last() == u"…"_s) {
            QVERIFY2(got.last().endsWith(u"…"_s), qPrintable(got.last()));
            QVERIFY(QFontMetricsF(font).horizontalAdvance(got.last()) <= width);
        } else if (lines.size() == 2) {
            QCOMPARE(got.last(), lines.last());
        }
    }

    // Every resource row has a T-joint in front of it, the last of its section an L-joint: the
    // vertical stroke stops at the middle.
    void treeBranchJoints_data()
    {
        QTest::addColumn<bool>("isLast");
        QTest::newRow("T-joint") << false;
        QTest::newRow("L-joint of the last row") << true;
    }
    void treeBranchJoints()
    {
        QFETCH(bool, isLast);
        QImage image(30, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintTreeBranch(painter, QRectF(image.rect()), isLast, Qt::white);
        painter.end();
        const auto drawn = [&image](int x, int y) { return qAlpha(image.pixel(x, y)) > 100; };
        QVERIFY(drawn(12, 2));  // from the top
        QVERIFY(drawn(20, 16)); // across at the middle, to the right edge less 2
        QVERIFY(drawn(27, 16));
        QVERIFY(!drawn(29, 16));
        QCOMPARE(drawn(12, 24), !isLast);
        QCOMPARE(drawn(12, 31), !isLast);
    }

    // A count shows in full, without grouping or cap; a count of 0 shows no capsule at all.
    void countCapsules_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << qsizetype(0) << QString();
        QTest::newRow("below zero") << qsizetype(-3) << QString();
        QTest::newRow("one") << qsizetype(1) << u"1"_s;
        QTest::newRow("five digits") << qsizetype(12345) << u"12345"_s;
    }
    void countCapsules()
    {
        QFETCH(qsizetype, count);
        QFETCH(QString, shown);
        const QColor capsule(0x1C, 0x25, 0x35);
        const QColor badge(0xF8, 0x71, 0x71);
        QColor badgeFill = badge;
        badgeFill.setAlphaF(0.15f);
        K8sSectionHeaderRow header(K8sSection::workloads, true, false, [count] { return count; });
        K8sResourceItemRow resource(K8sResource::pods, false, false, false, [&] { return K8sSidebarBadge{count, badge}; });
        for (QWidget *row : {static_cast<QWidget *>(&header), static_cast<QWidget *>(&resource)}) {
            row->resize(260, row->height());
            PaintRecording painted(row->size());
            row->render(&painted);
            const QStringList texts = painted.texts();
            QVERIFY2(texts.size() == (shown.isEmpty() ? 1 : 2), qPrintable(texts.join(u'|')));
            QCOMPARE(texts.contains(shown), !shown.isEmpty());
            QCOMPARE(painted.fills(row == &header ? capsule : badgeFill).size(), shown.isEmpty() ? 0 : 1);
        }
        // A resource row's badge hangs 7 below the row's top, whatever the title's font.
        if (!shown.isEmpty()) {
            PaintRecording painted(resource.size());
            resource.render(&painted);
            QCOMPARE(painted.fills(badgeFill).first().bounds.top(), 7.0);
        }
    }

    // On the 34-point tile a provider's icon is drawn 21 across, the generic logo 24, whatever
    // provider the generic row holds.
    void clusterTileMarks_data()
    {
        using P = KubernetesClusterRecord::CloudProvider;
        QTest::addColumn<P>("provider");
        QTest::addColumn<bool>("generic");
        QTest::addColumn<qreal>("side");
        QTest::newRow("EKS") << P::eks << false << 21.0;
        QTest::newRow("GKE") << P::gke << false << 21.0;
        QTest::newRow("AKS") << P::aks << false << 21.0;
        QTest::newRow("generic logo over EKS") << P::eks << true << 24.0;
    }
    void clusterTileMarks()
    {
        using P = KubernetesClusterRecord::CloudProvider;
        QFETCH(P, provider);
        QFETCH(bool, generic);
        QFETCH(qreal, side);
        K8sClusterRow::Inputs inputs;
        inputs.cluster.contextName = u"prod"_s;
        inputs.effectiveProvider = provider;
        inputs.isGenericProvider = generic;
        K8sClusterRow row(inputs);
        row.resize(260, 46);
        PaintRecording painted(row.size());
        row.render(&painted);
        const QRectF tile(10, 6, 34, 34);
        QRectF mark;
        for (const PaintedItem &item : painted.items())
            if (item.kind != PaintedItem::Kind::text && tile.contains(item.bounds) && item.bounds.width() < 34)
                mark |= item.bounds;
        QVERIFY(!mark.isEmpty());
        QVERIFY2(std::max(mark.width(), mark.height()) <= side + 0.5
                     && std::max(mark.width(), mark.height()) >= side - 6,
                 qPrintable(u"%1 x %2"_s.arg(mark.width()).arg(mark.height())));
        QVERIFY(std::abs(mark.center().x() - tile.center().x()) < 1);
    }

    // A context name too long for the row is first drawn smaller, down to 0.82 of its size,
    // and only then cut at the tail.
    void clusterNameShrinksBeforeItIsCut()
    {
        const QString name = u"gke_prod_europe-west1_main-cluster"_s;
        K8sClusterRow::Inputs inputs;
        inputs.cluster.contextName = name;
        K8sClusterRow row(inputs);
        const auto title = [&row](int width) {
            row.resize(width, 46);
            PaintRecording painted(row.size());
            row.render(&painted);
            return painted.of(PaintedItem::Kind::text).value(0);
        };
        const qreal natural = title(900).bounds.width();
        QCOMPARE(title(900).text, name);
        // The narrowest row that still shows the whole name shows it shrunk.
        int whole = 900;
        while (title(whole - 1).text == name)
            --whole;
        const qreal shrunk = title(whole).bounds.width();
        QVERIFY2(shrunk < natural * 0.86 && shrunk > natural * 0.78, qPrintable(u"%1 of %2"_s.arg(shrunk).arg(natural)));
        const QString cut = title(whole - 40).text;
        QVERIFY2(cut.endsWith(u'…') && cut.startsWith(u"gke_"_s), qPrintable(cut));
    }

    // In a narrow sidebar a long resource title grows its row by one line, never two; given room
    // again the row returns to one line.
    void longTitlesGrowTheRow()
    {
        SidebarWorld w({u"shop-east"_s});
        SidebarWorld::click(w.clusterRow(0));
        QTRY_VERIFY(treeEntries(w) > 0);
        SidebarWorld::click(w.rowOf<K8sSectionHeaderRow>([](auto *r) { return r->section() == K8sSection::config; }));
        auto row = [&w](K8sResource resource) {
            return w.rowOf<K8sResourceItemRow>([resource](auto *r) { return r->resource() == resource; });
        };
        QTRY_VERIFY(row(K8sResource::hpas));
        const int oneLine = row(K8sResource::secrets)->height();
        QCOMPARE(row(K8sResource::hpas)->height(), oneLine);

        w.panel->resize(150, 900);
        QTRY_VERIFY(row(K8sResource::hpas)->height() > oneLine);
        QCOMPARE(row(K8sResource::secrets)->height(), oneLine);
        const int twoLines = row(K8sResource::hpas)->height();
        QVERIFY(twoLines < 2 * oneLine);
        // The rows hold their title's lines and their insets, at least their own height.
        const auto lineHeight = [](const QWidget *r, qreal pixels) {
            QFont font = r->font();
            font.setPointSizeF(pixels * 0.75);
            font.setWeight(QFont::Medium);
            return QFontMetricsF(font).height();
        };
        QCOMPARE(oneLine, 32);
        QCOMPARE(twoLines, std::max(32, 6 + qCeil(2 * lineHeight(row(K8sResource::hpas), 12)) + 6));
        saveShot(*w.panel, u"kubernetes-sidebar-narrow"_s);
        w.panel->resize(110, 900);
        QTRY_COMPARE(row(K8sResource::hpas)->height(), twoLines);
        QTRY_VERIFY(std::ranges::any_of(w.panel->findChildren<K8sSectionHeaderRow *>(),
                                        [](const QWidget *r) { return r->height() > 30; }));
        for (const K8sSectionHeaderRow *header : w.panel->findChildren<K8sSectionHeaderRow *>()) {
            QFont font = header->font();
            font.setPointSizeF(12.5 * 0.75);
            font.setWeight(QFont::DemiBold);
            const int twoLineHeader = std::max(30, qCeil(2 * QFontMetricsF(font).height()));
            QVERIFY2(header->height() == 30 || header->height() == twoLineHeader,
                     qPrintable(title(header->section()) + u' ' + QString::number(header->height())));
        }

        w.panel->resize(280, 900);
        QTRY_COMPARE(row(K8sResource::hpas)->height(), oneLine);
    }

    // A picture of a populated sidebar: the chosen cluster with Workloads open and badges.
    void shot()
    {
        SidebarWorld w({u"shop-east"_s, u"gke_prod_europe-west1_main"_s, u"kind-dev"_s});
        const QUuid id = w.cluster(0).id;
        const QJsonArray objects = fixtureCluster();
        w.store.mergeListing(id, fixtureObjects<kube::Pod>(objects));
        w.store.mergeListing(id, fixtureObjects<kube::Deployment>(objects));
        w.store.mergeListing(id, fixtureObjects<kube::Service>(objects));
        w.store.mergeListing(id, fixtureObjects<kube::Node>(objects));
        w.store.updateState(id, [](KubernetesClusterRuntimeState &s) {
            s.connectionStatus = ClusterConnectionStatus::connected(u"v1.30"_s);
        });
        w.store.updateState(w.cluster(1).id, [](KubernetesClusterRuntimeState &s) {
            s.connectionStatus = ClusterConnectionStatus::of(ClusterConnectionStatus::Kind::connecting);
        });
        w.diagnostics.setFailed(w.cluster(2).id, true);
        SidebarWorld::click(w.clusterRow(0));
        QTRY_COMPARE(treeEntries(w), 13);
        QTRY_COMPARE(w.rows<K8sResourceItemRow>().size(), 9); // Workloads starts expanded
        SidebarWorld::click(w.rowOf<K8sResourceItemRow>([](auto *r) { return r->resource() == K8sResource::pods; }));
        QTRY_VERIFY(w.rowOf<K8sResourceItemRow>([](auto *r) { return r->isActive(); }));
        saveShot(*w.panel, u"kubernetes-sidebar"_s);
    }
};

OBRE_TEST(KubernetesSidebarPanelTest)
#include "KubernetesSidebarPanelTest.moc"
