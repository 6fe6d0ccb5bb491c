/*
 * Turns the text printed by df, lsblk, lspci, nvidia-smi, a sysfs thermal probe and du into
 * records, and derives the texts, percentages and colours those records offer. The list parsers
 * share one path: cut the text into lines, cut a line into pieces, skip it when the pieces do not
 * fit, then convert the numbers through helpers that give an empty optional on failure. Rows keep
 * the order of the input, except du entries, which come out largest first. Nothing is remembered
 * between calls, so the functions can be used in any order.
 */
#include "monitoring/drilldown/DiskGpuThermalParsers.h"

#include "monitoring/HostRuntimeMetrics.h"
#include "monitoring/ProbeFigures.h"
#include "monitoring/drilldown/DrilldownText.h"

#include <QStringList>

#include <algorithm>

namespace obre {

using namespace drilldown;

namespace {

// Takes mebibytes and changes unit at 1024: 512 gives "512 MB" and 1536 gives "1.5 GB".
QString gpuMemorySide(double mb)
{
    return mb >= 1024 ? QString::asprintf("%.1f GB", mb / 1024.0) : QString::asprintf("%.0f MB", mb);
}

// Empty pieces are kept, so a missing value between two separators still holds its place and the
// later columns do not shift.
QStringList pieces(QStringView line, QStringView separator)
{
    QStringList out;
    for (const QStringView piece : line.split(separator))
        out.append(trimBlanks(piece).toString());
    return out;
}

} // namespace

QString DiskMountInfo::sizeText() const { return formatKB(sizeKB); }
QString DiskMountInfo::usedText() const { return formatKB(usedKB); }

std::optional<double> DiskMountInfo::usedPercent() const
{
    // df's own column also steps in when both counts are there but diskUsePercent gives nothing
    // for them.
    if (usedKB && availKB)
        if (const auto percent = diskUsePercent(double(*usedKB), double(*availKB), std::nullopt))
            return percent;
    return usePercent;
}

QString DiskMountInfo::usageColor() const
{
    const std::optional<double> percent = usedPercent();
    const double r = percent.value_or(0) / 100.0;
    // Both limits are strict: exactly 90 % is still amber and exactly 75 % still indigo. An
    // unknown use also ends at indigo.
    if (percent && r > 0.9)
        return systemRedHex;
    if (percent && r > 0.75)
        return QStringLiteral("#F59E0B");
    return QStringLiteral("#6366F1");
}

QList<DiskMountInfo> parseDfMounts(QStringView text)
{
    const QList<QStringView> rows = nonEmptyLines(text);
    QList<DiskMountInfo> out;
    // The first line is the header, so a single line holds no mount; the test also makes rows[0]
    // valid below.
    if (rows.size() < 2)
        return out;
    // `df -T` puts the type second; the header says which layout this is.
    const QList<QStringView> header = fields(rows[0]);
    const bool typed = header.size() > 1 && header[1] == u"Type";
    const qsizetype shift = typed ? 1 : 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QList<QStringView> f = fields(rows[i]);
        // The mount point is the last column read, at index 5 or, with a type column, 6. A shorter
        // row would be indexed past its end.
        if (f.size() < 6 + shift)
            continue;
        DiskMountInfo m;
        m.filesystem = f[0].toString();
        if (typed)
            m.fsType = f[1].toString();
        m.sizeKB = probefigures::nonNegative(integer(f[1 + shift]));
        m.usedKB = probefigures::nonNegative(integer(f[2 + shift]));
        m.availKB = probefigures::nonNegative(integer(f[3 + shift]));
        // The sign has to go first, because number() takes a whole numeric text or nothing: "40%"
        // becomes 40, while "-" stays absent.
        m.usePercent = probefigures::percent(number(f[4 + shift].toString().remove(u'%')));
        m.mountpoint = f[5 + shift].toString();
        // Needs the three fields set above; without a type column fsType is empty and the source
        // column decides.
        m.category = classifyMount(m.mountpoint, m.filesystem, m.fsType);
        out.append(std::move(m));
    }
    return out;
}

