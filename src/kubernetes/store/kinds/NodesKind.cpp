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
    kinds::add(row, row.name);
    kinds::add(row, state);
    kinds::add(row, node.roles().join(QStringLiteral(", ")));
    kinds::add(row, info && info->kubeletVersion ? *info->kubeletVersion : QString());
    kinds::addAge(row, node.age(now), meta ? meta->creationTimestamp : std::nullopt);
    return row;
}

} // namespace

namespace {

K8sKindTable nodesTable()
{
    return K8sKindTable::of<kube::Node>(QStringLiteral("No nodes found"), K8sFilterRule::searchOnly,
                                        {{QStringLiteral("Name"), 280},
                                         {QStringLiteral("Status"), 160},
                                         {QStringLiteral("Roles"), 140},
                                         {QStringLiteral("Version"), 110},
                                         {QStringLiteral("Age"), 60, Qt::AlignRight | Qt::AlignVCenter}},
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
