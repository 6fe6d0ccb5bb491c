/*
 * Fits a text into a label's width by shrinking its font and breaking it between words, and
 * shortens it only when that isn't enough. One search decides the font and the lines for a width;
 * both the shown text and the height for a width come from it, so they agree. The search runs
 * again when the text, the font range or the label's size changes. The full text is kept apart,
 * because the label's own text holds the broken lines.
 */
#include "platform/ui/FittedLabel.h"

#include "platform/ui/TwoLineText.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

QFont atPixelSize(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    return font;
}

int linesHeight(const QFont &font, qsizetype lines)
{
    return int(std::ceil(QFontMetricsF(font).lineSpacing() * double(lines)));
}

// The lines `text` breaks into between words at `width`, when it fits whole in `maxLines` of them.
std::optional<QStringList> wholeLines(const QString &text, const QFont &font, int width, int maxLines)
{
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return QStringList{text};
    if (maxLines == 1)
        return std::nullopt;
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The space at a break belongs to the line before it and mustn't count towards its width.
        const QString shown = text.mid(line.textStart(), line.textLength()).trimmed();
        // Gives up when a further line would be one too many, or when a single word is wider than
        // the line and sticks out.
        if (lines.size() == maxLines || metrics.horizontalAdvance(shown) > width) {
            layout.endLayout();
            return std::nullopt;
        }
        lines << shown;
    }
    layout.endLayout();
    return lines;
}

} // namespace

FittedLabel::FittedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent)
    , m_full(text)
    , m_maxLines(std::max(maxLines, 1))
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void FittedLabel::setFullText(const QString &text)
{
    if (text == m_full)
        return;
    m_full = text;
    relayout();
    updateGeometry();
}

void FittedLabel::shrinkFrom(const QFont &largest, double minScale)
{
    // The scale is bounded so that the smallest font is never larger than the largest.
    m_shrink = Shrink{largest, std::clamp(minScale, 0.1, 1.0)};
    setFont(largest);
    relayout();
    updateGeometry();
}

QFont FittedLabel::floorFont() const
{
    if (!m_shrink || m_shrink->largest.pixelSize() <= 0)
        return largestFont();
    const QFont &largest = m_shrink->largest;
    // A largest font of 20 pixels with a scale of 0.75 gives 15; at least one pixel is left.
    return atPixelSize(largest, std::max(1, qRound(largest.pixelSize() * m_shrink->minScale)));
}

FittedLabel::Fit FittedLabel::fitTo(int width) const
{
    // Before a layout has given the label any width, the text stays whole in the largest font.
    if (width <= 0)
        return {largestFont(), {m_full}};
    // Without a shrink range this is the largest font itself, so the loop is skipped. From 20 down
    // to 15 pixels, the loop tries 20 to 16 and the check after it 15.
    const QFont floor = floorFont();
    // Largest size first, a pixel at a time down to the floor.
    for (int size = largestFont().pixelSize(); size > floor.pixelSize(); --size) {
        const QFont candidate = atPixelSize(largestFont(), size);
        if (std::optional<QStringList> lines = wholeLines(m_full, candidate, width, m_maxLines))
            return {candidate, *lines};
    }
    if (std::optional<QStringList> lines = wholeLines(m_full, floor, width, m_maxLines))
        return {floor, *lines};
    // Nothing fits whole even at the smallest size, so here the lines are limited.
    return {floor, limitedLines(m_full, floor, width, m_maxLines)};
}

void FittedLabel::relayout()
{
    const Fit fit = fitTo(contentsRect().width());
    if (m_shrink && font() != fit.font)
        setFont(fit.font);
    setText(fit.lines.join(u'\n'));
    // Asks for a new layout only when the number of lines changes, not on every resize.
    if (m_fromShownLines && int(fit.lines.size()) != m_shownLines) {
        m_shownLines = int(fit.lines.size());
        updateGeometry();
    }
}

int FittedLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const Fit fit = fitTo(width - m.left() - m.right());
    return linesHeight(fit.font, fit.lines.size()) + m.top() + m.bottom();
}

void FittedLabel::setHeightFromShownLines(bool on)
{
    m_fromShownLines = on;
    updateGeometry();
}

QSize FittedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QFont largest = largestFont();
    // Rounded up: a width rounded down makes the whole text read as too wide.
    return {int(std::ceil(QFontMetricsF(largest).horizontalAdvance(m_full))) + 1 + m.left() + m.right(),
            linesHeight(largest, m_fromShownLines ? m_shownLines : 1) + m.top() + m.bottom()};
}

QSize FittedLabel::minimumSizeHint() const
{
    const QFont floor = floorFont();
    // Room for three ellipses, so that a layout can squeeze the label far below its text's width.
    return {int(std::ceil(QFontMetricsF(floor).horizontalAdvance(QStringLiteral("\u2026")) * 3)),
            linesHeight(floor, 1)};
}

void FittedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayout();
}

} // namespace obre
