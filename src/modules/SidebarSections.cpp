#include "modules/SidebarSections.h"

#include <QtGlobal>

#include <iterator>
#include <utility>

namespace obre {

namespace {

std::function<void(SidebarSectionRegistry &)> &sectionSource()
{
    static std::function<void(SidebarSectionRegistry &)> source;
    return source;
}

} // namespace

SidebarSectionDescriptor sidebarSection(SidebarSection section, int order, QString title, QString icon,
                                        QList<ViewKey> views, bool showsSessionTabs, RailButton rail)
{
    SidebarSectionDescriptor d;
    d.section = section;
    d.order = order;
    d.title = std::move(title);
    d.icon = std::move(icon);
    d.sidebarViews = std::move(views);
    d.showsSessionTabs = showsSessionTabs;
    d.rail = rail;
    return d;
}

void SidebarSectionRegistry::setBuiltInSource(std::function<void(SidebarSectionRegistry &)> source)
{
    sectionSource() = std::move(source);
}

const SidebarSectionRegistry &SidebarSectionRegistry::builtIn()
{
    static const SidebarSectionRegistry registry = [] {
        SidebarSectionRegistry r;
        Q_ASSERT_X(sectionSource(), "SidebarSectionRegistry::builtIn", "no source of the program's sections");
        if (sectionSource())
            sectionSource()(r);
        return r;
    }();
    return registry;
}

bool SidebarSectionRegistry::add(const SidebarSectionDescriptor &descriptor)
{
    if (find(descriptor.section))
        return false;
    auto at = m_descriptors.end();
    while (at != m_descriptors.begin() && std::prev(at)->order > descriptor.order)
        --at;
    m_descriptors.insert(at, descriptor);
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
