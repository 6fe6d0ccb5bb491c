/*
 * Shows the inspected object of one cluster and hides itself when there is none. Signals from the
 * inspector, the store and the metrics lead to `reload`, which first offers the object to a hooked
 * widget and otherwise builds the content through the kind's descriptor and hands it to a single
 * `InspectorPanel`. Clicked actions come back through the panel's `run` source, and their result
 * ends in the notice line. The panel's `events` source notes what it delivered in `m_eventsShown`,
 * so that later event changes can be compared with what is on screen.
 */
#include "kubernetes/ui/inspector/K8sInspectorPane.h"

#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/metrics/PrometheusEngine.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/workspace/ConfigMapInspectorState.h"
#include "kubernetes/workspace/K8sInspectorStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace obre {

namespace {

// What of the events a redraw would change.
QStringList eventsKey(const QList<kube::KubeEvent> &events)
{
    // Kubernetes gives an object a new resource version whenever it is written, so an event that
    // merely repeats keeps its id but changes its key. The order of the events counts too.
    QStringList key;
    for (const kube::KubeEvent &event : events)
        key << event.id() + u'/' + (event.metadata ? event.metadata->resourceVersion.value_or(QString()) : QString());
    return key;
}

// Whether any button of the header asks a change of the cluster; a read-only inspector has
// nothing to say about the connection.
bool offersChanges(const InspHeader &header)
{
    const auto changes = [](const InspectorAction &action) {
        return bool(action.change) || action.role == InspectorActionRole::destructive;
    };
    // Menu entries can be empty, so each is tested before it is read.
    return std::ranges::any_of(header.actions, changes) || std::ranges::any_of(header.tiles, changes) ||
        std::ranges::any_of(header.menu, [&](const auto &entry) { return entry && changes(*entry); });
}

} // namespace

K8sInspectorPane::K8sInspectorPane(const QUuid &clusterId, Services services, QWidget *parent)
    : QWidget(parent)
    , m_clusterId(clusterId)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("K8sInspectorPane"));
    if (!m_services.registry)
        m_services.registry = &K8sInspectorRegistry::builtIn();
    auto *layout = new QVBoxLayout(this);
    // A hairline on the left divides it from the pages.
    layout->setContentsMargins(1, 0, 0, 0);
    setVisible(false);
    // Without a store or an inspector nothing is connected and the pane stays hidden; the slots
    // below rely on this and use both pointers unchecked.
    if (!m_services.store || !m_services.inspector)
        return;
    // Another selection starts afresh and drops the last action error, while a change within the
    // same object redraws with the open sections and scroll position kept.
    connect(m_services.inspector, &K8sInspectorStore::inspectedChanged, this, &K8sInspectorPane::inspectedChanged);
    connect(m_services.inspector, &K8sInspectorStore::objectChanged, this, [this] { reload(true); });
    connect(m_services.store, &KubernetesStore::kindRowsChanged, this,
            [this](const QUuid &clusterId, K8sResource kind) {
                if (clusterId != m_clusterId || !m_panel)
                    return;
                const auto &inspected = m_services.inspector->inspected();
                const K8sInspectorDescriptor *descriptor =
                    inspected ? m_services.registry->find(inspected->resource) : nullptr;
                const void *object = m_services.inspector->objectPointer();
                if (!descriptor || !object)
                    return;
                // Content that reads the cluster's lists may depend on any other kind, so each
                // such change redraws it. Events are left to the finer comparison below.
                if (descriptor->readsClusterLists && kind != K8sResource::events) {
                    reload(true);
                    return;
                }
                if (kind != K8sResource::events)
                    return;
                // Only a change of the listed events redraws.
                QStringList shown;
                // The content is built here just to find its event queries. Their keys are
                // gathered in block order and compared with those noted at the last drawing.
                for (const InspBlock &block : descriptor->content(object, context()).blocks)
                    if (const auto *query = std::get_if<InspEventsQuery>(&block))
                        shown << eventsKey(events(*query));
                if (shown != m_eventsShown)
                    reload(true);
            });
    // A node lists the pods scheduled on it.
    connect(m_services.store, &KubernetesStore::kindRowsChanged, this,
            [this](const QUuid &clusterId, K8sResource kind) {
                if (clusterId == m_clusterId && kind == K8sResource::pods)
                    reloadIf({K8sResource::nodes});
            });
    // A change of connection refreshes the notice alone; the content is not built again.
    connect(m_services.store, &KubernetesStore::clusterStateChanged, this, [this](const QUuid &clusterId) {
        if (clusterId == m_clusterId && m_panel)
            showNotice();
    });
    if (m_services.metrics) {
        ClusterMetrics &figures = m_services.metrics->cluster(m_clusterId);
        connect(&figures, &ClusterMetrics::podMetricsChanged, this,
                [this] { reloadIf({K8sResource::pods, K8sResource::nodes, K8sResource::applications}); });
        connect(&figures, &ClusterMetrics::nodeMetricsChanged, this, [this] { reloadIf({K8sResource::nodes}); });
    }
    if (m_services.prometheus)
        connect(m_services.prometheus, &PrometheusEngine::clusterChanged, this, [this](const QUuid &clusterId) {
            if (clusterId == m_clusterId)
                reloadIf({K8sResource::nodes});
        });
    // Queued: the panel itself remembers the key it shows first while it is being drawn.
    if (m_services.configMapKeys)
        connect(m_services.configMapKeys, &ConfigMapInspectorState::selectedKeysChanged, this,
                [this] { reloadIf({K8sResource::configMaps}); }, Qt::QueuedConnection);
    // Picks up an object that was already being inspected before the pane was made, for which no
    // signal would come.
    inspectedChanged();
}

