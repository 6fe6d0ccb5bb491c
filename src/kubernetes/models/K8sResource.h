#pragma once

#include <QString>

#include <array>

namespace obre {

// The pages of the cluster workspace's navigation.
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

inline constexpr int k8sResourceCount = 43;

// The display title, which is also the stored text.
QString title(K8sResource resource);

} // namespace obre
