/*
 * Ties together three views of a cluster's kinds: the enumerator, the C++ model type and the
 * stored text or page. The enum and the model tuple run in parallel, so an enumerator's value is
 * also its model's index, and the templates translate between the two at compile time. The
 * functions declared at the end do the run-time translations from a table in the same order.
 * Adding, removing or moving a kind therefore means changing the enum, the tuple and that table
 * together.
 */
#pragma once

#include "kubernetes/models/AdmissionWebhook.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/CronJob.h"
#include "kubernetes/models/CustomResourceDefinition.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/Metrics.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"

#include <QList>
#include <QString>

#include <optional>
#include <tuple>

namespace obre {

// The kinds a cluster's live state keeps, one list each, in the order of the state's lists.
enum class K8sKind {
    // Values start at 0 and have no gaps, because they serve as indexes into the tuple and the row
    // table; giving an enumerator an explicit value would break both.
    pods,
    deployments,
    statefulSets,
    daemonSets,
    replicaSets,
    jobs,
    cronJobs,
    nodes,
    namespaces,
    services,
    endpoints,
    endpointSlices,
    ingresses,
    ingressClasses,
    networkPolicies,
    pvcs,
    pvs,
    storageClasses,
    configMaps,
    secrets,
    events,
    helmReleases,
    crds,
    nodeMetrics,
    podMetrics,
    serviceAccounts,
    roles,
    clusterRoles,
    roleBindings,
    clusterRoleBindings,
    leases,
    priorityClasses,
    runtimeClasses,
    mutatingWebhooks,
    validatingWebhooks,
    hpas,
    pdbs,
    resourceQuotas,
    limitRanges,
    replicationControllers,
    // Has to stay last, since the count check below takes this enumerator for the highest value.
    applications,
};

// The element type of each kind's list, in `K8sKind` order.
using K8sKindModels =
    std::tuple<kube::Pod, kube::Deployment, kube::StatefulSet, kube::DaemonSet, kube::ReplicaSet, kube::Job,
               kube::CronJob, kube::Node, kube::KubeNamespace, kube::Service, kube::Endpoints, kube::EndpointSlice,
               kube::Ingress, kube::IngressClass, kube::NetworkPolicy, kube::PersistentVolumeClaim,
               kube::PersistentVolume, kube::StorageClass, kube::ConfigMap, kube::Secret, kube::KubeEvent,
               kube::HelmRelease, kube::CustomResourceDefinition, kube::NodeMetrics, kube::PodMetrics,
               kube::ServiceAccount, kube::Role, kube::ClusterRole, kube::RoleBinding, kube::ClusterRoleBinding,
               kube::Lease, kube::PriorityClass, kube::RuntimeClass, kube::MutatingWebhookConfiguration,
               kube::ValidatingWebhookConfiguration, kube::HorizontalPodAutoscaler, kube::PodDisruptionBudget,
               kube::ResourceQuota, kube::LimitRange, kube::ReplicationController, kube::KubernetesApplication>;

// The count follows the tuple, not the enum, and also sizes the row table.
inline constexpr int k8sKindCount = int(std::tuple_size_v<K8sKindModels>);
// Compares lengths only: a kind added to just one of the two lists stops the build, but two models
// swapped within the tuple still pass, so their order has to be checked by eye.
static_assert(int(K8sKind::applications) + 1 == k8sKindCount);

// For example, `K8sKind::pvcs` has the value 15, and element 15 of the tuple is
// `kube::PersistentVolumeClaim`.
template<K8sKind Kind>
using K8sModelOf = std::tuple_element_t<int(Kind), K8sKindModels>;

namespace detail {
// Compares `T` with each tuple element in turn through a fold over the comma operator, all at
// compile time. Types must match exactly, so a `const` or reference form of a model is not found.
template<typename T, std::size_t... I>
constexpr int kindIndexOf(std::index_sequence<I...>)
{
    // Stays -1 for a type that is not in the tuple, which corresponds to no enumerator.
    int found = -1;
    ((std::is_same_v<T, std::tuple_element_t<I, K8sKindModels>> ? (found = int(I)) : 0), ...);
    // Each match overwrites the one before, so a model listed twice would give its last position;
    // a model should appear in the tuple once.
    return found;
}
} // namespace detail

// The kind whose list holds `T`.
template<typename T>
inline constexpr K8sKind k8sKindOf = K8sKind(detail::kindIndexOf<T>(std::make_index_sequence<k8sKindCount>{}));

// In enum order, built anew on each call.
QList<K8sKind> allK8sKinds();
// The state's name of the kind's list ("pods", "pvcs"), also its stored text.
QString toRaw(K8sKind kind);
// Undoes `toRaw`; empty for a text that names no kind, so callers reading stored text have to
// handle that case.
std::optional<K8sKind> k8sKindFromRaw(QStringView raw);
// Kept current between full refreshes by a watch stream.
bool isWatched(K8sKind kind);
// The kind's workspace page, where it has one of its own.
std::optional<K8sResource> resourceOf(K8sKind kind);
// Undoes `resourceOf`; empty for a page that no kind in the table names.
std::optional<K8sKind> kindOf(K8sResource resource);

} // namespace obre
