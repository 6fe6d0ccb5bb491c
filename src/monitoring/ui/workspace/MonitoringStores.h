#pragma once

#include "monitoring/AppIssue.h"
#include "monitoring/MonitoringThresholds.h"

#include <QList>

#include <functional>

class QObject;

namespace obre {

struct AppStateServices;
class DashboardDrilldownService;
class HealthCheckService;
class HostInventoryService;
class HostMetricsService;
class IssuesStore;
class MonitoringRefreshCoordinator;
class PinnedRunbooks;
class ProdAccessState;
class RDPSessionManager;
class SessionStatusEngine;
class TunnelStates;
class TunnelsStore;

// The window's stores the monitoring views read; any may be null (its part shows nothing).
struct MonitoringStores {
    HostMetricsService *metrics = nullptr;
    HostInventoryService *inventory = nullptr;
    DashboardDrilldownService *drilldowns = nullptr;
    IssuesStore *issues = nullptr;
    MonitoringThresholdStore *thresholds = nullptr;
    SessionStatusEngine *statuses = nullptr;
    TunnelsStore *tunnels = nullptr;
    const TunnelStates *tunnelStates = nullptr;
    RDPSessionManager *rdp = nullptr;
    ProdAccessState *prodAccess = nullptr;
    HealthCheckService *health = nullptr;
    const PinnedRunbooks *runbooks = nullptr;
    MonitoringRefreshCoordinator *refresh = nullptr;

    static MonitoringStores of(const AppStateServices &services);

    // The issues without the ignored ones; the thresholds, defaults without a store.
    QList<AppIssue> visibleIssues() const;
    MonitoringThresholds currentThresholds() const;

    // Calls the action (on the receiver's thread) whenever a store the monitoring rows and
    // overview draw from publishes.
    void onAnyChange(QObject *receiver, const std::function<void()> &action) const;
};

} // namespace obre
