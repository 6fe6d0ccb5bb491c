/*
 * Draws the outline clockwise from the top left as if at the origin, then shifts it to the
 * rectangle's corner.
 */
#include "platform/ui/ChromeTabShape.h"

#include <algorithm>

namespace obre {

QPainterPath chromeTabShape(const QRectF &r, qreal topRadius, qreal earRadius)
{
    const qreal w = r.width();
    const qreal h = r.height();
    // For 100 by 20 with both radii 15, both become 10.
    const qreal t = std::min({topRadius, w / 2, h / 2});
    const qreal e = std::min({earRadius, w / 4, h / 2});
    QPainterPath path;
    path.moveTo(t, 0);
    path.lineTo(w - t, 0);
    path.quadTo(w, 0, w, t);
    path.lineTo(w, h - e);
    path.quadTo(w, h, w - e, h);
    path.lineTo(e, h);
    path.quadTo(0, h, 0, h - e);
    path.lineTo(0, t);
    path.quadTo(0, 0, t, 0);
    path.closeSubpath();
    return path.translated(r.topLeft());
}

} // namespace obre
