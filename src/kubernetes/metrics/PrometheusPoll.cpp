/*
 * Keeps one cluster's node figures up to date by polling until its generation ends. startPolling
 * launches pollLoop, which runs pollOnce, waits in pauseBetweenPolls and repeats. pollOnce fetches
 * CPU and memory side by side, passes both answers to applyRows, then asks the nodes for disk
 * statistics one after another. The engine can be destroyed or its context replaced during a wait,
 * so self and the generation are tested again before a poll writes any figures.
 */
#include "kubernetes/metrics/PrometheusEngine.h"

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/metrics/MetricsFetch.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QCoroFuture>
#include <QTimer>

// The poll loop: per-node CPU and memory from two instant queries and per-node disk from the
// kubelet statistics, written into the cluster's figures of the metrics engine.
namespace obre {

using Level = K8sDebugLog::Level;
using namespace prom;
using kube::NodeMetricState;

namespace {

// Takes a fraction, not a percentage: 0.625 becomes " pct=62.5%". The leading space lets callers
// append it to a finished log line.
QString percentText(double fraction)
{
    return QStringLiteral(" pct=") + QString::asprintf("%.1f", fraction * 100.0) + u'%';
}

} // namespace

// The task that pollLoop returns is not awaited. QCoro tasks start at once, so the first poll has
// begun when this method returns, and the loop then runs on by itself.
void PrometheusEngine::startPolling(const QUuid &clusterId, quint64 generation, const PromEndpoint &endpoint)
{
    if (!isCurrent(clusterId, generation))
        return; // stopped or started again meanwhile
    // operator[] inserts a default context for an unknown id, so the test above has to come first.
    ClusterContext &context = m_contexts[clusterId];
    context.polling = true;
    pollLoop(clusterId, generation, endpoint, context.apiClient);
}

// Parameters are taken by value because the coroutine outlives its caller's arguments. Each poll
// waits for the one before it and for the pause, so a 4 s poll with a 30 s pause repeats every 34
// s.
QCoro::Task<> PrometheusEngine::pollLoop(QUuid clusterId, quint64 generation, PromEndpoint endpoint,
                                         std::shared_ptr<KubernetesAPIClient> client)
{
    QPointer<PrometheusEngine> self(this);
    while (self && self->isCurrent(clusterId, generation)) {
        co_await self->pollOnce(clusterId, generation, endpoint, client);
        // Without this test an outdated loop could call into a destroyed engine, or put its own
        // promise into the context of a newer start.
        if (!self || !self->isCurrent(clusterId, generation))
            co_return;
        co_await self->pauseBetweenPolls(clusterId);
    }
}

// Waits on a promise that either the timer or the end of the context can finish. The interval is
// read here, so a changed one applies from the next pause, not to one under way.
QCoro::Task<> PrometheusEngine::pauseBetweenPolls(QUuid clusterId)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(m_pollInterval, this, [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    });
    const auto context = m_contexts.find(clusterId);
    if (context == m_contexts.end())
        co_return;
    context->pause = promise;
    QFuture<void> done = promise->future();
    // Only the future stays in the coroutine. Holding the promise here too would keep it alive
    // throughout the wait, although its destruction, once timer and context have let go, is
    // another way to finish the future.
    promise.reset();
    co_await done;
}

