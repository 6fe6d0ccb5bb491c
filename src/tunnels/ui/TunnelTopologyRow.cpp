/*
 * Lays out, paints and animates a forward's three hops and turns mouse events on them into
 * callbacks. The geometry flows from top(), inset() and rowHeight() into nodeRect(), which
 * painting, hit testing and the menu share, so a drawn node and its click area stay together.
 * Setters store state and ask for a repaint, and for a new layout where the height or the leading
 * inset may change. followHealth() starts the dash animation and brings it to rest; the animation
 * in turn writes m_phase, which paintEvent() turns into a dash offset.
 */
#include "tunnels/ui/TunnelTopologyRow.h"

#include "monitoring/SessionIconLook.h"
#include "monitoring/ui/SessionIconView.h"

#include "platform/ui/Symbols.h"
#include "tunnels/ui/WizardStyle.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <utility>

namespace obre {

namespace {

using namespace wizardStyle;

// Captions wrap to this fixed width, not to the widget's, so a row's height depends on its texts
// and not on how wide it is laid out.
constexpr int nodeWidth = 120;
constexpr int disc = 60;
// The disc, 12 points, then the caption: the title (one line or more), 4 points and the
// subtitle (one line or more).
constexpr int titleLine = 16;
constexpr int subtitleLine = 14;

QFont nodeTitleFont()
{
    return pixelFont(13, QFont::Bold);
}

QFont nodeSubtitleFont()
{
    return pixelFont(11);
}

// Caption lines wrap within the node's width, between words where they can and anywhere in a
// word longer than the line, centred.
QTextOption captionOption()
{
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The height of a caption line's text wrapped to the node's width; at least one line.
int wrappedHeight(const QString &text, const QFont &font, int line)
{
    // Each line needs its width set before its height is read and the next line is created. The
    // sum is rounded up so that a fractional line height isn't cut off, and an empty text still
    // takes one line.
    QTextLayout layout(text, font);
    layout.setTextOption(captionOption());
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(nodeWidth);
        height += row.height();
    }
    layout.endLayout();
    return std::max(line, int(std::ceil(height)));
}


} // namespace

// Takes the nodes and their first health but starts no animation: the widget isn't visible yet,
// and showEvent() calls followHealth() once it is.
TunnelTopologyRow::TunnelTopologyRow(std::array<TopologyNode, 3> nodes, TopologyHealth health, QColor accent,
                                     bool flowsRight, QWidget *parent)
    : QWidget(parent)
    , m_nodes(std::move(nodes))
    , m_health(health)
    , m_accent(accent)
    , m_flowsRight(flowsRight)
{
    // Hovering needs move events while no button is down.
    setMouseTracking(true);
    // The height is fixed by the captions; extra width goes into the connectors.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_nodes[0].title + QStringLiteral(" \u2192 ") + m_nodes[1].title + QStringLiteral(" \u2192 ")
                      + m_nodes[2].title);
    // Linear over a second, again and again: the dashes slide 20 points toward where the
    // traffic goes, then start over (20, not the pattern's 16, as drawn elsewhere).
    m_flow.setDuration(1000);
    // Loops until stopped. The end value is left out here because its sign depends on the
    // direction, which followHealth() sets at each start.
    m_flow.setLoopCount(-1);
    m_flow.setEasingCurve(QEasingCurve::Linear);
    m_flow.setStartValue(0.0);
    for (auto &growth : m_growth) {
        growth = std::make_unique<MotionValue>(Motion::easeInOut(0.15));
        // 1.0 is the size at rest, at which paintEvent() leaves out the scaling.
        growth->jumpTo(1.0);
        connect(growth.get(), &MotionValue::changed, this, qOverload<>(&QWidget::update));
    }
    connect(&m_flow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toDouble();
        update();
    });
}

void TunnelTopologyRow::setAlwaysFlowing(bool flowsRight, const QColor &lineColour)
{
    m_alwaysFlowing = true;
    m_lineColour = lineColour;
    // followHealth() sets the end value only when it starts a run, so a run in the old direction
    // has to end first. Going from right to left, for example, the end changes from -20 to 20.
    if (m_flowsRight != flowsRight)
        m_flow.stop();
    m_flowsRight = flowsRight;
    followHealth();
}

void TunnelTopologyRow::setNodes(std::array<TopologyNode, 3> nodes)
{
    m_nodes = std::move(nodes);
    setAccessibleName(m_nodes[0].title + QStringLiteral(" \u2192 ") + m_nodes[1].title + QStringLiteral(" \u2192 ")
                      + m_nodes[2].title);
    // New captions may wrap to more lines and so change the row's height.
    updateGeometry();
    update();
}

