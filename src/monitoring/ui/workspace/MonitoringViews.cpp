/*
 * Registers the factories for the monitoring list and workspace; each looks up the window model
 * from the parent widget when its view is made, not at registration.
 */
#include "monitoring/ui/workspace/MonitoringViews.h"

#include "modules/ui/NeighbourPlaceholder.h"
#include "modules/ui/ViewRegistry.h"
#include "window/WindowModel.h"
#include "monitoring/ui/workspace/MonitoringSidebarView.h"
#include "monitoring/ui/workspace/MonitoringWorkspaceView.h"

namespace obre {

using namespace Qt::StringLiterals;

void addMonitoringViews(ViewRegistry &registry, std::function<WindowModel *(QWidget *)> windowModel)
{
    // The lookup function is captured by value, since the factory runs after addMonitoringViews()
    // has returned.
    registry.add(ViewKey::monitoringSidebar, [windowModel](auto *, QWidget *parent) -> QWidget * {
        WindowModel *model = windowModel(parent);
        // Both views take the model by reference, so without one a placeholder stands in for the
        // view.
        if (!model)
            return new NeighbourPlaceholder(viewName(ViewKey::monitoringSidebar), u"Monitoring is not available yet."_s,
                                            {}, parent);
        return new MonitoringSidebarView(*model, MonitoringStores::of(model->services()), parent);
    });
    registry.add(ViewKey::monitoringWorkspace, [windowModel](auto *, QWidget *parent) -> QWidget * {
        WindowModel *model = windowModel(parent);
        if (!model)
            return new NeighbourPlaceholder(viewName(ViewKey::monitoringWorkspace),
                                            u"Monitoring is not available yet."_s, {}, parent);
        return new MonitoringWorkspaceView(*model, MonitoringStores::of(model->services()), parent);
    });
}

} // namespace obre
