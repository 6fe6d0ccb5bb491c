#include "monitoring/ui/workspace/MonitoringModule.h"

#include "modules/SidebarSections.h"
#include "modules/TabKinds.h"
#include "monitoring/ui/workspace/HostDashboardViews.h"
#include "monitoring/ui/workspace/MonitoringViews.h"

#include <QWidget>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    addHostDashboardViews(r, windowModel.window);
    addMonitoringViews(r, windowModel.window);
}

void registerTabKinds(TabKindRegistry &registry)
{
    registry.add(dashboardTabKind(), 50);
}

void registerSections(SidebarSectionRegistry &registry)
{
    registry.add(sidebarSection(SidebarSection::monitoring, 70, u"Monitoring"_s, u"chart.bar.xaxis"_s,
                                {ViewKey::monitoringSidebar}, false, RailButton::section));
}

} // namespace

// A host's dashboard in a tab of its own.
TabKindDescriptor dashboardTabKind()
{
    TabKindDescriptor d =
        describedTabKind(TabKind::dashboard, u"Dashboard"_s, u"chart.bar"_s, TabOpening::hostMonitoring,
                         TabPlacement::dashboards, true, ViewKey::hostDashboardWorkspace);
    d.splits = true;
    d.duplicates = true;
    d.chipSymbol = fixedChipSymbol(u"chart.bar.fill"_s);
    d.chipTint = u"#A78BFA"_s;
    d.breadcrumbs = [](const WorkspaceTab &t, const SessionCrumb &) -> QList<WorkspaceBreadcrumbItem> {
        const QString host = t.session.type == SessionType::local ? u"My Computer"_s : t.session.name;
        return {sectionCrumb(SidebarSection::sessions),
                inertCrumb(u"dashboard-"_s + crumbIdText(t.session.id), host + u" Dashboard"_s,
                           u"chart.bar.fill"_s, false)};
    };
    return d;
}

AppModule monitoringModule()
{
    return {"monitoring", &addViews, nullptr, &registerTabKinds, &registerSections};
}

} // namespace obre
