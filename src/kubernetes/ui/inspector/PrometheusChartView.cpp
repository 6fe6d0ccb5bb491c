/*
 * Paints a node's CPU chart from a layout worked out afresh at each paint, from the stored data
 * and the current width. The painter is shifted right by the side overhang, so x = 0 is the plot's
 * left edge throughout. The plot is drawn first under a clip, then the time row and the legend
 * below it without one. New data only needs a repaint: the size hints come from the plot height
 * and constants, so they stay the same whatever the data holds.
 */
#include "kubernetes/ui/inspector/PrometheusChartView.h"

#include "kubernetes/ui/inspector/PrometheusChartLayout.h"

#include <QPainter>

#include <algorithm>

namespace obre {

namespace {

const QColor kAxisText(QStringLiteral("#6E6E6E"));

// Works on its own copy of the colour, so the caller's keeps its opacity.
QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

QPen linePen(const QColor &color)
{
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

QPen rulePen(double opacity)
{
    QPen pen(withAlpha(Qt::white, opacity), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({4, 4}); // in line widths, which are 1 here
    pen.setMiterLimit(10);
    return pen;
}

QFont chartFont(int points)
{
    QFont font;
    // A pixel size keeps the text in the same units as the plot's coordinates; a point size would
    // scale with the screen's DPI.
    font.setPixelSize(points);
    font.setWeight(QFont::Normal);
    return font;
}

void drawCentred(QPainter &painter, const QFontMetricsF &metrics, const QString &text, QPointF centre)
{
    // The box is as large as the text and centred on the point: a text of 20 × 10 at (0, 8) fills
    // x from -10 to 10 and y from 3 to 13.
    const QSizeF size = metrics.size(Qt::TextSingleLine, text);
    painter.drawText(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()),
                     Qt::AlignCenter, text);
}

// The legend's texts, cut with "…" from the last entry back when the row is wider than its room.
QStringList fittedLegendTexts(const QList<PrometheusChartLayout::LegendEntry> &legend, const QFontMetricsF &metrics,
                              double room)
{
    QStringList texts;
    // An entry takes 14 for its swatch, 4 for the gap and then its text, with 12 between entries.
    // Three texts 50 wide need 2 × 12 + 3 × 68 = 228. These numbers must match the steps of x in
    // paintEvent.
    double total = legend.isEmpty() ? 0 : 12.0 * double(legend.size() - 1);
    for (const PrometheusChartLayout::LegendEntry &entry : legend) {
        texts.append(entry.text);
        total += 14 + 4 + metrics.horizontalAdvance(entry.text);
    }
    // Stops as soon as the row fits, so earlier entries stay whole if cutting later ones is
    // enough. Only texts shrink; swatches and gaps keep their width even when the room is smaller
    // than they are.
    for (qsizetype i = texts.size() - 1; i >= 0 && total > room; --i) {
        const double before = metrics.horizontalAdvance(texts[i]);
        // With an overflow of 20, a text 50 wide may keep at most 30. The limit stops at 0 because
        // the overflow can be larger than the text itself.
        texts[i] = metrics.elidedText(texts[i], Qt::ElideRight, std::max(0.0, before - (total - room)));
        // Takes off what the cut really freed, measured again, since the elided text may be
        // narrower than its limit; what still overflows falls to the entry before.
        total -= before - metrics.horizontalAdvance(texts[i]);
    }
    return texts;
}

} // namespace

PrometheusChartView::PrometheusChartView(NodePromData data, int plotHeight, QWidget *parent)
    : QWidget(parent)
    , m_data(std::move(data))
    , m_plotHeight(plotHeight)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PrometheusChartView::setData(NodePromData data)
{
    m_data = std::move(data);
    update();
}

QSize PrometheusChartView::sizeHint() const
{
    // The default plot height of 140 gives 344 × 174: 320 + 2 × 12 across, and 140 + 16 + 4 + 14
    // down.
    return {320 + 2 * sideOverhang, m_plotHeight + timeRowHeight + legendTopPadding + legendRowHeight};
}

QSize PrometheusChartView::minimumSizeHint() const
{
    // Only the width may shrink, to 144; the height is the same as the hint's, in line with the
    // fixed vertical size policy.
    return {120 + 2 * sideOverhang, sizeHint().height()};
}

void PrometheusChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(sideOverhang, 0);
    // The new variable already hides QWidget::width() in its own initialiser, hence `this->`. A
    // widget narrower than 24 gets a plot of width 0, not a negative one.
    const double width = std::max(0, this->width() - 2 * sideOverhang);
    const double height = m_plotHeight;
    const PrometheusChartLayout layout = PrometheusChartLayout::of(m_data, QSizeF(width, height));

