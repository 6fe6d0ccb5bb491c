#pragma once

#include <QColor>
#include <QStringView>

namespace obre::Color {

// An opaque sRGB colour from a stored hexadecimal text such as "#4A90D9": the text is
// trimmed of non-alphanumerics at both ends and read as one number (optional "0x"), whose
// low 24 bits give red, green and blue. No short form and no alpha; black without digits.
QColor fromHex(QStringView hex);

// Shared status colours: passed or healthy, warning, failed or blocking.
const QColor &statusOK();
const QColor &statusWarning();
const QColor &statusError();

} // namespace obre::Color
