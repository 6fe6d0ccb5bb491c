/*
 * Polls the metrics API of each connected cluster, and its nodes' statistics, and turns the
 * answers into per-cluster figures with short sample histories. The store's connect signal starts
 * one coroutine loop per cluster. Each round asks for node usage, then disk figures node by node,
 * then pod usage, and writes each result into that cluster's ClusterMetrics before telling
 * listeners. State is touched on the engine's thread, and only the pod merge and the freeing of
 * replaced pod maps go to the background pool. Since a stop, a restart or the engine's destruction
 * can happen during any wait, the code checks its QPointer and the cluster's generation after each
 * request before it writes again.
 */
#include "kubernetes/metrics/KubernetesMetricsEngine.h"

#include "core/BackgroundPool.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/metrics/MetricsFetch.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/Metrics.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/runtime/ClusterRuntime.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QCoroTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

using namespace kube;

namespace {

const QString kNodesPath = QStringLiteral("/apis/metrics.k8s.io/v1beta1/nodes");
const QString kPodsPath = QStringLiteral("/apis/metrics.k8s.io/v1beta1/pods");
const QString kUnavailable = QStringLiteral("metrics-server not available");

// A missing name becomes an empty string, so callers can use the result as a hash key without a
// check; the disk requests skip nodes with such a name.
QString nameOf(const std::optional<ObjectMeta> &metadata)
{
    return metadata && metadata->name ? *metadata->name : QString();
}

QString usageOf(const std::optional<Labels> &usage, const QString &resource)
{
    return usage ? usage->value(resource) : QString();
}

// Takes a null node, because a measured node may be absent from the store's node list. The empty
// string returned then goes through the parser like any other text, and the caller falls back to 0
// when it does not read.
QString capacityOf(const Node *node, const QString &resource)
{
    if (!node || !node->status || !node->status->capacity)
        return QString();
    return node->status->capacity->value(resource);
}

// The cluster's nodes by name (the first of a name wins), pointing into `nodes`.
QHash<QString, const Node *> nodesByName(const QList<Node> &nodes)
{
    QHash<QString, const Node *> byName;
    byName.reserve(nodes.size());
    // Looking up a new name inserts a null pointer, which is then filled in; a repeated name finds
    // it set and leaves it. The pointers stay valid only while the list lives unchanged, so the
    // caller has to keep its own list for as long as it uses the map.
    for (const Node &node : nodes)
        if (const Node *&first = byName[nameOf(node.metadata)]; !first)
            first = &node;
    return byName;
}

// Rewrites the CPU and memory fields of an existing entry in place, so the disk figures written to
// the same entry by the statistics requests are kept. CPU and memory are judged separately: one
// that does not read leaves the other's figure intact.
void applyNode(NodeMetricState &entry, const NodeMetrics &item, const Node *node)
{
    const auto used = parseCPUQuantity(usageOf(item.usage, QStringLiteral("cpu")));
    const auto usedBytes = parseResourceQuantity(usageOf(item.usage, QStringLiteral("memory")));
    const qint64 cpuCapacity = parseCPUQuantity(capacityOf(node, QStringLiteral("cpu"))).value_or(0);
    const qint64 memCapacity = parseResourceQuantity(capacityOf(node, QStringLiteral("memory"))).value_or(0);
    entry.cpuCapacity = cpuCapacity;
    entry.memCapacity = memCapacity;
    // An amount that does not read (or does not fit) shows as no figure, not as zero.
    if (used) {
        entry.cpuUsedMilli = *used;
        entry.cpuPercent = usageFraction(double(*used), cpuCapacity);
        entry.cpuRaw = formatCores(*used);
        // Only a figure that was read adds a sample. An unreadable one leaves the history as it
        // was, so the chart shows no false drop to zero.
        appendSample(entry.cpuSamples, makeSample(entry.cpuPercent, entry.cpuRaw),
                     KubernetesMetricsEngine::sampleRetention);
    } else {
        entry.cpuUsedMilli = 0;
        entry.cpuPercent = 0;
        entry.cpuRaw = kNoFigure;
    }
    if (usedBytes) {
        entry.memUsedBytes = *usedBytes;
        entry.memPercent = usageFraction(double(*usedBytes), memCapacity);
        entry.memoryRaw = formatBytes(*usedBytes);
        appendSample(entry.memorySamples, makeSample(entry.memPercent, entry.memoryRaw),
                     KubernetesMetricsEngine::sampleRetention);
    } else {
        entry.memUsedBytes = 0;
        entry.memPercent = 0;
        entry.memoryRaw = kNoFigure;
    }
}

// Builds a pod's state afresh from its containers and takes only the sample histories from the
// previous state. Unlike a node's samples, which hold a share of capacity, a pod's samples hold
// the absolute amount, in thousandths of a core or in bytes.
PodMetricState podState(const PodMetrics &item, const PodMetricState *previous)
{
    const QString namespaceName = item.metadata && item.metadata->namespaceName ? *item.metadata->namespaceName
                                                                              : QStringLiteral("default");
    PodMetricState state;
    state.id = namespaceName + u'/' + nameOf(item.metadata);
    // Both totals start at a real 0, so a pod listed without containers counts as using nothing
    // and still gets a sample.
    std::optional<qint64> cpu = 0;
    std::optional<qint64> memory = 0;
    for (const ContainerMetrics &container : item.containers.value_or(QList<ContainerMetrics>())) {
        const auto containerCpu = parseCPUQuantity(usageOf(container.usage, QStringLiteral("cpu")));
        const auto containerMemory = parseResourceQuantity(usageOf(container.usage, QStringLiteral("memory")));
        ContainerMetricState figures;
        figures.id = container.name.value_or(QStringLiteral("?"));
        figures.cpuRaw = containerCpu ? formatCores(*containerCpu) : kNoFigure;
        figures.memoryRaw = containerMemory ? formatBytes(*containerMemory) : kNoFigure;
        figures.cpuMilli = containerCpu.value_or(0);
        figures.memBytes = containerMemory.value_or(0);
        state.containers.append(std::move(figures));
        // A total that does not fit 64 bits is no figure.
        qint64 sum = 0;
        // Once a total is lost it stays lost, since an empty optional fails the first test for
        // each later container. With containers at 100 and 250 the total is 350; if the second
        // does not read, the pod has no CPU total, though the first container still shows its own
        // 100. `sum` can serve both lines because its value is copied into the optional before the
        // next addition.
        cpu = cpu && containerCpu && !qAddOverflow(*cpu, *containerCpu, &sum) ? std::optional(sum) : std::nullopt;
        memory = memory && containerMemory && !qAddOverflow(*memory, *containerMemory, &sum) ? std::optional(sum)
                                                                                               : std::nullopt;
    }
    if (previous) {
        state.cpuSamples = previous->cpuSamples;
        state.memorySamples = previous->memorySamples;
    }
    if (cpu) {
        state.cpuMilli = *cpu;
        state.cpuRaw = formatCores(*cpu);
        appendSample(state.cpuSamples, makeSample(double(*cpu), state.cpuRaw), KubernetesMetricsEngine::sampleRetention);
    }
    if (memory) {
        state.memBytes = *memory;
        state.memoryRaw = formatBytes(*memory);
        appendSample(state.memorySamples, makeSample(double(*memory), state.memoryRaw),
                     KubernetesMetricsEngine::sampleRetention);
    }
    return state;
}

// A pod answer applied to the figures it found: every pod listed gets its new state (with
// its history carried on). A pod the answer no longer lists is gone (metrics-server lists
// every pod it measures), and its figures go with it: kept, those of the pods that churn
// replaces would pile up for as long as the window stays open.
struct PodFiguresMerge {
    QHash<QString, PodMetricState> pods;
    QStringList changed;
};

// Runs on a worker thread, so it takes both arguments by value and touches no engine state.
// `changed` ends up naming each pod in the answer, whether or not its figures differ, followed by
// the pods that dropped out.
PodFiguresMerge mergePodFigures(QList<PodMetrics> items, QHash<QString, PodMetricState> before)
{
    PodFiguresMerge merged;
    merged.pods.reserve(items.size());
    merged.changed.reserve(items.size());
    for (const PodMetrics &item : std::as_const(items)) {
        // This key has to be built exactly as podState() builds the state's id, because the map is
        // filled under that id; a difference would make each poll lose the pod's history.
        const auto previous = before.constFind(
            (item.metadata && item.metadata->namespaceName ? *item.metadata->namespaceName : QStringLiteral("default"))
            + u'/' + nameOf(item.metadata));
        PodMetricState state = podState(item, previous == before.cend() ? nullptr : &*previous);
        merged.changed << state.id;
        merged.pods.insert(state.id, std::move(state));
    }
    // Pods that were held before but are not in the answer are reported too, so that listeners
    // drop their rows.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!merged.pods.contains(it.key()))
            merged.changed << it.key();
    return merged;
}

} // namespace

