/*
 * Turns the text sections of a CPU probe into the page's widgets, from top to bottom in one pass
 * of build(). The text is parsed first, and the helpers above build() word the results and pick
 * their colours. Values that are missing become "N/A", a skipped row or a skipped block, so a
 * partial probe still gives a page. The raw text of the same sections closes the page.
 */
#include "monitoring/ui/drilldown/CpuDrilldownView.h"

#include "monitoring/drilldown/CpuMemoryParsers.h"

#include <QHBoxLayout>
#include <QtNumeric>
#include <QScrollArea>

#include <algorithm>

namespace obre {

namespace {

QStringList loadParts(const QString &text)
{
    QStringList parts;
    for (const QString &piece : text.trimmed().split(QLatin1Char(' ')))
        if (!piece.isEmpty())
            parts.append(piece);
    return parts;
}

// Prefers physical cores, sockets times cores per socket, and names the logical CPUs only when
// they differ. 2 sockets of 16 cores with 64 CPUs give "32C / 64T"; with 32 CPUs the text is "32
// cores". If a factor is missing or the product overflows, the plain CPU count is used, and "N/A"
// when that is missing too.
QString coresText(const LscpuInfo &info)
{
    // A product too large for the counter (a garbled lscpu) is no core count at all.
    qint64 physical = 0;
    if (info.sockets && info.coresPerSocket && !qMulOverflow(*info.sockets, *info.coresPerSocket, &physical)) {
        if (info.cpuCount && *info.cpuCount != physical)
            return QStringLiteral("%1C / %2T").arg(physical).arg(*info.cpuCount);
        return QStringLiteral("%1 cores").arg(physical);
    }
    if (info.cpuCount)
        return QStringLiteral("%1 CPUs").arg(*info.cpuCount);
    return QStringLiteral("N/A");
}

// 1 gives "1 thread/core" and 2 gives "2 threads/core".
QString threadsText(qint64 n)
{
    return QStringLiteral("%1 thread%2/core").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
}

// Both limits are exclusive: exactly 85 is still amber and exactly 60 is still blue.
QString usageTint(double usage)
{
    if (usage > 85)
        return DDColors::red;
    if (usage > 60)
        return DDColors::amber;
    return DDColors::blue;
}

} // namespace

// The names must be in lower case, because build() lowers a flag before it looks it up here. A set
// passed to the constructor follows the same rule.
QSet<QString> CpuDrilldownView::defaultPriorityFlags()
{
    return {QStringLiteral("avx512f"), QStringLiteral("avx2"),   QStringLiteral("avx"),    QStringLiteral("aes"),
            QStringLiteral("vmx"),     QStringLiteral("svm"),    QStringLiteral("sse4_2"), QStringLiteral("sse4_1"),
            QStringLiteral("ht"),      QStringLiteral("tsx"),    QStringLiteral("rdrand"), QStringLiteral("sgx")};
}

CpuDrilldownView::CpuDrilldownView(const DrilldownSections &sections, QSet<QString> priorityFlags, QWidget *parent)
    : DrilldownPage(parent)
    , m_priorityFlags(std::move(priorityFlags))
{
    // build() reads m_priorityFlags, which the initializer list has already filled before the
    // sections are handed over.
    setObjectName(QStringLiteral("cpuDrilldownView"));
    setSections(sections);
}

void CpuDrilldownView::build()
{
    const LscpuInfo info = parseLscpu(text(QStringLiteral("CPU_INFO")));
    const QStringList load = loadParts(text(QStringLiteral("CPU_LOAD")));

    // Three or more parts show the three averages, one or two show just the first, and none leaves
    // "N/A" with the card marked as not available.
    QString loadValue = QStringLiteral("N/A");
    if (load.size() >= 3)
        loadValue = load.mid(0, 3).join(QStringLiteral("  "));
    else if (!load.isEmpty())
        loadValue = load.first();
    addSummaryGrid({
        {QStringLiteral("cpu"), QStringLiteral("Processor"),
         info.modelName ? cleanCPUModelName(*info.modelName) : QStringLiteral("Unknown"), std::nullopt, std::nullopt,
         DDColors::blue, !info.modelName},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("Cores"), coresText(info),
         info.threadsPerCore ? std::optional(threadsText(*info.threadsPerCore)) : std::nullopt, std::nullopt,
         DDColors::indigo, false},
        {QStringLiteral("speedometer"), QStringLiteral("Frequency"), info.mhzRangeText().value_or(QStringLiteral("N/A")),
         std::nullopt, std::nullopt, DDColors::cyan, !info.mhzRangeText()},
        {QStringLiteral("waveform.path.ecg"), QStringLiteral("Load"), loadValue,
         load.size() >= 3 ? std::optional(QStringLiteral("1m · 5m · 15m")) : std::nullopt, std::nullopt, DDColors::amber,
         load.isEmpty()},
    });
    addDivider();

