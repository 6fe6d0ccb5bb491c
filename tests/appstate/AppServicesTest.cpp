#include "InventoryFixture.h"
#include "TestRegistry.h"

#include "DiagnosticCapture.h"
#include "appstate/AppServices.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/store/KubernetesStore.h"
#include "terminal/ReachabilityCoordinator.h"
#include "security/VaultClient.h"
#include "terminal/TerminalLauncher.h"
#include "model/TunnelsStore.h"
#include "monitoring/health/DiagnosticsSources.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "monitoring/SessionStatusEngine.h"
#include "model/ConnectivityRegistry.h"
#include "rdp/RDPSessionManager.h"
#include "tunnels/TunnelManager.h"

#include <QtTest>

using namespace obre;
using namespace obre::test;

// The program's services as main() makes them: each once per root, over that root's own peers,
// so two roots live side by side without touching each other.
class AppServicesTest : public QObject {
    Q_OBJECT

private slots:
    void eachRootMakesItsServicesOnceOverItsOwnPeers()
    {
        AppServices first;
        AppServices second;
        QCOMPARE(&first.tunnelsStore(), &first.tunnelsStore());
        QVERIFY(&first.tunnelsStore() != &second.tunnelsStore());
        QVERIFY(&first.connectivity() != &second.connectivity());

        // The forwards' registry lists the saved tunnels of its own root only.
        first.tunnelsStore().setTunnels({tunnelTo(QStringLiteral("db"), std::nullopt)});
        first.connectivity().wireUp();
        second.connectivity().wireUp();
        QCOMPARE(first.connectivity().unified().size(), 1);
        QCOMPARE(first.connectivity().unified().first().label, QStringLiteral("db"));
        QVERIFY(second.connectivity().unified().isEmpty());

        // The detectors read the same root's tunnels, manager and thresholds.
        const DiagnosticsSources &sources = first.diagnostics();
        QCOMPARE(sources.tunnels, &first.tunnelsStore());
        QCOMPARE(sources.tunnelStates, static_cast<const TunnelStates *>(&first.tunnelManager()));
        QCOMPARE(sources.thresholds, &first.thresholds());
        QCOMPARE(sources.inventory, &first.hostInventory());
        QVERIFY(sources.isProdUnlocked());
    }

    // Each root reads the saved clusters into a store of its own; the cluster services it makes
    // follow that store, and a cluster's live state in one is not seen by the other.
    void eachRootHasItsOwnClusters()
    {
        AppServices first;
        AppServices second;
        KubernetesStore &clusters = first.kubernetesStore();
        QCOMPARE(&first.kubernetesStore(), &clusters);
        QVERIFY(&second.kubernetesStore() != &clusters);
        QCOMPARE(&first.kubernetesMetrics().store(), &clusters);
        QCOMPARE(&second.kubernetesMetrics().store(), &second.kubernetesStore());

        const QUuid id = QUuid::createUuid();
        clusters.updateState(id, [](KubernetesClusterRuntimeState &) {});
        QVERIFY(clusters.hasState(id));
        QVERIFY(!second.kubernetesStore().hasState(id));

        const AppStateServices bundle = first.bundle();
        QCOMPARE(bundle.kubernetesStore, &clusters);
        QCOMPARE(bundle.kubernetesDiagnostics, &clusters.diagnostics());
    }

    // The second-generation runbooks' services: one set per root, each over its own peers.
    void eachRootHasItsOwnRunbookServices()
    {
        AppServices first;
        AppServices second;
        QCOMPARE(&first.runbookChanges(), &first.runbookChanges());
        QVERIFY(&first.runbookChanges() != &second.runbookChanges());
        QCOMPARE(&first.runbookProjects(), &first.runbookProjects());
        QVERIFY(&first.runbookProjects() != &second.runbookProjects());
        QCOMPARE(&first.runbookRuns(), &first.runbookRuns());
        QVERIFY(&first.runbookRuns() != &second.runbookRuns());

        // A driver an area adds to one root's registry serves that root's runs only.
        using Kind = RunbookResolvedTarget::Kind;
        QVERIFY(!first.runbookDrivers().serves(RunbookRuntime::kubectl, Kind::kubernetesCluster));
        first.runbookDrivers().setDriver(RunbookRuntime::kubectl, Kind::kubernetesCluster, [] { return nullptr; });
        QVERIFY(first.runbookDrivers().serves(RunbookRuntime::kubectl, Kind::kubernetesCluster));
        QVERIFY(!second.runbookDrivers().serves(RunbookRuntime::kubectl, Kind::kubernetesCluster));

        const AppStateServices bundle = first.bundle();
        QCOMPARE(bundle.runbookChanges, &first.runbookChanges());
        QCOMPARE(bundle.runbookProjects, &first.runbookProjects());
        QCOMPARE(bundle.runbookRuns, &first.runbookRuns());
    }

