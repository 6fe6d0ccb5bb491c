#include "kubernetes/ui/KubernetesModule.h"

#include "modules/ProgramServices.h"
#include "window/WindowModel.h"
#include "kubernetes/client/IngressForwardLookup.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/metrics/PrometheusEngine.h"
#include "kubernetes/runtime/K8sProviders.h"
#include "kubernetes/runtime/K8sVaultSecretSource.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/sheets/ExecPluginConfirmation.h"
#include "kubernetes/ui/workspace/K8sRowMenuView.h"
#include "kubernetes/ui/sheets/KubernetesImportSheet.h"
#include "kubernetes/ui/KubernetesViews.h"
#include "kubernetes/webui/access/KubernetesWebUISessions.h"
#include "kubernetes/workspace/ConfigMapInspectorState.h"
#include "kubernetes/workspace/K8sDrawerLayout.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/K8sTablePositions.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "kubernetes/workspace/KubernetesCRDEngine.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "kubernetes/workspace/KubernetesWindow.h"
#include "modules/SidebarSections.h"
#include "modules/TabKinds.h"
#include "modules/ViewKeys.h"
#include "modules/ui/ViewRegistry.h"
#include "model/ConnectivityRegistry.h"
#include "security/LoginShellPath.h"
#include "security/VaultClient.h"

#include <QFileInfo>
#include <QPointer>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    // Closes by clearing the store's flag, as the window's own dismissal does.
    r.add(ViewKey::kubernetesImportSheet, [windowModel](auto *, QWidget *parent) -> QWidget * {
        WindowModel *model = windowModel.window(parent);
        KubernetesStore *store = model ? model->services().kubernetesStore : nullptr;
        if (!store)
            return nullptr;
        QPointer<KubernetesStore> guarded = store;
        return new KubernetesImportSheet(
            *store,
            [guarded] {
                if (guarded)
                    guarded->setShowImportSheet(false);
            },
            {}, parent);
    });
    r.add(ViewKey::kubernetesSidebarPanel, kubernetesSidebarViewFactory(windowModel.window));
    r.add(ViewKey::kubernetesYAMLTab, kubernetesYAMLTabViewFactory(windowModel.window));
}

// Cluster web UIs open in the signed-in window's tabs, directly or through a kubectl port
// forward run with the cluster's own kubeconfig snapshot and context.
KubernetesWebUISessions::Environment webUIEnvironment(KubernetesStore &store, LocalPortAllocator &ports,
                                                     const std::function<WindowModel *()> &window)
{
    KubernetesWebUISessions::Environment webUI;
    webUI.ports = &ports;
    webUI.cluster = [&store](const QUuid &id) { return store.cluster(id); };
    webUI.ingresses = [&store](const QUuid &id) {
        QList<kube::Ingress> ingresses;
        for (const kube::Ingress &ingress : store.state(id).list<kube::Ingress>())
            ingresses.append(ingress);
        return ingresses;
    };
    webUI.forwardLookup =
        [&store](const QUuid &id) -> std::optional<KubernetesWebUISessions::Environment::ForwardLookup> {
        const QPointer<KubernetesAPIClient> client = store.apiClient(id);
        if (!client)
            return std::nullopt;
        return [client](const kube::Ingress &ingress)
                   -> QCoro::Task<std::expected<kube::IngressForwardTarget, kube::WebUIError>> {
            if (!client)
                co_return std::unexpected(kube::WebUIError{kube::WebUIError::Case::ingressBackendUnresolvable,
                                                           KubernetesError::noConnection().description(), 0});
            auto awaited = co_await resolveIngressForwardTarget(ingress, *client);
            co_return awaited;
        };
    };
    webUI.snapshotPath = [](const QUuid &id) -> std::optional<QString> {
        const QString path = KubeconfigSnapshot::filePath(id);
        return QFileInfo::exists(path) ? std::optional<QString>(path) : std::nullopt;
    };
    webUI.kubectl = [] { return K8sDebugLog::kubectlPath(); };
    webUI.openTab = [window](const QUuid &id, const QUrl &url, const KubernetesWebUIContext &context) {
        KubernetesWindow *state = windowPort<KubernetesWindow>(window());
        return state ? state->openKubernetesWebUITab(id, url, context) : id;
    };
    webUI.windowBound = [window] { return windowPort<KubernetesWindow>(window()) != nullptr; };
    webUI.repointTab = [window](const QUuid &id, const QUrl &url, const KubernetesWebUIContext &context) {
        if (KubernetesWindow *state = windowPort<KubernetesWindow>(window()))
            state->switchKubernetesWebUIStrategy(id, url, context);
    };
    return webUI;
}

