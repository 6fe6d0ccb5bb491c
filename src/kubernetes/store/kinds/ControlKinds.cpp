#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

// Controllers, leases and admission webhooks shown by name, namespace and age.

K8sKindDescriptor hpasKind()
{
    return describeKind<kube::HorizontalPodAutoscaler>(
        {.resource = K8sResource::hpas,
         .api = {QStringLiteral("autoscaling"), QStringLiteral("v2"), QStringLiteral("horizontalpodautoscalers")},
         .logName = QStringLiteral("hpas"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::HorizontalPodAutoscaler>(
             QStringLiteral("No HorizontalPodAutoscalers found"), K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor replicationControllersKind()
{
    return describeKind<kube::ReplicationController>(
        {.resource = K8sResource::replicationControllers,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("replicationcontrollers")},
         .logName = QStringLiteral("replicationControllers"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::ReplicationController>(QStringLiteral("No ReplicationControllers found"),
                                                                   K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor leasesKind()
{
    return describeKind<kube::Lease>(
        {.resource = K8sResource::leases,
         .api = {QStringLiteral("coordination.k8s.io"), QStringLiteral("v1"), QStringLiteral("leases")},
         .logName = QStringLiteral("leases"),
         .tier = K8sRefreshTier::further,
         .table =
             K8sKindTable::basic<kube::Lease>(QStringLiteral("No Leases found"), K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor mutatingWebhooksKind()
{
    return describeKind<kube::MutatingWebhookConfiguration>(
        {.resource = K8sResource::mutatingWebhooks,
         .api = {QStringLiteral("admissionregistration.k8s.io"), QStringLiteral("v1"),
                 QStringLiteral("mutatingwebhookconfigurations"), false},
         .logName = QStringLiteral("mutatingWebhooks"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::MutatingWebhookConfiguration>(
             QStringLiteral("No MutatingWebhookConfigurations found"), K8sFilterRule::searchOnly)});
}

K8sKindDescriptor validatingWebhooksKind()
{
    return describeKind<kube::ValidatingWebhookConfiguration>(
        {.resource = K8sResource::validatingWebhooks,
         .api = {QStringLiteral("admissionregistration.k8s.io"), QStringLiteral("v1"),
                 QStringLiteral("validatingwebhookconfigurations"), false},
         .logName = QStringLiteral("validatingWebhooks"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::ValidatingWebhookConfiguration>(
             QStringLiteral("No ValidatingWebhookConfigurations found"), K8sFilterRule::searchOnly)});
}

} // namespace obre
