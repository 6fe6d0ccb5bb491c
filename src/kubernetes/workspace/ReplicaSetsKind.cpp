/*
 * Describes ReplicaSets through the shared replicaKind template, handing it the ready and desired
 * replica counts; an absent status, spec or count reads as 0.
 */
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/workspace/K8sKinds.h"

namespace obre {

K8sKindTable replicaSetsKind()
{
    return replicaKind<kube::ReplicaSet>(
        QStringLiteral("No ReplicaSets found"),
        +[](const kube::ReplicaSet &o) -> qint64 {
            return o.status && o.status->readyReplicas ? *o.status->readyReplicas : 0;
        },
        +[](const kube::ReplicaSet &o) -> qint64 { return o.spec && o.spec->replicas ? *o.spec->replicas : 0; });
}

} // namespace obre
