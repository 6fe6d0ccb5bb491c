#include "kubernetes/runtime/ClusterRuntime.h"

#include "core/BackgroundPool.h"
#include "kubernetes/client/K8sClientCertificate.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeConnectionParams.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/runtime/K8sTransportFailure.h"
#include "kubernetes/runtime/K8sTransportProbe.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

namespace {

void debugLog(const QString &line, K8sDebugLog::Level level = K8sDebugLog::Level::info)
{
    K8sDebugLog::shared().log(line, level);
}

using Severity = K8sConnectionEventSeverity;

} // namespace

ClusterRuntime::ClusterRuntime(QUuid clusterId, QString displayName, Hooks hooks, KubernetesClientServices services,
                               Timing timing, K8sConnectionDiagnostics *diagnostics, QObject *parent)
    : QObject(parent)
    , m_clusterId(clusterId)
    , m_displayName(std::move(displayName))
    , m_hooks(std::move(hooks))
    , m_services(std::move(services))
    , m_timing(timing)
    , m_diagnostics(diagnostics ? diagnostics : new K8sConnectionDiagnostics(this))
{
    if (!m_services.execPluginFailed)
        m_services.execPluginFailed = [log = QPointer<K8sConnectionDiagnostics>(m_diagnostics),
                                       clusterId](const ExecPluginFailure &failure) {
            if (log)
                log->record(clusterId, Severity::error, QStringLiteral("Exec Auth"), failure.event);
        };
}

ClusterRuntime::~ClusterRuntime()
{
    ++m_connectGeneration;
    teardown();
}

QString ClusterRuntime::idPrefix() const
{
    return m_clusterId.toString(QUuid::WithoutBraces).toUpper().left(8);
}

void ClusterRuntime::retryNow(const QString &reason)
{
    const bool probeWaiting = bool(m_probeWait);
    debugLog(QStringLiteral("[K8sProbe] retry now (%1) for '%2' probe=%3")
                 .arg(reason, m_displayName, probeWaiting ? QStringLiteral("waiting") : QStringLiteral("none")));
    if (auto waiting = std::exchange(m_probeWait, nullptr))
        waiting->finish();
    if (m_engine)
        m_engine->retryNow();
}

void ClusterRuntime::recordEvent(int severity, const QString &stage, const QString &message,
                                 const std::optional<QString> &remediation)
{
    m_diagnostics->record(m_clusterId, Severity(severity), stage, message, remediation);
}

void ClusterRuntime::connect(KubernetesConnectionParams params)
{
    const quint64 generation = ++m_connectGeneration;
    runConnect(std::move(params), generation);
}

void ClusterRuntime::disconnect()
{
    ++m_connectGeneration;
    teardown();
    setState(ClusterConnectionStatus::of(ClusterConnectionStatus::Kind::unknown), QStringLiteral("disconnect"));
}

void ClusterRuntime::teardown()
{
    debugLog(QStringLiteral("[K8sReconnect] teardown begin %1").arg(idPrefix()));
    ++m_loopGeneration;
    m_refreshRunning = false;
    m_probeRunning = false;
    m_watches.clear();
    m_engine.reset();
    m_client.reset();
    debugLog(QStringLiteral("[K8sReconnect] teardown end   %1").arg(idPrefix()));
}

void ClusterRuntime::setState(const ClusterConnectionStatus &status, const QString &source)
{
    if (status == m_state)
        return;
    const ClusterConnectionStatus old = std::exchange(m_state, status);
    debugLog(QStringLiteral("[K8sState] t=%1 thread=%2 cluster='%3' source=%4 %5 → %6")
                 .arg(QString::number(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, 'f', 3), k8sThreadWord(),
                      m_displayName, source, old.displayText(), status.displayText()));
    if (m_hooks.onStateChange)
        m_hooks.onStateChange(status);
}

