/*
 * Draws the sidebar's cluster, section, resource and flat rows, and turns mouse events on them
 * into taps. K8sSidebarRow holds the shared hover, press, height and repaint logic, while the
 * concrete rows supply what they paint and how their titles are measured. Counts and status
 * colours are not stored: callbacks are asked for them at each paint, and refresh() compares their
 * current text form with the one noted by the last paint. Width decides height, so a resize, a
 * change of state or a paint that finds another number of title lines leads to fitHeight().
 * Measuring and painting must therefore share titleWidth() and heightOf().
 */
#include "kubernetes/ui/sidebar/K8sSidebarRows.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"

#include "platform/ui/DestructiveMenuItem.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/TwoLineText.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <QtMath>

#include <cmath>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// The accent of selected and active rows; weaker tints of it are made with faded().
const QColor orange(0xF9, 0x73, 0x16);

// Replaces the colour's alpha rather than multiplying it, so a colour that is already translucent
// does not get fainter by being passed through twice.
QColor faded(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

// Sizes are given in pixels at 96 dpi and set as points, so 14 becomes 10.5 pt. shrunkToFit()
// relies on this: it scales pointSizeF(), which is -1 for a font sized in pixels.
QFont sidebarFont(const QFont &base, qreal pixels, QFont::Weight weight, qreal tracking = 0)
{
    QFont font = base;
    font.setPointSizeF(pixels * 0.75);
    font.setWeight(weight);
    // A tracking of 0 keeps whatever letter spacing the base font has.
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// The font made smaller, to no less than `least` of its size, until the text fits the width;
// what still does not fit is then cut.
QFont shrunkToFit(const QFont &font, const QString &text, qreal width, qreal least, const QPaintDevice *device)
{
    const qreal advance = QFontMetricsF(font, device).horizontalAdvance(text);
    // An empty text has no advance and would divide by zero below.
    if (advance <= width || advance <= 0)
        return font;
    const auto scaled = [&font](qreal scale) {
        QFont smaller = font;
        smaller.setPointSizeF(font.pointSizeF() * scale);
        // Absolute spacing does not follow the font size, so it is scaled by hand; otherwise the
        // tracking would weigh more as the letters shrink.
        if (font.letterSpacingType() == QFont::AbsoluteSpacing)
            smaller.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * scale);
        return smaller;
    };
    // Glyph advances do not scale quite evenly: step down until the text is seen to fit.
    qreal scale = std::max(least, width / advance);
    QFont smaller = scaled(scale);
    // With a width of 100, an advance of 110 starts at a scale of about 0.91 and goes down by 0.01
    // at a time. An advance of 150 would need 0.67, so with a `least` of 0.82 it starts at the
    // floor, the loop is skipped and the caller has to elide.
    while (scale > least && QFontMetricsF(smaller, device).horizontalAdvance(text) > width) {
        scale = std::max(least, scale - 0.01);
        smaller = scaled(scale);
    }
    return smaller;
}

void fillRounded(QPainter &p, const QRectF &rect, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, color);
}

// A symbol drawn in `color`, `size` points across, centred in `slot`, turned by `degrees`.
void paintSymbol(QPainter &p, const QString &name, const QColor &color, qreal size, const QRectF &slot,
                 qreal degrees = 0)
{
    p.save();
    // The origin moves to the slot's centre before the rotation, so the symbol turns about its own
    // middle. The box is then laid around that origin: a size of 11.5 gives a box from -6 to 6.
    p.translate(slot.center());
    p.rotate(degrees);
    const QRect box(qRound(-size / 2), qRound(-size / 2), qRound(size), qRound(size));
    Symbols::icon(name, color).paint(&p, box);
    p.restore();
}

// The width of a count's capsule; none for a count below 1.
qreal capsuleWidth(const QFont &font, qsizetype count, qreal padX)
{
    // Digits 12 wide with a padX of 6 give 24. The title widths subtract this value, so a count
    // that is not drawn also takes no room from the title.
    return count < 1 ? 0 : QFontMetricsF(font).horizontalAdvance(QString::number(qint64(count))) + 2 * padX;
}

