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
    kinds::addDot(row);
    kinds::add(row, row.name);
    kinds::add(row, row.namespaceName);
    // CPU and memory come from the cluster's metrics, laid over the row by the table.
    kinds::add(row, QString());
    kinds::add(row, QString());
    kinds::add(row, kinds::ready(ready, total), ready);
    kinds::addCount(row, pod.totalRestarts());
    kinds::add(row, pod.controllerOwner());
    kinds::add(row, pod.spec ? kinds::text(pod.spec->nodeName) : QString());
    kinds::add(row, pod.status ? kinds::text(pod.status->qosClass) : QString());
    // Shows the waiting or terminated reason where there is one; sorts by the phase.
    kinds::add(row, state,
               pod.status && pod.status->phase ? *pod.status->phase : QStringLiteral("Unknown"));
    kinds::addAge(row, pod.age(now), meta ? meta->creationTimestamp : std::nullopt);
    return row;
}

} // namespace

namespace {

K8sKindTable podsTable()
{
    using namespace kinds;
    K8sColumn cpu = column("cpu", "CPU", 62, 48);
    cpu.usage = K8sUsageFigure::podCpu;
    K8sColumn memory = column("memory", "MEMORY", 70, 52);
    memory.usage = K8sUsageFigure::podMemory;
    K8sColumn ns = namespaceColumn();
    ns.width = 96;
    return K8sKindTable::of<kube::Pod>(QStringLiteral("pods"), QStringLiteral("No pods found"),
                                       K8sFilterRule::namespaceAndSearch,
                                       {statusDot(18), flexName(), ns, cpu, memory,
                                        column("containers", "CONTAINERS", 76, 60),
                                        column("restarts", "RESTARTS", 64, 52),
                                        column("controller", "CONTROLLED BY", 128, 80), column("node", "NODE", 108, 70),
                                        column("qos", "QOS", 68, 52), column("phase", "STATUS", 82, 60),
                                        column("age", "AGE", 52, 40)},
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