QCoro::Task<> ClusterRuntime::runConnect(KubernetesConnectionParams params, quint64 generation)
{
    QPointer<ClusterRuntime> self(this);
    debugLog(QStringLiteral("[K8sConnect] enter '%1' (%2)").arg(m_displayName, idPrefix()));
    teardown();
    setState(ClusterConnectionStatus::of(ClusterConnectionStatus::Kind::connecting), QStringLiteral("connect.begin"));
    if (!self || generation != m_connectGeneration)
        co_return;

    if (!k8sSystemRootsRead()) {
        // The client's TLS settings need the system roots, and even a plain-http client starts
        // TLS once per run; either would hold the window. Reading the roots starts TLS too.
        QFuture<void> reading = QtConcurrent::run(backgroundPool(), [] { k8sSystemRoots(); });
        co_await reading;
        if (!self || generation != m_connectGeneration)
            co_return;
    }
    // A client certificate is packed for the TLS layer by openssl, which can take a while on a
    // loaded machine: it runs on a worker thread so the window never waits on it.
    std::optional<PreparedClientIdentity> identity;
    if (const auto *clientCert = std::get_if<KubernetesAuth::ClientCert>(&params.auth.value)) {
        QFuture<PreparedClientIdentity> making =
            QtConcurrent::run(backgroundPool(), [record = params.recordId, tools = m_services.identityTools,
                                                 cert = clientCert->certData, key = clientCert->keyData] {
                return prepareClientIdentity(record, tools, cert, key);
            });
        identity = co_await making;
        if (!self || generation != m_connectGeneration)
            co_return;
    }
    KubernetesAPIClient *made = identity ? new KubernetesAPIClient(params, m_services, std::move(*identity))
                                         : new KubernetesAPIClient(params, m_services);
    m_client = std::shared_ptr<KubernetesAPIClient>(made, [](KubernetesAPIClient *client) { client->deleteLater(); });
    debugLog(QStringLiteral("[K8sClient] fresh URLSession for %1").arg(idPrefix()));
    m_engine = std::make_unique<KubernetesWatchEngine>(m_client.get(), K8sWatchTiming{m_timing.queue});
    recordEvent(int(Severity::info), QStringLiteral("API"), QStringLiteral("Probing Kubernetes API server…"));

    const std::shared_ptr<KubernetesAPIClient> client = m_client;
    const K8sResult<QString> version = co_await client->serverVersion();
    if (!self || generation != m_connectGeneration)
        co_return;

    if (version) {
        debugLog(QStringLiteral("[K8sConnect] probe.ok '%1'").arg(*version));
        debugLog(QStringLiteral("[K8sTransport] OK server=%1 version=%2").arg(params.serverURL.toString(), *version));
        recordEvent(int(Severity::info), QStringLiteral("API"),
                    QStringLiteral("Connected to Kubernetes %1").arg(*version));
        m_unreachableStreak = 0;
        setState(ClusterConnectionStatus::connected(*version), QStringLiteral("connect.probe.ok"));
        startLive();
        debugLog(QStringLiteral("[K8sConnect] exit OK '%1'").arg(m_displayName));
        co_return;
    }
    co_await classifyFailure(params, version.error(), generation);
}

