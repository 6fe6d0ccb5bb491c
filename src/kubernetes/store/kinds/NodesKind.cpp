/*
 * Builds the nodes table and its descriptor. A single function fills the whole row, and the column
 * list stands apart from it, so the two are matched by position alone: both run from the status
 * dot to the age, and a cell added in one needs its column in the other. Usage cells are left
 * blank here and tagged on the column side with the figure they stand for.
 */
#include "kubernetes/models/Node.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sRow nodeRow(const kube::Node &node, const QDateTime &now)
{
    const auto &meta = node.metadata;
    // Nodes are cluster-scoped, so the row is given no namespace. Name and creation time are read
    // through the optional metadata and stay unset when it is missing.
    K8sRow row = kinds::baseRow(node.id(), meta ? meta->name : std::nullopt, std::nullopt);
    const bool ready = node.readyState();
    // One readiness test drives the row's status colour, the status cell's colour and its sort
    // key, so the three can't disagree.
    const QRgb state = ready ? kinds::cell::healthy : kinds::cell::error;
    row.statusColor = ready ? kinds::healthy : kinds::error;
    // The conditional makes a temporary copy of the node info, which the const reference keeps
    // alive until the function returns.
    const auto &info = node.status ? node.status->nodeInfo : std::nullopt;
    const QStringList roles = node.roles();
    kinds::addDot(row);
    kinds::add(row, row.name);
    kinds::styleName(row);
    // Not ready sorts before ready.
    kinds::add(row, ready ? QStringLiteral("Ready") : QStringLiteral("NotReady"), ready ? 1 : 0);
    kinds::style(row, state, 100, K8sCellStyle::medium);
    // A node that reports no roles is shown as "worker".
    kinds::add(row, roles.isEmpty() ? QStringLiteral("worker") : roles.join(QStringLiteral(", ")));
    kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
    // CPU, memory and disk come from the cluster's metrics, laid over the row by the table.
    for (int usage = 0; usage < 3; ++usage) {
        // These placeholders hold the CPU, MEMORY and DISK positions. With one fewer, the kubelet
        // version would land under DISK and the later cells would shift too.
        kinds::add(row, QString());
        kinds::style(row, kinds::cell::secondary, 100);
    }
    kinds::add(row, info ? kinds::text(info->kubeletVersion) : QString());
    kinds::style(row, kinds::cell::secondary);
    kinds::add(row, info ? kinds::text(info->osImage) : QString());
    kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
    const qint64 gpus = node.gpuCount();
    if (gpus >= 1) {
        // With 2 GPUs the cell holds the count 2 and its run draws the badge "GPU 2".
        kinds::addCount(row, gpus);
        kinds::setRuns(row, {{QStringLiteral("GPU %1").arg(gpus), kinds::cell::gpu, 100, K8sCellRun::badge}});
    } else {
        // The dash keeps the real count as its sort key, so nodes without a GPU sort below those
        // with one.
        kinds::add(row, QStringLiteral("\u2014"), gpus);
        kinds::style(row, kinds::cell::secondary, 100);
    }
    kinds::addAge(row, meta ? meta->creationTimestamp : std::nullopt, now);
    kinds::styleAge(row);
    return row;
}

} // namespace

namespace {

// Ties a column to the metric laid over its blank cell, through the usage field that plain columns
// leave unset.
K8sColumn usageColumn(const char *id, const char *label, K8sUsageFigure figure)
{
    K8sColumn usage = kinds::column(id, label, 120, K8sUsageCellMetrics::columnMinWidth);
    usage.usage = figure;
    return usage;
}

// The order of this list has to follow the order in which nodeRow adds its cells.
K8sKindTable nodesTable()
{
    using namespace kinds;
    return K8sKindTable::of<kube::Node>(
        QStringLiteral("nodes.v3"), QStringLiteral("No nodes found"), K8sFilterRule::searchOnly,
        {statusDot(), flexName(), column("nodeStatus", "STATUS", 80, 60), column("roles", "ROLES", 100, 60),
         usageColumn("cpu", "CPU", K8sUsageFigure::nodeCpu), usageColumn("memory", "MEMORY", K8sUsageFigure::nodeMemory),
         usageColumn("disk", "DISK", K8sUsageFigure::nodeDisk), column("version", "VERSION", 100, 70),
         column("os", "OS", 130, 80), column("gpu", "GPU", 50, 42), ageColumn()},
        &nodeRow);
}

} // namespace

// Nodes belong to the core API group, whose name is empty. The kind is watched and in the core
// refresh tier.
K8sKindDescriptor nodesKind()
{
    return describeKind<kube::Node>({.resource = K8sResource::nodes,
                                     .api = {{}, QStringLiteral("v1"), QStringLiteral("nodes"), false},
                                     .logName = QStringLiteral("nodes"),
                                     .tier = K8sRefreshTier::core,
                                     .watched = true,
                                     .editsInYaml = true,
                                     .table = nodesTable()});
}

} // namespace obre