// ---- ClusterMetrics ----

ClusterMetrics::ClusterMetrics(QUuid clusterId, QObject *parent)
    : QObject(parent)
    , m_clusterId(clusterId)
{
}

std::optional<NodeMetricState> ClusterMetrics::node(const QString &name) const
{
    const auto it = m_nodes.constFind(name);
    return it == m_nodes.cend() ? std::nullopt : std::optional(*it);
}

QString ClusterMetrics::podKey(const QString &namespaceName, const QString &name)
{
    return (namespaceName.isEmpty() ? QStringLiteral("default") : namespaceName) + u'/' + name;
}

std::optional<PodMetricState> ClusterMetrics::pod(const QString &namespaceName, const QString &name) const
{
    const auto it = m_pods.constFind(podKey(namespaceName, name));
    return it == m_pods.cend() ? std::nullopt : std::optional(*it);
}

// `change` runs at once, on a reference into the hash, so it must not add or remove nodes itself:
// that could move the entry under it.
void ClusterMetrics::updateNode(const QString &name, const std::function<void(NodeMetricState &)> &change)
{
    auto it = m_nodes.find(name);
    if (it == m_nodes.end())
        it = m_nodes.insert(name, NodeMetricState::empty(name));
    change(*it);
    emit nodeMetricsChanged({name});
}

