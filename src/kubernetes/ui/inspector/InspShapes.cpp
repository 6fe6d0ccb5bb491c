/*
 * Paints two small fixed-size widgets, a filled dot and a tinted symbol, straight from the values
 * given to them. Only the dot's colour can change after construction, and a real change asks for a
 * repaint.
 */
#include "kubernetes/ui/inspector/InspShapes.h"

#include "platform/ui/Symbols.h"

#include <QPainter>

namespace obre {

InspDot::InspDot(const QColor &color, int size, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setFixedSize(size, size);
}

void InspDot::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void InspDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}

InspSymbol::InspSymbol(const QString &name, const QColor &color, int size, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_color(color)
{
    // A symbol of 11 points gets a square of 13 by 13 pixels.
    setFixedSize(inspSymbolPixels(size), inspSymbolPixels(size));
}

void InspSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, Symbols::icon(m_name, m_color).pixmap(size()));
}

} // namespace obre

#include "moc_InspShapes.cpp"
