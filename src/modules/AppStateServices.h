#pragma once

#include "model/StorageManager.h"

#include <QString>

#include <functional>

namespace obre {

namespace localfiles {
class FolderSizeService;
}

class AppLogger;
class AuditLogStore;
class AutomationOperationStore;
class ConfigMapInspectorState;
class ConnectivityRegistry;
class DashboardDrilldownService;
struct DiagnosticsSources;
class HealthCheckService;
class HelmCatalogService;
class HelmChartDocumentationService;
class HelmIconCache;
class HelmInstallService;
class HelmReleaseDataService;
class HistoryStore;
class HostInventoryService;
class KeychainCredentialStore;
class HostMetricsService;
class IssuesStore;
class PrometheusEngine;
class K8sColumnLayouts;
class K8sConnectionDiagnostics;
class K8sDebugLog;
class DrawerLayoutState;
struct K8sTablePositions;
class K8sInspectorStore;
class K8sOperations;
class KubernetesActionService;
class KubernetesCRDEngine;
class K8sPerfMonitor;
class KubernetesMetricsEngine;
class KubernetesPortForwardManager;
class KubernetesIssueList;
class InteractiveSSHRegistry;
struct TerminalLaunchConfig;
class KubernetesStore;
class KubernetesWebUIService;
class MainQueue;
class MonacoHostStore;
class MonitoringRefreshCoordinator;
class MonitoringThresholdStore;
class NotificationCenter;
class PinnedRunbooks;
class ProdAccessState;
class OBRETLSProxyManager;
class RDPSessionManager;
class SecurityPolicy;
class ReachabilityCoordinator;
class SessionStatusEngine;
class RunbookChangeCoordinator;
class RunbookDrawerLayoutState;
class RunbookExecutionRegistry;
class RunbookProjectStore;
class RunbookExecutor;
class RunbookScheduler;
class RunbookStore;
class RunbookWorkspaceState;
class SessionFingerprintService;
class SharedInventoryState;
class ShellPrompts;
class SidebarPerfTrace;
class TerminalPreferences;
class TrustedCertificateStore;
class TunnelManager;
class TunnelPresetStore;
class TunnelStates;
class TunnelsStore;
struct VaultContext;
class YAMLDocumentCache;

// The services a window's AppState works with, and that its views reach through it
// (AppState::services()). AppServices::bundle() fills it from the program's services; what
// belongs to a window (left null by it) is added by the areas' modules. Tests replace any of them.
struct AppStateServices {
    StorageManager storage = StorageManager();
    TunnelsStore *tunnelsStore = nullptr;
    TunnelManager *tunnelManager = nullptr;
    const TunnelStates *tunnelStates = nullptr; // the same manager, as those who only read it see it
    TunnelPresetStore *tunnelPresets = nullptr;
    ConnectivityRegistry *connectivity = nullptr; // every forward of every engine, as listed
    KubernetesStore *kubernetesStore = nullptr;
    RDPSessionManager *rdpSessions = nullptr;
    MonacoHostStore *editorHosts = nullptr;
    YAMLDocumentCache *yamlDocuments = nullptr;
    KubernetesWebUIService *webUIService = nullptr;
    OBRETLSProxyManager *tlsProxies = nullptr;
    NotificationCenter *notifications = nullptr;
    MainQueue *mainQueue = nullptr;
    AuditLogStore *audit = nullptr;
    SessionFingerprintService *fingerprints = nullptr;
    HostInventoryService *hostInventory = nullptr;
    HostMetricsService *hostMetrics = nullptr;
    DashboardDrilldownService *drilldowns = nullptr; // the host dashboards' detail probes
    ProdAccessState *prodAccess = nullptr;           // PROD hosts are probed again on its changes
    // The security switches (PROD authentication, key-only logins, unverifiable hosts); none:
    // their defaults.
    SecurityPolicy *securityPolicy = nullptr;
    HealthCheckService *healthChecks = nullptr; // a tunnel's or host's health from the live state
    MonitoringThresholdStore *thresholds = nullptr; // the alert thresholds of CPU, memory and disk
    // Keeps the SSH hosts' metrics fresh while a monitoring workspace is on screen.
    MonitoringRefreshCoordinator *monitoringRefresh = nullptr;
    IssuesStore *issues = nullptr;              // every detected problem; null leaves the issue views out
    // The live state the window's own issues are detected from; none leaves them out.
    const DiagnosticsSources *diagnostics = nullptr;
    TrustedCertificateStore *trustedCertificates = nullptr; // the web tabs' certificates the user trusted
    std::function<void()> purgeLegacySSHPasswords;

