#pragma once

#include "modules/AppStateServices.h"
#include "modules/ProgramServices.h"

#include <memory>

namespace obre {

class K8sIssueFeed;
class RunbookChangeCoordinator;
class RunbookDriverRegistry;
class RunbookExecutionRegistry;
class RunbookProjectStore;
class RunbookExecutor;
class RunbookStore;
class SIEMSettings;
class SecurityPolicy;
class VaultSettings;

// The program's services, made by main() and handed to whoever needs them: the window's
// bundle (bundle()), the areas' start-up work and the Settings window. Each is made on first
// use from the ones it depends on, so the order of start-up follows the order of first use;
// they end with this object, in the reverse order of their declaration below. Tests make
// their own, so two of anything can live side by side.
class AppServices final : public ProgramServices {
public:
    AppServices();
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    // The saved clusters, read from their file; those saved connect once the event loop runs.
    KubernetesStore &kubernetesStore() override;
    TunnelsStore &tunnelsStore() override;
    TunnelManager &tunnelManager() override;
    ConnectivityRegistry &connectivity() override;
    // The TLS proxy manager's: its proxies and every other listener draw from one range.
    LocalPortAllocator &localPorts() override;
    // The reviewed changes of second-generation runbooks, reopened from their files by the
    // runbooks area.
    RunbookChangeCoordinator &runbookChanges() override;
    RunbookProjectStore &runbookProjects();
    // The second-generation runs in flight and their records.
    RunbookExecutionRegistry &runbookRuns();
    // How the runs' steps reach their targets; the runbooks and automation areas add theirs.
    RunbookDriverRegistry &runbookDrivers() override;
    RunbookStore &runbookStore();
    RunbookExecutor &runbookExecutor() override;
    RunbookScheduler &runbookScheduler();
    RunbookWorkspaceState &runbookWorkspace();
    RunbookDrawerLayoutState &runbookDrawerLayout();
    KeychainCredentialStore &credentials();
    ProdAccessState &prodAccess();
    HistoryStore &recentValues();
    HostInventoryService &hostInventory();
    HostMetricsService &hostMetrics();
    SessionFingerprintService &fingerprints();
    MonitoringThresholdStore &thresholds();
    SessionStatusEngine &sessionStatus();
    TunnelPresetStore &tunnelPresets();
    RDPSessionManager &rdpSessions();
    MonacoHostStore &editorHosts();
    YAMLDocumentCache &yamlDocuments();
    KubernetesWebUIService &webUIService();
    KubernetesIssueList &kubernetesIssues();
    K8sColumnLayouts &kubernetesColumns();
    KubernetesMetricsEngine &kubernetesMetrics() override;
    K8sPerfMonitor &kubernetesPerf();
    KubernetesPortForwardManager &kubernetesPortForwards() override;
    SIEMSettings &siemSettings();
    // The security switches, read from the user's defaults.
    SecurityPolicy &securityPolicy() override;
    const DiagnosticsSources &diagnostics();
    // Whether the saved hosts answer, on the system's clock, sleep and network notices.
    ReachabilityCoordinator &reachability();
    // The Vault server the program reads secrets from, and where a lookup goes.
    VaultSettings &vaultSettings();
    VaultContext vault() override;
    // How the terminals' children start, and the interactive terminals runbook steps share
    // per login.
    TerminalLaunchConfig &terminalLaunch();
    ShellPrompts &shellPrompts();
    TerminalPreferences &terminalPreferences();
    InteractiveSSHRegistry &interactiveSSH() override;

    // The window's bundle over these services; what belongs to a window is left for the
    // areas' modules to add.
    AppStateServices bundle();

private:
    void followRDPSessions();

    struct Made;
    std::unique_ptr<Made> m;
};

} // namespace obre
