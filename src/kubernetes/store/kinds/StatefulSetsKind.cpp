#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sKindTable statefulSetsTable()
{
    return replicaKind<kube::StatefulSet>(
        QStringLiteral("statefulsets"), QStringLiteral("No StatefulSets found"),
        +[](const kube::StatefulSet &o) -> qint64 {
            return o.status && o.status->readyReplicas ? *o.status->readyReplicas : 0;
        },
        +[](const kube::StatefulSet &o) -> qint64 { return o.spec && o.spec->replicas ? *o.spec->replicas : 0; });
}

} // namespace

K8sKindDescriptor statefulSetsKind()
{
    return describeKind<kube::StatefulSet>(
        {.resource = K8sResource::statefulSets,
         .api = {QStringLiteral("apps"), QStringLiteral("v1"), QStringLiteral("statefulsets")},
         .logName = QStringLiteral("sts"),
         .tier = K8sRefreshTier::core,
         .watched = true,
         .editsInYaml = true,
         .table = statefulSetsTable()});
}

} // namespace obre
