/*
 * Holds a list row's hover state and paints its background; followPointer() updates the state from
 * events, and paintBackground() draws whatever colour fill() derives from it.
 */
#include "platform/ui/HoverableRow.h"

#include "platform/ui/Color.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace obre {

QColor HoverableRow::fill() const
{
    // Selection wins over hover, so a selected row whose activeColor is invalid draws nothing even
    // under the pointer.
    if (isActive)
        return activeColor;
    if (isHovered)
        return Color::hoverFill();
    return {};
}

void HoverableRow::paintBackground(QPainter &painter, const QRectF &rect) const
{
    const QColor colour = fill();
    // An invalid QColor would fill as opaque black.
    if (!colour.isValid())
        return;
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, colour);
    painter.restore();
}

bool HoverableRow::followPointer(const QEvent *event)
{
    bool hovered = isHovered;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        hovered = true;
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        hovered = false;
        break;
    default:
        break;
    }
    // A repeated enter or leave reports no change, so the caller can repaint on true alone.
    if (hovered == isHovered)
        return false;
    isHovered = hovered;
    return true;
}

} // namespace obre
