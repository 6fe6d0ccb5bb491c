#include "app/WorkspaceLayers.h"

#include "appstate/AppState.h"

#include <algorithm>

namespace obre {

namespace {

bool isSessionOriented(SidebarSection section)
{
    return section == SidebarSection::sessions || section == SidebarSection::files;
}

bool hasKind(const QList<TabKind> &kinds, TabKind kind)
{
    return std::find(kinds.cbegin(), kinds.cend(), kind) != kinds.cend();
}

SectionContent sectionContentFor(const WorkspaceInputs &in)
{
    switch (in.section) {
    case SidebarSection::sessions:
        if (in.hasSelectedCluster)
            return SectionContent::clusterWorkspace;
        if (in.selectedKind == TabKind::rdp)
            return SectionContent::rdpSession;
        return SectionContent::none;
    case SidebarSection::files:
        if (!hasKind(in.tabKinds, TabKind::sftp) && !hasKind(in.tabKinds, TabKind::localFiles) && !in.selectedTabInSplit)
            return SectionContent::filesPlaceholder;
        return SectionContent::none;
    case SidebarSection::tunnels:
        if (in.isShowingTunnelWizard)
            return SectionContent::tunnelWizard;
        return in.hasSelectedTunnelRecord ? SectionContent::tunnelDetails : SectionContent::tunnelLiveDashboard;
    case SidebarSection::runbooks: return SectionContent::automationWorkspace;
    case SidebarSection::runbooksV2: return SectionContent::runbooksV2Root;
    case SidebarSection::issues: return SectionContent::issuesMain;
    case SidebarSection::monitoring: return SectionContent::monitoringWorkspace;
    case SidebarSection::history: return SectionContent::historyMain;
    case SidebarSection::kubernetes:
        return in.hasSelectedCluster ? SectionContent::clusterWorkspace : SectionContent::none;
    }
    return SectionContent::none;
}

} // namespace

bool showsSessionToolbar(SidebarSection section, std::optional<TabKind> selectedKind)
{
    if (section != SidebarSection::sessions && section != SidebarSection::files && section != SidebarSection::kubernetes)
        return false;
    if (!selectedKind)
        return isSessionOriented(section);
    switch (*selectedKind) {
    case TabKind::terminal:
    case TabKind::sftp:
    case TabKind::localFiles:
    case TabKind::web:
    case TabKind::dashboard: return true;
    default: return false;
    }
}

WorkspaceLayers workspaceLayers(const WorkspaceInputs &in)
{
    const bool sessionOriented = isSessionOriented(in.section);
    const bool kubernetesSelected = in.selectedKind == TabKind::kubernetes;
    WorkspaceLayers out;
    out.toolbarGroup = showsSessionToolbar(in.section, in.selectedKind);
    out.bookmarksBar = out.toolbarGroup && in.section == SidebarSection::sessions && !in.isSidebarVisible &&
                       in.showSessionBookmarksBar;
    out.consolePanel = !kubernetesSelected && in.section != SidebarSection::runbooksV2;

    out.terminalLayer = sessionOriented || in.hasSplit;
    out.filesLayer = sessionOriented && !in.selectedTabInSplit &&
                     (hasKind(in.tabKinds, TabKind::sftp) || hasKind(in.tabKinds, TabKind::localFiles));
    out.webLayer = sessionOriented && !in.selectedTabInSplit && in.selectedKind == TabKind::web;
    out.dashboardTabs = sessionOriented && hasKind(in.tabKinds, TabKind::dashboard);
    out.yamlTabs = sessionOriented && hasKind(in.tabKinds, TabKind::kubernetesYAML);
    out.textFileTabs = sessionOriented && hasKind(in.tabKinds, TabKind::localTextFile);
    out.sectionContent = sectionContentFor(in);

    if (in.isDashboardVisible && sessionOriented)
        out.dashboard = kubernetesSelected ? DashboardPlacement::overlay : DashboardPlacement::beside;
    return out;
}

WorkspaceInputs WorkspaceInputs::from(const AppState &state, bool showSessionBookmarksBar, bool hasSelectedCluster,
                                      bool isShowingTunnelWizard, bool hasSelectedTunnelRecord)
{
    WorkspaceInputs in;
    in.section = state.navigation().sidebarSection();
    for (const WorkspaceTab &tab : state.tabs().activeTabs()) {
        in.tabKinds.append(tab.kind);
        if (!in.selectedKind && state.tabs().selectedTabId() == tab.id)
            in.selectedKind = tab.kind;
    }
    in.hasSplit = state.tabs().splitState().has_value();
    in.selectedTabInSplit = state.tabs().isSelectedTabInSplit();
    in.isSidebarVisible = state.navigation().isSidebarVisible();
    in.isDashboardVisible = state.navigation().isDashboardVisible();
    in.showSessionBookmarksBar = showSessionBookmarksBar;
    in.hasSelectedCluster = hasSelectedCluster;
    in.isShowingTunnelWizard = isShowingTunnelWizard;
    in.hasSelectedTunnelRecord = hasSelectedTunnelRecord;
    return in;
}

QString toRaw(SectionContent content)
{
    switch (content) {
    case SectionContent::none: return QStringLiteral("none");
    case SectionContent::clusterWorkspace: return QStringLiteral("clusterWorkspace");
    case SectionContent::rdpSession: return QStringLiteral("rdpSession");
    case SectionContent::filesPlaceholder: return QStringLiteral("filesPlaceholder");
    case SectionContent::tunnelWizard: return QStringLiteral("tunnelWizard");
    case SectionContent::tunnelDetails: return QStringLiteral("tunnelDetails");
    case SectionContent::tunnelLiveDashboard: return QStringLiteral("tunnelLiveDashboard");
    case SectionContent::automationWorkspace: return QStringLiteral("automationWorkspace");
    case SectionContent::runbooksV2Root: return QStringLiteral("runbooksV2Root");
    case SectionContent::issuesMain: return QStringLiteral("issuesMain");
    case SectionContent::monitoringWorkspace: return QStringLiteral("monitoringWorkspace");
    case SectionContent::historyMain: return QStringLiteral("historyMain");
    }
    return {};
}

QString toRaw(DashboardPlacement placement)
{
    switch (placement) {
    case DashboardPlacement::none: return QStringLiteral("none");
    case DashboardPlacement::beside: return QStringLiteral("beside");
    case DashboardPlacement::overlay: return QStringLiteral("overlay");
    }
    return {};
}

} // namespace obre
