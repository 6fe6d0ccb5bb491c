#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"
#include "kubernetes/workspace/K8sKinds.h"

namespace obre {

QList<K8sKindTable> basicKinds()
{
    using F = K8sFilterRule;
    auto endpointSlices =
        K8sKindTable::basic<kube::EndpointSlice>(QStringLiteral("No EndpointSlices found"), F::serviceSearch);
    // A slice is also found by the service it belongs to.
    endpointSlices.row = [inner = endpointSlices.row](const void *object, const QDateTime &now) {
        K8sRow row = inner(object, now);
        row.searchAlias = kube::labelsOf(static_cast<const kube::EndpointSlice *>(object)->metadata)
                              .value(QStringLiteral("kubernetes.io/service-name"));
        return row;
    };
    return {
        K8sKindTable::basic<kube::ReplicationController>(QStringLiteral("No ReplicationControllers found"),
                                                         F::namespaceAndSearch),
        K8sKindTable::basic<kube::ConfigMap>(QStringLiteral("No ConfigMaps found"), F::namespaceAndSearch),
        K8sKindTable::basic<kube::Secret>(QStringLiteral("No Secrets found"), F::namespaceAndSearch),
        K8sKindTable::basic<kube::ResourceQuota>(QStringLiteral("No ResourceQuotas found"), F::namespaceAndSearch),
        K8sKindTable::basic<kube::LimitRange>(QStringLiteral("No LimitRanges found"), F::namespaceAndSearch),
        K8sKindTable::basic<kube::HorizontalPodAutoscaler>(QStringLiteral("No HorizontalPodAutoscalers found"),
                                                           F::namespaceAndSearch),
        K8sKindTable::basic<kube::PodDisruptionBudget>(QStringLiteral("No PodDisruptionBudgets found"),
                                                       F::namespaceAndSearch),
        K8sKindTable::basic<kube::PriorityClass>(QStringLiteral("No PriorityClasses found"), F::searchOnly),
        K8sKindTable::basic<kube::RuntimeClass>(QStringLiteral("No RuntimeClasses found"), F::searchOnly),
        K8sKindTable::basic<kube::Lease>(QStringLiteral("No Leases found"), F::namespaceAndSearch),
        K8sKindTable::basic<kube::MutatingWebhookConfiguration>(
            QStringLiteral("No MutatingWebhookConfigurations found"), F::searchOnly),
        K8sKindTable::basic<kube::ValidatingWebhookConfiguration>(
            QStringLiteral("No ValidatingWebhookConfigurations found"), F::searchOnly),
        endpointSlices,
        K8sKindTable::basic<kube::Endpoints>(QStringLiteral("No Endpoints found"), F::namespaceAndSearch),
        K8sKindTable::basic<kube::Ingress>(QStringLiteral("No ingresses found"), F::namespaceAndSearch),
        K8sKindTable::basic<kube::IngressClass>(QStringLiteral("No IngressClasses found"), F::searchOnly),
        K8sKindTable::basic<kube::NetworkPolicy>(QStringLiteral("No NetworkPolicies found"), F::namespaceAndSearch),
        K8sKindTable::basic<kube::PersistentVolumeClaim>(QStringLiteral("No PVCs found"), F::namespaceAndSearch),
        K8sKindTable::basic<kube::PersistentVolume>(QStringLiteral("No PersistentVolumes found"), F::searchOnly),
        K8sKindTable::basic<kube::StorageClass>(QStringLiteral("No StorageClasses found"), F::searchOnly),
        K8sKindTable::basic<kube::KubeNamespace>(QStringLiteral("No namespaces found"), F::searchOnly),
        K8sKindTable::basic<kube::ServiceAccount>(QStringLiteral("No ServiceAccounts found"), F::namespaceAndSearch),
        K8sKindTable::basic<kube::ClusterRole>(QStringLiteral("No ClusterRoles found"), F::searchOnly),
        K8sKindTable::basic<kube::Role>(QStringLiteral("No Roles found"), F::namespaceAndSearch),
        K8sKindTable::basic<kube::ClusterRoleBinding>(QStringLiteral("No ClusterRoleBindings found"), F::searchOnly),
        K8sKindTable::basic<kube::RoleBinding>(QStringLiteral("No RoleBindings found"), F::namespaceAndSearch),
    };
}

} // namespace obre