void K8sInspectorPane::inspectedChanged()
{
    // The error belongs to the object it happened on, so it goes before `reload` writes the notice
    // for the next one.
    m_actionError.clear();
    reload(false);
}

// Redraws if the panel is up and shows one of `kinds` from this cluster. While a hooked widget is
// shown `m_panel` is null, so these signals pass it by.
void K8sInspectorPane::reloadIf(std::initializer_list<K8sResource> kinds)
{
    const auto &inspected = m_services.inspector->inspected();
    if (m_panel && inspected && inspected->clusterId == m_clusterId &&
        std::find(kinds.begin(), kinds.end(), inspected->resource) != kinds.end())
        reload(true);
}

K8sInspectorContext K8sInspectorPane::context() const
{
    K8sInspectorContext context;
    context.clusterId = m_clusterId;
    context.openYaml = m_services.openYaml;
    context.openDrawer = m_services.openDrawer;
    context.runInTerminal = m_services.runInTerminal;
    context.openShell = m_services.openShell;
    context.openDebugShell = m_services.openDebugShell;
    context.copyText = m_services.copyText ? m_services.copyText : [](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
    };
    context.kubectl.kubeconfig = KubeconfigSnapshot::filePath(m_clusterId);
    // When the cluster is not among the store's records, the kubectl context name is left unset.
    for (const KubernetesClusterRecord &record : m_services.store->clusters())
        if (record.id == m_clusterId)
            context.kubectl.context = record.contextName;
    // Handlers built from this context may run much later, so this one holds the inspector weakly
    // and copies the cluster id instead of capturing the pane.
    context.inspect = [inspector = QPointer(m_services.inspector), clusterId = m_clusterId](K8sResource resource,
                                                                                           const QString &id) {
        if (inspector)
            inspector->inspect({clusterId, resource, id});
    };
    context.store = m_services.store;
    context.metrics = m_services.metrics;
    context.prometheus = m_services.prometheus;
    context.portForwards = m_services.portForwards;
    context.host = const_cast<K8sInspectorPane *>(this);
    context.state = &m_services.store->state(m_clusterId);
    context.navigator = m_services.navigator ? m_services.navigator() : nullptr;
    context.configMapKeys = m_services.configMapKeys;
    context.editorHosts = m_services.editorHosts;
    // Points into the pane itself, so what is stored there outlasts a redraw, until `reload` meets
    // another kind and clears it.
    context.panelState = const_cast<QVariantHash *>(&m_panelState);
    // The redraw waits for the event loop, because the code asking for it may belong to the very
    // panel that would be rebuilt. By then the pane or the panel can be gone, so both are tested.
    context.redraw = [self = QPointer(const_cast<K8sInspectorPane *>(this))] {
        QTimer::singleShot(0, self, [self] {
            if (self && self->m_panel)
                self->reload(true);
        });
    };
    return context;
}

