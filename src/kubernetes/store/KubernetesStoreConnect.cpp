/*
 * Turns a saved cluster record into a running connection and mirrors the connection's state back
 * into the store. A connect attempt finds connection parameters, takes a ClusterRuntime from
 * makeRuntime and hands the parameters over to it; the runtime then reports through hooks that
 * lead back to handleStateChange, refresh and startWatches. Coroutines and hooks hold the store
 * through a QPointer and test it before use, since either may run after the store is gone.
 * m_connectionEpoch links connecting and disconnecting: each raises the cluster's counter, so an
 * attempt that resumes late can tell that it has been superseded.
 */
#include "kubernetes/store/KubernetesStore.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeConnectionParams.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/runtime/ClusterRuntime.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/runtime/K8sProviders.h"
#include "kubernetes/store/K8sStoreLog.h"
#include "logging/AuditLogStore.h"

#include <QCoroFuture>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace obre {

using k8sstore::debugLog;
using k8sstore::shortId;

namespace {

// The host as the address writes it. QUrl reads a shorthand IPv4 host the way inet_aton does
// ("10.0.5" becomes "10.0.0.5", "167772165" becomes "10.0.0.5"), which would turn those into
// four-piece addresses.
QString writtenHost(const QString &address)
{
    QStringView rest(address);
    if (const qsizetype scheme = rest.indexOf(u"://"); scheme >= 0)
        rest = rest.mid(scheme + 3);
    const qsizetype end = std::min({rest.indexOf(u'/') < 0 ? rest.size() : rest.indexOf(u'/'),
                                    rest.indexOf(u'?') < 0 ? rest.size() : rest.indexOf(u'?'),
                                    rest.indexOf(u'#') < 0 ? rest.size() : rest.indexOf(u'#')});
    rest = rest.left(end);
    // User info goes before the port is cut, because it can hold colons of its own.
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0)
        rest = rest.mid(at + 1);
    // A bracketed IPv6 host returns here, before the port step, which would otherwise cut at one
    // of the address's own colons. For "[::1]:6443" the bracket closes at index 4, so three
    // characters from index 1 give "::1".
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        return (close < 0 ? rest.mid(1) : rest.mid(1, close - 1)).toString();
    }
    if (const qsizetype colon = rest.lastIndexOf(u':'); colon >= 0)
        rest = rest.left(colon);
    return rest.toString();
}

} // namespace

// QUrl only decides whether there is a valid host at all; the digits are judged on the text from
// writtenHost. An address that QUrl finds no host in gives false.
bool isRawIPHost(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString host = writtenHost(address);
    // The port is already gone, so a colon left in the host can only come from an IPv6 address.
    if (host.contains(QLatin1Char(':')))
        return true;
    const QStringList pieces = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // Shorthand such as "10.0.5" has three pieces and counts as a name, not as a raw IP.
    if (pieces.size() != 4)
        return false;
    return std::ranges::all_of(pieces, [](const QString &piece) {
        bool ok = false;
        const uint value = piece.toUInt(&ok, 10);
        // toUInt accepts a leading plus sign, so that is ruled out separately. "256" parses but
        // fails the range check, and "node1" fails to parse.
        return ok && value <= 255 && !piece.startsWith(QLatin1Char('+'));
    });
}

K8sConnectionDiagnostics &KubernetesStore::diagnostics() const
{
    return m_environment.diagnostics ? *m_environment.diagnostics : *m_ownDiagnostics;
}

// Null until makeRuntime has run for this cluster.
ClusterRuntime *KubernetesStore::runtime(const QUuid &clusterId) const
{
    return m_runtimes.value(clusterId);
}

KubernetesAPIClient *KubernetesStore::apiClient(const QUuid &clusterId) const
{
    const ClusterRuntime *runtime = m_runtimes.value(clusterId);
    return runtime ? runtime->apiClient() : nullptr;
}

