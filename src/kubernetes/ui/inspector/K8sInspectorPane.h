#pragma once

#include "kubernetes/ui/inspector/InspectorContent.h"

#include <QUuid>
#include <QWidget>

#include <functional>

namespace obre {

class InspectorPanel;
class K8sInspectorRegistry;
class K8sInspectorStore;
class KubernetesActionService;
class KubernetesStore;

// The inspector of one cluster's workspace: the registered inspector of the inspected
// object's kind over the live object. Watch events redraw it; it hides while nothing of this
// cluster with an inspector is inspected.
class K8sInspectorPane : public QWidget {
    Q_OBJECT
public:
    struct Services {
        KubernetesStore *store = nullptr;
        K8sInspectorStore *inspector = nullptr;
        // Where destructive header actions go; without it they do nothing.
        KubernetesActionService *actions = nullptr;
        // Opens the inspected object's YAML in the bottom drawer.
        std::function<void()> openYaml;
        // The built-in inspectors when null.
        const K8sInspectorRegistry *registry = nullptr;
    };

    K8sInspectorPane(const QUuid &clusterId, Services services, QWidget *parent = nullptr);

    // The panel of the inspected object; null while the pane has nothing to show.
    InspectorPanel *panel() const { return m_panel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void inspectedChanged();
    void reload(bool sameObject);
    QList<kube::KubeEvent> events(const InspEventsQuery &query) const;

    QUuid m_clusterId;
    Services m_services;
    InspectorPanel *m_panel = nullptr;
    // The events last drawn, to redraw only when they change.
    QStringList m_eventsShown;
};

} // namespace obre