    addHeader(QStringLiteral("Processor Details"), QStringLiteral("lscpu"));
    const auto text_ = [](const std::optional<QString> &v) { return v; };
    // An empty optional stays empty, so the loop below can skip the row instead of showing a 0
    // that was never reported.
    const auto number = [](const std::optional<qint64> &v) {
        return v ? std::optional(QString::number(*v)) : std::nullopt;
    };
    const QList<QPair<QString, std::optional<QString>>> details = {
        {QStringLiteral("Vendor"), text_(info.vendorID)},
        {QStringLiteral("Model"), text_(info.modelName)},
        {QStringLiteral("Architecture"), text_(info.architecture)},
        {QStringLiteral("Sockets"), number(info.sockets)},
        {QStringLiteral("Cores/socket"), number(info.coresPerSocket)},
        {QStringLiteral("Threads/core"), number(info.threadsPerCore)},
        {QStringLiteral("Logical CPUs"), number(info.cpuCount)},
        {QStringLiteral("Virtualization"), text_(info.virtualization)},
        {QStringLiteral("Hypervisor"), text_(info.hypervisorVendor)},
        {QStringLiteral("L3 Cache"), text_(info.l3Cache)},
    };
    for (const auto &[label, value] : details)
        if (value)
            addKV(label, *value);
    // The note needs both names to be missing; a vendor without a model is enough to keep it away.
    // Rows such as the CPU count may still stand above it.
    if (!info.modelName && !info.vendorID)
        add(makeUnavailable({QStringLiteral("CPU info unavailable"), std::nullopt, QStringLiteral("lscpu")}));

