#include "helm/ui/HelmWorkspaceHooks.h"

#include "helm/catalog/HelmCatalogService.h"
#include "helm/install/HelmInstallService.h"
#include "helm/releases/HelmReleaseInspectorModel.h"
#include "helm/ui/HelmReleaseRowMenu.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "helm/ui/HelmCatalogView.h"
#include "helm/ui/HelmChartInspectorPanel.h"
#include "helm/ui/HelmReleaseInspectorPanel.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sObjectId.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/K8sWorkspaceHooks.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/workspace/K8sInspectorStore.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace obre {

namespace {

QCoro::Task<> relistCluster(QPointer<KubernetesStore> store, QUuid clusterId)
{
    if (store)
        co_await store->refresh(clusterId);
}

// The widget a hooked inspector lies in, and what of its workspace it works with.
struct InspectorHost {
    QWidget *widget;
    KubernetesStore *store;
    K8sInspectorStore *inspector;
    QUuid clusterId;
};

InspectorHost inspectorHost(const QString &name, KubernetesClusterWorkspaceView &workspace, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return {widget, workspace.services().store, workspace.services().inspector, workspace.state().clusterId()};
}

QWidget *catalogPage(const HelmWorkspaceServices &helm, KubernetesClusterWorkspaceView &workspace, QWidget *parent)
{
    const KubernetesClusterWorkspaceView::Services &services = workspace.services();
    const K8sColumnSet columns = helmCatalogColumns();
    K8sColumnLayout &layout = services.columnLayouts->layout(columns.layoutKey, columns.columns);
    auto *view = new HelmCatalogView(*helm.catalog, layout, *helm.icons, services.perf, parent);
    view->setHelmLookup([install = QPointer(helm.install)]() -> std::optional<QString> {
        return install ? install->helmPath() : std::nullopt;
    });
    QObject::connect(view, &HelmCatalogView::chartSelected, &workspace, [&workspace](const HelmChartEntry &chart) {
        workspace.openInInspector(K8sResource::helmCharts, chart.id());
    });
    K8sInspectorStore *inspector = services.inspector;
    if (!inspector)
        return view;
    QObject::connect(view, &HelmCatalogView::inspectorCleared, inspector, &K8sInspectorStore::clear);
    // The highlighted row is the chart the inspector shows.
    const QUuid clusterId = workspace.state().clusterId();
    const auto followInspector = [view, inspector, clusterId] {
        const auto &inspected = inspector->inspected();
        const bool chart =
            inspected && inspected->clusterId == clusterId && inspected->resource == K8sResource::helmCharts;
        view->setSelectedChartId(chart ? inspected->id : QString());
    };
    QObject::connect(inspector, &K8sInspectorStore::inspectedChanged, view, followInspector);
    followInspector();
    return view;
}

// The chart inspector of the catalog's chart with the inspected id; made with the first chart.
K8sHookedInspector chartInspector(const HelmWorkspaceServices &helm, KubernetesClusterWorkspaceView &workspace,
                                  QWidget *parent)
{
    const auto [host, store, inspector, clusterId] = inspectorHost(u"HelmChartInspectorHost"_s, workspace, parent);
    auto panel = std::make_shared<QPointer<HelmChartInspectorPanel>>();
    const auto show = [helm, host, store, inspector, clusterId, panel](const K8sInspectedObject &object) {
        const QList<HelmChartEntry> &charts = helm.catalog->allCharts();
        const auto chart =
            std::ranges::find_if(charts, [&object](const HelmChartEntry &c) { return c.id() == object.id; });
        if (chart == charts.end())
            return false;
        if (*panel) {
            if (!((*panel)->form().chart == *chart))
                (*panel)->setChart(*chart);
            return true;
        }
        HelmChartInspectorPanel::Services services{*helm.documentation, *helm.install,
                                                   [store](const QUuid &id) { return store->cluster(id); }, helm.icons,
                                                   helm.makeEditor};
        *panel = new HelmChartInspectorPanel(*chart, clusterId, std::move(services), host);
        if (inspector)
            QObject::connect(*panel, &HelmChartInspectorPanel::closeRequested, inspector, &K8sInspectorStore::clear);
        host->layout()->addWidget(*panel);
        return true;
    };
    return {host, show};
}

// The release panel goes when the pane hides it for good (closed, or another kind inspected),
// not when the pane hides it only to turn it to the next release in the same turn: shown again,
// it starts from its created state and loads its release anew.
class ClearWhenGone : public QObject {
public:
    ClearWhenGone(QWidget *host, HelmReleaseInspectorModel *model)
        : QObject(host)
        , m_host(host)
        , m_model(model)
    {
        host->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_host && event->type() == QEvent::HideToParent)
            QTimer::singleShot(0, this, [this] {
                if (m_host->isHidden())
                    m_model->clear();
            });
        return false;
    }

private:
    QWidget *m_host;
    HelmReleaseInspectorModel *m_model;
};

