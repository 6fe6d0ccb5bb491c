/*
 * Registers how a workload's table row leads to its pods and, for deployments and stateful sets,
 * how it fills a scale request. The registered functions receive the row's object untyped, so each
 * must stand under the resource whose objects it casts to.
 */
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/store/K8sRow.h"
#include "kubernetes/workspace/K8sRowWiring.h"

namespace obre {

namespace {

K8sRowWiring podsOf(K8sResource resource)
{
    K8sRowWiring wiring;
    wiring.viewPods = [resource](const void *object, const K8sRow &) { return podsOfWorkload(resource, object); };
    return wiring;
}

template<typename Workload>
K8sRowWiring::Maker<PendingScale> scaleOf(const QString &kind)
{
    // The kind is captured by value because the returned function is kept in the wiring and
    // outlives this call.
    return [kind](const void *object, const K8sRow &row) {
        const auto &spec = static_cast<const Workload *>(object)->spec;
        PendingScale pending;
        pending.kind = kind;
        pending.namespaceName = row.namespaceName.isEmpty() ? QStringLiteral("default") : row.namespaceName;
        pending.name = row.name;
        pending.current = spec && spec->replicas ? *spec->replicas : 0;
        return std::optional(pending);
    };
}

} // namespace

void addWorkloadRowWirings(K8sRowWirings &wirings)
{
    K8sRowWiring deployments = podsOf(K8sResource::deployments);
    deployments.scale = scaleOf<kube::Deployment>(QStringLiteral("Deployment"));
    wirings.add(K8sResource::deployments, std::move(deployments));

    K8sRowWiring statefulSets = podsOf(K8sResource::statefulSets);
    statefulSets.scale = scaleOf<kube::StatefulSet>(QStringLiteral("StatefulSet"));
    wirings.add(K8sResource::statefulSets, std::move(statefulSets));

    // These kinds get no scale function, so their wiring holds the way to the pods alone.
    for (const K8sResource resource : {K8sResource::daemonSets, K8sResource::replicaSets, K8sResource::jobs})
        wirings.add(resource, podsOf(resource));
}

} // namespace obre