QCoro::Task<> PrometheusEngine::pollOnce(QUuid clusterId, quint64 generation, PromEndpoint endpoint,
                                         std::shared_ptr<KubernetesAPIClient> client)
{
    QPointer<PrometheusEngine> self(this);
    // The query groups by this label and applyRows looks it up in the rows, so both must use the
    // value read here.
    const QString label = nodeLabel(clusterId);
    const QString time = QString::number(QDateTime::currentSecsSinceEpoch());
    const QList<kube::Node> nodes = m_store.state(clusterId).list<kube::Node>().items();
    // The rate over two minutes turns a counter of CPU seconds into cores. The matchers leave out
    // pause containers and the cgroup totals that would count the same use twice; grouping by the
    // label leaves one row per node.
    const QString cpuQuery =
        QStringLiteral("sum(rate(container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\"}[2m])) by (") + label
        + u')';
    const QString memQuery =
        QStringLiteral("sum(container_memory_working_set_bytes{container!=\"POD\",image!=\"\"}) by (") + label + u')';
    log(clusterId, QStringLiteral("] POLL datasource=%1 nodeLabel=%2").arg(endpoint.text(), label));
    log(clusterId, QStringLiteral("]   cpuQuery: ") + cpuQuery);
    log(clusterId, QStringLiteral("]   memQuery: ") + memQuery);

    // Both tasks start when created, so the requests overlap and the awaits only collect them. The
    // shared time makes both figures describe the same moment.
    auto cpuTask = instantQuery(client, endpoint, cpuQuery, time);
    auto memTask = instantQuery(client, endpoint, memQuery, time);
    const PromResult<PromInstantData> cpu = co_await std::move(cpuTask);
    const PromResult<PromInstantData> mem = co_await std::move(memTask);
    // A stop, a disconnect or a new start meanwhile: these answers belong to no one.
    if (!self || !self->isCurrent(clusterId, generation))
        co_return;

    // A missing or unreadable capacity becomes 0, which applyRows treats as unknown. If a name
    // occurs twice, the first node counts.
    QHash<QString, qint64> cpuCapacities;
    QHash<QString, qint64> memCapacities;
    for (const kube::Node &node : nodes) {
        const QString name = node.metadata && node.metadata->name ? *node.metadata->name : QString();
        if (cpuCapacities.contains(name))
            continue;
        const auto capacity = node.status && node.status->capacity ? *node.status->capacity : kube::Labels();
        cpuCapacities.insert(name, kube::parseCPUQuantity(capacity.value(QStringLiteral("cpu"))).value_or(0));
        memCapacities.insert(name, kube::parseResourceQuantity(capacity.value(QStringLiteral("memory"))).value_or(0));
    }
    self->applyRows(clusterId, true, cpu, label, cpuCapacities);
    self->applyRows(clusterId, false, mem, label, memCapacities);

    if (!self->m_metrics.cluster(clusterId).asksNodeStatistics())
        co_return;
    self->log(clusterId, QStringLiteral("] DISK poll — %1 node(s)").arg(nodes.size()));
    bool anyFound = false;
    // One request at a time, so many or slow nodes lengthen the poll and push back the next one.
    for (const kube::Node &node : nodes) {
        const QString name = node.metadata && node.metadata->name ? *node.metadata->name : QString();
        if (name.isEmpty())
            continue;
        const K8sResult<kube::NodeStatsSummary> summary =
            co_await fetchDecoded<kube::NodeStatsSummary>(client, nodeStatsPath(name), QStringLiteral("NodeStatsSummary"));
        if (!self || !self->isCurrent(clusterId, generation))
            co_return;
        if (!summary && summary.error().kind == KubernetesError::Kind::notFound && !anyFound) {
            // As the metrics-server poll does: not found before any node answered means the
            // cluster has no such statistics, and every other node would answer the same.
            self->m_metrics.cluster(clusterId).noteNodeStatisticsMissing(nodeStatsPath(name));
            co_return;
        }
        // Failures other than not found count as well. If the first node times out and the second
        // is not found, the second is only logged and the loop goes on to the third.
        anyFound = anyFound || summary || summary.error().kind != KubernetesError::Kind::notFound;
        if (!summary) {
            self->log(clusterId,
                      QStringLiteral("]   disk '%1' — nodeStats error: %2").arg(name, summary.error().description()),
                      Level::warn);
            continue;
        }
        const auto figures = diskFigures(*summary);
        if (!figures) {
            self->log(clusterId,
                      figures.error() == DiskSkip::noFilesystem
                          ? QStringLiteral("]   disk '%1' — no fs stats in summary").arg(name)
                          : QStringLiteral("]   disk '%1' — no usedBytes or availableBytes").arg(name),
                      Level::warn);
            continue;
        }
        double fraction = 0;
        // diskPercent holds a fraction, as percentText expects. The log line below needs the
        // lambda to have run by the time updateNode returns.
        self->m_metrics.cluster(clusterId).updateNode(name, [&](NodeMetricState &entry) {
            applyDisk(entry, *figures, sampleRetention);
            fraction = entry.diskPercent;
        });
        self->log(clusterId, QStringLiteral("]   disk '%1' used=%2 cap=%3")
                                     .arg(name, kube::formatBytes(figures->used), kube::formatBytes(figures->capacity))
                                 + percentText(fraction));
    }
}

