/*
 * Describes StatefulSets through the shared replicaKind template, handing it the ready and desired
 * replica counts; an absent status, spec or count reads as 0.
 */
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/workspace/K8sKinds.h"

namespace obre {

K8sKindTable statefulSetsKind()
{
    return replicaKind<kube::StatefulSet>(
        QStringLiteral("No StatefulSets found"),
        +[](const kube::StatefulSet &o) -> qint64 {
            return o.status && o.status->readyReplicas ? *o.status->readyReplicas : 0;
        },
        +[](const kube::StatefulSet &o) -> qint64 { return o.spec && o.spec->replicas ? *o.spec->replicas : 0; });
}

} // namespace obre
