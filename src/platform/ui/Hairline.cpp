#include "platform/ui/Hairline.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace obre {

namespace {

// The rule's height in points and its colour drawn at that height.
std::pair<qreal, QColor> hairline(const QColor &color, qreal devicePixelRatio)
{
    const qreal height = std::max(0.5, 1.0 / std::max(devicePixelRatio, 1.0));
    QColor drawn = color;
    drawn.setAlphaF(float(color.alphaF() * 0.5 / height));
    return {height, drawn};
}

} // namespace

void paintBottomHairline(QPainter &painter, const QRectF &rect, const QColor &color, qreal devicePixelRatio)
{
    const auto [height, drawn] = hairline(color, devicePixelRatio);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - height, rect.width(), height), drawn);
}

void paintTopHairline(QPainter &painter, const QRectF &rect, const QColor &color, qreal devicePixelRatio)
{
    const auto [height, drawn] = hairline(color, devicePixelRatio);
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), height), drawn);
}

} // namespace obre
