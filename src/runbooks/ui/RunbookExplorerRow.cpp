/*
 * Turns mouse and keyboard input on a fixed-height row into signals and paints its state. Callers
 * fill the row through content() and set its active state; the hover state follows the enter and
 * leave events. Clicks, double clicks and their keys are queued, while the menu request is sent at
 * once.
 */
#include "runbooks/ui/RunbookExplorerRow.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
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
    // The row takes focus by the Tab key and not by a click, which is how keyPressEvent gets its
    // keys.
    setFocusPolicy(Qt::TabFocus);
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
    // The active look wins over the hover wash, so the two never add up. The bar is drawn for an
    // active row alone, whatever m_bar says.
    if (m_active) {
        QColor wash = accent;
        wash.setAlphaF(0.14);
        p.fillRect(rect(), wash);
        if (m_bar)
            p.fillRect(QRect(0, 0, 2, height()), accent);
    } else if (m_hovered && m_hoverWash) {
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

// What a row's click does may rebuild the list the row is in: the signals go out once Qt's
// handler has returned, and not at all when the row is gone by then.
void RunbookExplorerRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        QMetaObject::invokeMethod(this, &RunbookExplorerRow::clicked, Qt::QueuedConnection);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Qt sends a release before and after this event, so a double click on a row that stays in place
// also gives two clicked signals. Listeners must cope with both.
void RunbookExplorerRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QMetaObject::invokeMethod(this, &RunbookExplorerRow::doubleClicked, Qt::QueuedConnection);
}

void RunbookExplorerRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        QMetaObject::invokeMethod(this, &RunbookExplorerRow::clicked, Qt::QueuedConnection);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void RunbookExplorerRow::contextMenuEvent(QContextMenuEvent *event)
{
    // The position is in screen coordinates, the form QMenu::exec takes.
    emit menuRequested(event->globalPos());
}

} // namespace obre

#include "moc_RunbookExplorerRow.cpp"
