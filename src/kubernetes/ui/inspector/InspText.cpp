/*
 * Breaks a text into lines for a width, elides what does not fit and paints the result, and works
 * out rule rectangles that stay visible at low pixel densities. The height asked of a layout and
 * the lines painted come from the same line breaking, so the two agree for a given width. The
 * lines are not cached but worked out anew at each call, so a setter only has to ask for a new
 * layout, a repaint or both.
 */
#include "kubernetes/ui/inspector/InspText.h"

#include "platform/ui/DesignFont.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace obre {

QFont inspFont(double points, QFont::Weight weight)
{
    return designFont(points, weight);
}

QColor withOpacity(QColor color, double opacity)
{
    // Scales the alpha the colour already has: 0.5 of a half-transparent colour leaves a quarter.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

namespace {
qreal ruleThickness(const QPainter &painter, qreal points)
{
    // The pixels painted into (a backing store, an image), not the widget a painter names.
    const QPaintDevice *device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    // At a ratio of 2 the least thickness is 0.5, so half a point stays as it is; at 1 it is
    // raised to 1. A ratio below 1 counts as 1.
    return std::max(points, 1.0 / std::max(ratio, 1.0));
}
} // namespace

QRectF inspBottomRule(const QPainter &painter, const QWidget &widget, qreal points, qreal above)
{
    const qreal height = ruleThickness(painter, points);
    return QRectF(0, widget.height() - above - height, widget.width(), height);
}

QRectF inspLeadingRule(const QPainter &painter, const QWidget &widget, qreal points)
{
    return QRectF(0, 0, ruleThickness(painter, points), widget.height());
}

InspText::InspText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void InspText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Another text can need another height, so a repaint alone would not do.
    updateGeometry();
    update();
}

void InspText::setMaxLines(int lines)
{
    // With 0 the test for the last line in linesFor() would never match, and the text would run on
    // without a limit.
    m_maxLines = std::max(lines, 1);
    updateGeometry();
}

void InspText::setElideMode(Qt::TextElideMode mode)
{
    // The mode changes what the last line shows but not how many lines there are, so no new layout
    // is needed.
    m_elide = mode;
    update();
}

void InspText::setLetterSpacing(double points)
{
    // The spacing goes into the widget's own font, which both measuring and painting read.
    QFont spaced = font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, points);
    setFont(spaced);
    updateGeometry();
}

QStringList InspText::linesFor(int width) const
{
    const QFontMetricsF metrics(font());
    const QString flat = m_text;
    // Without a width there is nothing to wrap or elide against, so the whole text counts as one
    // line.
    if (width <= 0)
        return {flat};
    if (m_maxLines == 1) {
        QString single = flat;
        single.replace(u'\n', u' ');
        return {metrics.elidedText(single, m_elide, width)};
    }
    QTextLayout layout(flat, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where the line ends, so it must be set before the line's length is
        // read.
        line.setLineWidth(width);
        // With three lines allowed, this holds when two are kept and the third begins.
        if (lines.size() == m_maxLines - 1) {
            // The last line allowed takes the rest of the text, elided.
            QString rest = flat.mid(line.textStart());
            rest.replace(u'\n', u' ');
            lines << metrics.elidedText(rest, m_elide, width);
            break;
        }
        // The blanks a line breaks at go; those the text begins with indent it.
        QString piece = flat.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        lines << (lines.isEmpty() ? piece : piece.trimmed());
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

QSize InspText::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A text 400 wide asks for 261, with the height it has when wrapped at 260.
    return {std::min(metrics.horizontalAdvance(m_text), 260) + 1, heightForWidth(260)};
}

QSize InspText::minimumSizeHint() const
{
    // A layout may squeeze the text to 10 pixels; wrapping and elision deal with the rest.
    return {10, QFontMetrics(font()).height()};
}

int InspText::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    return int(linesFor(width).size()) * metrics.lineSpacing();
}

void InspText::setAlignment(Qt::Alignment alignment)
{
    // Only the horizontal part is kept, as paintEvent() adds the vertical centring itself.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void InspText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const QStringList lines = linesFor(width());
    // Centred in a taller box (a header row), at the top otherwise.
    int y = std::max(0, (height() - int(lines.size()) * metrics.lineSpacing()) / 2);
    for (const QString &line : lines) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), m_alignment | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

} // namespace obre

#include "moc_InspText.cpp"
