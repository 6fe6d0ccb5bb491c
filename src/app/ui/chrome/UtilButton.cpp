#include "app/ui/chrome/UtilButton.h"

#include "app/ui/AppPalette.h"
#include "platform/ui/Symbols.h"

#include <QPainter>

namespace obre {

UtilButton::UtilButton(const QString &symbol, const QString &tooltip, QWidget *parent)
    : QToolButton(parent)
    , m_symbol(symbol)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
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
    update();
    QToolButton::enterEvent(event);
}

void UtilButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QToolButton::leaveEvent(event);
}

void UtilButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppPalette::hover);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 5, 5);
    }
    const QColor tint = m_active ? AppPalette::accent : m_hovered ? AppPalette::primaryText : AppPalette::secondaryText;
    const QRect iconRect(QPoint(0, 0), QSize(15, 15));
    Symbols::icon(m_symbol, tint).paint(&painter, iconRect.translated(rect().center() - iconRect.center()));
}

} // namespace obre

#include "moc_UtilButton.cpp"
