#include "kubernetes/ui/inspector/K8sInspectorPane.h"

#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/workspace/K8sInspectorStore.h"

#include <QPainter>
#include <QVBoxLayout>

namespace obre {

namespace {

// What of the events a redraw would change.
QStringList eventsKey(const QList<kube::KubeEvent> &events)
{
    QStringList key;
    for (const kube::KubeEvent &event : events)
        key << event.id() + u'/' + (event.metadata ? event.metadata->resourceVersion.value_or(QString()) : QString());
    return key;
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
    if (!m_services.store || !m_services.inspector)
        return;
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
                if (descriptor->readsClusterLists && kind != K8sResource::events) {
                    reload(true);
                    return;
                }
                if (kind != K8sResource::events)
                    return;
                // Only a change of the listed events redraws.
                QStringList shown;
                K8sInspectorContext context;
                context.clusterId = m_clusterId;
                context.state = &m_services.store->state(m_clusterId);
                for (const InspBlock &block : descriptor->content(object, context).blocks)
                    if (const auto *query = std::get_if<InspEventsQuery>(&block))
                        shown << eventsKey(events(*query));
                if (shown != m_eventsShown)
                    reload(true);
            });
    inspectedChanged();
}

void K8sInspectorPane::inspectedChanged()
{
    reload(false);
}

void K8sInspectorPane::reload(bool sameObject)
{
    const auto &inspected = m_services.inspector->inspected();
    if (inspected && inspected->clusterId == m_clusterId && showHooked(*inspected))
        return;
    hideHooked();
    const K8sInspectorDescriptor *descriptor =
        inspected && inspected->clusterId == m_clusterId ? m_services.registry->find(inspected->resource) : nullptr;
    const void *object = descriptor ? m_services.inspector->objectPointer() : nullptr;
    if (!object) {
        // Later: its close button may be what cleared the inspector.
        if (m_panel)
            m_panel->deleteLater();
        m_panel = nullptr;
        m_eventsShown.clear();
        setVisible(false);
        return;
    }
    if (!m_panel) {
        InspectorPanel::Sources sources;
        sources.events = [this](const InspEventsQuery &query) {
            const QList<kube::KubeEvent> found = events(query);
            m_eventsShown << eventsKey(found);
            return found;
        };
        sources.run = [this](const InspectorAction &action) { runInspectorAction(action, m_services.actions); };
        m_panel = new InspectorPanel(std::move(sources), this);
        connect(m_panel, &InspectorPanel::closeRequested, this, [this] { m_services.inspector->clear(); });
        layout()->addWidget(m_panel);
        sameObject = false;
    }
    K8sInspectorContext context;
    context.clusterId = m_clusterId;
    context.openYaml = m_services.openYaml;
    context.state = &m_services.store->state(m_clusterId);
    m_eventsShown.clear();
    m_panel->show(descriptor->content(object, context), sameObject, context.now);
    setVisible(true);
}

bool K8sInspectorPane::showHooked(const K8sInspectedObject &object)
{
    auto hooked = m_hooked.find(object.resource);
    if (hooked == m_hooked.end()) {
        std::optional<K8sHookedInspector> made =
            m_services.panelOf ? m_services.panelOf(object.resource, this) : std::nullopt;
        if (!made || !made->widget)
            return false;
        layout()->addWidget(made->widget);
        hooked = m_hooked.emplace(object.resource, std::move(*made)).first;
    }
    if (m_panel) {
        m_panel->deleteLater();
        m_panel = nullptr;
        m_eventsShown.clear();
    }
    hideHooked(object.resource);
    const bool shown = hooked->second.show && hooked->second.show(object);
    hooked->second.widget->setVisible(shown);
    setVisible(shown);
    return true;
}

void K8sInspectorPane::hideHooked(std::optional<K8sResource> except)
{
    for (const auto &[resource, hooked] : m_hooked)
        if (resource != except)
            hooked.widget->hide();
}

QWidget *K8sInspectorPane::hookedPanel() const
{
    for (const auto &[resource, hooked] : m_hooked)
        if (hooked.widget->isVisibleTo(this))
            return hooked.widget;
    return nullptr;
}

void K8sInspectorPane::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(QRect(0, 0, 1, height()), InspStyle::border);
}

QList<kube::KubeEvent> K8sInspectorPane::events(const InspEventsQuery &query) const
{
    return inspectorEvents(m_services.store->state(m_clusterId).list<kube::KubeEvent>(), query);
}

} // namespace obre

#include "moc_K8sInspectorPane.cpp"
