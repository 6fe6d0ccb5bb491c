/*
 * Describes the Kubernetes kinds that need little more than the basic table, one function for each
 * kind. A descriptor ties a model type to its API address, log name, refresh tier and table, and
 * describeKind turns these into the full K8sKindDescriptor. The API address is group, version and
 * plural name, with a fourth value of false for kinds that live outside namespaces. Scope and
 * filter go together: the kinds marked false filter by search only, and the others also by
 * namespace, except endpoint slices, which use the service search. Changing the scope of a kind
 * therefore means changing both places.
 */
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
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

// A slice is also found by the service it belongs to.
K8sKindTable endpointSlicesTable()
{
    // Starts from the basic table and replaces only its row function, so the columns and the other
    // functions stay as basic made them.
    auto table = K8sKindTable::basic<kube::EndpointSlice>(QStringLiteral("No EndpointSlices found"),
                                                          K8sFilterRule::serviceSearch);
    // The basic row function is copied into inner before table.row is overwritten. The new
    // function has to call that copy; calling table.row from inside would lead back to itself.
    table.row = [inner = table.row](const void *object, const QDateTime &now) {
        K8sRow row = inner(object, now);
        // The cast relies on the table being built for EndpointSlice above. Kubernetes puts the
        // service name in this label, so a slice named "web-x7k2p" with the label value "web" gets
        // the alias "web". A slice without the label gets an empty alias and is left with its own
        // name.
        row.searchAlias = kube::labelsOf(static_cast<const kube::EndpointSlice *>(object)->metadata)
                              .value(QStringLiteral("kubernetes.io/service-name"));
        return row;
    };
    return table;
}

} // namespace

// The empty first value in api is the core group, which Kubernetes serves under /api/v1 and not
// under /apis. With the fourth value left out, the kind counts as namespaced.
K8sKindDescriptor configMapsKind()
{
    // Designated initializers have to follow the order in which the fields are declared, so a new
    // one cannot be put just anywhere. A field left out keeps its default.
    return describeKind<kube::ConfigMap>(
        {.resource = K8sResource::configMaps,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("configmaps")},
         .logName = QStringLiteral("configmaps"),
         .tier = K8sRefreshTier::core,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::ConfigMap>(QStringLiteral("No ConfigMaps found"),
                                                       K8sFilterRule::namespaceAndSearch)});
}

// Secrets are namespaced, so the same name can occur once in each namespace and a name alone does
// not identify one.
K8sKindDescriptor secretsKind()
{
    return describeKind<kube::Secret>({.resource = K8sResource::secrets,
                                       .api = {{}, QStringLiteral("v1"), QStringLiteral("secrets")},
                                       .logName = QStringLiteral("secrets"),
                                       .tier = K8sRefreshTier::core,
                                       .editsInYaml = true,
                                       .table = K8sKindTable::basic<kube::Secret>(QStringLiteral("No Secrets found"),
                                                                                  K8sFilterRule::namespaceAndSearch)});
}

// Volumes belong to the whole cluster, hence the false in api. They carry no namespace, so a
// namespace filter would have nothing to compare.
K8sKindDescriptor pvsKind()
{
    return describeKind<kube::PersistentVolume>(
        {.resource = K8sResource::pvs,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("persistentvolumes"), false},
         .logName = QStringLiteral("pvs"),
         .tier = K8sRefreshTier::core,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::PersistentVolume>(QStringLiteral("No PersistentVolumes found"),
                                                              K8sFilterRule::searchOnly)});
}

// A namespace is itself a cluster-wide object and lies in no other. The list of this model is also
// what KubernetesStore::namespaceNames reads to offer its choices. The log name is the short "ns",
// so a search of the log for "namespaces" can miss it.
K8sKindDescriptor namespacesKind()
{
    return describeKind<kube::KubeNamespace>({.resource = K8sResource::namespaces,
                                              .api = {{}, QStringLiteral("v1"), QStringLiteral("namespaces"), false},
                                              .logName = QStringLiteral("ns"),
                                              .tier = K8sRefreshTier::core,
                                              .editsInYaml = true,
                                              .table = K8sKindTable::basic<kube::KubeNamespace>(
                                                  QStringLiteral("No namespaces found"), K8sFilterRule::searchOnly)});
}

