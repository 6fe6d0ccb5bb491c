/*
 * A widget that fixes its thickness at one pixel, leaves its length to the layout, and paints a
 * hairline along its top or left edge.
 */
#include "platform/ui/HairlineRule.h"

#include "platform/ui/Hairline.h"

#include <QPainter>

namespace obre {

HairlineRule::HairlineRule(const QColor &color, QWidget *parent)
    : HairlineRule(color, Qt::Horizontal, parent)
{
}

HairlineRule::HairlineRule(const QColor &color, Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_orientation(orientation)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void HairlineRule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // At a pixel ratio of 2 the rule fills half of the widget's thickness; the other half is left
    // unpainted.
    if (m_orientation == Qt::Horizontal)
        paintTopHairline(painter, QRectF(rect()), m_color, devicePixelRatioF());
    else
        paintLeftHairline(painter, QRectF(rect()), m_color, devicePixelRatioF());
}

} // namespace obre

#include "moc_HairlineRule.cpp"