    if (!info.flags.isEmpty()) {
        addDivider();
        addHeader(QStringLiteral("Instruction Set Extensions"));
        QStringList priority;
        // The lookup ignores case, but the flag keeps its reported spelling in the list and is
        // upper-cased only on its badge.
        for (const QString &flag : info.flags)
            if (m_priorityFlags.contains(flag.toLower()))
                priority.append(flag);
        std::sort(priority.begin(), priority.end());
        if (!priority.isEmpty()) {
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("cpuFlagBadges"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(12, 4, 12, 4);
            line->setSpacing(5);
            for (const QString &flag : priority)
                line->addWidget(makeBadge({flag.toUpper(), DDColors::indigo}));
            line->addStretch();
            // The scroll area lets the badges be wider than the page without forcing the page
            // wider. Both bars are hidden, so the height can be fixed to the row's own; that size
            // hint is right only once the badges are in the row.
            auto *scroller = new QScrollArea;
            scroller->setFrameShape(QFrame::NoFrame);
            scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroller->setWidget(row);
            scroller->setWidgetResizable(true);
            scroller->setFixedHeight(row->sizeHint().height());
            scroller->viewport()->setAutoFillBackground(false);
            // This has to come after setWidget(), which turns the row's background filling on.
            row->setAutoFillBackground(false);
            add(scroller);
        }
        // The full list is offered only when some flag has no badge. With 3 badges out of 120
        // flags the group reads "All flags (120)" and repeats those 3 among the rest; when all
        // have badges it is left out.
        if (priority.size() < info.flags.size()) {
            QStringList all = info.flags;
            std::sort(all.begin(), all.end());
            QLabel *label = ddLabel(QStringLiteral("All flags (%1)").arg(info.flags.size()), 10, QFont::Normal,
                                    ddColor(DDColors::tertiary));
            label->setObjectName(QStringLiteral("cpuAllFlagsLabel"));
            DDDisclosure *group = addDisclosure(QStringLiteral("flags"), label, {12, 4, 12, 4});
            QLabel *flags = ddSelectableLabel(all.join(QStringLiteral(" · ")), 9, ddColor(DDColors::primary, 0.55));
            flags->setObjectName(QStringLiteral("cpuAllFlags"));
            flags->setWordWrap(true);
            flags->setContentsMargins(0, 4, 0, 4);
            group->contentLayout()->addWidget(flags);
        }
    }

    // Load and pressure are independent: either one brings up the block, and the rows of the other
    // are then left out.
    const bool pressure = has(QStringLiteral("CPU_PRESSURE"));
    if (load.size() >= 3 || pressure) {
        addDivider();
        addHeader(QStringLiteral("Load & Pressure"), QStringLiteral("/proc/loadavg, /proc/pressure/cpu"));
        if (load.size() >= 3) {
            addKV(QStringLiteral("1 min avg"), load[0]);
            addKV(QStringLiteral("5 min avg"), load[1]);
            addKV(QStringLiteral("15 min avg"), load[2]);
        }
        if (pressure) {
            add(makeDivider(0.10, 2, 2));
            // Only the first line of the pressure text fits this row; the whole text is in the raw
            // part at the end.
            addKV(QStringLiteral("PSI"), text(QStringLiteral("CPU_PRESSURE")).section(QLatin1Char('\n'), 0, 0));
        }
    }

    // Takes the first ten processes above 0.05 % in the order the parser returns them, with no
    // sorting here. Entries without a CPU value are skipped, which is what allows the loops below
    // to dereference cpuPercent unchecked.
    QList<ProcessUsageInfo> busiest;
    for (const ProcessUsageInfo &p : parsePsAux(text(QStringLiteral("CPU_PROCS"))))
        if (p.cpuPercent && *p.cpuPercent > 0.05 && busiest.size() < 10)
            busiest.append(p);
    if (!busiest.isEmpty()) {
        double most = 0;
        for (const ProcessUsageInfo &p : busiest)
            most = std::max(most, *p.cpuPercent);
        addDivider();
        addHeader(QStringLiteral("Top Processes by CPU"), QStringLiteral("ps aux"));
        for (const ProcessUsageInfo &p : busiest) {
            // Bars are relative to the busiest process: if that uses 40 %, one at 20 % fills half.
            // The divisor is at least 1, so on an idle host a top process at 0.3 % gets a bar of
            // 0.3 rather than a full one.
            add(makeProcessRow({p, QString::asprintf("%.1f%%", *p.cpuPercent), *p.cpuPercent / std::max(most, 1.0),
                                DDColors::blue}));
            add(makeDivider(0.08));
        }
    }

    if (has(QStringLiteral("CPU_MPSTAT"))) {
        addDivider();
        addHeader(QStringLiteral("Per-Core Usage"), QStringLiteral("mpstat -P ALL"));
        const QList<MpstatCpuUsage> cpus = parseMpstat(text(QStringLiteral("CPU_MPSTAT")));
        // At most twelve rows are shown, however many CPUs were parsed. The bar takes a fraction,
        // hence the division by 100, while the tint takes the percentage itself.
        for (qsizetype i = 0; i < std::min<qsizetype>(cpus.size(), 12); ++i)
            add(makeBarRow({cpus[i].label, QString::asprintf("%.1f%%", cpus[i].usagePercent), cpus[i].usagePercent / 100,
                            usageTint(cpus[i].usagePercent)}));
    }

    addDivider();
    addRawAndEnd({{QStringLiteral("lscpu"), text(QStringLiteral("CPU_INFO"))},
                  {QStringLiteral("load avg"), text(QStringLiteral("CPU_LOAD"))},
                  {QStringLiteral("pressure"), text(QStringLiteral("CPU_PRESSURE"))},
                  {QStringLiteral("ps aux"), text(QStringLiteral("CPU_PROCS"))},
                  {QStringLiteral("mpstat"), text(QStringLiteral("CPU_MPSTAT"))}});
}

} // namespace obre