// The count, as "%lld" would print it, in a capsule tinted with its colour. Returns the
// capsule's left edge; nothing is drawn for a count below 1.
qreal paintCapsule(QPainter &p, const QFont &font, qsizetype count, const QColor &text, const QColor &fill,
                   qreal right, qreal centreY, qreal padX, qreal padY)
{
    if (count < 1)
        return right;
    const QString digits = QString::number(qint64(count));
    const QFontMetricsF metrics(font);
    const qreal w = capsuleWidth(font, count, padX);
    // The height follows the font: a line of 12 with a padY of 1.5 gives 15. Half of it is the
    // corner radius, which makes the ends round.
    const qreal h = metrics.height() + 2 * padY;
    const QRectF capsule(right - w, centreY - h / 2, w, h);
    fillRounded(p, capsule, h / 2, fill);
    p.setFont(font);
    p.setPen(text);
    p.drawText(capsule, Qt::AlignCenter, digits);
    return capsule.left();
}

// Paints a title's lines from `top`, one line's height apart.
void paintTitleLines(QPainter &p, const QStringList &lines, const QFontMetricsF &metrics, qreal left, qreal top,
                     qreal width)
{
    for (const QString &line : lines) {
        p.drawText(QRectF(left, top, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += metrics.height();
    }
}

// The text form of what a badge shows, used only to tell whether it changed. The colour is part of
// it, alpha included, so a badge that changes colour at the same count is repainted too.
QString badgeFace(const K8sSidebarBadge &badge)
{
    return QString::number(badge.count) + u' ' + badge.color.name(QColor::HexArgb);
}

} // namespace

// Draws one row's share of the tree line. Rows stacked without a gap join into one trunk, and the
// last one stops at its middle to form the corner. In a rect 30 wide and 32 high the trunk stands
// at x 12, and the branch runs from there to x 28 at y 16.
void paintTreeBranch(QPainter &painter, const QRectF &rect, bool isLast, const QColor &color)
{
    const qreal h = rect.height();
    // Rounded so that an odd height does not put the branch on a half coordinate.
    const qreal m = std::round(h / 2);
    painter.save();
    painter.translate(rect.topLeft());
    painter.setPen(QPen(color, 1.5));
    painter.drawLine(QPointF(12, 0), QPointF(12, isLast ? m : h));
    painter.drawLine(QPointF(12, m), QPointF(rect.width() - 2, m));
    painter.restore();
}

K8sSidebarRow::K8sSidebarRow(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_hover.setTarget(0.0);
    // Each step of the hover animation repaints the row, since the paint code reads the current
    // hover amount.
    connect(&m_hover, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

// Repaints only when the live data differs from what was last painted, so it can be called often
// at little cost. A row that gives no face cannot be compared and is repainted at each call.
void K8sSidebarRow::refresh()
{
    const std::optional<QString> face = liveFace();
    if (!face || face != m_paintedFace)
        update();
}

void K8sSidebarRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_hover.setTarget(1.0);
    update();
    QWidget::enterEvent(event);
}

void K8sSidebarRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // Leaving also drops a pending press, so a later release does not count as a click.
    m_pressed = false;
    m_hover.setTarget(0.0);
    update();
    QWidget::leaveEvent(event);
}

// Sets the height that the current width calls for; a result of 0 or less leaves the height alone.
// setFixedHeight() can lead back here through resizeEvent(), and the comparison with height() ends
// that round.
void K8sSidebarRow::fitHeight()
{
    if (const int needed = heightFor(width()); needed > 0 && needed != height())
        setFixedHeight(needed);
}

// Called from paintEvent(), where resizing the widget at once would disturb the paint in progress.
// `needed` only decides whether to queue the call: fitHeight() measures again when it runs, so a
// count that changed in between is taken into account.
void K8sSidebarRow::fitHeightWhenChanged(int needed)
{
    // A painted count can narrow the title's room; the height follows after the paint.
    if (needed != height())
        QMetaObject::invokeMethod(this, &K8sSidebarRow::fitHeight, Qt::QueuedConnection);
}

void K8sSidebarRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void K8sSidebarRow::mousePressEvent(QMouseEvent *event)
{
    // Assigned for each button, so pressing another button during a left press cancels the click.
    m_pressed = event->button() == Qt::LeftButton && hitArea().contains(event->position().toPoint());
    // Accepting keeps the press from going on to the parent widget.
    event->accept();
}

// A click needs both the press and the release of the left button inside hitArea().
void K8sSidebarRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && hitArea().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // The action may rebuild the sidebar and delete this row: nothing after it.
    if (click && onTap)
        onTap();
}