void TunnelTopologyRow::setHighlighted(const QString &badge)
{
    m_highlighted = true;
    m_badgeSymbol = badge;
    update();
}

// Turns on highlighting as well, since nodeColor() would otherwise give grey instead of the hop's
// health colour. The leading dot goes because the heading draws one of its own.
void TunnelTopologyRow::setPathLook()
{
    m_pathLook = true;
    m_highlighted = true;
    m_dotShown = false;
    updateGeometry();
    update();
}

int TunnelTopologyRow::rowHeight() const
{
    // The tallest caption sets the height for all three nodes. With one-line captions at the
    // minimum line heights that is 60 + 12 + 16 + 4 + 14 = 106.
    int caption = 0;
    for (const TopologyNode &node : m_nodes)
        caption = std::max(caption, wrappedHeight(node.title, nodeTitleFont(), titleLine) + 4
                                        + wrappedHeight(node.subtitle, nodeSubtitleFont(), subtitleLine));
    return disc + 12 + caption;
}

// The y of the discs' top edge. In the path look it is 22 + 20 + 30 = 72, with or without a title;
// otherwise it is 7, or 35 under a heading.
int TunnelTopologyRow::top() const
{
    if (m_pathLook)
        return headingHeight + 20 + stripPadding;
    return (m_title.isEmpty() ? 0 : 28) + 7;
}

QRect TunnelTopologyRow::stripFrame() const
{
    if (!m_pathLook)
        return {};
    // The panel starts under the heading and the gap, at 42. Around a row 106 high it is 30 + 106
    // + 30 = 166 high and ends at 208, the height sizeHint() gives for the path look.
    return {0, headingHeight + 20, width(), stripPadding + rowHeight() + stripPadding};
}

QColor TunnelTopologyRow::accentColor(int index) const
{
    const std::array<TopologyHopHealth, 3> hops{m_health.local, m_health.bridge, m_health.target};
    // An index out of range is clamped and gets the colour of the nearest end hop.
    return m_pathLook ? QColor(hopColor(hops[std::clamp(index, 0, 2)])) : m_accent;
}

QColor TunnelTopologyRow::nodeColor(int index) const
{
    return m_highlighted ? accentColor(index) : systemGrey;
}

void TunnelTopologyRow::setStatusDotShown(bool shown)
{
    m_dotShown = shown;
    updateGeometry();
    update();
}

void TunnelTopologyRow::setHealth(const TopologyHealth &health)
{
    // Equal health changes nothing on screen, so repeated reports cost no repaint.
    if (health == m_health)
        return;
    m_health = health;
    followHealth();
    update();
}

// Brings the animation in line with the health, m_alwaysFlowing and visibility. It may be called
// at any time: a run already under way goes on undisturbed.
void TunnelTopologyRow::followHealth()
{
    // A forward being set up or carrying traffic flows; a stopped or failed one stands still,
    // its dashes back at their start at once.
    if ((m_alwaysFlowing || m_health.animated) && isVisible()) {
        if (m_flow.state() != QAbstractAnimation::Running) {
            // A falling dash offset moves the dashes toward the end of the line, so -20 slides
            // them to the right and 20 back toward this computer.
            m_flow.setEndValue(m_flowsRight ? -20.0 : 20.0);
            m_flow.start();
        }
        return;
    }
    m_flow.stop();
    // Stopping leaves the last phase in place, so it is put back by hand, with a repaint only if
    // the dashes had moved.
    if (m_phase != 0) {
        m_phase = 0;
        update();
    }
}

void TunnelTopologyRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The row counts as visible by now, so a flow that was held back while hidden can start here.
    followHealth();
}

void TunnelTopologyRow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden row runs no timer. The phase stays as it was until showEvent() starts the flow
    // again or puts it back to 0.
    m_flow.stop();
}

void TunnelTopologyRow::setHeading(const QString &title, const QString &badge)
{
    m_title = title;
    m_badge = badge;
    // Outside the path look, gaining or losing a title moves the discs by 28 points and changes
    // the height.
    updateGeometry();
    update();
}

// An empty `primary` leaves the target without click, ring or hover, while `menu` still works on a
// right click; the two are independent.
void TunnelTopologyRow::setTargetActions(std::function<void()> primary, std::function<void(QMenu &)> menu)
{
    m_actions[2] = std::move(primary);
    m_menu = std::move(menu);
    update();
}