DiskMountCategory classifyMount(const QString &mountpoint, const QString &filesystem,
                                const std::optional<QString> &fsType)
{
    // The first match wins, so the order of the tests matters: a tmpfs mounted below
    // /var/lib/kubelet counts as container, not as pseudo, because the mount point is looked at
    // before the type list.
    const QString fs = fsType.value_or(filesystem).toLower();
    if (fs.startsWith(u"overlay") || mountpoint.startsWith(u"/var/lib/docker")
        || mountpoint.startsWith(u"/var/lib/containerd") || mountpoint.startsWith(u"/var/lib/kubelet"))
        return DiskMountCategory::container;
    // Compared as whole lower-case names, not as prefixes. Names such as "udev" and "none" turn up
    // in the source column, which is what gets compared when df printed no type.
    static const QStringList pseudo{
        QStringLiteral("tmpfs"),     QStringLiteral("devtmpfs"), QStringLiteral("sysfs"),    QStringLiteral("proc"),
        QStringLiteral("cgroup"),    QStringLiteral("cgroup2"),  QStringLiteral("devpts"),   QStringLiteral("pstore"),
        QStringLiteral("securityfs"), QStringLiteral("configfs"), QStringLiteral("debugfs"), QStringLiteral("hugetlbfs"),
        QStringLiteral("mqueue"),    QStringLiteral("fusectl"),  QStringLiteral("none"),     QStringLiteral("udev"),
        QStringLiteral("bpf"),       QStringLiteral("tracefs"),  QStringLiteral("nsfs"),     QStringLiteral("efivarfs"),
        QStringLiteral("autofs"),
    };
    if (pseudo.contains(fs))
        return DiskMountCategory::pseudo;
    // The prefixes also take in variants such as "smb3" and "smbfs".
    if (fs == u"nfs" || fs == u"nfs4" || fs.startsWith(u"cifs") || fs.startsWith(u"smb"))
        return DiskMountCategory::network;
    if (fs == u"squashfs" || mountpoint.startsWith(u"/snap"))
        return DiskMountCategory::loop;
    return DiskMountCategory::physical;
}

QString formatKB(std::optional<qint64> kb)
{
    if (!kb)
        return QStringLiteral("?");
    // 1048576 KB make one GB. TB starts at 1000 GB but still divides by 1024, so 1000 GB reads
    // "1.0 TB"; 524288 KB is half a GB and reads "512 MB".
    const double g = double(*kb) / 1048576.0;
    if (g >= 1000)
        return QString::asprintf("%.1f TB", g / 1024.0);
    if (g >= 1)
        return QString::asprintf("%.0f GB", g);
    return QString::asprintf("%.0f MB", double(*kb) / 1024.0);
}

QList<PhysicalDiskInfo> parseLsblk(QStringView text)
{
    const QList<QStringView> rows = nonEmptyLines(text);
    QList<PhysicalDiskInfo> out;
    // Starts at 1 to pass over the header. A row is read from both ends, since the model in the
    // middle may hold any number of words: name and size from the front, type and rotational flag
    // from the back.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QList<QStringView> f = fields(rows[i]);
        const qsizetype n = f.size();
        if (n < 2)
            continue;
        PhysicalDiskInfo d;
        d.name = f[0].toString();
        d.size = f[1].toString();
        d.diskType = f[n - 2].toString();
        d.rotational = f[n - 1] == u"1";
        // Four pieces are a row without a model, which then stays absent. "sda 1.8T Fast Disk 2
        // disk 1" has seven, so words 2 to 4 are joined to "Fast Disk 2".
        if (n >= 5) {
            QStringList model;
            for (qsizetype w = 2; w <= n - 3; ++w)
                model.append(f[w].toString());
            d.model = model.join(u' ');
        }
        out.append(std::move(d));
    }
    return out;
}

QList<LspciDevice> parseLspci(QStringView text)
{
    QList<LspciDevice> out;
    for (const QStringView raw : lines(text)) {
        const QStringView line = trimBlanks(raw);
        const qsizetype space = line.indexOf(u' ');
        if (line.isEmpty() || space < 0)
            continue;
        const QStringView rest = line.mid(space + 1);
        // Searched only after the address, which has colons of its own: "01:00.0 VGA compatible
        // controller: X" gives the class "VGA compatible controller" and the model "X".
        const qsizetype colon = rest.indexOf(u": ");
        if (colon < 0)
            continue;
        LspciDevice d;
        d.address = line.left(space).toString();
        d.classStr = rest.left(colon).toString();
        d.vendorModel = rest.mid(colon + 2).toString();
        out.append(std::move(d));
    }
    return out;
}

GPUVendor LspciDevice::vendor() const
{
    const QString v = vendorModel.toLower();
    if (v.contains(u"nvidia"))
        return GPUVendor::nvidia;
    if (v.contains(u"amd") || v.contains(u"radeon"))
        return GPUVendor::amd;
    if (v.contains(u"intel"))
        return GPUVendor::intel;
    // Tested after the other names because "ati" is also found inside "corporation"; placed
    // earlier it would turn "NVIDIA Corporation" and "Intel Corporation" into AMD.
    if (v.contains(u"ati"))
        return GPUVendor::amd;
    return GPUVendor::other;
}

bool LspciDevice::isDisplayController() const
{
    const QString c = classStr.toLower();
    return c.contains(u"vga") || c.contains(u"3d controller") || c.contains(u"display controller");
}

