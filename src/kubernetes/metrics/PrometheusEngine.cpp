/*
 * Finds a Prometheus service behind the API server proxy of each connected cluster and keeps what
 * is known about it. A connection leads through start to runDiscovery, which probes the candidates
 * in order and, at the first success, detects the node label, runs a sanity probe and starts
 * polling. Two maps share the work: m_contexts holds the client, label and generation of the
 * current run, m_clusters the state that callers read. Coroutines outlive a stop or restart, so
 * after a wait they test that the engine still exists and that their generation is current.
 */
#include "kubernetes/metrics/PrometheusEngine.h"

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/runtime/ClusterRuntime.h"
#include "kubernetes/store/KubernetesStore.h"

namespace obre {

using Level = K8sDebugLog::Level;
using namespace prom;

namespace {

const QString kSearching = QStringLiteral("Searching for Prometheus…");

// Sends one GET through the API server's proxy and decodes the body with the given function. A
// failed request and an unreadable body come back as different error kinds. The parameters are
// taken by value because the coroutine still needs them after the caller's expression has ended.
template<class Data, class Decode>
QCoro::Task<PromResult<Data>> promGet(std::shared_ptr<KubernetesAPIClient> client, QString path, K8sQuery query,
                                      Decode decode)
{
    const K8sResult<K8sBody> body = co_await client->proxyGet(path, query);
    if (!body)
        co_return std::unexpected(PromError{PromError::Kind::request, body.error(), {}});
    auto response = decode(body->data);
    if (!response) {
        // The body is cut to an excerpt so that a large answer does not flood the log.
        K8sDebugLog::shared().log(QStringLiteral("← PROXY DECODE ERROR %1: %2 | body: %3")
                                      .arg(path, response.error(), KubernetesAPIClient::bodyExcerpt(body->data, 300)),
                                  Level::error);
        co_return std::unexpected(PromError{PromError::Kind::decoding, {}, response.error()});
    }
    // A 2xx answer whose status is "error" comes back like any other: each caller reads the
    // status its own way.
    co_return std::move(*response);
}

} // namespace

QString PromEndpoint::proxyPrefix() const
{
    // For port 9090 of service prometheus in monitoring this gives
    // "/api/v1/namespaces/monitoring/services/prometheus:9090/proxy/api/v1". The first "/api/v1"
    // belongs to Kubernetes, the last to Prometheus; the query functions append their endpoint's
    // name.
    return QStringLiteral("/api/v1/namespaces/%1/services/%2:%3/proxy/api/v1")
        .arg(namespaceName, serviceName, QString::number(port));
}

QString PromEndpoint::text() const
{
    return QStringLiteral("%1 / %2:%3").arg(namespaceName, serviceName, QString::number(port));
}

PrometheusEngine::PrometheusEngine(KubernetesStore &store, KubernetesMetricsEngine &metrics, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_metrics(metrics)
{
    connect(&store, &KubernetesStore::clusterConnected, this, &PrometheusEngine::start);
    connect(&store, &KubernetesStore::clusterStopped, this, [this](const QUuid &clusterId) {
        // A cluster without a context has no run to end, so its stop is ignored.
        if (hasContext(clusterId))
            stop(clusterId);
    });
}

PrometheusEngine::~PrometheusEngine() = default;

const QList<PrometheusEngine::Candidate> &PrometheusEngine::candidates()
{
    // The order is the order of probing, and the first service that answers with success is taken,
    // so a row nearer the top wins. The rows give no port; the default of Candidate applies.
    static const QList<Candidate> table{
        {QStringLiteral("monitoring"), QStringLiteral("prometheus-operated")},
        {QStringLiteral("monitoring"), QStringLiteral("kube-prometheus-stack-prometheus")},
        {QStringLiteral("monitoring"), QStringLiteral("prometheus-kube-prometheus-prometheus")},
        {QStringLiteral("monitoring"), QStringLiteral("prometheus")},
        {QStringLiteral("prometheus"), QStringLiteral("prometheus-operated")},
        {QStringLiteral("prometheus"), QStringLiteral("prometheus")},
        {QStringLiteral("observability"), QStringLiteral("prometheus-operated")},
        {QStringLiteral("observability"), QStringLiteral("prometheus")},
        {QStringLiteral("kube-system"), QStringLiteral("prometheus")},
        {QStringLiteral("cattle-monitoring-system"), QStringLiteral("rancher-monitoring-prometheus")},
    };
    return table;
}

bool PrometheusEngine::isConnected(const QUuid &clusterId) const
{
    const auto it = m_clusters.constFind(clusterId);
    return it != m_clusters.cend() && it->isConnected;
}

QString PrometheusEngine::statusLabel(const QUuid &clusterId) const
{
    const auto it = m_clusters.constFind(clusterId);
    return it == m_clusters.cend() ? QStringLiteral("Not connected") : it->statusLabel;
}

QHash<QString, NodePromData> PrometheusEngine::nodeData(const QUuid &clusterId) const
{
    // Returns a copy; an unknown cluster gives an empty one.
    return m_clusters.value(clusterId).nodeData;
}

QString PrometheusEngine::nodeLabel(const QUuid &clusterId) const
{
    const auto it = m_contexts.constFind(clusterId);
    // The fallback is the same label that start puts into a new context.
    return it == m_contexts.cend() ? QStringLiteral("node") : it->nodeLabel;
}

bool PrometheusEngine::isPolling(const QUuid &clusterId) const
{
    const auto it = m_contexts.constFind(clusterId);
    return it != m_contexts.cend() && it->polling;
}

// Tells a coroutine whether its run still counts. If a run began with generation 3 and the cluster
// was started again with 4, the old one gets false, as it does when the context is gone.
bool PrometheusEngine::isCurrent(const QUuid &clusterId, quint64 generation) const
{
    const auto it = m_contexts.constFind(clusterId);
    return it != m_contexts.cend() && it->generation == generation;
}

void PrometheusEngine::changeState(const QUuid &clusterId, const std::function<void(PromClusterState &)> &change)
{
    auto it = m_clusters.find(clusterId);
    if (it == m_clusters.end())
        return; // a removed state stays removed
    // The change is applied before the signal, so listeners read the new state. It works on a
    // reference into the map and must not remove the cluster itself.
    change(*it);
    emit clusterChanged(clusterId);
}

void PrometheusEngine::log(const QUuid &clusterId, const QString &text, Level level) const
{
    // The bracket before the id is left open here, so a text has to begin with "]", as in "]
    // start".
    K8sDebugLog::shared().log(QStringLiteral("[Prometheus] [")
                                  + clusterId.toString(QUuid::WithoutBraces).toUpper().left(8) + text,
                              level);
}

QList<QString> PrometheusEngine::nodeNames(const QUuid &clusterId) const
{
    return kube::nodeNames(m_store.state(clusterId).list<kube::Node>());
}

void PrometheusEngine::start(const QUuid &clusterId)
{
    // The former run is ended first, even if no client turns up below; its coroutines then find
    // themselves out of date.
    cancelContext(clusterId);
    const ClusterRuntime *runtime = m_store.runtime(clusterId);
    std::shared_ptr<KubernetesAPIClient> client = runtime ? runtime->sharedApiClient() : nullptr;
    if (!client) {
        log(clusterId, QStringLiteral("] start — apiClient nil, aborting"), Level::warn);
        return;
    }
    // The counter is shared by the clusters and not reset, so a restarted cluster does not meet a
    // number it had before.
    const quint64 generation = ++m_nextGeneration;
    // Context and state are both in place before the signal and before runDiscovery, which looks
    // up the context and ends at once without one.
    m_contexts.insert(clusterId, ClusterContext{QStringLiteral("node"), client, generation, false, {}});
    m_clusters.insert(clusterId, PromClusterState{std::nullopt, false, kSearching, {}});
    emit clusterChanged(clusterId);
    log(clusterId, QStringLiteral("] start — apiClient ready, nodes-already-loaded=%1, will probe %2 candidates")
                       .arg(m_store.state(clusterId).list<kube::Node>().size())
                       .arg(candidates().size()));
    runDiscovery(clusterId, generation);
}

void PrometheusEngine::cancelContext(const QUuid &clusterId)
{
    const auto context = m_contexts.constFind(clusterId);
    if (context == m_contexts.cend())
        return;
    // The promise is copied out because erasing destroys the context that holds it.
    const std::shared_ptr<QPromise<void>> pause = context->pause;
    m_contexts.erase(context); // its tasks see that they are stale and end
    // Finishing wakes a task waiting in the pause now instead of at its end. It happens after the
    // erase, so the woken task already finds itself out of date. The test keeps the promise from
    // being finished twice.
    if (pause && !pause->future().isFinished())
        pause->finish();
}

void PrometheusEngine::stop(const QUuid &clusterId)
{
    cancelContext(clusterId);
    // A second stop finds nothing to remove and sends no signal.
    if (m_clusters.remove(clusterId))
        emit clusterChanged(clusterId);
}

QCoro::Task<PromResult<PromInstantData>> PrometheusEngine::instantQuery(std::shared_ptr<KubernetesAPIClient> client,
                                                                        PromEndpoint endpoint, QString query,
                                                                        QString time)
{
    const QString path = endpoint.proxyPrefix() + QStringLiteral("/query");
    K8sQuery items;
    items.append({QStringLiteral("query"), query});
    items.append({QStringLiteral("time"), time});
    PromResult<PromInstantData> result = co_await promGet<PromInstantData>(client, path, items, &decodeInstant);
    co_return result;
}

QCoro::Task<PromResult<PromRangeData>> PrometheusEngine::rangeQuery(std::shared_ptr<KubernetesAPIClient> client,
                                                                    PromEndpoint endpoint, QString query,
                                                                    QString start, QString end, int step)
{
    const QString path = endpoint.proxyPrefix() + QStringLiteral("/query_range");
    K8sQuery items;
    items.append({QStringLiteral("query"), query});
    items.append({QStringLiteral("start"), start});
    items.append({QStringLiteral("end"), end});
    // A plain number is read by Prometheus as seconds.
    items.append({QStringLiteral("step"), QString::number(step)});
    PromResult<PromRangeData> result = co_await promGet<PromRangeData>(client, path, items, &decodeRange);
    co_return result;
}

// ---- Discovery ----

QCoro::Task<> PrometheusEngine::runDiscovery(QUuid clusterId, quint64 generation)
{
    QPointer<PrometheusEngine> self(this);
    const auto context = m_contexts.constFind(clusterId);
    if (context == m_contexts.cend() || !context->apiClient) {
        log(clusterId, QStringLiteral("] runDiscovery — no apiClient at task start"), Level::warn);
        co_return;
    }
    // Held by the coroutine itself: the context may be erased during a probe, and the iterator
    // must not be used after the first wait.
    const std::shared_ptr<KubernetesAPIClient> client = context->apiClient;
    changeState(clusterId, [](PromClusterState &state) { state.statusLabel = kSearching; });
    // Collected for the log line alone; sorting it does not touch the order of probing.
    QStringList namespaces;
    for (const Candidate &candidate : candidates())
        if (!namespaces.contains(candidate.ns))
            namespaces << candidate.ns;
    namespaces.sort();
    log(clusterId, QStringLiteral("] DISCOVERY START — namespaces: ") + namespaces.join(QStringLiteral(", ")));

    const QList<Candidate> table = candidates();
    const qsizetype count = table.size();
    // Counts from 1 to match the log's "[1/10]"; the table is read at i - 1.
    for (qsizetype i = 1; i <= count; ++i) {
        if (!self)
            co_return;
        if (!self->isCurrent(clusterId, generation)) {
            self->log(clusterId, QStringLiteral("] discovery cancelled at candidate %1").arg(i - 1));
            co_return;
        }
        const Candidate &candidate = table.at(i - 1);
        const PromEndpoint endpoint{candidate.ns, candidate.svc, candidate.port};
        const QString path = endpoint.proxyPrefix() + QStringLiteral("/query");
        self->log(clusterId, QStringLiteral("] probe [%1/%2] svc=%3 proxyPath=%4").arg(i).arg(count).arg(endpoint.text(), path));
        // The query "up" is a series Prometheus records for its own scrape targets, so it needs no
        // particular exporter. The call goes through this, which the check at the head of the loop
        // has just shown to exist.
        const PromResult<PromInstantData> answer = co_await instantQuery(
            client, endpoint, QStringLiteral("up"), QString::number(QDateTime::currentSecsSinceEpoch()));
        if (!self)
            co_return;
        // Stopped or started again while the probe was out: the probe counts as failed, and the
        // check before the next candidate ends the run.
        if (!self->isCurrent(clusterId, generation)) {
            self->log(clusterId, QStringLiteral("] probe [%1] FAILED — cancelled").arg(i), Level::warn);
            continue;
        }
        if (!answer) {
            self->log(clusterId, QStringLiteral("] probe [%1] FAILED — %2").arg(i).arg(answer.error().description()),
                      Level::warn);
            continue;
        }
        self->log(clusterId, QStringLiteral("] probe [%1] answered status=%2 results=%3")
                                 .arg(i)
                                 .arg(answer->status)
                                 .arg(answer->resultCount()));
        // An error status arrives here as a normal answer and must be turned down explicitly. The
        // number of results does not matter: success with an empty list is accepted.
        if (answer->status != QStringLiteral("success")) {
            self->log(clusterId, QStringLiteral("] probe [%1] rejected — status=%2").arg(i).arg(answer->status),
                      Level::warn);
            continue;
        }
        // Three changes send three signals. The endpoint comes first, so a listener that sees
        // isConnected also finds the endpoint.
        self->changeState(clusterId, [&](PromClusterState &state) { state.endpoint = endpoint; });
        self->changeState(clusterId, [](PromClusterState &state) { state.isConnected = true; });
        self->changeState(clusterId, [&](PromClusterState &state) { state.statusLabel = endpoint.text(); });
        self->log(clusterId, QStringLiteral("] SELECTED DATASOURCE: %1 | proxyPrefix=%2")
                                 .arg(endpoint.text(), endpoint.proxyPrefix()));
        // The engine can go during either of these two waits, hence a test after each. The
        // generation is handed on to startPolling.
        co_await self->detectNodeLabel(clusterId, generation, endpoint, client);
        if (!self)
            co_return;
        co_await self->runSanityProbe(clusterId, endpoint, client);
        if (!self)
            co_return;
        self->startPolling(clusterId, generation, endpoint);
        co_return;
    }
    if (!self) // the engine went while the last probe was out
        co_return;
    // Reached when the last probe was cancelled, since its continue leaves the loop without
    // passing the check at the head. Without this test, the old run would write "not found" over
    // the state of a newer one.
    if (!self->isCurrent(clusterId, generation)) {
        self->log(clusterId, QStringLiteral("] discovery cancelled at candidate %1").arg(count));
        co_return;
    }
    // Both fields change in one call, so listeners get one signal and no mixture of old and new.
    self->changeState(clusterId, [](PromClusterState &state) {
        state.isConnected = false;
        state.statusLabel = QStringLiteral("Prometheus not found");
    });
    self->log(clusterId, QStringLiteral("] DISCOVERY FAILED — all %1 candidates rejected").arg(count), Level::warn);
}

} // namespace obre

#include "moc_PrometheusEngine.cpp"
