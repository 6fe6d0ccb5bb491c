/*
 * Paints thin lines for the widgets of this folder. hairline() turns a colour and a pixel ratio
 * into a thickness and an adjusted colour, and the painting functions differ only in where they
 * put that thickness, keeping it inside the given rectangle.
 */
#include "platform/ui/Hairline.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <utility>

namespace obre {

namespace {

// The rule's height in points and its colour drawn at that height.
std::pair<qreal, QColor> hairline(const QColor &color, qreal devicePixelRatio)
{
    // Ratios below 1 count as 1, so the thickness stays between 0.5 and 1. At ratio 1 it is 1 with
    // half the colour's alpha; at 1.5 it is about 0.67 with three quarters; from 2 up it is 0.5
    // with the alpha unchanged.
    const qreal height = std::max(0.5, 1.0 / std::max(devicePixelRatio, 1.0));
    QColor drawn = color;
    drawn.setAlphaF(float(color.alphaF() * 0.5 / height));
    return {height, drawn};
}

} // namespace

void paintBottomHairline(QPainter &painter, const QRectF &rect, const QColor &color, qreal devicePixelRatio)
{
    const auto [height, drawn] = hairline(color, devicePixelRatio);
    // QRectF's bottom() is top plus height, without QRect's one-pixel offset, so taking off the
    // height puts the rule exactly on the edge.
    painter.fillRect(QRectF(rect.left(), rect.bottom() - height, rect.width(), height), drawn);
}

void paintTopHairline(QPainter &painter, const QRectF &rect, const QColor &color, qreal devicePixelRatio)
{
    const auto [height, drawn] = hairline(color, devicePixelRatio);
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), height), drawn);
}

void paintLeftHairline(QPainter &painter, const QRectF &rect, const QColor &color, qreal devicePixelRatio)
{
    const auto [width, drawn] = hairline(color, devicePixelRatio);
    painter.fillRect(QRectF(rect.left(), rect.top(), width, rect.height()), drawn);
}

void paintRightHairline(QPainter &painter, const QRectF &rect, const QColor &color, qreal devicePixelRatio)
{
    const auto [width, drawn] = hairline(color, devicePixelRatio);
    painter.fillRect(QRectF(rect.right() - width, rect.top(), width, rect.height()), drawn);
}

void paintHairlineOutline(QPainter &painter, const QRectF &rect, const QColor &color, qreal cornerRadius,
                          qreal devicePixelRatio)
{
    const auto [width, drawn] = hairline(color, devicePixelRatio);
    // Unlike the fillRect() calls above, this changes the pen, brush and render hint, so the
    // caller's state is put back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(drawn, width));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path: inset by half its width, the line covers whole device pixels.
    const qreal inset = width / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    painter.restore();
}

} // namespace obre
