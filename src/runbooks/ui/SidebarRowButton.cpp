/*
 * Draws a clickable sidebar row: icon, title and trailing widget are children in a layout, while
 * the background and border are painted beneath them. setActive, enterEvent and leaveEvent change
 * a flag and ask for a repaint, and paintEvent reads the flags. The full title stays in
 * m_rowTitle; updateTitle cuts it to the label's width after a resize or a change of the active
 * state.
 */
#include "runbooks/ui/SidebarRowButton.h"

#include "runbooks/ui/WorkbenchPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace obre {

namespace P = WorkbenchPalette;

SidebarRowButton::SidebarRowButton(const QString &iconSystemName, const QColor &iconTint, const QString &title,
                                   QWidget *trailing, QWidget *parent)
    : QAbstractButton(parent), m_rowTitle(title)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    QLabel *icon = P::symbol(iconSystemName, iconTint, 14, this);
    icon->setFixedSize(16, 16);
    row->addWidget(icon);
    m_title = P::label(title, 13, QFont::Medium, P::primary, this);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    // Ignored keeps a long title from widening the row; the stretch of 1 below gives the label the
    // room the other items leave.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    row->addSpacing(4);
    if (trailing) {
        // From here the row owns the widget and deletes it with its other children.
        trailing->setParent(this);
        row->addWidget(trailing);
    }
}

void SidebarRowButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    updateTitle();
    update();
}

void SidebarRowButton::updateTitle()
{
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, m_active ? P::accent : P::primary);
    m_title->setPalette(p);
    // Cut from m_rowTitle, not from the label's own text, so a row made wider again gets its lost
    // letters back.
    m_title->setText(m_title->fontMetrics().elidedText(m_rowTitle, Qt::ElideRight, m_title->width()));
}

void SidebarRowButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    updateTitle();
}

void SidebarRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    // Active wins over hovered, so pointing at the selected row does not change its look.
    if (m_active) {
        fill = P::withOpacity(P::accent, 0.10);
        border = P::withOpacity(P::accent, 0.35);
    } else if (m_hovered) {
        fill = P::withOpacity(Qt::white, 0.10);
        border = P::withOpacity(P::line, 0.40);
    }
    QPainterPath shape;
    // The half-pixel inset puts the 1-wide border inside the widget: at width 100 its centre runs
    // from 0.5 to 99.5.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}

void SidebarRowButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRowButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace obre

#include "moc_SidebarRowButton.cpp"
