/*
 * Finds the label that carries node names and logs how several ways of measuring one node compare.
 * detectNodeLabel tries the candidate labels against the first known node and stores the first
 * that matches in the cluster's context. runSanityProbe and each poll read that label through
 * nodeLabel(), so detection has to finish before them for its result to count. Both coroutines
 * stop early when no nodes are loaded, and both test self after waiting, before they use the
 * engine again.
 */
#include "kubernetes/metrics/PrometheusEngine.h"

#include "kubernetes/client/KubernetesAPIClient.h"

#include <vector>

// Node-label detection and the sanity probe: the two steps between choosing a Prometheus and
// polling it. Both only read and log, except that detection keeps the label it found.
namespace obre {

using Level = K8sDebugLog::Level;
using namespace prom;

namespace {

QString now()
{
    return QString::number(QDateTime::currentSecsSinceEpoch());
}

// For label "node" and node "worker-1" the selector ends in node="worker-1"}. In PromQL, count
// over no series gives an empty vector rather than 0, so a result count of 0 means no match, and a
// match gives one row however many series it covers.
QString labelProbe(const QString &label, const QString &node)
{
    return QStringLiteral("count(container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\",") + label
        + QStringLiteral("=\"") + node + QStringLiteral("\"})");
}

// Gives the value as the text Prometheus sent, unparsed. A failed request, absent data, an empty
// result and a first row without a value all give nullopt.
std::optional<QString> firstValue(const PromResult<PromInstantData> &answer)
{
    if (!answer || !answer->data || answer->data->result.isEmpty() || !answer->data->result.first().value)
        return std::nullopt;
    return answer->data->result.first().value->value;
}

} // namespace

// The order is the priority, since detection stops at the first match. The list is static, so the
// reference stays valid while a coroutine is suspended in the middle of the loop.
const QStringList &PrometheusEngine::nodeLabelCandidates()
{
    static const QStringList labels{QStringLiteral("node"), QStringLiteral("kubernetes_node"),
                                    QStringLiteral("instance"), QStringLiteral("nodename"),
                                    QStringLiteral("exported_instance")};
    return labels;
}

// Probes one label at a time and judges by the first node alone. If that node has no container
// series yet, no label can match, even one that would fit the other nodes.
QCoro::Task<> PrometheusEngine::detectNodeLabel(QUuid clusterId, quint64 generation, PromEndpoint endpoint,
                                                std::shared_ptr<KubernetesAPIClient> client)
{
    QPointer<PrometheusEngine> self(this);
    const QList<QString> names = nodeNames(clusterId);
    log(clusterId, QStringLiteral("] NODE LABEL DETECT — k8s nodes: [") + QStringList(names).join(QStringLiteral(", "))
                       + u']');
    // Returning here leaves the context's label as it was.
    if (names.isEmpty()) {
        log(clusterId, QStringLiteral("] NODE LABEL DETECT — no nodes loaded yet, defaulting to 'node'"), Level::warn);
        co_return;
    }
    const QString first = names.first();
    for (const QString &label : nodeLabelCandidates()) {
        log(clusterId, QStringLiteral("]   probe label '%1' for node '%2'").arg(label, first));
        const PromResult<PromInstantData> answer =
            co_await instantQuery(client, endpoint, labelProbe(label, first), now());
        if (!self)
            co_return;
        // A failed probe rules out only this label; the next one is still tried.
        if (!answer) {
            self->log(clusterId, QStringLiteral("]   label '%1' probe error: %2").arg(label, answer.error().description()),
                      Level::warn);
            continue;
        }
        self->log(clusterId, QStringLiteral("]   label '%1' → status=%2 matchCount=%3")
                                 .arg(label, answer->status, QString::number(answer->resultCount())));
        if (answer->status != QStringLiteral("success") || answer->resultCount() == 0)
            continue;
        // Only the context of the start that began this detection takes the label.
        if (self->isCurrent(clusterId, generation))
            self->m_contexts[clusterId].nodeLabel = label;
        self->log(clusterId, QStringLiteral("] NODE LABEL SELECTED: '%1' (matched '%2')").arg(label, first));
        // These checks only feed the log. A label that matches the first node stays selected even
        // if the others show 0, and a failed check is passed over without a line.
        for (qsizetype i = 1; i < names.size(); ++i) {
            const PromResult<PromInstantData> check =
                co_await instantQuery(client, endpoint, labelProbe(label, names.at(i)), now());
            if (!self)
                co_return;
            if (check)
                self->log(clusterId, QStringLiteral("]   label '%1' → node '%2' matchCount=%3")
                                         .arg(label, names.at(i), QString::number(check->resultCount())));
        }
        co_return;
    }
    self->log(clusterId,
              QStringLiteral("] NODE LABEL DETECT — no match for any label. Dumping labels on "
                             "container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\"}"),
              Level::warn);
    // topk(3) keeps the dump to three series, enough to read from the log which labels the metric
    // does carry.
    const PromResult<PromInstantData> dump = co_await instantQuery(
        client, endpoint, QStringLiteral("topk(3,container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\"})"),
        now());
    if (!self)
        co_return;
    if (dump && dump->status == QStringLiteral("success")) {
        if (dump->data)
            for (qsizetype i = 0; i < dump->data->result.size(); ++i)
                self->log(clusterId, QStringLiteral("]   sample[%1] labels: %2")
                                         .arg(i)
                                         .arg(promLabelText(dump->data->result.at(i).metric)),
                          Level::warn);
    } else {
        self->log(clusterId, QStringLiteral("]   container_cpu_usage_seconds_total dump failed or metric not present"),
                  Level::warn);
    }
    // Nothing is written here: the fallback is the value that a new context starts with.
    self->log(clusterId, QStringLiteral("] NODE LABEL FALLBACK → 'node' (no label matched)"), Level::warn);
}

// Takes no generation because it changes no state. After a stop it still runs to its end and logs,
// unless the engine itself is gone.
QCoro::Task<> PrometheusEngine::runSanityProbe(QUuid clusterId, PromEndpoint endpoint,
                                               std::shared_ptr<KubernetesAPIClient> client)
{
    QPointer<PrometheusEngine> self(this);
    const QList<QString> names = nodeNames(clusterId);
    const QString label = nodeLabel(clusterId);
    // One time for all queries, so that differences between the variants come from their selectors
    // and not from the clock.
    const QString time = now();
    log(clusterId, QStringLiteral("] SANITY PROBE — %1 node(s) label='%2' datasource=%3")
                       .arg(names.size())
                       .arg(label, endpoint.text()));
    if (names.isEmpty()) {
        log(clusterId, QStringLiteral("]   no nodes loaded yet — skipping per-node comparison"));
        co_return;
    }
    const QString node = names.first();
    // The quote after the node name is left open here; cpuEnd and memEnd close it. With node
    // "worker-1", variant A becomes
    // sum(rate(container_cpu_usage_seconds_total{id="/",node="worker-1"}[2m])).
    const QString selector = label + QStringLiteral("=\"") + node;
    const QString cpuEnd = QStringLiteral("\"}[2m]))");
    const QString memEnd = QStringLiteral("\"})");
    // The order matters: cpuFigure and memFigure below pick answers by index, 0 to 2 for CPU
    // variants A to C and 3 to 5 for memory.
    const QStringList queries{
        QStringLiteral("sum(rate(container_cpu_usage_seconds_total{id=\"/\",") + selector + cpuEnd,
        QStringLiteral("sum(rate(container_cpu_usage_seconds_total{container!=\"\",") + selector + cpuEnd,
        QStringLiteral("sum(rate(container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\",") + selector + cpuEnd,
        QStringLiteral("sum(container_memory_working_set_bytes{id=\"/\",") + selector + memEnd,
        QStringLiteral("sum(container_memory_working_set_bytes{container!=\"\",") + selector + memEnd,
        QStringLiteral("sum(container_memory_working_set_bytes{container!=\"POD\",image!=\"\",") + selector + memEnd,
    };
    // The six variants go out together and are taken in order.
    std::vector<QCoro::Task<PromResult<PromInstantData>>> running;
    // Each task starts when it is created, before any is awaited. Awaiting them in list order
    // keeps answer i with query i, whichever reply arrives first. Tasks can be moved but not
    // copied, hence the std::vector.
    for (const QString &query : queries)
        running.push_back(instantQuery(client, endpoint, query, time));
    QList<PromResult<PromInstantData>> answers;
    for (auto &task : running)
        answers.append(co_await std::move(task));
    // One test after all six is enough, because the loop above touches only the coroutine's own
    // locals.
    if (!self)
        co_return;
    const auto cpuFigure = [&](int i) { return firstValue(answers.at(i)).value_or(QStringLiteral("EMPTY")); };
    // Bytes are shown as whole MiB, so "536870912" reads "512 MiB". A value that can't be parsed
    // reads EMPTY, just like a missing one.
    const auto memFigure = [&](int i) {
        const auto value = firstValue(answers.at(i));
        const auto number = value ? promNumber(*value) : std::nullopt;
        return number ? QString::asprintf("%.0f MiB", *number / 1048576.0) : QStringLiteral("EMPTY");
    };
    self->log(clusterId, QStringLiteral("] QUERY VARIANT COMPARISON for '%1':").arg(node));
    self->log(clusterId, QStringLiteral("]   CPU  A id=\"/\":                     ") + cpuFigure(0)
                             + QStringLiteral(" cores  (cgroups v1 only — expected EMPTY)"));
    self->log(clusterId, QStringLiteral("]   CPU  B container!=\"\":               ") + cpuFigure(1)
                             + QStringLiteral(" cores  (includes POD aggregate → inflated)"));
    self->log(clusterId, QStringLiteral("]   CPU  C container!=\"POD\",image!=\"\": ") + cpuFigure(2)
                             + QStringLiteral(" cores  ← OBRE ships this (kubernetes-mixin canonical)"));
    self->log(clusterId, QStringLiteral("]   MEM  A id=\"/\":                     ") + memFigure(3)
                             + QStringLiteral("  (cgroups v1 only — expected EMPTY)"));
    self->log(clusterId, QStringLiteral("]   MEM  B container!=\"\":               ") + memFigure(4)
                             + QStringLiteral("  (includes POD aggregate → inflated)"));
    self->log(clusterId, QStringLiteral("]   MEM  C container!=\"POD\",image!=\"\": ") + memFigure(5)
                             + QStringLiteral("  ← OBRE ships this (kubernetes-mixin canonical)"));
    // This is advice for whoever reads the log; no code here compares B with C or acts on the
    // outcome.
    self->log(clusterId, QStringLiteral("]   VALIDATION: C should be ≤ B. If B≈C then POD cgroup overhead is negligible "
                                        "on this cluster."));
    self->log(clusterId, QStringLiteral("]   Compare C's CPU (%1 cores) with what another monitoring tool shows for "
                                        "node '%2' at the same moment.")
                             .arg(cpuFigure(2), node));
    struct Check {
        QString name;
        QString prefix;
        QString suffix;
    };
    // These metrics come from kube-state-metrics, which names the node in its own "node" label, so
    // the detected label is not used. The allocatable and capacity queries are not aggregated and
    // may return several rows; only the first value is logged.
    const QList<Check> checks{
        {QStringLiteral("cpu_requests"),
         QStringLiteral("sum(kube_pod_container_resource_requests{resource=\"cpu\",node=\""), QStringLiteral("\"})")},
        {QStringLiteral("cpu_alloc"), QStringLiteral("kube_node_status_allocatable{resource=\"cpu\",node=\""),
         QStringLiteral("\"}")},
        {QStringLiteral("cpu_cap"), QStringLiteral("kube_node_status_capacity{resource=\"cpu\",node=\""),
         QStringLiteral("\"}")},
        {QStringLiteral("mem_alloc"), QStringLiteral("kube_node_status_allocatable{resource=\"memory\",node=\""),
         QStringLiteral("\"}")},
        {QStringLiteral("pod_count"), QStringLiteral("count(kube_pod_info{node=\""), QStringLiteral("\"})")},
    };
    // Runs one query after another. A failed request leaves no line in the log, while an answer
    // without rows is logged as "nil ← EMPTY", which tells the two apart.
    for (const Check &check : checks) {
        const PromResult<PromInstantData> answer =
            co_await instantQuery(client, endpoint, check.prefix + node + check.suffix, time);
        if (!self)
            co_return;
        if (!answer)
            continue;
        const qsizetype results = answer->resultCount();
        self->log(clusterId, QStringLiteral("]   %1: results=%2 value=%3%4")
                                 .arg(check.name)
                                 .arg(results)
                                 .arg(firstValue(answer).value_or(QStringLiteral("nil")),
                                      results == 0 ? QStringLiteral(" ← EMPTY") : QString()));
    }
    self->log(clusterId, QStringLiteral("] SANITY PROBE COMPLETE"));
}

} // namespace obre