    // Only the window's views use these.
    AppLogger *logger = nullptr;
    SidebarPerfTrace *perfTrace = nullptr;
    ShellPrompts *shellPrompts = nullptr;
    HistoryStore *recentValues = nullptr; // the forms' recent hosts and user names
    localfiles::FolderSizeService *folderSizes = nullptr; // the local-files tabs' folder sizes
    TerminalPreferences *terminalPreferences = nullptr;
    const TerminalLaunchConfig *terminalLaunch = nullptr; // how the terminal tabs' children start
    KeychainCredentialStore *credentials = nullptr; // the saved sudo passwords
    ReachabilityCoordinator *reachability = nullptr;
    SessionStatusEngine *sessionStatus = nullptr; // the dots of RDP sessions and web tabs
    // Where the RDP tabs read a session's Vault secret, asked when needed; none: no Vault lookup.
    std::function<VaultContext()> vault;
    // The signed-in account's shared inventory, asked when needed: none while signed out.
    std::function<SharedInventoryState *()> sharedInventory;
    KubernetesIssueList *kubernetesIssues = nullptr;
    K8sInspectorStore *kubernetesInspector = nullptr;
    ConfigMapInspectorState *configMapKeys = nullptr; // the key last chosen per ConfigMap, for the run
    KubernetesPortForwardManager *kubernetesPortForwards = nullptr;
    K8sConnectionDiagnostics *kubernetesDiagnostics = nullptr;
    K8sDebugLog *kubernetesDebugLog = nullptr; // the drawers' Debug tab
    K8sOperations *kubernetesOperations = nullptr;
    KubernetesActionService *kubernetesActions = nullptr;
    K8sPerfMonitor *kubernetesPerf = nullptr;
    // The clusters' usage figures, which the node and pod tables show.
    KubernetesMetricsEngine *kubernetesMetrics = nullptr;
    // The clusters' Prometheus (node charts); null until the program made it.
    PrometheusEngine *kubernetesPrometheus = nullptr;
    DrawerLayoutState *kubernetesDrawer = nullptr; // the cluster workspaces' drawer tab and height
    K8sTablePositions *kubernetesTablePositions = nullptr; // where the workspaces' tables were left
    K8sColumnLayouts *kubernetesColumns = nullptr; // the Kubernetes tables' stored columns
    KubernetesCRDEngine *kubernetesCRDs = nullptr;  // the custom resource definitions and instances
    // The cluster workspaces' Helm charts and releases: the catalog, the charts' READMEs,
    // installs, the releases' reads and changes, and the charts' icons.
    HelmCatalogService *helmCatalog = nullptr;
    HelmChartDocumentationService *helmDocumentation = nullptr;
    HelmInstallService *helmInstall = nullptr;
    HelmReleaseDataService *helmReleases = nullptr;
    HelmIconCache *helmIcons = nullptr;
    AutomationOperationStore *automationOperations = nullptr; // the automation catalog, runs and history
    RunbookProjectStore *runbookProjects = nullptr;     // the runbook projects on disk
    const PinnedRunbooks *pinnedRunbooks = nullptr;     // their pins to sessions, as a host's page reads them
    RunbookExecutionRegistry *runbookRuns = nullptr;    // the runs in flight
    RunbookChangeCoordinator *runbookChanges = nullptr; // the reviewed changes that start runs
    const RunbookStore *builtInRunbooks = nullptr;      // the built-in runbooks a host can run
    RunbookExecutor *builtInRunbookExecutor = nullptr;  // and what runs them
    InteractiveSSHRegistry *interactiveSSH = nullptr;   // the terminals runbook steps share per login
    RunbookScheduler *runbookScheduler = nullptr;       // scheduled first-generation runbooks
    // The runbook workbench's open tabs, panels and drafts, and its drawer's height; without
    // them the workbench is not offered.
    RunbookWorkspaceState *runbookWorkspace = nullptr;
    RunbookDrawerLayoutState *runbookDrawerLayout = nullptr;

};

} // namespace obre
