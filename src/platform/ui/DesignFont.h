#pragma once

#include <QFont>

namespace obre {

// The system font at a design size, one point of the design to a pixel at the standard
// resolution; a size between two whole pixels (11.5) keeps its fraction.
QFont designFont(qreal pixels, QFont::Weight weight = QFont::Normal);

} // namespace obre
