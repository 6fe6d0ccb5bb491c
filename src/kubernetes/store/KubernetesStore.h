#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/K8sResource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// The resource selected in a cluster workspace's navigation.
struct KubernetesNavigationSelection {
    QUuid clusterId;
    K8sResource resource = K8sResource::overview;

    bool operator==(const KubernetesNavigationSelection &) const = default;
};

// A Kubernetes view's request for a YAML editor tab.
struct K8sYAMLTabRequest {
    QUuid clusterId;
    QString clusterName;
    QString path;
    QString resourceKind;
    QString resourceName;
    QString namespace_;
    bool isCreate = false;
    std::optional<QString> templateText;
    std::optional<QString> initialText;

    bool operator==(const K8sYAMLTabRequest &) const = default;
};

// The saved clusters and the live state of the connected ones. UI thread only.
class KubernetesStore : public QObject {
    Q_OBJECT
public:
    static KubernetesStore &shared();

    explicit KubernetesStore(QObject *parent = nullptr);

    const QList<KubernetesClusterRecord> &clusters() const { return m_clusters; }
    void setClusters(const QList<KubernetesClusterRecord> &clusters);

    const std::optional<KubernetesNavigationSelection> &navSelection() const { return m_navSelection; }
    void setNavSelection(const std::optional<KubernetesNavigationSelection> &selection);

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    const std::optional<K8sYAMLTabRequest> &pendingYAMLTabRequest() const { return m_pendingYAMLTabRequest; }
    void setPendingYAMLTabRequest(const std::optional<K8sYAMLTabRequest> &request);

    // The cluster workspace's bottom drawer, and the kubeconfig import sheet over the window.
    bool isDrawerOpen() const { return m_isDrawerOpen; }
    void setDrawerOpen(bool open);
    bool showImportSheet() const { return m_showImportSheet; }
    void setShowImportSheet(bool show);

signals:
    void clustersChanged();
    void navSelectionChanged();
    void searchTextChanged();
    void pendingYAMLTabRequestChanged();
    void isDrawerOpenChanged();
    void showImportSheetChanged();

private:
    QList<KubernetesClusterRecord> m_clusters;
    std::optional<KubernetesNavigationSelection> m_navSelection;
    QString m_searchText;
    std::optional<K8sYAMLTabRequest> m_pendingYAMLTabRequest;
    bool m_isDrawerOpen = false;
    bool m_showImportSheet = false;
};

} // namespace obre
