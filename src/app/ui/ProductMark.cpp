#include "app/ui/ProductMark.h"

#include "app/ui/AppPalette.h"
#include "platform/ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace obre {

namespace {

constexpr double tileRadius = 18.0 / 96.0; // of the mark's side

QPainterPath tilePath(const QRectF &frame)
{
    QPainterPath path;
    const double radius = frame.width() * tileRadius;
    path.addRoundedRect(frame, radius, radius);
    return path;
}

void paintTile(QPainter &painter, const QRectF &frame)
{
    QColor fill = AppPalette::accent;
    fill.setAlphaF(0.3f);
    painter.fillPath(tilePath(frame), fill);
    const double side = frame.width() * 40.0 / 96.0;
    const QRectF symbol(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    Symbols::icon(QStringLiteral("anchor"), Qt::white).paint(&painter, symbol.toRect());
}

// Black at 25 %, blurred over 12 points and 6 points down: twelve layers from 6 points
// outside the edge to 5 inside it, which add up to 25 % where they all overlap.
void paintShadow(QPainter &painter, const QRectF &frame)
{
    const double scale = frame.width() / 96.0;
    const QRectF shadow = frame.translated(0, 6 * scale);
    QColor layer(0, 0, 0);
    layer.setAlphaF(0.024f);
    for (int k = 0; k < 12; ++k) {
        const double grow = (6 - k) * scale;
        painter.fillPath(tilePath(shadow.adjusted(-grow, -grow, grow, grow)), layer);
    }
}

} // namespace

void paintProductMark(QPainter &painter, const QRectF &frame, const QIcon &applicationIcon)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintShadow(painter, frame);
    if (!applicationIcon.isNull())
        applicationIcon.paint(&painter, frame.toRect());
    else
        paintTile(painter, frame);
    painter.restore();
}

QIcon productIcon()
{
    QIcon icon;
    for (const int side : {32, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Opaque under the tile, so the mark reads on any panel.
        painter.fillPath(tilePath(QRectF(pixmap.rect())), AppPalette::window);
        paintTile(painter, QRectF(pixmap.rect()));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace obre
