/*
 * Turns one HostPageReadings snapshot, or a host's metric history, into the strings, rows and
 * chart points of a host page. The functions keep no state, so a caller can use them in any order.
 * Live metrics and the inventory are separate optionals: the RAM, disk and GPU texts try the
 * metrics first and fall back on the inventory, while the CPU text joins both. An empty optional
 * means there is nothing to write, unlike the placeholder words the GPU texts return. Percentages
 * and colours come from the shared monitoring rules, so a chart's tint follows the same thresholds
 * as other figures.
 */
#include "monitoring/workspace/MonitoringHostTexts.h"

#include "monitoring/workspace/MonitoringWorkspaceRules.h"

namespace obre {

using namespace Qt::StringLiterals;

std::optional<QString> cpuDetailText(const HostPageReadings &readings)
{
    QStringList parts;
    if (readings.inventory && readings.inventory->cpuCores) {
        const qint64 cores = *readings.inventory->cpuCores;
        // Only a count of exactly 1 drops the plural s; 0 reads "0 cores".
        parts << u"%1 core%2"_s.arg(cores).arg(cores == 1 ? QString() : u"s"_s);
    }
    if (readings.metrics && readings.metrics->loadAverage && !readings.metrics->loadAverage->isEmpty())
        parts << u"load "_s + *readings.metrics->loadAverage;
    // Each part is optional, so the separator appears only when both are there; a load without a
    // core count stands alone.
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u" \u00B7 "_s);
}

std::optional<QString> ramDetailText(const HostPageReadings &readings)
{
    // Both figures are needed; with only one of them the inventory's total is tried instead. Each
    // amount picks its own unit and precision, so 0.5 of 16 gives "512 MB of 16 GB".
    if (readings.metrics && readings.metrics->ramUsedGB && readings.metrics->ramTotalGB)
        return formatRAMAmount(*readings.metrics->ramUsedGB) + u" of "_s
            + formatRAMAmount(*readings.metrics->ramTotalGB);
    // An inventory amount of 0 counts as unknown and gives no text rather than "0.0 GB".
    if (readings.inventory && readings.inventory->ramGB && *readings.inventory->ramGB > 0)
        return QString::asprintf("%.1f GB", *readings.inventory->ramGB);
    return std::nullopt;
}

std::optional<QString> diskDetailText(const HostPageReadings &readings)
{
    if (readings.metrics && readings.metrics->diskUsedGB && readings.metrics->diskTotalGB)
        return formatDiskAmount(*readings.metrics->diskUsedGB) + u" of "_s
            + formatDiskAmount(*readings.metrics->diskTotalGB) + u" \u00B7 /"_s;
    if (readings.inventory)
        return readings.inventory->diskSummary;
    return std::nullopt;
}

QString formatRAMAmount(double gigabytes)
{
    // The branch is chosen before rounding: 15.6 gives "16 GB", 9.96 stays in the next branch and
    // gives "10.0 GB", and 0.5 gives "512 MB".
    if (gigabytes >= 10)
        return QString::asprintf("%.0f GB", gigabytes);
    if (gigabytes >= 1)
        return QString::asprintf("%.1f GB", gigabytes);
    return QString::asprintf("%.0f MB", gigabytes * 1024);
}

QString formatDiskAmount(double gigabytes)
{
    // Terabytes begin at 1000 while the divisor is 1024, so 1000 becomes 0.98 and prints as "1.0
    // TB"; 1843.2 gives "1.8 TB".
    if (gigabytes >= 1000)
        return QString::asprintf("%.1f TB", gigabytes / 1024);
    if (gigabytes >= 1)
        return QString::asprintf("%.0f GB", gigabytes);
    return QString::asprintf("%.0f MB", gigabytes * 1024);
}

namespace {

bool inventoryNamesGPU(const HostPageReadings &readings)
{
    return readings.inventory && readings.inventory->gpuModel && !readings.inventory->gpuModel->isEmpty();
}

QString gpuMemoryAmount(double megabytes)
{
    // The unit is chosen for each amount alone, so used and total can differ: 512 and 8192 give
    // "512 MB" and "8.0 GB".
    return megabytes >= 1024 ? QString::asprintf("%.1f GB", megabytes / 1024) : QString::asprintf("%.0f MB", megabytes);
}

} // namespace

bool hostHasGPU(const HostPageReadings &readings)
{
    // Any alternative but None counts as reported, including a GPU known only through Kubernetes.
    // A model name in the inventory is enough by itself, so the card can also show without
    // metrics.
    const bool reported = readings.metrics && !std::holds_alternative<GpuInfo::None>(readings.metrics->gpuInfo.value);
    return reported || inventoryNamesGPU(readings);
}

QString gpuValueText(const HostPageReadings &readings)
{
    // Probing is tested first, so the dash wins even when metrics are present in the same
    // readings.
    if (readings.metricsProbing)
        return u"\u2014"_s;
    if (readings.metrics) {
        const auto &gpu = readings.metrics->gpuInfo.value;
        if (std::holds_alternative<GpuInfo::HardwareOnly>(gpu) || std::holds_alternative<GpuInfo::DriverNoTools>(gpu))
            return u"No SMI"_s;
        // SMI that answers without a utilisation figure still proves a working GPU, hence a word
        // in place of a percentage.
        if (const auto *smi = std::get_if<GpuInfo::SmiAvailable>(&gpu))
            return smi->utilPct ? percentText(*smi->utilPct) : u"Active"_s;
        if (std::holds_alternative<GpuInfo::K8sOnly>(gpu))
            return u"K8s GPU"_s;
    }
    // Reached without metrics and also when the metrics report None; the inventory then decides
    // the word.
    return inventoryNamesGPU(readings) ? u"Detected"_s : u"N/A"_s;
}

