#include "kubernetes/models/Node.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sRow nodeRow(const kube::Node &node, const QDateTime &now)
{
    const auto &meta = node.metadata;
    K8sRow row = kinds::baseRow(node.id(), meta ? meta->name : std::nullopt, std::nullopt);
    const bool ready = node.readyState();
    const bool cordoned = node.spec && node.spec->unschedulable.value_or(false);
    QString state = ready ? QStringLiteral("Ready") : QStringLiteral("NotReady");
    if (cordoned)
        state += QStringLiteral(",SchedulingDisabled");
    row.statusColor = !ready ? kinds::error : (cordoned ? kinds::warning : kinds::healthy);
    const auto &info = node.status ? node.status->nodeInfo : std::nullopt;
    const QStringList roles = node.roles();
    kinds::addDot(row);
    kinds::add(row, row.name);
    // Not ready sorts before ready.
    kinds::add(row, state, ready ? 1 : 0);
    kinds::add(row, roles.isEmpty() ? QStringLiteral("worker") : roles.join(QStringLiteral(", ")));
    // CPU, memory and disk come from the cluster's metrics, laid over the row by the table.
    for (int usage = 0; usage < 3; ++usage)
        kinds::add(row, QString());
    kinds::add(row, info ? kinds::text(info->kubeletVersion) : QString());
    kinds::add(row, info ? kinds::text(info->osImage) : QString());
    kinds::addCount(row, node.gpuCount());
    kinds::addAge(row, node.age(now), meta ? meta->creationTimestamp : std::nullopt);
    return row;
}

} // namespace

namespace {

K8sColumn usageColumn(const char *id, const char *label, K8sUsageFigure figure)
{
    K8sColumn usage = kinds::column(id, label, 120, K8sUsageCellMetrics::columnMinWidth);
    usage.usage = figure;
    return usage;
}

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