void TunnelTopologyRow::setNodeAction(int index, std::function<void()> action)
{
    // Any other index is ignored; hop 2 gets its action through setTargetActions().
    if (index >= 0 && index < 2) {
        m_actions[index] = std::move(action);
        update();
    }
}

int TunnelTopologyRow::actionAt(const QPoint &point) const
{
    // A node is a button over its whole column: the disc and the caption under it.
    for (int i = 0; i < 3; ++i)
        if (m_actions[i] && nodeRect(i).contains(point))
            return i;
    return -1;
}

QSize TunnelTopologyRow::sizeHint() const
{
    const int bottom = m_pathLook ? stripPadding : 0;
    // Leaves 120 points between columns: 360 + 240 = 600, to which the path look adds 30 on each
    // side for 660, and the plain look 18 for the status dot for 618.
    return {inset() + (m_pathLook ? stripPadding : 0) + 3 * nodeWidth + 2 * 120, rowHeight() + top() + bottom};
}

QSize TunnelTopologyRow::minimumSizeHint() const
{
    const int bottom = m_pathLook ? stripPadding : 0;
    // With 24 points between columns, of which 20 are kept clear, each connector is still 4 points
    // long.
    return {inset() + (m_pathLook ? stripPadding : 0) + 3 * nodeWidth + 2 * 24, rowHeight() + top() + bottom};
}

// A node's whole column in widget coordinates. The columns spread evenly over the free width, the
// first at the inset and the last against the right edge or its padding.
QRect TunnelTopologyRow::nodeRect(int index) const
{
    // How far the left edge travels from hop 0 to hop 2. At a width of 660 in the path look it is
    // 660 - 30 - 30 - 120 = 480, which puts the columns at 30, 270 and 510. Multiplying by the
    // index before halving keeps the last column exact when the span is odd.
    const int span = width() - inset() - (m_pathLook ? stripPadding : 0) - nodeWidth;
    const int x = inset() + span * index / 2;
    return {x, top(), nodeWidth, rowHeight()};
}

