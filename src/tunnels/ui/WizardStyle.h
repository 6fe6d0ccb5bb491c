#pragma once

#include "platform/ui/DesignFont.h"

#include <QColor>
#include <QFont>

// The colours and fonts the tunnel views share.
namespace obre::wizardStyle {

inline const QColor systemGrey{0x8E, 0x8E, 0x93};
inline const QColor accent{0xF5, 0x9E, 0x0B};
inline const QColor backing{0x19, 0x1A, 0x1B};
inline const QColor mutedGrey{0x6E, 0x6E, 0x6E};
inline const QColor secondaryGrey{0xA0, 0xA0, 0xA0};
inline const QColor runningGreen{0x34, 0xC7, 0x59};

inline QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Sizes are points of the original design, drawn as pixels at a scale of one.
inline QFont pixelFont(int size, QFont::Weight weight = QFont::Normal)
{
    return designFont(size, weight);
}

} // namespace obre::wizardStyle
