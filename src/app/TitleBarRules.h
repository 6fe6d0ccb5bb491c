#pragma once

#include "modules/SidebarSections.h"
#include "model/WorkspaceTab.h"

#include <QList>
#include <QString>

#include <optional>

namespace obre {

// The title bar's choices, read from the window model on every refresh.
struct TitleBarInputs {
    SidebarSection section = SidebarSection::sessions;
    bool isSidebarVisible = true;
    std::optional<TabKind> selectedKind; // none without a selected tab
};

enum class TitleBarStrip { none, sessionTabs, runbookSteps };

// Which panel the bottom toggle drives, and the right toggle where there is one.
enum class PanelToggle { runbookBottomPanel, kubernetesDrawer, console, runbookTargets, hostDashboard };

struct TitleBarLayout {
    int headerSlotWidth = 0; // the sidebar-wide slot holding the section's header tools
    bool showsShowSidebarButton = false;
    TitleBarStrip strip = TitleBarStrip::none;
    PanelToggle bottomToggle = PanelToggle::console;
    std::optional<PanelToggle> rightToggle;
    bool operator==(const TitleBarLayout &) const = default;
};

TitleBarLayout titleBarLayout(const TitleBarInputs &in);
QString panelToggleTooltip(PanelToggle toggle);

inline constexpr int titleBarHeight = 40;
inline constexpr int windowButtonSpaceWidth = 76;

// The small tools at the right end of the header slot, left to right.
enum class HeaderTool {
    importMenu,
    expandCollapseGroups,
    tunnelPresetsMenu,
    newTunnel,
    deleteAllTunnels,
    newRunbook,
    newRunbookProject,
    importScripts,
    rescanIssues,
};

QList<HeaderTool> headerTools(SidebarSection section);

struct ToolLook {
    QString symbol;
    QString tooltip;
    bool operator==(const ToolLook &) const = default;
};
// The expand/collapse toggle's look follows whether every group is collapsed.
ToolLook headerToolLook(HeaderTool tool, bool sessionListIsCollapsed = false);

// The delete-all confirmation's informative text for that many tunnels.
QString deleteAllTunnelsText(int count);
// The name a new runbook project gets when that many exist already.
QString newRunbookProjectName(int existingProjects);

} // namespace obre
