// The descriptor of each tab kind the window has today: what the kind is, where its tabs
// show, their chip in the tab strip and their breadcrumbs. A kind's descriptor moves into its
// area's folder once the area has a view of its own.
#include "app/BuiltInTabKinds.h"

#include "app/WorkspaceBreadcrumbs.h"

#include "workspace/SessionBookmarks.h"


namespace obre {

namespace {

using Item = WorkspaceBreadcrumbItem;
using Crumbs = QList<WorkspaceBreadcrumbItem>;

// Fills in what the kinds in this file all state; fields not passed here keep the descriptor's
// defaults until the calling function sets them. The texts are read as UTF-8.
TabKindDescriptor described(TabKind kind, const char *title, const char *icon, TabOpening opens, TabPlacement placement,
                            bool showsSessionToolbar, ViewKey view)
{
    TabKindDescriptor d;
    d.kind = kind;
    d.title = QString::fromUtf8(title);
    d.icon = QString::fromUtf8(icon);
    d.opens = opens;
    d.placement = placement;
    d.showsSessionToolbar = showsSessionToolbar;
    d.view = view;
    return d;
}

// Gives each tab of a kind the same chip symbol. The lambda owns its copy of the name, so it stays
// valid for as long as the descriptor is kept.
std::function<QString(const WorkspaceTab &)> symbol(const char *name)
{
    return [name = QString::fromUtf8(name)](const WorkspaceTab &) { return name; };
}

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

// The local session goes by a fixed name here, whatever name is stored in it.
QString localName(const Session &s)
{
    return s.type == SessionType::local ? QStringLiteral("My Computer") : s.name;
}

} // namespace

// The trail runs from the sessions section through the environment and the session to a closing
// "Terminal" crumb. It is the longest trail among the kinds here, because a terminal tab is one of
// several views a session can have.
TabKindDescriptor terminalTabKind()
{
    TabKindDescriptor d = described(TabKind::terminal, "Terminal", "terminal", TabOpening::savedSession,
                                    TabPlacement::terminalStack, true, ViewKey::terminalTab);
    d.isTerminal = true;
    d.splits = true;
    d.duplicates = true;
    // Unlike the fixed symbols of the other kinds, this one is worked out from the session type of
    // the tab at each call.
    d.chipSymbol = [](const WorkspaceTab &tab) { return SessionBookmarks::kindSymbol(tab.session.type); };
    // The return type has to be written out: a lambda cannot deduce one from a braced list.
    d.breadcrumbs = [](const WorkspaceTab &t) -> Crumbs {
        return {sectionCrumb(SidebarSection::sessions), environmentCrumb(t.session), sessionCrumb(t.session, false),
                inertCrumb(QStringLiteral("kind"), QStringLiteral("Terminal"), QStringLiteral("terminal"), true)};
    };
    d.dashboardColumn = DashboardColumn::sessionDashboard;
    return d;
}

// SFTP and local files share the files placement and the same workspace view; paneView and
// navigation tell the two apart. A change to the shared keys in one function has to be matched in
// the other if both are to stay in one workspace.
TabKindDescriptor sftpTabKind()
{
    TabKindDescriptor d = described(TabKind::sftp, "SFTP", "externaldrive", TabOpening::sessionBrowser,
                                    TabPlacement::files, true, ViewKey::filesWorkspace);
    d.paneView = ViewKey::sftpBrowser;
    d.navigation = TabNavigation::remoteDirectories;
    d.splits = true;
    d.chipSymbol = symbol("folder.fill");
    d.chipTint = QStringLiteral("#64B5F6");
    d.breadcrumbs = [](const WorkspaceTab &t) -> Crumbs {
        return {sectionCrumb(SidebarSection::files), environmentCrumb(t.session), sessionCrumb(t.session, true)};
    };
    d.dashboardColumn = DashboardColumn::sessionDashboard;
    return d;
}

// Follows the SFTP kind, but its trail has no environment crumb and dashboardColumn keeps its
// default.
TabKindDescriptor localFilesTabKind()
{
    TabKindDescriptor d = described(TabKind::localFiles, "Local Files", "folder", TabOpening::sessionBrowser,
                                    TabPlacement::files, true, ViewKey::filesWorkspace);
    d.paneView = ViewKey::localFileBrowser;
    d.navigation = TabNavigation::localDirectories;
    d.splits = true;
    d.chipSymbol = symbol("folder.fill");
    d.chipTint = QStringLiteral("#8E8E93");
    d.breadcrumbs = [](const WorkspaceTab &t) -> Crumbs {
        return {sectionCrumb(SidebarSection::files),
                inertCrumb(QStringLiteral("local-finder-") + idText(t.session.id), QStringLiteral("My Files"),
                           QStringLiteral("applelogo"), true)};
    };
    return d;
}

TabKindDescriptor webTabKind()
{
    TabKindDescriptor d =
        described(TabKind::web, "Web", "globe", TabOpening::address, TabPlacement::web, true, ViewKey::webWorkspace);
    d.navigation = TabNavigation::webPages;
    d.splits = true;
    d.chipSymbol = symbol("globe");
    d.breadcrumbs = [](const WorkspaceTab &t) -> Crumbs {
        // The title is the page title if it is not empty, then the host of the address, then this
        // text. A page without a title on host "wiki" shows "wiki"; a file address, which has no
        // host, shows "Web Tab".
        QString title = QStringLiteral("Web Tab");
        if (const WebTabData *web = t.web()) {
            if (web->pageTitle && !web->pageTitle->isEmpty())
                title = *web->pageTitle;
            else if (web->url && !web->url->host().isEmpty())
                title = web->url->host();
        }
        // The id is built from the tab, not the session, so that two web tabs get different
        // crumbs.
        Item item = inertCrumb(QStringLiteral("web-") + idText(t.id), title, QStringLiteral("globe"), true);
        // Turns the inert crumb into one that opens this very tab, found again by its id.
        item.action =
            WorkspaceBreadcrumbAction{WorkspaceBreadcrumbAction::Kind::openTab, SidebarSection::sessions, t.id};
        return {sectionCrumb(SidebarSection::sessions), item};
    };
    d.dashboardColumn = DashboardColumn::webDashboard;
    return d;
}

TabKindDescriptor dashboardTabKind()
{
    TabKindDescriptor d = described(TabKind::dashboard, "Dashboard", "chart.bar", TabOpening::hostMonitoring,
                                    TabPlacement::dashboards, true, ViewKey::hostDashboardWorkspace);
    d.splits = true;
    d.duplicates = true;
    d.chipSymbol = symbol("chart.bar.fill");
    d.chipTint = QStringLiteral("#A78BFA");
    d.chipShowsTabTitle = true;
    // A session named "db1" gives "db1 Dashboard", and the local one "My Computer Dashboard". The
    // crumb id rests on the session, so duplicated dashboards of one session share it.
    d.breadcrumbs = [](const WorkspaceTab &t) -> Crumbs {
        return {sectionCrumb(SidebarSection::sessions),
                inertCrumb(QStringLiteral("dashboard-") + idText(t.session.id),
                           localName(t.session) + QStringLiteral(" Dashboard"), QStringLiteral("chart.bar.fill"),
                           false)};
    };
    return d;
}

// The only kind here that turns on the cluster drawer; it goes without the session toolbar, as the
// YAML and remote desktop kinds do.
TabKindDescriptor kubernetesTabKind()
{
    TabKindDescriptor d = described(TabKind::kubernetes, "Kubernetes", "shippingbox", TabOpening::cluster,
                                    TabPlacement::clusterWorkspace, false, ViewKey::kubernetesClusterWorkspace);
    d.duplicates = true;
    d.showsClusterDrawer = true;
    d.chipSymbol = symbol("square.3.layers.3d");
    d.chipTint = QStringLiteral("#38BDF8");
    d.breadcrumbs = [](const WorkspaceTab &t) -> Crumbs {
        // No symbol is passed because the crumb takes its picture from iconAsset, set on the next
        // line.
        Item item = inertCrumb(QStringLiteral("k8s-") + idText(t.session.id), t.session.name, std::nullopt, false);
        item.iconAsset = QStringLiteral("KubernetesLogo");
        return {sectionCrumb(SidebarSection::sessions), item};
    };
    d.dashboardColumn = DashboardColumn::clusterInspector;
    return d;
}

TabKindDescriptor kubernetesYAMLTabKind()
{
    TabKindDescriptor d = described(TabKind::kubernetesYAML, "YAML", "doc.text", TabOpening::resource,
                                    TabPlacement::yamlEditors, false, ViewKey::kubernetesYAMLTab);
    d.duplicates = true;
    d.chipSymbol = symbol("doc.text");
    d.chipTint = QStringLiteral("#38BDF8");
    d.breadcrumbs = [](const WorkspaceTab &t) -> Crumbs {
        // The pointer may be null and each field may be absent, so every value is tested before
        // use and has its own fallback. With none of them set, the crumbs read "cluster" and
        // "Resource · "; a Deployment named "web" reads "Deployment · web".
        const KubernetesYAMLTabData *yaml = t.yaml();
        const QString cluster = yaml && yaml->clusterName ? *yaml->clusterName : QStringLiteral("cluster");
        const QString kind = yaml && yaml->resourceKind ? *yaml->resourceKind : QStringLiteral("Resource");
        const QString name = yaml && yaml->resourceName ? *yaml->resourceName : QString();
        // This id is made from the cluster's name, so tabs of one cluster share it, while the
        // resource crumb below uses the tab's id and differs for each tab.
        Item clusterItem = inertCrumb(QStringLiteral("k8s-yaml-cluster-") + cluster, cluster, std::nullopt, false);
        clusterItem.iconAsset = QStringLiteral("KubernetesLogo");
        return {sectionCrumb(SidebarSection::sessions), clusterItem,
                inertCrumb(QStringLiteral("k8s-yaml-") + idText(t.id), kind + QStringLiteral(" · ") + name,
                           QStringLiteral("doc.text"), true)};
    };
    return d;
}

// Placed in its own session area without the session toolbar. The trail skips the environment
// crumb, and localName supplies the title, so a local session reads "My Computer".
TabKindDescriptor rdpTabKind()
{
    TabKindDescriptor d = described(TabKind::rdp, "Remote Desktop", "display", TabOpening::savedSession,
                                    TabPlacement::rdpSession, false, ViewKey::rdpSession);
    d.duplicates = true;
    d.chipSymbol = symbol("display");
    d.breadcrumbs = [](const WorkspaceTab &t) -> Crumbs {
        return {sectionCrumb(SidebarSection::sessions),
                inertCrumb(QStringLiteral("rdp-") + idText(t.session.id), localName(t.session),
                           QStringLiteral("display"), false)};
    };
    d.dashboardColumn = DashboardColumn::remoteDesktopInfo;
    return d;
}

} // namespace obre
