#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace obre {

// Where a popup opens for an anchor (screen coordinates): centred below it, `gap` away, above
// it when there is no room below, and moved inside the screen's available area.
QPoint popupPosition(const QRect &anchor, const QSize &popup, const QRect &screen, int gap = 4);

// The same for a widget's popup: the anchor's frame and the available area of its screen.
QPoint popupPositionBelow(const QWidget &anchor, const QSize &popup, int gap = 4);

} // namespace obre
