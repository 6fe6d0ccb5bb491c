#include "kubernetes/models/Deployment.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sKindTable deploymentsTable()
{
    return replicaKind<kube::Deployment>(
        QStringLiteral("deployments"), QStringLiteral("No deployments found"),
        {},
        {{kinds::column("available", "AVAILABLE", 80, 56), +[](K8sRow &row, const kube::Deployment &o) {
              kinds::addCount(row, o.status ? o.status->availableReplicas.value_or(0) : 0);
              kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
          }}},
        kinds::column("ready", "READY", 64, 50), K8sCellStyle::semibold);
}

} // namespace

K8sKindDescriptor deploymentsKind()
{
    return describeKind<kube::Deployment>(
        {.resource = K8sResource::deployments,
         .api = {QStringLiteral("apps"), QStringLiteral("v1"), QStringLiteral("deployments")},
         .logName = QStringLiteral("deps"),
         .tier = K8sRefreshTier::core,
         .watched = true,
         .editsInYaml = true,
         .table = deploymentsTable()});
}

} // namespace obre
