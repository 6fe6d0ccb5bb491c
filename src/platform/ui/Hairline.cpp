#include "platform/ui/Hairline.h"

#include <QPainter>

#include <algorithm>

namespace obre {

void paintBottomHairline(QPainter &painter, const QRectF &rect, const QColor &color, qreal devicePixelRatio)
{
    const qreal height = std::max(0.5, 1.0 / std::max(devicePixelRatio, 1.0));
    QColor drawn = color;
    drawn.setAlphaF(float(color.alphaF() * 0.5 / height));
    painter.fillRect(QRectF(rect.left(), rect.bottom() - height, rect.width(), height), drawn);
}

} // namespace obre
