/*
 * Paints a translucent white rounded rectangle over another widget while the pointer is on it. The
 * overlay is a child of that widget and watches it through an event filter: enter and leave events
 * flip one flag and ask for a repaint, and resize events copy the new size. Painting reads that
 * flag.
 */
#include "app/ui/chrome/HoverHighlight.h"

#include <QEvent>
#include <QPainter>

namespace obre {

HoverHighlight *HoverHighlight::apply(QWidget *control, qreal cornerRadius, qreal hoverOpacity)
{
    return new HoverHighlight(control, cornerRadius, hoverOpacity);
}

HoverHighlight::HoverHighlight(QWidget *control, qreal cornerRadius, qreal hoverOpacity)
    : QWidget(control)
    , m_cornerRadius(cornerRadius)
    , m_hoverOpacity(hoverOpacity)
{
    setObjectName(QStringLiteral("HoverHighlight"));
    // Without this the overlay, which lies on top, would take the presses meant for the control.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(control->rect());
    control->setCursor(Qt::PointingHandCursor);
    control->setAttribute(Qt::WA_Hover);
    control->installEventFilter(this);
    raise();
}

bool HoverHighlight::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        m_hovered = true;
        update();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        m_hovered = false;
        update();
        break;
    case QEvent::Resize:
        setGeometry(static_cast<QWidget *>(watched)->rect());
        break;
    default:
        break;
    }
    // The events are just observed; returning true would keep the control from handling its own
    // resize and hover.
    return false;
}

void HoverHighlight::paintEvent(QPaintEvent *)
{
    if (!m_hovered || m_hoverOpacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor white(Qt::white);
    white.setAlphaF(m_hoverOpacity);
    painter.setBrush(white);
    painter.drawRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
}

} // namespace obre

#include "moc_HoverHighlight.cpp"
