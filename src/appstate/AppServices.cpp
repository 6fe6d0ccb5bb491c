/*
 * Creates the program's long-lived services on first use and owns them until AppServices ends.
 * Each accessor fills its slot in Made through made(), and asks other accessors for what the new
 * service needs, so that dependencies come into being first, whichever service is requested first.
 * The slots are destroyed in reverse order of declaration, which makes their order in Made part of
 * the design. bundle() gathers pointers to these services and to the shared singletons into one
 * structure for a window; repeated calls hand out the same objects. The slots are tested and
 * filled without a lock.
 */
#include "appstate/AppServices.h"
#include "appstate/RunbookPins.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/legacy/RunbookExecutor.h"
#include "runbooks/legacy/RunbookRemoteCommand.h"
#include "runbooks/legacy/RunbookScheduler.h"
#include "runbooks/legacy/RunbookStore.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include "activity/HistoryStore.h"
#include "core/SidebarPerfTrace.h"
#include "files/editor/MonacoHostStore.h"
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
#include "kubernetes/workspace/K8sIssueFeed.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "logging/SIEMSettings.h"
#include "logging/SyslogExporter.h"
#include "model/LegacyMigration.h"
#include "model/ProdAccessState.h"
#include "model/TunnelsStore.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringRefreshCoordinator.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/SessionStatusEngine.h"
#include "monitoring/health/DiagnosticsSources.h"
#include "monitoring/health/HealthCheckService.h"
#include "platform/AppPaths.h"
#include "platform/Keychain.h"
#include "platform/LocalAuthenticator.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "rdp/RDPSessionManager.h"
#include "rdp/RDPTrustStore.h"
#include "security/InteractiveSSHRegistry.h"
#include "security/KeychainCredentialStore.h"
#include "security/SecurityPolicy.h"
#include "security/VaultClient.h"
#include "monitoring/SessionFingerprintService.h"
#include "security/VaultSettings.h"
#include "terminal/ReachabilityCoordinator.h"
#include "terminal/ShellPrompts.h"
#include "terminal/TerminalLauncher.h"
#include "terminal/TerminalPreferences.h"
#include "model/ConnectivityRegistry.h"
#include "tunnels/SavedTunnels.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/TunnelPresetStore.h"
#include "web/OBRETLSProxyManager.h"
#include "web/TrustedCertificateStore.h"

