#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/ui/inspector/InspectorContent.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sDrawerLayout.h"

#include "kubernetes/workspace/KubernetesActionService.h"

#include <QTimer>
#include <QVariantHash>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace obre {

class ConfigMapInspectorState;
class InspectorPanel;
class MonacoHostStore;
class K8sInspectorRegistry;
class K8sNavigator;
class KubernetesActionService;
class KubernetesMetricsEngine;
class KubernetesPortForwardManager;
class KubernetesStore;
class PrometheusEngine;
struct K8sInspectorContext;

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
        // Live usage figures and the Prometheus charts; none shown when null.
        KubernetesMetricsEngine *metrics = nullptr;
        PrometheusEngine *prometheus = nullptr;
        KubernetesPortForwardManager *portForwards = nullptr;
        // Opens the bottom drawer on a tab.
        std::function<void(K8sDrawerTab)> openDrawer;
        // Runs a program in a new terminal tab; shell buttons do nothing without it.
        std::function<void(const QString &title, const QStringList &program)> runInTerminal;
        // Opens a shell in one container of the inspected pod, as the drawer's Exec tab does.
        std::function<void(const QString &container)> openShell;
        std::function<void(const QString &kind, const QString &namespaceName, const QString &name)> openDebugShell;
        // The API client of a connected cluster, null otherwise; the store's when unset.
        std::function<KubernetesAPIClient *(const QUuid &clusterId)> client;
        // Puts a text on the clipboard; the system clipboard when unset.
        std::function<void(const QString &text)> copyText;
        // What opens the links of the inspectors (made after the pane); links do nothing without it.
        std::function<K8sNavigator *()> navigator;
        // The close control's action; it clears the inspected object when unset.
        std::function<void()> close;
        // The window's memory of the ConfigMap keys chosen; a choice redraws the ConfigMap shown.
        ConfigMapInspectorState *configMapKeys = nullptr;
        // The editors' pages (the ConfigMap preview); no preview without it.
        MonacoHostStore *editorHosts = nullptr;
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
    K8sInspectorContext context() const;
    // Redraws the shown object when it is of one of these kinds.
    void reloadIf(std::initializer_list<K8sResource> kinds);
    void actionFinished(const K8sActionResult &result);
    void showNotice();

    QUuid m_clusterId;
    Services m_services;
    InspectorPanel *m_panel = nullptr;
    std::map<K8sResource, K8sHookedInspector> m_hooked;
    // The events last drawn, to redraw only when they change.
    QStringList m_eventsShown;
    // The last action's error, until another object is shown.
    QString m_actionError;
    // The shown object's header offers a change of the cluster.
    bool m_offersChanges = false;
    // What the panel keeps from one object of its kind to the next (K8sInspectorContext).
    QVariantHash m_panelState;
    std::optional<K8sResource> m_panelKind;
};

} // namespace obre
