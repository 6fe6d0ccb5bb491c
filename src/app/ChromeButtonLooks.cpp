/*
 * Turns a button's state into plain drawing values and keeps no state of its own. Both functions
 * start from the defaults of ChromeButtonLook and set only what differs, so a fill or border left
 * unset is not drawn.
 */
#include "app/ChromeButtonLooks.h"

namespace obre {

namespace {

const QString accent = QStringLiteral("#F59E0B");
const QString white = QStringLiteral("#FFFFFF");

} // namespace

ChromeButtonLook navControlLook(bool enabled, bool hovered)
{
    ChromeButtonLook look;
    look.symbolHex = white;
    // Disabled is tested first, so a disabled button stays at 0.18 even under the pointer.
    look.symbolOpacity = !enabled ? 0.18 : hovered ? 0.92 : 0.68;
    look.symbolSize = 13.5;
    look.boldSymbol = true;
    look.roundFill = true;
    if (enabled && hovered) {
        look.fillHex = white;
        look.fillOpacity = 0.1;
    }
    return look;
}

ChromeButtonLook utilButtonLook(const QString &icon, bool active, bool hovered)
{
    const bool plus = icon == QLatin1String("plus");
    ChromeButtonLook look;
    look.symbolSize = plus ? 16 : 15;
    look.boldSymbol = plus;
    // The accent symbol keeps the default opacity of 1. A hovered plus ends with the same look
    // whether active or not: accent symbol, fill at 0.28, border at 0.65 and scale 1.08.
    if (active || (plus && hovered)) {
        look.symbolHex = accent;
    } else {
        look.symbolHex = white;
        look.symbolOpacity = hovered ? 0.82 : 0.38;
    }
    if (active) {
        look.fillHex = accent;
        look.fillOpacity = hovered ? 0.28 : 0.14;
    } else if (hovered) {
        look.fillHex = plus ? accent : white;
        look.fillOpacity = plus ? 0.28 : 0.1;
    }
    if (plus && hovered) {
        look.borderHex = accent;
        look.borderOpacity = 0.65;
        look.scale = 1.08;
    }
    return look;
}

} // namespace obre
