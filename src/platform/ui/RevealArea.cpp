/*
 * Folds a content widget by driving its position, the area's height and an opacity effect from one
 * motion value. setOpen() and reveal() set the wanted state and the value's target; each change of
 * the value then runs follow(), which moves the content and has the parent layout ask for the new
 * height. follow() also ends a fold by hiding the area and emitting folded().
 */
#include "platform/ui/RevealArea.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QtMath>

#include <algorithm>

namespace obre {

RevealArea::RevealArea(QWidget *content, Motion motion, bool open, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_open(open)
    , m_shown(motion)
{
    content->setParent(this);
    content->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_shown.jumpTo(open ? 1.0 : 0.0);
    connect(&m_shown, &MotionValue::changed, this, &RevealArea::follow);
    // An area that starts closed counts as folded already, so the first follow() emits nothing.
    m_folded = !open;
    if (!open)
        hide();
    follow();
}

void RevealArea::setOpen(bool open)
{
    m_open = open;
    if (open) {
        m_folded = false;
        if (parentWidget() && isHidden())
            show();
    }
    // Not on screen, or shown afresh: no motion.
    if (!parentWidget() || !parentWidget()->isVisible())
        m_shown.jumpTo(open ? 1.0 : 0.0);
    else
        m_shown.setTarget(open ? 1.0 : 0.0);
    follow();
}

void RevealArea::reveal()
{
    m_open = true;
    m_folded = false;
    if (isHidden())
        show();
    m_shown.setTarget(1.0);
    follow();
}

int RevealArea::fullHeight(int width) const
{
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
}

int RevealArea::heightForWidth(int width) const
{
    // Rounded up: a content 101 high at 0.5 gets 51.
    return qCeil(fullHeight(width) * std::clamp(m_shown.number(), 0.0, 1.0));
}

QSize RevealArea::sizeHint() const
{
    const int width = m_content->sizeHint().width();
    return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

QSize RevealArea::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void RevealArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    follow();
}

// follow() is queued, so it runs from the event loop once this request has been delivered, not
// inside its delivery.
bool RevealArea::eventFilter(QObject *watched, QEvent *event)
{
    // The content changed its size: so does the area.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &RevealArea::follow, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void RevealArea::follow()
{
    const double shown = std::clamp(m_shown.number(), 0.0, 1.0);
    const int full = fullHeight(width());
    // At shown 0.25 and a full height of 200 the content sits at y = -150, so its bottom 50 rows
    // fill the area.
    m_content->setGeometry(0, qRound(-(1.0 - shown) * full), width(), full);
    updateGeometry();
    if (shown >= 1.0) {
        // This deletes the effect, so an open area paints directly; the next fold makes a new one.
        setGraphicsEffect(nullptr);
    } else {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(shown);
    }
    // m_open keeps an opening that is still at 0 from passing for a finished fold. m_folded is set
    // before hide() and the signal, so a follow() they cause does not report the fold again.
    if (shown <= 0.0 && !m_open && !m_folded) {
        m_folded = true;
        hide();
        emit folded();
    }
}

} // namespace obre

#include "moc_RevealArea.cpp"
