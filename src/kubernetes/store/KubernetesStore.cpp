#include "kubernetes/store/KubernetesStore.h"

namespace obre {

KubernetesStore &KubernetesStore::shared()
{
    static KubernetesStore *const store = new KubernetesStore;
    return *store;
}

KubernetesStore::KubernetesStore(QObject *parent)
    : QObject(parent)
{
}

void KubernetesStore::setClusters(const QList<KubernetesClusterRecord> &clusters)
{
    m_clusters = clusters;
    emit clustersChanged();
}

void KubernetesStore::setNavSelection(const std::optional<KubernetesNavigationSelection> &selection)
{
    m_navSelection = selection;
    emit navSelectionChanged();
}

void KubernetesStore::setSearchText(const QString &text)
{
    m_searchText = text;
    emit searchTextChanged();
}

void KubernetesStore::setDrawerOpen(bool open)
{
    if (m_isDrawerOpen == open)
        return;
    m_isDrawerOpen = open;
    emit isDrawerOpenChanged();
}

void KubernetesStore::setShowImportSheet(bool show)
{
    if (m_showImportSheet == show)
        return;
    m_showImportSheet = show;
    emit showImportSheetChanged();
}

void KubernetesStore::setPendingYAMLTabRequest(const std::optional<K8sYAMLTabRequest> &request)
{
    m_pendingYAMLTabRequest = request;
    emit pendingYAMLTabRequestChanged();
}

} // namespace obre
