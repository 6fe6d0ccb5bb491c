/*
 * Tallies a cluster's object lists into figures per namespace and binding counts per service
 * account. Both public functions only read the state they are given and fill a local hash that
 * they return. Entries appear on first increment or write, so a namespace where nothing was
 * counted is absent from the result rather than present with zeros.
 */
#include "kubernetes/workspace/NamespaceCounts.h"

#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/WorkloadHealth.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"

namespace obre {

namespace {

template<class T>
void countInto(QHash<QString, NamespaceOperationalCounts> &counts, const KubernetesClusterRuntimeState &state,
               qint64 NamespaceOperationalCounts::*field)
{
    for (const T &object : state.list<T>())
        ++(counts[kube::namespaceOrDefault(object.metadata)].*field);
}

// Only a failing workload touches the hash, so a namespace that holds nothing but healthy stateful
// sets gets no entry from here.
template<class T>
void countUnhealthy(QHash<QString, NamespaceOperationalCounts> &counts, const KubernetesClusterRuntimeState &state)
{
    for (const T &workload : state.list<T>())
        if (!kube::isHealthy(workload))
            ++counts[kube::namespaceOrDefault(workload.metadata)].unhealthyWorkloads;
}

// Kubernetes allows no slash in either name, so two different pairs cannot produce the same key.
QString accountKey(const QString &namespaceName, const QString &name)
{
    return namespaceName + u'/' + name;
}

} // namespace

QHash<QString, NamespaceOperationalCounts> namespaceOperationalCounts(const KubernetesClusterRuntimeState &state)
{
    QHash<QString, NamespaceOperationalCounts> counts;
    for (const kube::Pod &pod : state.list<kube::Pod>()) {
        // The reference holds only until the next insertion into the hash, so nothing else may be
        // added to counts while it is in use.
        NamespaceOperationalCounts &inNamespace = counts[kube::namespaceOrDefault(pod.metadata)];
        ++inNamespace.pods;
        // A pod that meets both conditions adds one, not two. Pods add to the same figure as their
        // workloads: an unhealthy deployment with two crash-looping pods gives 3.
        if (pod.isCrashLooping() || pod.wasOOMKilled())
            ++inNamespace.unhealthyWorkloads;
    }
    countInto<kube::Deployment>(counts, state, &NamespaceOperationalCounts::deployments);
    countInto<kube::NetworkPolicy>(counts, state, &NamespaceOperationalCounts::networkPolicies);
    countInto<kube::LimitRange>(counts, state, &NamespaceOperationalCounts::limitRanges);
    countInto<kube::HorizontalPodAutoscaler>(counts, state, &NamespaceOperationalCounts::hpas);
    countInto<kube::PodDisruptionBudget>(counts, state, &NamespaceOperationalCounts::pdbs);
    for (const kube::Deployment &deployment : state.list<kube::Deployment>()) {
        // A deployment that asks for no replica (scaled to 0, or no count) counts here too.
        const kube::ReplicaCounts replicas = kube::replicaCounts(deployment);
        if (replicas.desired <= 0 || !replicas.isHealthy())
            ++counts[kube::namespaceOrDefault(deployment.metadata)].unhealthyWorkloads;
    }
    countUnhealthy<kube::StatefulSet>(counts, state);
    countUnhealthy<kube::DaemonSet>(counts, state);
    for (const kube::ResourceQuota &quota : state.list<kube::ResourceQuota>()) {
        // Any quota gives its namespace a figure, 0 when it limits no tracked dimension.
        const double pressure = quota.pressureFraction().value_or(0.0);
        // The optional is empty until the namespace's first quota, then keeps the maximum:
        // fractions 0.4, 0.9 and 0.7 leave 0.9.
        auto &highest = counts[kube::namespaceOrDefault(quota.metadata)].quotaPressurePercent;
        highest = std::max(highest.value_or(0.0), pressure);
    }
    return counts;
}

QHash<QString, qint64> serviceAccountBindingCounts(const KubernetesClusterRuntimeState &state)
{
    QHash<QString, qint64> counts;
    const auto isAccount = [](const kube::RBACSubject &subject) {
        // A subject without a kind compares as an empty string and is not counted.
        return subject.kind.value_or(QString()) == u"ServiceAccount";
    };
    for (const kube::RoleBinding &binding : state.list<kube::RoleBinding>()) {
        if (!binding.subjects)
            continue;
        // In a binding of namespace "team", a subject "ci" without a namespace counts under
        // "team/ci"; one without a name counts under "team/".
        for (const kube::RBACSubject &subject : *binding.subjects)
            if (isAccount(subject))
                ++counts[accountKey(subject.namespaceName.value_or(kube::namespaceOrDefault(binding.metadata)),
                                    subject.name.value_or(QString()))];
    }
    for (const kube::ClusterRoleBinding &binding : state.list<kube::ClusterRoleBinding>()) {
        if (!binding.subjects)
            continue;
        // A cluster role binding has no namespace of its own to fall back on, so an incomplete
        // subject is skipped here.
        for (const kube::RBACSubject &subject : *binding.subjects)
            if (isAccount(subject) && subject.namespaceName && subject.name)
                ++counts[accountKey(*subject.namespaceName, *subject.name)];
    }
    return counts;
}

} // namespace obre
