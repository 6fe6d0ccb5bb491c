#pragma once

#include <QColor>

class QApplication;

namespace obre {

// The window palette: one dark look for every window, dialog, menu, popup and scrollbar.
namespace AppPalette {

inline const QColor window{0x19, 0x1A, 0x1B};
inline const QColor hairline{0x34, 0x37, 0x3F};
inline const QColor hover{0x33, 0x37, 0x3E};
inline const QColor primaryText{0xE8, 0xE8, 0xE8};
inline const QColor secondaryText{0xA0, 0xA0, 0xA0};
inline const QColor dimText{0x6E, 0x6E, 0x6E};
inline const QColor accent{0xF5, 0x9E, 0x0B};

// White at that opacity, as the chrome draws its marks.
inline QColor white(qreal opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(opacity);
    return c;
}

// Sets the Fusion style with the dark palette on the whole application.
void apply(QApplication &application);

} // namespace AppPalette
} // namespace obre
