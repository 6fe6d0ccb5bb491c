/*
 * Writes spans and ages as short texts in one whole unit, rounded down. Compact durations change
 * unit later than ages do: 75 seconds is "75s" as a duration but "1m ago" as an age. The two texts
 * about samples measure from the first point to the last, so they expect the points oldest first.
 */
#include "monitoring/MonitoringTimeText.h"

#include "monitoring/HostMetricHistory.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

// Needs at least one point; both callers return early under two.
double spanSeconds(const QList<std::pair<QDateTime, double>> &points)
{
    return double(points.first().first.msecsTo(points.last().first)) / 1000.0;
}

} // namespace

QString compactDurationText(double seconds)
{
    // Handled before the cast, since converting NaN or infinity to an integer is undefined. NaN
    // fails the comparison and reads "0s".
    if (!std::isfinite(seconds))
        return seconds > 0 ? QStringLiteral("∞") : QStringLiteral("0s");
    // The fraction is dropped before the unit is chosen: 89.9 gives "89s", 90 gives "1m", 5399
    // gives "89m" and 5400 gives "1h".
    const qint64 s = seconds < 0 ? 0 : qint64(seconds);
    if (s <= 89)
        return QStringLiteral("%1s").arg(s);
    if (s <= 5399)
        return QStringLiteral("%1m").arg(s / 60);
    if (s <= 86399)
        return QStringLiteral("%1h").arg(s / 3600);
    return QStringLiteral("%1d").arg(s / 86400);
}

QString monitoringAgeText(const QDateTime &since, const QDateTime &now)
{
    const qint64 s = std::max<qint64>(0, since.msecsTo(now) / 1000);
    if (s < 60)
        return QStringLiteral("%1s ago").arg(s);
    if (s < 3600)
        return QStringLiteral("%1m ago").arg(s / 60);
    if (s < 86400)
        return QStringLiteral("%1h ago").arg(s / 3600);
    return QStringLiteral("%1d ago").arg(s / 86400);
}

// The monitoring views' ages turn to minutes at a minute, unlike the compact durations.
QString monitoringRelativeTime(const QDateTime &date, const QDateTime &now)
{
    return monitoringAgeText(date, now);
}

std::optional<QString> sampleCoverageText(const QList<std::pair<QDateTime, double>> &points)
{
    if (points.size() < 2)
        return std::nullopt;
    // Hours at most: a history kept over days still reads in hours here.
    const qint64 s = std::max<qint64>(0, qint64(spanSeconds(points)));
    const QString span = s < 90     ? QStringLiteral("%1s").arg(s)
                         : s < 5400 ? QStringLiteral("%1m").arg(s / 60)
                                    : QStringLiteral("%1h").arg(s / 3600);
    return QStringLiteral("%1 samples · %2").arg(points.size()).arg(span);
}

QString metricChartRangeCaption(const QList<std::pair<QDateTime, double>> &points,
                                std::optional<MonitoringHistoryRange> selectedRange)
{
    if (points.size() < 2)
        return QStringLiteral("No history yet");
    const double span = spanSeconds(points);
    // With a range of 900 seconds, points spanning 930 take the range's display name, while points
    // spanning 600 read "10m".
    const QString covered = selectedRange && span >= double(durationSeconds(*selectedRange))
                                ? monitoringHistoryRanges.displayName(*selectedRange)
                                : compactDurationText(span);
    return QStringLiteral("Last %1 · %2 samples").arg(covered).arg(points.size());
}

} // namespace obre
