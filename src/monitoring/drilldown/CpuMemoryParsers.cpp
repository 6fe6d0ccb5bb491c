/*
 * Reads the text output of ps, lscpu, /proc/meminfo and mpstat into plain structs and formats some
 * of their figures for display. Each parser walks the lines once, skips those without the expected
 * shape and keeps no state between calls. Figures are optional, so one that is missing stays
 * distinct from zero until a text function words it. Only the mpstat usage turns an unreadable
 * figure into a number.
 */
#include "monitoring/drilldown/CpuMemoryParsers.h"

#include "monitoring/ProbeFigures.h"
#include "monitoring/drilldown/DrilldownText.h"

#include <QSet>

namespace obre {

using namespace drilldown;

// Input is in KB, so 1048576 makes one GB: 524288 reads "512 MB" and 1572864 reads "1.5 GB". A
// missing figure becomes "N/A", whereas rssText() returns nothing.
QString shortSizeText(std::optional<qint64> kb)
{
    if (!kb)
        return QStringLiteral("N/A");
    const double gb = double(*kb) / 1048576.0;
    if (gb >= 1)
        return QString::asprintf("%.1f GB", gb);
    return QString::asprintf("%.0f MB", double(*kb) / 1024.0);
}

std::optional<QString> ProcessUsageInfo::rssText() const
{
    if (!rssKB)
        return std::nullopt;
    // The limits are decimal but the divisors binary, so a unit begins slightly below one full
    // unit: 1000 reads "1000 KB", 1001 reads "1 MB" and 1000001 reads "1.0 GB", from 0.95.
    if (*rssKB <= 1000)
        return QStringLiteral("%1 KB").arg(*rssKB);
    if (*rssKB <= 1000000)
        return QString::asprintf("%.0f MB", double(*rssKB) / 1024.0);
    return QString::asprintf("%.1f GB", double(*rssKB) / 1048576.0);
}

// The maximum is required: a minimum alone gives no text. With 800 and 4800 the result is "800 –
// 4800 MHz", with only the maximum "4800 MHz".
std::optional<QString> LscpuInfo::mhzRangeText() const
{
    if (!maxMHz)
        return std::nullopt;
    if (!minMHz)
        return QString::asprintf("%.0f MHz", *maxMHz);
    return QString::asprintf("%.0f \u2013 %.0f MHz", *minMHz, *maxMHz);
}

QString MeminfoSummary::totalText() const { return shortSizeText(memTotalKB); }
QString MeminfoSummary::usedText() const { return shortSizeText(memUsedKB); }
QString MeminfoSummary::availableText() const { return shortSizeText(memAvailableKB); }
QString MeminfoSummary::cachedText() const { return shortSizeText(cachedKB); }

QList<ProcessUsageInfo> parsePsAux(QStringView text)
{
    const QList<QStringView> rows = nonEmptyLines(text);
    QList<ProcessUsageInfo> out;
    // Starts at 1 because the first non-empty line is the column header.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QList<QStringView> f = fields(rows[i]);
        // Ten columns precede the command, so a shorter row has none, and the indexes below would
        // run past its end.
        if (f.size() < 11)
            continue;
        ProcessUsageInfo p;
        p.user = f[0].toString();
        p.pid = f[1].toString();
        p.cpuPercent = probefigures::nonNegative(number(f[2])); // above 100 on several cores
        p.memPercent = probefigures::percent(number(f[3]));
        p.rssKB = probefigures::nonNegative(integer(f[5]));
        QStringList words;
        // The command line may contain blanks and was split with the rest of the row, so it is put
        // together again from the eleventh field on.
        for (qsizetype w = 10; w < f.size(); ++w)
            words.append(f[w].toString());
        const QString full = words.join(u' ');
        // Cuts after the last slash of the whole command line, arguments included, then keeps the
        // first word: "/usr/sbin/nginx -g daemon" becomes "nginx". A line that ends in a slash
        // leaves nothing, and the full text is kept instead.
        const QString last = full.section(u'/', -1);
        const QString shortName = last.section(u' ', 0, 0).trimmed();
        p.command = shortName.isEmpty() ? full : shortName;
        out.append(std::move(p));
    }
    return out;
}

