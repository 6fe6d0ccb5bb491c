#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

// The state a pod's row shows: a waiting or terminated container's reason wins over the phase.
QString podState(const kube::Pod &pod)
{
    if (pod.metadata && pod.metadata->deletionTimestamp)
        return QStringLiteral("Terminating");
    if (pod.status && pod.status->containerStatuses) {
        for (const kube::ContainerStatus &status : *pod.status->containerStatuses) {
            if (!status.state)
                continue;
            if (status.state->waiting && status.state->waiting->reason)
                return *status.state->waiting->reason;
            if (status.state->terminated && status.state->terminated->reason)
                return *status.state->terminated->reason;
        }
    }
    return pod.status && pod.status->phase ? *pod.status->phase : QStringLiteral("Unknown");
}

QString stateColor(const QString &state)
{
    if (state == u"Running" || state == u"Succeeded" || state == u"Completed")
        return kinds::healthy;
    if (state == u"Pending" || state == u"ContainerCreating" || state == u"Terminating")
        return kinds::warning;
    return kinds::error;
}

K8sRow podRow(const kube::Pod &pod, const QDateTime &now)
{
    const auto &meta = pod.metadata;
    K8sRow row = kinds::baseRow(pod.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    const qint64 total = pod.spec && pod.spec->containers ? pod.spec->containers->size() : 0;
    const qint64 ready = pod.readyContainerCount();
    const QString state = podState(pod);
    row.statusColor = stateColor(state);
    kinds::add(row, row.name);
    kinds::add(row, row.namespaceName);
    kinds::add(row, kinds::ready(ready, total), total > 0 ? double(ready) / double(total) : 0.0);
    kinds::add(row, state);
    const qint64 restarts = pod.totalRestarts();
    kinds::add(row, QString::number(restarts), restarts);
    kinds::add(row, pod.spec && pod.spec->nodeName ? *pod.spec->nodeName : QString());
    kinds::add(row, pod.status && pod.status->podIP ? *pod.status->podIP : QString());
    kinds::addAge(row, pod.age(now), meta ? meta->creationTimestamp : std::nullopt);
    return row;
}

} // namespace

namespace {

K8sKindTable podsTable()
{
    return K8sKindTable::of<kube::Pod>(QStringLiteral("No pods found"), K8sFilterRule::namespaceAndSearch,
                                       {{QStringLiteral("Name"), 300},
                                        {QStringLiteral("Namespace"), 140},
                                        {QStringLiteral("Ready"), 60, Qt::AlignRight | Qt::AlignVCenter},
                                        {QStringLiteral("Status"), 130},
                                        {QStringLiteral("Restarts"), 70, Qt::AlignRight | Qt::AlignVCenter},
                                        {QStringLiteral("Node"), 160},
                                        {QStringLiteral("IP"), 110},
                                        {QStringLiteral("Age"), 60, Qt::AlignRight | Qt::AlignVCenter}},
                                       &podRow);
}

} // namespace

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