QCoro::Task<> ClusterRuntime::classifyFailure(KubernetesConnectionParams params, KubernetesError error,
                                              quint64 generation)
{
    QPointer<ClusterRuntime> self(this);
    const QString description = error.description();
    // The raw probe tells where on the way to the server the connection breaks: its own
    // session and certificate check, and no credential but a static token.
    debugLog(QStringLiteral("[K8sTransport] running raw probe: productionError='%1' probeAuthMode=%2")
                 .arg(description, probeAuthModeText(params.auth)));
    const K8sTransportProbe::Result probe =
        co_await K8sTransportProbe::run(params, double(m_timing.rawProbeTimeout.count()) / 1000.0);
    if (!self || generation != m_connectGeneration)
        co_return;

    QString reason;
    if (const K8sTransportFailure *failure = probe.failure()) {
        const QString classWord = failure->classWord();
        const QString summary = failure->summary();
        debugLog(QStringLiteral("[K8sTransport] FAIL server=%1 class=%2 reason=%3 durationMs=%4 session=%5")
                     .arg(probe.serverURL.toString(), classWord, summary, QString::number(probe.durationMs),
                          probe.sessionID),
                 K8sDebugLog::Level::error);
        if (failure->kind == K8sTransportFailure::Kind::tls) {
            const K8sTlsEventText tls = tlsEventText(probe.tlsDetail, failure->reason);
            recordEvent(int(Severity::error), QStringLiteral("TLS"), tls.message, tls.remediation);
        }
        // The secret store's refusal reads as a failed sign-in too.
        const bool signInFailed =
            error.kind == KubernetesError::Kind::authFailed || error.kind == KubernetesError::Kind::tokenSource;
        if (signInFailed) {
            // The probe can only class the kubeconfig's static token; the store's own words are
            // what the user has to fix.
            if (error.kind == KubernetesError::Kind::tokenSource)
                recordEvent(int(Severity::error), QStringLiteral("API"), description);
            setState(ClusterConnectionStatus::of(ClusterConnectionStatus::Kind::unauthorized),
                     QStringLiteral("connect.probe.auth"));
            debugLog(QStringLiteral("[K8sConnect] FAILED auth — productionError=authFailed probeClass=%1 classified=%2")
                         .arg(classWord, summary),
                     K8sDebugLog::Level::error);
            recordEvent(int(Severity::error), QStringLiteral("API"),
                        QStringLiteral("Kubernetes API rejected authentication (%1). Cluster connection aborted.")
                            .arg(summary));
            startProbeLoop();
            co_return;
        }
        if (failure->kind == K8sTransportFailure::Kind::auth) {
            setState(ClusterConnectionStatus::of(ClusterConnectionStatus::Kind::unauthorized),
                     QStringLiteral("connect.probe.auth"));
            debugLog(QStringLiteral("[K8sConnect] FAILED auth — probeClass=AUTH(401/403) classified=%1").arg(summary),
                     K8sDebugLog::Level::error);
            recordEvent(int(Severity::error), QStringLiteral("API"),
                        QStringLiteral("Kubernetes API returned 401/403 Unauthorized. Cluster connection aborted."));
            startProbeLoop();
            co_return;
        }
        reason = summary;
    } else {
        reason = QStringLiteral("production-fetch failed but raw /version succeeded — likely client-cert / "
                                "TLS-delegate mismatch (%1)")
                     .arg(description);
    }
    ++m_unreachableStreak;
    setState(ClusterConnectionStatus::unreachable(reason), QStringLiteral("connect.probe.fail"));
    debugLog(QStringLiteral("[K8sConnect] FAILED %1  underlying=%2").arg(reason, description),
             K8sDebugLog::Level::error);
    recordEvent(int(Severity::error), QStringLiteral("API"),
                QStringLiteral("Connection failed: %1. Cluster connection aborted.").arg(reason));
    startProbeLoop();
}

void ClusterRuntime::startLive()
{
    startProbeLoop();
    startRefreshLoop();
    startWatches();
    if (m_hooks.onPostConnect)
        m_hooks.onPostConnect();
}

void ClusterRuntime::startProbeLoop()
{
    if (m_probeRunning)
        return;
    m_probeRunning = true;
    probeLoop(m_loopGeneration);
}

void ClusterRuntime::startRefreshLoop()
{
    if (m_refreshRunning)
        return;
    m_refreshRunning = true;
    refreshLoop(m_loopGeneration);
}

void ClusterRuntime::startWatches()
{
    if (!m_engine || !m_watches.empty())
        return;
    if (m_hooks.watchSetup)
        m_watches = m_hooks.watchSetup(m_engine.get());
    debugLog(QStringLiteral("[K8sWatch] started %1 streams for %2").arg(m_watches.size()).arg(idPrefix()));
}