// Returns the one runtime kept for a cluster, creating it on first use. On a later call only
// record.id is read, so hooks and services stay as they were built the first time.
ClusterRuntime &KubernetesStore::makeRuntime(const KubernetesClusterRecord &record)
{
    if (ClusterRuntime *existing = m_runtimes.value(record.id))
        return *existing;
    // The hooks outlive this call, so they capture a copy of the id and not the record reference.
    const QUuid id = record.id;
    QPointer<KubernetesStore> self(this);
    ClusterRuntime::Hooks hooks;
    hooks.onStateChange = [self, id](const ClusterConnectionStatus &status) {
        if (self)
            self->handleStateChange(id, status);
    };
    // The first refresh of a connection lists every kind and starts the watches from its
    // lists; later ones leave the watched kinds to their watches.
    hooks.onPeriodicRefresh = [self, id]() -> QCoro::Task<> {
        if (self)
            co_await self->refresh(id, K8sRefreshScope::unwatchedKinds);
    };
    hooks.watchSetup = [self, id](KubernetesWatchEngine *engine) {
        return self ? self->startWatches(id, engine) : ClusterRuntime::Watches{};
    };
    hooks.onPostConnect = [self, id] {
        if (self)
            emit self->clusterConnected(id);
    };
    // The reconnect is a task of its own, started after the probe loop that asks for it has
    // returned: connect tears that loop's connection down and reads the kubeconfig files.
    hooks.onAutoReconnect = [self, id] {
        if (!self)
            return;
        // Naming the store as context object makes Qt drop the queued call if the store is
        // destroyed before it runs.
        QMetaObject::invokeMethod(
            self.data(),
            [self, id] {
                if (self)
                    self->connectCluster(id, false);
            },
            Qt::QueuedConnection);
    };
    ClusterRuntime::Timing timing;
    // Without a queue in the environment, the Timing default stays in place.
    if (m_environment.queue)
        timing.queue = m_environment.queue;
    KubernetesClientServices services;
    services.audit = m_environment.audit ? m_environment.audit : &AuditLogStore::shared();
    services.clusterName = record.contextName;
    services.secrets = m_environment.secrets.get();
    services.loginShellPath = m_environment.loginShellPath;
    // Decides whether an exec plug-in may run. A yes is remembered by cluster id and answers later
    // requests without asking; a no is not stored, so the next request asks again. With no confirm
    // callback set, the answer is no.
    services.confirmExecPlugin = [self, id](QString command, QStringList args) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        if (self->m_execApproved.contains(id))
            co_return true;
        if (!self->m_environment.confirmExecPlugin)
            co_return false;
        const bool allowed = co_await self->m_environment.confirmExecPlugin(command, args);
        // The store may have gone while the question was open, so it is tested again before the
        // approval is written.
        if (allowed && self)
            self->m_execApproved.insert(id);
        co_return allowed;
    };
    // A failed plug-in goes to the connection log; for a managed cluster the console also says
    // where its cloud tools are and what to run.
    services.execPluginFailed = [self, id](const ExecPluginFailure &failure) {
        if (!self)
            return;
        self->diagnostics().record(id, K8sConnectionEventSeverity::error, QStringLiteral("Exec Auth"), failure.event);
        K8sToolSearch search = self->toolSearch()();
        // A login shell path reported with the failure takes precedence over the one from the
        // store's own search.
        if (failure.loginShellPath)
            search.loginShellPath = failure.loginShellPath;
        logExecFailure(self->providerName(id), QStringLiteral("K8sExecAuth"), failure.command, failure.error, search);
    };
    auto *runtime =
        new ClusterRuntime(id, record.contextName, std::move(hooks), std::move(services), timing, &diagnostics(), this);
    m_runtimes.insert(id, runtime);
    return *runtime;
}

