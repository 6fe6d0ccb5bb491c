/*
 * Paints a dot into a transparent pixmap at twice the asked size and returns it in a label of
 * fixed size.
 */
#include "runbooks/ui/StatusDot.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace obre {

QLabel *statusDot(const QColor &color, int size, QWidget *parent)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    // From here painting uses logical units: size 8 means 16 by 16 pixels.
    pixmap.setDevicePixelRatio(2);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, size, size));
    p.end();
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    return label;
}

} // namespace obre
