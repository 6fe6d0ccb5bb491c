#include "monitoring/health/DiagnosticsSources.h"

#include "kubernetes/store/KubernetesStore.h"
#include "model/ProdAccessState.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringThresholds.h"
#include "terminal/ReachabilityCoordinator.h"
#include "tunnels/TunnelManager.h"

namespace obre {

DiagnosticsSources DiagnosticsSources::shared()
{
    return {
        &HostMetricsService::shared(),
        &MonitoringThresholdStore::shared(),
        &TunnelsStore::shared(),
        &TunnelManager::shared(),
        &ReachabilityCoordinator::shared(),
        [] { return KubernetesStore::shared().portForwards(); },
        [] { return ProdAccessState::shared().isProdUnlocked(); },
        // The RDP engine keeps no live session yet; its manager will list them here.
        [] { return QList<LiveRDPSession>{}; },
        &HostInventoryService::shared(),
    };
}

} // namespace obre