LscpuInfo parseLscpu(QStringView text)
{
    LscpuInfo info;
    for (const QStringView line : lines(text)) {
        // Only the first colon separates, so a value may contain more of them.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView key = trimBlanks(line.left(colon));
        const QStringView value = trimBlanks(line.mid(colon + 1));
        if (value.isEmpty())
            continue;
        const QString v = value.toString();
        // Keys are compared whole, not by their ending, otherwise a line such as "NUMA node0
        // CPU(s)" would overwrite the CPU count. If a key comes twice, the later line wins.
        if (key == u"Vendor ID")
            info.vendorID = v;
        else if (key == u"Model name")
            info.modelName = v;
        else if (key == u"Architecture")
            info.architecture = v;
        else if (key == u"Socket(s)")
            info.sockets = probefigures::nonNegative(integer(value));
        else if (key == u"Core(s) per socket")
            info.coresPerSocket = probefigures::nonNegative(integer(value));
        else if (key == u"Thread(s) per core")
            info.threadsPerCore = probefigures::nonNegative(integer(value));
        else if (key == u"CPU(s)")
            info.cpuCount = probefigures::nonNegative(integer(value));
        else if (key == u"CPU min MHz")
            info.minMHz = probefigures::nonNegative(number(value));
        else if (key == u"CPU max MHz")
            info.maxMHz = probefigures::nonNegative(number(value));
        else if (key == u"Flags")
            info.flags = v.split(u' ', Qt::SkipEmptyParts);
        else if (key == u"Virtualization")
            info.virtualization = v;
        else if (key == u"Hypervisor vendor")
            info.hypervisorVendor = v;
        else if (key == u"L3 cache")
            info.l3Cache = v;
    }
    return info;
}

// Shortens a model name to at most four words: "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz" becomes
// "Intel Core i7-8700K".
QString cleanCPUModelName(const QString &modelName)
{
    QString name = modelName;
    name.remove(QStringLiteral("(R)"));
    name.remove(QStringLiteral("(TM)"));
    name = trimBlanks(name).toString();
    // The longer text has to be cut first; after a cut at " @" the word "CPU" would be left at the
    // end.
    for (const QString &cut : {QStringLiteral(" CPU @"), QStringLiteral(" @")}) {
        if (const qsizetype at = name.indexOf(cut); at >= 0)
            name.truncate(at);
    }
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    static const QStringList families{
        QStringLiteral("Core"),    QStringLiteral("Xeon"),    QStringLiteral("Ryzen"), QStringLiteral("EPYC"),
        QStringLiteral("Atom"),    QStringLiteral("Celeron"), QStringLiteral("Pentium"), QStringLiteral("AMD"),
        QStringLiteral("ARM"),     QStringLiteral("Apple"),   QStringLiteral("Intel"), QStringLiteral("Ampere"),
    };
    // Stays 0 when no word begins with a family name, so the first words are used. Otherwise what
    // precedes the family is dropped: "13th Gen Intel Core i7-13700K" starts at "Intel".
    qsizetype start = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (std::any_of(families.begin(), families.end(), [&](const QString &f) { return words[i].startsWith(f); })) {
            start = i;
            break;
        }
    }
    return words.mid(start, 4).join(u' ');
}

MeminfoSummary parseMeminfo(QStringView text)
{
    MeminfoSummary m;
    for (const QStringView line : lines(text)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView key = trimBlanks(line.left(colon));
        const QStringView rest = trimBlanks(line.mid(colon + 1));
        const qsizetype space = rest.indexOf(u' ');
        // Most lines end in a unit, as in "16384256 kB", which is cut off at the blank; the huge
        // page count has none and is read whole.
        const std::optional<qint64> value = probefigures::nonNegative(integer(space < 0 ? rest : rest.left(space)));
        if (key == u"MemTotal")
            m.memTotalKB = value;
        else if (key == u"MemAvailable")
            m.memAvailableKB = value;
        else if (key == u"Buffers")
            m.buffersKB = value;
        else if (key == u"Cached")
            m.cachedKB = value;
        else if (key == u"SwapTotal")
            m.swapTotalKB = value;
        else if (key == u"SwapFree")
            m.swapFreeKB = value;
        else if (key == u"HugePages_Total")
            m.hugePagesTotal = value;
        else if (key == u"Hugepagesize")
            m.hugepageSizeKB = value;
        else if (key == u"Dirty")
            m.dirtyKB = value;
    }
    // Worked out after the loop because each needs two lines, which may come in any order.
    m.memUsedKB = probefigures::remainder(m.memTotalKB, m.memAvailableKB);
    m.swapUsedKB = probefigures::remainder(m.swapTotalKB, m.swapFreeKB);
    return m;
}

QList<MpstatCpuUsage> parseMpstat(QStringView text)
{
    QList<MpstatCpuUsage> out;
    QSet<QString> seen;
    for (const QStringView line : nonEmptyLines(text)) {
        const QList<QStringView> f = fields(line);
        // The averages repeat the sample's CPUs; a header names its columns.
        if (f.size() < 12 || f[0] == u"Average:" || f[1] == u"CPU")
            continue;
        const QString cpu = f[1].toString();
        // The first row of a CPU wins, so later samples of it are ignored.
        if (seen.contains(cpu))
            continue;
        seen.insert(cpu);
        // An idle share that does not read, or lies outside 0 to 100, tells nothing of the use.
        const double usage = 100.0 - probefigures::percent(number(f[11])).value_or(100.0);
        // An idle share of 92.5 for CPU 3 gives "CPU 3" with 7.5; an unreadable one counts as 100
        // idle and gives 0.
        out.append({cpu == u"all" ? QStringLiteral("All") : QStringLiteral("CPU ") + cpu, usage});
    }
    return out;
}

} // namespace obre
