/*
 * Draws a series as a line over a tinted area, spread evenly across the widget's width. The values
 * are normalised once, at construction, so painting only maps them to pixels.
 */
#include "kubernetes/ui/inspector/InspSparkline.h"

#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/PodFacts.h"

#include <QPainter>
#include <QPainterPath>

namespace obre {

InspSparkline::InspSparkline(const QList<double> &values, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_values(podfacts::normalisedSeries(values))
    , m_color(color)
{
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InspSparkline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With a single sample the step below would divide by zero.
    if (m_values.size() < 2) {
        painter.fillRect(rect(), withOpacity(m_color, 0.05));
        return;
    }
    const double w = width();
    const double h = height();
    // Five samples over a width of 60 give four steps of 15, so the last point lands on the right
    // edge.
    const double step = w / double(m_values.size() - 1);
    QPainterPath line;
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        // y grows downwards, so the value is taken off the height: 0.25 at a height of 22 lies at
        // 16.5.
        const QPointF point(double(i) * step, h - m_values.at(i) * h);
        if (i == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    // A copy is closed along the bottom edge; the line stays open, so the stroke does not run down
    // the sides.
    QPainterPath area = line;
    area.lineTo(w, h);
    area.lineTo(0, h);
    area.closeSubpath();
    painter.fillPath(area, withOpacity(m_color, 0.15));
    QPen pen(m_color, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(line, pen);
}

} // namespace obre

#include "moc_InspSparkline.cpp"
