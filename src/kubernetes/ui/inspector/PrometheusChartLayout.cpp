/*
 * Computes the geometry and texts of a node's CPU chart for a given plot size, without painting
 * anything. The vertical scale comes first, because the reference lines, the series paths and the
 * value labels are all fractions of it and are left out when it is zero. Time labels and legend
 * don't need the scale and are worked out regardless. Coordinates have y growing downwards, so a
 * value of zero lies at the plot's full height.
 */
#include "kubernetes/ui/inspector/PrometheusChartLayout.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

QColor whiteAt(double opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

double epochSeconds(const QDateTime &time)
{
    // Dividing as a double keeps the milliseconds: 1500 ms becomes 1.5.
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

// The line and the closed area under it, stretched over the full width by the series' own
// first and last times; nothing with fewer than two points or no time between them. Points
// without a position (not-a-number, minus infinity) are left out.
std::optional<PrometheusChartLayout::Series> chartSeriesPaths(const NodePromData::Series &series, double top, QSizeF plot)
{
    const auto &points = series.points;
    if (points.size() < 2)
        return std::nullopt;
    // The points must be in time order, since the first and last are taken as the ends of the
    // range. The check below also keeps the division by the time span from dividing by zero.
    const double t0 = epochSeconds(points.first().first);
    const double t1 = epochSeconds(points.last().first);
    if (t1 - t0 <= 0)
        return std::nullopt;
    PrometheusChartLayout::Series paths;
    double lastX = 0;
    for (const auto &[time, value] : points) {
        if (std::isnan(value) || value == -INFINITY)
            continue;
        const double x = (epochSeconds(time) - t0) / (t1 - t0) * plot.width();
        // In a plot 100 high with a top of 4.4, a value of 1.1 lands at y = 75. The cap at 1 draws
        // anything above the scale, plus infinity included, on the upper edge.
        const double y = plot.height() - std::min(1.0, value / top) * plot.height();
        if (paths.line.elementCount() == 0)
            paths.line.moveTo(x, y);
        else
            paths.line.lineTo(x, y);
        lastX = x;
    }
    // Enough points may exist and still all be skipped, which leaves no line to close an area
    // under.
    if (paths.line.elementCount() == 0)
        return std::nullopt;
    paths.area = paths.line;
    // The area drops to the baseline at the last point drawn, not at the plot's right edge,
    // because trailing points may have been skipped.
    paths.area.lineTo(lastX, plot.height());
    paths.area.lineTo(0, plot.height());
    paths.area.closeSubpath();
    paths.color = QColor(series.colorHex);
    return paths;
}

} // namespace

double PrometheusChartLayout::scaleTop(const NodePromData &data)
{
    std::optional<double> largest;
    for (const auto *series : {&data.cpuUsage, &data.cpuRequests})
        for (const auto &point : series->points)
            if (std::isfinite(point.second))
                largest = std::max(largest.value_or(point.second), point.second);
    // The tenth on top leaves headroom: capacity 4, allocatable 3.8 and a usage peak of 2 give
    // 4.4. Infinite samples are left out above, as one would make the scale infinite. With no
    // positive figure the result is 0.
    return 1.1 * std::max({data.cpuAllocatable, data.cpuCapacity, largest.value_or(0.0)});
}

QString PrometheusChartLayout::valueText(double value)
{
    // Small values get a second decimal so that neighbouring labels stay distinct: 0.55 and 0.28,
    // but 2.2.
    return QString::asprintf(value >= 1 ? "%.1f" : "%.2f", value);
}

PrometheusChartLayout PrometheusChartLayout::of(const NodePromData &data, QSizeF plot)
{
    PrometheusChartLayout layout;
    const double w = plot.width();
    const double h = plot.height();
    layout.top = scaleTop(data);
    const double top = layout.top;
    if (top > 0) {
        for (const auto &[value, opacity] : {std::pair{data.cpuCapacity, 0.12}, std::pair{data.cpuAllocatable, 0.22}})
            if (value > 0)
                layout.rules.append({h - value / top * h, opacity});
        // Requests go into the list before usage, and a series without a drawable path is left
        // out.
        for (const auto &[series, opacity] :
             {std::pair{&data.cpuRequests, 0.08}, std::pair{&data.cpuUsage, 0.12}})
            if (auto paths = chartSeriesPaths(*series, top, plot)) {
                paths->areaOpacity = opacity;
                layout.series.append(std::move(*paths));
            }
        // With a top of 4.4 and a height of 100 the labels are 1.1, 2.2, 3.3 and 4.4 at y = 70,
        // 45, 20 and -5; zero gets none.
        for (const double fraction : {0.25, 0.5, 0.75, 1.0})
            layout.valueLabels.append({valueText(fraction * top), QPointF(w - 14, h * (1 - fraction) - 5)});
    }

    // The usage series sets the times while it has any point; one point alone gives none.
    const NodePromData::Series &reference = data.cpuUsage.points.isEmpty() ? data.cpuRequests : data.cpuUsage;
    // Six labels divide the span evenly: one hour from 12:00 gives 12:00, 12:12 and so on to
    // 13:00.
    if (reference.points.size() >= 2) {
        const QDateTime first = reference.points.first().first;
        const qint64 span = first.msecsTo(reference.points.last().first);
        // In the user's time zone and locale (its digits too).
        const QLocale locale;
        for (const double fraction : {0.0, 0.2, 0.4, 0.6, 0.8, 1.0})
            layout.timeLabels.append(
                {locale.toString(first.addMSecs(qint64(double(span) * fraction)).toLocalTime(), QStringLiteral("HH:mm")),
                 QPointF(fraction * w, 8)});
    }

    // Both series are listed even when they have no points, whereas a reference line gets its
    // entry under the same above-zero test that adds its rule.
    layout.legend = {{data.cpuUsage.label, QColor(data.cpuUsage.colorHex), false},
                     {data.cpuRequests.label, QColor(data.cpuRequests.colorHex), false}};
    if (data.cpuAllocatable > 0)
        layout.legend.append({QStringLiteral("CPU Allocatable"), whiteAt(0.4), true});
    if (data.cpuCapacity > 0)
        layout.legend.append({QStringLiteral("CPU Capacity"), whiteAt(0.22), true});
    return layout;
}

} // namespace obre