    // The program's cluster performance monitor writes its summary by itself, on its own
    // quarter-second tick, once something was counted; OBRE_K8S_PERF=0 keeps it quiet.
    void theProgramsPerfMonitorWritesItsSummary()
    {
        qunsetenv("OBRE_K8S_PERF");
        QStringList lines;
        TaggedLineCapture capture(u"PODS-PERF", lines);
        AppServices services;
        K8sPerfMonitor &perf = services.kubernetesPerf();
        QVERIFY(perf.isEnabled());
        perf.rowBodyEvals = 2;
        perf.visibleRowIds = {QStringLiteral("a"), QStringLiteral("b")};
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1, 10000);
        QVERIFY2(lines.first().startsWith(QStringLiteral("[PODS-PERF] sidebarVisible=\u2014 ")), qPrintable(lines.first()));
        QVERIFY(lines.first().contains(QStringLiteral(" visibleRows=2 ")));
        QVERIFY(lines.first().endsWith(QStringLiteral(" bodyRebuildCount=2 columnLayoutPasses=0")));
        QCOMPARE(perf.rowBodyEvals, 0);

        qputenv("OBRE_K8S_PERF", "0");
        AppServices quiet;
        QVERIFY(!quiet.kubernetesPerf().isEnabled());
        qunsetenv("OBRE_K8S_PERF");
    }

    // The window's bundle names the root's own services, not a second set.
    void theWindowsBundleIsTheRootsServices()
    {
        AppServices services;
        const AppStateServices bundle = services.bundle();
        QCOMPARE(bundle.tunnelsStore, &services.tunnelsStore());
        QCOMPARE(bundle.tunnelManager, &services.tunnelManager());
        QCOMPARE(bundle.connectivity, &services.connectivity());
        QCOMPARE(bundle.sessionStatus, &services.sessionStatus());
        QCOMPARE(bundle.rdpSessions, &services.rdpSessions());
        QCOMPARE(bundle.prodAccess, &services.prodAccess());
        QCOMPARE(bundle.diagnostics, &services.diagnostics());
        QCOMPARE(bundle.runbookScheduler, &services.runbookScheduler());
        QCOMPARE(bundle.credentials, &services.credentials());
        QCOMPARE(bundle.kubernetesPortForwards, &services.kubernetesPortForwards());
        // What a host's Runbooks tab offers under BUILT-IN, and what runs them.
        QCOMPARE(bundle.builtInRunbooks, &services.runbookStore());
        QCOMPARE(bundle.builtInRunbookExecutor, &services.runbookExecutor());
        QVERIFY(!bundle.kubernetesInspector); // the window's own, added by its module
    }

    // An RDP tab's engine shows on its session's status dot from the first window on; closing
    // the tab takes that dot away again.
    void rdpEnginesReachTheStatusDots()
    {
        AppServices services;
        services.bundle();
        Session session;
        session.type = SessionType::rdp;
        session.host = "127.0.0.1";
        const QUuid tab = QUuid::createUuid();
        services.rdpSessions().engine(tab, session, 1);
        QCOMPARE(services.sessionStatus().liveStatus(session.id), std::optional(ClusterConnectionVisualState::unknown));
        services.rdpSessions().closeSession(tab);
        QCOMPARE(services.sessionStatus().liveStatus(session.id), std::nullopt);
    }

    // What the terminals work with is each root's own: a terminal one root's runbook steps
    // share is not another root's.
    void terminalServicesAreEachRootsOwn()
    {
        AppServices first;
        AppServices second;
        QCOMPARE(&first.interactiveSSH(), &first.interactiveSSH());
        QVERIFY(&first.interactiveSSH() != &second.interactiveSSH());
        QVERIFY(&first.terminalLaunch() != &second.terminalLaunch());
        QCOMPARE(first.bundle().terminalLaunch, &first.terminalLaunch());
        QVERIFY(&first.reachability() != &second.reachability());
        QCOMPARE(first.terminalLaunch().reachability, &first.reachability());
        QCOMPARE(first.diagnostics().reachability, &first.reachability());
        QCOMPARE(first.bundle().reachability, &first.reachability());
        QVERIFY(&first.shellPrompts() != &second.shellPrompts());
        QCOMPARE(first.terminalLaunch().prompts, &first.shellPrompts());
        QCOMPARE(first.bundle().shellPrompts, &first.shellPrompts());
        QVERIFY(&first.terminalPreferences() != &second.terminalPreferences());
        QCOMPARE(first.terminalLaunch().preferences, &first.terminalPreferences());
        QCOMPARE(first.bundle().terminalPreferences, &first.terminalPreferences());
        QVERIFY(&first.vaultSettings() != &second.vaultSettings());
        QCOMPARE(first.vault().settings, &first.vaultSettings());
        QCOMPARE(first.terminalLaunch().vault().settings, &first.vaultSettings());
        QCOMPARE(first.bundle().vault().settings, &first.vaultSettings());
        QCOMPARE(first.bundle().interactiveSSH, &first.interactiveSSH());
    }
    // The PROD gates, key-only logins and host-trust checks read the policy their root hands
    // them, never another root's.
    void securityPolicyIsEachRootsOwn()
    {
        AppServices first;
        AppServices second;
        QCOMPARE(&first.securityPolicy(), &first.securityPolicy());
        QVERIFY(&first.securityPolicy() != &second.securityPolicy());
        QCOMPARE(first.bundle().securityPolicy, &first.securityPolicy());
        QCOMPARE(first.terminalLaunch().policy, &first.securityPolicy());
        QCOMPARE(second.terminalLaunch().policy, &second.securityPolicy());
    }
};

OBRE_TEST(AppServicesTest)
#include "AppServicesTest.moc"
