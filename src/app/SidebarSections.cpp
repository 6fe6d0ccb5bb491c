#include "app/SidebarSections.h"

#include <QtGlobal>

namespace obre {

namespace {

SidebarSectionDescriptor section(SidebarSection section, const char *title, const char *icon,
                                 std::initializer_list<const char *> views, bool showsSessionTabs = false)
{
    SidebarSectionDescriptor d;
    d.section = section;
    d.title = QString::fromLatin1(title);
    d.icon = QString::fromLatin1(icon);
    for (const char *view : views)
        d.sidebarViews.append(QString::fromLatin1(view));
    d.showsSessionTabs = showsSessionTabs;
    return d;
}

} // namespace

const SidebarSectionRegistry &SidebarSectionRegistry::builtIn()
{
    using S = SidebarSection;
    static const SidebarSectionRegistry registry = [] {
        SidebarSectionRegistry r;
        r.add(section(S::sessions, "Sessions", "terminal", {"SessionListPanel", "SharedSSHHostsSection"}, true));
        r.add(section(S::files, "File Browser", "folder", {"SessionListPanel"}, true));
        r.add(section(S::tunnels, "Tunnels", "network", {"TunnelsSidebarPanel"}));
        r.add(section(S::runbooks, "Runbooks (legacy)", "point.3.connected.trianglepath.dotted",
                      {"AutomationOperationCatalogView"}));
        r.add(section(S::runbooksV2, "Runbooks", "point.3.connected.trianglepath.dotted", {}));
        r.add(section(S::issues, "Issues", "exclamationmark.triangle", {"IssuesSidebarPanel"}));
        r.add(section(S::monitoring, "Monitoring", "waveform.path.ecg", {"MonitoringSidebarView"}));
        r.add(section(S::history, "History", "clock.arrow.circlepath", {"HistorySidebarPanel"}));
        r.add(section(S::kubernetes, "Kubernetes", "shippingbox", {"KubernetesSidebarPanel"}));
        return r;
    }();
    return registry;
}

bool SidebarSectionRegistry::add(const SidebarSectionDescriptor &descriptor)
{
    if (find(descriptor.section))
        return false;
    m_descriptors.append(descriptor);
    return true;
}

const SidebarSectionDescriptor *SidebarSectionRegistry::find(SidebarSection section) const
{
    for (const SidebarSectionDescriptor &descriptor : m_descriptors)
        if (descriptor.section == section)
            return &descriptor;
    return nullptr;
}

const SidebarSectionDescriptor &SidebarSectionRegistry::of(SidebarSection section) const
{
    const SidebarSectionDescriptor *descriptor = find(section);
    Q_ASSERT_X(descriptor, "SidebarSectionRegistry::of", "sidebar section not registered");
    return *descriptor;
}

} // namespace obre
