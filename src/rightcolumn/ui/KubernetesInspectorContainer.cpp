#include "rightcolumn/ui/KubernetesInspectorContainer.h"

#include "kubernetes/workspace/K8sInspectorStore.h"
#include "platform/ui/Symbols.h"
#include "rightcolumn/ui/InspectorEscapeMonitor.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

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

// The column's background laid over its content at a growing opacity.
class ColumnVeil : public QWidget {
public:
    explicit ColumnVeil(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"ClosingVeil"_s);
    }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor color(u"#191A1B"_s);
        color.setAlphaF(float(m_opacity));
        QPainter(this).fillRect(rect(), color);
    }

private:
    double m_opacity = 0;
};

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
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#KubernetesInspectorContainer { background: #191A1B; }"_s);
    m_stack->addWidget(m_empty);
    m_escape = new InspectorEscapeMonitor(this, [this] { closeInspector(); });
    connect(m_services.inspector, &K8sInspectorStore::inspectedChanged, this, &KubernetesInspectorContainer::update);
    update();
}

void KubernetesInspectorContainer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Back in view, the cluster's workspace may be there again where it was not before.
    if (!m_inspector) {
        m_retryQueued = false;
        update();
    }
}

bool KubernetesInspectorContainer::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

void KubernetesInspectorContainer::closeInspector()
{
    m_services.inspector->clear();
    if (!m_services.hideColumn || m_closing)
        return;
    if (!isVisible()) {
        m_services.hideColumn();
        return;
    }
    // The column fades out, ease-in-out, into its own background, and is hidden when the fade
    // ends. A veil over the content rather than an opacity effect: the empty state's logo
    // carries an effect of its own, and effects do not nest.
    m_closing = true;
    auto *veil = new ColumnVeil(this);
    veil->setGeometry(rect());
    veil->show();
    veil->raise();
    auto *animation = new QVariantAnimation(veil);
    animation->setDuration(closeFadeMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, veil,
            [veil](const QVariant &value) { veil->setOpacity(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this, veil] {
        m_closing = false;
        veil->deleteLater();
        m_services.hideColumn();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void KubernetesInspectorContainer::update()
{
    const auto &inspected = m_services.inspector->inspected();
    const bool ofThisCluster = m_clusterId && inspected && inspected->clusterId == *m_clusterId;
    if (ofThisCluster && !m_inspector && m_services.makeInspector) {
        m_inspector = m_services.makeInspector(*m_clusterId, this, [this] { closeInspector(); });
        if (m_inspector) {
            // The pane goes with the workspace that made it (leaving the Sessions section takes
            // the workspace away); the next workspace of the cluster is asked for another.
            connect(m_inspector, &QObject::destroyed, this, [this] {
                m_retryQueued = false;
                QMetaObject::invokeMethod(this, &KubernetesInspectorContainer::update, Qt::QueuedConnection);
            });
            m_stack->addWidget(m_inspector);
        } else if (!m_retryQueued) {
            // Coming back to a cluster's tab, the column is made in the same turn as the
            // cluster's workspace, sometimes first: ask again once the turn is over.
            m_retryQueued = true;
            QMetaObject::invokeMethod(this, &KubernetesInspectorContainer::update, Qt::QueuedConnection);
        }
    }
    m_stack->setCurrentWidget(ofThisCluster && m_inspector ? m_inspector.data() : m_empty);
}

} // namespace obre
#include "moc_KubernetesInspectorContainer.cpp"
