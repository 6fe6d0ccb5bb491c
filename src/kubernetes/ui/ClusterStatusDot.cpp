#include "kubernetes/ui/ClusterStatusDot.h"

#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"

#include <QPainter>
#include <QVariantAnimation>

namespace obre {

ClusterConnectionVisualState visualState(const ClusterConnectionStatus &status)
{
    using K = ClusterConnectionStatus::Kind;
    switch (status.kind) {
    case K::connected:
        return ClusterConnectionVisualState::healthy;
    case K::connecting:
        return ClusterConnectionVisualState::connecting;
    case K::unreachable:
    case K::unauthorized:
        return ClusterConnectionVisualState::disconnected;
    case K::unknown:
    case K::metricsUnavailable:
        return ClusterConnectionVisualState::unknown;
    }
    return ClusterConnectionVisualState::unknown;
}

QColor color(ClusterConnectionVisualState state)
{
    switch (state) {
    case ClusterConnectionVisualState::healthy:
        return k8sstyle::healthy;
    case ClusterConnectionVisualState::connecting:
        return k8sstyle::warning;
    case ClusterConnectionVisualState::disconnected:
        return k8sstyle::error;
    case ClusterConnectionVisualState::unknown:
        return k8sstyle::tertiary;
    }
    return k8sstyle::tertiary;
}

QString label(ClusterConnectionVisualState state)
{
    switch (state) {
    case ClusterConnectionVisualState::healthy:
        return QStringLiteral("Connected");
    case ClusterConnectionVisualState::connecting:
        return QStringLiteral("Refreshing cluster");
    case ClusterConnectionVisualState::disconnected:
        return QStringLiteral("Connection failed");
    case ClusterConnectionVisualState::unknown:
        return QStringLiteral("Unknown state");
    }
    return {};
}

ClusterStatusDot::ClusterStatusDot(QWidget *parent)
    : QWidget(parent)
    , m_pulse(new QVariantAnimation(this))
{
    setFixedSize(12, 12);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(850);
    m_pulse->setEasingCurve(QEasingCurve::InOutQuad);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setState(ClusterConnectionVisualState::unknown);
}

void ClusterStatusDot::setState(ClusterConnectionVisualState state)
{
    m_state = state;
    if (state == ClusterConnectionVisualState::connecting)
        m_pulse->start();
    else
        m_pulse->stop();
    setToolTip(m_tooltipOverride.isEmpty() ? label(state) : m_tooltipOverride);
    setAccessibleName(QStringLiteral("Cluster status: ") + label(state));
    update();
}

void ClusterStatusDot::setTooltipOverride(const QString &text)
{
    m_tooltipOverride = text;
    setState(m_state);
}

bool ClusterStatusDot::isPulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

void ClusterStatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()).center(), m_state, isPulsing() ? m_pulse->currentValue().toDouble() : 0.0);
}

void ClusterStatusDot::paint(QPainter &painter, QPointF centre, ClusterConnectionVisualState state, double pulse)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (state == ClusterConnectionVisualState::healthy) {
        QColor glow = k8sstyle::healthy;
        glow.setAlphaF(0.22f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, 4.5, 4.5);
    }
    // Pulsing: up to 1.25 times larger and 0.65 opaque, and back.
    const double radius = 3.0 * (1.0 + 0.25 * pulse);
    painter.setOpacity(painter.opacity() * (1.0 - 0.35 * pulse));
    painter.setBrush(color(state));
    painter.setPen(QPen(QColor(255, 255, 255, 38), 0.5));
    painter.drawEllipse(centre, radius - 0.25, radius - 0.25);
    painter.restore();
}

} // namespace obre

#include "moc_ClusterStatusDot.cpp"
