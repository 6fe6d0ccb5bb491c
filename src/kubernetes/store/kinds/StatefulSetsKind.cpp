/*
 * Describes the StatefulSet kind of the apps/v1 API as a watched kind with YAML editing, and takes
 * its table from replicaKind, which needs just a layout key and the text for an empty list.
 */
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sKindTable statefulSetsTable()
{
    return replicaKind<kube::StatefulSet>(
        QStringLiteral("statefulsets"), QStringLiteral("No StatefulSets found"));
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