// A named group is served under /apis, here /apis/networking.k8s.io/v1/ingresses. The first of the
// kinds in the further tier; the four above are in core.
K8sKindDescriptor ingressesKind()
{
    return describeKind<kube::Ingress>(
        {.resource = K8sResource::ingresses,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("ingresses")},
         .logName = QStringLiteral("ingresses"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::Ingress>(QStringLiteral("No ingresses found"),
                                                     K8sFilterRule::namespaceAndSearch)});
}

// Shares its group with ingresses but not their scope: a class is cluster-wide, and ingresses in
// any namespace refer to it by name. The plural in api has to be all lower case as Kubernetes
// spells it, while the log name is free to use capitals; the two are not interchangeable.
K8sKindDescriptor ingressClassesKind()
{
    return describeKind<kube::IngressClass>(
        {.resource = K8sResource::ingressClasses,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("ingressclasses"), false},
         .logName = QStringLiteral("ingressClasses"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::IngressClass>(QStringLiteral("No IngressClasses found"),
                                                          K8sFilterRule::searchOnly)});
}

// Endpoints belong to the core group, although the slices that carry the same kind of data are in
// discovery.k8s.io. The kind's name is already plural, so the API name adds nothing to it.
K8sKindDescriptor endpointsKind()
{
    return describeKind<kube::Endpoints>(
        {.resource = K8sResource::endpoints,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("endpoints")},
         .logName = QStringLiteral("endpoints"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::Endpoints>(QStringLiteral("No Endpoints found"),
                                                       K8sFilterRule::namespaceAndSearch)});
}

// The one kind here with a table of its own, so that a search for a service also finds its slices.
// A switch back to the plain basic table would lose the alias that the service search can use.
K8sKindDescriptor endpointSlicesKind()
{
    return describeKind<kube::EndpointSlice>(
        {.resource = K8sResource::endpointSlices,
         .api = {QStringLiteral("discovery.k8s.io"), QStringLiteral("v1"), QStringLiteral("endpointslices")},
         .logName = QStringLiteral("endpointSlices"),
         .tier = K8sRefreshTier::further,
         .table = endpointSlicesTable()});
}

// The plural turns the y into ies, "networkpolicies"; a name made by adding an s would not be
// found by the API server.
K8sKindDescriptor networkPoliciesKind()
{
    return describeKind<kube::NetworkPolicy>(
        {.resource = K8sResource::networkPolicies,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("networkpolicies")},
         .logName = QStringLiteral("networkPolicies"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::NetworkPolicy>(QStringLiteral("No NetworkPolicies found"),
                                                           K8sFilterRule::namespaceAndSearch)});
}

// A claim lies in a namespace while the volume it binds to does not, so the two differ in scope
// and filter even though both are in the core group. The tier differs as well: volumes are in
// core.
K8sKindDescriptor pvcsKind()
{
    return describeKind<kube::PersistentVolumeClaim>(
        {.resource = K8sResource::pvcs,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("persistentvolumeclaims")},
         .logName = QStringLiteral("pvcs"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::PersistentVolumeClaim>(QStringLiteral("No PVCs found"),
                                                                   K8sFilterRule::namespaceAndSearch)});
}

// The last descriptor here that sets editsInYaml; from rolesKind on, the field is left at its
// default.
K8sKindDescriptor serviceAccountsKind()
{
    return describeKind<kube::ServiceAccount>(
        {.resource = K8sResource::serviceAccounts,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("serviceaccounts")},
         .logName = QStringLiteral("serviceAccounts"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::ServiceAccount>(QStringLiteral("No ServiceAccounts found"),
                                                            K8sFilterRule::namespaceAndSearch)});
}

