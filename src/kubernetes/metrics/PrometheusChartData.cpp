/*
 * Loads one node's CPU chart from Prometheus and stores it in the cluster's state. fetchChartData
 * checks that an endpoint and a client are there and that the stored record is too old, then
 * starts loadChartData from the event loop. That coroutine sends two range and two instant
 * queries, logs what came back, and inserts one finished record through changeState, which tells
 * the listeners. markChartStale removes a record's load time, so that the next request loads
 * again.
 */
#include "kubernetes/metrics/PrometheusEngine.h"

#include "kubernetes/client/KubernetesAPIClient.h"

#include <QLocale>
#include <QTimer>

#include <cmath>

// A node's hour of CPU for the node inspector's chart: loaded on request, kept five minutes.
namespace obre {

using Level = K8sDebugLog::Level;
using namespace prom;

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Whole numbers keep one decimal ("4.0"); others the shortest text that reads back.
QString figureText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // An exponent already marks the text as a floating-point number, so 1e+20 gets no suffix, and
    // neither do "nan" and "inf".
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// Appends the points of the first series. The chart's range queries are sums without grouping, so
// they yield one series at most. A failed or empty answer leaves the series as it was, here
// without points.
void fillPoints(NodePromData::Series &series, const PromResult<PromRangeData> &answer)
{
    if (!answer || !answer->data || answer->data->result.isEmpty())
        return;
    for (const PromSample &sample : answer->data->result.first().values) {
        // A sample whose text is no number is left out, which makes a gap in the points rather
        // than a zero.
        const auto value = promNumber(sample.value);
        // Prometheus gives seconds with a fraction, Qt wants whole milliseconds: 1700000000.5
        // becomes 1700000000500.
        if (value)
            series.points.append(
                qMakePair(QDateTime::fromMSecsSinceEpoch(qint64(sample.timestamp * 1000.0), Qt::UTC), *value));
    }
}

// A not-a-number or infinite allocatable or capacity would take the chart's scale with it:
// such a figure counts as missing (0), as text that is no number does.
double firstNumber(const PromResult<PromInstantData> &answer)
{
    // The inner value is optional too, so it is tested before it is read.
    if (!answer || !answer->data || answer->data->result.isEmpty() || !answer->data->result.first().value)
        return 0;
    const auto value = promNumber(answer->data->result.first().value->value);
    return value && std::isfinite(*value) ? *value : 0;
}

} // namespace

void PrometheusEngine::logChartOpened(const QString &node, const QUuid &clusterId,
                                      const QStringList &clusterNodes) const
{
    // A cluster may have no state, or a state whose endpoint is not found yet; both are logged as
    // "none".
    const auto state = m_clusters.constFind(clusterId);
    const QString source = state != m_clusters.cend() && state->endpoint
                               ? QStringLiteral("%1 / %2:%3")
                                     .arg(state->endpoint->namespaceName, state->endpoint->serviceName)
                                     .arg(state->endpoint->port)
                               : QStringLiteral("none");
    auto &debug = K8sDebugLog::shared();
    debug.log(QStringLiteral("[NodeInspector] OPEN node='%1' inspectorClusterId=%2 promConnected=%3 datasource=%4 "
                             "k8sNodes=[%5]")
                  .arg(node, clusterId.toString(QUuid::WithoutBraces).toUpper().left(8), flag(isConnected(clusterId)), source,
                       clusterNodes.join(u',')));
    // These queries are written to the log for comparison and are not sent from here. The ones the
    // chart uses are built in loadChartData and differ in label, filters and rate window.
    const QString sel = QStringLiteral("node=\"%1\"").arg(node);
    const QStringList lines{
        QStringLiteral("[NodeInspector] Reference queries for node '%1':").arg(node),
        QStringLiteral("  CPU usage:          sum(rate(container_cpu_usage_seconds_total{%1,container!=\"\"}[1m]))").arg(sel),
        QStringLiteral("  CPU requests:       sum(kube_pod_container_resource_requests{%1,resource=\"cpu\"})").arg(sel),
        QStringLiteral("  CPU allocatable:    kube_node_status_allocatable{%1,resource=\"cpu\"}").arg(sel),
        QStringLiteral("  CPU capacity:       kube_node_status_capacity{%1,resource=\"cpu\"}").arg(sel),
        QStringLiteral("  Memory usage:       sum(container_memory_working_set_bytes{%1,container!=\"\"})").arg(sel),
        QStringLiteral("  Memory requests:    sum(kube_pod_container_resource_requests{%1,resource=\"memory\"})").arg(sel),
        QStringLiteral("  Memory allocatable: kube_node_status_allocatable{%1,resource=\"memory\"}").arg(sel),
        QStringLiteral("  Disk usage:         sum(container_fs_usage_bytes{%1,id=\"/\"})").arg(sel),
        QStringLiteral("  Pods used:          kubelet_running_pods{%1} or count by (node) (kube_pod_info{%1})").arg(sel),
        QStringLiteral("  Note: id=\"/\" does not exist on cgroups v2 hosts; the usage queries here select a "
                       "non-empty container label, which works with cgroups v1 and v2.")};
    for (const QString &line : lines)
        debug.log(line);
}

