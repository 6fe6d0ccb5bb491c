/*
 * Holds one workspace's namespace, filter text and pod scope, and reads the rest from the store on
 * demand. The selected page is not stored here as truth: `select` writes it to the store's
 * navigation, and the store's signal brings it back to be compared with the last page seen.
 * Setters store the value before they emit, so a listener that reads the state back gets the new
 * one.
 */
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"

#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/WorkspaceRules.h"

namespace obre {

K8sWorkspaceState::K8sWorkspaceState(KubernetesStore &store, const QUuid &clusterId, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clusterId(clusterId)
{
    // Seeds the comparison below, so a first navigation signal that leaves the page as it is emits
    // nothing.
    m_lastResource = selectedResource();
    connect(&store, &KubernetesStore::navSelectionChanged, this, [this] {
        const K8sResource now = selectedResource();
        if (now == m_lastResource)
            return;
        m_lastResource = now;
        // The scope goes before the page signal, so listeners to that signal never see a scope
        // left from the pods page. A scope set just before a move to pods survives, since this
        // branch is skipped.
        if (now != K8sResource::pods)
            setPodScope(std::nullopt);
        emit selectedResourceChanged();
    });
    connect(&store, &KubernetesStore::clustersChanged, this, &K8sWorkspaceState::clusterChanged);
    // These two signals carry a cluster id and are filtered by it; `clustersChanged` above is
    // passed on whichever cluster it concerns.
    for (auto signal : {&KubernetesStore::clusterStateChanged, &KubernetesStore::clusterStateRemoved})
        connect(&store, signal, this, [this](const QUuid &id) {
            if (id == m_clusterId)
                emit clusterChanged();
        });
}

std::optional<KubernetesClusterRecord> K8sWorkspaceState::record() const
{
    for (const KubernetesClusterRecord &record : m_store.clusters())
        if (record.id == m_clusterId)
            return record;
    return std::nullopt;
}

const KubernetesClusterRuntimeState &K8sWorkspaceState::clusterState() const
{
    return m_store.state(m_clusterId);
}

K8sResource K8sWorkspaceState::selectedResource() const
{
    // The page a cluster was left on comes back through the selection when its tab is shown.
    const std::optional<KubernetesNavigationSelection> &selection = m_store.navSelection();
    // A selection for another cluster reads as the overview here, so leaving a pods page for
    // another cluster also clears the pod scope.
    return selection && selection->clusterId == m_clusterId ? selection->resource : K8sResource::overview;
}

void K8sWorkspaceState::select(K8sResource resource)
{
    m_store.setNavSelection(KubernetesNavigationSelection{m_clusterId, resource});
}

void K8sWorkspaceState::setSelectedNamespace(const QString &namespaceName)
{
    if (m_namespace == namespaceName)
        return;
    m_namespace = namespaceName;
    emit namespaceChanged();
}

void K8sWorkspaceState::setPodScope(std::optional<K8sPodScope> scope)
{
    // Scopes are not compared: only none over none is silent, and setting an equal scope again
    // still emits.
    if (!m_podScope && !scope)
        return;
    m_podScope = std::move(scope);
    emit podScopeChanged();
}

void K8sWorkspaceState::setFilterText(const QString &text)
{
    if (m_filterText == text)
        return;
    m_filterText = text;
    emit filterTextChanged();
}

QStringList K8sWorkspaceState::namespaceChoices() const
{
    return m_store.namespaceNames(m_clusterId);
}

qsizetype K8sWorkspaceState::resourceCount(K8sResource resource) const
{
    K8sCountInputs inputs;
    inputs.selectedNamespace = m_namespace;
    const KubernetesClusterRuntimeState &state = clusterState();
    inputs.objects = [this, &state](K8sResource kind, const std::optional<QString> &namespaceName) -> qsizetype {
        const K8sKindTable *table = m_store.kinds().table(kind);
        // A kind with no table or no count function counts as 0.
        return table && table->count ? table->count(state, namespaceName) : 0;
    };
    // Only the figure the page's rule reads is asked for.
    const K8sCountRule rule = countRule(resource);
    // Calling an empty std::function throws, so an unset callback leaves the input at its default.
    if (rule == K8sCountRule::portForwards && portForwardCount)
        inputs.portForwards = portForwardCount();
    if (rule == K8sCountRule::issues && issueCount)
        inputs.issues = issueCount();
    // The member of the same name hides the free function, so the qualifier is needed to reach it.
    return obre::resourceCount(resource, inputs);
}

} // namespace obre

#include "moc_K8sWorkspaceState.cpp"
