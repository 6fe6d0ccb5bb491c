#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace obre {

enum class K8sSection;

// The pages of the cluster workspace's navigation, in the order of `allK8sResources()`.
enum class K8sResource {
    overview,
    applications,
    pods,
    deployments,
    daemonSets,
    statefulSets,
    replicaSets,
    replicationControllers,
    jobs,
    cronJobs,
    configMaps,
    secrets,
    resourceQuotas,
    limitRanges,
    hpas,
    pdbs,
    priorityClasses,
    runtimeClasses,
    leases,
    mutatingWebhooks,
    validatingWebhooks,
    services,
    endpointSlices,
    endpoints,
    ingresses,
    ingressClasses,
    networkPolicies,
    portForwards,
    pvcs,
    pvs,
    storageClasses,
    nodes,
    namespaces,
    events,
    helmCharts,
    helmReleases,
    serviceAccounts,
    clusterRoles,
    roles,
    clusterRoleBindings,
    roleBindings,
    crdDefinitions,
    issues
};

// The title, which is also the stored text.
QString title(K8sResource resource);
QString toRaw(K8sResource resource);
// Exact match (letter case, no trimming).
std::optional<K8sResource> k8sResourceFromRaw(QStringView raw);
// The symbol name of its icon.
QString icon(K8sResource resource);
// Every page: the cases above in order, then the pages of kinds registered later.
QList<K8sResource> allK8sResources();

// A value beyond the cases above for a kind registered later (`K8sKindRegistry::add`). With a
// section it is a page of that section, after its built-in pages; without one, a kind of the
// live state only. UI thread, before the value is used.
K8sResource addK8sResource(const QString &title, const QString &icon, std::optional<K8sSection> section);
// The pages added to `section`, in the order they were added.
QList<K8sResource> addedK8sResources(K8sSection section);

} // namespace obre
