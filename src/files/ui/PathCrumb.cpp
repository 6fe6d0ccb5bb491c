/*
 * Draws and sizes one clickable crumb by hand on top of QAbstractButton. Enter and leave events
 * set a target for m_hover, each step of that value asks for a repaint, and fillColor() and
 * titleColor() turn it into colours. titleRect() is shared by painting and hit testing, so the
 * text drawn and the area that clicks stay together.
 */
#include "files/ui/PathCrumb.h"

#include <QPainter>
#include <QPainterPath>

namespace obre {

namespace {

constexpr int crumbPadX = 8;
constexpr int crumbPadY = 4;
constexpr int crumbIconGap = 6;

QColor whiteAt(double opacity)
{
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    return white;
}

} // namespace

PathCrumb::PathCrumb(const QString &title, const QIcon &icon, bool current, QWidget *parent, int iconSide)
    : QAbstractButton(parent)
    , m_current(current)
    , m_iconSide(iconSide)
{
    setText(title);
    setIcon(icon);
    setIconSize(QSize(m_iconSide, m_iconSide));
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(current ? QFont::DemiBold : QFont::Normal);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the crumb but a click does not focus it, so the focus outline follows keyboard
    // use.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    m_hover.jumpTo(0.0);
    QObject::connect(&m_hover, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

QColor PathCrumb::fillColor() const
{
    // Halfway through the easing the fill is white at 0.07 * 0.5 = 0.035. The current crumb
    // ignores the pointer.
    return m_current ? whiteAt(0.12) : whiteAt(0.07 * hoverShown());
}

QColor PathCrumb::titleColor() const
{
    return m_current ? QColor(Qt::white) : mixColors(QColor(0xA0, 0xA0, 0xA0), whiteAt(0.9), hoverShown());
}

// With a 14 pixel icon and a title 60 pixels wide the width is 8 + (14 + 6) + 60 + 8 = 96; without
// an icon both the icon and its gap drop out, leaving 76.
QSize PathCrumb::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int iconWidth = icon().isNull() ? 0 : m_iconSide + crumbIconGap;
    return {crumbPadX + iconWidth + metrics.horizontalAdvance(text()) + crumbPadX,
            crumbPadY + std::max(m_iconSide, metrics.height()) + crumbPadY};
}

// Mirrors the sums in sizeHint(): at a width of 96 the title starts at 28 and gets 96 - 28 - 8 =
// 60 pixels.
QRect PathCrumb::titleRect() const
{
    const int left = crumbPadX + (icon().isNull() ? 0 : m_iconSide + crumbIconGap);
    return QRect(left, crumbPadY, width() - left - crumbPadX, height() - 2 * crumbPadY);
}

void PathCrumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, fillColor());
    if (hasFocus()) {
        painter.setPen(QPen(QColor(0x64, 0xB5, 0xF6), 1));
        // Moving in by half a pixel keeps the one pixel line wholly inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    if (!icon().isNull()) {
        const QRect iconRect(crumbPadX, (height() - m_iconSide) / 2, m_iconSide, m_iconSide);
        icon().paint(&painter, iconRect);
    }
    painter.setPen(titleColor());
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void PathCrumb::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_hover.setTarget(1.0);
    QAbstractButton::enterEvent(event);
}

void PathCrumb::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_hover.setTarget(0.0);
    QAbstractButton::leaveEvent(event);
}

bool PathCrumb::hitButton(const QPoint &pos) const
{
    // With a 14 pixel icon the title starts at x = 28, so a press at x = 20 counts only when the
    // whole crumb clicks.
    return m_wholeCrumbClicks ? rect().contains(pos) : titleRect().contains(pos);
}

} // namespace obre
