/*
 * Builds the table of sidebar sections and looks sections up in it. The table is filled once, on
 * first use, and is handed out read-only; the order of registration is the order all() reports.
 * add() asks find() first, so a section has at most one descriptor and a lookup has one possible
 * answer.
 */
#include "app/SidebarSections.h"

#include <QtGlobal>

namespace obre {

namespace {

// Fills everything but the View menu fields, which stay empty and so mean no menu item. The
// defaults describe a section without session tabs and without a rail button. Title and icon are
// read as Latin-1, so other characters need a different conversion.
SidebarSectionDescriptor section(SidebarSection section, const char *title, const char *icon,
                                 std::initializer_list<ViewKey> views, bool showsSessionTabs = false,
                                 RailButton rail = RailButton::none)
{
    SidebarSectionDescriptor d;
    d.section = section;
    d.title = QString::fromLatin1(title);
    d.icon = QString::fromLatin1(icon);
    d.sidebarViews = views;
    d.showsSessionTabs = showsSessionTabs;
    d.rail = rail;
    return d;
}

} // namespace

const SidebarSectionRegistry &SidebarSectionRegistry::builtIn()
{
    using S = SidebarSection;
    using V = ViewKey;
    // A function-local static is initialised once, even with several threads, and the reference
    // stays valid until the program exits.
    static const SidebarSectionRegistry registry = [] {
        SidebarSectionRegistry r;
        r.add(section(S::sessions, "Sessions", "server.rack", {V::sessionListPanel, V::sharedSSHHostsSection}, true,
                      RailButton::section));
        // Shows the same session list as the sessions section, but has neither a rail button nor a
        // menu item.
        r.add(section(S::files, "File Browser", "folder", {V::sessionListPanel}, true));
        r.add(section(S::tunnels, "Tunnels", "arrow.left.arrow.right", {V::tunnelsSidebarPanel}, false,
                      RailButton::section));
        // Kept in a variable because its menu fields have to be set before add() copies the
        // descriptor into the list.
        SidebarSectionDescriptor automation = section(S::runbooks, "Runbooks (legacy)",
                                                      "point.3.connected.trianglepath.dotted",
                                                      {V::automationOperationCatalog});
        // The menu wording differs from the sidebar's heading. With rail left at none, this item
        // and its shortcut stand in for a rail button.
        automation.menuTitle = QStringLiteral("Automation Operations");
        automation.menuShortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
        r.add(automation);
        r.add(section(S::runbooksV2, "Runbooks", "gearshape.arrow.trianglehead.2.clockwise.rotate.90", {V::runbooksV2Sidebar}, false,
                      RailButton::section));
        r.add(section(S::issues, "Issues", "exclamationmark.triangle.fill", {V::issuesSidebarPanel}, false,
                      RailButton::tool));
        r.add(section(S::monitoring, "Monitoring", "chart.bar.xaxis", {V::monitoringSidebar}, false,
                      RailButton::section));
        r.add(
            section(S::history, "History", "clock.arrow.circlepath", {V::historySidebarPanel}, false, RailButton::tool));
        r.add(section(S::kubernetes, "Kubernetes", "shippingbox", {V::kubernetesSidebarPanel}));
        return r;
    }();
    return registry;
}

bool SidebarSectionRegistry::add(const SidebarSectionDescriptor &descriptor)
{
    // The first registration wins; a second one for the same section is refused, not merged.
    if (find(descriptor.section))
        return false;
    m_descriptors.append(descriptor);
    return true;
}

// The pointer leads into the registry's own list, so a later add() on the same registry can
// invalidate it.
const SidebarSectionDescriptor *SidebarSectionRegistry::find(SidebarSection section) const
{
    for (const SidebarSectionDescriptor &descriptor : m_descriptors)
        if (descriptor.section == section)
            return &descriptor;
    return nullptr;
}

// Requires a registered section. The assertion is active only in debug builds, so use find() where
// registration isn't certain.
const SidebarSectionDescriptor &SidebarSectionRegistry::of(SidebarSection section) const
{
    const SidebarSectionDescriptor *descriptor = find(section);
    Q_ASSERT_X(descriptor, "SidebarSectionRegistry::of", "sidebar section not registered");
    return *descriptor;
}

} // namespace obre
