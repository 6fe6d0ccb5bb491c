/*
 * Turns the metrics script's key/value output into a reading of one host and answers questions
 * about that reading. parseMetrics first settles the system, then checks figures one by one, so an
 * implausible value becomes unset without spoiling the rest. Memory and disk percentages are not
 * stored but worked out on request from the sizes, while the CPU and GPU percentages are kept as
 * parsed. The accessors of the probe state at the end pick a reading or a failure text out of its
 * variant.
 */
#include "monitoring/HostRuntimeMetrics.h"

#include "monitoring/HostInventory.h"
#include "monitoring/KeyValueOutput.h"
#include "monitoring/ProbeFigures.h"

#include <QHash>

#include <cmath>

namespace obre {

namespace {

// A zero or negative total gives no figure, which also keeps the division defined; 3 of 12 gives
// 25.
std::optional<double> percentOf(const std::optional<double> &used, const std::optional<double> &total)
{
    if (!used || !total || *total <= 0)
        return std::nullopt;
    return probefigures::percent(*used / *total * 100.0);
}

// Used out of total: only when 0 ≤ used ≤ total (a used figure alone when there is no total).
std::optional<double> usedPart(std::optional<double> used, std::optional<double> total)
{
    used = probefigures::nonNegative(used);
    // A used figure above its total is dropped rather than clamped: 5 of 4 gives none, 5 without a
    // total stays 5.
    if (used && total && *used > *total)
        return std::nullopt;
    return used;
}

// 1048576 is 1024 × 1024, so 8388608 KiB becomes 8 GiB.
std::optional<double> gib(const std::optional<double> &kib)
{
    if (!kib)
        return std::nullopt;
    return *kib / 1048576.0;
}

// Reads entries of the form name|cpu separated by semicolons, in their order; a malformed entry is
// skipped alone. "/usr/bin/java|12.5;java|3" gives java at 12.5 and java at 3.
QList<TopProcess> topProcesses(const std::optional<QString> &text)
{
    QList<TopProcess> list;
    if (!text)
        return list;
    const QStringView all(*text);
    list.reserve(all.count(u';') + 1);
    // The keys are views into the text, which the caller's argument keeps alive for the whole
    // call.
    QHash<QStringView, QString> names;
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(u';', start);
        if (end < 0)
            end = all.size();
        // Empty pieces between bars are dropped; the rest must be exactly name and number.
        QStringView parts[2];
        int count = 0;
        // A third non-empty piece ends the scan with a count of 3, which rejects the entry below.
        for (qsizetype at = start; at < end && count <= 2;) {
            qsizetype bar = all.indexOf(u'|', at);
            // A bar past the end belongs to a later entry.
            if (bar < 0 || bar > end)
                bar = end;
            if (bar > at) {
                if (count < 2)
                    parts[count] = all.sliced(at, bar - at);
                ++count;
            }
            at = bar + 1;
        }
        start = end + 1;
        if (count != 2)
            continue;
        const auto cpu = probefigures::nonNegative(KeyValueOutput::parseNumber(parts[1]));
        if (!cpu)
            continue;
        // Without a slash lastIndexOf gives -1, so the slice starts at 0 and keeps the whole name.
        const QStringView name = parts[0].sliced(parts[0].lastIndexOf(u'/') + 1);
        // Workers of one program share a name; they share its text too.
        auto known = names.constFind(name);
        if (known == names.constEnd())
            known = names.insert(name, name.toString());
        list.emplaceBack(*known, *cpu);
    }
    return list;
}

} // namespace

std::optional<double> HostRuntimeMetrics::ramPercent() const
{
    return percentOf(ramUsedGB, ramTotalGB);
}

std::optional<double> diskUsePercent(std::optional<double> used, std::optional<double> available,
                                     std::optional<double> size)
{
    // 50 used and 45 available give 52.6, shown as 53. The small subtraction absorbs
    // floating-point noise: 7 used and 93 available compute to slightly over 7, which would
    // otherwise round up to 8.
    if (used && available && *used >= 0 && *available >= 0 && *used + *available > 0)
        // df rounds its Capacity up to a whole percent: a disk is never shown emptier than df says.
        return std::ceil(*used / (*used + *available) * 100.0 - 1e-9);
    return percentOf(used, size);
}

std::optional<double> HostRuntimeMetrics::diskPercent() const
{
    return diskUsePercent(diskUsedGB, diskAvailGB, diskTotalGB);
}

// A memory or disk size without a matching used figure does not count as a figure here, nor do the
// GPU, uptime or processes.
bool HostRuntimeMetrics::hasNoFigures() const
{
    return !cpuUsagePercent && !ramPercent() && !diskPercent();
}

QString HostRuntimeMetrics::ageText(const QDateTime &now) const
{
    return probeAgeText(collectedAt, now);
}