KubernetesActionService::Environment actionEnvironment(KubernetesStore &store, K8sOperations &operations,
                                                       SecurityPolicy &policy)
{
    KubernetesActionService::Environment actions;
    actions.store = &store;
    actions.operations = &operations;
    actions.prodGate.policy = &policy;
    actions.confirm = askK8sConfirmation;
    return actions;
}

class KubernetesRun final : public ModuleRun {
public:
    explicit KubernetesRun(ModuleContext &context)
        : m_store(context.root.kubernetesStore())
        , m_forwards(context.root.kubernetesPortForwards())
        , m_actions(actionEnvironment(m_store, m_operations, context.root.securityPolicy()))
        , m_webUI(webUIEnvironment(m_store, context.root.localPorts(), context.window))
    {
        // The custom resources of the cluster a browser shows; the first cluster to connect is
        // loaded ahead of its browser, and the followed one again on every connection. Wired
        // before the Prometheus engine is made: a connection reaches the metrics engine, then
        // this one, then Prometheus.
        QObject::connect(&m_store, &KubernetesStore::clusterConnected, &m_crds, &KubernetesCRDEngine::clusterConnected);
    }

    void addServices(ModuleContext &context) override
    {
        AppStateServices &services = context.services;
        services.kubernetesOperations = &m_operations;
        services.kubernetesActions = &m_actions;
        services.kubernetesCRDs = &m_crds;
        // The drawer comes back as it was in every cluster workspace, for the run.
        services.kubernetesDrawer = &m_drawer;
        services.kubernetesTablePositions = &m_tablePositions;
        // What the window's cluster workspaces inspect and highlight belongs to this window.
        services.kubernetesInspector = &m_inspector;
        services.webUIService = &m_webUI;
        QObject::connect(&m_store, &KubernetesStore::clusterStopped, &m_webUI,
                         [webUI = &m_webUI](const QUuid &clusterId, const QString &reason) {
                             webUI->clusterDisconnected(clusterId, reason);
                         });
        context.root.connectivity().addSource([webUI = &m_webUI] { return webUI->unifiedTunnels(); });
        context.root.connectivity().watch(&m_webUI, &KubernetesWebUISessions::changed);
        services.configMapKeys = &m_configMapKeys;
    }
    // A cluster's port forwards run in process groups of their own: they end with the user's
    // session and on quit.
    void sessionEnding() override { m_forwards.stopAll(); }
    void quitting() override { m_forwards.stopAll(); }

private:
    KubernetesStore &m_store;
    KubernetesPortForwardManager &m_forwards;
    // Destructive cluster actions ask the user (typed on STAGING and PROD) before they run;
    // the workspaces' operations toast lists every action while it runs.
    K8sOperations m_operations;
    KubernetesActionService m_actions;
    KubernetesCRDEngine m_crds{[&store = m_store](const QUuid &id) { return store.apiClient(id); }};
    DrawerLayoutState m_drawer;
    K8sTablePositions m_tablePositions;
    K8sInspectorStore m_inspector{m_store};
    KubernetesWebUISessions m_webUI;
    ConfigMapInspectorState m_configMapKeys;
};

