#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/NamespaceChoice.h"
#include "kubernetes/models/K8sResource.h"
#include "kubernetes/workspace/K8sPodScope.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

class KubernetesStore;
struct KubernetesClusterRuntimeState;

// What one workspace shows: its cluster, the selected page, the namespace selection and
// the filter text. Both filters are the workspace's own; the window's workspace view ties them
// to the window's pane state (the store keeps the cluster's active namespace).
class K8sWorkspaceState : public QObject {
    Q_OBJECT
public:
    K8sWorkspaceState(KubernetesStore &store, const QUuid &clusterId, QObject *parent = nullptr);

    KubernetesStore &store() const { return m_store; }
    const QUuid &clusterId() const { return m_clusterId; }
    std::optional<KubernetesClusterRecord> record() const;
    const KubernetesClusterRuntimeState &clusterState() const;

    K8sResource selectedResource() const;
    // Shows a page of this cluster (through the store's navigation).
    void select(K8sResource resource);

    const QString &selectedNamespace() const { return m_namespace; }
    void setSelectedNamespace(const QString &namespaceName);
    const QString &filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    // Every namespace and the cluster's namespaces, sorted.
    QStringList namespaceChoices() const;
    // The pods a "View Pods" entry chose for the pods page; cleared when another page is
    // selected.
    const std::optional<K8sPodScope> &podScope() const { return m_podScope; }
    void setPodScope(std::optional<K8sPodScope> scope);
    // The row count of a page under the namespace selection.
    qsizetype resourceCount(K8sResource resource) const;
    // The counts of the pages that are not object lists: the cluster's forwards and issues.
    std::function<qsizetype()> portForwardCount;
    std::function<qsizetype()> issueCount;

signals:
    void selectedResourceChanged();
    void namespaceChanged();
    void filterTextChanged();
    void podScopeChanged();
    // The cluster's record or its state other than the lists changed.
    void clusterChanged();

private:
    KubernetesStore &m_store;
    QUuid m_clusterId;
    QString m_namespace = kube::everyNamespace;
    QString m_filterText;
    K8sResource m_lastResource = K8sResource::overview;
    std::optional<K8sPodScope> m_podScope;
};

} // namespace obre
