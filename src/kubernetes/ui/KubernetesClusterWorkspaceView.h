#pragma once

#include "kubernetes/models/K8sResource.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QLabel;

namespace obre {

class K8sInspectorStore;
class K8sKindPage;
class K8sWorkspaceHeader;
class K8sWorkspaceState;
class K8sWorkspaceToolbar;
class KubernetesStore;

// The screen of a Kubernetes tab: the header, the toolbar and the page of the selected kind
// (the overview, one table per kind, the port forwards, the issues), the bottom drawer and
// the command palette over it. Rows open the window's inspector with the live object.
class KubernetesClusterWorkspaceView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        KubernetesStore *store = nullptr;
        K8sInspectorStore *inspector = nullptr;
        // Shows the window's inspector panel (when hidden).
        std::function<void()> showInspector;
    };

    KubernetesClusterWorkspaceView(const QUuid &clusterId, Services services, QWidget *parent = nullptr);
    ~KubernetesClusterWorkspaceView() override;

    K8sWorkspaceState &state() const { return *m_state; }
    K8sWorkspaceHeader *header() const { return m_header; }
    K8sWorkspaceToolbar *toolbar() const { return m_toolbar; }
    // The page of a kind, made on first use; null for pages without a table.
    K8sKindPage *kindPage(K8sResource resource);
    QWidget *currentPage() const;

    // Makes the object of a row the inspected one and shows the inspector.
    void openInInspector(K8sResource resource, const QString &id);

private:
    void showSelectedPage();
    void applyFilters();
    QWidget *pageFor(K8sResource resource);

    Services m_services;
    K8sWorkspaceState *m_state;
    K8sWorkspaceHeader *m_header;
    K8sWorkspaceToolbar *m_toolbar;
    QStackedWidget *m_pages;
    QHash<K8sResource, QWidget *> m_made;
};

} // namespace obre