// The id is taken by value so that the coroutine frame owns it across the suspension. Parameters
// come from one of three sources, tried in order: ready-made ones from the environment, kubeconfig
// text from the environment, then a reload through KubeconfigSnapshot.
QCoro::Task<> KubernetesStore::connectCluster(QUuid clusterId, bool userInitiated)
{
    const auto record = cluster(clusterId);
    if (!record) {
        debugLog(QStringLiteral("[K8sConnect] aborted — no record for %1").arg(shortId(clusterId)),
                 K8sDebugLog::Level::warn);
        co_return;
    }
    std::optional<KubernetesConnectionParams> params;
    // Used for log text only; it does not steer the connection.
    QString source = QStringLiteral("live");
    QString sourcePath;
    std::optional<QString> yaml;
    std::optional<KubeconfigDrift> drift;
    if (m_environment.params) {
        params = m_environment.params(*record);
        source = QStringLiteral("snapshot");
    } else if (m_environment.kubeconfig) {
        yaml = m_environment.kubeconfig(*record);
        source = QStringLiteral("snapshot");
    } else if (auto reloaded = KubeconfigSnapshot::reload(*record)) {
        yaml = reloaded->yaml;
        sourcePath = reloaded->sourcePath;
        source = reloaded->fromSnapshot ? QStringLiteral("snapshot") : QStringLiteral("live");
        drift = reloaded->drift;
    }
    // Leaves before a runtime is made or the epoch raised, so an existing connection and the shown
    // status stay untouched.
    if (!params && !yaml) {
        debugLog(QStringLiteral("[K8sConnect] aborted — no kubeconfig for '%1'").arg(record->contextName),
                 K8sDebugLog::Level::warn);
        co_return;
    }
    ClusterRuntime &runtime = makeRuntime(*record);
    QPointer<ClusterRuntime> guard(&runtime);
    // This attempt's ticket. If it takes 1 and a disconnect raises the counter to 2 during the
    // parse below, the comparison fails and the attempt ends without connecting.
    const quint64 epoch = ++m_connectionEpoch[clusterId];
    K8sConnectionDiagnostics &log = diagnostics();
    log.beginAttempt(clusterId, record->contextName, userInitiated);
    // Also runs when drift is empty and the state still holds an old one, which clears a stale
    // drift notice.
    if (state(clusterId).kubeconfigDrift != drift)
        updateState(clusterId, [&](KubernetesClusterRuntimeState &s) { s.kubeconfigDrift = drift; });
    if (drift)
        log.record(clusterId, K8sConnectionEventSeverity::warning, QStringLiteral("Kubeconfig"),
                   kubeconfigDriftText(record->contextName, *drift));
    if (record->cloudProvider != KubernetesClusterRecord::CloudProvider::generic)
        log.record(clusterId, K8sConnectionEventSeverity::info, QStringLiteral("Provider"),
                   QStringLiteral("Detected provider: %1").arg(providerConnectName(record->cloudProvider)));
    validateProviderDependencies(clusterId, record->cloudProvider);

    // Only this branch suspends; ready-made parameters go straight on to the dispatch.
    if (!params) {
        QPointer<KubernetesStore> self(this);
        auto parsed = KubeConfig::parse(*yaml);
        std::optional<QString> failure;
        if (parsed) {
            ConnectionParamsResult result = co_await connectionParamsInBackground(*parsed, *record);
            // Disconnected, deleted or connected anew meanwhile: this attempt is over, and nothing
            // may bring a deleted cluster's state back.
            if (!self || !guard || self->m_runtimes.value(clusterId) != guard
                || self->m_connectionEpoch.value(clusterId) != epoch)
                co_return;
            if (result)
                params = std::move(*result);
            else
                failure = result.error().description();
        } else {
            failure = parsed.error().description();
        }
        // A kubeconfig that cannot be parsed and one that yields no parameters for this record end
        // the same way: logged, shown as unreachable, and never passed to the runtime.
        if (failure) {
            debugLog(
                QStringLiteral("[K8sConnect] kubeconfig parse failed for '%1': %2").arg(record->contextName, *failure),
                K8sDebugLog::Level::error);
            log.record(clusterId, K8sConnectionEventSeverity::error, QStringLiteral("Kubeconfig"),
                       QStringLiteral("Failed to parse kubeconfig: %1").arg(*failure));
            updateState(clusterId, [&](KubernetesClusterRuntimeState &s) {
                s.connectionStatus = ClusterConnectionStatus::unreachable(*failure);
            });
            co_return;
        }
    }
    // State updates and logging have run since the runtime was obtained, on both branches, so the
    // guard is tested once more before its use.
    if (!guard)
        co_return;
    const QString server = params->serverURL.toString();
    const bool raw = isRawIPHost(server);
    debugLog(QStringLiteral("[K8sConnect] dispatch '%1' server=%2 rawIP=%3 source=%4 path=%5")
                 .arg(record->contextName, server, raw ? QStringLiteral("true") : QStringLiteral("false"), source,
                      sourcePath));
    log.record(clusterId, K8sConnectionEventSeverity::info, QStringLiteral("Transport"),
               QStringLiteral("Resolved API server %1 (%2)")
                   .arg(server, source == QStringLiteral("snapshot") ? source : QStringLiteral("live kubeconfig")));
    // The warning is limited to clusters with a detected provider; a generic cluster on a raw IP
    // gets none.
    if (raw && record->cloudProvider != KubernetesClusterRecord::CloudProvider::generic) {
        debugLog(QStringLiteral("[K8sTLS] server %1 is a raw IP for %2. CA cert chain must include IP SAN. Check "
                                "[K8sTLS] logs for trust evaluation details.")
                     .arg(server, toRaw(record->cloudProvider)));
        log.record(clusterId, K8sConnectionEventSeverity::warning, QStringLiteral("Transport"),
                   QStringLiteral("API server uses a raw IP address (%1). TLS validation relies on the cluster "
                                  "certificate including an IP SAN.")
                       .arg(server));
    }
    // Moves the parameters away, so this has to stay their last use; the log lines above work on
    // the copied server string.
    guard->connect(std::move(*params));
}

