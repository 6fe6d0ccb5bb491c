#pragma once

#include "core/EnumTable.h"
#include "monitoring/HostRuntimeMetrics.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/MonitoringTimeText.h"
#include "terminal/ConnectivityFailureCause.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace obre {

struct AppIssue;
enum class IssueSeverity;
struct Session;
class HostMetricsService;

enum class MonitoringHealthState { healthy, warning, critical, unknown, offline };

inline constexpr EnumTable monitoringHealthStates{std::array{
    EnumEntry{MonitoringHealthState::healthy, "healthy"},
    EnumEntry{MonitoringHealthState::warning, "warning"},
    EnumEntry{MonitoringHealthState::critical, "critical"},
    EnumEntry{MonitoringHealthState::unknown, "unknown"},
    EnumEntry{MonitoringHealthState::offline, "offline"},
}};

// Lower is more severe: critical, offline, warning, unknown, healthy.
int severityRank(MonitoringHealthState state);
bool needsAttention(MonitoringHealthState state);
MonitoringHealthState moreSevere(MonitoringHealthState a, MonitoringHealthState b);

struct MonitoringHealthReason {
    std::optional<MonitoringMetricKind> kind;
    MonitoringHealthState state = MonitoringHealthState::unknown;
    QString headline;
    std::optional<QString> detail;

    bool operator==(const MonitoringHealthReason &) const = default;
    QString id() const { return headline + detail.value_or(QString()); }
};

struct HostHealthSnapshot {
    MonitoringHealthState state = MonitoringHealthState::unknown;
    QList<MonitoringHealthReason> reasons; // most severe first
    std::optional<QDateTime> collectedAt;
    bool isStale = false;

    bool operator==(const HostHealthSnapshot &) const = default;
};

inline constexpr double hostHealthStaleAfterSeconds = 300;

// The health of one host from its metrics probe state, the cause of its last failure, the
// severities of its open issues and the thresholds. A reading without any figure is
// unknown, never healthy; an unsupported host is unknown.
HostHealthSnapshot evaluateHostHealth(const MetricsProbeState &probeState,
                                      std::optional<ConnectivityFailureCause> failureCause,
                                      const QList<IssueSeverity> &issueSeverities,
                                      const MonitoringThresholds &thresholds, const QDateTime &now,
                                      double staleAfterSeconds);

// The snapshot of a saved session from the metrics service, the visible issues (the issue
// list without the ignored ones) and the thresholds, stale after 300 seconds. UI thread.
HostHealthSnapshot hostHealthSnapshot(const Session &session, const QDateTime &now, const HostMetricsService &metrics,
                                      const QList<AppIssue> &visibleIssues, const MonitoringThresholds &thresholds);
QHash<MonitoringHealthState, int> hostHealthCounts(const QList<Session> &sessions, const QDateTime &now,
                                                   const HostMetricsService &metrics,
                                                   const QList<AppIssue> &visibleIssues,
                                                   const MonitoringThresholds &thresholds);

inline size_t qHash(MonitoringHealthState state, size_t seed = 0) noexcept
{
    return ::qHash(int(state), seed);
}

} // namespace obre
