/*
 * Maps a cluster's connection status to one of four visual states and draws that state as a small
 * dot, in a widget or through static paint calls for other painters. Three animations serve as
 * clocks: one loops while connecting, one lets the pulse die down afterwards and one carries the
 * colour from the old state to the new. Their ticks only ask for a repaint; paintEvent then reads
 * the current values and passes them to paint. State changes go through applyState, which starts
 * and stops the clocks.
 */
#include "kubernetes/ui/ClusterStatusDot.h"

#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"

#include <QEasingCurve>
#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace obre {

// Folds six kinds into four states: unreachable and unauthorized both count as disconnected, while
// missing metrics read as unknown and not as a failure. The return after the switch covers a value
// outside the enum.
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
    return clusterConnectionLabel(state);
}

ClusterStatusDot::ClusterStatusDot(QWidget *parent)
    : QWidget(parent)
    , m_pulse(makePulseClock(this))
    , m_settle(new QVariantAnimation(this))
    , m_change(new QVariantAnimation(this))
{
    setFixedSize(12, 12);
    // Leaving the pulse, or a change of state, settles in 0.22 s.
    for (QVariantAnimation *animation : {m_settle, m_change}) {
        animation->setDuration(settleMs);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // Only the end is fixed here; applyState sets the start to wherever the pulse had got to.
    m_settle->setEndValue(0.0);
    m_change->setStartValue(0.0);
    m_change->setEndValue(1.0);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Comes last because applyState uses all three animations. It also sets the first tooltip and
    // accessible name.
    applyState(ClusterConnectionVisualState::unknown, false);
}

ClusterStatusDot::ClusterStatusDot(ClusterConnectionVisualState state, const QString &tooltipOverride, QWidget *parent)
    : ClusterStatusDot(parent)
{
    // Stored before applyState, which reads it for the tooltip. The delegated constructor has
    // already applied the unknown state, and this second call replaces it without a colour
    // transition.
    m_tooltipOverride = tooltipOverride;
    applyState(state, false);
}

// The clock comes back stopped, so the caller must start it. Its own curve stays linear, since
// easing here as well as in pulseAt would bend the motion twice.
QVariantAnimation *ClusterStatusDot::makePulseClock(QObject *parent)
{
    // Out in 0.85 s and back in 0.85 s, each way eased (by `pulseAt`), for as long as it connects.
    auto *clock = new QVariantAnimation(parent);
    clock->setStartValue(0.0);
    clock->setEndValue(1.0);
    clock->setDuration(2 * pulseMs);
    clock->setLoopCount(-1);
    return clock;
}

double ClusterStatusDot::pulseAt(double progress)
{
    // Folds the round trip into a single way: 0.25 gives 0.5, 0.5 gives 1 and 0.75 gives 0.5
    // again. The clamp below holds a progress outside 0 to 1 at rest.
    const double way = progress < 0.5 ? progress * 2 : 2 - progress * 2;
    return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(std::clamp(way, 0.0, 1.0));
}

void ClusterStatusDot::setState(ClusterConnectionVisualState state)
{
    applyState(state, true);
}

void ClusterStatusDot::applyState(ClusterConnectionVisualState state, bool animated)
{
    // Runs before m_state is overwritten, because m_from needs the state being left. Setting the
    // same state again starts no transition. The stop is needed since start() does nothing on an
    // animation that is already running.
    if (animated && state != m_state) {
        m_from = m_state;
        m_change->stop();
        m_change->start();
    }
    m_state = state;
    if (state == ClusterConnectionVisualState::connecting) {
        m_settle->stop();
        // A repeated connecting state leaves a running pulse alone, so the dot does not jump back
        // to rest.
        if (m_pulse->state() != QAbstractAnimation::Running)
            m_pulse->start();
    } else if (m_pulse->state() == QAbstractAnimation::Running) {
        // Read before the stop, since pulse() no longer sees the clock once it has stopped. If the
        // pulse stood at 0.6, the dot settles from 0.6 to 0 instead of snapping to its rest size.
        const double at = pulse();
        m_pulse->stop();
        if (animated && at > 0) {
            m_settle->setStartValue(at);
            m_settle->start();
        }
    }
    setToolTip(m_tooltipOverride.isEmpty() ? label(state) : m_tooltipOverride);
    setAccessibleName(clusterConnectionAccessibilityText(state));
    update();
}

void ClusterStatusDot::setTooltipOverride(const QString &text)
{
    m_tooltipOverride = text;
    setToolTip(m_tooltipOverride.isEmpty() ? label(m_state) : m_tooltipOverride);
}

bool ClusterStatusDot::isPulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

// The clock's value is raw progress and goes through pulseAt, while the settling value is already
// a pulse, eased by its own animation.
double ClusterStatusDot::pulse() const
{
    if (isPulsing())
        return pulseAt(m_pulse->currentValue().toDouble());
    if (m_settle->state() == QAbstractAnimation::Running)
        return m_settle->currentValue().toDouble();
    return 0.0;
}

void ClusterStatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    std::optional<ClusterDotChange> change;
    if (m_change->state() == QAbstractAnimation::Running)
        change = ClusterDotChange{m_from, m_change->currentValue().toDouble()};
    paint(painter, QRectF(rect()).center(), m_state, pulse(), change);
}