QList<NvidiaGPUInfo> parseNvidiaSmiCsv(QStringView text)
{
    QList<NvidiaGPUInfo> out;
    for (const QStringView line : nonEmptyLines(text)) {
        const QStringList p = pieces(line, u", ");
        if (p.size() < 4)
            continue;
        // Gives nothing for a column past the end, so a row of only four pieces still makes a
        // record, with the later figures absent.
        const auto at = [&](qsizetype i) { return i < p.size() ? number(p[i]) : std::nullopt; };
        NvidiaGPUInfo g;
        g.name = p[0];
        g.utilizationGPU = probefigures::percent(at(1));
        g.utilizationMem = probefigures::percent(at(2));
        g.memUsedMB = probefigures::nonNegative(at(3));
        g.memTotalMB = probefigures::nonNegative(at(4));
        // Kept without the non-negative filter, since a temperature may be below zero.
        g.temperatureC = at(5);
        g.powerW = probefigures::nonNegative(at(6));
        if (p.size() >= 8)
            g.driverVersion = p[7];
        out.append(std::move(g));
    }
    return out;
}

std::optional<QString> NvidiaGPUInfo::memoryText() const
{
    if (!memUsedMB || !memTotalMB || *memTotalMB <= 0)
        return std::nullopt;
    // Each side picks its own unit, so 512 of 8192 reads "512 MB / 8.0 GB".
    return gpuMemorySide(*memUsedMB) + QStringLiteral(" / ") + gpuMemorySide(*memTotalMB);
}

QList<ThermalReading> parseSysfsThermals(QStringView text)
{
    QList<ThermalReading> out;
    for (const QStringView line : nonEmptyLines(text)) {
        const QList<QStringView> p = line.split(u':');
        // Exactly one colon is accepted, so a label that contains a colon makes the line be
        // skipped.
        if (p.size() != 2)
            continue;
        QString value = trimBlanks(p[1]).toString();
        value.remove(QStringLiteral("°C"));
        // Trimmed a second time because removing the unit can leave a blank behind: "45.0 °C"
        // becomes "45.0 " and then 45.
        const std::optional<double> celsius = number(trimBlanks(value));
        if (!celsius)
            continue;
        out.append({QUuid::createUuid(), QStringLiteral("sysfs"), trimBlanks(p[0]).toString(), *celsius});
    }
    return out;
}

QList<ThermalReading> parseNvidiaThermals(QStringView text)
{
    QList<ThermalReading> out;
    for (const QStringView line : nonEmptyLines(text)) {
        const QStringList p = pieces(line, u", ");
        if (p.size() < 3)
            continue;
        const std::optional<double> celsius = number(p[2]);
        // A reading has no way to say that its temperature is absent, so the whole row is dropped.
        if (!celsius)
            continue;
        out.append({QUuid::createUuid(), QStringLiteral("nvidia-smi"), p[1], *celsius});
    }
    return out;
}

double parseDuSize(QStringView text)
{
    // The unit is matched at the very end of the text, so the caller passes it without trailing
    // blanks, as parseDuTop does. "1,5G" collects the digits "1.5" and gives 1610612736; a text
    // without a known unit gives its bare number.
    const QString upper = text.toString().toUpper();
    QString digits;
    for (const QChar c : upper) {
        if (c.isNumber() || c == u'.')
            digits.append(c);
        else if (c == u',') // du -h never groups thousands: a comma is a decimal mark
            digits.append(u'.');
    }
    const double value = number(digits).value_or(0);
    struct Unit {
        QStringView suffix;
        double factor;
    };
    static constexpr Unit units[]{{u"TB", 1099511627776.0}, {u"T", 1099511627776.0}, {u"GB", 1073741824.0},
                                  {u"G", 1073741824.0},     {u"MB", 1048576.0},      {u"M", 1048576.0},
                                  {u"KB", 1024.0},          {u"K", 1024.0}};
    for (const Unit &unit : units) {
        if (upper.endsWith(unit.suffix))
            return value * unit.factor;
    }
    return value;
}

QList<DuTopEntry> parseDuTop(QStringView text)
{
    QList<DuTopEntry> out;
    for (const QStringView line : nonEmptyLines(text)) {
        const QList<QStringView> p = line.split(u'\t');
        // A path that itself contains a tab makes more than two pieces, and its line is skipped.
        if (p.size() != 2)
            continue;
        const QString size = trimBlanks(p[0]).toString();
        out.append({trimBlanks(p[1]).toString(), size, parseDuSize(size)});
    }
    // Sorted by bytes because the texts do not compare by size: "1.5G" has to come before "900M".
    // Equal sizes keep the order of the input.
    std::stable_sort(out.begin(), out.end(), [](const DuTopEntry &a, const DuTopEntry &b) { return a.bytes > b.bytes; });
    return out;
}

} // namespace obre
