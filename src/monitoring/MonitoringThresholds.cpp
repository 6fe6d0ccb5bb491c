/*
 * Judges metric readings against warning and critical levels and keeps those levels as JSON in the
 * user defaults. validate, toJson and fromJson walk the same table of kinds and reach each pair
 * through threshold(kind). The store decodes the saved set once, in its constructor, and
 * afterwards answers from memory. setThresholds validates, compares, replaces the set in memory,
 * signals, and then writes.
 */
#include "monitoring/MonitoringThresholds.h"

#include "monitoring/HostHealth.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace obre {

QString title(MonitoringMetricKind kind)
{
    return monitoringMetricKinds.displayName(kind);
}

QString symbolName(MonitoringMetricKind kind)
{
    switch (kind) {
    case MonitoringMetricKind::cpu:
        return QStringLiteral("cpu");
    case MonitoringMetricKind::ram:
        return QStringLiteral("memorychip");
    case MonitoringMetricKind::disk:
        return QStringLiteral("externaldrive");
    }
    return {};
}

MonitoringHealthState MonitoringThreshold::state(std::optional<double> value) const
{
    if (!value)
        return MonitoringHealthState::unknown;
    // Critical is tested first because the two levels may be in any order: with warning 95 and
    // critical 90, a reading of 92 is critical.
    if (*value >= critical)
        return MonitoringHealthState::critical;
    if (*value >= warning)
        return MonitoringHealthState::warning;
    return MonitoringHealthState::healthy;
}

QString description(ThresholdError error)
{
    switch (error) {
    case ThresholdError::notFinite:
        return QStringLiteral("Thresholds must be numbers.");
    }
    return {};
}

const MonitoringThreshold &MonitoringThresholds::threshold(MonitoringMetricKind kind) const
{
    switch (kind) {
    case MonitoringMetricKind::ram:
        return ram;
    case MonitoringMetricKind::disk:
        return disk;
    case MonitoringMetricKind::cpu:
        break;
    }
    // cpu is also the fallback, so the returned reference always names a member.
    return cpu;
}

MonitoringThreshold &MonitoringThresholds::threshold(MonitoringMetricKind kind)
{
    // Casting const away is sound because this object is not const here; the choice of member
    // stays in one switch.
    return const_cast<MonitoringThreshold &>(std::as_const(*this).threshold(kind));
}

std::expected<void, ThresholdError> MonitoringThresholds::validate() const
{
    for (const MonitoringMetricKind kind : allMonitoringMetricKinds) {
        const MonitoringThreshold &t = threshold(kind);
        if (!std::isfinite(t.warning) || !std::isfinite(t.critical))
            return std::unexpected(ThresholdError::notFinite);
    }
    return {};
}

QByteArray MonitoringThresholds::toJson() const
{
    QJsonObject o;
    for (const MonitoringMetricKind kind : allMonitoringMetricKinds) {
        const MonitoringThreshold &t = threshold(kind);
        // The raw names become the JSON keys, as in {"cpu":{"critical":95,"warning":90}}. Renaming
        // one makes sets saved earlier fail to decode.
        o.insert(monitoringMetricKinds.toRaw(kind),
                 QJsonObject{{QStringLiteral("warning"), t.warning}, {QStringLiteral("critical"), t.critical}});
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<MonitoringThresholds> MonitoringThresholds::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    MonitoringThresholds result;
    for (const MonitoringMetricKind kind : allMonitoringMetricKinds) {
        const QJsonValue member = document.object().value(monitoringMetricKinds.toRaw(kind));
        const QJsonValue warning = member.toObject().value(QStringLiteral("warning"));
        const QJsonValue critical = member.toObject().value(QStringLiteral("critical"));
        // One bad kind refuses the whole set, so stored and default levels are never mixed. The
        // lookups above are harmless on a wrong type, since toObject then gives an empty object. A
        // number written as a string, such as "90", is refused.
        if (!member.isObject() || !warning.isDouble() || !critical.isDouble())
            return std::nullopt;
        result.threshold(kind) = {warning.toDouble(), critical.toDouble()};
    }
    return result;
}

MonitoringThresholdStore::MonitoringThresholdStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    if (const auto data = defaults.dataValue(defaultsKey))
        if (const auto stored = MonitoringThresholds::fromJson(*data))
            m_thresholds = *stored;
}

std::expected<void, ThresholdError> MonitoringThresholdStore::setThresholds(const MonitoringThresholds &thresholds)
{
    if (auto valid = thresholds.validate(); !valid)
        return valid;
    // An equal set succeeds without a signal, so setting the same values again does not wake
    // listeners.
    if (thresholds == m_thresholds)
        return {};
    m_thresholds = thresholds;
    // The member is already replaced, so a directly connected slot that calls thresholds() reads
    // the new set.
    emit thresholdsChanged();
    m_defaults.setValue(defaultsKey, thresholds.toJson());
    return {};
}

} // namespace obre

#include "moc_MonitoringThresholds.cpp"