namespace obre {

namespace {

// Runs make only while the slot is empty, and the slot is filled only after make has returned. A
// make that leads back to its own accessor would therefore find the slot still empty and recurse
// without end, so dependencies between the accessors must not form a circle. The returned
// reference stays valid as long as Made, since no filled slot is replaced or reset.
template <typename T, typename Make>
T &made(std::unique_ptr<T> &slot, Make &&make)
{
    if (!slot)
        slot = make();
    return *slot;
}

} // namespace

// In the order they depend on each other: each one ends before those it uses.
struct AppServices::Made {
    // Ends last: the gates of the services below read it.
    std::unique_ptr<SecurityPolicy> securityPolicy;
    // The cluster services below hold on to it.
    std::unique_ptr<KubernetesStore> kubernetesStore;
    // The store comes before the manager, which is built on it, and the connectivity registry
    // follows because it is filled from both.
    std::unique_ptr<TunnelsStore> tunnelsStore;
    std::unique_ptr<TunnelManager> tunnelManager;
    std::unique_ptr<ConnectivityRegistry> connectivity;
    // The registry of runs keeps a pointer to the drivers, so the drivers are declared first and
    // end after it.
    std::unique_ptr<RunbookDriverRegistry> runbookDrivers;
    std::unique_ptr<RunbookExecutionRegistry> runbookRuns;
    std::unique_ptr<RunbookProjectStore> runbookProjects;
    std::unique_ptr<RunbookPins> runbookPins;
    // Its options point to the registry of runs and look up projects in the project store, so it
    // stands after both.
    std::unique_ptr<RunbookChangeCoordinator> runbookChanges;
    std::unique_ptr<RunbookStore> runbookStore;
    std::unique_ptr<RunbookExecutor> runbookExecutor;
    // Its hooks hold references to the executor and to the saved tunnels, which are both declared
    // above and so are still there while it ends.
    std::unique_ptr<RunbookScheduler> runbookScheduler;
    std::unique_ptr<RunbookWorkspaceState> runbookWorkspace;
    std::unique_ptr<RunbookDrawerLayoutState> runbookDrawerLayout;
    std::unique_ptr<KeychainCredentialStore> credentials;
    std::unique_ptr<ProdAccessState> prodAccess;
    std::unique_ptr<HistoryStore> recentValues;
    std::unique_ptr<HostInventoryService> hostInventory;
    std::unique_ptr<HostMetricsService> hostMetrics;
    std::unique_ptr<SessionFingerprintService> fingerprints;
    std::unique_ptr<MonitoringThresholdStore> thresholds;
    std::unique_ptr<SessionStatusEngine> sessionStatus;
    std::unique_ptr<TunnelPresetStore> tunnelPresets;
    // Declared after sessionStatus because the status sink set in followRDPSessions() holds a
    // reference to that engine: the manager that may call the sink has to go first.
    std::unique_ptr<RDPSessionManager> rdpSessions;
    std::unique_ptr<MonacoHostStore> editorHosts;
    std::unique_ptr<YAMLDocumentCache> yamlDocuments;
    std::unique_ptr<KubernetesWebUIService> webUIService;
    std::unique_ptr<KubernetesIssueList> kubernetesIssues;
    // Built on the cluster store and the issue list, so it stands after both. No accessor returns
    // it; the slot is there to keep it alive.
    std::unique_ptr<K8sIssueFeed> kubernetesIssueFeed;
    std::unique_ptr<K8sColumnLayouts> kubernetesColumns;
    std::unique_ptr<KubernetesMetricsEngine> kubernetesMetrics;
    std::unique_ptr<K8sPerfMonitor> kubernetesPerf;
    std::unique_ptr<KubernetesPortForwardManager> kubernetesPortForwards;
    std::unique_ptr<SIEMSettings> siemSettings;
    std::unique_ptr<ReachabilityCoordinator> reachability;
    std::unique_ptr<VaultSettings> vaultSettings;
    // Holds addresses of and references to many services above, so a service newly added to the
    // diagnostics must be declared before this slot.
    std::unique_ptr<DiagnosticsSources> diagnostics;
    std::unique_ptr<HealthCheckService> healthChecks;
    std::unique_ptr<DashboardDrilldownService> drilldowns;
    std::unique_ptr<MonitoringRefreshCoordinator> monitoringRefresh;
    std::unique_ptr<ShellPrompts> shellPrompts;
    std::unique_ptr<TerminalPreferences> terminalPreferences;
    std::unique_ptr<TerminalLaunchConfig> terminalLaunch;
    // Made from terminalLaunch, which in turn points to the reachability, prompts, preferences and
    // policy, so it ends before all of these.
    std::unique_ptr<InteractiveSSHRegistry> interactiveSSH;
    // Not a service: records that the RDP status sink is in place.
    bool followingRDPSessions = false;
};

// Only the empty slots are made here. No service is created, and no file read, before an accessor
// is called.
AppServices::AppServices()
    : m(std::make_unique<Made>())
{
}

// Defaulted in this file because destroying Made needs its complete type, which is defined above.
AppServices::~AppServices() = default;

// The store is fully loaded and connected to the reachability signal before the slot is filled.
// Asking for it therefore also creates the reachability coordinator, which must not ask for the
// cluster store while it is being made.
KubernetesStore &AppServices::kubernetesStore()
{
    return made(m->kubernetesStore, [this] {
        auto store = std::make_unique<KubernetesStore>();
        store->load(KubernetesStoreFile());
        // A cluster that went away with the network, or while the computer slept, need not wait
        // out its retry delays once either is back.
        QObject::connect(&reachability(), &ReachabilityCoordinator::connectivityRestored, store.get(),
                         [made = store.get()](const QString &reason) { made->retryNow(reason); });
        // Queued, so that connecting begins from the event loop, after this accessor has returned
        // and the slot is filled. Called directly, anything that asked for kubernetesStore() on
        // the way would start making a second store. With the store as context object, the call is
        // dropped if the store is destroyed first.
        QMetaObject::invokeMethod(
            store.get(), [made = store.get()] { made->connectSavedClusters(); }, Qt::QueuedConnection);
        return store;
    });
}

// Open until the user locks it.
ProdAccessState &AppServices::prodAccess()
{
    return made(m->prodAccess, [] { return std::make_unique<ProdAccessState>(true); });
}

HistoryStore &AppServices::recentValues()
{
    return made(m->recentValues, [] { return std::make_unique<HistoryStore>(UserDefaults::standard()); });
}

TunnelsStore &AppServices::tunnelsStore()
{
    return made(m->tunnelsStore, [] { return std::make_unique<TunnelsStore>(); });
}

TunnelManager &AppServices::tunnelManager()
{
    return made(m->tunnelManager, [this] {
        TunnelManager::Environment environment;
        // The manager and its production gate get the same policy object, so a change to the
        // policy is seen by both. The policy is the first slot in Made and so outlives the
        // manager.
        environment.policy = &securityPolicy();
        environment.prodGate.policy = &securityPolicy();
        return std::make_unique<TunnelManager>(tunnelsStore(), std::move(environment));
    });
}

// Hands out the allocator of the TLS proxy manager instead of keeping one in Made, so that callers
// and the proxies draw their local ports from the same place.
LocalPortAllocator &AppServices::localPorts()
{
    return OBRETLSProxyManager::shared().ports;
}

ConnectivityRegistry &AppServices::connectivity()
{
    return made(m->connectivity, [this] {
        auto registry = std::make_unique<ConnectivityRegistry>();
        // Filled before it is handed out, so the first caller already finds the saved tunnels.
        // This also creates the tunnel store and manager if they do not exist yet.
        addSavedTunnels(*registry, tunnelsStore(), tunnelManager());
        return registry;
    });
}

RunbookChangeCoordinator &AppServices::runbookChanges()
{
    return made(m->runbookChanges, [this] {
        RunbookChangeCoordinator::Options options;
        options.registry = &runbookRuns();
        // Looks the project up at each call instead of keeping a copy, so the coordinator gets
        // what the project store holds at that moment.
        options.findProject = [this](const QUuid &id) { return runbookProjects().project(id); };
        return std::make_unique<RunbookChangeCoordinator>(std::move(options));
    });
}

RunbookExecutionRegistry &AppServices::runbookRuns()
{
    return made(m->runbookRuns, [this] {
        RunbookExecutionRegistry::Options options;
        options.drivers = &runbookDrivers();
        // Runs read their secrets through the program's Vault settings.
        options.vault = [this] { return vault(); };
        return std::make_unique<RunbookExecutionRegistry>(std::move(options));
    });
}

RunbookDriverRegistry &AppServices::runbookDrivers()
{
    return made(m->runbookDrivers, [] { return std::make_unique<RunbookDriverRegistry>(); });
}

RunbookProjectStore &AppServices::runbookProjects()
{
    return made(m->runbookProjects, [] { return RunbookProjectStore::makeProgramStore(); });
}

RunbookStore &AppServices::runbookStore()
{
    return made(m->runbookStore, [] { return std::make_unique<RunbookStore>(RunbookStore::defaultPath()); });
}

// The first-generation runbooks run their commands over ssh and record them in the audit log.
RunbookExecutor &AppServices::runbookExecutor()
{
    return made(m->runbookExecutor, [this] {
        return std::make_unique<RunbookExecutor>(runbookStore(), std::make_shared<RunbookSSHCommandTransport>(),
                                                 &AuditLogStore::shared());
    });
}

RunbookWorkspaceState &AppServices::runbookWorkspace()
{
    return made(m->runbookWorkspace,
                [] { return std::make_unique<RunbookWorkspaceState>(RunbookWorkspaceState::defaultDraftsPath()); });
}

RunbookDrawerLayoutState &AppServices::runbookDrawerLayout()
{
    return made(m->runbookDrawerLayout, [] { return std::make_unique<RunbookDrawerLayoutState>(); });
}

// Saved passwords in the keychain, behind the local authentication.
KeychainCredentialStore &AppServices::credentials()
{
    return made(m->credentials, [] {
        return std::make_unique<KeychainCredentialStore>(Keychain::shared(), UserDefaults::standard(),
                                                         LocalAuthenticator::shared());
    });
}

// The first-generation runbooks' scheduler: their store and executor, the saved tunnels; the
// sessions come from the window.
RunbookScheduler &AppServices::runbookScheduler()
{
    return made(m->runbookScheduler, [this] {
        RunbookScheduler::Hooks hooks;
        // The capture runs runbookExecutor() now, while the scheduler is being made, and keeps a
        // reference to the result. Runs started through this hook are marked with the schedule
        // trigger, which tells them apart from other runs by the same executor.
        hooks.startRun = [&executor = runbookExecutor()](const Runbook &runbook, const RunbookExecutionTarget &target,
                                                         const QMap<QString, QString> &parameters) {
            return executor.run(runbook, target, parameters, RunbookTrigger::schedule);
        };
        // The store is captured by reference and read at each call, so tunnels saved after the
        // scheduler was made are included.
        hooks.tunnels = [&tunnels = tunnelsStore()] { return tunnels.tunnels(); };
        return std::make_unique<RunbookScheduler>(runbookStore(), std::move(hooks));
    });
}

HostInventoryService &AppServices::hostInventory()
{
    return made(m->hostInventory, [] {
        return std::make_unique<HostInventoryService>(AppPaths::dataFile(QStringLiteral("inventory_cache.json")));
    });
}

HostMetricsService &AppServices::hostMetrics()
{
    return made(m->hostMetrics, [] { return std::make_unique<HostMetricsService>(HostProbeEnvironment{}); });
}

SessionFingerprintService &AppServices::fingerprints()
{
    return made(m->fingerprints, [] { return std::make_unique<SessionFingerprintService>(); });
}

MonitoringThresholdStore &AppServices::thresholds()
{
    return made(m->thresholds, [] { return std::make_unique<MonitoringThresholdStore>(UserDefaults::standard()); });
}

SessionStatusEngine &AppServices::sessionStatus()
{
    return made(m->sessionStatus, [this] { return std::make_unique<SessionStatusEngine>(hostInventory()); });
}

TunnelPresetStore &AppServices::tunnelPresets()
{
    return made(m->tunnelPresets, [] { return std::make_unique<TunnelPresetStore>(TunnelPresetStore::defaultPath()); });
}

RDPSessionManager &AppServices::rdpSessions()
{
    // Live engines, the program's audit log and "rdp_trusted_certs.json".
    return made(m->rdpSessions, [] {
        return std::make_unique<RDPSessionManager>(
            RDPSessionManager::Options{{}, nullptr, RDPTrustStore::defaultFileURL()});
    });
}

// Sends the state of each RDP session to the status engine. bundle() calls this every time, but
// the flag lets only the first call install the sink. Both services are created here if needed.
void AppServices::followRDPSessions()
{
    if (m->followingRDPSessions)
        return;
    m->followingRDPSessions = true;
    rdpSessions().setStatusSink([&engine = sessionStatus()](const QUuid &sessionId,
                                                            std::optional<ClusterConnectionVisualState> state) {
        // A session without a state is removed from the engine, so no old status is left behind
        // for it.
        if (state)
            engine.setStatus(*state, sessionId, SessionStatusSource::rdp);
        else
            engine.removeStatus(sessionId);
    });
}

MonacoHostStore &AppServices::editorHosts()
{
    return made(m->editorHosts, [] { return std::make_unique<MonacoHostStore>(); });
}

YAMLDocumentCache &AppServices::yamlDocuments()
{
    return made(m->yamlDocuments, [] { return std::make_unique<YAMLDocumentCache>(); });
}

KubernetesWebUIService &AppServices::webUIService()
{
    return made(m->webUIService, [] { return std::make_unique<KubernetesWebUIService>(); });
}

// Fills two slots in one go, which is why made() is not used. The list has to exist before the
// feed, which takes a reference to it, and only the list is tested later, so the two must always
// be made together.
KubernetesIssueList &AppServices::kubernetesIssues()
{
    if (!m->kubernetesIssues) {
        m->kubernetesIssues = std::make_unique<KubernetesIssueList>();
        m->kubernetesIssueFeed = std::make_unique<K8sIssueFeed>(kubernetesStore(), *m->kubernetesIssues);
    }
    return *m->kubernetesIssues;
}

K8sColumnLayouts &AppServices::kubernetesColumns()
{
    return made(m->kubernetesColumns, [] { return std::make_unique<K8sColumnLayouts>(UserDefaults::standard()); });
}

KubernetesMetricsEngine &AppServices::kubernetesMetrics()
{
    return made(m->kubernetesMetrics, [this] { return std::make_unique<KubernetesMetricsEngine>(kubernetesStore()); });
}

// Counts the cluster tables' work and writes its lines to standard output; OBRE_K8S_PERF=0
// silences it.
K8sPerfMonitor &AppServices::kubernetesPerf()
{
    return made(m->kubernetesPerf, [] {
        auto monitor = std::make_unique<K8sPerfMonitor>();
        // An unset variable reads as an empty string, which differs from "0", so the monitor is on
        // by default. Only the exact text "0" turns it off: "false" or "00" leave it on.
        monitor->setEnabled(qEnvironmentVariable("OBRE_K8S_PERF") != u"0");
        return monitor;
    });
}

KubernetesPortForwardManager &AppServices::kubernetesPortForwards()
{
    return made(m->kubernetesPortForwards, [this] {
        // Starts from the program's usual environment and adds only the policy of the production
        // gate, the same object that the tunnel manager uses.
        KubernetesPortForwardManager::Environment environment = KubernetesPortForwardManager::programEnvironment();
        environment.prodGate.policy = &securityPolicy();
        return std::make_unique<KubernetesPortForwardManager>(kubernetesStore(), std::move(environment));
    });
}

SecurityPolicy &AppServices::securityPolicy()
{
    return made(m->securityPolicy, [] { return std::make_unique<SecurityPolicy>(UserDefaults::standard()); });
}

SIEMSettings &AppServices::siemSettings()
{
    return made(m->siemSettings,
                [] { return std::make_unique<SIEMSettings>(UserDefaults::standard(), SyslogExporter::shared()); });
}

ReachabilityCoordinator &AppServices::reachability()
{
    return made(m->reachability, [] { return ReachabilityCoordinator::makeForSystem(); });
}

VaultSettings &AppServices::vaultSettings()
{
    return made(m->vaultSettings, [] { return std::make_unique<VaultSettings>(UserDefaults::standard(), VaultKeychain()); });
}

// Returns a small context by value, built anew at each call, but its pointers lead to the shared
// objects. The first call creates the Vault settings. A context must not be used after AppServices
// has ended, because the settings end with it.
VaultContext AppServices::vault()
{
    return VaultContext{&vaultSettings(), &AuditLogStore::shared(), VaultClient::sharedNetwork()};
}

const DiagnosticsSources &AppServices::diagnostics()
{
    return made(m->diagnostics, [this] {
        // The values are matched to the fields by position, so their order here must follow the
        // declaration of DiagnosticsSources.
        return std::make_unique<DiagnosticsSources>(DiagnosticsSources{
            &hostMetrics(),
            &thresholds(),
            &tunnelsStore(),
            &tunnelManager(),
            &reachability(),
            [this] { return kubernetesStore().portForwards(); },
            [&access = prodAccess()] { return access.isProdUnlocked(); },
            [&rdp = rdpSessions()] { return liveRDPSessions(rdp); },
            &hostInventory(),
        });
    });
}

ShellPrompts &AppServices::shellPrompts()
{
    return made(m->shellPrompts, [] { return std::make_unique<ShellPrompts>(); });
}

TerminalPreferences &AppServices::terminalPreferences()
{
    return made(m->terminalPreferences, [] { return std::make_unique<TerminalPreferences>(UserDefaults::standard()); });
}

TerminalLaunchConfig &AppServices::terminalLaunch()
{
    // The configuration is completed before it is returned, so no caller sees it with some
    // pointers still null. It owns none of the services it points to, and fetches the Vault
    // context anew at each use.
    return made(m->terminalLaunch, [this] {
        auto config = std::make_unique<TerminalLaunchConfig>();
        config->reachability = &reachability();
        config->prompts = &shellPrompts();
        config->preferences = &terminalPreferences();
        config->vault = [this] { return vault(); };
        config->policy = &securityPolicy();
        return config;
    });
}

InteractiveSSHRegistry &AppServices::interactiveSSH()
{
    return made(m->interactiveSSH, [this] { return makeInteractiveSSHRegistry(terminalLaunch()); });
}

// Creates nearly every service on the first call, including the cluster store with its queued
// connections, so that call does most of the start-up work. The result holds plain pointers and a
// function that captures this, so it must not be used after AppServices has ended.
AppStateServices AppServices::bundle()
{
    AppStateServices services;
    services.tunnelsStore = &tunnelsStore();
    services.tunnelManager = &tunnelManager();
    // The same object as tunnelManager, offered a second time through the field for tunnel states.
    services.tunnelStates = &tunnelManager();
    services.tunnelPresets = &tunnelPresets();
    services.connectivity = &connectivity();
    services.kubernetesStore = &kubernetesStore();
    services.rdpSessions = &rdpSessions();
    services.editorHosts = &editorHosts();
    services.yamlDocuments = &yamlDocuments();
    services.webUIService = &webUIService();
    services.tlsProxies = &OBRETLSProxyManager::shared();
    services.notifications = &NotificationCenter::shared();
    services.mainQueue = &MainQueue::system();
    services.audit = &AuditLogStore::shared();
    services.fingerprints = &fingerprints();
    services.hostInventory = &hostInventory();
    services.hostMetrics = &hostMetrics();
    // Made in place from its slot, so later bundles get the same service instead of one for each
    // window.
    services.drilldowns =
        &made(m->drilldowns, [] { return std::make_unique<DashboardDrilldownService>(HostProbeEnvironment{}); });
    services.prodAccess = &prodAccess();
    services.securityPolicy = &securityPolicy();
    services.diagnostics = &diagnostics();
    services.healthChecks = &made(m->healthChecks, [this] { return std::make_unique<HealthCheckService>(diagnostics()); });
    services.thresholds = &thresholds();
    services.monitoringRefresh = &made(m->monitoringRefresh, [this] {
        return std::make_unique<MonitoringRefreshCoordinator>(MonitoringRefreshCoordinator::Environment{
            MonitoringRefreshCoordinator::probesOf(hostMetrics()), nullptr, {}});
    });
    services.trustedCertificates = &TrustedCertificateStore::shared();
    services.purgeLegacySSHPasswords = &obre::purgeLegacySSHPasswords;
    services.logger = &AppLogger::shared();
    services.perfTrace = &SidebarPerfTrace::shared();
    services.shellPrompts = &shellPrompts();
    services.recentValues = &recentValues();
    services.terminalPreferences = &terminalPreferences();
    services.terminalLaunch = &terminalLaunch();
    services.credentials = &credentials();
    services.reachability = &reachability();
    services.sessionStatus = &sessionStatus();
    // Handed over as a function, so taking a bundle does not itself create the Vault settings.
    services.vault = [this] { return vault(); };
    // RDP sessions report their connection to the status dots from the first window on.
    followRDPSessions();
    services.runbookProjects = &runbookProjects();
    services.pinnedRunbooks =
        &made(m->runbookPins, [this] { return std::make_unique<RunbookPins>(runbookProjects()); });
    services.runbookRuns = &runbookRuns();
    services.builtInRunbooks = &runbookStore();
    services.builtInRunbookExecutor = &runbookExecutor();
    services.runbookChanges = &runbookChanges();
    services.interactiveSSH = &interactiveSSH();
    services.runbookScheduler = &runbookScheduler();
    services.runbookWorkspace = &runbookWorkspace();
    services.runbookDrawerLayout = &runbookDrawerLayout();
    services.kubernetesIssues = &kubernetesIssues();
    services.kubernetesPortForwards = &kubernetesPortForwards();
    // Belongs to the cluster store and lives only as long as that does.
    services.kubernetesDiagnostics = &kubernetesStore().diagnostics();
    services.kubernetesDebugLog = &K8sDebugLog::shared();
    services.kubernetesPerf = &kubernetesPerf();
    services.kubernetesMetrics = &kubernetesMetrics();
    // The program makes its Prometheus engine as a child of the metrics engine it feeds.
    services.kubernetesPrometheus = kubernetesMetrics().findChild<PrometheusEngine *>();
    services.kubernetesColumns = &kubernetesColumns();
    return services;
}

} // namespace obre
