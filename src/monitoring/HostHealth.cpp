#include "monitoring/HostHealth.h"

#include "model/Session.h"
#include "monitoring/AppIssue.h"
#include "monitoring/HostMetricsService.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace obre {

int severityRank(MonitoringHealthState state)
{
    switch (state) {
    case MonitoringHealthState::critical:
        return 0;
    case MonitoringHealthState::offline:
        return 1;
    case MonitoringHealthState::warning:
        return 2;
    case MonitoringHealthState::unknown:
        return 3;
    case MonitoringHealthState::healthy:
        return 4;
    }
    return 3;
}

bool needsAttention(MonitoringHealthState state)
{
    return severityRank(state) <= severityRank(MonitoringHealthState::warning);
}

MonitoringHealthState moreSevere(MonitoringHealthState a, MonitoringHealthState b)
{
    return severityRank(b) < severityRank(a) ? b : a;
}

namespace {

bool isOfflineCause(ConnectivityFailureCause cause)
{
    switch (cause) {
    case ConnectivityFailureCause::vpnOrNetworkUnavailable:
    case ConnectivityFailureCause::timeout:
    case ConnectivityFailureCause::dnsFailure:
    case ConnectivityFailureCause::connectionRefused:
    case ConnectivityFailureCause::hostUnreachable:
    case ConnectivityFailureCause::noRouteToHost:
    case ConnectivityFailureCause::networkUnreachable:
        return true;
    default:
        return false;
    }
}

HostHealthSnapshot single(MonitoringHealthState state, QString headline, std::optional<QString> detail)
{
    HostHealthSnapshot snapshot;
    snapshot.state = state;
    snapshot.reasons.append({std::nullopt, state, std::move(headline), std::move(detail)});
    return snapshot;
}

// As C's "%.0f" writes it: a half rounds to the even neighbour (94.5 reads 94), where Qt's
// own formatting rounds it up.
QString wholePercent(double value)
{
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.0f%%", value);
    return QString::fromLatin1(text.data());
}

QString issueCountText(qsizetype count, const char *word)
{
    return QStringLiteral("%1 %2 issue%3").arg(count).arg(QLatin1StringView(word)).arg(count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

HostHealthSnapshot evaluateHostHealth(const MetricsProbeState &probeState,
                                      std::optional<ConnectivityFailureCause> failureCause,
                                      const QList<IssueSeverity> &issueSeverities,
                                      const MonitoringThresholds &thresholds, const QDateTime &now,
                                      double staleAfterSeconds)
{
    using Plain = MetricsProbeState::Plain;
    if (const auto *failed = std::get_if<MetricsProbeState::Failed>(&probeState.value)) {
        const auto state = failureCause && isOfflineCause(*failureCause) ? MonitoringHealthState::offline
                                                                         : MonitoringHealthState::unknown;
        return single(state, failureCause ? toRaw(*failureCause) : QStringLiteral("Probe failed"), failed->message);
    }
    if (const auto *unsupported = std::get_if<MetricsProbeState::Unsupported>(&probeState.value))
        return single(MonitoringHealthState::unknown, QStringLiteral("Metrics unsupported"),
                      unsupported->host.message());
    if (const auto *plain = std::get_if<Plain>(&probeState.value)) {
        switch (*plain) {
        case Plain::probing:
            return single(MonitoringHealthState::unknown, QStringLiteral("Probing…"), std::nullopt);
        case Plain::unavailable:
            return single(MonitoringHealthState::unknown, QStringLiteral("Metrics unavailable"),
                          QStringLiteral("Resource metrics are collected over SSH only."));
        case Plain::blockedProdAuth:
            return single(MonitoringHealthState::unknown, QStringLiteral("PROD authentication required"),
                          QStringLiteral("Background probes are blocked until PROD access is unlocked."));
        case Plain::idle:
            break;
        }
        return single(MonitoringHealthState::unknown, QStringLiteral("Not probed yet"),
                      QStringLiteral("Metrics are collected on demand — open or refresh this host."));
    }

    const HostRuntimeMetrics &m = std::get<MetricsProbeState::Available>(probeState.value).metrics;
    HostHealthSnapshot snapshot;
    MonitoringHealthState overall = MonitoringHealthState::healthy;
    const std::array<std::optional<double>, 3> values{m.cpuUsagePercent, m.ramPercent(), m.diskPercent()};
    for (const MonitoringMetricKind kind : allMonitoringMetricKinds) {
        const std::optional<double> v = values[size_t(kind)];
        if (!v)
            continue;
        const MonitoringThreshold &t = thresholds.threshold(kind);
        const MonitoringHealthState level = t.state(v);
        if (level == MonitoringHealthState::healthy)
            continue;
        const bool critical = level == MonitoringHealthState::critical;
        snapshot.reasons.append(
            {kind, level, title(kind) + QStringLiteral(" usage ") + wholePercent(*v),
             (critical ? QStringLiteral("Critical") : QStringLiteral("Warning")) + QStringLiteral(" threshold: ")
                 + wholePercent(critical ? t.critical : t.warning)});
        overall = moreSevere(overall, level);
    }
    const auto critical = std::count(issueSeverities.begin(), issueSeverities.end(), IssueSeverity::critical);
    const auto warning = std::count(issueSeverities.begin(), issueSeverities.end(), IssueSeverity::warning);
    if (critical > 0) {
        snapshot.reasons.append({std::nullopt, MonitoringHealthState::critical, issueCountText(critical, "critical"), {}});
        overall = MonitoringHealthState::critical;
    }
    if (warning > 0) {
        snapshot.reasons.append({std::nullopt, MonitoringHealthState::warning, issueCountText(warning, "warning"), {}});
        overall = moreSevere(overall, MonitoringHealthState::warning);
    }
    // A reading that held no figure at all tells nothing about the host's health.
    if (m.hasNoFigures() && overall == MonitoringHealthState::healthy) {
        overall = MonitoringHealthState::unknown;
        snapshot.reasons.append({std::nullopt, MonitoringHealthState::unknown, QStringLiteral("No figures reported"),
                                 QStringLiteral("The last reading held no CPU, memory or disk figures.")});
    }
    std::stable_sort(snapshot.reasons.begin(), snapshot.reasons.end(),
                     [](const MonitoringHealthReason &a, const MonitoringHealthReason &b) {
                         return severityRank(a.state) < severityRank(b.state);
                     });
    snapshot.state = overall;
    snapshot.collectedAt = m.collectedAt;
    snapshot.isStale = double(m.collectedAt.msecsTo(now)) / 1000.0 > staleAfterSeconds;
    return snapshot;
}

HostHealthSnapshot hostHealthSnapshot(const Session &session, const QDateTime &now, const HostMetricsService &metrics,
                                      const QList<AppIssue> &visibleIssues, const MonitoringThresholds &thresholds)
{
    QList<IssueSeverity> severities;
    for (const AppIssue &issue : visibleIssues)
        if (issue.targetId && *issue.targetId == session.id)
            severities.append(issue.severity);
    return evaluateHostHealth(metrics.state(session.id), metrics.failureCause(session.id), severities, thresholds, now,
                              hostHealthStaleAfterSeconds);
}

QHash<MonitoringHealthState, int> hostHealthCounts(const QList<Session> &sessions, const QDateTime &now,
                                                   const HostMetricsService &metrics,
                                                   const QList<AppIssue> &visibleIssues,
                                                   const MonitoringThresholds &thresholds)
{
    QHash<MonitoringHealthState, int> counts;
    for (const Session &session : sessions)
        ++counts[hostHealthSnapshot(session, now, metrics, visibleIssues, thresholds).state];
    return counts;
}

} // namespace obre
