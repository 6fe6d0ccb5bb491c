/*
 * Decides which sections, issues, figures and summary rows the monitoring screens show, and in
 * which colour, through functions that hold no state. A reading reaches its colour in steps:
 * metricPercent derives the figure, figureState compares it with the thresholds and figureColor
 * picks the tint. The summary functions turn counts into rows and leave out those with nothing to
 * count. A health row's label is later matched back to its state by toggledHealthFilter, so both
 * sides must take it from healthTitle.
 */
#include "monitoring/workspace/MonitoringWorkspaceRules.h"

#include "core/LocalizedSearch.h"
#include "monitoring/HostRuntimeMetrics.h"
#include "monitoring/MonitoringWidgetRules.h"

#include <algorithm>
#include <cmath>

namespace obre {

using namespace Qt::StringLiterals;
using S = MonitoringSection;

QList<MonitoringSection> monitoringSectionsFor(MonitoringTarget::Kind kind)
{
    // Every list contains the overview, which is what makes it a valid fallback in
    // shownMonitoringSection.
    switch (kind) {
    case MonitoringTarget::Kind::host:
        return {S::overview, S::cpu, S::ram, S::disk, S::gpu, S::processes, S::thermal, S::raw};
    case MonitoringTarget::Kind::tunnel:
    case MonitoringTarget::Kind::kubernetesPortForward:
        return {S::overview, S::runtime, S::connectivity, S::issues};
    case MonitoringTarget::Kind::rdp:
        return {S::overview, S::connectivity, S::runtime, S::issues};
    case MonitoringTarget::Kind::global:
        break;
    }
    return {S::overview, S::issues};
}

MonitoringSection shownMonitoringSection(MonitoringSection stored, const QList<MonitoringSection> &offered)
{
    // The stored choice is not altered: with the GPU section stored, a tunnel page gets the
    // overview, and a host page given the same stored value gets GPU again.
    return offered.contains(stored) ? stored : S::overview;
}

bool matchesMonitoringSearch(const QString &text, const QString &search)
{
    return localizedCaseInsensitiveContains(text, search);
}

bool isMonitoredHost(const Session &session)
{
    return session.type == SessionType::ssh || session.type == SessionType::local;
}

bool isRemoteDesktop(const Session &session)
{
    return session.type == SessionType::rdp;
}

QString monitoringHostName(const Session &session)
{
    return session.name.isEmpty() ? session.connectionLabel() : session.displayName();
}

QString monitoringTunnelTitle(const TunnelConfig &tunnel)
{
    return tunnel.label.isEmpty() ? u"Tunnel :"_s + tunnel.localPort : tunnel.label;
}

QList<AppIssue> monitoringTargetIssues(const QList<AppIssue> &issues, const QSet<QString> &ignoredIds,
                                       const QUuid &targetId)
{
    QList<AppIssue> result;
    // An issue without a target id belongs to no target. The id's presence is tested before it is
    // dereferenced, so the order of the conditions matters.
    for (const AppIssue &issue : issues)
        if (!ignoredIds.contains(issue.id) && issue.targetId && *issue.targetId == targetId)
            result.append(issue);
    return result;
}

std::optional<double> metricPercent(const HostRuntimeMetrics &metrics, MonitoringMetricKind kind)
{
    const auto share = [](const std::optional<double> &used,
                          const std::optional<double> &total) -> std::optional<double> {
        // Written as a negated comparison so that a not-a-number total is refused along with zero
        // and negative ones. This guards the division below.
        if (!used || !total || !(*total > 0))
            return std::nullopt;
        // For 4 of 16 the result is 25. Nothing is clamped, so a used figure above the total gives
        // more than 100.
        return *used / *total * 100;
    };
    switch (kind) {
    case MonitoringMetricKind::cpu:
        return metrics.cpuUsagePercent;
    case MonitoringMetricKind::ram:
        return share(metrics.ramUsedGB, metrics.ramTotalGB);
    case MonitoringMetricKind::disk:
        return metrics.diskPercent();
    }
    return std::nullopt;
}

MonitoringHealthState figureState(MonitoringMetricKind kind, double percent, const MonitoringThresholds &thresholds)
{
    // Comparisons with not-a-number are false, so this states the healthy outcome outright instead
    // of leaving it to the tests below.
    if (std::isnan(percent))
        return MonitoringHealthState::healthy;
    const MonitoringThreshold &threshold = thresholds.threshold(kind);
    // Critical must be tested first, since a value that reaches it normally passes the warning
    // limit too. Both limits are inclusive: with 80 and 90, a figure of 90 is critical and 89.9 is
    // a warning.
    if (percent >= threshold.critical)
        return MonitoringHealthState::critical;
    if (percent >= threshold.warning)
        return MonitoringHealthState::warning;
    return MonitoringHealthState::healthy;
}

QString figureColor(MonitoringHealthState state)
{
    return needsAttention(state) ? healthColor(state) : MonitoringColors::secondaryText;
}

QString percentText(double percent)
{
    // Only the text is rounded. With a critical limit of 90, a figure of 89.6 prints as "90%"
    // while figureState, given the unrounded value, does not call it critical.
    return QString::asprintf("%.0f%%", percent);
}

QList<std::pair<MonitoringMetricKind, double>> compactMetrics(const HostRuntimeMetrics *metrics)
{
    QList<std::pair<MonitoringMetricKind, double>> figures;
    // A null pointer is accepted and means no reading, which gives an empty list.
    if (!metrics)
        return figures;
    for (MonitoringMetricKind kind : {MonitoringMetricKind::cpu, MonitoringMetricKind::ram})
        if (const std::optional<double> value = metricPercent(*metrics, kind))
            figures.append({kind, *value});
    // Disk stands in only when both other figures are missing. A CPU figure of 0 is still a
    // figure, so it keeps disk out.
    if (figures.isEmpty())
        if (const std::optional<double> disk = metricPercent(*metrics, MonitoringMetricKind::disk))
            figures.append({MonitoringMetricKind::disk, *disk});
    return figures;
}

QString compactMetricLabel(MonitoringMetricKind kind)
{
    return kind == MonitoringMetricKind::ram ? u"MEM"_s : title(kind).toUpper();
}

QList<MonitoringSummaryRow> healthSummaryRows(const QHash<MonitoringHealthState, int> &counts)
{
    QList<MonitoringSummaryRow> rows;
    // The order written here is the order of the rows. A state missing from the hash counts as 0
    // and gets no row.
    for (MonitoringHealthState state :
         {MonitoringHealthState::critical, MonitoringHealthState::offline, MonitoringHealthState::warning,
          MonitoringHealthState::unknown, MonitoringHealthState::healthy})
        if (const int count = counts.value(state); count >= 1)
            rows.append({healthTitle(state), QString::number(count), healthColor(state)});
    return rows;
}

QList<MonitoringSummaryRow> connectivitySummaryRows(int hosts, int remoteDesktops, int runningTunnels, int savedTunnels)
{
    QList<MonitoringSummaryRow> rows;
    if (hosts > 0)
        rows.append({u"SSH"_s, QString::number(hosts), MonitoringColors::secondaryText});
    if (remoteDesktops > 0)
        rows.append({u"RDP"_s, QString::number(remoteDesktops), MonitoringColors::secondaryText});
    // The row depends on the saved tunnels, not the running ones, so 0 running of 3 still shows,
    // as "0 of 3" in amber; 3 of 3 takes the neutral colour.
    if (savedTunnels > 0)
        rows.append({u"Tunnels running"_s, u"%1 of %2"_s.arg(runningTunnels).arg(savedTunnels),
                     runningTunnels == savedTunnels ? MonitoringColors::secondaryText : MonitoringColors::amber});
    return rows;
}

QList<MonitoringSummaryRow> issueSummaryRows(int critical, int warning, int info)
{
    QList<MonitoringSummaryRow> rows;
    if (critical > 0)
        rows.append({u"Critical"_s, QString::number(critical), MonitoringColors::red});
    if (warning > 0)
        rows.append({u"Warning"_s, QString::number(warning), MonitoringColors::amber});
    if (info > 0)
        rows.append({u"Info"_s, QString::number(info), MonitoringColors::secondaryText});
    return rows;
}

std::optional<MonitoringHealthState> toggledHealthFilter(std::optional<MonitoringHealthState> current,
                                                         const QString &label)
{
    // Stays empty when the label matches no health title, and the result is then no filter,
    // whatever was set before.
    std::optional<MonitoringHealthState> picked;
    for (MonitoringHealthState state : monitoringHealthStates.values())
        if (healthTitle(state) == label) {
            picked = state;
            break;
        }
    // With critical as the current filter, clicking critical clears it and clicking warning
    // switches to warning.
    return picked == current ? std::nullopt : picked;
}

QString updatingHostsText(qsizetype count)
{
    return u"Updating %1 host%2\u2026"_s.arg(count).arg(count == 1 ? QString() : u"s"_s);
}

QString issueCountText(qsizetype count)
{
    return u"%1 issue%2"_s.arg(count).arg(count == 1 ? QString() : u"s"_s);
}

QList<HostChangeRecord> recentHostChanges(const QList<Session> &hosts, const QHash<QUuid, HostMetricHistory> &histories,
                                          const MonitoringThresholds &thresholds)
{
    QList<HostChangeRecord> records;
    for (const Session &session : hosts) {
        const auto found = histories.constFind(session.id);
        // A host without any history is skipped, as is one whose history reports no change below.
        if (found == histories.constEnd())
            continue;
        // The change is worked out against the thresholds passed in, so other thresholds can give
        // other records for the same samples.
        if (const std::optional<HostStateChange> change = found->lastStateChange(thresholds))
            records.append({session, change->from, change->to, change->at});
    }
    // The sort must be stable to keep equal times in the order of the hosts. The comparison must
    // stay strict, because the standard sort requires that an element never orders before itself.
    std::stable_sort(records.begin(), records.end(),
                     [](const HostChangeRecord &a, const HostChangeRecord &b) { return a.at > b.at; });
    return records;
}

} // namespace obre
