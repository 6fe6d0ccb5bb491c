#include "app/AppInfo.h"
#include "app/ui/AppPalette.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ProductMark.h"
#include "app/ui/chrome/UpdateNotices.h"
#include "app/update/Updater.h"
#include "appstate/AppState.h"
#include "appstate/RunbookHealthChecks.h"
#include "runbooks/legacy/RunbookExecutor.h"
#include "appstate/AppStateServices.h"
#include "core/Diagnostics.h"
#include "files/editor/MonacoHostStore.h"
#include "kubernetes/workspace/ConfigMapInspectorState.h"
#include "terminal/TerminalLauncher.h"
#include "files/editor/ui/EditorWebView.h"
#include "files/editor/ui/MonacoHost.h"
#include "files/local/FolderSizeService.h"
#include "app/AutomationChangeHandOff.h"
#include "automation/AutomationOperationStore.h"
#include "automation/KubectlStepDriver.h"
#include "platform/AppPaths.h"
#include "identity/IdentityState.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/drivers/TerminalRunbookDriver.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/workbench/RunbookTargetEntries.h"
#include "identity/SharedInventoryState.h"
#include "identity/ui/SystemBrowser.h"
#include "helm/catalog/HelmCatalogService.h"
#include "helm/docs/HelmChartDocumentationService.h"
#include "helm/install/HelmInstallService.h"
#include "helm/releases/HelmReleaseService.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/metrics/PrometheusEngine.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/webui/access/KubernetesWebUISessions.h"
#include "kubernetes/ui/ExecPluginConfirmation.h"
#include "kubernetes/ui/HelmIconCache.h"
#include "kubernetes/ui/K8sRowMenuView.h"
#include "kubernetes/workspace/K8sDrawerLayout.h"
#include "kubernetes/workspace/K8sTablePositions.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "kubernetes/workspace/KubernetesCRDEngine.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "model/TunnelsStore.h"
#include "tunnels/OrphanedForwards.h"
#include "logging/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "issues/IssueFeeds.h"
#include "issues/IssuesStore.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "logging/ConsoleDiagnostics.h"
#include "model/ProdAccessState.h"
#include "monitoring/health/DiagnosticsDetector.h"
#include "logging/SIEMKeychain.h"
#include "logging/SIEMSettings.h"
#include "logging/SyslogExporter.h"
#include "model/LegacyMigration.h"
#include "platform/LocalAuthenticator.h"
#include "platform/SingleInstance.h"
#include "platform/UnixSignalWatcher.h"
#include "platform/UserDefaults.h"
#include "platform/ui/LocalAuthDialog.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/WheelFocusGuard.h"
#include "security/HostTrustManager.h"
#include "security/KeychainCredentialStore.h"
#include "security/SecurityPolicy.h"
#include "security/VaultClient.h"
#include "security/VaultSettings.h"
#include "security/ui/HostTrustAlertPresenter.h"
#include "terminal/SSHControlMasters.h"
#include "terminal/TerminalFonts.h"
#include "terminal/TerminalPreferences.h"
#include "tunnels/ConnectivityRegistry.h"
#include "tunnels/TunnelManager.h"
#include "web/ProxyDiagnosticsLog.h"
#include "web/TrustedCertificateStore.h"
#include "web/ui/LoopbackTrustEnding.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QThreadPool>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <execinfo.h>
#include <typeinfo>
#include <unistd.h>

