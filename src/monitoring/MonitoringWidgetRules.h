#pragma once

#include "monitoring/HostHealth.h"
#include "monitoring/MonitoringThresholds.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What the monitoring widgets show, as plain values: the views only draw these.
namespace obre {

using MetricPoint = std::pair<QDateTime, double>;

namespace MonitoringColors {
inline const QString panel = QStringLiteral("#191A1B");
inline const QString hairline = QStringLiteral("#34373F");
inline const QString primaryText = QStringLiteral("#E8E8E8");
inline const QString secondaryText = QStringLiteral("#A0A0A0");
inline const QString mutedText = QStringLiteral("#6E6E6E");
inline const QString offlineText = QStringLiteral("#6B7280");
inline const QString amber = QStringLiteral("#F59E0B");
inline const QString red = QStringLiteral("#F87171");
inline const QString evenRow = QStringLiteral("#252525");
inline const QString oddRow = QStringLiteral("#1E1E1E");
// The platform's standard green, blue, teal and purple, and the disk accent.
inline const QString systemGreen = QStringLiteral("#34C759");
inline const QString systemBlue = QStringLiteral("#0A84FF");
inline const QString systemTeal = QStringLiteral("#40C8E0");
inline const QString systemPurple = QStringLiteral("#BF5AF2");
inline const QString indigo = QStringLiteral("#6366F1");
} // namespace MonitoringColors

// The one presentation of a health state: colour, title and symbol.
QString healthColor(MonitoringHealthState state);
QString healthTitle(MonitoringHealthState state);
QString healthSymbolName(MonitoringHealthState state);

// The dot's tooltip: the title, and " — reading is stale" when it is.
QString healthDotToolTip(MonitoringHealthState state, bool isStale);
// The badge's texts: "WARNING" and, when stale, "· STALE".
QStringList healthBadgeTexts(MonitoringHealthState state, bool isStale);

// The freshness label's one line.
struct FreshnessLine {
    enum class Kind { updating, noReading, age };
    Kind kind = Kind::noReading;
    QString symbolName; // age lines only
    QString text;
    QString color;
    bool operator==(const FreshnessLine &) const = default;
};
FreshnessLine freshnessLine(const HostHealthSnapshot &snapshot, bool isUpdating, const QDateTime &now);

// A metric row's derived values.
struct MetricRowFace {
    MonitoringHealthState state = MonitoringHealthState::unknown;
    QString tint;
    QString reading;                  // "43%" or "Not collected"
    std::optional<QString> stateText; // "WARNING" / "CRITICAL"
    double barFraction = 0;           // 0 … 1
    QStringList footer;               // the detail, then the threshold or coverage line
    QString borderColor;
    double borderOpacity = 1;
    bool operator==(const MetricRowFace &) const = default;
};
MetricRowFace metricRowFace(MonitoringMetricKind kind, std::optional<double> percent,
                            const std::optional<QString> &detail, const MonitoringThresholds &thresholds,
                            const QList<MetricPoint> &points);

// "12.0%": one decimal, a point, a percent sign.
QString processCpuText(double cpuPercent);
// "#252525" for rows 0, 2, 4…, "#1E1E1E" for the others.
QString processRowBackground(int position);

// "95%": the level truncated to a whole number.
QString thresholdValueText(double value);
// The thresholds after the editor sets one level of one kind: a warning stays within 1 and
// the kind's critical, a critical within the kind's warning and 100.
MonitoringThresholds withWarning(MonitoringThresholds thresholds, MonitoringMetricKind kind, double value);
MonitoringThresholds withCritical(MonitoringThresholds thresholds, MonitoringMetricKind kind, double value);

} // namespace obre
