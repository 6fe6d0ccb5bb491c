#pragma once

#include "core/EnumTable.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// The disk, GPU, thermal and disk-usage drill-down sections as records. Pure functions: a
// line of the wrong shape is skipped, a number that does not read is absent, nothing fails.
namespace obre {

enum class DiskMountCategory { physical, container, network, pseudo, loop };
inline constexpr EnumTable diskMountCategories{std::array{
    EnumEntry{DiskMountCategory::physical, "Physical"},
    EnumEntry{DiskMountCategory::container, "Container"},
    EnumEntry{DiskMountCategory::network, "Network"},
    EnumEntry{DiskMountCategory::pseudo, "System"},
    EnumEntry{DiskMountCategory::loop, "Loop"},
}};

// One row of `df -PkT` (or `df -Pk`, which has no type column).
struct DiskMountInfo {
    QUuid id = QUuid::createUuid();
    QString filesystem;
    std::optional<QString> fsType;
    std::optional<qint64> sizeKB;
    std::optional<qint64> usedKB;
    std::optional<qint64> availKB;
    std::optional<double> usePercent;
    QString mountpoint;
    DiskMountCategory category = DiskMountCategory::physical;

    QString sizeText() const;
    QString usedText() const;
    // The use the views show: diskUsePercent of the counts, the figure the metrics probe
    // gives "/" too; df's Capacity column only when a count is missing.
    std::optional<double> usedPercent() const;
    // The bar colour as a hexadecimal text: red above 90 %, amber above 75 %, else indigo.
    QString usageColor() const;
};

struct PhysicalDiskInfo {
    QUuid id = QUuid::createUuid();
    QString name;
    QString size;
    std::optional<QString> model;
    std::optional<QString> diskType;
    std::optional<bool> rotational;
};

enum class GPUVendor { nvidia, amd, intel, other };
inline constexpr EnumTable gpuVendors{std::array{
    EnumEntry{GPUVendor::nvidia, "NVIDIA"},
    EnumEntry{GPUVendor::amd, "AMD"},
    EnumEntry{GPUVendor::intel, "Intel"},
    EnumEntry{GPUVendor::other, "Other"},
}};

struct LspciDevice {
    QUuid id = QUuid::createUuid();
    QString address;
    QString classStr;
    QString vendorModel;

    GPUVendor vendor() const;
    // A VGA, 3D or display controller.
    bool isDisplayController() const;
};

struct NvidiaGPUInfo {
    QUuid id = QUuid::createUuid();
    std::optional<QString> name;
    std::optional<double> utilizationGPU;
    std::optional<double> utilizationMem;
    std::optional<double> memUsedMB;
    std::optional<double> memTotalMB;
    std::optional<double> temperatureC;
    std::optional<double> powerW;
    std::optional<QString> driverVersion;

    // "1.0 GB / 8.0 GB"; nothing without both figures or with a total of 0.
    std::optional<QString> memoryText() const;
};

struct ThermalReading {
    QUuid id = QUuid::createUuid();
    QString source; // "sysfs" or "nvidia-smi"
    QString label;
    double celsius = 0;
};

struct DuTopEntry {
    QString path;
    QString sizeStr;
    double bytes = 0;
    bool operator==(const DuTopEntry &) const = default;
};

// The systems red used for critical bars.
inline const QString systemRedHex = QStringLiteral("#FF453A");

QList<DiskMountInfo> parseDfMounts(QStringView text);
// By the filesystem type when df printed one, else by the source column.
DiskMountCategory classifyMount(const QString &mountpoint, const QString &filesystem,
                                const std::optional<QString> &fsType = std::nullopt);
QString formatKB(std::optional<qint64> kb);
QList<PhysicalDiskInfo> parseLsblk(QStringView text);
QList<LspciDevice> parseLspci(QStringView text);
QList<NvidiaGPUInfo> parseNvidiaSmiCsv(QStringView text);
QList<ThermalReading> parseSysfsThermals(QStringView text);
QList<ThermalReading> parseNvidiaThermals(QStringView text);
// A du size in bytes ("1.5G"); a decimal comma reads as a point ("1,5G"); 0 when unreadable.
double parseDuSize(QStringView text);
QList<DuTopEntry> parseDuTop(QStringView text);

} // namespace obre
