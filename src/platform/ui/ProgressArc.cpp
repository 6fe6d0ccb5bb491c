#include "platform/ui/ProgressArc.h"

#include <QPainter>
#include <QTimer>

namespace obre {

ProgressArc::ProgressArc(int size, double diameter, const QColor &color, int stepMs, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_color(color)
{
    setFixedSize(size, size);
    auto *timer = new QTimer(this);
    timer->setInterval(stepMs);
    connect(timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    timer->start();
}

void ProgressArc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, 1.5, Qt::SolidLine, Qt::RoundCap));
    const double inset = (width() - m_diameter) / 2.0;
    painter.drawArc(QRectF(inset, inset, m_diameter, m_diameter), -m_angle * 16, 270 * 16);
}

} // namespace obre

#include "moc_ProgressArc.cpp"
