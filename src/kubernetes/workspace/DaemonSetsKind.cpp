#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/workspace/K8sKinds.h"

namespace obre {

namespace {

K8sRow rowOf(const kube::DaemonSet &object, const QDateTime &now)
{
    const auto &meta = object.metadata;
    K8sRow row =
        kinds::baseRow(object.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    const auto &status = object.status;
    const qint64 ready = status && status->numberReady ? *status->numberReady : 0;
    const qint64 total = status && status->desiredNumberScheduled ? *status->desiredNumberScheduled : 0;
    row.statusColor = ready >= total ? kinds::healthy : (ready > 0 ? kinds::warning : kinds::error);
    kinds::add(row, row.name);
    kinds::add(row, row.namespaceName);
    kinds::add(row, kinds::ready(ready, total), total > 0 ? double(ready) / double(total) : 1.0);
    kinds::addAge(row, object.age(now), meta ? meta->creationTimestamp : std::nullopt);
    return row;
}

} // namespace

K8sKindTable daemonSetsKind()
{
    return K8sKindTable::of<kube::DaemonSet>(QStringLiteral("No DaemonSets found"), K8sFilterRule::namespaceAndSearch,
                                             {{QStringLiteral("Name"), 320},
                                              {QStringLiteral("Namespace"), 160},
                                              {QStringLiteral("Ready"), 80, Qt::AlignRight | Qt::AlignVCenter},
                                              {QStringLiteral("Age"), 60, Qt::AlignRight | Qt::AlignVCenter}},
                                             &rowOf);
}

} // namespace obre
