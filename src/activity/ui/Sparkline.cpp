#include "activity/ui/Sparkline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace obre {

QList<QPointF> sparklinePoints(const QList<int> &buckets, qreal width, qreal height)
{
    QList<QPointF> points;
    if (buckets.isEmpty())
        return points;
    const qreal scale = std::max(1, *std::max_element(buckets.begin(), buckets.end()));
    const qreal step = buckets.size() >= 2 ? width / qreal(buckets.size() - 1) : width;
    for (qsizetype i = 0; i < buckets.size(); ++i)
        points << QPointF(qreal(i) * step, height - qreal(buckets[i]) / scale * height);
    return points;
}

void paintSparkline(QPainter &p, const QRectF &box, const QList<int> &buckets, const QColor &tint)
{
    const QList<QPointF> points = sparklinePoints(buckets, box.width(), box.height());
    if (points.isEmpty())
        return;
    p.save();
    p.translate(box.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath area(QPointF(points.first().x(), box.height()));
    QPainterPath line(points.first());
    for (const QPointF &point : points) {
        area.lineTo(point);
        if (&point != &points.first())
            line.lineTo(point);
    }
    area.lineTo(points.last().x(), box.height());
    area.closeSubpath();
    QColor fill = tint;
    fill.setAlphaF(0.18f);
    p.fillPath(area, fill);
    QColor stroke = tint;
    stroke.setAlphaF(0.9f);
    p.strokePath(line, QPen(stroke, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.restore();
}

} // namespace obre