// Copies a runtime's status into the cluster's UI state. isLoading is true only while connecting;
// each other kind clears it.
void KubernetesStore::handleStateChange(const QUuid &clusterId, const ClusterConnectionStatus &status)
{
    debugLog(QStringLiteral("[UIState] onStateChange fired: thread=%1 clusterId=%2 newState=%3")
                 .arg(k8sThreadWord(), shortId(clusterId), status.displayText()));
    updateState(clusterId, [&](KubernetesClusterRuntimeState &s) {
        s.connectionStatus = status;
        switch (status.kind) {
        case ClusterConnectionStatus::Kind::connecting:
            s.isLoading = true;
            break;
        case ClusterConnectionStatus::Kind::connected:
            // In the connected state, status.text carries the server version.
            s.summary.serverVersion = status.text;
            s.isLoading = false;
            break;
        default:
            s.isLoading = false;
            break;
        }
    });
    if (status.kind == ClusterConnectionStatus::Kind::connected)
        diagnostics().setFailed(clusterId, false);
}

// Stops a cluster but leaves its runtime in m_runtimes, where the next connect finds it again.
void KubernetesStore::disconnectCluster(const QUuid &clusterId)
{
    // Raised even when no runtime exists, and before the runtime is stopped, so an attempt still
    // waiting for its parameters gives up when it resumes.
    ++m_connectionEpoch[clusterId];
    if (ClusterRuntime *runtime = m_runtimes.value(clusterId))
        runtime->disconnect();
    // Changes still queued for this cluster are dropped; those of other clusters stay.
    m_queue.removeIf([&](const QueuedChange &change) { return change.clusterId == clusterId; });
    // The engines and the web UI stop before the state says the cluster is disconnected.
    emit clusterStopped(clusterId, QStringLiteral("user-initiated disconnect"));
    updateState(clusterId, [](KubernetesClusterRuntimeState &s) {
        s.connectionStatus = ClusterConnectionStatus::of(ClusterConnectionStatus::Kind::unknown);
        s.isLoading = false;
    });
}

void KubernetesStore::retryNow(const QString &reason)
{
    // std::as_const keeps the loop from detaching the implicitly shared container.
    for (ClusterRuntime *runtime : std::as_const(m_runtimes))
        runtime->retryNow(reason);
}

QCoro::Task<> KubernetesStore::connectSavedClusters()
{
    QPointer<KubernetesStore> self(this);
    // A copy, because m_clusters may change while a connect is suspended. A cluster deleted in the
    // meantime is harmless here: connectCluster looks the id up again, finds no record and
    // returns.
    const QList<KubernetesClusterRecord> records = m_clusters;
    for (const KubernetesClusterRecord &record : records) {
        if (!self)
            co_return;
        // Clusters are taken one after another. The wait covers reading and parsing the
        // configuration, not the outcome of the connection, which arrives later through
        // handleStateChange.
        co_await connectCluster(record.id, false);
    }
}

} // namespace obre
