/*
 * Drives a real cluster workspace widget with the Helm services hooked in, and checks what its
 * pages and its inspector pane show. The tests build their own services, store and workspace,
 * while the repository server and the stub helm are shared and set up once. Actions go in through
 * widgets, signals or the workspace state; results are read back from the inspector store, the
 * panels and the stub's log of runs. Results that need a download, a process or the event loop are
 * polled, and the rest must hold at once. Services are declared before the workspace that points
 * to them, so they are destroyed after it.
 */
#include "HelmRepoTestServer.h"
#include "HelmTestValues.h"
#include "RunProgram.h"
#include "SaveShot.h"
#include "StubHelm.h"
#include "TestRegistry.h"

#include "helm/catalog/HelmCatalogService.h"
#include "helm/docs/HelmChartDocumentationService.h"
#include "helm/install/HelmInstallService.h"
#include "helm/releases/HelmReleaseDataService.h"
#include "helm/releases/HelmReleaseInspectorModel.h"
#include "helm/ui/HelmCatalogView.h"
#include "helm/ui/HelmChartInspectorPanel.h"
#include "helm/ui/HelmInstallSheet.h"
#include "helm/ui/HelmReleaseInspectorPanel.h"
#include "helm/ui/HelmWorkspaceHooks.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/helm/HelmIconCache.h"
#include "kubernetes/ui/helm/K8sHelmArea.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "platform/UserDefaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Milliseconds, so two minutes. The QTRY macros go on as soon as their condition holds, so a
// passing run does not wait this long.
constexpr int wiringHang = 120'000; // deadlines only catch hangs

// Gives a new random id on every call, so two calls with the same name look like a relisting: same
// name and namespace, different id. A caller that needs the id later has to keep the returned
// value.
kube::HelmRelease release(const QString &name, qint64 revision)
{
    kube::HelmRelease r;
    r.id = QUuid::createUuid();
    r.name = name;
    r.namespaceName = u"shop"_s;
    r.chart = u"nginx-16.0.0"_s;
    r.status = u"deployed"_s;
    r.revision = revision;
    r.appVersion = u"1.25"_s;
    return r;
}

} // namespace

// The Helm views inside a cluster workspace: its Charts page, and the chart and release
// inspectors in its inspector pane, over the chart repository test server and a stub helm.
class HelmWorkspaceTest : public QObject {
    Q_OBJECT

    HelmRepoTestServer m_server;
    StubHelm m_helm;

private slots:
    // Runs once before the tests. The two charts added here are the total behind every "2 of 2"
    // below.
    void initTestCase()
    {
        // Puts the stub's folder at the front of PATH, so it has to happen before a test starts
        // helm.
        QVERIFY(m_helm.install(makeTestFolder(u"helm"_s)));
        QVERIFY(m_server.listen());
        QVERIFY(m_server.addChart(u"bitnami"_s,
                                  {u"nginx"_s,
                                   u"16.0.0"_s,
                                   u"1.25"_s,
                                   u"Web server"_s,
                                   {},
                                   u"replicaCount: 2\n"_s,
                                   u"# NGINX\n\nA web server.\n"_s}));
        // Unlike nginx, redis leaves the last field, the README text, empty.
        QVERIFY(m_server.addChart(u"bitnami"_s,
                                  {u"redis"_s, u"18.1.0"_s, u"7.2"_s, u"Key-value store"_s, {}, u"a: 1\n"_s, {}}));
    }
    // The environment belongs to the whole process, so PATH has to be put back for whatever runs
    // after this class.
    void cleanupTestCase() { m_helm.restore(); }