namespace {

// Runbook changes are opened and approved as the signed-in identity, with its role in the
// organisation; nobody signed in: as this computer's user.
std::optional<obre::RunbookReviewer> runbookReviewer(const obre::OBREIdentityState &identity)
{
    const obre::OBREIdentitySession *session = identity.session();
    if (!session)
        return std::nullopt;
    obre::RunbookReviewer reviewer;
    reviewer.person.macUsername = session->user.email;
    if (!session->user.displayName.isEmpty())
        reviewer.person.displayName = session->user.displayName;
    reviewer.person.email = session->user.email;
    if (const auto role = session->role())
        reviewer.role = obre::toRaw(*role);
    return reviewer;
}

// Sign-in callbacks ("obre://auth/callback?…") arrive as arguments, of this start or of a
// later one handed over by the single instance.
void routeCallbacks(obre::OBREIdentityState &identity, const QStringList &arguments)
{
    for (const QString &argument : arguments)
        if (argument.startsWith(QLatin1String("obre:"), Qt::CaseInsensitive))
            identity.handleCallbackURL(QUrl(argument, QUrl::StrictMode));
}

// A tunnel about to listen on an address other machines can reach is started only when the
// user agrees; asked once per tunnel and address in a run.
QCoro::Task<bool> confirmNetworkExposure(QString label, QString bindAddress)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Start Tunnel Reachable from the Network?"),
                    QStringLiteral("Tunnel '%1' will listen on %2. Other machines on the network will be able to "
                                   "connect to it.")
                        .arg(label, bindAddress),
                    QMessageBox::Cancel, QApplication::activeWindow());
    QPushButton *start = box.addButton(QStringLiteral("Start Tunnel"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    const bool agreed = box.clickedButton() == start;
    co_return agreed;
}

// A direct-target tunnel to a host that is no saved session starts only once the user has
// said which environment the host belongs to (PROD then passes the PROD gate).
QCoro::Task<std::optional<obre::EnvironmentID>> askDirectTargetEnvironment(QString label, QString host)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Which Environment Is %1 In?").arg(host),
                    QStringLiteral("Tunnel '%1' connects to %2, which is not a saved session. Choose its environment; "
                                   "PROD tunnels need PROD authentication.")
                        .arg(label, host),
                    QMessageBox::Cancel, QApplication::activeWindow());
    QHash<QAbstractButton *, obre::EnvironmentID> choices;
    for (const obre::EnvironmentID environment : obre::allEnvironments)
        choices.insert(box.addButton(obre::environments.displayName(environment), QMessageBox::AcceptRole),
                       environment);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    const auto chosen = choices.constFind(box.clickedButton());
    const std::optional<obre::EnvironmentID> result =
        chosen == choices.constEnd() ? std::nullopt : std::optional<obre::EnvironmentID>(*chosen);
    co_return result;
}

// The password of a tunnel's own login, when the server refused every key and no terminal to
// the host is open; it goes to ssh through askpass and is not kept.
QCoro::Task<std::optional<QString>> askTunnelPassword(QString label, QString destination)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Password for Tunnel '%1'").arg(label));
    dialog.setLabelText(QStringLiteral("The server did not accept your SSH keys. Password for %1:").arg(destination));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(QStringLiteral("Connect"));
    const bool given = dialog.exec() == QDialog::Accepted && !dialog.textValue().isEmpty();
    const std::optional<QString> password = given ? std::optional<QString>(dialog.textValue()) : std::nullopt;
    co_return password;
}

// The last word of an exception nobody caught: its type, text and call stack, on standard
// output and in the console log, before the process ends as the runtime demands.
[[noreturn]] void logUncaughtException()
{
    QString name = QStringLiteral("unknown");
    QString reasonText;
    const QString *reason = nullptr;
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &error) {
            name = QString::fromLatin1(typeid(error).name());
            reasonText = QString::fromLocal8Bit(error.what());
            reason = &reasonText;
        } catch (...) {
        }
    }
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    QStringList stack;
    if (char **symbols = ::backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            stack << QString::fromLocal8Bit(symbols[i]);
        std::free(symbols);
    }
    const QString line = obre::uncaughtExceptionLine(name, reason, QStringLiteral("{}"), stack);
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
    obre::AppLogger::shared().error(line, obre::LogSource::security);
    std::abort();
}

// What the Settings window works on: the application's own services.
obre::SettingsWindow::Services settingsServices()
{
    static obre::SIEMKeychain siemKeychain;
    return {&obre::SecurityPolicy::shared(),     &obre::KeychainCredentialStore::shared(),
            &obre::UserDefaults::standard(),     &obre::AuditLogStore::shared(),
            &obre::AppLogger::shared(),          &obre::SIEMSettings::shared(),
            &obre::SyslogExporter::shared(),     &siemKeychain,
            &obre::VaultSettings::shared(),      obre::VaultClient::sharedNetwork(),
            &obre::TerminalPreferences::shared()};
}

} // namespace