void TunnelTopologyRow::paintPathHeading(QPainter &p) const
{
    const QColor summary(m_health.summaryColor());
    const double middle = headingHeight / 2.0;
    // The 8-point dot glows in its own colour, 4 points around it.
    const QPointF dot(8, middle);
    p.setPen(Qt::NoPen);
    // The rings are filled discs with radii 8 down to 5, so their faint layers add up toward the
    // dot and the glow fades outward.
    for (int ring = 4; ring >= 1; --ring) {
        p.setBrush(withAlpha(summary, 0.12));
        p.drawEllipse(dot, 4.0 + ring, 4.0 + ring);
    }
    p.setBrush(summary);
    p.drawEllipse(dot, 4, 4);
    const QFont titleFont = pixelFont(15, QFont::Bold);
    const QFontMetrics titleMetrics(titleFont);
    const int titleLeft = 12 + 8;
    const QFont badgeFont = pixelFont(10, QFont::Bold);
    const int badgeWidth = m_badge.isEmpty() ? 0 : QFontMetrics(badgeFont).horizontalAdvance(m_badge) + 12;
    // The title gives way so that the badge fits. At a width of 660 with a badge 50 wide it gets
    // 660 - 20 - 50 - 8 = 582; the badge then starts at 610 at the latest and ends at 660. On a
    // very narrow row the limit stops at 0.
    const QString title =
        titleMetrics.elidedText(m_title, Qt::ElideRight, std::max(0, width() - titleLeft - badgeWidth - 8));
    p.setFont(titleFont);
    p.setPen(Qt::white);
    p.drawText(QRect(titleLeft, 0, width() - titleLeft, headingHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (m_badge.isEmpty())
        return;
    const double badgeHeight = QFontMetrics(badgeFont).height() + 4;
    // Placed after the title as elided, so the badge follows the text that is really drawn.
    const QRectF badge(titleLeft + titleMetrics.horizontalAdvance(title) + 8, middle - badgeHeight / 2, badgeWidth,
                       badgeHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xA0, 0xA0, 0xA0));
    p.drawRoundedRect(badge, 4, 4);
    p.setFont(badgeFont);
    p.setPen(Qt::black);
    p.drawText(badge, Qt::AlignCenter, m_badge);
}

QRect TunnelTopologyRow::discRect(int index) const
{
    const QRect r = nodeRect(index);
    return {r.center().x() - disc / 2, top(), disc, disc};
}

void TunnelTopologyRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const std::array<TopologyHopHealth, 3> hops{m_health.local, m_health.bridge, m_health.target};

    if (m_pathLook) {
        paintPathHeading(p);
        // Half a point inward, the 1-point outline falls on whole pixels and isn't cut off at the
        // widget's edge.
        const QRectF frame = QRectF(stripFrame()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(withAlpha(QColor(m_health.summaryColor()), 0.25), 1));
        p.setBrush(QColor(0x19, 0x1A, 0x1B));
        p.drawRoundedRect(frame, 12, 12);
    } else if (!m_title.isEmpty()) {
        const QFont titleFont = pixelFont(13, QFont::DemiBold);
        p.setFont(titleFont);
        p.setPen(QColor(0xE8, 0xE8, 0xE8));
        // Elided to half the row, and the badge is then placed by the shortened title's width.
        const QString title = QFontMetrics(titleFont).elidedText(m_title, Qt::ElideRight, width() / 2);
        p.drawText(QRect(0, 0, width() / 2, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
        if (!m_badge.isEmpty()) {
            const QFont badgeFont = pixelFont(9, QFont::Bold);
            const int x = QFontMetrics(titleFont).horizontalAdvance(title) + 8;
            const QRectF badge(x, 3, QFontMetrics(badgeFont).horizontalAdvance(m_badge) + 12, 14);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xA0, 0xA0, 0xA0));
            p.drawRoundedRect(badge, 4, 4);
            p.setFont(badgeFont);
            p.setPen(Qt::black);
            p.drawText(badge, Qt::AlignCenter, m_badge);
        }
    }
    // From here on y = 0 is the top of the discs. nodeRect() already includes top(), so its y has
    // to be taken out again wherever it is used below.
    p.translate(0, top());

    // The status dot.
    if (m_dotShown) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(m_health.summaryColor()));
        p.drawEllipse(QPointF(5, disc / 2.0), 4, 4);
    }

    // The connectors, between the nodes' columns with 10 points clear at each end.
    for (int i = 0; i < 2; ++i) {
        const QPointF from(nodeRect(i).x() + nodeWidth + 10, disc / 2.0);
        const QPointF to(nodeRect(i + 1).x() - 10, disc / 2.0);
        // A colour given to setAlwaysFlowing() wins over the one derived from the health of the
        // two hops the connector joins.
        const QColor colour = m_lineColour.isValid() ? m_lineColour : QColor(segmentColor(hops[i], hops[i + 1]));
        // 3 wide, butt caps, 8 drawn and 8 skipped (the pattern counts in pen widths), over a
        // glow of its own colour 3 points around each dash.
        const auto dashes = [&](qreal width, const QColor &c, Qt::PenCapStyle cap) {
            QPen pen(c, width, Qt::CustomDashLine, cap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            // A round cap adds half the width at each end: the dash itself stays 8 long.
            const qreal capLength = cap == Qt::RoundCap ? width : 0;
            // Lengths are divided by the pen width because Qt counts dashes in it. For the glow of
            // width 6 the dash is (8 - 6) / 6 and the gap (8 + 6) / 6: 2 points plus two caps of 3
            // make 8 drawn, and 14 less the caps leaves 8 open.
            pen.setDashPattern({(8.0 - capLength) / width, (8.0 + capLength) / width});
            // Half a cap length later, so that the round cap, not the dash behind it, begins where
            // the flat dash does. Without this the glow would sit to one side of its dash.
            pen.setDashOffset((m_phase - capLength / 2) / width);
            p.setPen(pen);
            p.drawLine(from, to);
        };
        // Widest first, so the glow grows denser inward and the solid dash ends on top. Its alpha
        // is a share of the line's own, so a translucent line glows less.
        for (const qreal glow : {6.0, 4.0})
            dashes(glow, withAlpha(colour, colour.alphaF() * 0.2), Qt::RoundCap);
        dashes(3, colour, Qt::FlatCap);
    }

    const QFont caption = nodeTitleFont();
    const QFont detail = nodeSubtitleFont();
    for (int i = 0; i < 3; ++i) {
        const QRect column = nodeRect(i).translated(0, -top());
        const QRectF circle(column.center().x() - disc / 2.0, 0.5, disc - 1, disc - 1);
        p.save();
        // Scales about the disc's centre; without the two moves the node would slide away from its
        // place. The caption grows too, as it is drawn before the restore. At 1.06 the disc's
        // radius goes from 29.5 to about 31.3, within the 7 points kept free above it.
        if (const double grown = m_growth[i]->number(); grown != 1.0) {
            p.translate(circle.center());
            p.scale(grown, grown);
            p.translate(-circle.center());
        }
        const bool hovered = m_hovered == i;
        const QColor accent = accentColor(i);
        // A highlighted disc is tinted in the accent, more under the pointer; any other is grey,
        // whatever the pointer does.
        p.setPen(Qt::NoPen);
        p.setBrush(m_highlighted ? withAlpha(accent, hovered ? 0.28 : 0.15) : withAlpha(systemGrey, 0.2));
        p.drawEllipse(circle);
        if (m_actions[i]) {
            // A button's ring, inside the disc's edge, in the accent even on a grey disc.
            p.setPen(QPen(withAlpha(accent, hovered ? 0.7 : 0.3), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
        }
        const QColor iconColour = nodeColor(i);
        // The node's own badge comes before the one set for the whole row; if both are empty none
        // is drawn.
        const QString badge = m_nodes[i].badge.isEmpty() ? m_badgeSymbol : m_nodes[i].badge;
        if (m_actions[i] && hovered && !badge.isEmpty()) {
            const QPointF at = circle.center() + QPointF(18, -18);
            Symbols::icon(badge, withAlpha(accent, 0.9)).paint(&p, QRectF(at - QPointF(5, 5), QSizeF(10, 10)).toRect());
        }
        // A symbol 24 points across; a distribution's mark fitted into 26 by 26.
        const QRectF icon = circle.adjusted(18, 18, -18, -18);
        if (m_nodes[i].iconAsset.isEmpty())
            Symbols::icon(m_nodes[i].symbol, iconColour).paint(&p, icon.toRect());
        else
            SessionIconView::paint(p, QRectF(circle.center() - QPointF(13, 13), QSizeF(26, 26)),
                                   SessionIconLook{SessionIconLook::Kind::distroAsset, m_nodes[i].iconAsset,
                                                   iconColour.name(QColor::HexArgb), {}},
                                   devicePixelRatioF());
        // Title over subtitle, each wrapped within the node's width.
        const int titleHeight = wrappedHeight(m_nodes[i].title, caption, titleLine);
        p.setPen(Qt::white);
        p.setFont(caption);
        p.drawText(QRectF(column.x(), disc + 12, nodeWidth, titleHeight), m_nodes[i].title, captionOption());
        p.setPen(systemGrey);
        p.setFont(detail);
        p.drawText(QRectF(column.x(), disc + 12 + titleHeight + 4, nodeWidth,
                          wrappedHeight(m_nodes[i].subtitle, detail, subtitleLine)),
                   m_nodes[i].subtitle, captionOption());
        p.restore();
    }
}

void TunnelTopologyRow::setHovered(int index)
{
    // Mouse moves within one node end here; otherwise each would repaint the row and set the
    // growth targets again.
    if (index == m_hovered)
        return;
    m_hovered = index;
    setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // An index of -1 matches no node, so leaving the row sends all three back to 1.0.
    if (m_growOnHover)
        for (int i = 0; i < 3; ++i)
            m_growth[i]->setTarget(i == index ? 1.06 : 1.0);
    update();
}

// As a button does: a hop acts when the press that went down on it is released over it.
void TunnelTopologyRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        if (const int index = actionAt(event->position().toPoint()); index >= 0) {
            m_pressed = index;
            // The base class would ignore the press and pass it on to the parent; kept here, the
            // release comes to this row as well.
            return;
        }
    QWidget::mousePressEvent(event);
}

void TunnelTopologyRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed >= 0) {
        // Forgotten before the action runs, so a release elsewhere also ends the click.
        const int pressed = std::exchange(m_pressed, -1);
        // Asking again also confirms that the hop still has an action, since the callbacks may
        // have been replaced or emptied during the press.
        if (actionAt(event->position().toPoint()) == pressed)
            m_actions[pressed]();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TunnelTopologyRow::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(actionAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void TunnelTopologyRow::leaveEvent(QEvent *event)
{
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void TunnelTopologyRow::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu belongs to the target's whole column, caption included, and doesn't need a primary
    // action.
    if (!m_menu || !nodeRect(2).contains(event->pos()))
        return;
    // Built and filled anew for each right click; exec() returns when the menu has closed, and the
    // menu goes with it.
    QMenu menu(this);
    m_menu(menu);
    menu.exec(event->globalPos());
}

} // namespace obre

#include "moc_TunnelTopologyRow.cpp"
