/*
 * Maps the window's state to what the title bar and sidebar header show: slot width, strip, panel
 * toggles, tools and their texts. The functions keep no state and return plain values, so the
 * caller draws the result and carries out the actions. The sidebar section drives most choices,
 * with the runbooksV2 section tested first because it replaces both the strip and the toggles.
 */
#include "app/TitleBarRules.h"

#include "modules/TabKinds.h"

namespace obre {

TitleBarLayout titleBarLayout(const TitleBarInputs &in)
{
    using S = SidebarSection;
    TitleBarLayout layout;
    const bool runbookMode = in.section == S::runbooksV2;
    const bool sessionStrip = in.section == S::sessions || in.section == S::files;
    // A hidden sidebar takes no width in any section, so that test comes before the choice between
    // 224 and 240.
    layout.headerSlotWidth = !in.isSidebarVisible ? 0 : runbookMode ? 224 : 240;
    layout.showsShowSidebarButton = !in.isSidebarVisible;
    layout.strip = runbookMode ? TitleBarStrip::runbookSteps
        : sessionStrip         ? TitleBarStrip::sessionTabs
                               : TitleBarStrip::none;
    // The selected tab's kind matters only outside runbook mode, so a cluster tab left selected
    // does not bring its drawer toggle there. With no tab selected the toggle is the console's.
    if (runbookMode)
        layout.bottomToggle = PanelToggle::runbookBottomPanel;
    else if (in.selectedKind && TabKindRegistry::builtIn().of(*in.selectedKind).showsClusterDrawer)
        layout.bottomToggle = PanelToggle::kubernetesDrawer;
    else
        layout.bottomToggle = PanelToggle::console;
    // Sections with neither runbook steps nor session tabs, such as tunnels or monitoring, leave
    // the right toggle as TitleBarLayout initialises it.
    if (runbookMode)
        layout.rightToggle = PanelToggle::runbookTargets;
    else if (sessionStrip)
        layout.rightToggle = PanelToggle::hostDashboard;
    return layout;
}

QString panelToggleTooltip(PanelToggle toggle)
{
    switch (toggle) {
    case PanelToggle::runbookBottomPanel:
        return QStringLiteral("Toggle Runbook bottom panel (Ctrl+J)");
    case PanelToggle::kubernetesDrawer:
        return QStringLiteral("Toggle bottom panel");
    case PanelToggle::console:
        return QStringLiteral("Toggle console");
    case PanelToggle::runbookTargets:
        return QStringLiteral("Toggle Runbook Targets sidebar");
    case PanelToggle::hostDashboard:
        return QStringLiteral("Toggle host dashboard");
    }
    // Reached only for a value outside the enumerators, since each case above returns; the switch
    // has no default so that a compiler can warn about a new toggle without a text.
    return {};
}

QList<HeaderTool> headerTools(SidebarSection section)
{
    using S = SidebarSection;
    using T = HeaderTool;
    switch (section) {
    // The list's order is part of the result. Sessions and files share their tools just as they
    // share the session tab strip.
    case S::sessions:
    case S::files:
        return {T::importMenu, T::expandCollapseGroups};
    case S::tunnels:
        return {T::tunnelPresetsMenu, T::newTunnel, T::deleteAllTunnels};
    case S::runbooks:
        return {T::newRunbook};
    case S::runbooksV2:
        return {T::newRunbookProject, T::importScripts};
    case S::issues:
        return {T::rescanIssues};
    case S::monitoring:
    case S::history:
    case S::kubernetes:
        return {};
    }
    return {};
}

ToolLook headerToolLook(HeaderTool tool, bool sessionListIsCollapsed)
{
    using T = HeaderTool;
    switch (tool) {
    case T::importMenu:
        return {QStringLiteral("square.and.arrow.down.on.square"), QStringLiteral("Bulk Import SSH Sessions")};
    case T::expandCollapseGroups:
        // Symbol and text name what a click will do, not the present state: a collapsed list
        // offers to expand.
        return sessionListIsCollapsed ? ToolLook{QStringLiteral("arrow.down.and.line.horizontal.and.arrow.up"),
                                                 QStringLiteral("Expand All Groups")}
                                      : ToolLook{QStringLiteral("arrow.up.and.line.horizontal.and.arrow.down"),
                                                 QStringLiteral("Collapse All Groups")};
    case T::tunnelPresetsMenu:
        return {QStringLiteral("bookmark"), QStringLiteral("Tunnel Presets")};
    case T::newTunnel:
        return {QStringLiteral("plus"), QStringLiteral("New Tunnel")};
    case T::deleteAllTunnels:
        return {QStringLiteral("trash"), QStringLiteral("Delete All Tunnels…")};
    case T::newRunbook:
    case T::newRunbookProject:
        return {QStringLiteral("plus"), QStringLiteral("New Runbook")};
    case T::importScripts:
        return {QStringLiteral("square.and.arrow.down"), QStringLiteral("Import Scripts…")};
    case T::rescanIssues:
        return {QStringLiteral("arrow.clockwise"), QStringLiteral("Rescan for Issues")};
    }
    return {};
}

QString deleteAllTunnelsText(int count)
{
    // Each arg() call fills the lowest numbered marker left, so the count must come before the
    // plural ending: 1 gives "all 1 tunnel", 3 gives "all 3 tunnels", and 0 takes the plural too.
    return QStringLiteral("This will permanently remove all %1 tunnel%2 and stop any that are running.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString newRunbookProjectName(int existingProjects)
{
    // The number is one past the count: no projects gives "New Runbook 1", two give "New Runbook
    // 3".
    return QStringLiteral("New Runbook %1").arg(existingProjects + 1);
}

} // namespace obre