int main(int argc, char **argv)
{
    // WebEngine's sandbox cannot run as root; anyone else keeps it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    obre::EditorWebView::prepareEngine();

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("OBRE"));
    app.setApplicationVersion(obre::appShortVersion());
    app.setDesktopFileName(QStringLiteral("obre"));

    obre::SingleInstance instance;
    switch (instance.start(app.arguments().mid(1))) {
    case obre::SingleInstance::Role::Primary:
        break;
    case obre::SingleInstance::Role::Forwarded:
        return 0;
    case obre::SingleInstance::Role::Failed:
        std::fprintf(stderr, "obre: %s\n", qPrintable(instance.errorText()));
        return 1;
    }

    obre::UnixSignalWatcher quitSignals({SIGINT, SIGTERM});
    QObject::connect(&quitSignals, &obre::UnixSignalWatcher::received, &app, [](int signal) {
        obre::diagnostic(u"App", QStringLiteral("Quitting on signal %1").arg(signal));
        QApplication::quit();
    });

    // Start-up, in order: the console's share of the diagnostic lines, the data of the earlier
    // product names (once per user), the identity state (which restores the stored session),
    // the last-chance exception logger.
    obre::installConsoleDiagnostics();
    obre::runLegacyProductMigration();
    obre::registerTerminalFonts();
    obre::Symbols::registerIconResource();
    obre::installSystemBrowser();
    obre::AppPalette::apply(app);
    obre::WheelFocusGuard::install();
    app.setWindowIcon(obre::productIcon());
    obre::OBREIdentityState identity;
    // What the organisation shares; it reads the backend whenever a sign-in completes.
    obre::SharedInventoryState sharedInventory(identity);
    obre::SharedInventoryState::setShared(&sharedInventory);
    obre::RunbookChangeCoordinator::shared().setReviewerSource([&identity] { return runbookReviewer(identity); });
    // Changes an earlier launch left open can be moved on.
    obre::RunbookChangeCoordinator::shared().restoreOpenChanges();
    // A kubeconfig's credential plug-in runs only after the user has seen it and allowed it;
    // a deleted cluster's port forwards stop with it.
    {
        obre::KubernetesStore::Environment kubernetes;
        kubernetes.confirmExecPlugin = obre::confirmExecPlugin;
        kubernetes.stopPortForwards = [](const QList<QUuid> &ids) {
            obre::KubernetesPortForwardManager::shared().stopForwards(ids);
        };
        obre::KubernetesStore::shared().setEnvironment(std::move(kubernetes));
    }
    obre::ProxyDiagnosticsLog::followDefaults(obre::UserDefaults::standard());
    // The usage figures follow every cluster the store connects (the metrics engine first); the
    // Prometheus engine lives as long as the metrics engine it feeds.
    new obre::PrometheusEngine(obre::KubernetesStore::shared(), obre::KubernetesMetricsEngine::shared(),
                               &obre::KubernetesMetricsEngine::shared());
    // Every forward of every engine in one list, for the tunnel views and the activity rail.
    {
        obre::ConnectivityRegistry &registry = obre::ConnectivityRegistry::shared();
        obre::KubernetesPortForwardManager &forwards = obre::KubernetesPortForwardManager::shared();
        registry.addSource([&forwards] { return forwards.unifiedTunnels(); });
        registry.watch(&obre::KubernetesStore::shared(), &obre::KubernetesStore::portForwardsChanged);
        registry.watch(&forwards, &obre::KubernetesPortForwardManager::changed);
        // A certificate trusted on a forward's loopback port is trusted only while that forward runs.
        new obre::LoopbackTrustEnding(registry, obre::TrustedCertificateStore::shared(), &app);
        obre::TunnelManager::Environment tunnels;
        tunnels.confirmNetworkExposure = confirmNetworkExposure;
        tunnels.askDirectTargetEnvironment = askDirectTargetEnvironment;
        tunnels.askPassword = askTunnelPassword;
        obre::TunnelManager::shared().setEnvironment(std::move(tunnels));
        // A killed earlier run may have left an ssh holding a saved tunnel's port.
        QList<int> tunnelPorts;
        for (const obre::TunnelConfig &tunnel : obre::TunnelsStore::shared().tunnels())
            if (tunnel.type != obre::TunnelForwardingType::remote)
                tunnelPorts << obre::portFromText(tunnel.localPort);
        QThreadPool::globalInstance()->start([tunnelPorts] { obre::endOrphanedForwardHolders(tunnelPorts); });
    }
    std::set_terminate(&logUncaughtException);

    obre::LocalAuthenticator::setShared(std::make_unique<obre::PasswordAuthenticator>());
    obre::HostTrustManager::setPresenter(new obre::HostTrustAlertPresenter);

    // The runbooks' shared per-login terminals are real shells from here on; the window's
    // services take the installed registry.
    obre::installInteractiveSSHRegistry();
    // The steps of a run share one ssh login per host.
    {
        obre::BashSSHDriver::Options ssh = obre::RunbookDriverRegistry::shared().sshOptions();
        ssh.enableControlMaster = true;
        obre::RunbookDriverRegistry::shared().setSSHOptions(std::move(ssh));
    }
    // Bash steps on a host whose terminal the operator has open run in that terminal.
    obre::TerminalRunbookDriver::install(obre::RunbookDriverRegistry::shared());
    obre::AppStateServices services = obre::AppStateServices::shared();
    // Destructive cluster actions ask the user (typed on STAGING and PROD) before they run;
    // the workspaces' operations toast lists every action while it runs.
    obre::K8sOperations kubernetesOperations;
    obre::KubernetesActionService::Environment actions;
    actions.operations = &kubernetesOperations;
    actions.confirm = obre::askK8sConfirmation;
    obre::KubernetesActionService kubernetesActions(std::move(actions));
    services.kubernetesOperations = &kubernetesOperations;
    services.kubernetesActions = &kubernetesActions;
    // The custom resources of the cluster a browser shows; the first cluster to connect is
    // loaded ahead of its browser.
    obre::KubernetesCRDEngine kubernetesCRDs([](const QUuid &id) { return obre::KubernetesStore::shared().apiClient(id); });
    services.kubernetesCRDs = &kubernetesCRDs;
    QObject::connect(&obre::KubernetesStore::shared(), &obre::KubernetesStore::clusterConnected, &kubernetesCRDs,
                     [&kubernetesCRDs](const QUuid &id) {
                         if (!kubernetesCRDs.clusterId())
                             kubernetesCRDs.refresh(id);
                     });
    // The window model, once it exists: where cluster web UIs open and automation changes are
    // reviewed.
    QPointer<obre::AppState> webUITabs;
    // Changes an earlier launch left open run on their targets as the window's inventory and
    // the saved clusters have them now.
    obre::RunbookChangeCoordinator::shared().setTargetResolver(
        [&webUITabs](const obre::RunbookChangeTarget &frozen) -> std::optional<obre::RunbookResolvedTarget> {
            if (!webUITabs)
                return std::nullopt;
            QList<obre::RunbookClusterChoice> clusters;
            for (const obre::KubernetesClusterRecord &record : obre::KubernetesStore::shared().clusters())
                clusters << obre::RunbookClusterChoice{record.id, record.contextName, record.environmentId};
            return obre::RunbookTargets::resolveFrozenTarget(frozen, webUITabs->inventory().sessions(), clusters);
        });
    // Automation runs are read-only checks started by the signed-in user; their history is kept
    // beside the other records. A changing verb opens a change in the runbook workbench's review
    // (after the click that asked for it has returned); its kubectl step runs on the cluster
    // with the cluster's own kubeconfig copy once the change is approved.
    obre::RunbookDriverRegistry::shared().setDriver(obre::RunbookRuntime::kubectl,
                                                    obre::RunbookResolvedTarget::Kind::kubernetesCluster,
                                                    [] { return std::make_shared<obre::KubectlStepDriver>(); });
    obre::AutomationOperationStore::Options automation;
    automation.changeReview = obre::automationChangeReview(services, [&webUITabs] { return webUITabs.data(); });
    automation.runsFile = obre::AppPaths::dataFile(QStringLiteral("automation-runs.json"));
    automation.audit = services.audit;
    automation.actor = [&identity] {
        const obre::OBREIdentitySession *session = identity.session();
        if (!session)
            return QString();
        return session->user.email.isEmpty() ? session->user.displayName : session->user.email;
    };
    // Every window's detected problems in one list; its ignored ids are kept in the defaults.
    obre::IssuesStore issues(obre::UserDefaults::standard());
    obre::feedSharedIssues(issues, std::make_shared<obre::DiagnosticsDetector>(*services.diagnostics),
                           *services.kubernetesIssues, obre::ProdAccessState::shared(), services.sessionStatus);
    services.issues = &issues;
    obre::AutomationOperationStore automationOperations(obre::KubernetesStore::shared(), std::move(automation));
    services.automationOperations = &automationOperations;
    // The window's local-files tabs measure folders in one pool and share what they measured.
    obre::localfiles::FolderSizeService folderSizes;
    services.folderSizes = &folderSizes;
    // The drawer comes back as it was in every cluster workspace, for the run.
    obre::K8sDrawerState kubernetesDrawer;
    services.kubernetesDrawer = &kubernetesDrawer;
    obre::K8sTablePositions kubernetesTablePositions;
    services.kubernetesTablePositions = &kubernetesTablePositions;
    // What the window's cluster workspaces inspect and highlight belongs to this window.
    obre::K8sInspectorStore kubernetesInspector(obre::KubernetesStore::shared());
    services.kubernetesInspector = &kubernetesInspector;
    // Cluster web UIs open in the signed-in window's tabs, directly or through a kubectl port
    // forward run with the cluster's own kubeconfig snapshot and context.
    obre::KubernetesWebUISessions::Environment webUI;
    webUI.cluster = [](const QUuid &id) { return obre::KubernetesStore::shared().cluster(id); };
    webUI.ingresses = [](const QUuid &id) {
        QList<obre::kube::Ingress> ingresses;
        for (const obre::kube::Ingress &ingress : obre::KubernetesStore::shared().state(id).list<obre::kube::Ingress>())
            ingresses.append(ingress);
        return ingresses;
    };
    webUI.services = [](const QUuid &id) {
        QList<obre::kube::Service> services;
        for (const obre::kube::Service &service : obre::KubernetesStore::shared().state(id).list<obre::kube::Service>())
            services.append(service);
        return services;
    };
    webUI.snapshotPath = [](const QUuid &id) -> std::optional<QString> {
        const QString path = obre::KubeconfigSnapshot::filePath(id);
        return QFileInfo::exists(path) ? std::optional<QString>(path) : std::nullopt;
    };
    webUI.kubectl = [] { return obre::K8sDebugLog::kubectlPath(); };
    webUI.openTab = [&webUITabs](const QUuid &id, const QUrl &url, const obre::KubernetesWebUIContext &context) {
        return webUITabs ? webUITabs->openKubernetesWebUITab(id, url, context) : id;
    };
    webUI.repointTab = [&webUITabs](const QUuid &id, const QUrl &url, const obre::KubernetesWebUIContext &context) {
        if (webUITabs)
            webUITabs->switchKubernetesWebUIStrategy(id, url, context);
    };
    obre::KubernetesWebUISessions kubernetesWebUI(std::move(webUI));
    services.webUIService = &kubernetesWebUI;
    QObject::connect(&obre::KubernetesStore::shared(), &obre::KubernetesStore::clusterStopped, &kubernetesWebUI,
                     [&kubernetesWebUI](const QUuid &clusterId) {
                         kubernetesWebUI.clusterDisconnected(clusterId, QStringLiteral("user-initiated disconnect"));
                     });
    obre::ConnectivityRegistry::shared().addSource([&kubernetesWebUI] { return kubernetesWebUI.unifiedTunnels(); });
    obre::ConnectivityRegistry::shared().watch(&kubernetesWebUI, &obre::KubernetesWebUISessions::changed);
    // One Helm catalog, README cache, icon cache and helm runner for the window's cluster
    // workspaces; release changes are confirmed as the other cluster actions are.
    obre::HelmCatalogService::Options helmCatalogOptions;
    helmCatalogOptions.cacheDirectory = obre::HelmCatalogService::defaultCacheDirectory();
    obre::HelmCatalogService helmCatalog(std::move(helmCatalogOptions));
    obre::HelmChartDocumentationService helmDocumentation(
        obre::HelmChartDocumentationService::applicationOptions(obre::UserDefaults::standard()));
    obre::HelmInstallService::Environment helmInstallEnvironment;
    helmInstallEnvironment.gate.confirm = obre::askK8sConfirmation;
    obre::HelmInstallService helmInstall(std::move(helmInstallEnvironment));
    obre::HelmReleaseService::Environment helmReleaseEnvironment;
    helmReleaseEnvironment.gate.confirm = obre::askK8sConfirmation;
    obre::HelmReleaseService helmReleases(std::move(helmReleaseEnvironment));
    obre::HelmIconCache helmIcons({obre::AppPaths::dataDirectory() + QStringLiteral("/HelmIcons")});
    services.helmCatalog = &helmCatalog;
    services.helmDocumentation = &helmDocumentation;
    services.helmInstall = &helmInstall;
    services.helmReleases = &helmReleases;
    services.helmIcons = &helmIcons;
    obre::ConfigMapInspectorState configMapKeys;
    services.configMapKeys = &configMapKeys;
    obre::Updater::Environment updates;
    updates.currentVersion = obre::appShortVersion();
    obre::Updater updater(obre::Updater::Settings::fromEnvironmentAndDefaults(), std::move(updates));
    // The first-generation runbooks' health-check steps ask the health check service, with the
    // signed-in window's open tabs.
    if (services.healthChecks) {
        obre::RunbookExecutorServices legacyRunbooks = obre::RunbookExecutor::shared().services();
        legacyRunbooks.healthCheck = obre::runbookHealthCheck(*services.healthChecks, [&webUITabs] {
            return webUITabs ? webUITabs->tabs().activeTabs() : QList<obre::WorkspaceTab>{};
        });
        obre::RunbookExecutor::shared().setServices(std::move(legacyRunbooks));
    }
    const auto makeAppState = [&services, &webUITabs] {
        auto state = std::make_unique<obre::AppState>(services);
        webUITabs = state.get();
        return state;
    };
    obre::MainWindow window(identity, {{}, makeAppState, services, settingsServices()});
    // Sign-out and quit also end the user's tunnels and port forwards and the SSH connections
    // the terminals kept open.
    QObject::connect(&identity, &obre::OBREIdentityState::sessionEnding, [] {
        obre::TunnelManager::shared().stopAll();
        obre::KubernetesPortForwardManager::shared().stopAll();
        obre::SSHControlMasters::shared().endAll();
    });
    obre::installUpdater(window, updater);
    window.restoreWindowGeometry();
    routeCallbacks(identity, app.arguments().mid(1));
    window.show();
    obre::diagnostic(u"App", QStringLiteral("Window shown"));
    obre::ConnectivityRegistry::shared().wireUp();
    // Once the window has settled, an editor page waits ready for the first file opened.
    obre::MonacoHost::keepSpare(*services.editorHosts, std::chrono::seconds(5));

    QObject::connect(&instance, &obre::SingleInstance::argumentsReceived, &window,
                     [&window, &identity](const QStringList &arguments) {
                         // The arguments may carry a sign-in callback: they are not logged.
                         obre::diagnostic(
                             u"App",
                             QStringLiteral("Received %1 argument(s) from a later start").arg(arguments.size()));
                         routeCallbacks(identity, arguments);
                         window.raise();
                         window.activateWindow();
                     });

    const int code = app.exec();
    window.saveWindowGeometry();
    // Before terminals and connections go: a run cut off here must not be recorded by what its
    // steps report as they are torn down.
    obre::RunbookExecutionRegistry::shared().recordInterruptedRuns();
    // Tunnels and port forwards run in process groups of their own: quitting (from the menu or
    // on a signal) ends them as signing out does, or they would keep their ports after us.
    obre::TunnelManager::shared().stopAll();
    obre::KubernetesPortForwardManager::shared().stopAll();
    // Editor pages go while the web engine is still there.
    obre::MonacoHostStore::shared().releaseAll();
    obre::SSHControlMasters::shared().endAll().waitForFinished();
    obre::LocalAuthenticator::setShared(nullptr);
    obre::diagnostic(u"App", QStringLiteral("Exited cleanly"));
    return code;
}