    // The plot area, clipped to itself: the label of the whole scale, 5 points above the top
    // edge, is cut away.
    painter.save();
    painter.setClipRect(QRectF(0, 0, width, height));
    painter.fillRect(QRectF(0, 0, width, height), withAlpha(QColor(QStringLiteral("#191A1B")), 0.3));
    for (const PrometheusChartLayout::Rule &rule : layout.rules) {
        painter.setPen(rulePen(rule.opacity));
        painter.drawLine(QPointF(0, rule.y), QPointF(width, rule.y));
    }
    // In list order, so a later series covers an earlier one, and each line lies over its own
    // area.
    for (const PrometheusChartLayout::Series &series : layout.series) {
        painter.fillPath(series.area, withAlpha(series.color, series.areaOpacity));
        painter.strokePath(series.line, linePen(series.color));
    }
    painter.setFont(chartFont(8));
    painter.setPen(kAxisText);
    for (const PrometheusChartLayout::Label &label : layout.valueLabels)
        drawCentred(painter, QFontMetricsF(painter.font()), label.text, label.centre);
    // Drops the clip, and with it the font and pen set since the save, which is why the time row
    // sets them again. The shift by the overhang was made before the save and stays.
    painter.restore();

    // The time row, not clipped: the outer labels reach half their width past the edges.
    painter.setFont(chartFont(8));
    painter.setPen(kAxisText);
    // These centres count y from the top of the time row, so the plot's height is added.
    for (const PrometheusChartLayout::Label &label : layout.timeLabels)
        drawCentred(painter, QFontMetricsF(painter.font()), label.text, label.centre + QPointF(0, height));

    // The legend: entries 12 apart from the left, each a 14 × 2 swatch, 4 points, its text.
    painter.setFont(chartFont(9));
    const QFontMetricsF metrics(painter.font());
    // Halfway down the legend row: with a plot of 140, 140 + 16 + 4 + 7 = 167.
    const double middle = height + timeRowHeight + legendTopPadding + legendRowHeight / 2.0;
    double x = 2;
    // The row starts at x = 2 and keeps the same margin on the right, hence 4 less than the width.
    // The texts come back one for each entry, in the same order, so they share the index below.
    const QStringList legendTexts = fittedLegendTexts(layout.legend, metrics, width - 4);
    for (qsizetype i = 0; i < layout.legend.size(); ++i) {
        const PrometheusChartLayout::LegendEntry &entry = layout.legend[i];
        const QRectF swatch(x, middle - 1, 14, 2);
        if (entry.dashed) {
            // A dashed entry is an outlined box with no fill, unlike the solid bar of the others.
            // The dash lengths are in line widths, which are 1 here.
            QPen pen(entry.color, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setDashPattern({3, 2});
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(swatch);
        } else {
            painter.fillRect(swatch, entry.color);
        }
        x += 14 + 4;
        const QString &text = legendTexts[i];
        const QSizeF size = metrics.size(Qt::TextSingleLine, text);
        painter.setPen(kAxisText);
        painter.drawText(QRectF(x, middle - size.height() / 2, size.width() + 1, size.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        x += size.width() + 12;
    }
}

} // namespace obre

#include "moc_PrometheusChartView.cpp"
