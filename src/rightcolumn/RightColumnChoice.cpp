#include "rightcolumn/RightColumnChoice.h"

#include "modules/TabKinds.h"

namespace obre {

const WorkspaceTab *selectedTab(const QList<WorkspaceTab> &tabs, const std::optional<QUuid> &selectedId)
{
    if (!selectedId)
        return nullptr;
    for (const WorkspaceTab &tab : tabs)
        if (tab.id == *selectedId)
            return &tab;
    return nullptr;
}

RightColumnChoice chooseRightColumn(const QList<WorkspaceTab> &tabs, const std::optional<QUuid> &selectedId,
                                    const TabKindRegistry &kinds)
{
    const WorkspaceTab *tab = selectedTab(tabs, selectedId);
    if (!tab)
        return {};
    const TabKindDescriptor *kind = kinds.find(tab->kind());
    RightColumnChoice choice;
    choice.tab = *tab;
    switch (kind ? kind->dashboardColumn : DashboardColumn::none) {
    case DashboardColumn::none:
        return {};
    case DashboardColumn::remoteDesktopInfo:
        choice.content = RightColumnContent::remoteDesktopInfo;
        choice.subject = tab->session.id;
        return choice;
    case DashboardColumn::clusterInspector:
        choice.content = RightColumnContent::clusterInspector;
        choice.subject = tab->clusterId().value_or(QUuid());
        return choice;
    case DashboardColumn::webDashboard:
        choice.content = RightColumnContent::webDashboard;
        choice.subject = tab->id;
        return choice;
    case DashboardColumn::sessionDashboard:
        break;
    }
    choice.subject = tab->session.id;
    switch (tab->session.type) {
    case SessionType::ssh:
        choice.content = RightColumnContent::hostDashboard;
        break;
    case SessionType::local:
        choice.content = RightColumnContent::unavailable;
        choice.reason = QStringLiteral("Dashboard is not available\nfor local sessions.");
        break;
    default:
        choice.content = RightColumnContent::unavailable;
        choice.reason = QStringLiteral("Dashboard is not available\nfor this session type.");
        break;
    }
    return choice;
}

} // namespace obre