// Serves both metrics, with cpu choosing fields, units and texts. A failed or empty answer changes
// nothing, and a node without a row keeps its earlier figures.
void PrometheusEngine::applyRows(const QUuid &clusterId, bool cpu, const PromResult<PromInstantData> &answer,
                                 const QString &label, const QHash<QString, qint64> &capacities)
{
    const QString metric = cpu ? QStringLiteral("CPU") : QStringLiteral("MEM");
    if (!answer) {
        log(clusterId, QStringLiteral("] poll %1 — REQUEST FAILED (nil response)").arg(metric), Level::warn);
        return;
    }
    const qsizetype count = answer->resultCount();
    log(clusterId, QStringLiteral("] poll %1 status=%2 results=%3").arg(metric, answer->status).arg(count));
    if (count == 0) {
        log(clusterId, QStringLiteral("]   EMPTY VECTOR — label '%1' may not exist on this metric").arg(label),
            Level::warn);
        return;
    }
    ClusterMetrics &figures = m_metrics.cluster(clusterId);
    for (const PromVectorResult &series : answer->data->result) {
        log(clusterId, QStringLiteral("]   %1 row: %2 → %3%4")
                           .arg(cpu ? QStringLiteral("cpu") : QStringLiteral("mem"), promLabelText(series.metric),
                                series.value ? series.value->value : QStringLiteral("nil"),
                                cpu ? QStringLiteral("cores") : QStringLiteral("B")));
        // Prometheus sums containers that lack the label into a row without it; such a row belongs
        // to no node and is skipped.
        const auto node = series.metric.constFind(label);
        const auto number = series.value ? promNumber(series.value->value) : std::nullopt;
        if (node == series.metric.cend() || !number) {
            log(clusterId, QStringLiteral("]   SKIP — metric[%1] missing or value unparseable").arg(label), Level::warn);
            continue;
        }
        // Not-a-number, an infinity or an amount beyond 64 bits: the figure shows as missing.
        const auto used = kube::wholeAmount(cpu ? *number * 1000.0 : *number);
        QString wrote;
        figures.updateNode(*node, [&](NodeMetricState &entry) {
            qint64 &storedCapacity = cpu ? entry.cpuCapacity : entry.memCapacity;
            qint64 capacity = storedCapacity;
            // A stored capacity wins over the node list. With 0 stored and 4000 listed, 4000 is
            // kept, even if the usage below proves unusable; while it stays stored, a later
            // listing of 8000 is ignored.
            if (capacity == 0) {
                const qint64 listed = capacities.value(*node, 0);
                capacity = listed >= 1 ? listed : 0;
            }
            storedCapacity = capacity;
            // Clears the current figures but appends no sample, so the history gets no false zero.
            if (!used) {
                (cpu ? entry.cpuUsedMilli : entry.memUsedBytes) = 0;
                (cpu ? entry.cpuPercent : entry.memPercent) = 0;
                (cpu ? entry.cpuRaw : entry.memoryRaw) = kube::kNoFigure;
                wrote = QStringLiteral("]   %1 node='%2' value not finite or out of range — shown as missing")
                            .arg(cpu ? QStringLiteral("cpu") : QStringLiteral("mem"), *node);
                return;
            }
            // CPU goes in as millicores, a row of 0.25 cores as 250, so its capacity must be in
            // millicores too. Memory stays in bytes on both sides.
            const double fraction = kube::usageFraction(cpu ? double(*used) : *number, capacity);
            const QString text = cpu ? kube::formatCores(*used) : kube::formatBytes(*used);
            kube::appendSample(cpu ? entry.cpuSamples : entry.memorySamples, kube::makeSample(fraction, text),
                               sampleRetention);
            (cpu ? entry.cpuUsedMilli : entry.memUsedBytes) = *used;
            (cpu ? entry.cpuPercent : entry.memPercent) = fraction;
            (cpu ? entry.cpuRaw : entry.memoryRaw) = text;
            wrote = (cpu ? QStringLiteral("]   wrote cpu node='%1' milli=%2 cap=%3")
                         : QStringLiteral("]   wrote mem node='%1' bytes=%2 cap=%3"))
                        .arg(*node)
                        .arg(*used)
                        .arg(capacity)
                + percentText(fraction);
        });
        log(clusterId, wrote, used ? Level::info : Level::warn);
    }
}

} // namespace obre
