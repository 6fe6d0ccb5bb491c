#include "kubernetes/workspace/K8sPodScope.h"

#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"

namespace obre {

namespace {

template<class T>
K8sPodScope workloadScope(const T &workload, const QString &kind)
{
    K8sPodScope scope;
    scope.by = K8sPodScope::By::workload;
    scope.kind = kind;
    scope.name = kube::nameOrEmpty(workload.metadata);
    scope.namespaceName = kube::namespaceOrDefault(workload.metadata);
    if (workload.metadata && workload.metadata->uid)
        scope.ownerUid = *workload.metadata->uid;
    if constexpr (requires { workload.spec->selector; }) {
        if (workload.spec)
            scope.selector = workload.spec->selector;
    }
    return scope;
}

// Whether an object names an owner of this kind: by uid when both have one, else by kind
// and name (objects built without uids, the owner in the same namespace).
bool ownedBy(const std::optional<kube::ObjectMeta> &meta, const QString &kind, const QString &name,
             const QString &uid)
{
    if (!meta || !meta->ownerReferences)
        return false;
    for (const kube::OwnerReference &owner : *meta->ownerReferences) {
        if (!uid.isEmpty() && owner.uid && !owner.uid->isEmpty()) {
            if (*owner.uid == uid)
                return true;
            continue;
        }
        if (owner.kind.value_or(QString()) == kind && owner.name.value_or(QString()) == name)
            return true;
    }
    return false;
}

bool requirementHolds(const kube::LabelSelectorRequirement &requirement, const kube::Labels &labels)
{
    const QString key = requirement.key.value_or(QString());
    const QString op = requirement.operatorName.value_or(QString());
    const QStringList values = requirement.values.value_or(QStringList());
    if (op == u"In")
        return labels.contains(key) && values.contains(labels.value(key));
    if (op == u"NotIn")
        return !labels.contains(key) || !values.contains(labels.value(key));
    if (op == u"Exists")
        return labels.contains(key);
    if (op == u"DoesNotExist")
        return !labels.contains(key);
    return false;
}

} // namespace

QString K8sPodScope::title() const
{
    return by == By::node ? kind + u' ' + name : kind + u' ' + namespaceName + u'/' + name;
}

K8sPodScope podsOnNode(const QString &nodeName)
{
    return {K8sPodScope::By::node, QStringLiteral("Node"), nodeName, {}, {}, std::nullopt};
}

std::optional<K8sPodScope> podsOfWorkload(K8sResource resource, const void *object)
{
    if (!object)
        return std::nullopt;
    switch (resource) {
    case K8sResource::deployments:
        return workloadScope(*static_cast<const kube::Deployment *>(object), QStringLiteral("Deployment"));
    case K8sResource::statefulSets:
        return workloadScope(*static_cast<const kube::StatefulSet *>(object), QStringLiteral("StatefulSet"));
    case K8sResource::daemonSets:
        return workloadScope(*static_cast<const kube::DaemonSet *>(object), QStringLiteral("DaemonSet"));
    case K8sResource::replicaSets:
        return workloadScope(*static_cast<const kube::ReplicaSet *>(object), QStringLiteral("ReplicaSet"));
    case K8sResource::jobs:
        return workloadScope(*static_cast<const kube::Job *>(object), QStringLiteral("Job"));
    default:
        return std::nullopt;
    }
}

bool labelSelectorMatches(const kube::LabelSelector &selector, const kube::Labels &labels)
{
    const bool hasLabels = selector.matchLabels && !selector.matchLabels->isEmpty();
    const bool hasExpressions = selector.matchExpressions && !selector.matchExpressions->isEmpty();
    if (!hasLabels && !hasExpressions)
        return false;
    if (hasLabels)
        for (auto it = selector.matchLabels->constBegin(); it != selector.matchLabels->constEnd(); ++it)
            if (!labels.contains(it.key()) || labels.value(it.key()) != it.value())
                return false;
    if (hasExpressions)
        for (const kube::LabelSelectorRequirement &requirement : *selector.matchExpressions)
            if (!requirementHolds(requirement, labels))
                return false;
    return true;
}

QSet<QString> podIdsInScope(const KubernetesClusterRuntimeState &state, const K8sPodScope &scope)
{
    QSet<QString> ids;
    const auto &pods = state.list<kube::Pod>();
    if (scope.by == K8sPodScope::By::node) {
        for (const kube::Pod &pod : pods)
            if (pod.spec && pod.spec->nodeName && *pod.spec->nodeName == scope.name && !scope.name.isEmpty())
                ids.insert(pod.id());
        return ids;
    }
    // The owners the pods name, as (name, uid): the workload, or a deployment's replica sets.
    QList<std::pair<QString, QString>> owners;
    QString ownerKind = scope.kind;
    if (scope.kind == u"Deployment") {
        ownerKind = QStringLiteral("ReplicaSet");
        for (const kube::ReplicaSet &set : state.list<kube::ReplicaSet>())
            if (kube::namespaceOrDefault(set.metadata) == scope.namespaceName
                && ownedBy(set.metadata, scope.kind, scope.name, scope.ownerUid))
                owners.append({kube::nameOrEmpty(set.metadata), set.metadata->uid.value_or(QString())});
    } else {
        owners.append({scope.name, scope.ownerUid});
    }
    for (const kube::Pod &pod : pods) {
        if (kube::namespaceOrDefault(pod.metadata) != scope.namespaceName)
            continue;
        bool in = scope.selector && pod.metadata
            && labelSelectorMatches(*scope.selector, pod.metadata->labels.value_or(kube::Labels{}));
        for (qsizetype i = 0; !in && i < owners.size(); ++i)
            in = ownedBy(pod.metadata, ownerKind, owners.at(i).first, owners.at(i).second);
        if (in)
            ids.insert(pod.id());
    }
    return ids;
}

} // namespace obre
