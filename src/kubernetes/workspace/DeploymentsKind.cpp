/*
 * Builds the Deployments table from the shared replica template, handing it the empty-list text
 * and two readers, ready replicas from status first, then wanted replicas from spec.
 */
#include "kubernetes/models/Deployment.h"
#include "kubernetes/workspace/K8sKinds.h"

namespace obre {

K8sKindTable deploymentsKind()
{
    return replicaKind<kube::Deployment>(
        QStringLiteral("No deployments found"),
        +[](const kube::Deployment &o) -> qint64 {
            return o.status && o.status->readyReplicas ? *o.status->readyReplicas : 0;
        },
        +[](const kube::Deployment &o) -> qint64 { return o.spec && o.spec->replicas ? *o.spec->replicas : 0; });
}

} // namespace obre
