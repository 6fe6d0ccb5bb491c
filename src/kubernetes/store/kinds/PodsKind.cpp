/*
 * Builds the pods table and its descriptor. One function turns a pod into a full row, using small
 * helpers that choose colours from the phase, restart count and quality-of-service class. The
 * columns are declared separately and matched to the cells by position, so the two lists have to
 * change together. Styling calls name no cell: they follow the call that added the cell they apply
 * to, so a cell must be styled before the next one is added.
 */
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

// The colour of a pod's dot and phase: a crash-looping or out-of-memory-killed container wins
// over the phase.
QRgb podColor(const kube::Pod &pod, const QString &phase)
{
    // Has to come before the phase tests, because a pod whose container keeps crashing can still
    // report the phase "Running" and would otherwise be shown as healthy.
    if (pod.isCrashLooping() || pod.wasOOMKilled())
        return kinds::cell::error;
    if (phase == u"Running")
        return kinds::cell::healthy;
    if (phase == u"Pending")
        return kinds::cell::warning;
    if (phase == u"Failed")
        return kinds::cell::error;
    // Reached by "Succeeded", "Unknown" and any other phase.
    return kinds::cell::muted;
}

// No restarts gets the plain secondary colour, 1 to 5 a warning, and 6 or more an error.
QRgb restartColor(qint64 restarts)
{
    return restarts >= 6 ? kinds::cell::error : (restarts >= 1 ? kinds::cell::warning : kinds::cell::secondary);
}

// "BestEffort" and a class not yet reported both fall through to the muted colour.
QRgb qosColor(const QString &qos)
{
    return qos == u"Guaranteed" ? kinds::cell::healthy
                                : (qos == u"Burstable" ? kinds::cell::warning : kinds::cell::muted);
}

// For display only. Callers pass the undecorated text as the sort key, so a missing value sorts as
// an empty string and not as a dash.
QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("\u2014") : text;
}

K8sRow podRow(const kube::Pod &pod, const QDateTime &now)
{
    using kinds::style;
    using W = K8sCellStyle;
    namespace cell = kinds::cell;
    const auto &meta = pod.metadata;
    K8sRow row = kinds::baseRow(pod.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    // Set when the pod carries no usable uid of its own: no metadata, no uid field or an empty
    // one.
    row.uidDerived = !meta || !meta->uid || meta->uid->isEmpty();
    // Counts the spec's regular containers; init containers are a separate list in Kubernetes and
    // aren't included.
    const qint64 total = pod.spec && pod.spec->containers ? pod.spec->containers->size() : 0;
    const qint64 ready = pod.readyContainerCount();
    const QString phase = pod.status && pod.status->phase ? *pod.status->phase : QStringLiteral("Unknown");
    // Worked out once and used for both the dot and the status cell, so the two match.
    const QRgb color = podColor(pod, phase);
    // The row wants its colour as text: QColor::name() gives "#rrggbb" in lower case without
    // alpha, and this turns it into "#RRGGBB".
    row.statusColor = kinds::repeated(QColor(color).name().toUpper());
    kinds::addDot(row);
    kinds::add(row, row.name);
    kinds::styleName(row, W::semibold);
    kinds::add(row, row.namespaceName);
    kinds::styleLink(row);
    // CPU and memory come from the cluster's metrics, laid over the row by the table.
    kinds::add(row, QString());
    style(row, cell::secondary, 100, W::medium);
    kinds::add(row, QString());
    style(row, cell::secondary, 100, W::medium);
    // Shows ready against total and sorts by the ready count. The namespace prefix is needed
    // because the local variable of the same name hides the function.
    kinds::add(row, kinds::ready(ready, total), ready);
    // The test for total > 0 keeps a pod with no listed containers, where 0 equals 0, from being
    // coloured healthy.
    style(row, total > 0 && ready == total ? cell::healthy : cell::warning);
    const qint64 restarts = pod.totalRestarts();
    kinds::addCount(row, restarts);
    style(row, restartColor(restarts));
    const QString controller = kinds::repeated(pod.controllerOwner());
    // The dash is only shown; the key stays the real owner, empty for a pod without a controller.
    kinds::add(row, orDash(controller), controller);
    style(row, cell::secondary, 105, W::medium);
    // "ReplicaSet/checkout-api-7d4b9c6f5" is wider than its column: keep the kind and the
    // name's end, which tells one controller from the next.
    kinds::elideMiddle(row);
    // A pod that hasn't been scheduled has no node name, so the cell shows a dash.
    const QString node = pod.spec ? kinds::text(pod.spec->nodeName) : QString();
    kinds::add(row, orDash(node), node);
    style(row, cell::secondary, 105, W::medium);
    const QString qos = pod.status ? kinds::text(pod.status->qosClass) : QString();
    kinds::add(row, orDash(qos), qos);
    style(row, qosColor(qos), 100, W::semibold);
    // Shows "CrashLoop" for a crash-looping pod; sorts by the phase.
    kinds::add(row, pod.isCrashLooping() ? QStringLiteral("CrashLoop") : phase, phase);
    style(row, color, 105, W::semibold);
    kinds::addAge(row, meta ? meta->creationTimestamp : std::nullopt, now);
    kinds::styleAge(row);
    return row;
}

} // namespace

namespace {

// Columns that need more than a label and widths are built first and adjusted as local copies: the
// usage columns get their metric, and the namespace column gets a narrower or wider fixed width
// just for this table.
K8sKindTable podsTable()
{
    using namespace kinds;
    K8sColumn cpu = column("cpu", "CPU", 62, 48);
    cpu.usage = K8sUsageFigure::podCpu;
    K8sColumn memory = column("memory", "MEMORY", 70, 52);
    memory.usage = K8sUsageFigure::podMemory;
    K8sColumn ns = namespaceColumn();
    ns.width = 96;
    // Long owner names ("ReplicaSet/checkout-api-7d4b9c6f5") get the width a wide window has
    // beyond the name column's widest.
    K8sColumn controller = column("controller", "CONTROLLED BY", 128, 80);
    controller.takesSpare = true;
    // This order has to match podRow cell for cell. The CPU and memory columns stand over the two
    // blank cells it adds after the namespace.
    return K8sKindTable::of<kube::Pod>(QStringLiteral("pods"), QStringLiteral("No pods found"),
                                       K8sFilterRule::namespaceAndSearch,
                                       {statusDot(18), flexName(), ns, cpu, memory,
                                        column("containers", "CONTAINERS", 76, 60),
                                        column("restarts", "RESTARTS", 64, 52),
                                        controller, column("node", "NODE", 108, 70),
                                        column("qos", "QOS", 68, 52), column("phase", "STATUS", 82, 60),
                                        column("age", "AGE", 52, 40)},
                                       &podRow);
}

} // namespace

// Pods are in the core API group, hence the empty group name. Like nodes, the kind is watched and
// in the core refresh tier.
K8sKindDescriptor podsKind()
{
    return describeKind<kube::Pod>({.resource = K8sResource::pods,
                                    .api = {{}, QStringLiteral("v1"), QStringLiteral("pods")},
                                    .logName = QStringLiteral("pods"),
                                    .tier = K8sRefreshTier::core,
                                    .watched = true,
                                    .editsInYaml = true,
                                    .table = podsTable()});
}

} // namespace obre
