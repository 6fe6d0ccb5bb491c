#include "platform/ui/HairlineRule.h"

#include "platform/ui/Hairline.h"

#include <QPainter>

namespace obre {

HairlineRule::HairlineRule(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setFixedHeight(1);
}

void HairlineRule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTopHairline(painter, QRectF(rect()), m_color, devicePixelRatioF());
}

} // namespace obre