// ---- cluster row ------------------------------------------------------------------------

K8sClusterRow::K8sClusterRow(Inputs inputs, QWidget *parent)
    : K8sSidebarRow(parent)
    , m_inputs(std::move(inputs))
    , m_hint(new QToolButton(this))
{
    setFixedHeight(46);
    m_hint->setAutoRaise(true);
    m_hint->setCursor(Qt::PointingHandCursor);
    m_hint->setIcon(Symbols::icon(u"exclamationmark.triangle.fill"_s, QColor(0xF8, 0x71, 0x71)));
    m_hint->setIconSize(QSize(10, 10));
    m_hint->setFixedSize(16, 16);
    m_hint->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    m_hint->setToolTip(u"Connection issues — click to inspect"_s);
    // The callback is looked up at the time of the click, so one replaced through setInputs()
    // takes effect without connecting again. The button takes its own mouse events, so clicking it
    // does not tap the row.
    connect(m_hint, &QToolButton::clicked, this, [this] {
        if (m_inputs.onShowDiagnostics)
            m_inputs.onShowDiagnostics();
    });
    // A new row starts with its chevron already at the final angle; later changes go through
    // setTarget() in setInputs().
    m_turn.jumpTo(m_inputs.isSelected ? 1.0 : 0.0);
    connect(&m_turn, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    updateHint();
}

void K8sClusterRow::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    m_turn.setTarget(m_inputs.isSelected ? 1.0 : 0.0);
    updateHint();
}

// Asks connectionFailed() again, and counts an unset callback as no failure. The repaint is needed
// because paintEvent() gives the title the hint's room while the hint is hidden.
void K8sClusterRow::updateHint()
{
    m_hint->setVisible(m_inputs.connectionFailed && m_inputs.connectionFailed());
    update();
}

// The offsets repeat those of paintEvent() and must change with them. In a row 260 wide the hint
// starts at 209 and ends at 225, just before the dot, which spans 227 to 233.
void K8sClusterRow::resizeEvent(QResizeEvent *event)
{
    // Before the dot (6) and the chevron (10), 5 apart, inset 12 from the trailing edge.
    m_hint->move(width() - 12 - 10 - 5 - 6 - 5 - m_hint->width() + 3, (height() - m_hint->height()) / 2);
    K8sSidebarRow::resizeEvent(event);
}

// Without a status callback the face is an empty string, not an absent one, so refresh() does not
// repaint such a row each time.
std::optional<QString> K8sClusterRow::liveFace() const
{
    return m_inputs.statusColor ? m_inputs.statusColor().name(QColor::HexArgb) : QString();
}

