/*
 * Works out a popup's top-left corner from plain rectangles; the widget version only gathers them
 * in global coordinates and hands them on.
 */
#include "platform/ui/PopupPlacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace obre {

QPoint popupPosition(const QRect &anchor, const QSize &popup, const QRect &screen, int gap)
{
    int x = anchor.center().x() - popup.width() / 2;
    int y = anchor.bottom() + 1 + gap;
    // QRect::bottom() is the last row inside, hence the + 1. On a screen of rows 0 to 999, an
    // anchor at rows 950 to 969 with gap 4 and a popup 100 high gives y = 974, which would end at
    // 1074, so y becomes 846.
    if (y + popup.height() > screen.bottom() + 1 && anchor.top() - gap - popup.height() >= screen.top())
        y = anchor.top() - gap - popup.height();
    // std::clamp needs low <= high, so the upper bound is raised to the left edge; a popup wider
    // than the screen then starts there.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - popup.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - popup.height()));
    return {x, y};
}

QPoint popupPositionBelow(const QWidget &anchor, const QSize &popup, int gap)
{
    const QRect frame(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    const QScreen *shown = anchor.screen();
    const QRect area =
        shown ? shown->availableGeometry() : QRect(frame.center() - QPoint(2000, 2000), QSize(4000, 4000));
    return popupPosition(frame, popup, area, gap);
}

} // namespace obre
