#include "app/ui/chrome/UtilButton.h"

#include "app/ChromeButtonLooks.h"
#include "platform/ui/Symbols.h"

#include <QPainter>

#include <algorithm>

namespace obre {

UtilButton::UtilButton(const QString &symbol, const QString &tooltip, QWidget *parent)
    : QToolButton(parent)
    , m_symbol(symbol)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    m_hover.jumpTo(0.0);
    connect(&m_hover, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

void UtilButton::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void UtilButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void UtilButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_hover.setTarget(1.0);
    QToolButton::enterEvent(event);
}

void UtilButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_hover.setTarget(0.0);
    QToolButton::leaveEvent(event);
}

namespace {

// A look's colour; a part the look leaves out is its counterpart's colour made transparent, so
// that a fade between the two changes only its opacity.
QColor lookColor(const QString &hex, double opacity, const QString &counterpartHex)
{
    QColor color(hex.isEmpty() ? counterpartHex : hex);
    color.setAlphaF(hex.isEmpty() ? 0.0f : float(opacity));
    return color;
}

} // namespace

void UtilButton::paintEvent(QPaintEvent *)
{
    const double t = std::clamp(m_hover.number(), 0.0, 1.0);
    const ChromeButtonLook rest = utilButtonLook(m_symbol, m_active, false);
    const ChromeButtonLook lit = utilButtonLook(m_symbol, m_active, true);
    const auto mix = [t](const QString &fromHex, double fromOpacity, const QString &toHex, double toOpacity) {
        return mixColors(lookColor(fromHex, fromOpacity, toHex), lookColor(toHex, toOpacity, fromHex), t);
    };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double scale = rest.scale + (lit.scale - rest.scale) * t;
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = mix(rest.fillHex, rest.fillOpacity, lit.fillHex, lit.fillOpacity);
    const QColor border = mix(rest.borderHex, rest.borderOpacity, lit.borderHex, lit.borderOpacity);
    painter.setPen(border.alpha() > 0 ? QPen(border, 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    const QColor tint = mix(rest.symbolHex, rest.symbolOpacity, lit.symbolHex, lit.symbolOpacity);
    const int side = qRound(t < 0.5 ? rest.symbolSize : lit.symbolSize);
    const QRect iconRect(QPoint(0, 0), QSize(side, side));
    Symbols::icon(m_symbol, tint).paint(&painter, iconRect.translated(rect().center() - iconRect.center()));
}

} // namespace obre

#include "moc_UtilButton.cpp"
