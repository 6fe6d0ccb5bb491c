#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace obre {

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
QList<K8sResource> allK8sResources();

} // namespace obre
