#include "kubernetes/ui/inspector/InspFlowLayout.h"

#include <QRect>
#include <QWidget>

namespace obre {

QSize InspFlowLayout::sizeHint() const
{
    QRect used;
    for (const QRect &place : place(hints(), QRect(0, 0, QWIDGETSIZE_MAX, 0), itemSpacing()))
        used |= place;
    return used.size();
}

} // namespace obre
