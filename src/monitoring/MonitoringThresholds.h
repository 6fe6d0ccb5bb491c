#pragma once

#include "core/EnumTable.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <expected>
#include <optional>

namespace obre {

class UserDefaults;

enum class MonitoringMetricKind { cpu, ram, disk };

inline constexpr EnumTable monitoringMetricKinds{std::array{
    EnumEntry{MonitoringMetricKind::cpu, "cpu", "CPU"},
    EnumEntry{MonitoringMetricKind::ram, "ram", "Memory"},
    EnumEntry{MonitoringMetricKind::disk, "disk", "Disk"},
}};
inline constexpr std::array allMonitoringMetricKinds = monitoringMetricKinds.values();

QString title(MonitoringMetricKind kind);
QString symbolName(MonitoringMetricKind kind);

enum class MonitoringHealthState;

// The percentages at or above which a metric is a warning and critical.
struct MonitoringThreshold {
    double warning = 90;
    double critical = 95;

    bool operator==(const MonitoringThreshold &) const = default;

    // Absent: unknown; at or above critical: critical; at or above warning: warning.
    MonitoringHealthState state(std::optional<double> value) const;
};

// Why a set of thresholds is refused: JSON holds no NaN or infinity, so such a set could not be
// kept.
enum class ThresholdError { notFinite };
QString description(ThresholdError error);

struct MonitoringThresholds {
    MonitoringThreshold cpu;
    MonitoringThreshold ram;
    MonitoringThreshold disk;

    bool operator==(const MonitoringThresholds &) const = default;

    static MonitoringThresholds defaults() { return {}; }
    const MonitoringThreshold &threshold(MonitoringMetricKind kind) const;
    MonitoringThreshold &threshold(MonitoringMetricKind kind);

    // Every number finite. Any order of warning and critical is a set: the editor keeps its own
    // writes in order, and a set saved before is kept as it was.
    std::expected<void, ThresholdError> validate() const;

    QByteArray toJson() const;
    // All three kinds with both numbers required; extra members ignored.
    static std::optional<MonitoringThresholds> fromJson(const QByteArray &json);
};

// The one set of alert thresholds, kept in the standard defaults. UI thread only.
class MonitoringThresholdStore : public QObject {
    Q_OBJECT
public:
    static inline const QString defaultsKey = QStringLiteral("com.ferrun.obre.monitoringThresholds");

    // Loads once: stored thresholds that don't decode give the defaults.
    explicit MonitoringThresholdStore(UserDefaults &defaults, QObject *parent = nullptr);

    const MonitoringThresholds &thresholds() const { return m_thresholds; }
    // Refuses a set with a number that is not finite (nothing changes); an equal set writes
    // nothing.
    std::expected<void, ThresholdError> setThresholds(const MonitoringThresholds &thresholds);

signals:
    void thresholdsChanged();

private:
    UserDefaults &m_defaults;
    MonitoringThresholds m_thresholds;
};

} // namespace obre