QCoro::Task<> ClusterRuntime::sleep(std::chrono::milliseconds delay, std::shared_ptr<QPromise<void>> *cut)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_timing.queue->after(delay, this, [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    });
    QFuture<void> done = promise->future();
    if (cut)
        *cut = promise;
    const std::weak_ptr<QPromise<void>> mine = promise;
    promise.reset();
    QPointer<ClusterRuntime> self(this);
    co_await done;
    if (self && cut && *cut && *cut == mine.lock())
        cut->reset();
}

QCoro::Task<> ClusterRuntime::probeLoop(quint64 generation)
{
    QPointer<ClusterRuntime> self(this);
    auto authBackoff = m_timing.probeFirst;
    bool afterAuthFailure = false;
    for (;;) {
        if (!self || generation != m_loopGeneration)
            co_return;
        const bool connected = m_state.kind == ClusterConnectionStatus::Kind::connected;
        const auto delay = connected ? m_timing.probeConnected : afterAuthFailure ? authBackoff : unreachableDelay();
        co_await sleep(delay, &m_probeWait);
        if (!self || generation != m_loopGeneration || !m_client)
            co_return;
        const std::shared_ptr<KubernetesAPIClient> client = m_client;
        const K8sResult<QString> version = co_await client->serverVersion();
        if (!self || generation != m_loopGeneration)
            co_return;
        if (version) {
            afterAuthFailure = false;
            authBackoff = m_timing.probeFirst;
            if (m_state.kind != ClusterConnectionStatus::Kind::connected) {
                m_unreachableStreak = 0;
                setState(ClusterConnectionStatus::connected(*version), QStringLiteral("probe.recovered"));
                // A cluster that comes back after a failed connect gets what a successful
                // connect starts: the refresh loop, the watches and the follow-up services.
                // Without them it would read connected while its lists stay empty, and no
                // reconnect would come to fill them while the server keeps answering.
                startLive();
            }
            continue;
        }
        if (version.error().kind == KubernetesError::Kind::authFailed) {
            if (m_state.kind != ClusterConnectionStatus::Kind::unauthorized)
                setState(ClusterConnectionStatus::of(ClusterConnectionStatus::Kind::unauthorized),
                         QStringLiteral("probe.auth"));
            authBackoff = afterAuthFailure ? std::min(authBackoff * 2, std::chrono::milliseconds(15'000))
                                           : std::min(m_timing.probeFirst * 2, std::chrono::milliseconds(15'000));
            afterAuthFailure = true;
            continue;
        }
        const QString description = version.error().description();
        if (m_state.kind == ClusterConnectionStatus::Kind::connected)
            setState(ClusterConnectionStatus::unreachable(description), QStringLiteral("probe.fail"));
        else
            debugLog(QStringLiteral("[K8sProbe] still unreachable, triggering auto-reconnect: %1").arg(description),
                     K8sDebugLog::Level::warn);
        debugLog(QStringLiteral("[K8sProbe] auto-reconnect dispatch for '%1'").arg(m_displayName));
        m_probeRunning = false;
        if (m_hooks.onAutoReconnect)
            m_hooks.onAutoReconnect();
        co_return;
    }
}

QCoro::Task<> ClusterRuntime::refreshLoop(quint64 generation)
{
    QPointer<ClusterRuntime> self(this);
    for (;;) {
        if (m_hooks.onPeriodicRefresh) {
            auto hook = m_hooks.onPeriodicRefresh;
            co_await hook();
        }
        if (!self || generation != m_loopGeneration)
            co_return;
        co_await sleep(m_timing.refreshInterval);
        if (!self || generation != m_loopGeneration)
            co_return;
    }
}

} // namespace obre

#include "moc_ClusterRuntime.cpp"
