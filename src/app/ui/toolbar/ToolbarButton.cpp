/*
 * Draws flat symbol buttons whose whole appearance comes from a caller-supplied function of hover
 * and enabled state. The function is asked again at each paint, so enter, leave and setLook merely
 * record the change and request a repaint. Once fading is switched on, painting also hands new
 * colours to two motion values, whose changes request further paints. The free helpers build the
 * colours and fonts.
 */
#include "app/ui/toolbar/ToolbarButton.h"

#include "platform/ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace obre {

QColor white(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

// The opacity replaces any alpha that the hex text itself carries.
QColor hexColor(const QString &hex, double opacity)
{
    QColor c(hex);
    c.setAlphaF(float(opacity));
    return c;
}

// The size is set in whole pixels, so 12.5 becomes 13.
QFont chromeFont(double size, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

ToolbarButton::ToolbarButton(QSize size, LookFor look, QWidget *parent)
    : QAbstractButton(parent)
    , m_size(size)
    , m_look(std::move(look))
{
    setFixedSize(size);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void ToolbarButton::setLook(LookFor look)
{
    m_look = std::move(look);
    update();
}

// The motions jump to the present look before they are connected, so switching fading on shows no
// movement. The look function must already be callable here.
void ToolbarButton::animateLookChanges(Motion motion)
{
    const Look look = m_look(m_hovered, isEnabled());
    m_colour = std::make_unique<MotionValue>(motion);
    m_background = std::make_unique<MotionValue>(motion);
    m_colour->jumpTo(look.colour);
    m_background->jumpTo(look.background);
    for (MotionValue *value : {m_colour.get(), m_background.get()})
        connect(value, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

QColor ToolbarButton::drawnColour() const
{
    return m_colour ? m_colour->color() : m_look(m_hovered, isEnabled()).colour;
}

QColor ToolbarButton::drawnBackground() const
{
    return m_background ? m_background->color() : m_look(m_hovered, isEnabled()).background;
}

// Fades start here rather than in the event handlers: a paint compares the wanted look with the
// motion's target. The comparison keeps the repaints a running fade causes from setting the same
// target again. Symbol, size and shape switch at once.
void ToolbarButton::paintEvent(QPaintEvent *)
{
    Look look = m_look(m_hovered, isEnabled());
    if (m_colour) {
        // A look that changed (hover, a copy's checkmark, the favourite) is faded to.
        if (m_colour->target().value<QColor>() != look.colour)
            m_colour->setTarget(look.colour);
        if (m_background->target().value<QColor>() != look.background)
            m_background->setTarget(look.background);
        look.colour = m_colour->color();
        look.background = m_background->color();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.background.alpha() > 0) {
        QPainterPath path;
        if (look.round)
            path.addEllipse(QRectF(rect()));
        else
            path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, look.background);
    }
    const int side = qRound(look.symbolSize);
    // Rendered for the screen's pixel ratio but placed in logical pixels: a 12 px symbol in a 24
    // px button starts at 6.
    const QPixmap pixmap = Symbols::icon(look.symbol, look.colour).pixmap(QSize(side, side), devicePixelRatioF());
    const QRect target(QPoint((width() - side) / 2, (height() - side) / 2), QSize(side, side));
    painter.drawPixmap(target, pixmap);
}

void ToolbarButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace obre

#include "moc_ToolbarButton.cpp"
