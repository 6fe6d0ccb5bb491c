#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>
#include <variant>

namespace obre {

// What is known of a host's GPU.
struct GpuInfo {
    struct HardwareOnly {
        QString model;
        bool operator==(const HardwareOnly &) const = default;
    };
    struct DriverNoTools {
        QString model;
        std::optional<QString> driverVersion;
        bool operator==(const DriverNoTools &) const = default;
    };
    struct SmiAvailable {
        std::optional<double> utilPct;
        std::optional<double> memUsedMB;
        std::optional<double> memTotalMB;
        std::optional<QString> driverVersion;
        std::optional<QString> gpuName;
        bool operator==(const SmiAvailable &) const = default;
    };
    struct K8sOnly {
        QString allocatable;
        bool operator==(const K8sOnly &) const = default;
    };
    struct None {
        bool operator==(const None &) const = default;
    };

    std::variant<HardwareOnly, DriverNoTools, SmiAvailable, K8sOnly, None> value = None{};

    bool operator==(const GpuInfo &) const = default;
};

struct TopProcess {
    QString name;
    double cpuPercent = 0;
    bool operator==(const TopProcess &) const = default;
};
} // namespace obre
Q_DECLARE_TYPEINFO(obre::TopProcess, Q_RELOCATABLE_TYPE);
namespace obre {

// One metrics reading of one host.
struct HostRuntimeMetrics {
    QUuid sessionId;
    std::optional<double> cpuUsagePercent;
    std::optional<double> ramUsedGB;
    std::optional<double> ramTotalGB;
    std::optional<double> diskUsedGB;
    // The root filesystem's size (df's size column): the one total every view shows for "/".
    std::optional<double> diskTotalGB;
    // What df counts as still free for ordinary users; with it the root's use is df's own
    // figure, used ÷ (used + available), which every view shows.
    std::optional<double> diskAvailGB;
    qint64 diskPhysicalCount = 0;
    qint64 diskContainerCount = 0;
    std::optional<double> gpuUsagePercent;
    GpuInfo gpuInfo;
    std::optional<QString> uptime;
    std::optional<QString> loadAverage;
    QList<TopProcess> topProcesses;
    QDateTime collectedAt;

    bool operator==(const HostRuntimeMetrics &) const = default;

    std::optional<double> ramPercent() const;
    // The root filesystem's use in percent, as df reckons it (see diskUsePercent).
    std::optional<double> diskPercent() const;
    // True when the reading holds none of the CPU, memory and disk figures.
    bool hasNoFigures() const;
    QString ageText(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
};

// A filesystem's use in percent as df prints it in its Capacity column: the used share of
// what ordinary users can fill (used + available), rounded up to a whole percent, so space
// reserved for root or taken by other subvolumes does not make a full disk look half empty.
// Falls back to used ÷ size when the available figure is unknown; none without a used
// figure or a positive divisor.
std::optional<double> diskUsePercent(std::optional<double> used, std::optional<double> available,
                                     std::optional<double> size);

// A host whose system the metrics script does not read (neither Linux nor macOS).
struct UnsupportedHost {
    QString system; // as "uname -s" printed it; empty when it printed nothing
    QString message() const;
    bool operator==(const UnsupportedHost &) const = default;
};

// The reading in the metrics script's output; never fails for a Linux or macOS host.
std::expected<HostRuntimeMetrics, UnsupportedHost> parseMetrics(QStringView output, const QUuid &sessionId,
                                                                const QDateTime &now = QDateTime::currentDateTimeUtc());

// Where the metrics probe of a session stands. A session without an entry is idle.
struct MetricsProbeState {
    struct Available {
        HostRuntimeMetrics metrics;
        bool operator==(const Available &) const = default;
    };
    struct Failed {
        QString message;
        bool operator==(const Failed &) const = default;
    };
    struct Unsupported {
        UnsupportedHost host;
        bool operator==(const Unsupported &) const = default;
    };
    enum class Plain { idle, probing, unavailable, blockedProdAuth };

    std::variant<Available, Failed, Unsupported, Plain> value = Plain::idle;

    static MetricsProbeState available(HostRuntimeMetrics metrics) { return {Available{std::move(metrics)}}; }
    static MetricsProbeState failed(QString message) { return {Failed{std::move(message)}}; }
    static MetricsProbeState unsupported(UnsupportedHost host) { return {Unsupported{std::move(host)}}; }
    static MetricsProbeState plain(Plain plain) { return {plain}; }

    bool is(Plain plain) const { return std::holds_alternative<Plain>(value) && std::get<Plain>(value) == plain; }
    const HostRuntimeMetrics *metrics() const;
    std::optional<QString> failure() const;

    bool operator==(const MetricsProbeState &) const = default;
};

} // namespace obre
