/*
 * Draws a 270-degree arc whose start angle a timer moves on by 30 degrees a tick, twelve ticks to
 * a turn; the show and hide events start and stop that timer.
 */
#include "platform/ui/ProgressArc.h"

#include <QPainter>

namespace obre {

ProgressArc::ProgressArc(int size, double diameter, const QColor &color, int stepMs, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_color(color)
{
    setFixedSize(size, size);
    m_timer.setInterval(stepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ProgressArc::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ProgressArc::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void ProgressArc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, 1.5, Qt::SolidLine, Qt::RoundCap));
    const double inset = (width() - m_diameter) / 2.0;
    // QPainter takes sixteenths of a degree, counted counter-clockwise, so the negated angle turns
    // the arc clockwise: at m_angle 30 it starts at -480.
    painter.drawArc(QRectF(inset, inset, m_diameter, m_diameter), -m_angle * 16, 270 * 16);
}

} // namespace obre

#include "moc_ProgressArc.cpp"
