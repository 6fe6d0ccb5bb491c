#pragma once

#include <QIcon>
#include <QRectF>

class QPainter;

namespace obre {

// The product mark: the application's icon image when it has one, else a tile in the accent
// colour at 30 % with a white anchor, with a soft shadow below either.
void paintProductMark(QPainter &painter, const QRectF &frame, const QIcon &applicationIcon);

// The tile alone, as the program's window icon.
QIcon productIcon();

} // namespace obre
