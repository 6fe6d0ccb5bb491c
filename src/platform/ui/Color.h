#pragma once

#include <QColor>
#include <QStringView>

namespace obre::Color {

// An opaque sRGB colour from a stored hexadecimal text such as "#4A90D9": the text is
// trimmed of non-alphanumerics at both ends and read as one number (optional "0x"), whose
// low 24 bits give red, green and blue. No short form and no alpha; black without digits.
QColor fromHex(QStringView hex);

// The window's palette, shared by its views.
const QColor &appBackground();   // full-window and page backgrounds
const QColor &panelBackground(); // panel and inspector backgrounds (the same value, kept apart)
const QColor &appBorder();       // borders and separators
const QColor &subtleFill();      // faint fills of unselected elements: white at 10 %
const QColor &hoverFill();       // hovered rows
const QColor &appBorderHover();  // the border of a hovered field
const QColor &appAccent();       // focus and selection tints, often at reduced opacity
const QColor &textPrimary();
const QColor &textSecondary();
const QColor &textTertiary();    // and placeholders

// `color` at `opacity` (0 to 1).
QColor withOpacity(const QColor &color, qreal opacity);

// Shared status colours: passed or healthy, warning, failed or blocking.
const QColor &statusOK();
const QColor &statusWarning();
const QColor &statusError();

} // namespace obre::Color
