/*
 * Fades a white overlay in and out over a control. An event filter on the control turns pointer
 * events into setHovered(), which gives the fade a new target; each change of the fade's value
 * schedules a repaint, and paintEvent() reads the current value as the opacity.
 */
#include "platform/ui/HoverHighlight.h"

#include <QEvent>
#include <QPainter>

namespace obre {

HoverHighlight *HoverHighlight::apply(QWidget *control, qreal cornerRadius, qreal hoverOpacity)
{
    // The control owns the result as its parent. Each call adds another overlay, so call it once
    // per control.
    return new HoverHighlight(control, cornerRadius, hoverOpacity);
}

HoverHighlight::HoverHighlight(QWidget *control, qreal cornerRadius, qreal hoverOpacity)
    : QWidget(control)
    , m_cornerRadius(cornerRadius)
    , m_hoverOpacity(hoverOpacity)
{
    setObjectName(QStringLiteral("HoverHighlight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(control->rect());
    control->setCursor(Qt::PointingHandCursor);
    // Makes Qt send the control the HoverEnter and HoverLeave events the filter listens for.
    control->setAttribute(Qt::WA_Hover);
    control->installEventFilter(this);
    m_fade.jumpTo(0.0);
    connect(&m_fade, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    raise();
}

void HoverHighlight::setHovered(bool hovered)
{
    // One entry can arrive as both Enter and HoverEnter; the second changes nothing and leaves the
    // running fade alone.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_fade.setTarget(hovered ? m_hoverOpacity : 0.0);
}

bool HoverHighlight::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        setHovered(true);
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
    // A control hidden under the pointer counts as left, so it does not come back still marked as
    // hovered.
    case QEvent::Hide:
        setHovered(false);
        break;
    case QEvent::Resize:
        setGeometry(static_cast<QWidget *>(watched)->rect());
        break;
    case QEvent::ChildAdded:
        // A child the control gains later would cover the highlight.
        raise();
        break;
    default:
        break;
    }
    return false;
}

void HoverHighlight::paintEvent(QPaintEvent *)
{
    const qreal opacity = m_fade.number();
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    painter.setBrush(white);
    painter.drawRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
}

} // namespace obre

#include "moc_HoverHighlight.cpp"
