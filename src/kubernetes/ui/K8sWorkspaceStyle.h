/*
 * Holds the colours the workspace's widgets share, as inline constants so that every file
 * including them uses the same objects, and declares the helper that turns a colour into
 * style-sheet text.
 */
#pragma once

#include <QColor>
#include <QString>

namespace obre::k8sstyle {

// The workspace's palette.
inline const QColor panel{0x19, 0x1A, 0x1B};
// In decimal this is 52, 55, 63, the colour in the css example below.
inline const QColor border{0x34, 0x37, 0x3F};
inline const QColor primary{0xE8, 0xE8, 0xE8};
inline const QColor secondary{0xA0, 0xA0, 0xA0};
inline const QColor tertiary{0x6E, 0x6E, 0x6E};
inline const QColor accent{0x3B, 0x82, 0xF6};
inline const QColor healthy{0x34, 0xC7, 0x59};
inline const QColor warning{0xF5, 0x9E, 0x0B};
inline const QColor error{0xF8, 0x71, 0x71};

// "rgba(52,55,63,0.5)" for a style sheet.
QString css(const QColor &color, double opacity = 1.0);

} // namespace obre::k8sstyle
