#include "InventoryFixture.h"
#include "TestRegistry.h"

#include "appstate/AppServices.h"
#include "terminal/ReachabilityCoordinator.h"
#include "security/VaultClient.h"
#include "terminal/TerminalLauncher.h"
#include "model/TunnelsStore.h"
#include "monitoring/health/DiagnosticsSources.h"
#include "monitoring/SessionStatusEngine.h"
#include "tunnels/ConnectivityRegistry.h"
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
        QCOMPARE(sources.tunnelManager, &first.tunnelManager());
        QCOMPARE(sources.thresholds, &first.thresholds());
        QCOMPARE(sources.inventory, &first.hostInventory());
        QVERIFY(sources.isProdUnlocked());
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
};

OBRE_TEST(AppServicesTest)
#include "AppServicesTest.moc"
