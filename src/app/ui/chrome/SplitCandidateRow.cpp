/*
 * Draws a two-line row by hand on a flat push button and fits it to a given width. The constructor
 * stores the full strings; fitTo() derives shortened copies from them, and measuring, text() and
 * painting work from those copies. Hovering moves an animated opacity whose steps repaint the row.
 * Measuring and drawing share the same fonts and constants, which keeps the reserved space equal
 * to what is painted.
 */
#include "app/ui/chrome/SplitCandidateRow.h"

#include "app/ui/AppPalette.h"
#include "platform/ui/DesignFont.h"
#include "platform/ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

// Across, a row is 14 padding, 14 symbol, 10 gap, the text, 10 gap, 12 arrow and 14 padding: 74
// besides the text. fitTo(), both size hints and paintEvent() count on this same sum, so a new
// part has to be added to each of them.
constexpr int padX = 14;
constexpr int padY = 9;
constexpr int symbolWidth = 14;
constexpr int afterSymbol = 10;
constexpr int arrowSize = 12;
constexpr int beforeArrow = 10;
constexpr int titleSpacing = 4;
constexpr int lineSpacing = 2;
constexpr double restingFill = 0.055;
constexpr double hoveredFill = 0.10;
const QString chevron = QStringLiteral("\u203a");

QFont subgroupFont() { return designFont(10); }
QFont chevronFont() { return designFont(9); }
QFont nameFont() { return designFont(12, QFont::Medium); }
QFont detailFont() { return designFont(10); }

// Rounded up, so that a part given its measured width is not cut by a fraction: 41.2 counts as 42.
int advance(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

SplitCandidateRow::SplitCandidateRow(Content content, QWidget *parent)
    : QPushButton(parent)
    , m_content(std::move(content))
{
    setObjectName(QStringLiteral("SplitCandidate"));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const QString title =
        (m_content.subgroup.isEmpty() ? QString() : m_content.subgroup + u' ' + chevron + u' ') + m_content.name;
    // The full lines stay available here and in the tooltip, as fitTo() may shorten what text()
    // holds.
    setProperty("title", title);
    setProperty("detail", m_content.detail);
    setToolTip(title + u'\n' + m_content.detail);
    m_fill.jumpTo(restingFill);
    connect(&m_fill, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    // The maximum width means no limit: this fills the shown strings for the first time and leaves
    // the width unfixed.
    fitTo(QWIDGETSIZE_MAX);
}

// Starts from m_content and not from the strings shown before, so a row that grows wider again
// gets its text back. A width under 74 gives a room of 0 instead of a negative one.
void SplitCandidateRow::fitTo(int width)
{
    const int room = std::max(0, width - 2 * padX - symbolWidth - afterSymbol - beforeArrow - arrowSize);
    // The name keeps what room it can; the subgroup before it is shortened first.
    const int nameWidth = advance(nameFont(), m_content.name);
    m_shownSubgroup.clear();
    if (!m_content.subgroup.isEmpty()) {
        const int chevronPart = titleSpacing + advance(chevronFont(), chevron) + titleSpacing;
        // The name reserves its own width, but at most half the room. With a room of 200, a
        // chevron part of 12 and a name 150 wide, it reserves 100 and the subgroup may take 88; a
        // name 70 wide leaves it 118.
        const int subgroupRoom = std::max(0, room - chevronPart - std::min(nameWidth, room / 2));
        m_shownSubgroup =
            QFontMetricsF(subgroupFont()).elidedText(m_content.subgroup, Qt::ElideRight, subgroupRoom);
        // A subgroup shortened to nothing also drops its chevron and gaps. Otherwise the name gets
        // what is really left over: in the first case above, a subgroup 60 wide uses 72 and leaves
        // the name 128.
        const int used = m_shownSubgroup.isEmpty() ? 0 : advance(subgroupFont(), m_shownSubgroup) + chevronPart;
        m_shownName = QFontMetricsF(nameFont()).elidedText(m_content.name, Qt::ElideRight, std::max(0, room - used));
    } else {
        m_shownName = QFontMetricsF(nameFont()).elidedText(m_content.name, Qt::ElideRight, room);
    }
    m_shownDetail = QFontMetricsF(detailFont()).elidedText(m_content.detail, Qt::ElideRight, room);
    const QString title =
        (m_shownSubgroup.isEmpty() ? QString() : m_shownSubgroup + u' ' + chevron + u' ') + m_shownName;
    setText(title + u'\n' + m_shownDetail);
    if (width < QWIDGETSIZE_MAX)
        setFixedWidth(width);
    updateGeometry();
    update();
}

int SplitCandidateRow::textWidth() const
{
    int title = advance(nameFont(), m_shownName);
    if (!m_shownSubgroup.isEmpty())
        title += advance(subgroupFont(), m_shownSubgroup) + titleSpacing + advance(chevronFont(), chevron)
            + titleSpacing;
    return std::max(title, advance(detailFont(), m_shownDetail));
}

QSize SplitCandidateRow::sizeHint() const
{
    const int lines = int(std::ceil(QFontMetricsF(nameFont()).height() + lineSpacing
                                    + QFontMetricsF(detailFont()).height()));
    return {2 * padX + symbolWidth + afterSymbol + textWidth() + beforeArrow + arrowSize, 2 * padY + lines};
}

QSize SplitCandidateRow::minimumSizeHint() const
{
    // Counts no text, which makes 74 the least width. SplitOverlayView uses it as the floor when
    // it fits the rows to a narrow pane.
    return {2 * padX + symbolWidth + afterSymbol + beforeArrow + arrowSize, sizeHint().height()};
}

// The fill fades through the animation, while text and arrow colours read m_hovered and switch at
// once; update() is for those. Returning early when nothing changed avoids setting the target
// again.
void SplitCandidateRow::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_fill.setTarget(hovered ? hoveredFill : restingFill);
    update();
}

void SplitCandidateRow::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    setHovered(true);
}

