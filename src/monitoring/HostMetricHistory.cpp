/*
 * Turns metrics readings into small time-stamped samples, keeps a bounded series of them per host
 * and answers questions about that series. append() guards the time order that points(), span()
 * and lastStateChange() rely on. Health is not stored: it is worked out from the thresholds passed
 * in, so the same samples can be judged differently after the thresholds change.
 */
#include "monitoring/HostMetricHistory.h"

#include "monitoring/HostHealth.h"
#include "monitoring/HostRuntimeMetrics.h"
#include "core/ValueHash.h"

namespace obre {

HostMetricSample HostMetricSample::from(const HostRuntimeMetrics &metrics)
{
    // The values are matched to the fields by position, so this order must follow the declaration.
    // collectedAt has to be set before the call, since append() compares it.
    return {metrics.collectedAt, metrics.cpuUsagePercent, metrics.ramPercent(), metrics.diskPercent()};
}

std::optional<double> HostMetricSample::value(MonitoringMetricKind kind) const
{
    switch (kind) {
    case MonitoringMetricKind::cpu:
        return cpuPercent;
    case MonitoringMetricKind::ram:
        return ramPercent;
    case MonitoringMetricKind::disk:
        return diskPercent;
    }
    return std::nullopt;
}

// The worst figure decides. Critical returns at once, while a warning is only remembered because a
// later figure may still be critical. With CPU at warning, RAM missing and disk healthy, the
// result is warning.
MonitoringHealthState HostMetricSample::state(const MonitoringThresholds &thresholds) const
{
    bool any = false;
    bool warning = false;
    for (const MonitoringMetricKind kind : allMonitoringMetricKinds) {
        const std::optional<double> v = value(kind);
        if (!v)
            continue;
        any = true;
        const MonitoringHealthState level = thresholds.threshold(kind).state(v);
        if (level == MonitoringHealthState::critical)
            return MonitoringHealthState::critical;
        warning = warning || level == MonitoringHealthState::warning;
    }
    if (warning)
        return MonitoringHealthState::warning;
    return any ? MonitoringHealthState::healthy : MonitoringHealthState::unknown;
}

size_t qHash(const HostMetricSample &sample, size_t seed)
{
    return hashFields(seed, sample.at, sample.cpuPercent, sample.ramPercent, sample.diskPercent);
}

void HostMetricHistory::append(const HostMetricSample &sample)
{
    // A sample with the same time as the last is dropped too. If the clock is set back, samples
    // are dropped until it passes the last stored time.
    if (!samples.isEmpty() && sample.at <= samples.last().at)
        return;
    samples.append(sample);
    // The oldest go first: with 241 samples, one is removed from the front.
    if (samples.size() > capacity)
        samples.remove(0, samples.size() - capacity);
}

QList<std::pair<QDateTime, double>> HostMetricHistory::points(MonitoringMetricKind kind) const
{
    QList<std::pair<QDateTime, double>> out;
    out.reserve(samples.size());
    // Samples without this figure are skipped, so the result can be shorter than the history.
    for (const HostMetricSample &sample : samples)
        if (const auto v = sample.value(kind))
            out.append({sample.at, *v});
    return out;
}

std::optional<double> HostMetricHistory::span(MonitoringMetricKind kind) const
{
    // Measured between the first and last samples that have this figure, not across the whole
    // history. Points at 0 s and 90.5 s give 90.5.
    const auto all = points(kind);
    if (all.size() < 2)
        return std::nullopt;
    return double(all.first().first.msecsTo(all.last().first)) / 1000.0;
}

std::optional<HostStateChange> HostMetricHistory::lastStateChange(const MonitoringThresholds &thresholds) const
{
    // Only the two newest samples are compared. For healthy, critical, critical there is no change
    // to report, although an earlier one exists.
    if (samples.size() < 2)
        return std::nullopt;
    const MonitoringHealthState from = samples[samples.size() - 2].state(thresholds);
    const MonitoringHealthState to = samples.last().state(thresholds);
    if (from == to)
        return std::nullopt;
    return HostStateChange{from, to, samples.last().at};
}

qint64 durationSeconds(MonitoringHistoryRange range)
{
    switch (range) {
    case MonitoringHistoryRange::m15:
        return 900;
    case MonitoringHistoryRange::h1:
        return 3600;
    case MonitoringHistoryRange::h6:
        return 21600;
    case MonitoringHistoryRange::h24:
        return 86400;
    }
    return 0;
}

bool inWindow(MonitoringHistoryRange range, const QDateTime &at, const QDateTime &now)
{
    // For h1 at 12:00:00, 11:00:00 is inside and 10:59:59 is not. Only the start is checked, so a
    // time after now also counts as inside.
    return at >= now.addSecs(-durationSeconds(range));
}

} // namespace obre
