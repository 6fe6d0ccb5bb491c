#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace obre {

// A rule half a point high along the bottom of `rect`. Where half a point is less than a device
// pixel it is drawn one device pixel high with its colour's strength scaled down to match, so it
// reads as thin as it should without being smeared over two pixels or dropped.
void paintBottomHairline(QPainter &painter, const QRectF &rect, const QColor &color, qreal devicePixelRatio);
// The same rule along the top of `rect`.
void paintTopHairline(QPainter &painter, const QRectF &rect, const QColor &color, qreal devicePixelRatio);
// The same rule, half a point wide, along the left edge of `rect`.
void paintLeftHairline(QPainter &painter, const QRectF &rect, const QColor &color, qreal devicePixelRatio);
// The same rule along the right edge of `rect`, inside it.
void paintRightHairline(QPainter &painter, const QRectF &rect, const QColor &color, qreal devicePixelRatio);
// An outline half a point wide just inside `rect`, its corners rounded by `cornerRadius`, thinned
// the same way where half a point is less than a device pixel.
void paintHairlineOutline(QPainter &painter, const QRectF &rect, const QColor &color, qreal cornerRadius,
                          qreal devicePixelRatio);

} // namespace obre