bool ClusterMetrics::asksNodeStatistics() const
{
    // Measured on the steady clock, so a change of the system time neither shortens nor stretches
    // the wait.
    return !m_diskMissingSince
        || std::chrono::steady_clock::now() - *m_diskMissingSince >= KubernetesMetricsEngine::diskRetryInterval;
}

void ClusterMetrics::noteNodeStatisticsMissing(const QString &path)
{
    // Read before the time is overwritten. Each further not-found answer restarts the wait, but
    // only the first since the mark was last reset is logged.
    const bool already = m_diskMissingSince.has_value();
    m_diskMissingSince = std::chrono::steady_clock::now();
    m_isDiskAvailable = false;
    if (!already)
        K8sDebugLog::shared().log(QStringLiteral("[Metrics] node statistics not found (") + path
                                      + QStringLiteral("): node disk figures are not asked for again for "
                                                       "30 minutes or until the cluster connects again"),
                                  K8sDebugLog::Level::warn);
    emit statusChanged();
}

void ClusterMetrics::clear()
{
    m_nodes.clear();
    m_pods.clear();
    emit nodeMetricsChanged({});
    emit podMetricsChanged({});
}

// ---- KubernetesMetricsEngine ----

KubernetesMetricsEngine::KubernetesMetricsEngine(KubernetesStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // The engine keeps a reference to the store and reads it in each poll, so the store has to
    // outlive the engine.
    connect(&store, &KubernetesStore::clusterConnected, this, &KubernetesMetricsEngine::start);
    connect(&store, &KubernetesStore::clusterStopped, this, &KubernetesMetricsEngine::stop);
}

KubernetesMetricsEngine::~KubernetesMetricsEngine() = default;

// Every connected cluster keeps figures of its own rather than one set that follows the cluster
// connected last: node names repeat across clusters ("node-1", "kind-control-plane"), so a
// single set would show one cluster's usage in another cluster's tables.
ClusterMetrics &KubernetesMetricsEngine::cluster(const QUuid &clusterId)
{
    // The lookup inserts a null pointer for a new cluster, which is then filled. The engine is the
    // object's parent and entries are not removed on a stop, so a pointer obtained here stays
    // valid across waits as long as the engine lives.
    ClusterMetrics *&metrics = m_clusters[clusterId];
    if (!metrics)
        metrics = new ClusterMetrics(clusterId, this);
    return *metrics;
}

std::optional<PodMetricState> KubernetesMetricsEngine::podMetrics(const QUuid &clusterId,
                                                                  const QString &namespaceName,
                                                                  const QString &name) const
{
    const ClusterMetrics *metrics = find(clusterId);
    return metrics ? metrics->pod(namespaceName, name) : std::nullopt;
}

std::optional<NodeMetricState> KubernetesMetricsEngine::nodeMetrics(const QUuid &clusterId,
                                                                    const QString &name) const
{
    const ClusterMetrics *metrics = find(clusterId);
    return metrics ? metrics->node(name) : std::nullopt;
}

void KubernetesMetricsEngine::start(const QUuid &clusterId)
{
    ClusterMetrics &metrics = cluster(clusterId);
    // A new connect may reach a cluster that has them now.
    metrics.m_diskMissingSince.reset();
    if (metrics.m_polling)
        return;
    metrics.m_polling = true;
    metrics.clear();
    // The generation is raised before the loop starts, so this loop carries a number that no
    // earlier one has. The returned task is not kept: a QCoro task starts running at once and goes
    // on after its handle is gone.
    pollLoop(clusterId, ++metrics.m_generation);
}

