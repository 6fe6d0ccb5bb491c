#pragma once

#include <QFont>
#include <QWidget>

namespace obre::test {

// The size in pixels a widget's font is drawn at, fraction kept, whether it was set in pixels or points.
inline qreal drawnPixelSize(const QWidget &widget)
{
    const QFont font = widget.font();
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * widget.logicalDpiY() / 72.0;
}

} // namespace obre::test
