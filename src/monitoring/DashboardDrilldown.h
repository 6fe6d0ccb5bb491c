#pragma once

#include "core/EnumTable.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace obre {

enum class DashboardDrilldownKind { cpu, ram, disk, gpu, thermals };

inline constexpr EnumTable dashboardDrilldownKinds{std::array{
    EnumEntry{DashboardDrilldownKind::cpu, "cpu", "CPU"},
    EnumEntry{DashboardDrilldownKind::ram, "ram", "RAM"},
    EnumEntry{DashboardDrilldownKind::disk, "disk", "Disk"},
    EnumEntry{DashboardDrilldownKind::gpu, "gpu", "GPU"},
    EnumEntry{DashboardDrilldownKind::thermals, "thermals", "Thermals"},
}};

const QString &drilldownScript(DashboardDrilldownKind kind);

// Where one drill-down (or disk-usage) probe stands; a missing entry is idle.
struct DrilldownState {
    struct Failed {
        QString message;
        bool operator==(const Failed &) const = default;
    };
    enum class Plain { idle, probing, available };

    std::variant<Failed, Plain> value = Plain::idle;

    static DrilldownState failed(QString message) { return {Failed{std::move(message)}}; }
    static DrilldownState plain(Plain plain) { return {plain}; }
    bool is(Plain plain) const { return std::holds_alternative<Plain>(value) && std::get<Plain>(value) == plain; }

    bool operator==(const DrilldownState &) const = default;
};

// The named sections of one drill-down's output, raw.
struct DrilldownSections {
    QHash<QString, QString> sections;
    QDateTime collectedAt;

    bool operator==(const DrilldownSections &) const = default;

    // The section's text; nothing when it is missing or empty.
    std::optional<QString> section(const QString &name) const;

    // Splits output at the "__DD__<name>" marker lines, up to "__DD__END".
    static DrilldownSections parse(QStringView output, const QDateTime &now = QDateTime::currentDateTimeUtc());
};

} // namespace obre
