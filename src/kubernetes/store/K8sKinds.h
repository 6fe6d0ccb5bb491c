#pragma once

#include "kubernetes/models/WorkloadHealth.h"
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
K8sKindDescriptor hpasKind();
K8sKindDescriptor pdbsKind();
K8sKindDescriptor resourceQuotasKind();
K8sKindDescriptor limitRangesKind();
K8sKindDescriptor replicationControllersKind();
K8sKindDescriptor ingressesKind();
K8sKindDescriptor ingressClassesKind();
K8sKindDescriptor endpointsKind();
K8sKindDescriptor endpointSlicesKind();
K8sKindDescriptor networkPoliciesKind();
// Kinds shown by name, namespace and age, one file per API group (CoreKinds.cpp, StorageKinds.cpp,
// RbacKinds.cpp, SchedulingKinds.cpp, ControlKinds.cpp).
K8sKindDescriptor configMapsKind();
K8sKindDescriptor secretsKind();
K8sKindDescriptor pvsKind();
K8sKindDescriptor namespacesKind();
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
// Kinds without a table (StateOnlyKinds.cpp).
K8sKindDescriptor helmReleasesKind();
K8sKindDescriptor nodeMetricsKind();
K8sKindDescriptor podMetricsKind();
K8sKindDescriptor crdsKind();
// The columns of the Helm tables, kept beside the releases' kind.
K8sColumnSet helmReleaseColumns();
K8sColumnSet helmCatalogColumns();

// A column of a workload table beside its ready count: the column and how a row fills it.
template<class T>
struct K8sExtraCell {
    K8sColumn column;
    void (*fill)(K8sRow &row, const T &object);
};

// A workload kind shown by its state dot, name, namespace, the cells `before`, ready replicas
// out of the desired ones (sorted by the ready count), the cells `after`, and age. The dot and
// the ready figure follow the workload's health verdict.
template<class T>
K8sKindTable replicaKind(QString layoutKey, QString emptyText, QList<K8sExtraCell<T>> before = {},
                         QList<K8sExtraCell<T>> after = {},
                         K8sColumn readyColumn = kinds::column("ready", "READY", 64, 50),
                         K8sCellStyle::Weight nameWeight = K8sCellStyle::medium, bool readyAsCount = false)
{
    QList<K8sColumn> columns{kinds::statusDot(), kinds::flexName(), kinds::namespaceColumn()};
    for (const auto &cell : before)
        columns.append(cell.column);
    columns.append(readyColumn);
    for (const auto &cell : after)
        columns.append(cell.column);
    columns.append(kinds::ageColumn());
    return K8sKindTable::of<T>(
        std::move(layoutKey), std::move(emptyText), K8sFilterRule::namespaceAndSearch, std::move(columns),
        [before, after, nameWeight, readyAsCount](const T &object, const QDateTime &now) {
            const auto &meta = object.metadata;
            K8sRow row = kinds::baseRow(object.id(), meta ? meta->name : std::nullopt,
                                        meta ? meta->namespaceName : std::nullopt);
            const kube::ReplicaCounts counts = kube::replicaCounts(object);
            const bool healthy = counts.isHealthyRow(kube::wantsExactlyReady<T>);
            row.statusColor = healthy ? kinds::healthy : kinds::warning;
            kinds::addDot(row);
            kinds::add(row, row.name);
            kinds::styleName(row, nameWeight);
            kinds::add(row, row.namespaceName);
            kinds::styleLink(row);
            for (const auto &cell : before)
                cell.fill(row, object);
            if (readyAsCount) {
                kinds::addCount(row, counts.ready);
                kinds::style(row, healthy ? kinds::cell::healthy : kinds::cell::warning);
            } else {
                kinds::add(row, kinds::ready(counts.ready, counts.desired), counts.ready);
                kinds::style(row, healthy ? kinds::cell::healthy : kinds::cell::warning, 100, K8sCellStyle::medium);
            }
            for (const auto &cell : after)
                cell.fill(row, object);
            kinds::addAge(row, meta ? meta->creationTimestamp : std::nullopt, now);
            kinds::styleAge(row);
            return row;
        });
}

} // namespace obre