// Roles and cluster roles share group and version and differ in scope. This one holds permissions
// within a single namespace, so the namespace filter applies.
K8sKindDescriptor rolesKind()
{
    return describeKind<kube::Role>(
        {.resource = K8sResource::roles,
         .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"), QStringLiteral("roles")},
         .logName = QStringLiteral("roles"),
         .tier = K8sRefreshTier::further,
         .table =
             K8sKindTable::basic<kube::Role>(QStringLiteral("No Roles found"), K8sFilterRule::namespaceAndSearch)});
}

// The counterpart of rolesKind without a namespace. Two roles in different namespaces can share a
// name, but a cluster role's name is unique in the cluster.
K8sKindDescriptor clusterRolesKind()
{
    return describeKind<kube::ClusterRole>({.resource = K8sResource::clusterRoles,
                                            .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"),
                                                    QStringLiteral("clusterroles"), false},
                                            .logName = QStringLiteral("clusterRoles"),
                                            .tier = K8sRefreshTier::further,
                                            .table = K8sKindTable::basic<kube::ClusterRole>(
                                                QStringLiteral("No ClusterRoles found"), K8sFilterRule::searchOnly)});
}

// A binding is namespaced even when the role it refers to is a cluster role: it grants that role
// only inside its own namespace. The scope here follows the binding and not the role.
K8sKindDescriptor roleBindingsKind()
{
    return describeKind<kube::RoleBinding>(
        {.resource = K8sResource::roleBindings,
         .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"), QStringLiteral("rolebindings")},
         .logName = QStringLiteral("roleBindings"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::RoleBinding>(QStringLiteral("No RoleBindings found"),
                                                         K8sFilterRule::namespaceAndSearch)});
}

// Grants a cluster role in all namespaces, so there is no single namespace to filter by.
K8sKindDescriptor clusterRoleBindingsKind()
{
    return describeKind<kube::ClusterRoleBinding>(
        {.resource = K8sResource::clusterRoleBindings,
         .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"),
                 QStringLiteral("clusterrolebindings"), false},
         .logName = QStringLiteral("clusterRoleBindings"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::ClusterRoleBinding>(QStringLiteral("No ClusterRoleBindings found"),
                                                                K8sFilterRule::searchOnly)});
}

// Kubernetes renews leases every few seconds, for node heartbeats and for leader election. These
// objects therefore change far more often than the other kinds here, even in a quiet cluster.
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

// Cluster-wide because pods in any namespace name their priority class without saying where it
// lies.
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

// The group is node.k8s.io, although nodes themselves are in the core group. The kind is
// cluster-wide, like the priority classes that pods also refer to by name.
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

// Volumes and claims are in the core group, but their storage classes have a group of their own,
// so the address cannot be copied from pvsKind.
K8sKindDescriptor storageClassesKind()
{
    return describeKind<kube::StorageClass>(
        {.resource = K8sResource::storageClasses,
         .api = {QStringLiteral("storage.k8s.io"), QStringLiteral("v1"), QStringLiteral("storageclasses"), false},
         .logName = QStringLiteral("storageClasses"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::StorageClass>(QStringLiteral("No StorageClasses found"),
                                                          K8sFilterRule::searchOnly)});
}

// An object of this kind is a configuration that can list several webhooks, so a row stands for
// one configuration and not for one webhook.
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

// Same group, version and scope as the mutating kind, but a separate resource with its own model
// and list. A change to how one is described does not reach the other.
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

// The only descriptor here that asks for v2 and not v1. The two versions shape the object
// differently: v2 has a list of metrics where v1 has a single CPU target, so the version and the
// model have to change together.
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

// The group is plain "policy", as it is plain "autoscaling" for the autoscalers. These older
// groups have no k8s.io ending, and adding one would give an address the API server does not know.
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

// A namespace can hold more than one quota, so the namespace filter may leave several rows.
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

// Core group and namespaced like the quotas, but a limit range bounds single pods, containers or
// claims, while a quota bounds the total of a namespace. Neither stands in for the other.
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

// Replication controllers are in the core group, unlike deployments and replica sets, which are in
// apps. An address copied from one of those would not work here.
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

} // namespace obre
