/*
 * Keeps the sidebar state of a window in one object, found among the window's children, and builds
 * the log lines for sidebar clicks. The setters store the new value before they emit, so a slot
 * already reads the new state, and stay silent when nothing changes, which keeps views that both
 * set and listen from calling each other in circles. Cluster and section changes share one signal;
 * the namespace and the search text each have their own.
 */
#include "kubernetes/workspace/K8sSidebarSelection.h"

#include "kubernetes/store/KubernetesStore.h"

namespace obre {

using namespace Qt::StringLiterals;

K8sSidebarSelection &K8sSidebarSelection::of(QObject &window)
{
    // An empty name matches any child of this type. Looking no deeper than direct children keeps
    // an object held by a nested child from being taken for the window's.
    if (auto *kept = window.findChild<K8sSidebarSelection *>(QString(), Qt::FindDirectChildrenOnly))
        return *kept;
    // The window becomes the parent and deletes the object with itself, so the reference must not
    // be kept beyond the window.
    return *new K8sSidebarSelection(&window);
}

void K8sSidebarSelection::setClusterId(const std::optional<QUuid> &clusterId)
{
    if (clusterId == m_clusterId)
        return;
    m_clusterId = clusterId;
    emit changed();
}

void K8sSidebarSelection::setSelectedNamespace(const QString &namespaceName)
{
    if (namespaceName == m_namespace)
        return;
    m_namespace = namespaceName;
    emit namespaceChanged();
}

void K8sSidebarSelection::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void K8sSidebarSelection::toggleSection(K8sSection section)
{
    // remove() answers false when the section was not in the set, which is when it has to be
    // added.
    if (!m_expanded.remove(section))
        m_expanded.insert(section);
    emit changed();
}

namespace {

QString shortId(const std::optional<QUuid> &id)
{
    return id ? id->toString(QUuid::WithoutBraces).toUpper().left(8) : u"nil"_s;
}

QString selectionText(const std::optional<KubernetesNavigationSelection> &selection)
{
    return selection ? shortId(selection->clusterId) + u'/' + title(selection->resource) : u"nil"_s;
}

} // namespace

QString sidebarClickLine(const QUuid &clusterId, K8sResource resource, const std::optional<QUuid> &selectedTab,
                         const std::optional<KubernetesNavigationSelection> &selection,
                         const std::optional<QUuid> &sidebarCluster)
{
    return u"kind=k8sSidebar click clusterId=%1 resource=%2 beforeTab=%3 beforeSel=%4 sidebarSelectedClusterId=%5"_s
        .arg(shortId(clusterId), title(resource), shortId(selectedTab), selectionText(selection),
             shortId(sidebarCluster));
}

QString sidebarAfterLine(const std::optional<QUuid> &selectedTab,
                         const std::optional<KubernetesNavigationSelection> &selection)
{
    return u"kind=k8sSidebar after afterTab=%1 afterSel=%2"_s.arg(shortId(selectedTab), selectionText(selection));
}

QString sidebarClusterClickLine(const QUuid &clicked, const std::optional<QUuid> &previous,
                                const std::optional<QUuid> &current, const std::optional<QUuid> &selectedTab,
                                bool onMainThread)
{
    return u"kind=clusterRootClick clickedCluster=%1 clickedResource=- previousActiveCluster=%2 newActiveCluster=%3 "
           u"selectedTabId=%4 workspaceRefreshTriggered=true thread=%5"_s
        .arg(shortId(clicked), shortId(previous), shortId(current), shortId(selectedTab),
             onMainThread ? u"main"_s : u"bg"_s);
}

} // namespace obre

#include "moc_K8sSidebarSelection.cpp"
