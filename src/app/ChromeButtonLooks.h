#pragma once

#include <QString>

namespace obre {

// How one of the chrome's small icon buttons is drawn, as plain values: the symbol's colour
// and size, the fill behind it (a circle or a rounded square), its border and its scale.
struct ChromeButtonLook {
    QString symbolHex;
    double symbolOpacity = 1;
    double symbolSize = 15;
    bool boldSymbol = false;
    QString fillHex; // empty: no fill
    double fillOpacity = 0;
    bool roundFill = false;
    QString borderHex; // empty: no border
    double borderOpacity = 0;
    double scale = 1;

    bool operator==(const ChromeButtonLook &) const = default;
};

// The toolbar's round back, forward and reload buttons: brighter under the pointer, dim
// while disabled, on a faint circle only while hovered and usable.
ChromeButtonLook navControlLook(bool enabled, bool hovered);

// The section header's square buttons. "plus" stands out: bold, accent under the pointer,
// bordered and enlarged; `active` tints any button in the accent.
ChromeButtonLook utilButtonLook(const QString &icon, bool active, bool hovered);

} // namespace obre