bool gpuValueIsLive(const HostPageReadings &readings)
{
    // These tests mirror gpuValueText: the result is true in just the case where that function
    // returns a percentage. Change the conditions of both together, or a word could be treated as
    // a live figure.
    if (readings.metricsProbing || !readings.metrics)
        return false;
    const auto *smi = std::get_if<GpuInfo::SmiAvailable>(&readings.metrics->gpuInfo.value);
    return smi && smi->utilPct;
}

std::optional<QString> gpuDetailText(const HostPageReadings &readings)
{
    // Unlike gpuValueText, this does not look at metricsProbing, so a detail can be returned while
    // the value is still a dash.
    if (readings.metrics) {
        const auto &gpu = readings.metrics->gpuInfo.value;
        if (std::holds_alternative<GpuInfo::HardwareOnly>(gpu))
            return u"Hardware detected"_s;
        if (const auto *driver = std::get_if<GpuInfo::DriverNoTools>(&gpu))
            return driver->driverVersion ? u"Driver "_s + *driver->driverVersion + u", no smi"_s
                                         : u"Driver found, no smi"_s;
        if (const auto *smi = std::get_if<GpuInfo::SmiAvailable>(&gpu)) {
            // Memory is preferred and needs a total above 0; next comes the driver version.
            if (smi->memUsedMB && smi->memTotalMB && *smi->memTotalMB > 0)
                return u"MEM "_s + gpuMemoryAmount(*smi->memUsedMB) + u" / "_s + gpuMemoryAmount(*smi->memTotalMB);
            if (smi->driverVersion)
                return u"Driver "_s + *smi->driverVersion;
            // Returning here keeps an SMI reading without details from reaching the inventory
            // wording below, which would claim there are no runtime tools.
            return std::nullopt;
        }
        if (const auto *k8s = std::get_if<GpuInfo::K8sOnly>(&gpu))
            return u"Allocatable: "_s + k8s->allocatable;
    }
    return inventoryNamesGPU(readings) ? u"No runtime tools"_s : u"No GPU detected"_s;
}

QList<std::pair<QString, QString>> hostSystemRows(const HostPageReadings &readings)
{
    QList<std::pair<QString, QString>> rows;
    // The inventory gates the whole card: uptime and load come from the metrics, yet they are not
    // listed without it.
    if (!readings.inventory)
        return rows;
    const HostInventory &inventory = *readings.inventory;
    // The OS row is the one row that does not depend on an optional, because a missing distro
    // falls back on the family's name.
    rows.append({u"OS"_s, inventory.distro.value_or(hostOSFamilies.displayName(inventory.osFamily))});
    if (inventory.kernel)
        rows.append({u"Kernel"_s, *inventory.kernel});
    if (inventory.architecture)
        rows.append({u"Arch"_s, *inventory.architecture});
    if (const std::optional<QString> cpu = inventory.cpuSummary())
        rows.append({u"CPU"_s, *cpu});
    if (inventory.ramGB && *inventory.ramGB > 0)
        rows.append({u"RAM"_s, QString::asprintf("%.1f GB", *inventory.ramGB)});
    if (readings.metrics && readings.metrics->uptime)
        rows.append({u"Uptime"_s, *readings.metrics->uptime});
    if (readings.metrics && readings.metrics->loadAverage)
        rows.append({u"Load"_s, *readings.metrics->loadAverage});
    return rows;
}

QList<MonitoringHistoryRange> availableHistoryRanges(const HostMetricHistory &history)
{
    QList<MonitoringHistoryRange> ranges;
    for (MonitoringHistoryRange range : monitoringHistoryRanges.values())
        for (MonitoringMetricKind kind : allMonitoringMetricKinds) {
            // One metric with a long enough span admits the range, and the break leaves only the
            // inner loop, so each range is added at most once. A span of 4000 seconds admits a
            // range of 3600.
            const std::optional<double> span = history.span(kind);
            if (span && *span >= double(durationSeconds(range))) {
                ranges.append(range);
                break;
            }
        }
    return ranges;
}

std::pair<QList<MetricPoint>, std::optional<MonitoringHistoryRange>>
historyChartPoints(const HostMetricHistory &history, MonitoringMetricKind kind, MonitoringHistoryRange range,
                   const QDateTime &now)
{
    const QList<MetricPoint> points = history.points(kind);
    const std::optional<double> span = history.span(kind);
    // The span is checked for this metric alone, whereas availableHistoryRanges accepts a range
    // once any metric covers it. A range on offer can therefore still be refused here, and the
    // empty second value tells the caller that the points are unfiltered.
    if (!span || *span < double(durationSeconds(range)))
        return {points, std::nullopt};
    QList<MetricPoint> recent;
    for (const MetricPoint &point : points)
        if (inWindow(range, point.first, now))
            recent.append(point);
    return {recent, range};
}

QString historyChartTint(const HostPageReadings &readings, MonitoringMetricKind kind,
                         const MonitoringThresholds &thresholds)
{
    const std::optional<double> percent = readings.metrics ? metricPercent(*readings.metrics, kind) : std::nullopt;
    // A state that needs no attention ends in this same colour, so the tint alone does not tell a
    // calm reading from a missing one.
    if (!percent)
        return MonitoringColors::secondaryText;
    return figureColor(figureState(kind, *percent, thresholds));
}

} // namespace obre
