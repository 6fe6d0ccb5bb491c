#include "runbooks/ui/RunbookAppActions.h"

#include "window/WindowModel.h"

namespace obre {

void performRunbookAppAction(WindowModel &state, RunbookAppAction action, const RunbookExecutionTarget &target)
{
    const std::optional<QUuid> id = target.targetId();
    switch (action) {
    case RunbookAppAction::openMonitoringDisk:
        if (id)
            state.openMonitoring(MonitoringTarget::host(*id), MonitoringSection::disk);
        return;
    case RunbookAppAction::openMonitoringGPU:
        if (id)
            state.openMonitoring(MonitoringTarget::host(*id), MonitoringSection::gpu);
        return;
    case RunbookAppAction::openMonitoringOverview:
        if (id)
            state.openMonitoring(MonitoringTarget::host(*id), MonitoringSection::overview);
        else
            state.navigation().setSidebarSection(SidebarSection::monitoring);
        return;
    case RunbookAppAction::openMonitoringTunnel:
        if (id)
            state.openMonitoring(MonitoringTarget::tunnel(*id), MonitoringSection::overview);
        return;
    case RunbookAppAction::openIssues:
        state.navigation().setSidebarSection(SidebarSection::issues);
        return;
    }
}

} // namespace obre
