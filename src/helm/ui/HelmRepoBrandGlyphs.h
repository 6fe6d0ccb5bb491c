#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace obre {

// Draws the glyph of a known repository id in `area`, in shades of `accent`; false (nothing
// drawn) for an id without one ("kubernetes-dashboard", unknown ids), which show a letter.
bool drawHelmRepoBrandGlyph(QPainter &painter, const QString &repoId, const QRectF &area, const QColor &accent);

} // namespace obre
