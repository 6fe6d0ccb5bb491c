#pragma once

namespace obre {

class ConnectivityRegistry;
class TunnelManager;
class TunnelsStore;

// Lists the saved SSH tunnels in the registry, each as its manager runs it, rebuilt when the
// saved list or a tunnel's state changes. Called by whoever makes the registry, before any
// other source, so the saved tunnels come first.
void addSavedTunnels(ConnectivityRegistry &registry, TunnelsStore &tunnels, TunnelManager &manager);

} // namespace obre
