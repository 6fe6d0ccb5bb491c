#include "monitoring/ui/workspace/MonitoringModule.h"

#include "app/BuiltInTabKinds.h"
#include "modules/SidebarSections.h"
#include "monitoring/ui/workspace/HostDashboardViews.h"
#include "monitoring/ui/workspace/MonitoringViews.h"

#include <QWidget>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    addHostDashboardViews(r, windowModel);
    addMonitoringViews(r, windowModel);
}

void registerTabKinds(TabKindRegistry &registry)
{
    registry.add(dashboardTabKind(), 50);
}

void registerSections(SidebarSectionRegistry &registry)
{
    registry.add(sidebarSection(SidebarSection::monitoring, 70, u"Monitoring"_s, u"chart.bar.xaxis"_s, {ViewKey::monitoringSidebar},
                             false, RailButton::section));
}

} // namespace

AppModule monitoringModule()
{
    return {"monitoring", &addViews, nullptr, &registerTabKinds, &registerSections};
}

} // namespace obre
