#pragma once

#include "app/WorkspaceBreadcrumbs.h"
#include "model/WorkspaceTab.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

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

// What a tab kind declares about itself; the window reads these facts instead of asking
// the kind everywhere.
struct TabKindDescriptor {
    TabKind kind = TabKind::terminal;
    QString title; // what the kind is called
    QString icon;  // symbol name
    TabOpening opens = TabOpening::savedSession;
    TabPlacement placement = TabPlacement::terminalStack;
    bool showsSessionToolbar = false;
    QString viewName; // the view shown for a tab; a placeholder of that name until it is built
    // The tab strip's chip: its symbol (absent: the kind's icon) and tint (empty: the colour
    // of the session's group).
    std::function<QString(const WorkspaceTab &)> chipSymbol;
    QString chipTint;
    // Where a selected tab of the kind sits, for the breadcrumb bar; absent: the sessions
    // section alone.
    std::function<QList<WorkspaceBreadcrumbItem>(const WorkspaceTab &)> breadcrumbs;
};

// The registered tab kinds, one descriptor each.
class TabKindRegistry {
public:
    // The kinds this program has, registered once.
    static const TabKindRegistry &builtIn();

    // False, and nothing changes, when the kind is registered already.
    bool add(const TabKindDescriptor &descriptor);
    // The kind's descriptor; every kind of TabKind is registered in builtIn().
    const TabKindDescriptor &of(TabKind kind) const;
    const TabKindDescriptor *find(TabKind kind) const;
    const QList<TabKindDescriptor> &all() const { return m_descriptors; }
    QList<TabKind> kindsPlacedIn(TabPlacement placement) const;

private:
    QList<TabKindDescriptor> m_descriptors;
};

// One function per kind; builtIn() registers each with one line.
TabKindDescriptor terminalTabKind();
TabKindDescriptor sftpTabKind();
TabKindDescriptor localFilesTabKind();
TabKindDescriptor webTabKind();
TabKindDescriptor dashboardTabKind();
TabKindDescriptor kubernetesTabKind();
TabKindDescriptor kubernetesYAMLTabKind();
TabKindDescriptor localTextFileTabKind();
TabKindDescriptor rdpTabKind();

} // namespace obre
