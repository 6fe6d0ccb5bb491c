/*
 * Draws the chips of the tab strip and turns mouse events on them into signals; neither chip
 * changes a tab itself. Both keep the looks and flags they were built with, so a changed tab needs
 * a new chip, and only hover and press state varies during a chip's life. Geometry is worked out
 * from the current size on each call, and painting and hit testing read the same rectangle
 * methods, which keeps what is drawn and what takes clicks together. The helpers at the top are
 * shared, the frame being drawn before any icon or text.
 */
#include "app/ui/chrome/ChromeTabChip.h"
#include "modules/ChipFill.h"

#include "app/TabStripSizing.h"
#include "app/ui/AppPalette.h"
#include "platform/ui/Color.h"
#include "platform/ui/Symbols.h"
#include "rdp/ui/RDPGlyphs.h"

#include <QApplication>
#include <algorithm>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace obre {

namespace {

QColor withOpacity(const QString &hex, qreal opacity)
{
    QColor c(hex);
    c.setAlphaF(opacity);
    return c;
}

// Starts from the widget's own font so that the family carries over. Text must be measured and
// drawn with the same size and weight, or the boxes from textLayout() no longer fit it.
QFont chipFont(const QWidget *widget, int pixelSize, QFont::Weight weight)
{
    QFont f = widget->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// Whole-pixel rounding goes outwards: the 7-point pin on a chip 40 high spans 16.5 to 23.5 and is
// painted into 16 to 24.
void drawSymbol(QPainter &painter, const QString &symbol, const QColor &color, const QRectF &box)
{
    Symbols::icon(symbol, color).paint(&painter, box.toAlignedRect());
}

// The desktop's own file-manager icon where its theme has one, else ours.
void drawFileManagerIcon(QPainter &painter, const QRectF &box)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The source rectangle is in the pixmap's own pixels, so the whole image is scaled into the
    // box whatever its pixel ratio. A null pixmap draws nothing here.
    const QPixmap icon = Symbols::fileManagerPixmap(qCeil(std::min(box.width(), box.height())), ratio);
    if (!icon.isNull())
        painter.drawPixmap(box, icon, QRectF(icon.rect()));
}

// A chip's icon in the square `box`; `color` is the icon colour of symbols and template images.
void drawChipIcon(QPainter &painter, const ChipIcon &icon, const QColor &color, const QRectF &box)
{
    using K = ChipIcon::Kind;
    switch (icon.kind) {
    case K::providerLogo:
        Symbols::paintMark(painter, icon.name, box);
        return;
    case K::kubernetesLogo: {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap logo = Symbols::kubernetesLogo(qCeil(box.width()), ratio);
        painter.drawPixmap(box, logo, QRectF(logo.rect()));
        return;
    }
    // paintMark() reports whether it drew the mark; when it did not, a generic server symbol in
    // the same colour fills the box, so the chip is not left without an icon.
    case K::distroLogo:
        if (!Symbols::paintMark(painter, icon.name, box, color))
            drawSymbol(painter, QStringLiteral("server.rack"), color, box);
        return;
    case K::fileManager:
        drawFileManagerIcon(painter, box);
        return;
    case K::windowsLogo:
        WindowsLogo::paint(painter, box, QColor(windowsLogoTint), WindowsEra::modern);
        return;
    case K::symbol:
        drawSymbol(painter, icon.name, color, box);
        return;
    }
}

// Background, active bar and leading separator, shared by both chip kinds.
void drawChipFrame(QPainter &painter, const QRect &rect, bool active, bool hovered, const QString &barColor,
                   bool separator, qreal separatorHeight, qreal separatorOpacity)
{
    const QString fill = chipFill(active, hovered);
    if (!fill.isEmpty()) {
        const QPainterPath shape = active ? chromeTabShape(rect, 6, 8) : chromeTabShape(rect, 5, 6);
        painter.fillPath(shape, QColor(fill));
    }
    // The bar leaves 4 points free below it: on a chip 40 high it covers 34 to 36. It comes after
    // the fill, which would otherwise hide it, and an empty colour means no bar.
    if (active && !barColor.isEmpty())
        painter.fillRect(QRectF(0, rect.height() - 4 - 2, rect.width(), 2), QColor(barColor));
    // Centred, then raised by 2. With a height of 40, a 28-point separator runs from 4 to 32 and a
    // 14-point one from 11 to 25.
    if (separator)
        painter.fillRect(QRectF(0, (rect.height() - separatorHeight) / 2 - 2, 1, separatorHeight),
                         AppPalette::white(separatorOpacity));
}

} // namespace

