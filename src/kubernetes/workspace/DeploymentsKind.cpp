#include "kubernetes/models/Deployment.h"
#include "kubernetes/workspace/K8sKinds.h"

namespace obre {

namespace {

K8sRow rowOf(const kube::Deployment &object, const QDateTime &now)
{
    const auto &meta = object.metadata;
    K8sRow row =
        kinds::baseRow(object.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    const auto &spec = object.spec;
    const auto &status = object.status;
    const qint64 ready = status && status->readyReplicas ? *status->readyReplicas : 0;
    const qint64 total = spec && spec->replicas ? *spec->replicas : 0;
    row.statusColor = ready >= total ? kinds::healthy : (ready > 0 ? kinds::warning : kinds::error);
    kinds::add(row, row.name);
    kinds::add(row, row.namespaceName);
    kinds::add(row, kinds::ready(ready, total), total > 0 ? double(ready) / double(total) : 1.0);
    kinds::addAge(row, object.age(now), meta ? meta->creationTimestamp : std::nullopt);
    return row;
}

} // namespace

K8sKindTable deploymentsKind()
{
    return K8sKindTable::of<kube::Deployment>(QStringLiteral("No deployments found"), K8sFilterRule::namespaceAndSearch,
                                              {{QStringLiteral("Name"), 320},
                                               {QStringLiteral("Namespace"), 160},
                                               {QStringLiteral("Ready"), 80, Qt::AlignRight | Qt::AlignVCenter},
                                               {QStringLiteral("Age"), 60, Qt::AlignRight | Qt::AlignVCenter}},
                                              &rowOf);
}

} // namespace obre
