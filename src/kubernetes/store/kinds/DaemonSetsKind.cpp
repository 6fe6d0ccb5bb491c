#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sKindTable daemonSetsTable()
{
    return replicaKind<kube::DaemonSet>(
        QStringLiteral("No DaemonSets found"),
        +[](const kube::DaemonSet &o) -> qint64 {
            return o.status && o.status->numberReady ? *o.status->numberReady : 0;
        },
        +[](const kube::DaemonSet &o) -> qint64 {
            return o.status && o.status->desiredNumberScheduled ? *o.status->desiredNumberScheduled : 0;
        });
}

} // namespace

K8sKindDescriptor daemonSetsKind()
{
    return describeKind<kube::DaemonSet>(
        {.resource = K8sResource::daemonSets,
         .api = {QStringLiteral("apps"), QStringLiteral("v1"), QStringLiteral("daemonsets")},
         .logName = QStringLiteral("ds"),
         .tier = K8sRefreshTier::core,
         .watched = true,
         .editsInYaml = true,
         .table = daemonSetsTable()});
}

} // namespace obre