ChromeTabChip::ChromeTabChip(const WorkspaceTab &tab, const ChipLook &look, State state, QWidget *parent)
    : QWidget(parent)
    , m_tab(tab)
    , m_look(look)
    , m_state(state)
{
    setObjectName(QStringLiteral("ChromeTabChip"));
    // Without tracking, move events come only while a button is held, and the close button would
    // not light up under a resting pointer.
    setMouseTracking(true);
    setToolTip(chipTooltip(tab));
    setAccessibleName(look.title);
}

QRect ChromeTabChip::closeButtonSlot() const
{
    const ChipDensity d = density();
    if (d == ChipDensity::narrow || d == ChipDensity::iconOnly)
        return {};
    // On a chip 160 wide and 40 high that has room for the button, this is the square at x 130, y
    // 9.
    return QRect(width() - 8 - 22, (height() - 22) / 2, 22, 22);
}

// A null rectangle contains no point, so the press, move and release handlers need no separate
// test for chips without a close button.
QRect ChromeTabChip::closeButtonRect() const
{
    return m_state.isPinned ? QRect() : closeButtonSlot();
}

QRect ChromeTabChip::contentRect() const
{
    const QRect slot = closeButtonSlot();
    // With the slot at x 130 the content ends at 126. Without a slot it ends 4 short of the chip's
    // edge, except on an icon-only chip, whose content takes the full width.
    const int right = slot.isNull() ? width() - (density() == ChipDensity::iconOnly ? 0 : 4) : slot.left() - 4;
    return QRect(0, 0, right, height());
}

// The horizontal place depends on density and pin: centred when only the icon shows, otherwise
// after the leading padding, moved on by 11 where the large pin stands in front. textLayout()
// starts its row from the right edge of this box.
QRectF ChromeTabChip::iconRect() const
{
    const ChipDensity d = density();
    const qreal side = m_look.icon.side(d == ChipDensity::iconOnly);
    qreal x = chipLeadingPadding(d, m_state.isPinned);
    if (d == ChipDensity::iconOnly)
        x = (width() - side) / 2;
    else if (m_state.isPinned && d != ChipDensity::narrow)
        x += 7 + 4; // the 7-point pin marker in front
    return QRectF(x, (height() - side) / 2.0, side, side);
}

// Used both to measure the title in textLayout() and to draw it in paintEvent(). Weight follows
// selection as well as density, so the same title can need a different width once its tab is
// active.
QFont ChromeTabChip::titleFont() const
{
    const ChipDensity d = density();
    const int size = d == ChipDensity::wide ? 13 : d == ChipDensity::regular ? 12 : 11;
    const QFont::Weight weight = !m_state.isActive    ? QFont::Normal
        : d == ChipDensity::wide                      ? QFont::DemiBold
                                                      : QFont::Medium;
    return chipFont(this, size, weight);
}

// One row from the icon on, 4 apart: group path, title, badge. The title gives way (elided)
// when the row would pass the content's end; the badge keeps its size.
ChromeTabChip::ChipTextLayout ChromeTabChip::textLayout() const
{
    ChipTextLayout layout;
    const ChipDensity d = density();
    if (d == ChipDensity::iconOnly)
        return layout;
    const qreal mid = height() / 2.0;
    // The content starts at x 0, so its width is also its right end.
    const qreal end = contentRect().width();
    qreal x = iconRect().right() + 4;
    if (d == ChipDensity::wide && !m_look.subgroup.isEmpty()) {
        const QFontMetricsF small(chipFont(this, 11, QFont::Normal));
        // A group path longer than the room left is cut to it, not elided; only the title gets an
        // ellipsis.
        const qreal subgroup = std::min(small.horizontalAdvance(m_look.subgroup), std::max(0.0, end - x));
        layout.subgroup = QRectF(x, 0, subgroup, height());
        x += subgroup + 3;
        const qreal slash = small.horizontalAdvance(QStringLiteral("/"));
        layout.slash = QRectF(x, 0, slash, height());
        x += slash + 3;
    }
    // A default QSizeF is -1 by -1 and counts as empty, so the width is read below only after one
    // of the branches has set a real size.
    QSizeF badge;
    if (m_look.showsEnvironment) {
        // The narrow chip's dot needs no badge text; the other densities show a badge only when
        // there is some.
        if (d == ChipDensity::narrow) {
            badge = QSizeF(5, 5);
        } else if (!m_look.badge.isEmpty()) {
            const ChipBadgeLook look = chipBadgeLook(d, m_state.isActive);
            const QFontMetricsF metrics(chipFont(this, look.fontPixelSize, QFont::Bold));
            badge = QSizeF(metrics.horizontalAdvance(m_look.badge) + 2 * look.padX, metrics.height() + 2 * look.padY);
        }
    }
    // With the content ending at 126, the title starting at 40 and a badge 30 wide, the room is
    // 126 - 40 - 34 = 52. A title of 80 is cut to 52 and the badge runs from 96 to 126; a title of
    // 20 pulls the badge in to 64.
    const qreal room = std::max(0.0, end - x - (badge.isEmpty() ? 0 : badge.width() + 4));
    const qreal title = std::min(QFontMetricsF(titleFont()).horizontalAdvance(m_look.title), room);
    layout.title = QRectF(x, 0, title, height());
    if (!badge.isEmpty())
        layout.badge = QRectF(QPointF(x + title + 4, mid - badge.height() / 2), badge);
    return layout;
}

void ChromeTabChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ChipDensity d = density();
    const bool active = m_state.isActive;
    // A dragged chip's content fades; its background, bar and separator stay.
    drawChipFrame(painter, rect(), active, m_hovered, m_look.envColor, !m_state.prevIsActive, 28, 0.35);
    if (m_state.isDragged)
        painter.setOpacity(0.3);

    // The pin has two forms: 7 points in front of the icon on roomier chips, or 6 points over the
    // icon's lower left corner on narrow and icon-only ones. The small one is drawn after the icon
    // so that it lies on top.
    const qreal mid = height() / 2.0;
    const bool smallPin = d == ChipDensity::narrow || d == ChipDensity::iconOnly;
    if (m_state.isPinned && !smallPin)
        drawSymbol(painter, QStringLiteral("pin.fill"),
                   active ? withOpacity(QStringLiteral("#F59E0B"), 0.85) : AppPalette::white(0.32),
                   QRectF(chipLeadingPadding(d, true), mid - 3.5, 7, 7));
    // Indexed by the numeric value of the density, so the entries must stay in the enum's order,
    // one for each density. The same holds for the title opacities further down.
    static const qreal inactiveIcon[] = {0.3, 0.3, 0.42, 0.55, 0.65};
    const QColor iconColor = active ? Color::fromHex(m_look.tint) : AppPalette::white(inactiveIcon[int(d)]);
    const QRectF icon = iconRect();
    drawChipIcon(painter, m_look.icon, iconColor, icon);
    if (m_state.isPinned && smallPin)
        drawSymbol(painter, QStringLiteral("pin.fill"),
                   active ? QColor(QStringLiteral("#F59E0B")) : AppPalette::white(0.55),
                   QRectF(icon.left() - 1, icon.bottom() - 6 + 1, 6, 6));
    // Nothing below applies to an icon-only chip: it has no text row, and closeButtonRect() is
    // null for it.
    if (d == ChipDensity::iconOnly)
        return;

    const ChipTextLayout layout = textLayout();
    if (m_look.showsEnvironment && !layout.badge.isNull()) {
        if (d == ChipDensity::narrow) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(m_look.envColor, active ? 0.9 : 0.55));
            painter.drawEllipse(layout.badge);
        } else {
            // Must be asked with the same density and active flag as in textLayout(), which sized
            // the box from this look's font and padding.
            const ChipBadgeLook badge = chipBadgeLook(d, active);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(m_look.envColor, badge.fillOpacity));
            painter.drawRoundedRect(layout.badge, badge.cornerRadius, badge.cornerRadius);
            painter.setFont(chipFont(this, badge.fontPixelSize, QFont::Bold));
            painter.setPen(withOpacity(m_look.envColor, badge.textOpacity));
            painter.drawText(layout.badge, Qt::AlignCenter, m_look.badge);
        }
    }

    static const qreal inactiveTitle[] = {0.38, 0.42, 0.52, 0.52, 0.52};
    if (!layout.subgroup.isNull()) {
        painter.setFont(chipFont(this, 11, QFont::Normal));
        painter.setPen(AppPalette::white(active ? 0.48 : 0.2));
        painter.drawText(layout.subgroup, Qt::AlignVCenter | Qt::AlignLeft, m_look.subgroup);
        painter.setPen(AppPalette::white(0.16));
        painter.drawText(layout.slash, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("/"));
    }
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(AppPalette::white(active ? 0.92 : inactiveTitle[int(d)]));
    // The box is exactly as wide as the title when it fits, so eliding with the measuring font
    // leaves it whole; another font could put an ellipsis on a title that has room.
    painter.drawText(layout.title, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(m_look.title, Qt::ElideRight, layout.title.width()));

    const QRect close = closeButtonRect();
    if (close.isNull())
        return;
    // setOpacity() replaces the earlier value instead of multiplying it, so the drag's 0.3 is
    // applied again here. A dragged chip that is neither active nor hovered gets 0.3 * 0.65 =
    // 0.195.
    painter.setOpacity((m_state.isDragged ? 0.3 : 1.0) * (active || m_hovered ? 1.0 : 0.65));
    const QColor symbol = m_closeHovered ? AppPalette::white(0.9)
        : (active || m_hovered)          ? AppPalette::white(0.55)
                                         : AppPalette::white(0.4);
    const QColor circle = m_closeHovered ? AppPalette::white(0.18)
        : (active || m_hovered)          ? AppPalette::white(0.08)
                                         : QColor(Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(close);
    drawSymbol(painter, QStringLiteral("xmark"), symbol, QRectF(close.center() - QPointF(5, 5), QSizeF(10, 10)));
}

