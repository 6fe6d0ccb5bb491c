/*
 * Paints the content of table cells: single or wrapped text, rows of mixed runs, usage bars and
 * dots. Text goes through two caches kept in the painter, one of fonts with their metrics and one
 * of finished single-line layouts; both hand out references into a hash, so a reference is to be
 * used before the next call that may insert. Runs have one layout routine that measures, draws or
 * records spans depending on its arguments, which keeps hit testing in step with what is on
 * screen. The const methods change the caches, so one painter object is not for use from several
 * threads at once.
 */
#include "kubernetes/ui/workspace/K8sCellPainter.h"

#include "kubernetes/store/K8sUsageBar.h"
#include "platform/ui/Symbols.h"

#include <QFontMetrics>
#include <QImage>
#include <QPen>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace obre {

namespace {

const QColor secondaryText(0xC4, 0xCA, 0xD4);
const QColor barTrack(0x34, 0x37, 0x3F, 128);
constexpr int runSpacing = 4;
constexpr int markerSpacing = 6;

// A spacing of 0 means "not set" and yields the form's own gap, so a run cannot ask for no gap at
// all.
qreal gapAfter(const K8sCellRun &run, int own)
{
    return run.spacing ? run.spacing : own;
}

// A colour of 0 means "not set" and becomes the secondary text colour. The opacity is a percentage
// that multiplies the colour's own alpha: alpha 0.5 at opacity 50 ends as 0.25. Since fromRgba
// keeps the alpha byte, a non-zero colour with alpha 0 stays invisible.
QColor colorOf(QRgb rgb, int opacity)
{
    QColor color = rgb ? QColor::fromRgba(rgb) : secondaryText;
    color.setAlphaF(color.alphaF() * float(opacity) / 100.f);
    return color;
}

// Bold leaves the switch to the final return, which also gives every path a value without a
// default label.
QFont::Weight qtWeight(K8sCellStyle::Weight weight)
{
    switch (weight) {
    case K8sCellStyle::regular:
        return QFont::Normal;
    case K8sCellStyle::medium:
        return QFont::Medium;
    case K8sCellStyle::semibold:
        return QFont::DemiBold;
    case K8sCellStyle::bold:
        break;
    }
    return QFont::Bold;
}

// Packs size and weight into one hash key with eight slots per size: 105 takes 840 to 847 and 106
// starts at 848. Weight values have to stay within 0 to 7 or neighbouring sizes would share a key.
int typeKey(int sizeTenths, K8sCellStyle::Weight weight)
{
    return sizeTenths * 8 + int(weight);
}

// Texts a single laid-out line does not draw as the painter's own text drawing does.
bool breaksLines(const QString &text)
{
    return std::ranges::any_of(text, [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

} // namespace

K8sCellPainter::K8sCellPainter(QFont base)
    : m_base(std::move(base))
{
}

void K8sCellPainter::loadRowTypes(const QFont &base)
{
    static bool loaded = false;
    // The flag is set before the work and whatever the base font, so a later call with another
    // base returns at once.
    if (std::exchange(loaded, true))
        return;
    // The rows' own text (names, namespaces, addresses, ages, states) in the types of the
    // kinds' cell styles; an opaque image, as the rows are painted on an opaque surface.
    static const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789-./:%()ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const std::pair<int, K8sCellStyle::Weight> types[] = {
        {105, K8sCellStyle::medium},   {105, K8sCellStyle::regular}, {105, K8sCellStyle::semibold},
        {100, K8sCellStyle::regular},  {100, K8sCellStyle::medium},  {100, K8sCellStyle::semibold},
        {110, K8sCellStyle::semibold}};
    // This painter and its own caches are dropped on return; what lasts is the font and glyph data
    // Qt keeps for the process.
    const K8sCellPainter cells(base);
    // The pixels are neither cleared nor read: the drawing matters just for making Qt load the
    // glyphs.
    QImage image(600, 24, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setPen(secondaryText);
    for (const auto &[size, weight] : types) {
        painter.setFont(cells.font(size, weight));
        painter.drawText(QPointF(0, 18), sample);
    }
}

// Builds a font and its metrics on the first request for a size and weight, then serves them from
// m_types. The reference points into the hash, and a later call that inserts another type can
// invalidate it; copy the font if it must outlive that.
const K8sCellPainter::Type &K8sCellPainter::type(int sizeTenths, K8sCellStyle::Weight weight) const
{
    const int key = typeKey(sizeTenths, weight);
    auto found = m_types.find(key);
    if (found == m_types.end()) {
        // Size 105 is 10.5, times 0.75 gives 7.875 points, which is 10.5 pixels at 96 dots an
        // inch.
        QFont font = m_base;
        // The sizes are points of a 72-dot inch, which are screen pixels at 96 dots an inch.
        font.setPointSizeF(sizeTenths / 10.0 * 0.75);
        font.setWeight(qtWeight(weight));
        found = m_types.insert(key, Type{font, QFontMetrics(font)});
    }
    return *found;
}

// Picks one of three ways: wrapping for a too wide text in a wrapping cell, the painter's own
// drawing for line breaks, tabs or an empty rectangle, and the cached layout for the rest. The
// painter's font and pen stay changed afterwards.
void K8sCellPainter::drawText(QPainter &painter, const QRect &rect, const QString &text, const K8sCellStyle &style,
                              Qt::Alignment alignment) const
{
    const Type &used = type(style.size, style.weight);
    // Set before any path is chosen: drawWrapped relies on this font and pen, and a static text is
    // laid out afresh if the painter's font differs from the one it was prepared with. The colour
    // comes from the pen, so it needs no place in the cache key.
    painter.setFont(used.font);
    painter.setPen(colorOf(style.color, style.opacity));
    if (style.wraps && !rect.isEmpty() && used.metrics.horizontalAdvance(text) > rect.width()) {
        drawWrapped(painter, rect, text, used, alignment);
        return;
    }
    // An empty rectangle is kept out of the cache too, and its text is elided to whatever width
    // there is.
    if (breaksLines(text) || rect.isEmpty()) {
        const bool fits = used.metrics.horizontalAdvance(text) <= rect.width();
        painter.drawText(rect, int(alignment),
                         fits ? text
                              : used.metrics.elidedText(text, style.elideMiddle ? Qt::ElideMiddle : Qt::ElideRight,
                                                        rect.width()));
        return;
    }
    const Shaped &cell = shaped(text, rect.size(), typeKey(style.size, style.weight), used, alignment, style.elideMiddle);
    // Saving, clipping and restoring is spent just on layouts that reach past the cell. The clip
    // is intersected, so one set by the caller still holds.
    if (cell.clipped) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawStaticText(rect.topLeft() + cell.offset, cell.text);
        painter.restore();
        return;
    }
    painter.drawStaticText(rect.topLeft() + cell.offset, cell.text);
}

void K8sCellPainter::drawWrapped(QPainter &painter, const QRect &rect, const QString &text, const Type &used,
                                 Qt::Alignment alignment) const
{
    // The lines the cell's height holds (at least one), the block centred in it as one line is.
    const int most = std::max(1, int(rect.height() / used.metrics.lineSpacing()));
    QTextLayout layout(text, used.font);
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<std::pair<int, int>> lines; // start and length of each shown line
    layout.beginLayout();
    // Each line needs its width before its text range is known. The loop asks for one line beyond
    // the limit, which is how it learns that text is left over.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        if (lines.size() == most) {
            // More than the cell holds: the last shown line takes the rest, cut at its end.
            lines.last().second = int(text.size()) - lines.last().first;
            break;
        }
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const int height = int(lines.size()) * used.metrics.lineSpacing();
    // When the one guaranteed line is taller than the cell, the difference is negative and the
    // block starts above the top edge; the clip below cuts both ends.
    int y = rect.top() + (rect.height() - height) / 2;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    for (qsizetype i = 0; i < lines.size(); ++i, y += used.metrics.lineSpacing()) {
        // Trimming drops the space a line was broken at, which would otherwise push right-aligned
        // or centred text off its place. The last line may hold all the remaining text and is
        // therefore elided, at the right end whatever the style's elide mode.
        QString piece = text.mid(lines[i].first, lines[i].second);
        piece = i + 1 == lines.size() ? used.metrics.elidedText(piece.trimmed(), Qt::ElideRight, rect.width())
                                      : piece.trimmed();
        painter.drawText(QRect(rect.left(), y, rect.width(), used.metrics.lineSpacing()),
                         int((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), piece);
    }
    painter.restore();
}

const K8sCellPainter::Shaped &K8sCellPainter::shaped(const QString &text, const QSize &size, int typeKey,
                                                     const Type &used, Qt::Alignment alignment, bool elideMiddle) const
{
    // Everything that affects the layout belongs in this key. The cell's position does not, as the
    // stored offset is relative to its top-left corner, so equal cells in different rows share an
    // entry.
    ShapedKey key{text, size, typeKey, int(alignment), elideMiddle};
    if (auto found = m_shaped.constFind(key); found != m_shaped.cend())
        return *found;
    // Clearing invalidates every reference returned earlier; drawText is done with its own before
    // it asks for another.
    if (m_shaped.size() >= shapedLimit)
        m_shaped.clear();
    const QString shown = used.metrics.horizontalAdvance(text) <= size.width()
                              ? text
                              : used.metrics.elidedText(text, elideMiddle ? Qt::ElideMiddle : Qt::ElideRight,
                                                        size.width());
    // Placed as the painter places a single line in a rectangle.
    QTextLayout layout(shown, used.font);
    QTextOption option;
    // With manual wrapping and a line width far beyond any cell, the whole text stays on one line
    // that can be measured.
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(std::numeric_limits<int>::max() / 256.0);
    layout.endLayout();
    const qreal width = line.naturalTextWidth();
    const qreal height = line.height();
    qreal x = 0;
    int y = 0;
    if (alignment & Qt::AlignRight)
        x = size.width() - line.horizontalAdvance();
    else if (alignment & Qt::AlignHCenter)
        x = (size.width() - line.horizontalAdvance()) / 2;
    if (alignment & Qt::AlignBottom)
        y = int(size.height() - height);
    else if (alignment & Qt::AlignVCenter)
        y = int((size.height() - height) / 2);
    Shaped cell;
    cell.text = QStaticText(shown);
    // Without this Qt guesses the format, and a cell text that looks like markup would be drawn as
    // rich text. It is set before prepare, which lays the text out.
    cell.text.setTextFormat(Qt::PlainText);
    cell.text.prepare(QTransform(), used.font);
    cell.offset = QPointF(x, y);
    cell.clipped = x < 0 || y < 0 || x + width > size.width() || y + height > size.height();
    return *m_shaped.insert(std::move(key), std::move(cell));
}

// Lays the runs out from `start`: draws them when given a painter, notes each laid run's
// horizontal span in `spans` when given, and returns where they end.
qreal K8sCellPainter::layoutRuns(QPainter *painter, const QRect &rect, const QList<K8sCellRun> &runs,
                                 const K8sCellStyle &style, qreal start, QList<QPair<qreal, qreal>> *spans) const
{
    const bool draw = painter != nullptr;
    // Taken from a QRectF because QRect's centre is a whole pixel: top 0 and height 36 give 18
    // here, but 17 from QRect.
    const qreal middle = QRectF(rect).center().y();
    qreal x = start;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const K8sCellRun &run = runs[i];
        // Runs that would start at or past the last pixel column are not laid out. Each run before
        // that adds exactly one span, so a span's index is its run's index.
        if (x >= rect.right())
            break;
        const QColor color = colorOf(run.color, run.opacity);
        if (run.form == K8sCellRun::plain) {
            // A run without a size takes both size and weight from the cell's style; its own
            // weight is then ignored.
            const Type &used = run.size ? type(run.size, run.weight) : type(style.size, style.weight);
            const int width = used.metrics.horizontalAdvance(run.text);
            if (draw) {
                painter->setFont(used.font);
                painter->setPen(color);
                // The extra pixel widens just the drawing rectangle; the span and the step to the
                // next run use the measured width.
                painter->drawText(QRectF(x, rect.top(), width + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                  run.text);
            }
            if (spans)
                spans->append({x, x + width});
            // A text's marker (chip, badge, icon) keeps a wider gap than text beside text.
            const bool markerFollows = i + 1 < runs.size() && runs[i + 1].form != K8sCellRun::plain;
            x += width + gapAfter(run, markerFollows ? markerSpacing : runSpacing);
            continue;
        }
        if (run.form == K8sCellRun::symbol) {
            // Symbols stand a little taller than the text of their type size.
            const qreal side = std::round((run.size ? run.size : 90) / 10.0 * 1.2);
            if (draw)
                Symbols::icon(run.text, color).paint(painter, QRectF(x, middle - side / 2, side, side).toRect());
            if (spans)
                spans->append({x, x + side});
            x += side + gapAfter(run, runSpacing);
            continue;
        }
        if (run.form == K8sCellRun::outlined) {
            // A type chip: semibold label, tinted plate and a thin border of the tint.
            QFont label = font(95, K8sCellStyle::semibold);
            label.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
            qreal padX = 6;
            QString text = run.text;
            // QRect's right edge is the last pixel inside, hence the 1. With 50 left and a label
            // of 42, the 54 needed at full padding does not fit, so the label gets 42 at the
            // narrow padding of 4.
            const qreal room = rect.right() + 1 - x;
            if (QFontMetricsF(label).horizontalAdvance(text) + 2 * padX > room) {
                // A narrow column: closer letters and a tighter plate, then an elided label.
                label.setLetterSpacing(QFont::AbsoluteSpacing, 0);
                padX = 4;
                text = QFontMetricsF(label).elidedText(text, Qt::ElideRight, std::max<qreal>(room - 2 * padX, 0));
            }
            // Measured after the letter spacing is settled, since metrics keep the font as it was
            // when they were made.
            const QFontMetricsF metrics(label);
            const QRectF plate(x, middle - (metrics.height() + 4) / 2, metrics.horizontalAdvance(text) + 2 * padX,
                               metrics.height() + 4);
            if (draw) {
                QColor fill = color;
                fill.setAlphaF(color.alphaF() * 0.14f);
                QColor border = color;
                border.setAlphaF(color.alphaF() * 0.35f);
                painter->setPen(QPen(border, 0.5));
                painter->setBrush(fill);
                // The inset is half the pen's width, so the border stays within the plate that was
                // measured.
                painter->drawRoundedRect(plate.adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
                painter->setFont(label);
                painter->setPen(color);
                painter->drawText(plate, Qt::AlignCenter, text);
            }
            if (spans)
                spans->append({x, x + plate.width()});
            x += plate.width() + gapAfter(run, runSpacing);
            continue;
        }
        // A chip: a bold label on a tinted, rounded plate; a badge sits on a capsule.
        const bool isChip = run.form == K8sCellRun::chip;
        // Unlike the outlined form, these labels are not shortened in a narrow cell; drawRuns
        // clips what reaches past it.
        QFont label = font(isChip ? 85 : 90, K8sCellStyle::bold);
        if (isChip)
            label.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        const QFontMetricsF metrics(label);
        const qreal padX = isChip ? 5 : 4;
        const QSizeF size(metrics.horizontalAdvance(run.text) + 2 * padX, metrics.height() + 2);
        const QRectF plate(x, middle - size.height() / 2, size.width(), size.height());
        if (draw) {
            QColor fill = color;
            // A chip's plate is its tint at 14 % of the tint's own opacity.
            fill.setAlphaF(isChip ? color.alphaF() * 0.14f : 0.15f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            const qreal radius = isChip ? 3 : plate.height() / 2;
            painter->drawRoundedRect(plate, radius, radius);
            painter->setFont(label);
            painter->setPen(color);
            painter->drawText(plate, Qt::AlignCenter, run.text);
        }
        if (spans)
            spans->append({x, x + size.width()});
        x += size.width() + gapAfter(run, isChip ? 6 : runSpacing);
    }
    return x;
}

qreal K8sCellPainter::runsStart(const QRect &rect, const QList<K8sCellRun> &runs, const K8sCellStyle &style,
                                Qt::Alignment alignment) const
{
    if (!(alignment & Qt::AlignHCenter))
        return rect.left();
    // Measures by laying out without a painter. Texts of 30 and 20 with gaps of 4 end at 58; less
    // the trailing 4 that is 54, and in a cell of 100 they start 23 from its left.
    const qreal width = layoutRuns(nullptr, rect, runs, style, rect.left(), nullptr) - rect.left() - runSpacing;
    // A group wider than the cell starts at the left edge, so its beginning stays visible.
    return std::max<qreal>(rect.left(), rect.left() + (rect.width() - width) / 2);
}

void K8sCellPainter::drawRuns(QPainter &painter, const QRect &rect, const QList<K8sCellRun> &runs,
                              const K8sCellStyle &style, Qt::Alignment alignment) const
{
    painter.save();
    // Called without an operation, this replaces the painter's clip until the restore.
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing);
    layoutRuns(&painter, rect, runs, style, runsStart(rect, runs, style, alignment), nullptr);
    painter.restore();
}

int K8sCellPainter::runAt(const QRect &rect, const QList<K8sCellRun> &runs, const K8sCellStyle &style,
                          Qt::Alignment alignment, qreal x) const
{
    // The part of a run beyond the cell is clipped when drawn, so it must not be hit either.
    if (x > rect.right())
        return -1;
    // Repeats the layout of drawRuns from the same start, so the arguments must equal those used
    // for drawing. Spans leave out the gaps and exclude their right end: a position between two
    // runs gives -1.
    QList<QPair<qreal, qreal>> spans;
    layoutRuns(nullptr, rect, runs, style, runsStart(rect, runs, style, alignment), &spans);
    for (qsizetype i = 0; i < spans.size(); ++i)
        if (x >= spans[i].first && x < spans[i].second)
            return int(i);
    return -1;
}

// The colour and the printed percentage follow `fraction` at once; `barFraction` alters just the
// filled length.
void K8sCellPainter::drawUsageBar(QPainter &painter, const QRect &rect, double fraction,
                                  std::optional<double> barFraction) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgba(usageBar::color(fraction));
    const qreal middle = QRectF(rect).center().y();
    const QRectF track(rect.left(), middle - 2.5, K8sUsageCellMetrics::barWidth, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(barTrack);
    painter.drawRoundedRect(track, 2.5, 2.5);
    const qreal filled = K8sUsageCellMetrics::barWidth * usageBar::filled(barFraction.value_or(fraction));
    // Skipped at zero so that no empty shape is drawn over the track.
    if (filled > 0) {
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(filled, 5)), 2.5, 2.5);
    }
    const QRectF value(track.right() + K8sUsageCellMetrics::barSpacing, rect.top(), K8sUsageCellMetrics::valueWidth,
                       rect.height());
    painter.setFont(font(100, K8sCellStyle::semibold));
    painter.setPen(color);
    painter.drawText(value, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1%").arg(usageBar::percent(fraction)));
    painter.restore();
}

// The ellipse takes a centre and radii: with a left edge of 10 the centre is at 13 and the dot
// covers 10 to 16.
void K8sCellPainter::drawDot(QPainter &painter, const QRectF &rect, const QColor &color) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // At the cell's leading edge, vertically centred.
    painter.drawEllipse(QPointF(rect.left() + 3, rect.center().y()), 3, 3);
    painter.restore();
}

} // namespace obre
