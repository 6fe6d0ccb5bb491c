#pragma once

namespace obre {

class ConnectivityRegistry;
class InteractiveSSHRegistry;
class KubernetesMetricsEngine;
class KubernetesPortForwardManager;
class KubernetesStore;
class RunbookChangeCoordinator;
class RunbookDriverRegistry;
class RunbookExecutor;
class SecurityPolicy;
class TunnelManager;
class LocalPortAllocator;
class TunnelsStore;
struct VaultContext;

// The program's services as the areas' start-up work sees them (`ModuleContext::root`): the
// ones an area wires up or hands on, each made on first use by the composition root that
// implements this (AppServices) and living as long as it.
class ProgramServices {
public:
    virtual KubernetesStore &kubernetesStore() = 0;
    virtual TunnelsStore &tunnelsStore() = 0;
    virtual TunnelManager &tunnelManager() = 0;
    virtual ConnectivityRegistry &connectivity() = 0;
    virtual RunbookChangeCoordinator &runbookChanges() = 0;
    virtual RunbookDriverRegistry &runbookDrivers() = 0;
    virtual RunbookExecutor &runbookExecutor() = 0;
    virtual KubernetesMetricsEngine &kubernetesMetrics() = 0;
    virtual KubernetesPortForwardManager &kubernetesPortForwards() = 0;
    virtual VaultContext vault() = 0;
    virtual InteractiveSSHRegistry &interactiveSSH() = 0;
    virtual SecurityPolicy &securityPolicy() = 0;
    // The loopback ports the program hands its own listeners (TLS proxies, web UI forwards), so
    // that no two of them are given the same one.
    virtual LocalPortAllocator &localPorts() = 0;

protected:
    ~ProgramServices() = default;
};

} // namespace obre