    // One long scenario in a single workspace, where each step starts from the state the step
    // before left: chart, install sheet, close, release, reopen, relistings, removal, and back to
    // the charts. Steps can't be reordered freely, as the checks on the helm log and on reused
    // panels depend on what was opened earlier.
    void chartsAndReleasesOpenInTheInspector()
    {
        const QList<HelmRepository> repositories{{u"bitnami"_s, u"Bitnami"_s, m_server.repositoryUrl(u"bitnami"_s)}};
        HelmCatalogService::Options catalogOptions;
        catalogOptions.repositories = repositories;
        HelmCatalogService catalog(catalogOptions);
        HelmChartDocumentationService::Options docOptions;
        // The address is captured by value, so the callable keeps no reference to the server.
        docOptions.baseUrl = [base = m_server.baseUrl()] { return base; };
        HelmChartDocumentationService documentation(docOptions);
        HelmInstallService::Environment installEnvironment;
        // Answers the same path for any cluster. Nothing in this test creates that file, and the
        // install sheet's failure below relies on it. The release service shares the callable and
        // still gets its answers, because the stub never opens a kubeconfig.
        installEnvironment.kubeconfigPath = [](const QUuid &) {
            return std::optional<QString>(u"/snapshots/k.yaml"_s);
        };
        installEnvironment.repositories = repositories;
        HelmInstallService install(installEnvironment);
        HelmReleaseDataService::Environment releaseEnvironment;
        releaseEnvironment.kubeconfigPath = installEnvironment.kubeconfigPath;
        // Finishes at once and leaves the store alone, so the release listing changes only where
        // the test merges one itself.
        releaseEnvironment.relist = [](QUuid) -> QCoro::Task<> { co_return; };
        HelmReleaseDataService releases(releaseEnvironment);
        HelmIconCache icons({});
        // Runs append to the log, so it has to be empty before the checks below count them.
        m_helm.clearRuns();
        // The keys follow the stub's rule: two words for "get" commands, one word for "history".
        // The history answer is a tab-separated header line and one revision.
        m_helm.setCanned(
            {{u"get values"_s, helmValues::answer(u"replicaCount: 2\n"_s)},
             {u"get notes"_s, helmValues::answer(u"Visit http://web.shop.svc\n"_s)},
             {u"history"_s,
              helmValues::answer(u"REVISION\tUPDATED\tSTATUS\tCHART\tAPP VERSION\tDESCRIPTION\n"
                                 "2\tTue Jan  2 10:00:00 2024\tdeployed\tnginx-16.0.0\t1.25\tUpgrade\n"_s)}});

        const KubernetesClusterRecord cluster = helmValues::shopCluster();
        KubernetesStore store;
        store.setClusters({cluster});
        store.setBatchInterval(0);
        K8sInspectorStore inspector(store);
        UserDefaults defaults(makeTestFolder(u"columns"_s) + u"/columns.ini"_s);
        K8sColumnLayouts columns(defaults);
        KubernetesClusterWorkspaceView::Services services;
        services.store = &store;
        services.inspector = &inspector;
        services.columnLayouts = &columns;
        int inspectorShown = 0;
        // The counter is captured by reference, so it must outlive the callback's last use; it is
        // declared before the workspace for that reason.
        services.showInspector = [&inspectorShown] { ++inspectorShown; };
        // The hooks have to be in the services before the workspace is constructed from them. They
        // receive plain pointers to the locals above.
        addHelmWorkspaceHooks(services.hooks, {&catalog, &documentation, &install, &releases, &icons, {}});
        KubernetesClusterWorkspaceView workspace(cluster.id, services);
        workspace.resize(1300, 760);
        workspace.show();
        K8sInspectorPane *pane = workspace.inspectorPane();

        // The Charts page is the catalog, loaded from the repositories.
        workspace.state().select(K8sResource::helmCharts);
        // Selected under its own entry, the catalog is the current page itself. Under the releases
        // entry, as in the later tests, it sits inside a K8sHelmArea.
        auto *page = qobject_cast<HelmCatalogView *>(workspace.currentPage());
        QVERIFY(page);
        // Shown of total: with an empty search both charts of the test repository are counted. The
        // index comes over HTTP, so this has to be polled.
        QTRY_COMPARE_WITH_TIMEOUT(page->countText(), u"2 of 2"_s, wiringHang);
        QVERIFY(!pane->isVisible());

        // A chart row opens the chart inspector in the pane; another chart reuses it.
        page->selectChart(u"bitnami/nginx"_s);
        // A chart is inspected by repository and name, without a version, where a release is
        // inspected by its id.
        QCOMPARE(inspector.inspected(), (K8sInspectedObject{cluster.id, K8sResource::helmCharts, u"bitnami/nginx"_s}));
        QCOMPARE(inspectorShown, 1);
        QVERIFY(pane->isVisible());
        // The pointer is kept for the later steps, which check that this same panel is reused and
        // then hidden.
        auto *chartPanel = pane->findChild<HelmChartInspectorPanel *>();
        QVERIFY(chartPanel);
        QVERIFY(chartPanel->isVisible());
        QCOMPARE(chartPanel->form().chart.id(), u"bitnami/nginx"_s);
        QCOMPARE(page->selectedChartId(), u"bitnami/nginx"_s);
        // Waits for the documentation, so that the screenshot shows it loaded.
        QTRY_COMPARE_WITH_TIMEOUT(chartPanel->docState().phase, HelmDocLoadState::Phase::loaded, wiringHang);
        saveShot(workspace, u"helm-workspace-charts"_s);
        // Install opens the sheet over the workspace for its cluster, found in the store (its
        // kubeconfig snapshot is missing here, so nothing runs).
        chartPanel->openInstallSheet();
        HelmInstallSheet *sheet = nullptr;
        // The assignment is intended, hence the extra parentheses: each poll searches again, and
        // sheet is set once the search finds one.
        QTRY_VERIFY_WITH_TIMEOUT((sheet = workspace.findChild<HelmInstallSheet *>()), wiringHang);
        QCOMPARE(sheet->progress().failure, u"kubeconfig not found for this cluster"_s);
        // After the failure the button dismisses the sheet. The widget may go only when the event
        // loop runs, so its absence is polled.
        sheet->button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.findChild<HelmInstallSheet *>(), wiringHang);
        // The log was emptied at the start, so this also shows that loading the catalog and a
        // chart's documentation started no helm process.
        QVERIFY(m_helm.runs().isEmpty());
        page->selectChart(u"bitnami/redis"_s);
        // Comparing the whole list checks two things at once: there is one chart panel, and it is
        // the one from before.
        QCOMPARE(pane->findChildren<HelmChartInspectorPanel *>(), QList<HelmChartInspectorPanel *>{chartPanel});
        QCOMPARE(chartPanel->form().chart.id(), u"bitnami/redis"_s);
        // The proposed release name follows the chart: "bitnami/redis" gives "redis".
        QCOMPARE(chartPanel->form().releaseName, u"redis"_s);

