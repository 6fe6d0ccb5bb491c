#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace obre {

// The points of a trend line of `buckets` in a box of the given size: evenly spread across
// it, the largest bucket (at least 1) on the top edge, zero on the bottom edge.
QList<QPointF> sparklinePoints(const QList<int> &buckets, qreal width = 60, qreal height = 18);
// The area under the line at 18 % and the line at 90 % of `tint`, 1.2 points wide.
void paintSparkline(QPainter &p, const QRectF &box, const QList<int> &buckets, const QColor &tint);

} // namespace obre