void PrometheusEngine::fetchChartData(const QString &node, const QUuid &clusterId)
{
    const auto state = m_clusters.constFind(clusterId);
    const auto context = m_contexts.constFind(clusterId);
    // The connected flag goes into the log line alone. What decides below is whether there is an
    // endpoint to ask and a client to ask with.
    const bool connected = state != m_clusters.cend() && state->isConnected;
    const bool hasEndpoint = state != m_clusters.cend() && state->endpoint;
    const bool hasClient = context != m_contexts.cend() && context->apiClient;
    // The text starts with the closing bracket because log() puts the opening one and the short
    // cluster id in front.
    log(clusterId, QStringLiteral("] fetchChartData '%1' — connected=%2 hasEp=%3 hasClient=%4")
                       .arg(node, flag(connected), flag(hasEndpoint), flag(hasClient)));
    if (!hasEndpoint || !hasClient) {
        log(clusterId, QStringLiteral("] fetchChartData '%1' — GUARD FAILED, not starting fetch").arg(node),
            Level::warn);
        return;
    }
    const auto record = state->nodeData.constFind(node);
    // A record without a load time was marked stale and is loaded again, whatever its age. A
    // record that came back empty carries a load time like any other, so it also holds off the
    // next load until it has aged.
    if (record != state->nodeData.cend() && record->fetchedAt) {
        const qint64 age = record->fetchedAt->secsTo(m_clock());
        if (age < chartFreshSeconds) {
            log(clusterId, QStringLiteral("] fetchChartData '%1' — cached (age=%2s < 300s), skipping")
                               .arg(node)
                               .arg(age));
            return;
        }
    }
    // Copied, because the iterator into the state may no longer be valid when the timer fires. The
    // client is captured as a shared pointer for the same reason.
    const PromEndpoint endpoint = *state->endpoint;
    log(clusterId, QStringLiteral("] fetchChartData '%1' — launching loadChartData via %2").arg(node, endpoint.text()));
    // Started from the event loop, not inside the caller, and only while the engine lives.
    QTimer::singleShot(0, this, [this, node, clusterId, endpoint, client = context->apiClient] {
        // The returned task is dropped on purpose of nothing more than starting it: a QCoro task
        // runs at once and goes on without its handle. The coroutine keeps its own copies of the
        // arguments.
        loadChartData(node, clusterId, endpoint, client);
    });
}

void PrometheusEngine::markChartStale(const QUuid &clusterId, const QString &node)
{
    // The membership test comes before the subscript below, which would otherwise create an empty
    // record for an unknown node.
    auto state = m_clusters.find(clusterId);
    if (state == m_clusters.end() || !state->nodeData.contains(node))
        return;
    // Only the load time goes; the points stay, so the old chart can still be shown until a new
    // record replaces it.
    state->nodeData[node].fetchedAt.reset();
    emit clusterChanged(clusterId);
}