std::unique_ptr<ModuleRun> start(ModuleContext &context)
{
    // A kubeconfig's credential plug-in runs only after the user has seen it and allowed it;
    // a deleted cluster's port forwards stop with it.
    KubernetesStore::Environment kubernetes;
    kubernetes.confirmExecPlugin = confirmExecPlugin;
    // A cluster whose token is a Vault reference reads it with the program's Vault settings;
    // plug-ins and the managed-cluster checks see the login shell's PATH.
    kubernetes.secrets = std::make_shared<K8sVaultSecretSource>([&root = context.root] { return root.vault(); });
    kubernetes.loginShellPath = [] { return LoginShellPath::value(); };
    kubernetes.toolSearch = [] { return K8sToolSearch::standard(LoginShellPath::value()); };
    kubernetes.stopPortForwards = [&forwards = context.root.kubernetesPortForwards()](const QList<QUuid> &ids) {
        forwards.stopForwards(ids);
    };
    KubernetesStore &store = context.root.kubernetesStore();
    store.setEnvironment(std::move(kubernetes));
    // The usage figures follow every cluster the store connects (the metrics engine first); the
    // Prometheus engine lives as long as the metrics engine it feeds.
    KubernetesMetricsEngine &metrics = context.root.kubernetesMetrics();
    auto run = std::make_unique<KubernetesRun>(context);
    new PrometheusEngine(store, metrics, &metrics);
    // Every forward of every engine in one list, for the tunnel views and the activity rail.
    ConnectivityRegistry &registry = context.root.connectivity();
    KubernetesPortForwardManager &forwards = context.root.kubernetesPortForwards();
    registry.addSource([&forwards] { return forwards.unifiedTunnels(); });
    registry.watch(&store, &KubernetesStore::portForwardsChanged);
    registry.watch(&forwards, &KubernetesPortForwardManager::changed);
    return run;
}

void registerTabKinds(TabKindRegistry &registry)
{
    registry.add(kubernetesTabKind(), 60);
    registry.add(kubernetesYAMLTabKind(), 70);
}

void registerSections(SidebarSectionRegistry &registry)
{
    registry.add(sidebarSection(SidebarSection::kubernetes, 90, u"Kubernetes"_s, u"shippingbox"_s,
                                {ViewKey::kubernetesSidebarPanel}));
}

} // namespace

// A cluster's workspace.
TabKindDescriptor kubernetesTabKind()
{
    TabKindDescriptor d = describedTabKind(TabKind::kubernetes, u"Kubernetes"_s, u"shippingbox"_s, TabOpening::cluster,
                                           TabPlacement::clusterWorkspace, false, ViewKey::kubernetesClusterWorkspace);
    d.duplicates = true;
    d.showsClusterDrawer = true;
    d.chipSymbol = fixedChipSymbol(u"square.3.layers.3d"_s);
    d.chipTint = u"#38BDF8"_s;
    d.breadcrumbs = [](const WorkspaceTab &t, const SessionCrumb &) -> QList<WorkspaceBreadcrumbItem> {
        WorkspaceBreadcrumbItem item =
            inertCrumb(u"k8s-"_s + crumbIdText(t.session.id), t.session.name, std::nullopt, false);
        item.iconAsset = u"KubernetesLogo"_s;
        return {sectionCrumb(SidebarSection::sessions), item};
    };
    d.dashboardColumn = DashboardColumn::clusterInspector;
    return d;
}

// One object of a cluster (or a new one) in the YAML editor.
TabKindDescriptor kubernetesYAMLTabKind()
{
    TabKindDescriptor d = describedTabKind(TabKind::kubernetesYAML, u"YAML"_s, u"doc.text"_s, TabOpening::resource,
                                           TabPlacement::yamlEditors, false, ViewKey::kubernetesYAMLTab);
    d.duplicates = true;
    d.chipSymbol = fixedChipSymbol(u"doc.text"_s);
    d.chipTint = u"#38BDF8"_s;
    d.breadcrumbs = [](const WorkspaceTab &t, const SessionCrumb &) -> QList<WorkspaceBreadcrumbItem> {
        const KubernetesYAMLTabData *yaml = t.yaml();
        const QString cluster = yaml && yaml->clusterName ? *yaml->clusterName : u"cluster"_s;
        const QString kind = yaml && yaml->resourceKind ? *yaml->resourceKind : u"Resource"_s;
        const QString name = yaml && yaml->resourceName ? *yaml->resourceName : QString();
        WorkspaceBreadcrumbItem clusterItem =
            inertCrumb(u"k8s-yaml-cluster-"_s + cluster, cluster, std::nullopt, false);
        clusterItem.iconAsset = u"KubernetesLogo"_s;
        return {sectionCrumb(SidebarSection::sessions), clusterItem,
                inertCrumb(u"k8s-yaml-"_s + crumbIdText(t.id), kind + u" · "_s + name, u"doc.text"_s,
                           true)};
    };
    return d;
}

AppModule kubernetesModule()
{
    return {"kubernetes", &addViews, &start, &registerTabKinds, &registerSections};
}

} // namespace obre
