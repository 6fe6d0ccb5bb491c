#pragma once

#include "kubernetes/store/K8sKindDescriptor.h"

namespace obre {

// The built-in kinds, one function each, registered in K8sKindRegistry::shared().
// Kinds with a table of their own, one file each.
K8sKindDescriptor applicationsKind();
K8sKindDescriptor podsKind();
K8sKindDescriptor deploymentsKind();
K8sKindDescriptor statefulSetsKind();
K8sKindDescriptor daemonSetsKind();
K8sKindDescriptor replicaSetsKind();
K8sKindDescriptor jobsKind();
K8sKindDescriptor cronJobsKind();
K8sKindDescriptor nodesKind();
K8sKindDescriptor servicesKind();
K8sKindDescriptor eventsKind();
// Kinds shown by name, namespace and age, one file per API group (CoreKinds.cpp, StorageKinds.cpp,
// NetworkingKinds.cpp, RbacKinds.cpp, PolicyKinds.cpp, ControlKinds.cpp).
K8sKindDescriptor configMapsKind();
K8sKindDescriptor secretsKind();
K8sKindDescriptor pvsKind();
K8sKindDescriptor namespacesKind();
K8sKindDescriptor ingressesKind();
K8sKindDescriptor ingressClassesKind();
K8sKindDescriptor endpointsKind();
K8sKindDescriptor endpointSlicesKind();
K8sKindDescriptor networkPoliciesKind();
K8sKindDescriptor pvcsKind();
K8sKindDescriptor serviceAccountsKind();
K8sKindDescriptor rolesKind();
K8sKindDescriptor clusterRolesKind();
K8sKindDescriptor roleBindingsKind();
K8sKindDescriptor clusterRoleBindingsKind();
K8sKindDescriptor leasesKind();
K8sKindDescriptor priorityClassesKind();
K8sKindDescriptor runtimeClassesKind();
K8sKindDescriptor storageClassesKind();
K8sKindDescriptor mutatingWebhooksKind();
K8sKindDescriptor validatingWebhooksKind();
K8sKindDescriptor hpasKind();
K8sKindDescriptor pdbsKind();
K8sKindDescriptor resourceQuotasKind();
K8sKindDescriptor limitRangesKind();
K8sKindDescriptor replicationControllersKind();
// Kinds without a table (StateOnlyKinds.cpp).
K8sKindDescriptor helmReleasesKind();
K8sKindDescriptor nodeMetricsKind();
K8sKindDescriptor podMetricsKind();
K8sKindDescriptor crdsKind();

// A workload kind shown by name, namespace, ready replicas out of the desired ones, and age.
template<class T>
K8sKindTable replicaKind(QString emptyText, qint64 (*ready)(const T &), qint64 (*total)(const T &))
{
    return K8sKindTable::of<T>(std::move(emptyText), K8sFilterRule::namespaceAndSearch,
                               {{QStringLiteral("Name"), 320},
                                {QStringLiteral("Namespace"), 160},
                                {QStringLiteral("Ready"), 80, Qt::AlignRight | Qt::AlignVCenter},
                                {QStringLiteral("Age"), 60, Qt::AlignRight | Qt::AlignVCenter}},
                               [ready, total](const T &object, const QDateTime &now) {
                                   const auto &meta = object.metadata;
                                   K8sRow row = kinds::baseRow(object.id(), meta ? meta->name : std::nullopt,
                                                               meta ? meta->namespaceName : std::nullopt);
                                   const qint64 readyCount = ready(object);
                                   const qint64 totalCount = total(object);
                                   row.statusColor = readyCount >= totalCount
                                       ? kinds::healthy
                                       : (readyCount > 0 ? kinds::warning : kinds::error);
                                   kinds::add(row, row.name);
                                   kinds::add(row, row.namespaceName);
                                   kinds::add(row, kinds::ready(readyCount, totalCount),
                                              totalCount > 0 ? double(readyCount) / double(totalCount) : 1.0);
                                   kinds::addAge(row, object.age(now), meta ? meta->creationTimestamp : std::nullopt);
                                   return row;
                               });
}

} // namespace obre
