#pragma once

#include <QPainterPath>
#include <QRectF>

namespace obre {

// The outline of a tab chip: the top corners rounded by `topRadius`, the bottom ones by
// `earRadius` (each bounded by the rectangle's size).
QPainterPath chromeTabShape(const QRectF &rect, qreal topRadius, qreal earRadius);

} // namespace obre
