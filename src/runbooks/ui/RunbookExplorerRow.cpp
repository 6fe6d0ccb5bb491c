#include "runbooks/ui/RunbookExplorerRow.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace obre {

namespace {
const QColor accent(0x3B, 0x82, 0xF6);
}

RunbookExplorerRow::RunbookExplorerRow(int height, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(height);
    setAttribute(Qt::WA_Hover);
    m_content = new QHBoxLayout(this);
    m_content->setContentsMargins(6, 0, 2, 0);
    m_content->setSpacing(6);
}

void RunbookExplorerRow::setActive(bool active, bool withBar)
{
    m_active = active;
    m_bar = withBar;
    update();
}

void RunbookExplorerRow::setPointingCursor(bool pointing)
{
    if (pointing)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void RunbookExplorerRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_active) {
        QColor wash = accent;
        wash.setAlphaF(0.14);
        p.fillRect(rect(), wash);
        if (m_bar)
            p.fillRect(QRect(0, 0, 2, height()), accent);
    } else if (m_hovered) {
        p.fillRect(rect(), QColor(255, 255, 255, 26));
    }
}

void RunbookExplorerRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void RunbookExplorerRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void RunbookExplorerRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void RunbookExplorerRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void RunbookExplorerRow::contextMenuEvent(QContextMenuEvent *event)
{
    emit menuRequested(event->globalPos());
}

} // namespace obre

#include "moc_RunbookExplorerRow.cpp"