void K8sClusterRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = m_inputs.isSelected;
    // Every hover colour moves with the hover's ease, not only the background.
    const double hover = hoverAmount();
    const QRectF area = rect();
    if (selected)
        p.fillRect(area, faded(orange, 0.07));
    else if (hoverAmount() > 0)
        p.fillRect(area, faded(Qt::white, 0.08 * hoverAmount()));
    const qreal cy = area.height() / 2;

    if (selected)
        fillRounded(p, QRectF(3.5, cy - 10, 3, 20), 1.5, orange);

    const QRectF tile(10, cy - 17, 34, 34);
    fillRounded(p, tile, 8, faded(orange, selected ? 0.18 : 0.06 + 0.04 * hover));
    if (m_inputs.isGenericProvider) {
        const QPixmap logo = Symbols::kubernetesLogo(24, devicePixelRatioF());
        p.drawPixmap(QRectF(tile.center().x() - 12, tile.center().y() - 12, 24, 24), logo, QRectF(logo.rect()));
    } else {
        paintProviderIcon(p, m_inputs.effectiveProvider, QRectF(tile.center() - QPointF(10.5, 10.5), QSizeF(21, 21)));
    }

    // Trailing group, right to left: chevron, dot, hint.
    qreal right = area.width() - 12;
    const QColor chevron =
        selected ? faded(orange, 0.8) : mixColors(QColor(0x4A, 0x54, 0x68), QColor(0x6A, 0x78, 0x88), hover);
    // The turn runs from 0 to 1, taking the chevron from pointing right to pointing down.
    paintSymbol(p, u"chevron.right"_s, chevron, 9, QRectF(right - 10, cy - 5, 10, 10), 90 * m_turn.number());
    right -= 10 + 5;
    const QColor dot = m_inputs.statusColor ? m_inputs.statusColor() : QColor(0x3A, 0x41, 0x50);
    // Must note the same text that liveFace() gives. Noting the grey fallback colour here would
    // make refresh() see a difference at each call.
    notePainted(m_inputs.statusColor ? dot.name(QColor::HexArgb) : QString());
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QRectF(right - 6, cy - 3, 6, 6));
    right -= 6 + 5;
    // `right` now marks where the text's room ends, before a margin of 6. In a row 260 wide it is
    // 222, or 206 with the hint showing.
    if (m_hint->isVisible())
        right -= m_hint->width();

    // The tile ends at 44, so the text starts at 53 and has 163 to fill in a row 260 wide, or 147
    // beside the hint.
    const qreal textLeft = tile.right() + 9;
    const qreal textWidth = std::max<qreal>(0, right - 6 - textLeft);
    const QString name = m_inputs.cluster.contextName;
    const QFont titleFont = sidebarFont(font(), 14, QFont::DemiBold, -0.25);
    const QFont subFont = sidebarFont(font(), 11.5, QFont::Medium, -0.15);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subMetrics(subFont);
    // Both lines are centred as one block. With an empty name the second line is not drawn, and
    // its height and the gap of 3 are left out here as well.
    const qreal block = titleMetrics.height() + (name.isEmpty() ? 0 : 3 + subMetrics.height());
    qreal y = cy - block / 2;
    // Each line keeps its height and shrinks its text before cutting it.
    const QFont titleShown = shrunkToFit(titleFont, name, textWidth, 0.82, p.device());
    p.setFont(titleShown);
    p.setPen(selected ? QColor(0xFF, 0xE7, 0xC9) : mixColors(faded(Qt::white, 0.95), Qt::white, hover));
    p.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleShown, p.device()).elidedText(name, Qt::ElideRight, textWidth));
    if (!name.isEmpty()) {
        y += titleMetrics.height() + 3;
        // Shrunk apart from the title, since the two fonts reach the width at different lengths.
        // What is still too long is cut in the middle, which keeps both ends of the name readable
        // where the title loses its end.
        const QFont subShown = shrunkToFit(subFont, name, textWidth, 0.82, p.device());
        p.setFont(subShown);
        p.setPen(mixColors(QColor(0x95, 0xA0, 0xAE), QColor(0xB5, 0xBF, 0xCB), hover));
        p.drawText(QRectF(textLeft, y, textWidth, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(subShown, p.device()).elidedText(name, Qt::ElideMiddle, textWidth));
    }
}

void K8sClusterRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // The actions run after the menu closes: a deletion may take this row with it.
    std::function<void()> chosen;
    // Each action only copies its callback into `chosen`. Closing the menu without a choice, or
    // choosing an action whose callback is unset, leaves it empty and nothing runs.
    menu.addAction(u"Refresh"_s, this, [&] { chosen = m_inputs.onRefresh; });
    menu.addAction(u"Reconnect"_s, this, [&] { chosen = m_inputs.onReconnect; });
    menu.addSeparator();
    connect(addDestructiveAction(menu, u"Delete Cluster"_s), &QAction::triggered, this,
            [&] { chosen = m_inputs.onDelete; });
    menu.exec(event->globalPos());
    if (chosen)
        chosen();
}

