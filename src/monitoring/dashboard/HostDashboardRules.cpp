/*
 * Turns a host's inventory and runtime metrics into the texts, colours and fractions that a
 * dashboard shows. The functions hold no state and work only on their arguments. metricCards
 * builds the CPU, RAM and disk cards itself and leaves the fourth to gpuCard; the small helpers at
 * the top give them common rounding, capping and colour rules. While metrics are being probed, an
 * older reading is not used, but inventory details still appear.
 */
#include "monitoring/dashboard/HostDashboardRules.h"

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;
namespace c = dashboardColors;

namespace {

QString percentText(double value)
{
    return QString::asprintf("%.0f%%", value);
}

// A total of zero or less gives no fraction, which also avoids the division. Use above the total
// is capped, so 12 of 16 gives 0.75 and 17 of 16 gives 1.0.
std::optional<double> ratio(std::optional<double> used, std::optional<double> total)
{
    if (!used || !total || *total <= 0)
        return std::nullopt;
    return std::min(*used / *total, 1.0);
}

// Expects alarm to be the higher limit, as it is tested first. Both limits are exclusive: with
// 0.85 and 0.6, a fraction of 0.85 is still amber and 0.6 still calm. An unknown fraction is calm
// too.
QString levelTint(std::optional<double> fraction, double alarm, double warning, const QString &calm)
{
    if (!fraction)
        return calm;
    if (*fraction > alarm)
        return c::red;
    if (*fraction > warning)
        return c::amber;
    return calm;
}

bool hasGpu(const std::optional<HostInventory> &inventory)
{
    return inventory && inventory->gpuModel && !inventory->gpuModel->isEmpty();
}

DashboardCardData gpuCard(const HostDashboardInputs &in)
{
    DashboardCardData card{u"display"_s, u"GPU"_s, {}, std::nullopt, c::purple, std::nullopt, DashboardSection::gpu};
    // Speaks from the inventory alone, for when the metrics cannot tell about the GPU. It writes
    // into the card by reference, so it can be called at any point before the return.
    const auto fallback = [&card, &in] {
        card.valueText = hasGpu(in.inventory) ? u"Detected"_s : u"N/A"_s;
        card.detail = hasGpu(in.inventory) ? u"No runtime tools"_s : u"No GPU detected"_s;
    };
    if (in.metricsProbing || !in.metrics) {
        fallback();
        // Replaces only the value: during a probe the detail still says what the inventory knows
        // of the GPU.
        if (in.metricsProbing)
            card.valueText = u"\u2014"_s;
        return card;
    }
    // The branches are chosen at compile time because each alternative has its own members. An
    // alternative without a branch ends in the last one and shows the inventory's answer.
    std::visit(
        [&](const auto &gpu) {
            using G = std::decay_t<decltype(gpu)>;
            if constexpr (std::is_same_v<G, GpuInfo::HardwareOnly>) {
                card.valueText = u"No SMI"_s;
                card.detail = u"Hardware detected"_s;
            } else if constexpr (std::is_same_v<G, GpuInfo::DriverNoTools>) {
                card.valueText = u"No SMI"_s;
                card.detail = gpu.driverVersion ? u"Driver "_s + *gpu.driverVersion + u", no smi"_s
                                                : u"Driver found, no smi"_s;
            } else if constexpr (std::is_same_v<G, GpuInfo::SmiAvailable>) {
                // Without a utilisation figure the card says "Active" and has no fraction; with 45
                // it says "45%" and has 0.45.
                card.valueText = gpu.utilPct ? percentText(*gpu.utilPct) : u"Active"_s;
                if (gpu.utilPct)
                    card.fraction = std::min(*gpu.utilPct / 100, 1.0);
                // Memory is preferred to the driver version and needs both figures: 2048 of 8192
                // MB reads "MEM 2.0 GB / 8.0 GB".
                if (gpu.memUsedMB && gpu.memTotalMB && *gpu.memTotalMB > 0)
                    card.detail = u"MEM "_s + gpuMemoryText(*gpu.memUsedMB) + u" / "_s + gpuMemoryText(*gpu.memTotalMB);
                else if (gpu.driverVersion)
                    card.detail = u"Driver "_s + *gpu.driverVersion;
            } else if constexpr (std::is_same_v<G, GpuInfo::K8sOnly>) {
                card.valueText = u"K8s GPU"_s;
                card.detail = u"Allocatable: "_s + gpu.allocatable;
            } else {
                fallback();
            }
        },
        in.metrics->gpuInfo.value);
    return card;
}

} // namespace

