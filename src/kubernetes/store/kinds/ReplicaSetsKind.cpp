#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sKindTable replicaSetsTable()
{
    return replicaKind<kube::ReplicaSet>(
        QStringLiteral("replicasets"), QStringLiteral("No ReplicaSets found"),
        +[](const kube::ReplicaSet &o) -> qint64 {
            return o.status && o.status->readyReplicas ? *o.status->readyReplicas : 0;
        },
        +[](const kube::ReplicaSet &o) -> qint64 { return o.spec && o.spec->replicas ? *o.spec->replicas : 0; },
        // The first owner, whatever its controller flag.
        {{kinds::column("owner", "OWNER", 130, 80), +[](K8sRow &row, const kube::ReplicaSet &o) {
              const auto &owners = o.metadata ? o.metadata->ownerReferences : std::nullopt;
              kinds::add(row, owners && !owners->isEmpty() ? kinds::text(owners->first().name) : QString());
          }}});
}

} // namespace

K8sKindDescriptor replicaSetsKind()
{
    return describeKind<kube::ReplicaSet>(
        {.resource = K8sResource::replicaSets,
         .api = {QStringLiteral("apps"), QStringLiteral("v1"), QStringLiteral("replicasets")},
         .logName = QStringLiteral("rs"),
         .tier = K8sRefreshTier::core,
         .editsInYaml = true,
         .table = replicaSetsTable()});
}

} // namespace obre
