#pragma once

#include "model/WorkspaceTab.h"
#include "modules/OrderedRegistry.h"
#include "modules/ViewKeys.h"
#include "modules/WorkspaceBreadcrumbItem.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace obre {

// Where the workspace shows the tabs of a kind.
enum class TabPlacement {
    terminalStack,    // the terminal panes
    files,            // one kept-alive file browser per tab
    web,              // one web view, for the selected web tab only
    dashboards,       // one kept-alive host dashboard per tab
    yamlEditors,      // one kept-alive YAML editor per tab
    textFiles,        // one kept-alive text editor per tab
    rdpSession,       // the section content, while the tab is selected
    clusterWorkspace, // the cluster workspace of the section content
};

// The placements that keep one view alive per open tab, bottom to top.
inline constexpr std::array<TabPlacement, 4> keptAlivePlacements{TabPlacement::files, TabPlacement::dashboards,
                                                                 TabPlacement::yamlEditors, TabPlacement::textFiles};

// What the session toolbar's back, forward and address bar follow while a tab of the kind is
// selected.
enum class TabNavigation {
    terminalDirectories, // the directories of the session's terminal (kinds without their own)
    remoteDirectories,   // the directories of the session's remote file browser
    localDirectories,    // the folders of this computer's file browser
    webPages,            // the pages of the tab's web view
};

// How a tab of the kind comes to be opened.
enum class TabOpening {
    savedSession,   // opening a saved session of the matching type
    sessionBrowser, // a file browser of a session, or one attached to a terminal's machine
    address,        // an address or a cluster's web UI
    hostMonitoring, // a host's dashboard
    cluster,        // a cluster of the Kubernetes store
    resource,       // a resource of a cluster, or a new one
    localFile,      // a file of this computer
};

// What the right-hand dashboard column shows beside a selected tab of the kind.
enum class DashboardColumn {
    none,              // the "No session selected" placeholder
    sessionDashboard,  // the dashboard of the tab's session, by the session's type
    webDashboard,      // the page, its local address and the tunnel that carries it
    remoteDesktopInfo, // the remote-desktop connection's details
    clusterInspector,  // the inspector of the object selected in the cluster workspace
};

// What a tab kind declares about itself; the window reads these facts instead of asking
// the kind everywhere.
struct TabKindDescriptor {
    TabKind kind = TabKind::terminal;
    // Where the kind stands among the others (the layers, the split chooser), lowest first;
    // given by the module that registers it.
    int order = 0;
    QString title; // what the kind is called
    QString icon;  // symbol name
    TabOpening opens = TabOpening::savedSession;
    TabPlacement placement = TabPlacement::terminalStack;
    bool showsSessionToolbar = false;
    ViewKey view = ViewKey::terminalTab; // the view shown for a tab; a placeholder until it is built
    // The view inside the tab's pane, where the kind's view holds one (the file browsers).
    std::optional<ViewKey> paneView;
    // Its panes are terminals: they split with other terminals, offer the files of their
    // host, reconnect and end a live shell when closed.
    bool isTerminal = false;
    TabNavigation navigation = TabNavigation::terminalDirectories;
    // Offered by "Split View with This Tab" and by the split chooser's tab mode.
    bool splits = false;
    // "Duplicate Session" is enabled on its tabs.
    bool duplicates = false;
    // While a tab of the kind is selected, the title bar's bottom toggle drives the
    // Kubernetes drawer instead of the console.
    bool showsClusterDrawer = false;
    DashboardColumn dashboardColumn = DashboardColumn::none;
    // The tab strip's chip: its symbol (absent: the kind's icon) and tint (empty: the colour
    // of the session's group).
    std::function<QString(const WorkspaceTab &)> chipSymbol;
    QString chipTint;
    // The chip says the tab's title (the host dashboard's "<name> Dashboard"), not the session's name.
    bool chipShowsTabTitle = false;
    // Where a selected tab of the kind sits, for the breadcrumb bar; absent: the sessions
    // section alone.
    std::function<QList<WorkspaceBreadcrumbItem>(const WorkspaceTab &, const SessionCrumb &)> breadcrumbs;

    // A file browser of a session: its chip says "(Files)", it does not reload, and its menu
    // offers the terminal of its host.
    bool browsesFiles() const { return opens == TabOpening::sessionBrowser; }
    // Opened from an address, the tab has no session of its own: its chip shows the page's
    // title without an environment badge or subgroup.
    bool showsPageInChip() const { return opens == TabOpening::address; }
};

// The registered tab kinds, one descriptor each; every kind of TabKind is registered in
// builtIn(). A kind goes after those of a lower or equal order.
class TabKindRegistry : public OrderedRegistry<TabKindRegistry, TabKindDescriptor, &TabKindDescriptor::kind> {
public:
    using OrderedRegistry::add;
    bool add(TabKindDescriptor descriptor, int order);
    QList<TabKind> kindsPlacedIn(TabPlacement placement) const;

private:
    friend OrderedRegistry;
    static constexpr const char *builtInName = "TabKindRegistry::builtIn";
    static constexpr const char *noSourceText = "no source of the program's tab kinds";
    static constexpr const char *ofName = "TabKindRegistry::of";
    static constexpr const char *notRegisteredText = "tab kind not registered";
};

// The facts most kinds start from: the rest keep their defaults.
TabKindDescriptor describedTabKind(TabKind kind, QString title, QString icon, TabOpening opens, TabPlacement placement,
                                   bool showsSessionToolbar, ViewKey view);
// A chip symbol that is the same for every tab of the kind.
std::function<QString(const WorkspaceTab &)> fixedChipSymbol(QString symbol);

} // namespace obre
