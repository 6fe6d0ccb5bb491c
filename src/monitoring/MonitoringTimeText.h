#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace obre {

enum class MonitoringHistoryRange;

// The one way the monitoring views write a span of time: "45s", "12m", "3h", "2d" (minutes
// from 90 s, hours from 90 min, days from 24 h). A negative span reads "0s".
QString compactDurationText(double seconds);

// The age of a moment seen from now, in the same units: "45s ago", "12m ago". A moment in
// the future reads "0s ago".
QString monitoringRelativeTime(const QDateTime &date, const QDateTime &now);

// How long ago a host's health changed: "59s ago", then whole minutes from 60 s ("1m ago"),
// hours from an hour, days from a day. A moment in the future reads "0s ago".
QString monitoringAgeText(const QDateTime &since, const QDateTime &now);

// "30 samples · 14m", "240 samples · 30h" (no day unit); nothing for fewer than two points.
std::optional<QString> sampleCoverageText(const QList<std::pair<QDateTime, double>> &points);

// The caption of a metric chart: "No history yet" under two points; "Last 15m · 31 samples"
// when the points cover the whole chosen range, else the span they cover.
QString metricChartRangeCaption(const QList<std::pair<QDateTime, double>> &points,
                                std::optional<MonitoringHistoryRange> selectedRange);

} // namespace obre
