#pragma once

#include "core/EnumTable.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

// GNU dialects (and moc's predefined macros) define `linux` as 1; the family is named so.
#ifdef linux
#undef linux
#endif

namespace obre {

namespace json {
class ObjectReader;
}

enum class HostOSFamily { linux, macos, windows, network, unknown };
enum class HostDeviceKind { server, workstation, networkDevice, unknown };

// The raw texts are the display texts, as the cache file stores them.
inline constexpr EnumTable hostOSFamilies{std::array{
    EnumEntry{HostOSFamily::linux, "Linux", "Linux"},
    EnumEntry{HostOSFamily::macos, "macOS", "macOS"},
    EnumEntry{HostOSFamily::windows, "Windows", "Windows"},
    EnumEntry{HostOSFamily::network, "Network OS", "Network OS"},
    EnumEntry{HostOSFamily::unknown, "Unknown", "Unknown"},
}};
inline constexpr EnumTable hostDeviceKinds{std::array{
    EnumEntry{HostDeviceKind::server, "Server", "Server"},
    EnumEntry{HostDeviceKind::workstation, "Workstation", "Workstation"},
    EnumEntry{HostDeviceKind::networkDevice, "Network Device", "Network Device"},
    EnumEntry{HostDeviceKind::unknown, "Unknown", "Unknown"},
}};
// The texts earlier versions wrote to the cache; still read, never written.
inline constexpr EnumTable legacyHostOSFamilies{std::array{
    EnumEntry{HostOSFamily::linux, "linux"},
    EnumEntry{HostOSFamily::macos, "macos"},
    EnumEntry{HostOSFamily::windows, "windows"},
    EnumEntry{HostOSFamily::network, "network"},
    EnumEntry{HostOSFamily::unknown, "unknown"},
}};
inline constexpr EnumTable legacyHostDeviceKinds{std::array{
    EnumEntry{HostDeviceKind::server, "server"},
    EnumEntry{HostDeviceKind::workstation, "workstation"},
    EnumEntry{HostDeviceKind::networkDevice, "networkDevice"},
    EnumEntry{HostDeviceKind::unknown, "unknown"},
}};

// The hardware and operating-system inventory of one SSH host, as its probe reported it.
struct HostInventory {
    QUuid id; // the probed session's id
    HostOSFamily osFamily = HostOSFamily::unknown;
    HostDeviceKind deviceKind = HostDeviceKind::server;
    std::optional<QString> distro;
    std::optional<QString> kernel;
    std::optional<QString> architecture;
    std::optional<QString> cpuModel;
    std::optional<qint64> cpuCores;
    std::optional<qint64> cpuThreads;
    std::optional<double> ramGB;
    std::optional<QString> gpuModel;
    std::optional<QString> diskSummary;
    QDateTime probedAt;

    bool operator==(const HostInventory &) const = default;

    // "just now", "12m ago", "72h ago".
    QString ageText(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    std::optional<QString> cpuSummary() const;
    QString osSummary() const;

    // The cache's form: probedAt as seconds since 2001-01-01 UTC, absent fields left out.
    QJsonObject toJson() const;
    static HostInventory read(json::ObjectReader &reader);

    // What the inventory script printed. The family stays unknown for a system the
    // script does not know.
    static HostInventory parse(QStringView output, const QUuid &sessionId,
                               const QDateTime &now = QDateTime::currentDateTimeUtc());
};

// Where the inventory probe of a session stands. A session without an entry is idle.
struct InventoryProbeState {
    struct Available {
        HostInventory inventory;
        bool operator==(const Available &) const = default;
    };
    struct Failed {
        QString message;
        bool operator==(const Failed &) const = default;
    };
    enum class Plain { idle, probing, unavailable, blockedProdAuth };

    std::variant<Available, Failed, Plain> value = Plain::idle;

    static InventoryProbeState available(HostInventory inventory) { return {Available{std::move(inventory)}}; }
    static InventoryProbeState failed(QString message) { return {Failed{std::move(message)}}; }
    static InventoryProbeState plain(Plain plain) { return {plain}; }

    bool is(Plain plain) const { return std::holds_alternative<Plain>(value) && std::get<Plain>(value) == plain; }
    const HostInventory *inventory() const;
    std::optional<QString> failure() const;

    bool operator==(const InventoryProbeState &) const = default;
};

// The age of a probe as every monitoring view writes it ("45s ago", "12m ago").
QString probeAgeText(const QDateTime &at, const QDateTime &now);

// The seconds between the reference date of stored dates and the Unix epoch.
inline constexpr qint64 referenceDateOffsetSeconds = 978307200;

} // namespace obre