void K8sInspectorPane::actionFinished(const K8sActionResult &result)
{
    // A declined confirmation is the user's own answer, not an error.
    if (!result && result.error().kind != K8sActionError::Kind::notConfirmed)
        m_actionError = result.error().description();
    else
        m_actionError.clear();
    showNotice();
}

void K8sInspectorPane::showNotice()
{
    if (!m_panel)
        return;
    // One line serves three cases in order of weight: an action's error, then the missing
    // connection if the content offers changes, then empty text, which hides the line.
    if (!m_actionError.isEmpty())
        m_panel->setNotice(m_actionError);
    else if (m_offersChanges &&
             !(m_services.client ? m_services.client(m_clusterId) : m_services.store->apiClient(m_clusterId)))
        m_panel->setNotice(tr("Not connected to this cluster: its objects cannot be changed."));
    else
        m_panel->setNotice(QString());
}

void K8sInspectorPane::reload(bool sameObject)
{
    const auto &inspected = m_services.inspector->inspected();
    // A kind with a hooked inspector ends here even if that inspector has nothing to show; the
    // code below serves the other kinds.
    if (inspected && inspected->clusterId == m_clusterId && showHooked(*inspected))
        return;
    hideHooked();
    // An object of another cluster counts as none and leaves the descriptor null, so the clean-up
    // further down does not clear a selection that belongs elsewhere.
    const K8sInspectorDescriptor *descriptor =
        inspected && inspected->clusterId == m_clusterId ? m_services.registry->find(inspected->resource) : nullptr;
    const void *object = descriptor ? m_services.inspector->objectPointer() : nullptr;
    if (!object) {
        // Later: its close button may be what cleared the inspector.
        if (m_panel)
            m_panel->deleteLater();
        // Set to null at once, although the widget lives until the event loop deletes it: the
        // other methods take a non-null `m_panel` to mean that a panel is in use.
        m_panel = nullptr;
        // Inspecting another object clears the inspector first: a panel made again at once is
        // the same panel turned to the next object, and keeps what it kept.
        QTimer::singleShot(0, this, [this] {
            if (!m_panel)
                m_panelKind.reset();
        });
        m_eventsShown.clear();
        setVisible(false);
        // An object the cluster no longer lists is no longer inspected: the column shows its
        // empty state rather than a blank pane. (A hooked inspector finds its own object again.)
        if (descriptor)
            QTimer::singleShot(0, m_services.inspector, [inspector = QPointer(m_services.inspector)] {
                // Tested again because another object may have been selected before the timer
                // fired.
                if (inspector && inspector->inspected() && !inspector->objectPointer())
                    inspector->clear();
            });
        return;
    }
    if (!m_panel) {
        InspectorPanel::Sources sources;
        sources.events = [this](const InspEventsQuery &query) {
            const QList<kube::KubeEvent> found = events(query);
            // Appended, since one content can hold several queries; `reload` empties the list
            // before each drawing.
            m_eventsShown << eventsKey(found);
            return found;
        };
        sources.run = [this](const InspectorAction &action) {
            // The result may arrive after the pane has been destroyed, so the callback holds it
            // weakly.
            QPointer<K8sInspectorPane> self(this);
            const bool ran = runInspectorAction(action, m_services.actions, [self](const K8sActionResult &result) {
                if (self)
                    self->actionFinished(result);
            });
            // The message appears just for a clickable action that asks for a cluster change and
            // was not run. Other actions that did not run stay silent.
            if (!ran && action.change && action.acceptsClicks()) {
                m_actionError = tr("Changes are unavailable here.");
                showNotice();
            }
        };
        m_panel = new InspectorPanel(std::move(sources), this);
        connect(m_panel, &InspectorPanel::closeRequested, this, [this] {
            if (m_services.close)
                m_services.close();
            else
                m_services.inspector->clear();
        });
        layout()->addWidget(m_panel);
        // A new panel has no open sections or scroll position to keep, whatever the caller passed.
        sameObject = false;
    }
    // Going from one pod to another keeps the state, going from a pod to a node clears it. With no
    // kind remembered the comparison is unequal as well. This must precede building the content,
    // which can read the state through the context.
    if (m_panelKind != descriptor->resource)
        m_panelState.clear();
    m_panelKind = descriptor->resource;
    const K8sInspectorContext made = context();
    // Emptied before `show` fills it again through the `events` source; leftover keys would make
    // every later comparison of events differ.
    m_eventsShown.clear();
    const InspectorContent content = descriptor->content(object, made);
    m_offersChanges = offersChanges(content.header);
    // Passes the same `now` the content was built with, so that both work from one moment.
    m_panel->show(content, sameObject, made.now);
    showNotice();
    setVisible(true);
}