// ---- section header ---------------------------------------------------------------------

K8sSectionHeaderRow::K8sSectionHeaderRow(K8sSection section, bool isExpanded, bool isActive,
                                         std::function<qsizetype()> totalCount, QWidget *parent)
    : K8sSidebarRow(parent)
    , m_section(section)
    , m_expanded(isExpanded)
    , m_active(isActive)
    , m_total(std::move(totalCount))
{
    setFixedHeight(30);
    m_turn.jumpTo(m_expanded ? 1.0 : 0.0);
    connect(&m_turn, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

// Unlike the other rows' setters this one need not fit the height, because the title font does not
// depend on the state.
void K8sSectionHeaderRow::setState(bool isExpanded, bool isActive)
{
    m_expanded = isExpanded;
    m_active = isActive;
    m_turn.setTarget(m_expanded ? 1.0 : 0.0);
    update();
}

QFont K8sSectionHeaderRow::titleFont() const
{
    return sidebarFont(font(), 12.5, QFont::DemiBold, -0.15);
}

// The room between the title's left edge at 47 and the capsule, with a gap of 6. A row 260 wide
// leaves 197 without a count and 173 beside a capsule 24 wide.
qreal K8sSectionHeaderRow::titleWidth(int rowWidth, qsizetype count) const
{
    const qreal capsule = capsuleWidth(sidebarFont(font(), 10, QFont::DemiBold), count, 6);
    return std::max<qreal>(0, rowWidth - 10 - capsule - 6 - 47);
}

// The title's lines, centred, with at least the row's own height.
int K8sSectionHeaderRow::heightOf(qsizetype lines) const
{
    return std::max(30, qCeil(QFontMetricsF(titleFont()).height() * qreal(lines)));
}

// Wraps the title exactly as paintEvent() does. If the two disagreed, each paint would find a
// wrong height and queue another fitHeight().
int K8sSectionHeaderRow::heightFor(int width) const
{
    return heightOf(twoLineText(title(m_section), titleFont(), titleWidth(width, m_total ? m_total() : 0)).size());
}

// The count is enough here, because the capsule's colours are fixed.
std::optional<QString> K8sSectionHeaderRow::liveFace() const
{
    return QString::number(m_total ? m_total() : 0);
}

void K8sSectionHeaderRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hoverAmount() > 0 && !m_active)
        p.fillRect(rect(), faded(Qt::white, 0.08 * hoverAmount()));
    const qreal cy = height() / 2.0;
    const QColor plain = mixColors(faded(Qt::white, 0.85), Qt::white, hoverAmount());
    paintSymbol(p, u"chevron.right"_s, m_active ? QColor(0xF0, 0xA8, 0x78) : plain, 8, QRectF(10, cy - 5, 10, 10),
                90 * m_turn.number());
    paintSymbol(p, icon(m_section), m_active ? orange : plain, 11.5, QRectF(25, cy - 7.5, 15, 15));

    qreal right = width() - 10;
    const QFont countFont = sidebarFont(font(), 10, QFont::DemiBold);
    // Read once per paint, so that the noted face, the capsule and the title's width all rest on
    // the same number.
    const qsizetype total = m_total ? m_total() : 0;
    notePainted(QString::number(total));
    paintCapsule(p, countFont, total, QColor(0xA8, 0xB5, 0xC5), QColor(0x1C, 0x25, 0x35), right, cy, 6, 1.5);
    const QFont titleFont = this->titleFont();
    const QFontMetricsF metrics(titleFont);
    const qreal w = titleWidth(width(), total);
    const QStringList lines = twoLineText(title(m_section), titleFont, w);
    p.setFont(titleFont);
    p.setPen(m_active ? QColor(0xFF, 0xE8, 0xD0) : QColor(Qt::white));
    paintTitleLines(p, lines, metrics, 47, cy - metrics.height() * qreal(lines.size()) / 2, w);
    fitHeightWhenChanged(heightOf(lines.size()));
}

