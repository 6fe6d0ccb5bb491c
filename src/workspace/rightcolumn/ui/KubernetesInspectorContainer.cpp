/*
 * Shows the inspector for the resource selected in one cluster, or a hint while there is none. The
 * shared inspector store drives it: its change signal runs update(), which builds the inspector on
 * first need and then only switches between the two pages. Closing goes through the store as well.
 */
#include "workspace/rightcolumn/ui/KubernetesInspectorContainer.h"

#include "kubernetes/workspace/K8sInspectorStore.h"
#include "platform/ui/Symbols.h"
#include "workspace/rightcolumn/ui/InspectorEscapeMonitor.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Equal stretches above and below keep the logo and text in the vertical middle.
QWidget *emptyState(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(u"InspectorEmptyState"_s);
    auto *column = new QVBoxLayout(view);
    column->setSpacing(10);
    column->addStretch(1);
    auto *logo = new QLabel(view);
    QPixmap pixmap = Symbols::kubernetesLogo(24, view->devicePixelRatioF());
    logo->setPixmap(pixmap);
    logo->setAlignment(Qt::AlignCenter);
    // A label has no opacity of its own, so an effect fades the logo.
    auto *fade = new QGraphicsOpacityEffect(logo);
    fade->setOpacity(0.4);
    logo->setGraphicsEffect(fade);
    column->addWidget(logo);
    auto *text = new QLabel(u"Select a resource\nto inspect"_s, view);
    QFont font = text->font();
    font.setPixelSize(11);
    text->setFont(font);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(u"color: #A0A0A0;"_s);
    column->addWidget(text);
    column->addStretch(1);
    return view;
}

} // namespace

KubernetesInspectorContainer::KubernetesInspectorContainer(std::optional<QUuid> clusterId, Services services,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_clusterId(clusterId)
    , m_services(std::move(services))
    , m_stack(new QStackedLayout(this))
    , m_empty(emptyState(this))
{
    setObjectName(u"KubernetesInspectorContainer"_s);
    // A plain QWidget subclass paints a style sheet background only with this attribute. The
    // selector by object name keeps the color from the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#KubernetesInspectorContainer { background: #191A1B; }"_s);
    m_stack->addWidget(m_empty);
    m_escape = new InspectorEscapeMonitor(this, [this] { closeInspector(); });
    connect(m_services.inspector, &K8sInspectorStore::inspectedChanged, this, &KubernetesInspectorContainer::update);
    // The signal reports later changes only; a resource selected before construction is picked up
    // here.
    update();
}

bool KubernetesInspectorContainer::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

void KubernetesInspectorContainer::closeInspector()
{
    m_services.inspector->clear();
    // The callback is optional, whereas the store is used unchecked and must exist.
    if (m_services.hideColumn)
        m_services.hideColumn();
}

// Hides QWidget::update(), so an unqualified call in this class chooses the page and schedules no
// repaint.
void KubernetesInspectorContainer::update()
{
    const auto &inspected = m_services.inspector->inspected();
    // Without a cluster id this is false and the hint stays.
    const bool ofThisCluster = m_clusterId && inspected && inspected->clusterId == *m_clusterId;
    // Built once and kept while other clusters are inspected. If the factory returns null, the
    // hint stays and the next change tries again.
    if (ofThisCluster && !m_inspector && m_services.makeInspector) {
        m_inspector = m_services.makeInspector(*m_clusterId, this, [this] { closeInspector(); });
        if (m_inspector)
            m_stack->addWidget(m_inspector);
    }
    m_stack->setCurrentWidget(ofThisCluster && m_inspector ? m_inspector.data() : m_empty);
}

} // namespace obre
#include "moc_KubernetesInspectorContainer.cpp"
