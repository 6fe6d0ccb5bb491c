#include "automation/ui/AutomationChangeHandOff.h"

#include "automation/AutomationChangeReview.h"
#include "kubernetes/store/KubernetesStore.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "window/WindowModel.h"

#include <QTimer>

namespace obre {

std::function<std::optional<QString>(const PlannedOperation &)>
automationChangeReview(const AppStateServices &services, std::function<WindowModel *()> window)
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
        WindowModel *state = window ? window() : nullptr;
        if (!state)
            return std::nullopt;
        // Runs only while the window's model is still there.
        QTimer::singleShot(0, &state->object(), [state, workspace, changeId = opened->changeId, projectId = opened->project.id] {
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