QCoro::Task<> PrometheusEngine::loadChartData(QString node, QUuid clusterId, PromEndpoint endpoint,
                                              std::shared_ptr<KubernetesAPIClient> client)
{
    // The engine can be destroyed while the queries are out. After the waits, members are reached
    // through this pointer once it has been tested.
    QPointer<PrometheusEngine> self(this);
    // Read once, so that the four queries share the same end and the record's age counts from the
    // moment of asking, not from the last answer.
    const QDateTime now = m_clock();
    const QString label = nodeLabel(clusterId);
    // With the end at 1700003600 and a window of 3600 seconds, the start is 1700000000.
    const QString startText = QString::number(now.toSecsSinceEpoch() - chartWindowSeconds);
    const QString endText = QString::number(now.toSecsSinceEpoch());
    // This query uses the node label kept for the cluster, because container metrics do not name
    // the node uniformly across installations; the three queries below use a fixed "node". The
    // filters leave out the pause containers and the cgroup totals without an image, which would
    // be counted on top of the containers they contain.
    const QString q1 = QStringLiteral("sum(rate(container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\",")
        + label + QStringLiteral("=\"") + node + QStringLiteral("\"}[120s]))");
    const QString q2 =
        QStringLiteral("sum(kube_pod_container_resource_requests{resource=\"cpu\",node=\"") + node + QStringLiteral("\"})");
    const QString q3 =
        QStringLiteral("kube_node_status_allocatable{resource=\"cpu\",node=\"") + node + QStringLiteral("\"}");
    const QString q4 = QStringLiteral("kube_node_status_capacity{resource=\"cpu\",node=\"") + node + QStringLiteral("\"}");
    log(clusterId, QStringLiteral("] CHART LOAD '%1' clusterId=%2 datasource=%3 nodeLabel=%4 window=3600s step=%5s")
                       .arg(node, clusterId.toString(QUuid::WithoutBraces).toUpper().left(8), endpoint.text(), label)
                       .arg(chartStepSeconds));
    log(clusterId, QStringLiteral("]   q1 cpuUsage:   ") + q1);
    log(clusterId, QStringLiteral("]   q2 cpuRequests:") + q2);
    log(clusterId, QStringLiteral("]   q3 allocatable:") + q3);
    log(clusterId, QStringLiteral("]   q4 capacity:   ") + q4);

    // Each call runs up to its first suspension before the next one is made, so the requests can
    // be under way together. The waits below then last about as long as the slowest answer, not
    // the sum of the four.
    auto t1 = rangeQuery(client, endpoint, q1, startText, endText, chartStepSeconds);
    auto t2 = rangeQuery(client, endpoint, q2, startText, endText, chartStepSeconds);
    auto t3 = instantQuery(client, endpoint, q3, endText);
    auto t4 = instantQuery(client, endpoint, q4, endText);
    const PromResult<PromRangeData> a1 = co_await std::move(t1);
    const PromResult<PromRangeData> a2 = co_await std::move(t2);
    const PromResult<PromInstantData> a3 = co_await std::move(t3);
    const PromResult<PromInstantData> a4 = co_await std::move(t4);
    if (!self)
        co_return;

    const auto rangeLine = [](const QString &prefix, const PromResult<PromRangeData> &answer) {
        const qsizetype series = answer ? answer->resultCount() : 0;
        // The first series may be read because a count above 0 implies that there is data; the
        // order of these two lines matters.
        const qsizetype points = series > 0 ? answer->data->result.first().values.size() : 0;
        return prefix + (answer ? answer->status : QStringLiteral("NIL")) + QStringLiteral(" series=")
            + QString::number(series) + QStringLiteral(" points=") + QString::number(points)
            + (series == 0 ? QStringLiteral(" ← EMPTY VECTOR") : QString());
    };
    // "NIL" in place of the status means that the query failed; "nil" as the value means that
    // there was none to read.
    const auto instantLine = [](const QString &prefix, const PromResult<PromInstantData> &answer) {
        QString value = QStringLiteral("nil");
        if (answer && answer->data && !answer->data->result.isEmpty() && answer->data->result.first().value)
            value = answer->data->result.first().value->value;
        return prefix + (answer ? answer->status : QStringLiteral("NIL")) + QStringLiteral(" value=") + value;
    };
    self->log(clusterId, QStringLiteral("] CHART RESULTS '%1':").arg(node));
    self->log(clusterId, rangeLine(QStringLiteral("]   q1 cpuUsage:    status="), a1));
    self->log(clusterId, rangeLine(QStringLiteral("]   q2 cpuRequests: status="), a2));
    self->log(clusterId, instantLine(QStringLiteral("]   q3 allocatable: status="), a3));
    self->log(clusterId, instantLine(QStringLiteral("]   q4 capacity:    status="), a4));
    // The warning about the label is for a query that was answered with nothing. A failed one says
    // nothing about the label and shows as "NIL" above.
    if (a1) {
        if (a1->resultCount() > 0) {
            const PromMatrixResult &first = a1->data->result.first();
            self->log(clusterId, QStringLiteral("]   cpuUsage series[0] labels: ") + promLabelText(first.metric));
            if (!first.values.isEmpty())
                self->log(clusterId, QStringLiteral("]   cpuUsage range: first=%1 last=%2")
                                         .arg(first.values.first().value, first.values.last().value));
        } else {
            self->log(clusterId,
                      QStringLiteral("]   cpuUsage EMPTY — nodeLabel '%1'='%2' matched 0 series. Check if node name "
                                     "matches Prometheus label value.")
                          .arg(label, node),
                      Level::warn);
        }
    }
    if (a2 && a2->resultCount() > 0)
        self->log(clusterId, QStringLiteral("]   cpuRequests series[0] labels: ")
                                 + promLabelText(a2->data->result.first().metric));

    NodePromData record;
    // The record is filled completely before it is stored. A failed query leaves its series empty
    // or its figure 0, and the others are kept.
    record.fetchedAt = now;
    fillPoints(record.cpuUsage, a1);
    fillPoints(record.cpuRequests, a2);
    record.cpuAllocatable = firstNumber(a3);
    record.cpuCapacity = firstNumber(a4);
    // One insertion means one signal, and listeners do not see a half-filled record. If the
    // cluster was stopped during the waits, changeState finds no state and drops the result. The
    // lambda may capture by reference because it runs before the call returns.
    self->changeState(clusterId, [&](PromClusterState &state) { state.nodeData.insert(node, record); });
    self->log(clusterId, QStringLiteral("] CHART DONE '%1': cpuPts=%2 reqPts=%3 alloc=%4 cap=%5")
                             .arg(node)
                             .arg(record.cpuUsage.points.size())
                             .arg(record.cpuRequests.points.size())
                             .arg(figureText(record.cpuAllocatable), figureText(record.cpuCapacity)));
    // Capacity is not part of this test: a record with nothing but a capacity is logged as empty.
    if (record.cpuUsage.points.isEmpty() && record.cpuRequests.points.isEmpty() && record.cpuAllocatable == 0)
        self->log(clusterId,
                  QStringLiteral("] CHART EMPTY — inspector will show 'No Prometheus data'. See CHART RESULTS above "
                                 "for diagnosis."),
                  Level::warn);
}

} // namespace obre