// Returns whether a hooked inspector is in charge of this kind, not whether it is visible.
bool K8sInspectorPane::showHooked(const K8sInspectedObject &object)
{
    auto hooked = m_hooked.find(object.resource);
    if (hooked == m_hooked.end()) {
        // Made at first need and then kept for the pane's lifetime. A refusal is not remembered,
        // so `panelOf` is asked again at the next reload.
        std::optional<K8sHookedInspector> made =
            m_services.panelOf ? m_services.panelOf(object.resource, this) : std::nullopt;
        if (!made || !made->widget)
            return false;
        layout()->addWidget(made->widget);
        hooked = m_hooked.emplace(object.resource, std::move(*made)).first;
    }
    // The panel and a hooked widget never share the pane. Forgetting the kind also makes the next
    // panel start with cleared state.
    if (m_panel) {
        m_panel->deleteLater();
        m_panel = nullptr;
        m_panelKind.reset();
        m_eventsShown.clear();
    }
    hideHooked(object.resource);
    // If `show` is unset or returns false, the widget and the whole pane are hidden together.
    const bool shown = hooked->second.show && hooked->second.show(object);
    hooked->second.widget->setVisible(shown);
    setVisible(shown);
    return true;
}

void K8sInspectorPane::hideHooked(std::optional<K8sResource> except)
{
    // Without an exception `except` is empty and differs from each resource, so all the hooked
    // widgets are hidden.
    for (const auto &[resource, hooked] : m_hooked)
        if (resource != except)
            hooked.widget->hide();
}

QWidget *K8sInspectorPane::hookedPanel() const
{
    // `isVisibleTo` asks whether the widget would show along with the pane, so the answer also
    // holds while the window is off screen.
    for (const auto &[resource, hooked] : m_hooked)
        if (hooked.widget->isVisibleTo(this))
            return hooked.widget;
    return nullptr;
}

void K8sInspectorPane::paintEvent(QPaintEvent *)
{
    // Fills the one-pixel column that the layout's left margin keeps free; without that margin the
    // child widgets would cover it.
    QPainter(this).fillRect(QRect(0, 0, 1, height()), InspStyle::border);
}

QList<kube::KubeEvent> K8sInspectorPane::events(const InspEventsQuery &query) const
{
    return inspectorEvents(m_services.store->state(m_clusterId).list<kube::KubeEvent>(), query);
}

} // namespace obre

#include "moc_K8sInspectorPane.cpp"