void ChromeTabChip::mousePressEvent(QMouseEvent *event)
{
    const QUuid id = m_tab.id;
    if (event->button() == Qt::MiddleButton) {
        // A pinned tab stays (the model refuses it too) and the click goes on to the strip.
        if (m_state.isPinned) {
            event->ignore();
            return;
        }
        // A slot may rebuild the whole row during this call. The strip hides its old chips and
        // deletes them later, which is why the chip may still go on after the signal.
        emit closeRequested(id);
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The strip's showMenu() is connected directly and runs the menu in place, so this returns
        // only once the menu has closed.
        emit menuRequested(id, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Recorded for a left press anywhere on the chip, the close button included. Selecting happens
    // at once, while closing waits for the release.
    m_pressAt = event->position().toPoint();
    if (!closeButtonRect().contains(*m_pressAt))
        emit selectRequested(id);
    event->accept();
}

void ChromeTabChip::mouseMoveEvent(QMouseEvent *event)
{
    const bool overClose = closeButtonRect().contains(event->position().toPoint());
    if (overClose != m_closeHovered) {
        m_closeHovered = overClose;
        update();
    }
    // The distance adds both axes: 6 right and 4 down count as 10. A press on the close button can
    // turn into a drag too.
    if (m_pressAt && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Forgetting the press first lets one press start only one drag, and keeps the release
        // that follows from counting as a click on the close button.
        m_pressAt.reset();
        emit dragStarted(m_tab.id);
    }
}

void ChromeTabChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Like any button, the close button runs on a click that began on it.
    if (m_pressAt && event->button() == Qt::LeftButton && closeButtonRect().contains(*m_pressAt)
        && closeButtonRect().contains(event->position().toPoint()))
        emit closeRequested(m_tab.id);
    m_pressAt.reset();
}

void ChromeTabChip::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

// No move event reports the pointer once it is outside, so the close button's highlight has to be
// cleared here as well.
void ChromeTabChip::leaveEvent(QEvent *)
{
    m_hovered = false;
    m_closeHovered = false;
    update();
}

// The right look and the right id are separate: painting tests the look and shows a placeholder
// without it, while a click tests the id and selects nothing without it.
SplitGroupTabChip::SplitGroupTabChip(const ChipLook &left, const std::optional<ChipLook> &right, const QUuid &leftId,
                                     const std::optional<QUuid> &rightId, bool isActive, bool prevIsActive, int index,
                                     QWidget *parent)
    : QWidget(parent)
    , m_left(left)
    , m_right(right)
    , m_leftId(leftId)
    , m_rightId(rightId)
    , m_isActive(isActive)
    , m_prevIsActive(prevIsActive)
    , m_index(index)
{
    setObjectName(QStringLiteral("SplitGroupTabChip"));
    setMouseTracking(true);
    setToolTip(QStringLiteral("Split view: ") + left.title + QStringLiteral("  |  ")
               + (right ? right->title : QStringLiteral("choose second pane")));
}

// Unlike on a plain chip there is no density or pin test, so the button is there at any width.
QRect SplitGroupTabChip::closeButtonRect() const
{
    return QRect(width() - 6 - 22, (height() - 22) / 2, 22, 22);
}

QRect SplitGroupTabChip::leftHalf() const
{
    // Includes the 10 points of leading padding, which therefore take clicks; paintEvent() takes
    // them off again for the icon and title.
    return QRect(0, 0, rightHalf().left() - 11, height());
}

QRect SplitGroupTabChip::rightHalf() const
{
    // The free width is what remains after the padding, the gap and the close button. On a chip
    // 200 wide the button starts at 172 and 147 points are free: the left half ends at 10 + 73 =
    // 83, the right one runs from 94 to 168, and the odd point goes to the right.
    const int free = closeButtonRect().left() - 4 - 10 - 11;
    return QRect(10 + free / 2 + 11, 0, free - free / 2, height());
}

void SplitGroupTabChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The empty colour leaves out the active bar. The separator shows only between two inactive
    // neighbours, and not on the first chip.
    drawChipFrame(painter, rect(), m_isActive, m_hovered, QString(), m_index >= 1 && !m_isActive && !m_prevIsActive, 14,
                  0.14);
    const qreal mid = height() / 2.0;
    const QRect right = rightHalf();
    const QRectF leftHalf = QRectF(this->leftHalf()).adjusted(10, 0, 0, 0);
    // Draws one half. The icon's opacity is set between save() and restore() so that it does not
    // reach the title, which brings its own colour.
    const auto half = [&](const ChipLook &look, const QRectF &box, qreal iconOpacity, const QFont &f,
                          const QColor &text) {
        const qreal side = look.icon.side(false);
        {
            // The file manager's icon keeps its full opacity; the others take the half's.
            painter.save();
            if (look.icon.kind != ChipIcon::Kind::fileManager)
                painter.setOpacity(iconOpacity);
            drawChipIcon(painter, look.icon, Color::fromHex(look.tint), QRectF(box.left(), mid - side / 2, side, side));
            painter.restore();
        }
        painter.setFont(f);
        painter.setPen(text);
        const qreal textLeft = box.left() + side + 5;
        // A half too narrow for its icon gets a title box of width 0 instead of a negative one.
        const QRectF titleBox(textLeft, 0, std::max(0.0, box.right() - textLeft), height());
        painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(f).elidedText(look.title, Qt::ElideRight, titleBox.width()));
    };
    half(m_left, leftHalf, m_isActive ? 1 : 0.6, chipFont(this, 11, m_isActive ? QFont::DemiBold : QFont::Normal),
         AppPalette::white(m_isActive ? 0.9 : 0.5));
    // Stands in the 11-point gap between the halves: with the gap from 83 to 94 the line is at 88.
    painter.fillRect(QRectF(right.left() - 6, mid - 8, 1, 16), AppPalette::white(0.22));
    if (m_right) {
        half(*m_right, right, m_isActive ? 0.85 : 0.5, chipFont(this, 11, QFont::Normal),
             AppPalette::white(m_isActive ? 0.8 : 0.4));
    } else {
        painter.setFont(chipFont(this, 11, QFont::Normal));
        painter.setPen(AppPalette::white(0.28));
        painter.drawText(right, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Choose…"));
    }
    const QRect close = closeButtonRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_closeHovered ? AppPalette::white(0.18) : QColor(Qt::transparent));
    painter.drawEllipse(close);
    const QColor symbol = m_closeHovered ? AppPalette::white(0.9)
        : (m_isActive || m_hovered)      ? AppPalette::white(0.55)
                                         : AppPalette::white(0.35);
    drawSymbol(painter, QStringLiteral("xmark"), symbol, QRectF(close.center() - QPointF(5, 5), QSizeF(10, 10)));
}

void SplitGroupTabChip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The close button acts on the release, as any button does.
    m_closePressed = closeButtonRect().contains(at);
    if (!m_closePressed && rightHalf().contains(at)) {
        if (m_rightId)
            emit selectRequested(*m_rightId);
    } else if (!m_closePressed && leftHalf().contains(at))
        emit selectRequested(m_leftId);
    // Accepted in the gap and the padding as well, so a left press on the chip does not reach the
    // strip and move the window.
    event->accept();
}

void SplitGroupTabChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Pressing the close button and sliding off it before letting go changes nothing.
    if (m_closePressed && event->button() == Qt::LeftButton && closeButtonRect().contains(event->position().toPoint()))
        emit exitSplitRequested();
    m_closePressed = false;
}

void SplitGroupTabChip::mouseMoveEvent(QMouseEvent *event)
{
    const bool over = closeButtonRect().contains(event->position().toPoint());
    if (over != m_closeHovered) {
        m_closeHovered = over;
        update();
    }
}

void SplitGroupTabChip::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void SplitGroupTabChip::leaveEvent(QEvent *)
{
    m_hovered = false;
    m_closeHovered = false;
    update();
}

} // namespace obre

#include "moc_ChromeTabChip.cpp"
