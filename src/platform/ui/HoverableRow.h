#pragma once

#include <QColor>

class QEvent;
class QPainter;
class QRectF;

namespace obre {

// The highlight behind a list row: `activeColor` while the row is selected (hovered or not),
// the hover fill while the pointer is over it, otherwise nothing. The row's widget hands its
// events to followPointer() and paints the background first.
struct HoverableRow {
    bool isActive = false;
    QColor activeColor;
    qreal cornerRadius = 0;
    bool isHovered = false;

    // What is drawn behind the row; an invalid colour when nothing is.
    QColor fill() const;
    // A rounded rectangle of cornerRadius as large as `rect`, in fill().
    void paintBackground(QPainter &painter, const QRectF &rect) const;
    // Entering the row sets isHovered, leaving clears it (at once, no fade); true when it changed.
    bool followPointer(const QEvent *event);
};

} // namespace obre
