/*
 * Gathers the services the monitoring views read into one small struct of pointers that is passed
 * by value and owns nothing. The readers fall back to an empty or default value when their store
 * is null, and onAnyChange() ties one action to the change signals of several stores.
 */
#include "monitoring/ui/workspace/MonitoringStores.h"

#include "modules/AppStateServices.h"
#include "monitoring/IssuesStore.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/SessionStatusEngine.h"
#include "model/TunnelStates.h"

namespace obre {

// Copies pointers as they are, null ones included, so a service set later does not reach a struct
// made earlier.
MonitoringStores MonitoringStores::of(const AppStateServices &services)
{
    MonitoringStores stores;
    stores.metrics = services.hostMetrics;
    stores.inventory = services.hostInventory;
    stores.drilldowns = services.drilldowns;
    stores.issues = services.issues;
    stores.thresholds = services.thresholds;
    stores.statuses = services.sessionStatus;
    stores.tunnels = services.tunnelsStore;
    stores.tunnelStates = services.tunnelStates;
    stores.rdp = services.rdpSessions;
    stores.prodAccess = services.prodAccess;
    stores.health = services.healthChecks;
    stores.runbooks = services.pinnedRunbooks;
    stores.refresh = services.monitoringRefresh;
    return stores;
}

QList<AppIssue> MonitoringStores::visibleIssues() const
{
    return issues ? issues->activeIssues() : QList<AppIssue>{};
}

MonitoringThresholds MonitoringStores::currentThresholds() const
{
    return thresholds ? thresholds->thresholds() : MonitoringThresholds::defaults();
}

// The receiver is the context of each connection: once it is destroyed the action no longer runs,
// so the action may capture it. Each signal connects separately, so one update can call the action
// several times; the sidebar coalesces these calls. Saved tunnels are not covered, and views
// listing them connect to TunnelsStore themselves.
void MonitoringStores::onAnyChange(QObject *receiver, const std::function<void()> &action) const
{
    if (metrics) {
        QObject::connect(metrics, &HostMetricsService::metricsChanged, receiver, action);
        QObject::connect(metrics, &HostMetricsService::inFlightChanged, receiver, action);
    }
    if (inventory)
        QObject::connect(inventory, &HostInventoryService::inventoriesChanged, receiver, action);
    if (issues)
        QObject::connect(issues, &IssuesStore::issuesChanged, receiver, action);
    if (thresholds)
        QObject::connect(thresholds, &MonitoringThresholdStore::thresholdsChanged, receiver, action);
    if (statuses)
        QObject::connect(statuses, &SessionStatusEngine::statusesChanged, receiver, action);
    if (tunnelStates)
        QObject::connect(tunnelStates, &TunnelStates::lifecycleStatesChanged, receiver, action);
}

} // namespace obre