QString UnsupportedHost::message() const
{
    const QString name = system.isEmpty() ? QStringLiteral("an unknown system") : system;
    return QStringLiteral("Metrics are read from Linux and macOS hosts only; this host runs %1.").arg(name);
}

std::expected<HostRuntimeMetrics, UnsupportedHost> parseMetrics(QStringView output, const QUuid &sessionId,
                                                                const QDateTime &now)
{
    const KeyValueOutput v(output);
    // Output without this key is parsed like that of a supported host; a key present with another
    // value, even an empty one, ends the parse.
    if (const auto system = v.raw(QStringLiteral("OS_FAMILY"));
        system && *system != QLatin1StringView("Linux") && *system != QLatin1StringView("Darwin"))
        return std::unexpected(UnsupportedHost{*system});

    HostRuntimeMetrics m;
    m.sessionId = sessionId;
    m.collectedAt = now;
    m.cpuUsagePercent = probefigures::percent(v.number(QStringLiteral("CPU_USAGE_PCT")));
    const auto total = probefigures::nonNegative(v.number(QStringLiteral("RAM_TOTAL_KB")));
    const auto available = probefigures::nonNegative(v.number(QStringLiteral("RAM_AVAIL_KB")));
    m.ramTotalGB = gib(total);
    // An available figure above the total leaves the used one unset but keeps the total. 16777216
    // KiB in total with 4194304 available gives 12 GiB used.
    if (total && available && *available <= *total)
        m.ramUsedGB = (*total - *available) / 1048576.0;
    m.diskTotalGB = gib(probefigures::nonNegative(v.number(QStringLiteral("DISK_ROOT_TOTAL_KB"))));
    // The total has to be set before this line, and both sides are in GiB when compared.
    m.diskUsedGB = usedPart(gib(v.number(QStringLiteral("DISK_ROOT_USED_KB"))), m.diskTotalGB);
    m.diskAvailGB = gib(probefigures::nonNegative(v.number(QStringLiteral("DISK_ROOT_AVAIL_KB"))));
    // A missing or negative count becomes 0, so it can't be told from a true zero.
    m.diskPhysicalCount = probefigures::nonNegative(v.integer(QStringLiteral("DISK_PHYS_COUNT"))).value_or(0);
    m.diskContainerCount = probefigures::nonNegative(v.integer(QStringLiteral("DISK_CONTAINER_COUNT"))).value_or(0);

    const auto nvidiaPci = v.text(QStringLiteral("GPU_NVIDIA_PCI"));
    const auto nvidiaDriver = v.text(QStringLiteral("GPU_NVIDIA_DRV"));
    // The first source that answers wins: the SMI figures, then the PCI name, then the Kubernetes
    // text. With none of them the GPU stays None.
    if (v.raw(QStringLiteral("GPU_SMI_OK")) == QStringLiteral("1")) {
        const auto memTotal = probefigures::nonNegative(v.number(QStringLiteral("GPU_SMI_MEM_TOTAL")));
        GpuInfo::SmiAvailable smi{probefigures::percent(v.number(QStringLiteral("GPU_SMI_UTIL"))),
                                  usedPart(v.number(QStringLiteral("GPU_SMI_MEM_USED")), memTotal), memTotal,
                                  v.text(QStringLiteral("GPU_SMI_DRIVER")), nvidiaPci};
        if (!smi.driverVersion)
            smi.driverVersion = nvidiaDriver;
        m.gpuUsagePercent = smi.utilPct;
        m.gpuInfo.value = smi;
    } else if (nvidiaPci) {
        if (nvidiaDriver)
            m.gpuInfo.value = GpuInfo::DriverNoTools{*nvidiaPci, nvidiaDriver};
        else
            m.gpuInfo.value = GpuInfo::HardwareOnly{*nvidiaPci};
    } else if (const auto k8s = v.text(QStringLiteral("GPU_K8S_ALLOC"))) {
        m.gpuInfo.value = GpuInfo::K8sOnly{*k8s};
    }
    m.uptime = v.text(QStringLiteral("UPTIME"));
    m.loadAverage = v.text(QStringLiteral("LOAD_AVG"));
    m.topProcesses = topProcesses(v.text(QStringLiteral("TOP_PROCS")));
    return m;
}

// The pointer leads into this state's own variant, so it must not be used after the state is
// changed or destroyed.
const HostRuntimeMetrics *MetricsProbeState::metrics() const
{
    const auto *available = std::get_if<Available>(&value);
    return available ? &available->metrics : nullptr;
}

// The plain states, unavailable and blockedProdAuth among them, carry no message and give none.
std::optional<QString> MetricsProbeState::failure() const
{
    if (const auto *failed = std::get_if<Failed>(&value))
        return failed->message;
    if (const auto *unsupported = std::get_if<Unsupported>(&value))
        return unsupported->host.message();
    return std::nullopt;
}

} // namespace obre
