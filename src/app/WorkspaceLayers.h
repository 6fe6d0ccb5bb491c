#pragma once

#include "modules/TabKinds.h"
#include "core/EnumTable.h"
#include "model/WorkspaceTab.h"

#include <QList>

#include <array>

#include <optional>

namespace obre {

class AppState;

// What decides the layers of the workspace area: the window model's navigation state and
// the few view states of the main window, as plain values.
struct WorkspaceInputs {
    SidebarSection section = SidebarSection::sessions;
    QList<TabKind> tabKinds;             // every open tab, in strip order
    std::optional<TabKind> selectedKind; // none when no open tab is selected
    bool hasSplit = false;
    bool selectedTabInSplit = false;
    bool isSidebarVisible = true;
    bool isDashboardVisible = false;
    bool showSessionBookmarksBar = true;
    bool hasSelectedCluster = false; // the window's selected cluster id is set
    bool isShowingTunnelWizard = false;
    bool hasSelectedTunnelRecord = false; // the connectivity selection names a saved tunnel or forward

    static WorkspaceInputs from(const AppState &state, bool showSessionBookmarksBar, bool hasSelectedCluster,
                                bool isShowingTunnelWizard, bool hasSelectedTunnelRecord);
    bool operator==(const WorkspaceInputs &) const = default;
};

// The top layer of the workspace stack, chosen by the sidebar section.
enum class SectionContent {
    none,
    clusterWorkspace,
    rdpSession,
    filesPlaceholder,
    tunnelWizard,
    tunnelDetails,
    tunnelLiveDashboard,
    automationWorkspace,
    runbooksV2Root,
    issuesMain,
    monitoringWorkspace,
    historyMain,
};

inline constexpr EnumTable sectionContents{std::array{
    EnumEntry{SectionContent::none, "none"},
    EnumEntry{SectionContent::clusterWorkspace, "clusterWorkspace"},
    EnumEntry{SectionContent::rdpSession, "rdpSession"},
    EnumEntry{SectionContent::filesPlaceholder, "filesPlaceholder"},
    EnumEntry{SectionContent::tunnelWizard, "tunnelWizard"},
    EnumEntry{SectionContent::tunnelDetails, "tunnelDetails"},
    EnumEntry{SectionContent::tunnelLiveDashboard, "tunnelLiveDashboard"},
    EnumEntry{SectionContent::automationWorkspace, "automationWorkspace"},
    EnumEntry{SectionContent::runbooksV2Root, "runbooksV2Root"},
    EnumEntry{SectionContent::issuesMain, "issuesMain"},
    EnumEntry{SectionContent::monitoringWorkspace, "monitoringWorkspace"},
    EnumEntry{SectionContent::historyMain, "historyMain"},
}};
inline constexpr auto allSectionContents = sectionContents.values();

// The key the view registry makes the content's view under (a placeholder until the view is
// built); none for none.
std::optional<ViewKey> sectionContentView(SectionContent content);

// Whether the dashboard panel stands beside the workspace stack, and at which width: a
// cluster's inspector takes the wide column (see dashboardFrame for a narrow window).
enum class DashboardPlacement { none, beside, besideWide };

// The dashboard panel's frame in a row of `rowWidth` (the workspace stack and the panel
// together). Beside the workspace the panel never takes the room of the workspace's minimum: a
// cluster's inspector stands beside it at 440, narrower down to 320, the other panels at 240.
// In a row too narrow for that the panel folds away (width 0) unless `asked` (the user opened
// it, or it shows an inspected object): then it lies over the workspace's trailing edge, at
// 440 or 240, and the workspace keeps its whole width beneath it.
struct DashboardFrame {
    static constexpr int besideWidth = 240;
    static constexpr int wideWidth = 440;
    static constexpr int narrowestWideWidth = 320;
    static constexpr int workspaceMinimum = 600;

    int width = 0; // without the 1-point divider; 0: folded away
    bool overlays = false;
    bool operator==(const DashboardFrame &) const = default;
};
DashboardFrame dashboardFrame(DashboardPlacement placement, int rowWidth, bool asked);

struct WorkspaceLayers {
    // The column, top to bottom.
    bool toolbarGroup = false; // session toolbar and breadcrumb bar
    bool bookmarksBar = false;
    bool consolePanel = false;
    // The workspace stack, bottom to top.
    bool terminalLayer = false;
    bool filesLayer = false;
    bool webLayer = false; // a web view exists only for a selected web tab
    bool dashboardTabs = false;
    bool yamlTabs = false;
    bool textFileTabs = false;
    SectionContent sectionContent = SectionContent::none;
    DashboardPlacement dashboard = DashboardPlacement::none;

    // Whether the tabs placed there are shown (the selected one, or all kept alive).
    bool showsTabs(TabPlacement placement) const;

    bool operator==(const WorkspaceLayers &) const = default;
};

// Which views the workspace area shows for the given state; nothing else decides it.
WorkspaceLayers workspaceLayers(const WorkspaceInputs &in);

// The session toolbar's rule alone (also used by the title bar).
bool showsSessionToolbar(SidebarSection section, std::optional<TabKind> selectedKind);

QString toRaw(SectionContent content);
QString toRaw(DashboardPlacement placement);

} // namespace obre
