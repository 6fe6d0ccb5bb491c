/*
 * Keeps a transparent child widget on top of a target and paints a thin outline or single edge in
 * it. apply() finds or creates that child, then sets its style and geometry. From then on an event
 * filter on the target drives it: resizing moves it, new children make it raise itself, and
 * enabling or disabling repaints it in the colour shownColor() picks.
 */
#include "platform/ui/HairlineOutline.h"

#include "platform/ui/Hairline.h"

#include <QEvent>
#include <QPainter>

namespace obre {

HairlineOutline *HairlineOutline::apply(QWidget *target, const QColor &color, qreal cornerRadius, Edges edges)
{
    HairlineOutline *outline = of(target);
    if (!outline)
        outline = new HairlineOutline(target);
    outline->m_color = color;
    outline->m_cornerRadius = cornerRadius;
    outline->m_edges = edges;
    // A new outline has no useful geometry yet, and an existing one may have changed edges, which
    // changes the area it covers.
    outline->follow(target->rect());
    outline->update();
    return outline;
}

HairlineOutline *HairlineOutline::of(const QWidget *target)
{
    // Only direct children count, so an outline on a widget nested inside the target is not taken
    // for the target's own.
    return target ? target->findChild<HairlineOutline *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

HairlineOutline::HairlineOutline(QWidget *target)
    : QWidget(target)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    raise();
    show();
}

void HairlineOutline::setDisabledColor(const QColor &color)
{
    m_disabledColor = color;
    update();
}

QColor HairlineOutline::shownColor() const
{
    // The parent is the target. A disabled colour that was never set is invalid, and the normal
    // one then stays.
    return !parentWidget()->isEnabled() && m_disabledColor.isValid() ? m_disabledColor : m_color;
}

void HairlineOutline::follow(const QRect &area)
{
    // A single edge covers only its own pixel row, so it lies over nothing else of the widget.
    switch (m_edges) {
    case Edges::all:
        setGeometry(area);
        break;
    case Edges::top:
        setGeometry(area.left(), area.top(), area.width(), 1);
        break;
    case Edges::bottom:
        // QRect's bottom() is the last row inside it: for a height of 20 this is row 19.
        setGeometry(area.left(), area.bottom(), area.width(), 1);
        break;
    }
}

bool HairlineOutline::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        follow(static_cast<QWidget *>(watched)->rect());
        break;
    case QEvent::ChildAdded:
        // A child the widget gains later would cover the outline.
        if (static_cast<QChildEvent *>(event)->child() != this)
            raise();
        break;
    case QEvent::EnabledChange:
        update();
        break;
    default:
        break;
    }
    // The target still handles each event itself; the filter only watches.
    return false;
}

void HairlineOutline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The painter's own scale, so the line stays one device pixel wherever the widget is drawn to.
    const qreal ratio = painter.deviceTransform().m11();
    // For a single edge this is just one pixel high, and the rule is painted against its top or
    // bottom.
    const QRectF area(rect());
    const QColor color = shownColor();
    switch (m_edges) {
    case Edges::all:
        paintHairlineOutline(painter, area, color, m_cornerRadius, ratio);
        break;
    case Edges::top:
        paintTopHairline(painter, area, color, ratio);
        break;
    case Edges::bottom:
        paintBottomHairline(painter, area, color, ratio);
        break;
    }
}

} // namespace obre
