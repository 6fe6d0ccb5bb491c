#include "modules/SidebarSections.h"

#include <utility>

namespace obre {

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

} // namespace obre
