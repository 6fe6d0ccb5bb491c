#pragma once

#include "monitoring/HostInventory.h"
#include "monitoring/HostMetricHistory.h"
#include "monitoring/HostProbeRun.h"
#include "monitoring/HostRuntimeMetrics.h"
#include "monitoring/MonitoringWidgetRules.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace obre {

// What a host page knows of its host at one drawing.
struct HostPageReadings {
    std::optional<HostInventory> inventory;
    std::optional<HostRuntimeMetrics> metrics; // only while the reading is available
    bool metricsProbing = false;
};

// "8 cores · load 0.42 0.30 0.22", the core count alone, or nothing.
std::optional<QString> cpuDetailText(const HostPageReadings &readings);
// "3.2 GB of 16 GB", the inventory's "16.0 GB", or nothing.
std::optional<QString> ramDetailText(const HostPageReadings &readings);
// "120 GB of 1.8 TB · /", or the inventory's disk summary as stored.
std::optional<QString> diskDetailText(const HostPageReadings &readings);
QString formatRAMAmount(double gigabytes);
QString formatDiskAmount(double gigabytes);

// The GPU card: whether it shows, its value (and whether that is a live percentage) and detail.
bool hostHasGPU(const HostPageReadings &readings);
QString gpuValueText(const HostPageReadings &readings);
bool gpuValueIsLive(const HostPageReadings &readings);
std::optional<QString> gpuDetailText(const HostPageReadings &readings);

// The System card's rows, in order; empty without an inventory.
QList<std::pair<QString, QString>> hostSystemRows(const HostPageReadings &readings);

// The ranges at least one metric's history covers, shortest first.
QList<MonitoringHistoryRange> availableHistoryRanges(const HostMetricHistory &history);
// The points a history chart draws for the chosen range, and whether the range applies:
// every point when the history is shorter than the range.
std::pair<QList<MetricPoint>, std::optional<MonitoringHistoryRange>>
historyChartPoints(const HostMetricHistory &history, MonitoringMetricKind kind, MonitoringHistoryRange range,
                   const QDateTime &now);
// A chart's tint from the current reading: "#A0A0A0" without one.
QString historyChartTint(const HostPageReadings &readings, MonitoringMetricKind kind,
                         const MonitoringThresholds &thresholds);

} // namespace obre
