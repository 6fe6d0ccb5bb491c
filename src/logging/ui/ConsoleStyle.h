#pragma once

#include "console/LogMessage.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace obre::ConsoleStyle {

// The console's background behind header, bars and list.
inline const QColor consoleBg = QColor::fromRgbF(0.09f, 0.09f, 0.12f);

QColor categoryColor(LogCategory category);
QColor messageColor(LogCategory category);
// Transparent for the categories without a tint.
QColor rowBackground(LogCategory category);
QString rowIconName(LogCategory category);

// The system font at a size in the window's units, optionally bold or of another weight.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor &color, double opacity = 1.0);

} // namespace obre::ConsoleStyle
