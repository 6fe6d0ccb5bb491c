#include "kubernetes/ui/KubernetesViews.h"

#include "appstate/AppState.h"
#include "kubernetes/ui/KubernetesSidebarPanel.h"
#include "kubernetes/ui/KubernetesYAMLTabView.h"
#include "model/ui/ConfirmationDialogs.h"
#include "kubernetes/workspace/K8sSidebarSelection.h"

#include <QPointer>

namespace obre {

ViewRegistry::Factory kubernetesSidebarViewFactory(std::function<AppState *(QObject *)> windowModel)
{
    return [windowModel](const WorkspaceTab *, QWidget *parent) -> QWidget * {
        AppState *model = windowModel(parent);
        if (!model || !model->services().kubernetesStore)
            return nullptr;
        const AppStateServices &services = model->services();
        QPointer<AppState> state(model);
        KubernetesSidebarPanel::Services panel;
        panel.store = services.kubernetesStore;
        panel.selection = &K8sSidebarSelection::of(model->navigation());
        panel.actions = services.kubernetesActions;
        panel.issues = services.kubernetesIssues;
        panel.diagnostics = services.kubernetesDiagnostics;
        panel.window.openClusterTab = [state](const KubernetesClusterRecord &record) {
            if (!state)
                return;
            if (state->navigation().sidebarSection() != SidebarSection::sessions)
                state->navigation().setSidebarSection(SidebarSection::kubernetes);
            state->openKubernetesTab(record);
        };
        panel.window.activate = [state](const QUuid &clusterId, K8sResource resource) {
            if (state)
                state->activateKubernetesCluster(clusterId, resource);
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

ViewRegistry::Factory kubernetesYAMLTabViewFactory(std::function<AppState *(QObject *)> windowModel)
{
    return [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        AppState *model = windowModel(parent);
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
        view->setCloseAction([state = QPointer<AppState>(model), id = tab->id] {
            if (state)
                state->closeTab(id);
        });
        return view;
    };
}

} // namespace obre
