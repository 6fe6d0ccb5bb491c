/*
 * Plugs the remote file browser into the application: one function registers its view factory,
 * another its tab kind, and sftpModule() hands both over as function pointers. View and tab kind
 * meet through a shared view key.
 */
#include "sftp/ui/SFTPModule.h"

#include "modules/TabKinds.h"
#include "modules/ViewKeys.h"
#include "modules/ui/ViewRegistry.h"
#include "sftp/ui/SFTPBrowserTab.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    r.add(ViewKey::sftpBrowser, sftpBrowserViewFactory(windowModel.window));
}

void registerTabKinds(TabKindRegistry &registry)
{
    registry.add(sftpTabKind(), 20);
}

} // namespace

// A session's remote files in the files workspace.
TabKindDescriptor sftpTabKind()
{
    TabKindDescriptor d = describedTabKind(TabKind::sftp, u"SFTP"_s, u"externaldrive"_s, TabOpening::sessionBrowser,
                                           TabPlacement::files, true, ViewKey::filesWorkspace);
    // Must stay the key that addViews registers; the workspace key passed above is a different
    // one.
    d.paneView = ViewKey::sftpBrowser;
    d.navigation = TabNavigation::remoteDirectories;
    d.splits = true;
    d.chipSymbol = fixedChipSymbol(u"folder.fill"_s);
    d.chipTint = u"#64B5F6"_s;
    // Captures nothing: the trail is built from the tab passed in, running from the files section
    // through the session's environment to the session.
    d.breadcrumbs = [](const WorkspaceTab &t, const SessionCrumb &session) -> QList<WorkspaceBreadcrumbItem> {
        return {sectionCrumb(SidebarSection::files), environmentCrumb(t.session), session(t.session, true)};
    };
    d.dashboardColumn = DashboardColumn::sessionDashboard;
    return d;
}

AppModule sftpModule()
{
    return {"sftp", &addViews, nullptr, &registerTabKinds};
}

} // namespace obre
