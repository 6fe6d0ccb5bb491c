#include "tunnels/SavedTunnels.h"

#include "model/ConnectivityRegistry.h"
#include "model/TunnelsStore.h"
#include "tunnels/TunnelManager.h"

namespace obre {

void addSavedTunnels(ConnectivityRegistry &registry, TunnelsStore &tunnels, TunnelManager &manager)
{
    registry.addSource([&tunnels, &manager] {
        QList<UnifiedTunnel> list;
        for (const TunnelConfig &tunnel : tunnels.tunnels())
            list.append(manager.unifiedTunnel(tunnel));
        return list;
    });
    registry.watch(&tunnels, &TunnelsStore::tunnelsChanged);
    registry.watch(&manager, &TunnelManager::lifecycleStatesChanged);
}

} // namespace obre
