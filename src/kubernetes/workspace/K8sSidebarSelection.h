#pragma once

#include "kubernetes/models/K8sSection.h"
#include "kubernetes/models/NamespaceChoice.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

namespace obre {

struct KubernetesNavigationSelection;

// What the window's cluster sidebar has unfolded and the filters of its workspace tables: the one cluster whose tree shows, and the
// sections expanded (one set for every cluster's tree, so a section stays open when another
// cluster is chosen; Workloads starts expanded). One per window, kept as a child of the window's object given to of(),
// so it outlives the sidebar view that is rebuilt when the section changes.
class K8sSidebarSelection : public QObject {
    Q_OBJECT
public:
    static K8sSidebarSelection &of(QObject &window);
    using QObject::QObject;

    const std::optional<QUuid> &clusterId() const { return m_clusterId; }
    void setClusterId(const std::optional<QUuid> &clusterId);
    const QSet<K8sSection> &expandedSections() const { return m_expanded; }
    bool isExpanded(K8sSection section) const { return m_expanded.contains(section); }
    void toggleSection(K8sSection section);
    // The window's namespace filter, which every cluster's workspace shows and sets: it stays
    // when the window goes to another cluster. Every namespace at first.
    const QString &selectedNamespace() const { return m_namespace; }
    void setSelectedNamespace(const QString &namespaceName);
    // The window's filter text of the workspace tables, kept like the namespace filter.
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

signals:
    void changed();
    void namespaceChanged();
    void searchTextChanged();

private:
    std::optional<QUuid> m_clusterId;
    QSet<K8sSection> m_expanded{K8sSection::workloads};
    QString m_namespace = kube::everyNamespace;
    QString m_searchText;
};

// The "[K8sNav]" lines around a sidebar click and the "[K8sSidebarNav]" line of a click on a
// cluster; ids cut to 8 upper-case characters, "nil" for none.
QString sidebarClickLine(const QUuid &clusterId, K8sResource resource, const std::optional<QUuid> &selectedTab,
                         const std::optional<KubernetesNavigationSelection> &selection,
                         const std::optional<QUuid> &sidebarCluster);
QString sidebarAfterLine(const std::optional<QUuid> &selectedTab,
                         const std::optional<KubernetesNavigationSelection> &selection);
QString sidebarClusterClickLine(const QUuid &clicked, const std::optional<QUuid> &previous,
                                const std::optional<QUuid> &current, const std::optional<QUuid> &selectedTab,
                                bool onMainThread);

} // namespace obre
