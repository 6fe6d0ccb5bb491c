#include "platform/ui/DesignFont.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace obre {

QFont designFont(qreal pixels, QFont::Weight weight)
{
    QFont font;
    if (pixels == std::floor(pixels)) {
        font.setPixelSize(int(pixels));
    } else {
        // Pixel sizes are whole; a point size is not, and the screen turns it into pixels.
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        font.setPointSizeF(pixels * 72.0 / dpi);
    }
    font.setWeight(weight);
    return font;
}

} // namespace obre