// ---- resource row -----------------------------------------------------------------------

K8sResourceItemRow::K8sResourceItemRow(K8sResource resource, bool isLast, bool isActive, bool isParentActive,
                                       std::function<K8sSidebarBadge()> badge, QWidget *parent)
    : K8sSidebarRow(parent)
    , m_resource(resource)
    , m_last(isLast)
    , m_active(isActive)
    , m_parentActive(isParentActive)
    , m_badge(std::move(badge))
{
    setFixedHeight(32);
}

void K8sResourceItemRow::setState(bool isLast, bool isActive, bool isParentActive)
{
    m_last = isLast;
    m_active = isActive;
    m_parentActive = isParentActive;
    // The active title is set in a heavier weight, which can wrap differently, so the height is
    // measured again after m_active has changed.
    fitHeight();
    update();
}

QFont K8sResourceItemRow::titleFont() const
{
    return sidebarFont(font(), 12, m_active ? QFont::DemiBold : QFont::Medium, -0.1);
}

// The title starts at 33, right after the branch, and keeps 4 from the capsule. The font and the
// padding of 5 must match those given to paintCapsule() in paintEvent().
qreal K8sResourceItemRow::titleWidth(int rowWidth, qsizetype count) const
{
    const qreal capsule = capsuleWidth(sidebarFont(font(), 9, QFont::DemiBold), count, 5);
    return std::max<qreal>(0, rowWidth - 10 - capsule - 4 - 33);
}

// The title's lines with 6 above and below, and at least the row's own height.
int K8sResourceItemRow::heightOf(qsizetype lines) const
{
    return std::max(32, 6 + qCeil(QFontMetricsF(titleFont()).height() * qreal(lines)) + 6);
}

int K8sResourceItemRow::heightFor(int width) const
{
    const qsizetype count = m_badge ? m_badge().count : 0;
    return heightOf(twoLineText(title(m_resource), titleFont(), titleWidth(width, count)).size());
}

// An unset callback stands for a default badge, here and in paintEvent(), so both give the same
// text.
std::optional<QString> K8sResourceItemRow::liveFace() const
{
    return badgeFace(m_badge ? m_badge() : K8sSidebarBadge{});
}

void K8sResourceItemRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_active)
        p.fillRect(rect(), faded(orange, 0.22));
    else if (hoverAmount() > 0)
        p.fillRect(rect(), faded(Qt::white, 0.08 * hoverAmount()));
    if (m_active)
        fillRounded(p, QRectF(0, 0, 3, height()), 1.5, orange);
    // The branch area is 30 wide and starts at 3, beside the active bar, so the branch ends at 31,
    // just before the title at 33. It spans the full height, also when the title wraps, to keep
    // the trunk unbroken.
    paintTreeBranch(p, QRectF(3, 0, 30, height()), m_last,
                    m_parentActive ? faded(orange, 0.65) : QColor(0x5B, 0x6B, 0x86));

    const QFont titleFont = this->titleFont();
    const QFontMetricsF metrics(titleFont);
    const K8sSidebarBadge badge = m_badge ? m_badge() : K8sSidebarBadge{};
    notePainted(badgeFace(badge));
    // The badge's top stands 7 below the row's.
    const QFont badgeFont = sidebarFont(font(), 9, QFont::DemiBold);
    // Repeats the height that paintCapsule() works out, with its padY of 1. paintCapsule() takes a
    // centre, so half of this height is added to the wanted top.
    const qreal badgeHeight = QFontMetricsF(badgeFont).height() + 2 * 1;
    paintCapsule(p, badgeFont, badge.count, badge.color, faded(badge.color, 0.15), width() - 10,
                 7 + badgeHeight / 2, 5, 1);
    const qreal w = titleWidth(width(), badge.count);
    const QStringList lines = twoLineText(title(m_resource), titleFont, w);
    p.setFont(titleFont);
    p.setPen(m_active ? QColor(0xFF, 0xE8, 0xD0) : QColor(Qt::white));
    // Starts at a fixed 6 instead of being centred, so the first line stays level with the badge
    // when the title wraps.
    paintTitleLines(p, lines, metrics, 33, 6, w);
    fitHeightWhenChanged(heightOf(lines.size()));
}

