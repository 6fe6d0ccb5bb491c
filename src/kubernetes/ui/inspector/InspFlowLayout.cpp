/*
 * Prefers a single line: places the items in a rectangle of the greatest widget width and returns
 * their joint bounds.
 */
#include "kubernetes/ui/inspector/InspFlowLayout.h"

#include <QRect>
#include <QWidget>

namespace obre {

QSize InspFlowLayout::sizeHint() const
{
    QRect used;
    for (const QRect &spot : place(hints(), QRect(0, 0, QWIDGETSIZE_MAX, 0), itemSpacing()))
        used |= spot;
    return used.size();
}

} // namespace obre