void KubernetesMetricsEngine::stop(const QUuid &clusterId)
{
    ClusterMetrics *metrics = m_clusters.value(clusterId);
    if (!metrics || !metrics->m_polling)
        return;
    metrics->m_polling = false;
    // Makes a poll that is waiting for an answer stale, so it cannot refill the maps emptied
    // below.
    ++metrics->m_generation;
    metrics->m_unavailableCount = 0;
    metrics->m_diskUnavailableCount = 0;
    metrics->m_isDiskAvailable = false;
    metrics->m_diskMissingSince.reset();
    metrics->clear();
    emit metrics->statusChanged();
}

// The polling flag alone would not do. If a loop runs with generation 1, a stop makes it 2 and a
// quick restart 3; the flag is then set again, but the old loop still holds 1 and ends.
bool KubernetesMetricsEngine::isCurrent(const QUuid &clusterId, quint64 generation) const
{
    const ClusterMetrics *metrics = m_clusters.value(clusterId);
    return metrics && metrics->m_polling && metrics->m_generation == generation;
}

// The arguments are taken by value because the coroutine outlives the call that started it, and
// references could dangle after the first wait.
QCoro::Task<> KubernetesMetricsEngine::pollLoop(QUuid clusterId, quint64 generation)
{
    QPointer<KubernetesMetricsEngine> self(this);
    while (self && self->isCurrent(clusterId, generation)) {
        co_await self->poll(clusterId, generation);
        if (!self || !self->isCurrent(clusterId, generation))
            co_return;
        // The pause starts when a poll has ended, so a poll of 2 s with a 15 s interval gives a
        // round every 17 s and polls of one loop never overlap. The interval is read each round,
        // so a changed one applies from the next pause.
        co_await QCoro::sleepFor(self->m_pollInterval);
    }
}

QCoro::Task<> KubernetesMetricsEngine::pollOnce(QUuid clusterId)
{
    const ClusterMetrics *metrics = find(clusterId);
    if (metrics && metrics->m_polling)
        co_await poll(clusterId, metrics->m_generation);
}

QCoro::Task<> KubernetesMetricsEngine::poll(QUuid clusterId, quint64 generation)
{
    QPointer<KubernetesMetricsEngine> self(this);
    const ClusterRuntime *runtime = m_store.runtime(clusterId);
    // Holding a shared pointer keeps the client alive through the requests even if the cluster
    // disconnects meanwhile.
    std::shared_ptr<KubernetesAPIClient> client = runtime ? runtime->sharedApiClient() : nullptr;
    if (!client)
        co_return;
    ClusterMetrics *metrics = &cluster(clusterId);
    // After three failed node requests in a row the loop keeps ticking but sends nothing, neither
    // for pods nor for disks. A stop sets the counter back to 0, so the next start asks again.
    if (metrics->m_unavailableCount >= unavailableThreshold)
        co_return;
    // A copy taken before the first wait: the store may change its list meanwhile, while the
    // capacity lookup and the disk requests work on this one.
    const QList<Node> nodes = m_store.state(clusterId).list<Node>().items();

    const K8sResult<KubeList<NodeMetrics>> nodeAnswer =
        co_await fetchDecoded<KubeList<NodeMetrics>>(client, kNodesPath, QStringLiteral("KubeList<NodeMetrics>"));
    if (!self || !self->isCurrent(clusterId, generation))
        co_return; // stopped or restarted meanwhile: this answer is stale
    if (nodeAnswer) {
        metrics->m_isAvailable = true;
        metrics->m_unavailableCount = 0;
        const QHash<QString, const Node *> byName =
            nodeAnswer->items.isEmpty() ? QHash<QString, const Node *>() : nodesByName(nodes);
        QStringList changed;
        for (const NodeMetrics &item : nodeAnswer->items) {
            const QString name = nameOf(item.metadata);
            auto entry = metrics->m_nodes.find(name);
            // Node entries are added or updated here but not removed when the answer no longer
            // lists them; they stay until the cluster's figures are cleared.
            if (entry == metrics->m_nodes.end())
                entry = metrics->m_nodes.insert(name, NodeMetricState::empty(name));
            applyNode(*entry, item, byName.value(name));
            changed << name;
        }
        emit metrics->nodeMetricsChanged(changed);
    } else if (++metrics->m_unavailableCount >= unavailableThreshold) {
        metrics->m_isAvailable = false;
        metrics->m_lastError = kUnavailable;
    }
    emit metrics->statusChanged();

    // Two separate brakes: the counter stops the requests after three rounds in a row without any
    // disk figure, and the time mark holds them back after a not-found answer.
    if (metrics->m_diskUnavailableCount < unavailableThreshold && metrics->asksNodeStatistics()) {
        co_await fetchDiskMetrics(clusterId, generation, client, nodes);
        if (!self || !self->isCurrent(clusterId, generation))
            co_return;
    }

    K8sResult<KubeList<PodMetrics>> podAnswer =
        co_await fetchDecoded<KubeList<PodMetrics>>(client, kPodsPath, QStringLiteral("KubeList<PodMetrics>"));
    if (!self || !self->isCurrent(clusterId, generation))
        co_return;
    if (podAnswer) {
        // The merged figures are made on a worker from the figures as they stand; the window
        // only swaps them in. Both maps are freed off the window's thread too.
        QFuture<PodFiguresMerge> merging =
            QtConcurrent::run(backgroundPool(), mergePodFigures, std::move(podAnswer->items), metrics->m_pods);
        co_await merging;
        PodFiguresMerge merged = merging.takeResult();
        // The merge is a wait as well, so a stop may have emptied the map meanwhile; swapping the
        // result in would bring the old pods back.
        if (!self || !self->isCurrent(clusterId, generation)) {
            QFuture<void> freeing = QtConcurrent::run(backgroundPool(), [merged = std::move(merged)] {});
            Q_UNUSED(freeing)
            co_return;
        }
        std::swap(metrics->m_pods, merged.pods);
        // An empty list tells listeners that the maps were emptied, so a merge that changed
        // nothing sends no signal.
        if (!merged.changed.isEmpty())
            emit metrics->podMetricsChanged(merged.changed);
        QFuture<void> freeing = QtConcurrent::run(backgroundPool(), [merged = std::move(merged)] {});
        Q_UNUSED(freeing)
    }
    metrics->m_lastUpdated = QDateTime::currentDateTimeUtc();
    metrics->m_lastError.reset();
    emit metrics->statusChanged();
}

