#include "kubernetes/workspace/WorkspaceRules.h"
#include "kubernetes/models/NamespaceChoice.h"

#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/KubernetesStore.h"

namespace obre {

QHash<QString, qint64> namespacePodCounts(const KubernetesClusterRuntimeState &state)
{
    QHash<QString, qint64> counts;
    const auto &pods = state.list<kube::Pod>();
    for (const kube::Pod &pod : pods)
        ++counts[kube::namespaceOrDefault(pod.metadata)];
    counts.insert(kube::everyNamespace, pods.size());
    return counts;
}

K8sResource selectedResource(const std::optional<KubernetesNavigationSelection> &navigation, const QUuid &clusterId)
{
    if (navigation && navigation->clusterId == clusterId)
        return navigation->resource;
    return K8sResource::overview;
}

bool namespaceMatches(const QString &selectedNamespace, const QString &objectNamespace)
{
    return kube::isEveryNamespace(selectedNamespace) || selectedNamespace == objectNamespace;
}

bool matchesSearch(const QString &name, const QString &search)
{
    if (search.isEmpty())
        return true;
    // Qt compares case-insensitively by folding each character's case.
    return name.contains(search, Qt::CaseInsensitive);
}

bool rowPasses(K8sFilterRule rule, const K8sRow &row, const QString &selectedNamespace, const QString &search)
{
    switch (rule) {
    case K8sFilterRule::namespaceAndSearch:
        return namespaceMatches(selectedNamespace, row.namespaceName) && matchesSearch(row.name, search);
    case K8sFilterRule::searchOnly:
        return matchesSearch(row.name, search);
    case K8sFilterRule::events:
        return namespaceMatches(selectedNamespace, row.namespaceName);
    case K8sFilterRule::serviceSearch:
        return namespaceMatches(selectedNamespace, row.namespaceName)
            && (matchesSearch(row.name, search)
                || (!row.searchAlias.isEmpty() && matchesSearch(row.searchAlias, search)));
    }
    return false;
}

K8sCountRule countRule(K8sResource resource)
{
    using R = K8sResource;
    switch (resource) {
    case R::overview:
    case R::applications:
    case R::helmCharts:
    case R::crdDefinitions:
        return K8sCountRule::none;
    case R::priorityClasses:
    case R::runtimeClasses:
    case R::mutatingWebhooks:
    case R::validatingWebhooks:
    case R::ingressClasses:
    case R::pvs:
    case R::storageClasses:
    case R::nodes:
    case R::namespaces:
    case R::clusterRoles:
    case R::clusterRoleBindings:
    case R::events:
        return K8sCountRule::all;
    case R::portForwards:
        return K8sCountRule::portForwards;
    case R::issues:
        return K8sCountRule::issues;
    default: {
        // A cluster-scoped kind is counted whole.
        const K8sKindDescriptor *kind = K8sKindRegistry::shared().find(resource);
        return kind && !kind->api.namespaced ? K8sCountRule::all : K8sCountRule::inNamespace;
    }
    }
}

qsizetype resourceCount(K8sResource resource, const K8sCountInputs &inputs)
{
    switch (countRule(resource)) {
    case K8sCountRule::none:
        return 0;
    case K8sCountRule::portForwards:
        return inputs.portForwards;
    case K8sCountRule::issues:
        return inputs.issues;
    case K8sCountRule::all:
        return inputs.objects ? inputs.objects(resource, std::nullopt) : 0;
    case K8sCountRule::inNamespace:
        if (!inputs.objects)
            return 0;
        if (kube::isEveryNamespace(inputs.selectedNamespace))
            return inputs.objects(resource, std::nullopt);
        return inputs.objects(resource, inputs.selectedNamespace);
    }
    return 0;
}

} // namespace obre
