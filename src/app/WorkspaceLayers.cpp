#include "app/WorkspaceLayers.h"

#include "modules/SidebarSections.h"
#include "modules/TabKinds.h"
#include "appstate/AppState.h"

#include <algorithm>

namespace obre {

namespace {

bool isSessionOriented(SidebarSection section)
{
    return SidebarSectionRegistry::builtIn().of(section).showsSessionTabs;
}

TabPlacement placementOf(TabKind kind)
{
    return TabKindRegistry::builtIn().of(kind).placement;
}

bool isPlaced(std::optional<TabKind> kind, TabPlacement placement)
{
    return kind && placementOf(*kind) == placement;
}

bool hasPlacement(const QList<TabKind> &kinds, TabPlacement placement)
{
    return std::any_of(kinds.cbegin(), kinds.cend(), [&](TabKind kind) { return placementOf(kind) == placement; });
}

SectionContent sectionContentFor(const WorkspaceInputs &in)
{
    switch (in.section) {
    case SidebarSection::sessions:
        if (in.hasSelectedCluster)
            return SectionContent::clusterWorkspace;
        if (isPlaced(in.selectedKind, TabPlacement::rdpSession))
            return SectionContent::rdpSession;
        return SectionContent::none;
    case SidebarSection::files:
        if (!hasPlacement(in.tabKinds, TabPlacement::files) && !in.selectedTabInSplit)
            return SectionContent::filesPlaceholder;
        return SectionContent::none;
    case SidebarSection::tunnels:
        if (in.isShowingTunnelWizard)
            return SectionContent::tunnelWizard;
        return in.hasSelectedTunnelRecord ? SectionContent::tunnelDetails : SectionContent::tunnelLiveDashboard;
    case SidebarSection::runbooks:
        return SectionContent::automationWorkspace;
    case SidebarSection::runbooksV2:
        return SectionContent::runbooksV2Root;
    case SidebarSection::issues:
        return SectionContent::issuesMain;
    case SidebarSection::monitoring:
        return SectionContent::monitoringWorkspace;
    case SidebarSection::history:
        return SectionContent::historyMain;
    case SidebarSection::kubernetes:
        return in.hasSelectedCluster ? SectionContent::clusterWorkspace : SectionContent::none;
    }
    return SectionContent::none;
}

} // namespace

bool showsSessionToolbar(SidebarSection section, std::optional<TabKind> selectedKind)
{
    if (section != SidebarSection::sessions && section != SidebarSection::files
        && section != SidebarSection::kubernetes)
        return false;
    if (!selectedKind)
        return isSessionOriented(section);
    return TabKindRegistry::builtIn().of(*selectedKind).showsSessionToolbar;
}

WorkspaceLayers workspaceLayers(const WorkspaceInputs &in)
{
    const bool sessionOriented = isSessionOriented(in.section);
    const bool kubernetesSelected = isPlaced(in.selectedKind, TabPlacement::clusterWorkspace);
    WorkspaceLayers out;
    out.toolbarGroup = showsSessionToolbar(in.section, in.selectedKind);
    out.bookmarksBar = out.toolbarGroup && in.section == SidebarSection::sessions && !in.isSidebarVisible
        && in.showSessionBookmarksBar;
    // A cluster's tab shows it too: its command palette and row menus open the console.
    out.consolePanel = in.section != SidebarSection::runbooksV2;

    out.terminalLayer = sessionOriented || in.hasSplit;
    out.filesLayer = sessionOriented && !in.selectedTabInSplit && hasPlacement(in.tabKinds, TabPlacement::files);
    out.webLayer = sessionOriented && !in.selectedTabInSplit && isPlaced(in.selectedKind, TabPlacement::web);
    out.dashboardTabs = sessionOriented && hasPlacement(in.tabKinds, TabPlacement::dashboards);
    out.yamlTabs = sessionOriented && hasPlacement(in.tabKinds, TabPlacement::yamlEditors);
    out.textFileTabs = sessionOriented && hasPlacement(in.tabKinds, TabPlacement::textFiles);
    out.sectionContent = sectionContentFor(in);

    if (in.isDashboardVisible && sessionOriented)
        out.dashboard = kubernetesSelected ? DashboardPlacement::besideWide : DashboardPlacement::beside;
    return out;
}

bool WorkspaceLayers::showsTabs(TabPlacement placement) const
{
    switch (placement) {
    case TabPlacement::terminalStack:
        return terminalLayer;
    case TabPlacement::files:
        return filesLayer;
    case TabPlacement::web:
        return webLayer;
    case TabPlacement::dashboards:
        return dashboardTabs;
    case TabPlacement::yamlEditors:
        return yamlTabs;
    case TabPlacement::textFiles:
        return textFileTabs;
    case TabPlacement::rdpSession:
        return sectionContent == SectionContent::rdpSession;
    case TabPlacement::clusterWorkspace:
        return sectionContent == SectionContent::clusterWorkspace;
    }
    return false;
}

WorkspaceInputs WorkspaceInputs::from(const AppState &state, bool showSessionBookmarksBar, bool hasSelectedCluster,
                                      bool isShowingTunnelWizard, bool hasSelectedTunnelRecord)
{
    WorkspaceInputs in;
    in.section = state.navigation().sidebarSection();
    for (const WorkspaceTab &tab : state.tabs().activeTabs()) {
        in.tabKinds.append(tab.kind());
        if (!in.selectedKind && state.tabs().selectedTabId() == tab.id)
            in.selectedKind = tab.kind();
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

namespace {

// Beside the table, by value: the cluster workspace and the remote desktop are the views of
// the tab kinds placed there.
constexpr std::array<std::optional<ViewKey>, sectionContents.size()> sectionContentViews{
    std::nullopt,
    ViewKey::kubernetesClusterWorkspace,
    ViewKey::rdpSession,
    ViewKey::filesPlaceholder,
    ViewKey::tunnelWizard,
    ViewKey::tunnelDetails,
    ViewKey::tunnelLiveDashboard,
    ViewKey::automationWorkspace,
    ViewKey::runbooksV2Root,
    ViewKey::issuesMain,
    ViewKey::monitoringWorkspace,
    ViewKey::historyMain,
};
static_assert(sectionContents.inDeclarationOrder());

} // namespace

QString toRaw(SectionContent content)
{
    return sectionContents.toRaw(content);
}

std::optional<ViewKey> sectionContentView(SectionContent content)
{
    return sectionContentViews[std::size_t(content)];
}

DashboardFrame dashboardFrame(DashboardPlacement placement, int rowWidth, bool asked)
{
    using F = DashboardFrame;
    int widest = F::wideWidth;
    int narrowest = F::narrowestWideWidth;
    switch (placement) {
    case DashboardPlacement::none:
        return {};
    case DashboardPlacement::beside:
        widest = narrowest = F::besideWidth;
        break;
    case DashboardPlacement::besideWide:
        break;
    }
    const int spare = rowWidth - F::workspaceMinimum - 1;
    if (spare >= narrowest)
        return {std::min(spare, widest), false};
    if (!asked)
        return {};
    return {std::clamp(rowWidth - 1, 0, widest), true};
}

QString toRaw(DashboardPlacement placement)
{
    switch (placement) {
    case DashboardPlacement::none:
        return QStringLiteral("none");
    case DashboardPlacement::beside:
        return QStringLiteral("beside");
    case DashboardPlacement::besideWide:
        return QStringLiteral("besideWide");
    }
    return {};
}

} // namespace obre
