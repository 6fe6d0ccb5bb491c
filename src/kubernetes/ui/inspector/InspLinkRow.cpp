#include "kubernetes/ui/inspector/InspLinkRow.h"

#include "kubernetes/models/Node.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/workspace/K8sNavigation.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>

namespace obre {

InspLinkRow::InspLinkRow(const QString &label, const QString &value, bool monospaced, std::function<void()> onTap,
                         QWidget *parent)
    : InspRuledRow(InspStyle::rowDivider, parent)
    , m_label(new InspText(label, inspFont(InspStyle::labelFontSize), InspStyle::labelColor, this))
    , m_onTap(std::move(onTap))
{
    QFont font = inspFont(InspStyle::valueFontSize);
    if (monospaced) {
        font.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
        font.setStyleHint(QFont::Monospace);
    }
    const QColor tint = m_onTap ? InspStyle::accent : withOpacity(InspStyle::accent, 0.45);
    m_value = new InspText(value, font, tint, this);
    setMinimumHeight(InspStyle::rowMinHeight);
    m_label->setFixedWidth(InspStyle::labelWidth);
    m_value->setElideMode(Qt::ElideMiddle);
    if (m_onTap) {
        m_value->setCursor(Qt::PointingHandCursor);
        m_value->installEventFilter(this);
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(InspStyle::sectionLeadingPadding, 6, 12, 6);
    layout->setSpacing(0);
    layout->addWidget(m_label, 0, Qt::AlignTop);
    layout->addWidget(m_value, 1, Qt::AlignTop);
}

bool InspLinkRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_value && event->type() == QEvent::MouseButtonRelease && m_onTap &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Later: the tap may show another object, which redraws this panel.
        QMetaObject::invokeMethod(this, [tap = m_onTap] { tap(); }, Qt::QueuedConnection);
        return true;
    }
    return InspRuledRow::eventFilter(watched, event);
}

namespace insp {

InspWidgetBlock linkRow(const QString &label, const QString &value, bool monospaced, std::function<void()> onTap)
{
    return {[label, value, monospaced, onTap](const InspBuild &build) -> QWidget * {
        auto *row = new InspLinkRow(label, value, monospaced, onTap, build.parent);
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
    const KubernetesClusterRuntimeState *state =
        context.state ? context.state : (context.store ? &context.store->state(context.clusterId) : nullptr);
    return state && liveId<kube::Node>(*state, {}, name).has_value();
}

std::function<void()> nodeLink(const K8sInspectorContext &context, const QString &name)
{
    if (!isKnownNode(context, name))
        return {};
    return liveLink<kube::Node>(context, K8sResource::nodes, {}, name);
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