QString memorySizeText(double gigabytes)
{
    if (gigabytes >= 10)
        return QString::asprintf("%.0f GB", gigabytes);
    if (gigabytes >= 1)
        return QString::asprintf("%.1f GB", gigabytes);
    return QString::asprintf("%.0f MB", gigabytes * 1024);
}

QString diskSizeText(double gigabytes)
{
    // The switch comes at 1000 but the divisor is 1024, which avoids four-digit GB figures: 1000
    // reads "1.0 TB", as 0.98 is rounded, and 1863 reads "1.8 TB".
    if (gigabytes >= 1000)
        return QString::asprintf("%.1f TB", gigabytes / 1024);
    if (gigabytes >= 1)
        return QString::asprintf("%.0f GB", gigabytes);
    return QString::asprintf("%.0f MB", gigabytes * 1024);
}

QString gpuMemoryText(double megabytes)
{
    if (megabytes >= 1024)
        return QString::asprintf("%.1f GB", megabytes / 1024);
    return QString::asprintf("%.0f MB", megabytes);
}

QList<DashboardCardData> metricCards(const HostDashboardInputs &in)
{
    // Null during a probe even if a reading is present, so each test of m below also covers
    // probing.
    const HostRuntimeMetrics *m = in.metricsProbing || !in.metrics ? nullptr : &*in.metrics;
    const QString dash = u"\u2014"_s;
    // Tells two gaps apart: a dash while the answer is awaited, "N/A" when there is no figure. The
    // formatter runs only on a present figure.
    const auto value = [&](std::optional<double> figure, auto text) {
        if (in.metricsProbing)
            return dash;
        return figure ? text(*figure) : u"N/A"_s;
    };

    DashboardCardData cpu{u"cpu"_s, u"CPU"_s, {}, std::nullopt, {}, std::nullopt, DashboardSection::cpu};
    const std::optional<double> cpuPercent = m ? m->cpuUsagePercent : std::nullopt;
    cpu.valueText = value(cpuPercent, percentText);
    // Only the fraction is capped; the text keeps the figure as read. A usage of 72 gives 0.72,
    // which is above 0.6 and so amber.
    if (cpuPercent)
        cpu.fraction = std::min(*cpuPercent / 100, 1.0);
    cpu.tint = levelTint(cpu.fraction, 0.85, 0.6, c::blue);
    if (in.inventory && in.inventory->cpuCores)
        cpu.detail = QString::number(*in.inventory->cpuCores) + u" cores"_s;

    DashboardCardData ram{u"memorychip"_s, u"RAM"_s, {}, std::nullopt, {}, std::nullopt, DashboardSection::ram};
    ram.valueText = value(m ? m->ramUsedGB : std::nullopt, memorySizeText);
    if (m)
        ram.fraction = ratio(m->ramUsedGB, m->ramTotalGB);
    ram.tint = levelTint(ram.fraction, 0.85, 0.7, c::teal);
    // The measured total wins and reads "of 16 GB"; the inventory's figure stands in without "of",
    // as "16.0 GB".
    if (m && m->ramTotalGB)
        ram.detail = u"of "_s + memorySizeText(*m->ramTotalGB);
    else if (in.inventory && in.inventory->ramGB && *in.inventory->ramGB > 0)
        ram.detail = QString::asprintf("%.1f GB", *in.inventory->ramGB);

    DashboardCardData disk{u"externaldrive"_s, u"Disk"_s, {}, std::nullopt, {}, std::nullopt, DashboardSection::disk};
    disk.valueText = value(m ? m->diskUsedGB : std::nullopt, diskSizeText);
    // diskPercent() is on a scale of 100, while the card and levelTint work with 0 to 1.
    if (m)
        if (const std::optional<double> percent = m->diskPercent())
            disk.fraction = std::min(*percent / 100, 1.0);
    disk.tint = levelTint(disk.fraction, 0.9, 0.75, c::indigo);
    if (m && m->diskTotalGB)
        disk.detail = u"of "_s + diskSizeText(*m->diskTotalGB) + u" \u00B7 /"_s;
    else if (in.inventory && in.inventory->diskSummary)
        disk.detail = *in.inventory->diskSummary;

    return {cpu, ram, disk, gpuCard(in)};
}

