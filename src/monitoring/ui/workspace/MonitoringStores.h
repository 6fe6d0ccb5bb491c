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
class KubernetesPortForwardManager;
class KubernetesStore;
class MonitoringRefreshCoordinator;
class ProdAccessState;
class RDPSessionManager;
class RunbookProjectStore;
class SessionStatusEngine;
class TunnelManager;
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
    TunnelManager *tunnelManager = nullptr;
    KubernetesStore *kubernetes = nullptr;
    KubernetesPortForwardManager *portForwards = nullptr;
    RDPSessionManager *rdp = nullptr;
    ProdAccessState *prodAccess = nullptr;
    HealthCheckService *health = nullptr;
    RunbookProjectStore *runbooks = nullptr;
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
