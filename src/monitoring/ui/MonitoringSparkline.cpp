/*
 * Turns a list of percentages into an open line and strokes it, either with a caller's painter or
 * in a small widget. monitoringSparklinePath() does the geometry, paintMonitoringSparkline() adds
 * the pen and the 0 to 100 scale, and the view's paintEvent() hands its stored values to the
 * latter. The view copies the values out of the points at construction, and with fewer than two it
 * hides itself at zero size.
 */
#include "monitoring/ui/MonitoringSparkline.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace obre {

QPainterPath monitoringSparklinePath(const QRectF &rect, const QList<double> &values, double low, double high)
{
    QPainterPath path;
    const qsizetype n = values.size();
    // Two values are needed because step divides by n - 1; the negated tests also turn away a NaN
    // size.
    if (n < 2 || !(rect.width() > 0) || !(rect.height() > 0))
        return path;
    // The floor keeps the division below finite when low equals high.
    const double span = std::max(high - low, 0.0001);
    const double step = rect.width() / double(n - 1);
    for (qsizetype i = 0; i < n; ++i) {
        const double clamped = std::min(std::max(values[i], low), high);
        // y grows downwards, so heights are taken off the bottom: in a rect 20 high with its
        // bottom at 20, 75 of 0 to 100 lands at 20 - 15 = 5.
        const QPointF point(rect.left() + double(i) * step, rect.bottom() - (clamped - low) / span * rect.height());
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    return path;
}

void paintMonitoringSparkline(QPainter &painter, const QRectF &box, const QList<double> &values, const QColor &tint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tint, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The stroke's half-width stays inside the box.
    painter.drawPath(monitoringSparklinePath(box.adjusted(0.7, 0.7, -0.7, -0.7), values, 0, 100));
    painter.restore();
}

MonitoringSparklineView::MonitoringSparklineView(const QList<MetricPoint> &points, const QColor &tint, double height,
                                                 bool showsBaseline, QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_height(height)
    , m_showsBaseline(showsBaseline)
{
    for (const MetricPoint &point : points)
        m_values.append(point.second);
    if (m_values.size() < 2) {
        hide();
        setFixedSize(0, 0);
        return;
    }
    setFixedHeight(int(std::ceil(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MonitoringSparklineView::sizeHint() const
{
    return m_values.size() < 2 ? QSize(0, 0) : QSize(92, int(std::ceil(m_height)));
}

void MonitoringSparklineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_showsBaseline)
        painter.fillRect(QRectF(0, height() - 1, width(), 1), QColor(MonitoringColors::hairline));
    paintMonitoringSparkline(painter, QRectF(rect()), m_values, m_tint);
}

} // namespace obre

#include "moc_MonitoringSparkline.cpp"
