/*
 * Works out what the monitoring widgets show, as functions that depend on their arguments alone.
 * Colour, title and symbol of a health state come from one switch, so badges, tooltips and metric
 * rows agree. metricRowFace first derives the state from the thresholds and then lets it decide
 * tint, border and footer. The two threshold edits return a changed copy and clamp the new value
 * against the other level.
 */
#include "monitoring/MonitoringWidgetRules.h"

#include "monitoring/MonitoringTimeText.h"

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

// Points at string literals, which live as long as the program, so it can be returned by value
// freely.
struct Presentation {
    const char16_t *color;
    const char16_t *title;
    const char16_t *symbol;
};

Presentation presentation(MonitoringHealthState state)
{
    switch (state) {
    case MonitoringHealthState::healthy:
        return {u"#34C759", u"Healthy", u"checkmark.circle.fill"};
    case MonitoringHealthState::warning:
        return {u"#F59E0B", u"Warning", u"exclamationmark.triangle.fill"};
    case MonitoringHealthState::critical:
        return {u"#F87171", u"Critical", u"xmark.circle.fill"};
    case MonitoringHealthState::unknown:
        // Leaves the switch for the return below, which also serves a value outside the enum.
        break;
    case MonitoringHealthState::offline:
        return {u"#6B7280", u"Offline", u"wifi.slash"};
    }
    return {u"#6E6E6E", u"Unknown", u"questionmark.circle"};
}

} // namespace

QString healthColor(MonitoringHealthState state)
{
    return QString::fromUtf16(presentation(state).color);
}

QString healthTitle(MonitoringHealthState state)
{
    return QString::fromUtf16(presentation(state).title);
}

QString healthSymbolName(MonitoringHealthState state)
{
    return QString::fromUtf16(presentation(state).symbol);
}

QString healthDotToolTip(MonitoringHealthState state, bool isStale)
{
    return healthTitle(state) + (isStale ? QStringLiteral(" — reading is stale") : QString());
}

QStringList healthBadgeTexts(MonitoringHealthState state, bool isStale)
{
    QStringList texts{healthTitle(state).toUpper()};
    if (isStale)
        texts.append(QStringLiteral("· STALE"));
    return texts;
}

FreshnessLine freshnessLine(const HostHealthSnapshot &snapshot, bool isUpdating, const QDateTime &now)
{
    using K = FreshnessLine::Kind;
    // An update in progress takes precedence over stale and missing readings; an earlier reading
    // only changes the wording.
    if (isUpdating)
        return {K::updating, {}, snapshot.collectedAt ? QStringLiteral("Updating…") : QStringLiteral("Probing…"),
                MonitoringColors::secondaryText};
    // The first reason supplies the text, so the order of the snapshot's reasons matters. Past
    // this check collectedAt holds a value.
    if (!snapshot.collectedAt)
        return {K::noReading, {},
                snapshot.reasons.isEmpty() ? QStringLiteral("No successful probe yet") : snapshot.reasons.first().headline,
                snapshot.state == MonitoringHealthState::offline ? MonitoringColors::offlineText
                                                                 : MonitoringColors::mutedText};
    const QString age = monitoringRelativeTime(*snapshot.collectedAt, now);
    if (snapshot.isStale)
        return {K::age, QStringLiteral("clock.badge.exclamationmark"), QStringLiteral("Data stale — last update ") + age,
                MonitoringColors::amber};
    return {K::age, QStringLiteral("clock"), QStringLiteral("Updated ") + age, MonitoringColors::secondaryText};
}

MetricRowFace metricRowFace(MonitoringMetricKind kind, std::optional<double> percent,
                            const std::optional<QString> &detail, const MonitoringThresholds &thresholds,
                            const QList<MetricPoint> &points)
{
    MetricRowFace face;
    const MonitoringThreshold &threshold = thresholds.threshold(kind);
    // Judged on the unrounded value: with a warning level of 90, a reading of 89.6 is healthy
    // although it is shown as "90%".
    face.state = threshold.state(percent);
    face.tint = percent ? healthColor(face.state) : MonitoringColors::mutedText;
    face.reading = percent ? QString::asprintf("%.0f%%", *percent) : QStringLiteral("Not collected");
    // Only the bar is limited: 130 percent still reads "130%" but fills the bar at 1.0.
    face.barFraction = percent ? std::clamp(*percent / 100.0, 0.0, 1.0) : 0.0;
    // Cannot be true without a reading, since the state is then unknown.
    const bool crossed = face.state == MonitoringHealthState::warning || face.state == MonitoringHealthState::critical;
    if (crossed)
        face.stateText = healthTitle(face.state).toUpper();
    if (detail)
        face.footer.append(*detail);
    // A crossed level takes the place of the sample coverage. With warning 80 and critical 90, a
    // reading of 92 adds "Critical threshold: 90%". Otherwise coverage is added if there are two
    // points or more, so the footer may stay empty.
    if (crossed) {
        const double level = face.state == MonitoringHealthState::critical ? threshold.critical : threshold.warning;
        face.footer.append(QString::asprintf("%s threshold: %.0f%%", qPrintable(healthTitle(face.state)), level));
    } else if (const auto coverage = sampleCoverageText(points)) {
        face.footer.append(*coverage);
    }
    face.borderColor = crossed ? healthColor(face.state) : MonitoringColors::hairline;
    face.borderOpacity = crossed ? 0.4 : 1.0;
    return face;
}

QString processCpuText(double cpuPercent)
{
    return QString::asprintf("%.1f%%", cpuPercent);
}

QString processRowBackground(int position)
{
    return position % 2 == 0 ? MonitoringColors::evenRow : MonitoringColors::oddRow;
}

QString thresholdValueText(double value)
{
    // Keeps the cast below within the range of qint64, as a set of thresholds may hold any finite
    // number.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return QStringLiteral("—");
    // The cast drops the fraction, so 92.7 reads "92%".
    return QStringLiteral("%1%").arg(qint64(value));
}

MonitoringThresholds withWarning(MonitoringThresholds thresholds, MonitoringMetricKind kind, double value)
{
    MonitoringThreshold &t = thresholds.threshold(kind);
    // The limit by critical comes last and wins over the minimum of 1. With critical at 95, 97
    // becomes 95 and 0 becomes 1; with critical at 0.5, the result is 0.5.
    t.warning = std::min(std::max(1.0, value), t.critical);
    return thresholds;
}

MonitoringThresholds withCritical(MonitoringThresholds thresholds, MonitoringMetricKind kind, double value)
{
    MonitoringThreshold &t = thresholds.threshold(kind);
    // The mirror case, where warning wins over the maximum of 100. With warning at 90, 80 becomes
    // 90 and 120 becomes 100.
    t.critical = std::max(std::min(100.0, value), t.warning);
    return thresholds;
}

} // namespace obre
