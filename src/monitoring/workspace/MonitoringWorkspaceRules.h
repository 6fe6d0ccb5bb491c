#pragma once

#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "model/WorkspacePlaces.h"
#include "monitoring/AppIssue.h"
#include "monitoring/HostHealth.h"
#include "monitoring/HostMetricHistory.h"
#include "monitoring/MonitoringThresholds.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace obre {

struct HostRuntimeMetrics;

// The section tabs a kind of target offers, in tab order; overview first.
QList<MonitoringSection> monitoringSectionsFor(MonitoringTarget::Kind kind);
// The section a page shows: the stored one when the page offers it, else overview.
MonitoringSection shownMonitoringSection(MonitoringSection stored, const QList<MonitoringSection> &offered);

// The sidebar's search: everything matches an empty search; otherwise a locale-aware,
// case-insensitive containment of the search as typed (not trimmed).
bool matchesMonitoringSearch(const QString &text, const QString &search);

bool isMonitoredHost(const Session &session); // SSH or Local
bool isRemoteDesktop(const Session &session); // RDP

// The name a host row shows: the display name, or the connection label when the name is empty.
QString monitoringHostName(const Session &session);
// A tunnel's title: its label, or "Tunnel :" and the local port when the label is empty.
QString monitoringTunnelTitle(const TunnelConfig &tunnel);

// A target's issues: not ignored, with a target id equal to the given one, in store order.
QList<AppIssue> monitoringTargetIssues(const QList<AppIssue> &issues, const QSet<QString> &ignoredIds,
                                       const QUuid &targetId);

// The CPU, memory and disk percentages of a reading; a kind without a computable figure is
// absent (memory and disk need both figures and a total above 0).
std::optional<double> metricPercent(const HostRuntimeMetrics &metrics, MonitoringMetricKind kind);
// A figure's state against its threshold: critical, warning, else healthy (not-a-number too).
MonitoringHealthState figureState(MonitoringMetricKind kind, double percent, const MonitoringThresholds &thresholds);
// A figure's text colour: the state's colour when it needs attention, else "#A0A0A0".
QString figureColor(MonitoringHealthState state);
// "95%": no decimals.
QString percentText(double percent);

// A host row's figures: CPU, then memory, and disk only when neither is there.
QList<std::pair<MonitoringMetricKind, double>> compactMetrics(const HostRuntimeMetrics *metrics);
// "CPU", "MEM", "DISK".
QString compactMetricLabel(MonitoringMetricKind kind);

// One line of a summary panel; the label is its identity.
struct MonitoringSummaryRow {
    QString label;
    QString value;
    QString tint;
    bool operator==(const MonitoringSummaryRow &) const = default;
};

// The Health panel's rows: one per state with hosts, most severe first.
QList<MonitoringSummaryRow> healthSummaryRows(const QHash<MonitoringHealthState, int> &counts);
QList<MonitoringSummaryRow> connectivitySummaryRows(int hosts, int remoteDesktops, int runningTunnels,
                                                    int savedTunnels);
QList<MonitoringSummaryRow> issueSummaryRows(int critical, int warning, int info);
// The filter after a Health row is clicked: the row's state, or none when it was the filter.
std::optional<MonitoringHealthState> toggledHealthFilter(std::optional<MonitoringHealthState> current,
                                                         const QString &label);
// "Updating 1 host…", "Updating 3 hosts…".
QString updatingHostsText(qsizetype count);
// "1 issue", "3 issues".
QString issueCountText(qsizetype count);

// A host whose health changed between its last two samples.
struct HostChangeRecord {
    Session session;
    MonitoringHealthState from;
    MonitoringHealthState to;
    QDateTime at;
};
// The records of the hosts, newest first (ties keep the hosts' order).
QList<HostChangeRecord> recentHostChanges(const QList<Session> &hosts, const QHash<QUuid, HostMetricHistory> &histories,
                                          const MonitoringThresholds &thresholds);

} // namespace obre
