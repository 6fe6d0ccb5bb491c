#pragma once

#include "monitoring/MonitoringThresholds.h"

#include <QDateTime>
#include <QList>

#include <optional>
#include <utility>

namespace obre {

struct HostRuntimeMetrics;
enum class MonitoringHealthState;

struct HostMetricSample {
    QDateTime at;
    std::optional<double> cpuPercent;
    std::optional<double> ramPercent;
    std::optional<double> diskPercent;

    bool operator==(const HostMetricSample &) const = default;

    static HostMetricSample from(const HostRuntimeMetrics &metrics);
    std::optional<double> value(MonitoringMetricKind kind) const;
    // Critical or warning when any figure is; healthy when one figure is present; else unknown.
    MonitoringHealthState state(const MonitoringThresholds &thresholds) const;
};

// By all four fields, as equality compares them.
size_t qHash(const HostMetricSample &sample, size_t seed = 0);

struct HostStateChange {
    MonitoringHealthState from;
    MonitoringHealthState to;
    QDateTime at;
    bool operator==(const HostStateChange &) const = default;
};

// The newest samples of one host, oldest first, strictly increasing in time.
struct HostMetricHistory {
    static constexpr qsizetype capacity = 240;

    QList<HostMetricSample> samples;

    bool operator==(const HostMetricHistory &) const = default;

    // Drops a sample not newer than the last; keeps the newest `capacity`.
    void append(const HostMetricSample &sample);
    QList<std::pair<QDateTime, double>> points(MonitoringMetricKind kind) const;
    std::optional<double> span(MonitoringMetricKind kind) const; // seconds
    std::optional<HostStateChange> lastStateChange(const MonitoringThresholds &thresholds) const;
};

enum class MonitoringHistoryRange { m15, h1, h6, h24 };

inline constexpr EnumTable monitoringHistoryRanges{std::array{
    EnumEntry{MonitoringHistoryRange::m15, "m15", "15m"},
    EnumEntry{MonitoringHistoryRange::h1, "h1", "1h"},
    EnumEntry{MonitoringHistoryRange::h6, "h6", "6h"},
    EnumEntry{MonitoringHistoryRange::h24, "h24", "24h"},
}};

qint64 durationSeconds(MonitoringHistoryRange range);
// Whether a moment belongs to the window of the range ending at `now` (its start included).
bool inWindow(MonitoringHistoryRange range, const QDateTime &at, const QDateTime &now);

} // namespace obre