void ClusterStatusDot::paint(QPainter &painter, QPointF centre, ClusterConnectionVisualState state, double pulse,
                             const std::optional<ClusterDotChange> &change)
{
    QColor fill = color(state);
    if (change) {
        // The dot's colour goes over from the old state's to the new one's; the glow is the new
        // state's at once.
        const QColor from = color(change->leaving);
        const double t = std::clamp(change->progress, 0.0, 1.0);
        // Mixes one channel linearly and rounds it: from 200 to 100 at 0.25 gives 175.
        const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
        fill = QColor(mix(from.red(), fill.red()), mix(from.green(), fill.green()), mix(from.blue(), fill.blue()));
    }
    paintDot(painter, centre, state == ClusterConnectionVisualState::healthy, fill, pulse);
}

void ClusterStatusDot::paint(QPainter &painter, QPointF centre, ClusterConnectionVisualState state, double pulse)
{
    paintDot(painter, centre, state == ClusterConnectionVisualState::healthy, color(state), pulse);
}

void ClusterStatusDot::paintDot(QPainter &painter, QPointF centre, bool glows, const QColor &fill, double pulse)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (glows) {
        // A 9-point glow at 22 %, softened over 2 points at its edge.
        QColor glow = k8sstyle::healthy;
        glow.setAlphaF(0.22f);
        QColor edge = glow;
        edge.setAlphaF(0);
        QRadialGradient soft(centre, 4.5 + 2);
        soft.setColorAt(0, glow);
        // Full strength holds up to 3.5 / 6.5, about 0.54 of the radius, which is 4.5 less half
        // the soft edge; from there it fades to clear at 6.5.
        soft.setColorAt(4.5 / 6.5 - 2.0 / 6.5 / 2, glow);
        soft.setColorAt(1, edge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(soft);
        painter.drawEllipse(centre, 4.5 + 2, 4.5 + 2);
    }
    // Pulsing: up to 1.25 times larger and 0.65 opaque, and back.
    const double radius = 3.0 * (1.0 + 0.25 * pulse);
    // Multiplies the opacity already on the painter, so a caller's own fading still counts, and
    // restore() puts it back. At a pulse of 1 the radius is 3.75 and the factor 0.65.
    painter.setOpacity(painter.opacity() * (1.0 - 0.35 * pulse));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(255, 255, 255, 38), 0.5));
    // Takes off half the 0.5 pen width, so the outline's outer edge lands on the radius: 3.0 at
    // rest, with the ellipse itself at 2.75.
    painter.drawEllipse(centre, radius - 0.25, radius - 0.25);
    painter.restore();
}

} // namespace obre

#include "moc_ClusterStatusDot.cpp"
