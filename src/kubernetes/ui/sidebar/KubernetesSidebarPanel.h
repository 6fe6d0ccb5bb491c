#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/K8sSection.h"
#include "platform/CoalescedCall.h"

#include <QCoroTask>
#include <QPointer>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

class QTimer;

namespace obre {

class K8sClusterRow;
class K8sSectionHeaderRow;
class K8sResourceItemRow;
class K8sFlatNavRow;
class K8sConnectionDiagnostics;
class K8sSidebarSelection;
class KubernetesActionService;
class KubernetesIssueList;
class KubernetesStore;
struct KubernetesClusterRuntimeState;

// The Kubernetes section of the window's sidebar: every saved cluster with its connection
// status; the chosen cluster unfolds into its sections and resource kinds with their badges.
// A click on a cluster opens its workspace tab, a click on a kind shows that page there.
class KubernetesSidebarPanel : public QWidget {
    Q_OBJECT
public:
    // What the panel does in its window.
    struct Window {
        // Opens or focuses the cluster's workspace tab.
        std::function<void(const KubernetesClusterRecord &)> openClusterTab;
        // Shows a page of a cluster in its workspace tab.
        std::function<void(const QUuid &clusterId, K8sResource resource)> activate;
        std::function<std::optional<QUuid>()> selectedTabId;
        // Opens the new-session sheet, where a kubeconfig can be imported.
        std::function<void()> addSession;
    };
    struct Services {
        KubernetesStore *store = nullptr;
        K8sSidebarSelection *selection = nullptr;
        KubernetesActionService *actions = nullptr; // none: clusters are not deleted here
        KubernetesIssueList *issues = nullptr;
        K8sConnectionDiagnostics *diagnostics = nullptr;
        Window window;
    };

    explicit KubernetesSidebarPanel(Services services, QWidget *parent = nullptr);

    static QColor clusterStatusColor(const KubernetesClusterRuntimeState *state);
    void selectClusterRoot(const KubernetesClusterRecord &cluster);
    void navigate(K8sResource resource, const QUuid &clusterId);
    void toggleSection(K8sSection section, bool isExpanded);
    // Through the action service: confirmed, gated on PROD, audited.
    void deleteCluster(const KubernetesClusterRecord &cluster);
    qsizetype badgeCount(K8sResource resource, const QUuid &clusterId) const;
    QColor badgeColor(K8sResource resource, const QUuid &clusterId) const;

private:
    void rebuild();
    void dropTreeRows();
    void scheduleRebuild();
    void repaintRows();
    void clusterRemoved();
    void addClusterBlock(QVBoxLayout *layout, const KubernetesClusterRecord &cluster, bool isLast);
    static QCoro::Task<> runDelete(QPointer<KubernetesSidebarPanel> self, KubernetesActionService &actions,
                                   QUuid clusterId);

    Services m_services;
    QWidget *m_content = nullptr;
    CoalescedCall m_rebuild{nullptr, [this] { rebuild(); }};
    QTimer *m_repaintQuiet = nullptr; // running: the rows repainted less than a quarter second ago
    bool m_repaintPending = false;
    // Rows outlive a rebuild, so that a chevron turns and the pointer's tint carries on: taken
    // out of the old content, put into the new one by the block that shows them again, deleted
    // if none does.
    QHash<QUuid, K8sClusterRow *> m_keptClusterRows;
    QHash<int, K8sSectionHeaderRow *> m_keptHeaderRows; // of the tree's cluster, by section
    QHash<int, K8sResourceItemRow *> m_keptItemRows;   // of the tree's cluster, by resource
    QHash<int, K8sFlatNavRow *> m_keptFlatRows;        // of the tree's cluster, by resource
    std::optional<QUuid> m_treeClusterId;
    // The section a click has just opened or folded: its rows come down or fold up as the tree is
    // built again, instead of appearing or going at once.
    std::optional<K8sSection> m_opening;
    std::optional<K8sSection> m_folding;
};

} // namespace obre
