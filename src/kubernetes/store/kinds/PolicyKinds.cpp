#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

// Policy and scheduling kinds shown by name, namespace and age.

K8sKindDescriptor resourceQuotasKind()
{
    return describeKind<kube::ResourceQuota>(
        {.resource = K8sResource::resourceQuotas,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("resourcequotas")},
         .logName = QStringLiteral("resourceQuotas"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::ResourceQuota>(QStringLiteral("No ResourceQuotas found"),
                                                           K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor limitRangesKind()
{
    return describeKind<kube::LimitRange>(
        {.resource = K8sResource::limitRanges,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("limitranges")},
         .logName = QStringLiteral("limitRanges"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::LimitRange>(QStringLiteral("No LimitRanges found"),
                                                        K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor pdbsKind()
{
    return describeKind<kube::PodDisruptionBudget>(
        {.resource = K8sResource::pdbs,
         .api = {QStringLiteral("policy"), QStringLiteral("v1"), QStringLiteral("poddisruptionbudgets")},
         .logName = QStringLiteral("pdbs"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::PodDisruptionBudget>(QStringLiteral("No PodDisruptionBudgets found"),
                                                                 K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor priorityClassesKind()
{
    return describeKind<kube::PriorityClass>(
        {.resource = K8sResource::priorityClasses,
         .api = {QStringLiteral("scheduling.k8s.io"), QStringLiteral("v1"), QStringLiteral("priorityclasses"), false},
         .logName = QStringLiteral("priorityClasses"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::PriorityClass>(QStringLiteral("No PriorityClasses found"),
                                                           K8sFilterRule::searchOnly)});
}

K8sKindDescriptor runtimeClassesKind()
{
    return describeKind<kube::RuntimeClass>(
        {.resource = K8sResource::runtimeClasses,
         .api = {QStringLiteral("node.k8s.io"), QStringLiteral("v1"), QStringLiteral("runtimeclasses"), false},
         .logName = QStringLiteral("runtimeClasses"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::RuntimeClass>(QStringLiteral("No RuntimeClasses found"),
                                                          K8sFilterRule::searchOnly)});
}

} // namespace obre
