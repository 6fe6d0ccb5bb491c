#pragma once

#include "kubernetes/ui/inspector/InspectorContent.h"
#include "kubernetes/workspace/K8sInspectorStore.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace obre {

class InspectorPanel;
class K8sInspectorRegistry;
class KubernetesActionService;
class KubernetesStore;

// An inspector panel of its own for a kind the registry does not draw (made by a library
// above the inspector kit): the widget, and how it shows an inspected object of its kind.
struct K8sHookedInspector {
    QWidget *widget = nullptr;
    // Shows the object, or the same one again after a change; false when it cannot be shown.
    std::function<bool(const K8sInspectedObject &)> show;
};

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
        // The panel of its own of a kind, made the first time an object of the kind is
        // inspected and kept for the next; none for kinds the registry draws.
        std::function<std::optional<K8sHookedInspector>(K8sResource, QWidget *parent)> panelOf;
    };

    K8sInspectorPane(const QUuid &clusterId, Services services, QWidget *parent = nullptr);

    // The panel of the inspected object; null while the pane has nothing to show.
    InspectorPanel *panel() const { return m_panel; }
    // The panel of its own shown for the inspected object; null when there is none.
    QWidget *hookedPanel() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void inspectedChanged();
    void reload(bool sameObject);
    bool showHooked(const K8sInspectedObject &object);
    void hideHooked(std::optional<K8sResource> except = std::nullopt);
    QList<kube::KubeEvent> events(const InspEventsQuery &query) const;

    QUuid m_clusterId;
    Services m_services;
    InspectorPanel *m_panel = nullptr;
    std::map<K8sResource, K8sHookedInspector> m_hooked;
    // The events last drawn, to redraw only when they change.
    QStringList m_eventsShown;
};

} // namespace obre
