#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/workspace/K8sKinds.h"

namespace obre {

K8sKindTable daemonSetsKind()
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

} // namespace obre
