#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

#include <optional>

// The CPU and memory drill-down sections as records. Pure functions: a line of the wrong
// shape is skipped, a number that does not read is absent, nothing fails.
namespace obre {

// One row of `ps aux`.
struct ProcessUsageInfo {
    QUuid id = QUuid::createUuid();
    QString pid;
    QString user;
    QString command;
    std::optional<double> cpuPercent;
    std::optional<double> memPercent;
    std::optional<qint64> rssKB;

    // "512 KB", "977 MB", "1.0 GB"; nothing without an RSS.
    std::optional<QString> rssText() const;
};

struct LscpuInfo {
    std::optional<QString> vendorID;
    std::optional<QString> modelName;
    std::optional<QString> architecture;
    std::optional<qint64> sockets;
    std::optional<qint64> coresPerSocket;
    std::optional<qint64> threadsPerCore;
    std::optional<qint64> cpuCount;
    std::optional<double> minMHz;
    std::optional<double> maxMHz;
    QStringList flags;
    std::optional<QString> virtualization;
    std::optional<QString> hypervisorVendor;
    std::optional<QString> l3Cache;

    // "4200 MHz" or "800 – 4200 MHz"; nothing without a maximum.
    std::optional<QString> mhzRangeText() const;
};

struct MeminfoSummary {
    std::optional<qint64> memTotalKB;
    std::optional<qint64> memAvailableKB;
    std::optional<qint64> memUsedKB;
    std::optional<qint64> cachedKB;
    std::optional<qint64> buffersKB;
    std::optional<qint64> swapTotalKB;
    std::optional<qint64> swapFreeKB;
    std::optional<qint64> swapUsedKB;
    std::optional<qint64> hugepageSizeKB;
    std::optional<qint64> hugePagesTotal;
    std::optional<qint64> dirtyKB;

    QString totalText() const;
    QString usedText() const;
    QString availableText() const;
    QString cachedText() const;
};

// One CPU's line of `mpstat -P ALL`: "All" or "CPU 3" and its busy percentage.
struct MpstatCpuUsage {
    QString label;
    double usagePercent = 0;
    bool operator==(const MpstatCpuUsage &) const = default;
};

// A memory amount in kibibytes as "1.0 GB" (one decimal from 1 GiB) or "1024 MB"; "N/A"
// without one.
QString shortSizeText(std::optional<qint64> kb);

QList<ProcessUsageInfo> parsePsAux(QStringView text);
LscpuInfo parseLscpu(QStringView text);
QString cleanCPUModelName(const QString &modelName);
MeminfoSummary parseMeminfo(QStringView text);
// The rows of one mpstat run: header lines and the "Average:" block are not rows, and each
// CPU is listed once, in the order it first appears.
QList<MpstatCpuUsage> parseMpstat(QStringView text);

} // namespace obre
