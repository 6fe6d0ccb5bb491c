/*
 * Turns the raw text of the memory sections into cards, bars, key rows, process rows and module
 * boxes. build() puts /proc/meminfo to use twice: parseMeminfo gives the numbers behind the cards
 * and bars, while parseMeminfoPairs keeps the values as text for the details table, whose rows and
 * formatting come from meminfoDetailRows. The shares are optionals worked out once at the top, and
 * an empty one drops its bar. Widgets are added from top to bottom, so the order of statements in
 * build() is the order on screen.
 */
#include "monitoring/ui/drilldown/RamDrilldownView.h"

#include "monitoring/drilldown/CpuMemoryParsers.h"
#include "monitoring/drilldown/DrilldownText.h"

#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

namespace obre {

namespace {

// One row of the details table: key is looked up in the parsed pairs, label and help are shown.
// kibibytes marks values that are scaled to MB or GB, as opposed to a plain count like
// HugePages_Total. zeroReadsNone turns a zero into "None" and has an effect on kibibyte rows
// alone.
struct MeminfoDetailRow {
    const char16_t *key;
    const char16_t *label;
    bool kibibytes;
    bool zeroReadsNone;
    const char16_t *help;
};

constexpr MeminfoDetailRow meminfoDetailRows[] = {
    {u"MemTotal", u"MemTotal", true, false, u"Total installed physical RAM"},
    {u"MemAvailable", u"MemAvailable", true, false, u"Estimate of memory available without swapping"},
    {u"Cached", u"Cached", true, false, u"Disk cache — reclaimable under memory pressure"},
    {u"Buffers", u"Buffers", true, false, u"Kernel I/O buffer memory"},
    {u"SwapTotal", u"SwapTotal", true, true, u"Total swap space configured"},
    {u"SwapFree", u"SwapFree", true, true, u"Unused swap space"},
    {u"HugePages_Total", u"HugePages", false, false, u"Number of huge pages allocated"},
    {u"Hugepagesize", u"HugePage Size", true, false, u"Size of each huge page"},
    {u"Dirty", u"Dirty", true, true, u"Memory waiting to be written to disk"},
    {u"Writeback", u"Writeback", true, true, u"Memory actively being written to disk"},
};

QString blankTrimmed(QStringView text)
{
    return drilldown::trimBlanks(text).toString();
}

// Cuts at the first space or tab and returns the whole text when there is neither. A leading blank
// would give an empty word, so the text has to be trimmed before it comes here.
QString firstWord(const QString &text)
{
    const qsizetype cut = [&] {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == u' ' || text[i] == u'\t')
                return i;
        return text.size();
    }();
    return text.left(cut);
}

QHash<QString, QString> parseMeminfoPairs(const QString &text)
{
    QHash<QString, QString> pairs;
    // Splits at the first colon and skips lines without one or with nothing but blanks after it.
    // When a key comes twice, insert replaces the earlier value, so the last line wins.
    for (const QStringView line : drilldown::lines(text)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString value = blankTrimmed(line.mid(colon + 1));
        if (!value.isEmpty())
            pairs.insert(blankTrimmed(line.left(colon)), value);
    }
    return pairs;
}

QString meminfoValueText(const QString &value, bool kibibytes, bool zeroReadsNone)
{
    const QString word = firstWord(blankTrimmed(value));
    if (!kibibytes)
        return word;
    bool ok = false;
    const qint64 n = word.startsWith(u'+') ? word.mid(1).toLongLong(&ok) : word.toLongLong(&ok);
    // The conversion alone would let "+-5" through, because the plus is cut off before it. This
    // scan skips at most one sign and wants digits from there on. An empty word has no sign to
    // skip, so the start is not moved past the end.
    const bool digitsOnly = std::all_of(word.begin() + ((word.startsWith(u'+') || word.startsWith(u'-')) ? 1 : 0),
                                        word.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (word.isEmpty() || !ok || !digitsOnly)
        return value;
    if (n == 0)
        return zeroReadsNone ? QStringLiteral("None") : QStringLiteral("0");
    // Tried from the largest unit down, so the first one that reaches 1 wins. 1048575 falls just
    // short here and reads "1024.0 MB".
    if (double(n) / 1048576.0 >= 1)
        return QString::asprintf("%.1f GB", double(n) / 1048576.0);
    if (double(n) / 1024.0 >= 1)
        return QString::asprintf("%.1f MB", double(n) / 1024.0);
    return QStringLiteral("%1 KB").arg(n);
}

// Gathers the lines into groups first and splits them into pairs afterwards. A group without any
// pair still yields an empty map, which build() passes over for want of a size, so positions in
// the result stay positions in the listing.
QList<QHash<QString, QString>> parseDimmModules(const QString &text)
{
    QList<QStringList> groups;
    QStringList current;
    for (const QStringView raw : drilldown::lines(text)) {
        if (raw.isEmpty())
            continue;
        const QString line = blankTrimmed(raw);
        // The line is trimmed by now, so its indentation does not matter, and "Bank Locator:" does
        // not match because the test is on the start of the line. The second condition keeps an
        // opening Locator line from closing an empty group.
        if (line.startsWith(QStringLiteral("Locator:")) && !current.isEmpty()) {
            groups.append(current);
            current.clear();
        }
        current.append(line);
    }
    // No Locator line follows the last group, so it has to be closed here.
    if (!current.isEmpty())
        groups.append(current);
    QList<QHash<QString, QString>> modules;
    // The limit of eight counts groups, empty slots included, since those are sorted out later in
    // build().
    for (const QStringList &group : groups.mid(0, 8)) {
        QHash<QString, QString> module;
        for (const QString &line : group) {
            // A value may itself hold ": ", so the pieces after the first are joined again: "Part
            // Number: A: B" gives the key "Part Number" and the value "A: B".
            const QStringList pieces = line.split(QStringLiteral(": "));
            if (pieces.size() < 2)
                continue;
            module.insert(blankTrimmed(pieces[0]), pieces.mid(1).join(QStringLiteral(": ")));
        }
        modules.append(module);
    }
    return modules;
}

// Both limits are exclusive: exactly 0.9 is still amber and exactly 0.75 still teal.
QString usedTint(double ratio)
{
    if (ratio > 0.9)
        return DDColors::red;
    if (ratio > 0.75)
        return DDColors::amber;
    return DDColors::teal;
}

} // namespace

RamDrilldownView::RamDrilldownView(const DrilldownSections &sections, QWidget *parent)
    : DrilldownPage(parent)
{
    // The sections are handed over in this body because virtual calls made from here reach this
    // class's build(), which they would not do from the base constructor.
    setObjectName(QStringLiteral("ramDrilldownView"));
    setSections(sections);
}

void RamDrilldownView::build()
{
    const QString meminfo = text(QStringLiteral("RAM_MEMINFO"));
    const MeminfoSummary m = parseMeminfo(meminfo);
    // A total below 1 kB counts as missing, which also keeps zero out of the divisions in share().
    const bool totalValid = m.memTotalKB && *m.memTotalKB >= 1;
    const bool swapValid = m.swapTotalKB && *m.swapTotalKB >= 1;
    const auto share = [](qint64 part, qint64 whole) { return std::min(1.0, double(part) / double(whole)); };
    const std::optional<double> usedShare =
        totalValid && m.memUsedKB ? std::optional(share(*m.memUsedKB, *m.memTotalKB)) : std::nullopt;
    const std::optional<double> cacheShare =
        totalValid && m.cachedKB ? std::optional(share(*m.cachedKB, *m.memTotalKB)) : std::nullopt;
    const std::optional<double> swapShare =
        swapValid && m.swapUsedKB ? std::optional(share(*m.swapUsedKB, *m.swapTotalKB)) : std::nullopt;
    // The ratio is uncapped here, but its tint equals that of the capped share used for the bar
    // below: from 1.0 upwards both are red.
    const QString used = usedShare ? usedTint(double(*m.memUsedKB) / double(*m.memTotalKB)) : DDColors::teal;
    const QString swapText = shortSizeText(m.swapUsedKB) + QStringLiteral(" / ") + shortSizeText(m.swapTotalKB);

    addSummaryGrid({
        {QStringLiteral("memorychip"), QStringLiteral("Used"), m.usedText(), QStringLiteral("of ") + m.totalText(),
         usedShare, used, !m.memUsedKB},
        {QStringLiteral("checkmark.circle"), QStringLiteral("Available"), m.availableText(), std::nullopt, std::nullopt,
         DDColors::green, !m.memAvailableKB},
        {QStringLiteral("tray.full"), QStringLiteral("Cache"), m.cachedText(), std::nullopt, cacheShare, DDColors::cyan,
         !m.cachedKB},
        {QStringLiteral("square.2.layers.3d"), QStringLiteral("Swap"), swapValid ? swapText : QStringLiteral("None"),
         std::nullopt, swapShare, DDColors::indigo, !swapValid},
    });
    addDivider();

    addHeader(QStringLiteral("Memory Breakdown"), QStringLiteral("/proc/meminfo"));
    if (usedShare)
        add(makeBarRow({QStringLiteral("Used"), m.usedText(), *usedShare, usedTint(*usedShare)}));
    if (cacheShare)
        add(makeBarRow({QStringLiteral("Cache"), m.cachedText(), *cacheShare, DDColors::cyan}));
    if (totalValid && m.buffersKB)
        add(makeBarRow({QStringLiteral("Buffers"), shortSizeText(m.buffersKB), share(*m.buffersKB, *m.memTotalKB),
                        DDColors::sky}));
    if (swapShare)
        add(makeBarRow({QStringLiteral("Swap"), swapText, *swapShare, DDColors::indigo}));
    // Depends on the used share alone, so a cache or buffers bar may still stand above this
    // notice.
    if (!usedShare)
        add(makeUnavailable({QStringLiteral("Memory stats unavailable"), std::nullopt, QStringLiteral("/proc/meminfo")}));
    addDivider();

    addHeader(QStringLiteral("/proc/meminfo Details"), QStringLiteral("/proc/meminfo"));
    const QHash<QString, QString> pairs = parseMeminfoPairs(meminfo);
    // Walks the table and not the hash, whose order is arbitrary. A key that the host does not
    // report leaves no row.
    for (const MeminfoDetailRow &row : meminfoDetailRows) {
        const auto it = pairs.constFind(QString::fromUtf16(row.key));
        if (it != pairs.constEnd())
            addKV(QString::fromUtf16(row.label), meminfoValueText(*it, row.kibibytes, row.zeroReadsNone),
                  QString::fromUtf16(row.help));
    }

    // Takes the first ten processes that qualify, in the order parsePsAux returns them; nothing is
    // sorted here. The lower limit drops entries that would print as "0.0%", as anything above
    // 0.05 prints as at least "0.1%".
    QList<ProcessUsageInfo> biggest;
    for (const ProcessUsageInfo &p : parsePsAux(text(QStringLiteral("RAM_PROCS"))))
        if (p.memPercent && *p.memPercent > 0.05 && biggest.size() < 10)
            biggest.append(p);
    if (!biggest.isEmpty()) {
        double most = 0;
        for (const ProcessUsageInfo &p : biggest)
            most = std::max(most, *p.memPercent);
        addDivider();
        addHeader(QStringLiteral("Top Processes by Memory"), QStringLiteral("ps aux --sort=-%mem"));
        // Bars are relative to the largest share, but the divisor is at least 1.0. With a maximum
        // of 20 % a process at 5 % fills a quarter; with a maximum of 0.4 % the longest bar stays
        // at 0.4 and does not suggest a heavy load.
        for (const ProcessUsageInfo &p : biggest) {
            add(makeProcessRow({p, QString::asprintf("%.1f%%", *p.memPercent), *p.memPercent / std::max(most, 1.0),
                                DDColors::teal}));
            add(makeDivider(0.08));
        }
    }
    addDivider();

    addHeader(QStringLiteral("Physical RAM Modules"), QStringLiteral("dmidecode -t memory"));
    if (!has(QStringLiteral("RAM_DIMM"))) {
        add(makeUnavailable({QStringLiteral("RAM module details require dmidecode / root"),
                             QStringLiteral("Run as root or install dmidecode to see DIMM info"),
                             QStringLiteral("dmidecode -t memory")}));
    } else {
        const QList<QHash<QString, QString>> modules = parseDimmModules(text(QStringLiteral("RAM_DIMM")));
        for (qsizetype i = 0; i < modules.size(); ++i) {
            const QHash<QString, QString> &module = modules[i];
            const QString size = module.value(QStringLiteral("Size"));
            // A skipped slot keeps its number, since the title below counts list positions: with
            // the second of three empty, the boxes read "Slot 1" and "Slot 3".
            if (size.isEmpty() || size == u"No Module Installed" || size == u"Unknown")
                continue;
            auto *box = new QWidget;
            box->setObjectName(QStringLiteral("ramModule"));
            auto *column = new QVBoxLayout(box);
            column->setSpacing(1);
            column->setContentsMargins(12, 4, 12, 4);
            auto *top = new QWidget;
            auto *line = new QHBoxLayout(top);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            line->addWidget(ddLabel(QStringLiteral("Slot %1").arg(i + 1), 10, QFont::DemiBold, ddColor(DDColors::primary)));
            if (module.contains(QStringLiteral("Type")))
                line->addWidget(makeBadge({module.value(QStringLiteral("Type")), DDColors::sky}));
            line->addStretch();
            line->addWidget(ddLabel(size, 10, QFont::Medium, ddColor(DDColors::primary)));
            column->addWidget(top);
            // One label joins both values, so it is left out unless both are there.
            if (module.contains(QStringLiteral("Manufacturer")) && module.contains(QStringLiteral("Speed")))
                column->addWidget(ddSelectableLabel(module.value(QStringLiteral("Manufacturer")) + QStringLiteral(" · ")
                                                        + module.value(QStringLiteral("Speed")),
                                                    9, ddColor(DDColors::tertiary)));
            if (module.contains(QStringLiteral("Part Number")))
                column->addWidget(ddSelectableLabel(module.value(QStringLiteral("Part Number")), 9, ddColor(DDColors::tertiary)));
            add(box);
            if (i != modules.size() - 1)
                add(makeDivider(0.08));
        }
    }

    if (has(QStringLiteral("RAM_NUMA"))) {
        // The divider belongs to the condition; outside it, a host without this section would get
        // two in a row.
        addDivider();
        addHeader(QStringLiteral("NUMA Topology"), QStringLiteral("numactl --hardware"));
        addLineRows(text(QStringLiteral("RAM_NUMA")), 8);
    }
    addDivider();
    addRawAndEnd({{QStringLiteral("free -m"), text(QStringLiteral("RAM_FREE"))},
                  {QStringLiteral("/proc/meminfo"), meminfo},
                  {QStringLiteral("ps aux"), text(QStringLiteral("RAM_PROCS"))},
                  {QStringLiteral("dmidecode"), text(QStringLiteral("RAM_DIMM"))},
                  {QStringLiteral("numactl"), text(QStringLiteral("RAM_NUMA"))}});
}

} // namespace obre
