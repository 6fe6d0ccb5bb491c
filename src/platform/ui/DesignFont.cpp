/*
 * Converts between design sizes and font sizes: whole sizes are stored as pixels, fractional ones
 * as points computed from the primary screen's resolution, or 96 dots per inch without a screen.
 */
#include "platform/ui/DesignFont.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace obre {

namespace {
qreal designDotsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// Pixel sizes are whole; a point size is not, and the screen turns it into pixels.
qreal pointsFor(qreal pixels)
{
    return pixels * 72.0 / designDotsPerInch();
}
} // namespace

void setDesignSize(QFont &font, qreal pixels)
{
    if (pixels == std::floor(pixels)) {
        font.setPixelSize(int(pixels));
    } else {
        // At 96 dots per inch, 11.5 becomes 8.625 points.
        font.setPointSizeF(pointsFor(pixels));
    }
}

qreal designSize(const QFont &font)
{
    // Qt reports a pixel size of -1 for a font sized in points, which then needs converting back.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * designDotsPerInch() / 72.0;
}

QString designFontSizeValue(qreal pixels)
{
    if (pixels == std::floor(pixels))
        return QString::number(int(pixels)) + QStringLiteral("px");
    return QString::number(pointsFor(pixels), 'g', 6) + QStringLiteral("pt");
}

QFont designFont(qreal pixels, QFont::Weight weight)
{
    QFont font;
    setDesignSize(font, pixels);
    font.setWeight(weight);
    return font;
}

} // namespace obre