// Asks the nodes one after another and returns whether at least one gave disk figures. An empty
// node list and a stale poll return early and do not count as a failed round.
QCoro::Task<bool> KubernetesMetricsEngine::fetchDiskMetrics(QUuid clusterId, quint64 generation,
                                                    std::shared_ptr<KubernetesAPIClient> client, QList<Node> nodes)
{
    QPointer<KubernetesMetricsEngine> self(this);
    if (nodes.isEmpty())
        co_return false;
    bool anyFigures = false;
    bool anyFound = false;
    for (const Node &node : nodes) {
        const QString name = nameOf(node.metadata);
        if (name.isEmpty())
            continue;
        const K8sResult<NodeStatsSummary> summary =
            co_await fetchDecoded<NodeStatsSummary>(client, nodeStatsPath(name), QStringLiteral("NodeStatsSummary"));
        if (!self || !self->isCurrent(clusterId, generation))
            co_return false;
        if (!summary && summary.error().kind == KubernetesError::Kind::notFound && !anyFound) {
            // Not found before any node answered: the cluster has no such statistics, and
            // asking each of its nodes would be answered the same. A node gone since the
            // listing answers so too, once others have answered.
            self->cluster(clusterId).noteNodeStatisticsMissing(nodeStatsPath(name));
            co_return false;
        }
        // Any answer other than not found, even another error, counts as a sign that the
        // statistics may exist. If the first node fails with some other error and the second is
        // not found, the loop goes on to the third; if the first is not found, it ends there.
        anyFound = anyFound || summary || summary.error().kind != KubernetesError::Kind::notFound;
        if (!summary)
            continue;
        const auto figures = diskFigures(*summary);
        if (!figures)
            continue;
        self->cluster(clusterId).updateNode(name, [&](NodeMetricState &entry) {
            applyDisk(entry, *figures, sampleRetention);
        });
        anyFigures = true;
    }
    ClusterMetrics &metrics = self->cluster(clusterId);
    if (anyFigures) {
        metrics.m_isDiskAvailable = true;
        // One node with figures is enough to reset the counter, so only rounds in which no node
        // gave any add up to the threshold.
        metrics.m_diskUnavailableCount = 0;
    } else if (++metrics.m_diskUnavailableCount >= unavailableThreshold) {
        metrics.m_isDiskAvailable = false;
    }
    emit metrics.statusChanged();
    co_return anyFigures;
}

} // namespace obre

#include "moc_KubernetesMetricsEngine.cpp"
