#pragma once

#include "kubernetes/models/KubernetesPortForward.h"
#include "model/Session.h"
#include "rdp/RDPConnectionState.h"

#include <QList>

#include <functional>

namespace obre {

class HostInventoryService;
class HostMetricsService;
class MonitoringThresholdStore;
class RDPSessionManager;
class ReachabilityCoordinator;
class TunnelStates;
class TunnelsStore;

// A live remote-desktop connection with the saved session it was opened for.
struct LiveRDPSession {
    Session session;
    RDPConnectionState state;
};

// Every engine of the manager with the saved session its tab was opened for, in tab order.
QList<LiveRDPSession> liveRDPSessions(const RDPSessionManager &manager);

// The live state the detectors and health checks read: the program's own services (made by
// AppServices), or a test's.
struct DiagnosticsSources {
    const HostMetricsService *metrics = nullptr;
    const MonitoringThresholdStore *thresholds = nullptr;
    const TunnelsStore *tunnels = nullptr;
    const TunnelStates *tunnelStates = nullptr;
    const ReachabilityCoordinator *reachability = nullptr;
    std::function<QList<kube::KubernetesPortForward>()> portForwards;
    std::function<bool()> isProdUnlocked;
    std::function<QList<LiveRDPSession>()> liveRDPSessions;
    const HostInventoryService *inventory = nullptr;
};

} // namespace obre
