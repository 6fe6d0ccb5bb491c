/*
 * Gathers the long-lived services that the application state works with into one struct of
 * pointers. Most come from a process-wide shared() accessor, while a few are built here as
 * function-local statics on the first call and reused afterwards. The struct is returned by value,
 * so callers get their own set of pointers to the same underlying objects. Gathering them also
 * connects RDP session states to the status engine, which happens once however often the struct is
 * requested.
 */
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/legacy/RunbookScheduler.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "appstate/AppStateServices.h"

#include "activity/HistoryStore.h"
#include "core/SidebarPerfTrace.h"
#include "files/editor/MonacoHostStore.h"
#include "security/InteractiveSSHRegistry.h"
#include "identity/IdentityState.h" // SharedInventoryState.h needs the complete type
#include "identity/SharedInventoryState.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/inspectors/YAMLDocumentCache.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/metrics/PrometheusEngine.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/webui/KubernetesWebUIService.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "logging/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "model/LegacyMigration.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostInventoryService.h"
#include "model/ProdAccessState.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringRefreshCoordinator.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/SessionStatusEngine.h"
#include "monitoring/health/HealthCheckService.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "rdp/RDPSessionManager.h"
#include "security/KeychainCredentialStore.h"
#include "security/VaultClient.h"
#include "terminal/ReachabilityCoordinator.h"
#include "terminal/ShellPrompts.h"
#include "terminal/TerminalPreferences.h"
#include "tunnels/ConnectivityRegistry.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/TunnelPresetStore.h"
#include "web/OBRETLSProxyManager.h"
#include "web/TrustedCertificateStore.h"
#include "workspace/SessionFingerprintService.h"

namespace obre {

namespace {

// RDP sessions report their connection to the status dots from the first window on.
void followRDPSessions()
{
    // The static's initialiser runs on the first call only, so later calls to
    // AppStateServices::shared() do not install the sink again. The language also guarantees a
    // single run if threads arrive together.
    static const bool following = [] {
        RDPSessionManager::shared().setStatusSink(
            [](const QUuid &sessionId, std::optional<ClusterConnectionVisualState> state) {
                SessionStatusEngine &engine = SessionStatusEngine::shared();
                // An empty state withdraws the session's RDP entry instead of storing a
                // "disconnected" value. Both calls name the rdp source, so the update is made on
                // behalf of that source alone.
                if (state)
                    engine.setStatus(*state, sessionId, SessionStatusSource::rdp);
                else
                    engine.removeStatus(sessionId, SessionStatusSource::rdp);
            });
        // The value carries no meaning; it gives the static something to be initialised with.
        return true;
    }();
    Q_UNUSED(following);
}

} // namespace

// Calling this again is cheap in effect: the statics below keep their first value, and their
// constructor arguments are not evaluated a second time.
AppStateServices AppStateServices::shared()
{
    AppStateServices services;
    services.tunnelsStore = &TunnelsStore::shared();
    services.tunnelManager = &TunnelManager::shared();
    services.tunnelPresets = &TunnelPresetStore::shared();
    services.connectivity = &ConnectivityRegistry::shared();
    services.kubernetesStore = &KubernetesStore::shared();
    services.rdpSessions = &RDPSessionManager::shared();
    services.editorHosts = &MonacoHostStore::shared();
    services.yamlDocuments = &YAMLDocumentCache::shared();
    services.webUIService = &KubernetesWebUIService::shared();
    services.tlsProxies = &OBRETLSProxyManager::shared();
    services.notifications = &NotificationCenter::shared();
    services.mainQueue = &MainQueue::system();
    services.audit = &AuditLogStore::shared();
    services.fingerprints = &SessionFingerprintService::shared();
    services.hostInventory = &HostInventoryService::shared();
    services.hostMetrics = &HostMetricsService::shared();
    // Held through a pointer that is never deleted, so no destructor runs for it at program exit
    // and the address stays valid until the end.
    static auto *drilldowns = new DashboardDrilldownService(HostProbeEnvironment{});
    services.drilldowns = drilldowns;
    services.prodAccess = &ProdAccessState::shared();
    // Must be static because its address is handed out in the returned struct; an ordinary local
    // would leave that pointer dangling as soon as the function returned.
    static const DiagnosticsSources diagnostics = DiagnosticsSources::shared();
    services.diagnostics = &diagnostics;
    // Built from diagnostics and therefore declared after it. Function-local statics are destroyed
    // in reverse order of construction, so this service goes first at exit and diagnostics
    // outlives it.
    static HealthCheckService healthChecks(diagnostics);
    services.healthChecks = &healthChecks;
    services.thresholds = &MonitoringThresholdStore::shared();
    // The probes are taken from the host metrics service once, on the first call. Later calls hand
    // out the same coordinator with those same probes.
    static auto *monitoringRefresh = new MonitoringRefreshCoordinator(
        {MonitoringRefreshCoordinator::probesOf(HostMetricsService::shared()), nullptr, {}});
    services.monitoringRefresh = monitoringRefresh;
    services.trustedCertificates = &TrustedCertificateStore::shared();
    // Stores the function for a later call; nothing is purged here. The obre:: qualifier is needed
    // because inside this class the plain name finds the member being assigned, not the free
    // function.
    services.purgeLegacySSHPasswords = &obre::purgeLegacySSHPasswords;
    services.logger = &AppLogger::shared();
    services.perfTrace = &SidebarPerfTrace::shared();
    services.shellPrompts = &ShellPrompts::shared();
    services.recentValues = &HistoryStore::shared();
    services.terminalPreferences = &TerminalPreferences::shared();
    services.credentials = &KeychainCredentialStore::shared();
    services.reachability = &ReachabilityCoordinator::shared();
    services.sessionStatus = &SessionStatusEngine::shared();
    // The address of shared itself is stored, with no call made here, unlike the entries that use
    // shared(). The same holds for sharedInventory below, so adding parentheses to either would
    // change what is stored.
    services.vault = &VaultContext::shared;
    // Safe to repeat on each call, since the static inside it limits the hookup to one run.
    followRDPSessions();
    services.sharedInventory = &SharedInventoryState::shared;
    services.runbookProjects = &RunbookProjectStore::shared();
    services.runbookRuns = &RunbookExecutionRegistry::shared();
    services.runbookChanges = &RunbookChangeCoordinator::shared();
    services.interactiveSSH = &InteractiveSSHRegistry::shared();
    services.runbookScheduler = &RunbookScheduler::shared();
    services.runbookWorkspace = &RunbookWorkspaceState::shared();
    services.runbookDrawerLayout = &RunbookDrawerLayoutState::shared();
    services.kubernetesIssues = &KubernetesIssueList::shared();
    services.kubernetesPortForwards = &KubernetesPortForwardManager::shared();
    services.kubernetesDiagnostics = &K8sConnectionDiagnostics::shared();
    services.kubernetesDebugLog = &K8sDebugLog::shared();
    services.kubernetesPerf = &K8sPerfMonitor::shared();
    // The engine must already have its Prometheus child when the lookup below runs, because
    // findChild returns null if there is none. That null would stay in the struct being returned,
    // though a later call searches again, as the result is not kept in a static.
    services.kubernetesMetrics = &KubernetesMetricsEngine::shared();
    // The program makes its Prometheus engine as a child of the metrics engine it feeds.
    services.kubernetesPrometheus = KubernetesMetricsEngine::shared().findChild<PrometheusEngine *>();
    services.kubernetesColumns = &K8sColumnLayouts::shared();
    // Copies pointers only, so a service changed through one copy of the struct is seen changed
    // through every other copy.
    return services;
}

} // namespace obre