// ---- flat row ---------------------------------------------------------------------------

K8sFlatNavRow::K8sFlatNavRow(K8sSection section, K8sResource resource, bool isActive,
                             std::function<K8sSidebarBadge()> badge, QWidget *parent)
    : K8sSidebarRow(parent)
    , m_section(section)
    , m_resource(resource)
    , m_active(isActive)
    , m_badge(std::move(badge))
{
    setFixedHeight(6 + 28);
}

void K8sFlatNavRow::setActive(bool isActive)
{
    m_active = isActive;
    // Must follow the assignment: titleFont() reads m_active, and the heavier active weight can
    // change the wrapping.
    fitHeight();
    update();
}

QFont K8sFlatNavRow::titleFont() const
{
    return sidebarFont(font(), 13, m_active ? QFont::DemiBold : QFont::Medium, -0.15);
}

qreal K8sFlatNavRow::titleWidth(int rowWidth, qsizetype count) const
{
    const qreal capsule = capsuleWidth(sidebarFont(font(), 10, QFont::DemiBold), count, 6);
    return std::max<qreal>(0, rowWidth - 10 - capsule - 6 - 47);
}

// The blank line, then the title's lines centred in a row at least 28 high.
int K8sFlatNavRow::heightOf(qsizetype lines) const
{
    return 6 + std::max(28, qCeil(QFontMetricsF(titleFont()).height() * qreal(lines)));
}

// The title measured and painted is the section's, while the count comes from the badge.
int K8sFlatNavRow::heightFor(int width) const
{
    const qsizetype count = m_badge ? m_badge().count : 0;
    return heightOf(twoLineText(title(m_section), titleFont(), titleWidth(width, count)).size());
}

std::optional<QString> K8sFlatNavRow::liveFace() const
{
    return badgeFace(m_badge ? m_badge() : K8sSidebarBadge{});
}

void K8sFlatNavRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves out the 6 blank at the top, so backgrounds, bar, icon and title all keep to the lower
    // part. A row 34 high has its inner area from 6 to 34 and its centre at 20.
    const QRectF inner(0, 6, width(), height() - 6);
    if (m_active)
        p.fillRect(inner, faded(orange, 0.22));
    else if (hoverAmount() > 0)
        p.fillRect(inner, faded(Qt::white, 0.08 * hoverAmount()));
    if (m_active)
        fillRounded(p, QRectF(0, inner.top() + 6, 3, inner.height() - 12), 1, orange);
    const qreal cy = inner.center().y();
    const QColor plain = mixColors(faded(Qt::white, 0.82), Qt::white, hoverAmount());
    paintSymbol(p, icon(m_section), m_active ? orange : plain, 11.5, QRectF(25, cy - 7.5, 15, 15));

    const K8sSidebarBadge badge = m_badge ? m_badge() : K8sSidebarBadge{};
    notePainted(badgeFace(badge));
    paintCapsule(p, sidebarFont(font(), 10, QFont::DemiBold), badge.count, badge.color, faded(badge.color, 0.15),
                 width() - 10, cy, 6, 1.5);
    const QFont titleFont = this->titleFont();
    const QFontMetricsF metrics(titleFont);
    const qreal w = titleWidth(width(), badge.count);
    const QStringList lines = twoLineText(title(m_section), titleFont, w);
    p.setFont(titleFont);
    p.setPen(m_active ? QColor(0xFF, 0xE8, 0xD0) : QColor(Qt::white));
    paintTitleLines(p, lines, metrics, 47, cy - metrics.height() * qreal(lines.size()) / 2, w);
    // Last, because only the wrapping just painted tells whether the row still has the right
    // height.
    fitHeightWhenChanged(heightOf(lines.size()));
}

} // namespace obre

#include "moc_K8sSidebarRows.cpp"
