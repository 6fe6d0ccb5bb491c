/*
 * Makes the rows and click handlers that lead from an inspector to other cluster objects. nodeLink
 * and objectLink return either a handler or an empty function, and linkRowData turns that
 * difference into a bright row or a dimmed one. Nodes are looked up in the cluster state when the
 * link is made and again at the click, while objectLink passes the name to the navigator without a
 * lookup here. nodeLinkRow prefers a NodeLink widget and falls back to the plain link row.
 */
#include "kubernetes/ui/inspector/InspLinkRow.h"

#include "kubernetes/models/Node.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/K8sNavLinks.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/workspace/K8sNavigation.h"

#include <QPointer>

namespace obre {

namespace {

InspRowData linkRowData(const QString &label, const QString &value, bool monospaced, std::function<void()> onTap,
                        InspLinkLabel labelStyle)
{
    InspRowData row;
    if (labelStyle == InspLinkLabel::property)
        row.labelColor = InspStyle::labelColor;
    row.label = label;
    row.value = value;
    row.monospaced = monospaced;
    // Has to test onTap before the move below; a moved-from function could be empty and dim a live
    // row.
    row.color = onTap ? InspStyle::accent : withOpacity(InspStyle::accent, 0.45);
    row.onTap = std::move(onTap);
    return row;
}

} // namespace

InspLinkRow::InspLinkRow(const QString &label, const QString &value, bool monospaced, std::function<void()> onTap,
                         QWidget *parent, InspLinkLabel labelStyle)
    : InspRow(linkRowData(label, value, monospaced, std::move(onTap), labelStyle), parent)
{
}

namespace insp {

InspWidgetBlock linkRow(const QString &label, const QString &value, bool monospaced, std::function<void()> onTap,
                        InspLinkLabel labelStyle)
{
    // The widget is built later, when its parent is known, so everything is captured by value.
    // onTap is copied, not moved, which lets the builder run more than once.
    return {[label, value, monospaced, onTap, labelStyle](const InspBuild &build) -> QWidget * {
        auto *row = new InspLinkRow(label, value, monospaced, onTap, build.parent, labelStyle);
        row->setObjectName(QStringLiteral("link:") + label);
        return row;
    }};
}

namespace {

// The id of the object of type T with this name (and namespace, unless empty) in the cluster.
template<class T>
std::optional<QString> liveId(const KubernetesClusterRuntimeState &state, const QString &namespaceName,
                              const QString &name)
{
    // Linear search in which the first match wins. An empty namespace matches any, which suits
    // cluster-wide objects such as nodes.
    for (const T &object : state.list<T>())
        if (kube::nameOrEmpty(object.metadata) == name &&
            (namespaceName.isEmpty() || kube::namespaceOrDefault(object.metadata) == namespaceName))
            return object.id();
    return std::nullopt;
}

template<class T>
std::function<void()> liveLink(const K8sInspectorContext &context, K8sResource resource, const QString &namespaceName,
                               const QString &name)
{
    if (name.isEmpty() || !context.store || !context.inspect)
        return {};
    // Keeps the name rather than an id: the state is searched at the click, and if the object is
    // gone by then the click does nothing.
    return [store = context.store, clusterId = context.clusterId, inspect = context.inspect, resource, namespaceName,
            name] {
        if (const auto id = liveId<T>(store->state(clusterId), namespaceName, name))
            inspect(resource, *id);
    };
}

} // namespace

bool isKnownNode(const K8sInspectorContext &context, const QString &name)
{
    if (name.isEmpty())
        return false;
    // A state given in the context wins over the store's; with neither, no node counts as known.
    const KubernetesClusterRuntimeState *state =
        context.state ? context.state : (context.store ? &context.store->state(context.clusterId) : nullptr);
    return state && liveId<kube::Node>(*state, {}, name).has_value();
}

std::function<void()> nodeLink(const K8sInspectorContext &context, const QString &name)
{
    // Being known is not enough for a link: liveLink still returns an empty function without a
    // store and an inspect callback.
    if (!isKnownNode(context, name))
        return {};
    return liveLink<kube::Node>(context, K8sResource::nodes, {}, name);
}

InspBlock nodeLinkRow(const K8sInspectorContext &context, const QString &label, const QString &name)
{
    if (!context.navigator || !context.store)
        return linkRow(label, name, false, nodeLink(context, name), InspLinkLabel::property);
    return InspWidgetBlock{[label, name, clusterId = context.clusterId, navigator = QPointer(context.navigator),
                            store = context.store](const InspBuild &build) -> QWidget * {
        // The navigator can be destroyed between making the block and building it; in that case
        // there is no widget.
        if (!navigator)
            return nullptr;
        auto *row = new InspNavRow(label, new NodeLink(name, clusterId, *navigator, *store), build.parent);
        row->setLabelColor(InspStyle::labelColor);
        row->setObjectName(QStringLiteral("link:") + label);
        return row;
    }};
}

std::function<void()> objectLink(const K8sInspectorContext &context, const QString &kind, const QString &namespaceName,
                                 const QString &name)
{
    if (name.isEmpty() || !context.navigator || !k8sref::isOwnerKind(kind))
        return {};
    return [navigator = QPointer(context.navigator), clusterId = context.clusterId, kind, namespaceName, name] {
        if (navigator)
            navigator->openOwnerReference(kind, name, namespaceName, clusterId);
    };
}

} // namespace insp

} // namespace obre