QList<std::pair<QString, QString>> systemFacts(const HostDashboardInputs &in)
{
    QList<std::pair<QString, QString>> rows;
    if (!in.inventory)
        return rows;
    const HostInventory &inv = *in.inventory;
    // An absent value leaves out the whole row; a present but empty one would still add it.
    const auto add = [&rows](const QString &label, const std::optional<QString> &value) {
        if (value)
            rows.append({label, *value});
    };
    add(u"OS"_s, inv.distro ? *inv.distro : hostOSFamilies.displayName(inv.osFamily));
    add(u"Kernel"_s, inv.kernel);
    add(u"Arch"_s, inv.architecture);
    add(u"CPU"_s, inv.cpuSummary());
    if (inv.ramGB && *inv.ramGB > 0)
        add(u"RAM"_s, QString::asprintf("%.1f GB", *inv.ramGB));
    if (in.metrics && !in.metricsProbing) {
        add(u"Uptime"_s, in.metrics->uptime);
        add(u"Load"_s, in.metrics->loadAverage);
    }
    return rows;
}

// Takes a percentage, unlike levelTint with its fractions. The limits are exclusive: 50 is amber
// and 20 is blue.
QString topProcessColor(double cpuPercent)
{
    if (cpuPercent > 50)
        return c::red;
    if (cpuPercent > 20)
        return c::amber;
    return c::blue;
}

bool isHostIssue(const AppIssue &issue, const QUuid &sessionId)
{
    // A matching id is enough, whatever the target type.
    if (issue.targetId && *issue.targetId == sessionId)
        return true;
    // A host-level issue that names another host is that host's, not this one's.
    return issue.targetType == HealthTargetType::host && !issue.targetId;
}

QList<AppIssue> hostIssues(const QList<AppIssue> &issues, const QSet<QString> &ignoredIds, const QUuid &sessionId)
{
    QList<AppIssue> kept;
    for (const AppIssue &issue : issues)
        if (!ignoredIds.contains(issue.id) && isHostIssue(issue, sessionId))
            kept.append(issue);
    return kept;
}

ProbeStatusLine probeStatusLine(bool probing, const std::optional<HostInventory> &inventory,
                                const std::optional<HostRuntimeMetrics> &metrics, const QDateTime &now)
{
    ProbeStatusLine line;
    if (probing) {
        line.probing = true;
        return line;
    }
    // Metrics are not mentioned without an inventory. ProbeStatusLine::isEmpty() relies on this,
    // as it looks at probed but not at metrics.
    if (!inventory)
        return line;
    line.probed = u"Probed "_s + inventory->ageText(now);
    if (metrics)
        line.metrics = u"Metrics "_s + metrics->ageText(now);
    return line;
}

QString dashboardSectionTitle(DashboardSection section)
{
    switch (section) {
    case DashboardSection::overview: return u"Overview"_s;
    case DashboardSection::cpu: return u"CPU"_s;
    case DashboardSection::ram: return u"RAM"_s;
    case DashboardSection::disk: return u"Disk"_s;
    case DashboardSection::gpu: return u"GPU"_s;
    case DashboardSection::processes: return u"Processes"_s;
    case DashboardSection::thermal: return u"Thermal"_s;
    case DashboardSection::raw: return u"Raw"_s;
    }
    return {};
}

// The CPU, RAM, disk and GPU names are the same as the card icons in metricCards; change them in
// both places to keep card and section alike.
QString dashboardSectionSymbol(DashboardSection section)
{
    switch (section) {
    case DashboardSection::overview: return u"square.grid.2x2"_s;
    case DashboardSection::cpu: return u"cpu"_s;
    case DashboardSection::ram: return u"memorychip"_s;
    case DashboardSection::disk: return u"externaldrive"_s;
    case DashboardSection::gpu: return u"display"_s;
    case DashboardSection::processes: return u"list.bullet"_s;
    case DashboardSection::thermal: return u"thermometer.medium"_s;
    case DashboardSection::raw: return u"terminal"_s;
    }
    return {};
}

} // namespace obre