void SplitCandidateRow::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    setHovered(false);
}

void SplitCandidateRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(shape, AppPalette::white(m_fill.number()));

    const QRectF inner = QRectF(rect()).adjusted(padX, padY, -padX, -padY);
    const qreal mid = inner.center().y();
    Symbols::icon(m_content.symbol, m_content.tint)
        .paint(&painter, QRectF(inner.left() + 2, mid - 5, 10, 10).toAlignedRect());

    const qreal textLeft = inner.left() + symbolWidth + afterSymbol;
    const qreal textRight = inner.right() - arrowSize - beforeArrow;
    const qreal nameHeight = QFontMetricsF(nameFont()).height();
    const qreal detailHeight = QFontMetricsF(detailFont()).height();
    // Both lines are centred as one block: with heights of 15 and 12 the block is 29 high and
    // starts 14.5 above the middle.
    const qreal top = mid - (nameHeight + lineSpacing + detailHeight) / 2;
    const QRectF titleLine(textLeft, top, std::max(0.0, textRight - textLeft), nameHeight);
    qreal x = textLeft;
    // Moves x on by the same rounded-up width that fitTo() counted, so the parts end where the
    // fitting expected them to.
    const auto drawPart = [&](const QFont &font, const QColor &color, const QString &text) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(x, titleLine.top(), titleLine.right() - x, titleLine.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        x += advance(font, text);
    };
    if (!m_shownSubgroup.isEmpty()) {
        drawPart(subgroupFont(), AppPalette::white(0.36), m_shownSubgroup);
        x += titleSpacing;
        drawPart(chevronFont(), AppPalette::white(0.20), chevron);
        x += titleSpacing;
    }
    drawPart(nameFont(), AppPalette::white(m_hovered ? 1.0 : 0.8), m_shownName);
    painter.setFont(detailFont());
    painter.setPen(AppPalette::white(m_hovered ? 0.55 : 0.32));
    painter.drawText(QRectF(textLeft, top + nameHeight + lineSpacing, titleLine.width(), detailHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, m_shownDetail);

    Symbols::icon(QStringLiteral("arrow.right.circle"), AppPalette::white(m_hovered ? 0.60 : 0.20))
        .paint(&painter, QRectF(inner.right() - arrowSize, mid - arrowSize / 2.0, arrowSize, arrowSize).toAlignedRect());
}

} // namespace obre

#include "moc_SplitCandidateRow.cpp"
