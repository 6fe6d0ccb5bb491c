#include "monitoring/ui/workspace/MonitoringModule.h"

#include "monitoring/ui/workspace/HostDashboardViews.h"
#include "monitoring/ui/workspace/MonitoringViews.h"

#include <QWidget>

namespace obre {

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    addHostDashboardViews(r, windowModel);
    addMonitoringViews(r, windowModel);
}

} // namespace

AppModule monitoringModule()
{
    return {"monitoring", &addViews, nullptr};
}

} // namespace obre
