#include "automation/ui/AutomationChangeHandOff.h"

#include "appstate/AppState.h"
#include "automation/AutomationChangeReview.h"
#include "kubernetes/store/KubernetesStore.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QPointer>
#include <QTimer>

namespace obre {

std::function<std::optional<QString>(const PlannedOperation &)>
automationChangeReview(const AppStateServices &services, std::function<AppState *()> window)
{
    KubernetesStore *clusters = services.kubernetesStore;
    RunbookProjectStore *projects = services.runbookProjects;
    RunbookChangeCoordinator *coordinator = services.runbookChanges;
    RunbookWorkspaceState *workspace = services.runbookWorkspace;
    return [=](const PlannedOperation &planned) -> std::optional<QString> {
        if (!clusters || !projects || !coordinator || !workspace)
            return QStringLiteral("There is no change review to take the change.");
        const auto cluster = clusters->cluster(planned.operation.target.id);
        if (!cluster)
            return QStringLiteral("The cluster is no longer saved.");
        const auto opened = openAutomationChange(planned, *cluster, *projects, *coordinator);
        if (!opened)
            return opened.error().description();
        QPointer<AppState> state = window ? window() : nullptr;
        if (!state)
            return std::nullopt;
        QTimer::singleShot(0, state, [state, workspace, changeId = opened->changeId, projectId = opened->project.id] {
            using Overlay = RunbookWorkspaceState::WorkbenchOverlay;
            workspace->resetReview();
            state->navigation().setSelectedRunbookProjectId(projectId);
            workspace->setWorkbenchOverlay(Overlay::changeReview(changeId, projectId));
            state->navigation().setSidebarSection(SidebarSection::runbooksV2);
        });
        return std::nullopt;
    };
}

} // namespace obre
