#include "kubernetes/ui/KubernetesViews.h"

#include "window/WindowModel.h"
#include "kubernetes/ui/sidebar/KubernetesSidebarPanel.h"
#include "kubernetes/ui/tabs/KubernetesYAMLTabView.h"
#include "model/ui/ConfirmationDialogs.h"
#include "kubernetes/workspace/K8sSidebarSelection.h"
#include "kubernetes/workspace/KubernetesWindow.h"

#include <QPointer>

namespace obre {

KubernetesSidebarPanel::Services kubernetesSidebarServices(const AppStateServices &services,
                                                           K8sSidebarSelection &selection)
{
    KubernetesSidebarPanel::Services panel;
    panel.store = services.kubernetesStore;
    panel.selection = &selection;
    panel.actions = services.kubernetesActions;
    panel.issues = services.kubernetesIssues;
    panel.diagnostics = services.kubernetesDiagnostics;
    return panel;
}

ViewRegistry::Factory kubernetesSidebarViewFactory(std::function<WindowModel *(QObject *)> windowModel)
{
    return [windowModel](const WorkspaceTab *, QWidget *parent) -> QWidget * {
        WindowModel *model = windowModel(parent);
        if (!model || !model->services().kubernetesStore)
            return nullptr;
        WindowModelPointer state(model);
        KubernetesSidebarPanel::Services panel =
            kubernetesSidebarServices(model->services(), K8sSidebarSelection::of(model->navigation()));
        panel.window.openClusterTab = [state](const KubernetesClusterRecord &record) {
            if (!state)
                return;
            if (state->navigation().sidebarSection() != SidebarSection::sessions)
                state->navigation().setSidebarSection(SidebarSection::kubernetes);
            if (KubernetesWindow *clusters = windowPort<KubernetesWindow>(state.get()))
                clusters->openKubernetesTab(record);
        };
        panel.window.activate = [state](const QUuid &clusterId, K8sResource resource) {
            if (KubernetesWindow *clusters = windowPort<KubernetesWindow>(state.get()))
                clusters->activateKubernetesCluster(clusterId, resource);
        };
        panel.window.selectedTabId = [state]() -> std::optional<QUuid> {
            return state ? state->tabs().selectedTabId() : std::nullopt;
        };
        panel.window.addSession = [state] {
            if (state)
                state->navigation().setAddingSession(true);
        };
        return new KubernetesSidebarPanel(std::move(panel), parent);
    };
}

ViewRegistry::Factory kubernetesYAMLTabViewFactory(std::function<WindowModel *(QObject *)> windowModel)
{
    return [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        WindowModel *model = windowModel(parent);
        const KubernetesYAMLTabData *yaml = tab ? tab->yaml() : nullptr;
        if (!model || !yaml || !model->services().kubernetesStore)
            return nullptr;
        KubernetesYAMLTabView::Services services;
        services.store = model->services().kubernetesStore;
        services.actions = model->services().kubernetesActions;
        services.yamlDocuments = model->services().yamlDocuments;
        services.editorHosts = model->services().editorHosts;
        services.confirm = [](const QString &title, const QString &message, const QString &expected,
                              std::function<void()> onConfirm) {
            requireTypedConfirmation(title, message, expected, QStringLiteral("Confirm"), std::move(onConfirm));
        };
        auto *view = new KubernetesYAMLTabView(*yaml, std::move(services), tab->id, parent);
        view->setCloseAction([state = WindowModelPointer(model), id = tab->id] {
            if (state)
                state->closeTab(id);
        });
        return view;
    };
}

} // namespace obre
