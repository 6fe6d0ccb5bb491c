#include "kubernetes/ui/inspector/PrometheusChartView.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace obre {

namespace {

const QColor kAxisText(QStringLiteral("#6E6E6E"));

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
    font.setPixelSize(points);
    font.setWeight(QFont::Normal);
    return font;
}

// The line and the closed area under it over its own time range; empty with fewer than two
// points or no time between the first and the last. Points without a position (not-a-number,
// minus infinity) are left out.
struct SeriesPaths {
    QPainterPath line;
    QPainterPath area;
};

SeriesPaths seriesPaths(const NodePromData::Series &series, double top, double width, double height)
{
    SeriesPaths paths;
    const auto &points = series.points;
    if (points.size() < 2)
        return paths;
    const double t0 = double(points.first().first.toMSecsSinceEpoch()) / 1000.0;
    const double t1 = double(points.last().first.toMSecsSinceEpoch()) / 1000.0;
    if (t1 - t0 <= 0)
        return paths;
    bool started = false;
    double lastX = 0;
    for (const auto &[time, value] : points) {
        if (std::isnan(value) || value == -INFINITY)
            continue;
        const double x = (double(time.toMSecsSinceEpoch()) / 1000.0 - t0) / (t1 - t0) * width;
        const double y = height - std::min(1.0, value / top) * height;
        if (!started) {
            paths.line.moveTo(x, y);
            started = true;
        } else {
            paths.line.lineTo(x, y);
        }
        lastX = x;
    }
    if (!started)
        return paths;
    paths.area = paths.line;
    paths.area.lineTo(lastX, height);
    paths.area.lineTo(0, height);
    paths.area.closeSubpath();
    return paths;
}

QString valueLabel(double value)
{
    // "%.1f" from 1 up, "%.2f" below; always a full stop.
    return QString::asprintf(value >= 1 ? "%.1f" : "%.2f", value);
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

double PrometheusChartView::scaleTop(const NodePromData &data)
{
    double largest = 0;
    bool any = false;
    for (const auto *series : {&data.cpuUsage, &data.cpuRequests})
        for (const auto &point : series->points)
            if (std::isfinite(point.second)) {
                largest = any ? std::max(largest, point.second) : point.second;
                any = true;
            }
    return 1.1 * std::max({data.cpuAllocatable, data.cpuCapacity, any ? largest : 0.0});
}

QSize PrometheusChartView::sizeHint() const
{
    return {320, m_plotHeight + timeRowHeight + legendTopPadding + legendRowHeight};
}

QSize PrometheusChartView::minimumSizeHint() const
{
    return {120, sizeHint().height()};
}

void PrometheusChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = this->width();
    const double height = m_plotHeight;
    const double top = scaleTop(m_data);

    // The plot area, clipped to itself.
    painter.save();
    painter.setClipRect(QRectF(0, 0, width, height));
    painter.fillRect(QRectF(0, 0, width, height), withAlpha(QColor(QStringLiteral("#191A1B")), 0.3));
    if (top > 0) {
        const auto rule = [&](double value, double opacity) {
            if (value <= 0)
                return;
            const double y = height - value / top * height;
            painter.setPen(rulePen(opacity));
            painter.drawLine(QPointF(0, y), QPointF(width, y));
        };
        rule(m_data.cpuCapacity, 0.12);
        rule(m_data.cpuAllocatable, 0.22);
        const auto series = [&](const NodePromData::Series &data, double areaOpacity) {
            const SeriesPaths paths = seriesPaths(data, top, width, height);
            if (paths.line.isEmpty())
                return;
            const QColor color(data.colorHex);
            painter.fillPath(paths.area, withAlpha(color, areaOpacity));
            painter.strokePath(paths.line, linePen(color));
        };
        series(m_data.cpuRequests, 0.08);
        series(m_data.cpuUsage, 0.12);
        painter.setFont(chartFont(8));
        painter.setPen(kAxisText);
        const QFontMetricsF metrics(painter.font());
        for (const double fraction : {0.25, 0.5, 0.75, 1.0}) {
            const QString text = valueLabel(fraction * top);
            const QSizeF size = metrics.size(Qt::TextSingleLine, text);
            const QPointF centre(width - 14, height * (1 - fraction) - 5);
            painter.drawText(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                                    size.height()),
                             Qt::AlignCenter, text);
        }
    }
    painter.restore();

    // The time row, not clipped: the outer labels reach half their width past the edges.
    const NodePromData::Series &reference = m_data.cpuUsage.points.isEmpty() ? m_data.cpuRequests : m_data.cpuUsage;
    if (reference.points.size() >= 2) {
        painter.setFont(chartFont(8));
        painter.setPen(kAxisText);
        const QFontMetricsF metrics(painter.font());
        const QDateTime first = reference.points.first().first;
        const qint64 span = first.msecsTo(reference.points.last().first);
        for (const double fraction : {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}) {
            const QString text =
                first.addMSecs(qint64(double(span) * fraction)).toLocalTime().toString(QStringLiteral("HH:mm"));
            const QSizeF size = metrics.size(Qt::TextSingleLine, text);
            painter.drawText(QRectF(fraction * width - size.width() / 2, height + 8 - size.height() / 2, size.width(),
                                    size.height()),
                             Qt::AlignCenter, text);
        }
    }

    // The legend: entries 12 apart from the left, each a 14 × 2 swatch, 4 points, its text.
    painter.setFont(chartFont(9));
    const QFontMetricsF metrics(painter.font());
    const double legendTop = height + timeRowHeight + legendTopPadding;
    const double middle = legendTop + legendRowHeight / 2.0;
    double x = 2;
    const auto entry = [&](const QString &text, const QColor &color, bool dashed) {
        const QRectF swatch(x, middle - 1, 14, 2);
        if (dashed) {
            QPen pen(color, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setDashPattern({3, 2});
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(swatch);
        } else {
            painter.fillRect(swatch, color);
        }
        x += 14 + 4;
        const QSizeF size = metrics.size(Qt::TextSingleLine, text);
        painter.setPen(kAxisText);
        painter.drawText(QRectF(x, middle - size.height() / 2, size.width() + 1, size.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        x += size.width() + 12;
    };
    entry(m_data.cpuUsage.label, QColor(m_data.cpuUsage.colorHex), false);
    entry(m_data.cpuRequests.label, QColor(m_data.cpuRequests.colorHex), false);
    if (m_data.cpuAllocatable > 0)
        entry(QStringLiteral("CPU Allocatable"), withAlpha(Qt::white, 0.4), true);
    if (m_data.cpuCapacity > 0)
        entry(QStringLiteral("CPU Capacity"), withAlpha(Qt::white, 0.22), true);
}

} // namespace obre

#include "moc_PrometheusChartView.cpp"