        // The pane's close clears the inspector and the row's highlight.
        emit chartPanel->closeRequested();
        QVERIFY(!inspector.inspected());
        QVERIFY(!pane->isVisible());
        QVERIFY(page->selectedChartId().isEmpty());

        // A release row opens the release inspector in place of the chart's.
        page->selectChart(u"bitnami/nginx"_s);
        // Left in the search field on purpose: the last check of this test tells a new catalog
        // from this one by its empty field.
        page->searchField()->setText(u"redis"_s);
        const kube::HelmRelease web = release(u"web"_s, 2);
        store.mergeListing<kube::HelmRelease>(cluster.id, {web});
        workspace.state().select(K8sResource::helmReleases);
        // The catalog left goes; coming back makes a new one.
        const QPointer<HelmCatalogView> left = page;
        // The QPointer turns null when the view is destroyed. From then on page dangles, and it
        // must not be used until it is assigned again at the end.
        QTRY_VERIFY_WITH_TIMEOUT(!left, wiringHang);
        K8sKindPage *releasesPage = workspace.kindPage(K8sResource::helmReleases);
        QVERIFY(releasesPage);
        // Rows are known by the release's id in capitals and without braces, so the id has to be
        // converted the same way here and in the comparisons below.
        emit releasesPage->table()->rowActivated(web.id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(pane->isVisible());
        // isVisibleTo asks whether the panel itself is hidden within the pane, whatever the state
        // of the windows above it.
        QVERIFY(!chartPanel->isVisibleTo(pane));
        auto *releasePanel = pane->findChild<HelmReleaseInspectorPanel *>();
        QVERIFY(releasePanel);
        QVERIFY(releasePanel->isVisible());
        // The reference lives as long as the panel. It is used across closing and reopening, which
        // works because the panel is kept and only its contents are reset.
        HelmReleaseInspectorModel &model = releasePanel->model();
        QCOMPARE(model.release().name, u"web"_s);
        QCOMPARE(model.cluster().id, cluster.id);
        QTRY_COMPARE_WITH_TIMEOUT(model.notesState().phase, HelmTextState::Phase::loaded, wiringHang);
        QTRY_COMPARE_WITH_TIMEOUT(model.valuesState().phase, HelmTextState::Phase::loaded, wiringHang);
        saveShot(workspace, u"helm-workspace-release"_s);

        // Closed and opened again on the same release: the panel starts afresh, its edits
        // gone, and fetches its three sections again.
        model.setEditedValues(u"replicaCount: 9\n"_s);
        const qsizetype fetched = m_helm.runs().size();
        emit releasePanel->closeRequested();
        QVERIFY(!inspector.inspected());
        QVERIFY(!pane->isVisible());
        // The hidden panel drops its release a little later than the pane closes, so wait for it;
        // otherwise the reopening below would not start from an empty model.
        QTRY_VERIFY_WITH_TIMEOUT(model.release().name.isEmpty(), wiringHang);
        emit releasesPage->table()->rowActivated(web.id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(releasePanel->isVisible());
        QCOMPARE(model.release().name, u"web"_s);
        // Checked before the event loop runs again, so the new values can't have arrived yet and
        // the old edit must already be gone.
        QVERIFY(model.editedValues().isEmpty());
        // One run each for the values, the notes and the history, the three commands with canned
        // answers.
        QTRY_COMPARE_WITH_TIMEOUT(m_helm.runs().size(), fetched + 3, wiringHang);
        QTRY_COMPARE_WITH_TIMEOUT(model.valuesState().phase, HelmTextState::Phase::loaded, wiringHang);
        // The editor starts from the loaded values, without the newline that ends the canned
        // answer.
        QCOMPARE(model.editedValues(), u"replicaCount: 2"_s);
        QCOMPARE(pane->findChildren<HelmReleaseInspectorPanel *>().size(), 1);

        // Every relisting gives the releases new ids: the release shown is found again by
        // name, twice over, with its new figures; its values stay loaded.
        for (qint64 revision : {3, 4}) {
            // A second release is listed ahead of this one, so picking the first row or keeping
            // the old position would not pass. The second round starts from an id that has already
            // been replaced once.
            const kube::HelmRelease relisted = release(u"web"_s, revision);
            store.mergeListing<kube::HelmRelease>(cluster.id, {release(u"other"_s, 1), relisted});
            QTRY_COMPARE_WITH_TIMEOUT(model.release().revision, revision, wiringHang);
            QVERIFY(pane->isVisible());
            QCOMPARE(model.release().name, u"web"_s);
            QCOMPARE(model.valuesState().phase, HelmTextState::Phase::loaded);
            QCOMPARE(inspector.selectedId(), relisted.id.toString(QUuid::WithoutBraces).toUpper());
            // Its row stays highlighted under its new id.
            K8sResourceTableView *table = releasesPage->table();
            // With no row selected, value() falls back to an invalid index, whose row is -1, so
            // the comparison fails cleanly instead of reading past an empty list.
            QCOMPARE(table->uidAt(table->selectionModel()->selectedRows().value(0, QModelIndex()).row()),
                     inspector.selectedId());
        }
        // Following the release through new ids must not have made a second panel.
        QCOMPARE(pane->findChildren<HelmReleaseInspectorPanel *>().size(), 1);

        // Gone from the cluster: the inspector closes.
        store.mergeListing<kube::HelmRelease>(cluster.id, {release(u"other"_s, 1)});
        QTRY_VERIFY_WITH_TIMEOUT(!inspector.inspected(), wiringHang);
        QVERIFY(!pane->isVisible());

        workspace.state().select(K8sResource::helmCharts);
        page = qobject_cast<HelmCatalogView *>(workspace.currentPage());
        QVERIFY(page);
        // The catalog left earlier had "redis" typed in, so an empty field shows that this is
        // another instance.
        QVERIFY(page->searchField()->text().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(page->countText(), u"2 of 2"_s, wiringHang);
    }

    // The releases entry is the Helm area: a new workspace shows its releases, the "Charts"
    // tab the catalog in their place, under the same entry.
    void helmAreaSwitchesReleasesAndCharts()
    {
        const QList<HelmRepository> repositories{{u"bitnami"_s, u"Bitnami"_s, m_server.repositoryUrl(u"bitnami"_s)}};
        HelmCatalogService::Options catalogOptions;
        catalogOptions.repositories = repositories;
        HelmCatalogService catalog(catalogOptions);
        // No chart or release is opened in this test, so these services get by with default
        // options.
        HelmChartDocumentationService documentation(HelmChartDocumentationService::Options{});
        HelmInstallService install(HelmInstallService::Environment{});
        HelmReleaseDataService releases(HelmReleaseDataService::Environment{});
        HelmIconCache icons(HelmIconCache::Options{});
        const KubernetesClusterRecord cluster = helmValues::shopCluster();
        KubernetesStore store;
        store.setClusters({cluster});
        // The row counts below are read without letting the event loop run, so store changes must
        // not wait in a batch.
        store.setBatchInterval(0);
        // The only release outside the shop namespace, there for the namespace filter to drop.
        kube::HelmRelease other = release(u"ingress-nginx"_s, 7);
        other.namespaceName = u"ingress"_s;
        store.mergeListing<kube::HelmRelease>(cluster.id, {release(u"web"_s, 2), release(u"web-admin"_s, 1), other});
        K8sInspectorStore inspector(store);
        UserDefaults defaults(makeTestFolder(u"area-columns"_s) + u"/columns.ini"_s);
        K8sColumnLayouts columns(defaults);
        KubernetesClusterWorkspaceView::Services services;
        services.store = &store;
        services.inspector = &inspector;
        services.columnLayouts = &columns;
        addHelmWorkspaceHooks(services.hooks, {&catalog, &documentation, &install, &releases, &icons, {}});
        KubernetesClusterWorkspaceView workspace(cluster.id, services);
        workspace.resize(1200, 620);
        workspace.show();
        workspace.state().select(K8sResource::helmReleases);
        auto *area = qobject_cast<K8sHelmArea *>(workspace.currentPage());
        QVERIFY(area);
        QCOMPARE(area->subSection(), K8sHelmArea::SubSection::releases);
        K8sKindPage *table = workspace.kindPage(K8sResource::helmReleases);
        // The area shows the very page the workspace holds for releases. The same pointer is
        // compared after each switch back: this table is kept, while the catalog is made anew.
        QCOMPARE(area->shownPage(), table);
        QCOMPARE(table->proxy()->rowCount(), 3);
        // Three releases, two of them in shop: the namespace leaves web and web-admin, and the
        // text then leaves web-admin alone, matched regardless of case.
        workspace.state().setSelectedNamespace(u"shop"_s);
        QCOMPARE(table->proxy()->rowCount(), 2);
        workspace.state().setFilterText(u"ADMIN"_s);
        QCOMPARE(table->proxy()->rowCount(), 1);
        workspace.state().setFilterText({});
        workspace.state().setSelectedNamespace(u"all"_s);
        QVERIFY(area->tab(K8sHelmArea::SubSection::releases)->font().bold());
        // The bar is its 5-point padding round the tabs on the panel colour; its rule is drawn
        // over the bottom edge and adds no height.
        auto *bar = area->findChild<QWidget *>(u"K8sHelmSubSectionBar"_s);
        QVERIFY(bar);
        // Five above the tabs and five below make the 10.
        QCOMPARE(bar->height(), area->tab(K8sHelmArea::SubSection::releases)->height() + 10);
        const QImage barShot = bar->grab().toImage();
        // Taken near the right end and two pixels from the top, within the padding and clear of
        // the tabs, so the plain background is what is read.
        QCOMPARE(barShot.pixelColor(barShot.width() - 4, 2), QColor(0x19, 0x1A, 0x1B));
        // qGray of the panel colour is (25*11 + 26*16 + 27*5) / 32 = 25, so a value above 0x1A,
        // which is 26, means that the lighter rule is painted on the last row.
        QVERIFY(qGray(barShot.pixel(barShot.width() - 4, barShot.height() - 1)) > 0x1A);
        saveShot(workspace, u"helm-area-releases"_s);

        QTest::mouseClick(area->tab(K8sHelmArea::SubSection::charts), Qt::LeftButton);
        QCOMPARE(area->subSection(), K8sHelmArea::SubSection::charts);
        // Asked of the area, since the workspace's current page is still the area after the tab
        // changes.
        auto *charts = qobject_cast<HelmCatalogView *>(area->shownPage());
        QVERIFY(charts);
        QVERIFY(area->tab(K8sHelmArea::SubSection::charts)->font().bold());
        QVERIFY(!area->tab(K8sHelmArea::SubSection::releases)->font().bold());
        QTRY_COMPARE_WITH_TIMEOUT(charts->countText(), u"2 of 2"_s, wiringHang);
        saveShot(workspace, u"helm-area-charts"_s);
        // Away from the catalog and back: a new table, from its first state, that loads again.
        QPointer<HelmCatalogView> first = charts;
        // The search works on the charts already loaded, so the count changes without a wait. The
        // text also marks this instance for the check further down.
        charts->searchField()->setText(u"redis"_s);
        QCOMPARE(charts->countText(), u"1 of 2"_s);
        QTest::mouseClick(area->tab(K8sHelmArea::SubSection::releases), Qt::LeftButton);
        QCOMPARE(area->shownPage(), table);
        // After this wait charts dangles until the next click assigns it again.
        QTRY_VERIFY_WITH_TIMEOUT(!first, wiringHang);
        QTest::mouseClick(area->tab(K8sHelmArea::SubSection::charts), Qt::LeftButton);
        charts = qobject_cast<HelmCatalogView *>(area->shownPage());
        QVERIFY(charts);
        QCOMPARE(charts->searchField()->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(charts->countText(), u"2 of 2"_s, wiringHang);
        // The releases have to be the shown page again for the empty-list check.
        QTest::mouseClick(area->tab(K8sHelmArea::SubSection::releases), Qt::LeftButton);
        QCOMPARE(area->shownPage(), table);

        // A cluster without releases says so.
        store.mergeListing<kube::HelmRelease>(cluster.id, {});
        QVERIFY(table->table()->emptyLabel()->isVisibleTo(table));
        QCOMPARE(table->table()->emptyLabel()->text(), u"No Helm releases found"_s);
    }

    // The Charts page says when helm is missing, whatever the catalog's own state.
    void chartsPageSaysHelmIsMissing_data()
    {
        // The row with helm installed matters as much as the other one: without it, a notice that
        // is always shown would pass.
        QTest::addColumn<bool>("installed");
        QTest::newRow("helm on PATH") << true;
        QTest::newRow("no helm") << false;
    }
    // Runs once for each data row, with new services and a new workspace each time.
    void chartsPageSaysHelmIsMissing()
    {
        QFETCH(bool, installed);
        const QList<HelmRepository> repositories{{u"bitnami"_s, u"Bitnami"_s, m_server.repositoryUrl(u"bitnami"_s)}};
        HelmCatalogService::Options catalogOptions;
        catalogOptions.repositories = repositories;
        HelmCatalogService catalog(catalogOptions);
        HelmChartDocumentationService documentation(HelmChartDocumentationService::Options{});
        HelmInstallService::Environment installEnvironment;
        // The stub stays on PATH in both rows, so the lookup's answer is forced here. The path is
        // only reported; this test opens nothing that would run it.
        installEnvironment.helmPath = [installed]() -> std::optional<QString> {
            return installed ? std::optional<QString>(u"/usr/bin/helm"_s) : std::nullopt;
        };
        HelmInstallService install(installEnvironment);
        HelmReleaseDataService releases(HelmReleaseDataService::Environment{});
        HelmIconCache icons(HelmIconCache::Options{});
        const KubernetesClusterRecord cluster = helmValues::shopCluster();
        KubernetesStore store;
        store.setClusters({cluster});
        K8sInspectorStore inspector(store);
        UserDefaults defaults(makeTestFolder(u"missing-columns"_s) + u"/columns.ini"_s);
        K8sColumnLayouts columns(defaults);
        KubernetesClusterWorkspaceView::Services services;
        services.store = &store;
        services.inspector = &inspector;
        services.columnLayouts = &columns;
        addHelmWorkspaceHooks(services.hooks, {&catalog, &documentation, &install, &releases, &icons, {}});
        KubernetesClusterWorkspaceView workspace(cluster.id, services);
        workspace.resize(1000, 650);
        workspace.show();
        workspace.state().select(K8sResource::helmReleases);
        auto *area = qobject_cast<K8sHelmArea *>(workspace.currentPage());
        QVERIFY(area);
        QTest::mouseClick(area->tab(K8sHelmArea::SubSection::charts), Qt::LeftButton);
        auto *charts = qobject_cast<HelmCatalogView *>(area->shownPage());
        QVERIFY(charts);
        // The catalog loads over HTTP without helm, so the count is complete in both rows and the
        // notice can't be put down to a failed load.
        QTRY_COMPARE_WITH_TIMEOUT(charts->countText(), u"2 of 2"_s, wiringHang);
        QCOMPARE(charts->helmMissingNotice()->isVisibleTo(&workspace), !installed);
        // The text is in place even while the notice is hidden, so this holds for both rows.
        QCOMPARE(charts->helmMissingNotice()->text(),
                 u"helm is not installed \u2014 install helm and make sure it is on PATH"_s);
        if (!installed)
            saveShot(workspace, u"helm-charts-without-helm"_s);
    }
};

OBRE_TEST(HelmWorkspaceTest)

#include "HelmWorkspaceTest.moc"
