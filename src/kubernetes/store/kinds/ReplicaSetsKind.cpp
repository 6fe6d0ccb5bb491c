#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sKindTable replicaSetsTable()
{
    return replicaKind<kube::ReplicaSet>(
        QStringLiteral("replicasets"), QStringLiteral("No ReplicaSets found"),
        // The first owner, whatever its controller flag.
        {{kinds::column("owner", "OWNER", 130, 80), +[](K8sRow &row, const kube::ReplicaSet &o) {
              const auto &owners = o.metadata ? o.metadata->ownerReferences : std::nullopt;
              kinds::add(row, owners && !owners->isEmpty() ? kinds::text(owners->first().name) : QString());
              kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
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
