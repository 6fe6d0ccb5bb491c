#pragma once

#include <QFont>
#include <QString>

namespace obre {

// The system font at a design size, one point of the design to a pixel at the standard
// resolution; a size between two whole pixels (11.5) keeps its fraction.
QFont designFont(qreal pixels, QFont::Weight weight = QFont::Normal);

// The same sizing for a font chosen by family, and the design size it was given back.
void setDesignSize(QFont &font, qreal pixels);
qreal designSize(const QFont &font);

// A style sheet's "font-size" value for a design size ("11px", or in points for a size between
// two whole pixels): a style sheet drops a pixel size with a fraction ("10.5px") altogether.
QString designFontSizeValue(qreal pixels);

} // namespace obre
