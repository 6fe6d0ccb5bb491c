/*
 * Answers every lookup about a kind from one constant table with a row per kind: its text, whether
 * it is watched and its page. Lookups that start from a kind index straight into the table by the
 * enum's value, while those that start from a text or a page scan the rows. The direct indexing
 * relies on row order, which is checked at compile time, so a new kind needs its row at the same
 * position as its enumerator.
 */
#include "kubernetes/store/K8sKind.h"

#include <array>

namespace obre {

namespace {

// `resource` is empty for a kind without a page, and `raw` is read as Latin-1, so it has to stay
// plain ASCII.
struct KindRow {
    K8sKind kind;
    const char *raw;
    bool watched;
    std::optional<K8sResource> resource;
};

using R = K8sResource;
// The array's size comes from the model tuple: a surplus row does not compile, and a missing one
// leaves a zeroed row at the end whose kind reads as `pods`, which the order check below rejects.
constexpr std::array<KindRow, k8sKindCount> kKinds{{
    {K8sKind::pods, "pods", true, R::pods},
    {K8sKind::deployments, "deployments", true, R::deployments},
    {K8sKind::statefulSets, "statefulSets", true, R::statefulSets},
    {K8sKind::daemonSets, "daemonSets", true, R::daemonSets},
    {K8sKind::replicaSets, "replicaSets", false, R::replicaSets},
    {K8sKind::jobs, "jobs", true, R::jobs},
    {K8sKind::cronJobs, "cronJobs", false, R::cronJobs},
    {K8sKind::nodes, "nodes", true, R::nodes},
    {K8sKind::namespaces, "namespaces", false, R::namespaces},
    {K8sKind::services, "services", true, R::services},
    {K8sKind::endpoints, "endpoints", false, R::endpoints},
    {K8sKind::endpointSlices, "endpointSlices", false, R::endpointSlices},
    {K8sKind::ingresses, "ingresses", false, R::ingresses},
    {K8sKind::ingressClasses, "ingressClasses", false, R::ingressClasses},
    {K8sKind::networkPolicies, "networkPolicies", false, R::networkPolicies},
    {K8sKind::pvcs, "pvcs", false, R::pvcs},
    {K8sKind::pvs, "pvs", false, R::pvs},
    {K8sKind::storageClasses, "storageClasses", false, R::storageClasses},
    {K8sKind::configMaps, "configMaps", false, R::configMaps},
    {K8sKind::secrets, "secrets", false, R::secrets},
    {K8sKind::events, "events", true, R::events},
    {K8sKind::helmReleases, "helmReleases", false, R::helmReleases},
    {K8sKind::crds, "crds", false, R::crdDefinitions},
    {K8sKind::nodeMetrics, "nodeMetrics", false, std::nullopt},
    {K8sKind::podMetrics, "podMetrics", false, std::nullopt},
    {K8sKind::serviceAccounts, "serviceAccounts", false, R::serviceAccounts},
    {K8sKind::roles, "roles", false, R::roles},
    {K8sKind::clusterRoles, "clusterRoles", false, R::clusterRoles},
    {K8sKind::roleBindings, "roleBindings", false, R::roleBindings},
    {K8sKind::clusterRoleBindings, "clusterRoleBindings", false, R::clusterRoleBindings},
    {K8sKind::leases, "leases", false, R::leases},
    {K8sKind::priorityClasses, "priorityClasses", false, R::priorityClasses},
    {K8sKind::runtimeClasses, "runtimeClasses", false, R::runtimeClasses},
    {K8sKind::mutatingWebhooks, "mutatingWebhooks", false, R::mutatingWebhooks},
    {K8sKind::validatingWebhooks, "validatingWebhooks", false, R::validatingWebhooks},
    {K8sKind::hpas, "hpas", false, R::hpas},
    {K8sKind::pdbs, "pdbs", false, R::pdbs},
    {K8sKind::resourceQuotas, "resourceQuotas", false, R::resourceQuotas},
    {K8sKind::limitRanges, "limitRanges", false, R::limitRanges},
    {K8sKind::replicationControllers, "replicationControllers", false, R::replicationControllers},
    {K8sKind::applications, "applications", false, R::applications},
}};

constexpr bool rowsInKindOrder()
{
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        // With the `jobs` and `cronJobs` rows swapped, index 5 would hold kind 6 and the check
        // would fail; otherwise `toRaw` would give one kind the other's text.
        if (std::size_t(kKinds[i].kind) != i)
            return false;
    }
    return true;
}
static_assert(rowsInKindOrder());

} // namespace

QList<K8sKind> allK8sKinds()
{
    QList<K8sKind> kinds;
    for (const KindRow &row : kKinds)
        kinds.append(row.kind);
    return kinds;
}

QString toRaw(K8sKind kind)
{
    // There is no range check, so `kind` has to be one of the enumerators.
    return QLatin1StringView(kKinds[std::size_t(kind)].raw);
}

std::optional<K8sKind> k8sKindFromRaw(QStringView raw)
{
    for (const KindRow &row : kKinds) {
        // The match is exact and case-sensitive: "statefulSets" is found, "statefulsets" is not.
        if (raw == QLatin1StringView(row.raw))
            return row.kind;
    }
    return std::nullopt;
}

bool isWatched(K8sKind kind)
{
    return kKinds[std::size_t(kind)].watched;
}

std::optional<K8sResource> resourceOf(K8sKind kind)
{
    return kKinds[std::size_t(kind)].resource;
}

std::optional<K8sKind> kindOf(K8sResource resource)
{
    for (const KindRow &row : kKinds) {
        // An empty optional never equals a value, so the two metrics rows cannot match here.
        if (row.resource == resource)
            return row.kind;
    }
    return std::nullopt;
}

} // namespace obre