// The newest revision of a release named as `key` (namespace, name) in the cluster's list.
const kube::HelmRelease *newestRelease(const K8sObjectList<kube::HelmRelease> &releases,
                                       const std::pair<QString, QString> &key)
{
    const kube::HelmRelease *newest = nullptr;
    for (const kube::HelmRelease &release : releases)
        if (release.namespaceName == key.first && release.name == key.second
            && (!newest || release.revision > newest->revision))
            newest = &release;
    return newest;
}

// The release inspector over the store's release with the inspected id. Every relisting gives
// the releases new ids, so the release shown is found again by namespace and name.
K8sHookedInspector releaseInspector(const HelmWorkspaceServices &helm, KubernetesClusterWorkspaceView &workspace,
                                    QWidget *parent)
{
    const auto [host, store, inspector, clusterId] = inspectorHost(u"HelmReleaseInspectorHost"_s, workspace, parent);
    HelmReleaseInspectorModel::Environment environment;
    environment.relist = [guarded = QPointer(store)](QUuid id) { return relistCluster(guarded, id); };
    environment.chartOf = [catalog = helm.catalog](const kube::HelmRelease &release) {
        return HelmReleaseInspectorModel::chartInCatalog(catalog->allCharts(), release);
    };
    auto *model = new HelmReleaseInspectorModel(*helm.releases, std::move(environment), host);
    new ClearWhenGone(host, model);
    auto *panel = new HelmReleaseInspectorPanel(*model, *store, helm.makeEditor, host);
    host->layout()->addWidget(panel);
    if (inspector)
        QObject::connect(panel, &HelmReleaseInspectorPanel::closeRequested, inspector, &K8sInspectorStore::clear);

    struct Shown {
        QString id;      // the inspected id it was found by
        QString current; // the id of the release now listed
        std::pair<QString, QString> key;
    };
    auto shown = std::make_shared<std::optional<Shown>>();
    const auto show = [store, model, clusterId, shown](const K8sInspectedObject &object) {
        const auto &releases = store->state(clusterId).list<kube::HelmRelease>();
        const kube::HelmRelease *release = releases.find(object.id);
        if (!release && *shown && (*shown)->id == object.id)
            release = newestRelease(releases, (*shown)->key);
        const auto record = store->cluster(clusterId);
        if (!release || !record)
            return false;
        *shown = Shown{object.id, k8sObjectId(*release), {release->namespaceName, release->name}};
        model->show(*release, *record);
        return true;
    };
    // A relisting brings the release's new figures, or its end; the inspector then names the
    // release by its new id, so its row is highlighted again.
    if (inspector)
        QObject::connect(store, &KubernetesStore::kindRowsChanged, host,
                         [inspector, clusterId, show, shown](const QUuid &id, K8sResource kind) {
                             const auto &inspected = inspector->inspected();
                             if (id != clusterId || kind != K8sResource::helmReleases || !inspected
                                 || inspected->clusterId != clusterId || inspected->resource != kind)
                                 return;
                             if (!show(*inspected))
                                 inspector->clear();
                             else if (*shown && (*shown)->current != inspected->id)
                                 inspector->inspect({clusterId, kind, (*shown)->current});
                         });
    return {host, show};
}

} // namespace

void addHelmWorkspaceHooks(K8sWorkspaceHooks &hooks, HelmWorkspaceServices services)
{
    if (!services.catalog || !services.documentation || !services.install || !services.releases || !services.icons)
        return;
    hooks.addPage(K8sResource::helmCharts, [services](KubernetesClusterWorkspaceView &workspace, QWidget *parent) {
        return catalogPage(services, workspace, parent);
    });
    hooks.addInspector(K8sResource::helmCharts, [services](KubernetesClusterWorkspaceView &workspace, QWidget *parent) {
        return chartInspector(services, workspace, parent);
    });
    hooks.addRowMenu(K8sResource::helmReleases, [services](KubernetesClusterWorkspaceView &workspace,
                                                           const void *object, const K8sRowHooks &rowHooks) {
        KubernetesStore *store = workspace.services().store;
        HelmReleaseMenuServices menu;
        menu.chartOf = [catalog = services.catalog](const kube::HelmRelease &release) {
            return HelmReleaseInspectorModel::chartInCatalog(catalog->allCharts(), release);
        };
        menu.uninstall = [releases = QPointer(services.releases), store = QPointer(store),
                          operations = QPointer(workspace.services().operations),
                          clusterId = rowHooks.clusterId](const kube::HelmRelease &release) {
            const bool connected = store && store->apiClient(clusterId);
            const auto record = store ? store->cluster(clusterId) : std::nullopt;
            (void)uninstallReleaseFromRow(releases, operations, release, record, connected);
        };
        return helmReleaseRowMenu(*static_cast<const kube::HelmRelease *>(object), rowHooks, menu);
    });
    hooks.addInspector(K8sResource::helmReleases,
                       [services](KubernetesClusterWorkspaceView &workspace, QWidget *parent) {
                           return releaseInspector(services, workspace, parent);
                       });
}

} // namespace obre
