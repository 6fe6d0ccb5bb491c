/*
 * Checks the display rules of the monitoring views as plain functions: each test builds small
 * input values by hand and compares the returned texts, colours, rows or chart points with
 * literals. No window, host or timer is involved, and the samples carry fixed timestamps, so
 * results don't depend on when the tests run. Wording and colour strings are compared exactly,
 * which means a changed label or tint in the rules has to be changed here too. The data-driven
 * tests come in pairs, where a function ending in _data fills the rows that its partner fetches by
 * column name.
 */
#include "monitoring/workspace/MonitoringWorkspaceRules.h"
#include "TestRegistry.h"
#include "monitoring/HostRuntimeMetrics.h"
#include "monitoring/workspace/MonitoringHostTexts.h"
#include "monitoring/workspace/MonitoringTargetTexts.h"

#include <QTest>

#include <cmath>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

using S = MonitoringSection;
using K = MonitoringTarget::Kind;

// Each call draws a new random id, so two hosts with the same name still get separate entries in a
// table keyed by id.
Session host(const QString &name, SessionType type = SessionType::ssh)
{
    Session s;
    s.id = QUuid::createUuid();
    s.name = name;
    s.host = name + u".example"_s;
    s.username = u"ops"_s;
    s.type = type;
    return s;
}

// Turns (second, CPU percent) pairs into a history, keeping their order. The other two figures
// stay empty, so only CPU can span a range or change state in tests that use it.
HostMetricHistory historyOf(const QList<std::pair<qint64, double>> &cpuAtSeconds)
{
    // A fixed UTC start makes each sample time exact: {900, 2} lies precisely 900 seconds after
    // {0, 1}, which the range limits below depend on.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    HostMetricHistory history;
    for (const auto &[at, cpu] : cpuAtSeconds)
        history.append({start.addSecs(at), cpu, std::nullopt, std::nullopt});
    return history;
}

} // namespace

// The rules the monitoring views draw from: navigation, search, figures, overview rows,
// host texts and the wording of tunnels and remote desktops.
class MonitoringWorkspaceRulesTest : public QObject {
    Q_OBJECT

private slots:
    void sectionsPerKindAndFallback()
    {
        // The order is compared as well as the content, because the lists are what the navigation
        // offers from first to last. Remote desktops and tunnels have the same four sections but
        // place connectivity and runtime differently.
        QCOMPARE(monitoringSectionsFor(K::host),
                 (QList<S>{S::overview, S::cpu, S::ram, S::disk, S::gpu, S::processes, S::thermal, S::raw}));
        QCOMPARE(monitoringSectionsFor(K::rdp), (QList<S>{S::overview, S::connectivity, S::runtime, S::issues}));
        QCOMPARE(monitoringSectionsFor(K::tunnel), (QList<S>{S::overview, S::runtime, S::connectivity, S::issues}));
        // A selected section survives a change of target only if the new kind also has it. Hosts
        // have no issues section and tunnels no CPU section, so both fall back to overview, while
        // connectivity stays selected on a tunnel.
        QCOMPARE(shownMonitoringSection(S::issues, monitoringSectionsFor(K::host)), S::overview);
        QCOMPARE(shownMonitoringSection(S::cpu, monitoringSectionsFor(K::tunnel)), S::overview);
        QCOMPARE(shownMonitoringSection(S::connectivity, monitoringSectionsFor(K::tunnel)), S::connectivity);
    }

    void searchIsCaseInsensitiveAndUntrimmed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        // An empty search filters nothing out, so every text has to match it.
        QTest::newRow("empty search") << u"anything"_s << QString() << true;
        QTest::newRow("upper case") << u"Global Overview"_s << u"OVERVIEW"_s << true;
        // A single space is a real search text. If it were trimmed first it would become empty and
        // match "db01", where this row expects no match.
        QTest::newRow("spaces only") << u"db01"_s << u" "_s << false;
        QTest::newRow("spaces found") << u"Local terminal on this device"_s << u"this device"_s << true;
        QTest::newRow("not trimmed") << u"db01"_s << u"db01 "_s << false;
        // One letter can map to two: "ß" becomes "SS" in upper case, so "Straße-Host" contains
        // "STRASSE" only under full case mapping. Comparing letter by letter would fail here, and
        // the next row checks the same in the other direction.
        QTest::newRow("full case mapping") << u"Straße-Host"_s << u"STRASSE"_s << true;
        QTest::newRow("full case mapping, typed") << u"STRASSE-01"_s << u"straße"_s << true;
    }
    void searchIsCaseInsensitiveAndUntrimmed()
    {
        QFETCH(QString, text);
        QFETCH(QString, search);
        QFETCH(bool, matches);
        QCOMPARE(matchesMonitoringSearch(text, search), matches);
    }

    // CPU, then memory; disk only when neither; a total of 0 gives no figure.
    void compactFigures()
    {
        HostRuntimeMetrics m;
        // A null pointer stands for a host without metrics and gives an empty list.
        QVERIFY(compactMetrics(nullptr).isEmpty());
        // 50 of 200 GB is 25 %, and with neither CPU nor memory known the disk is the one figure
        // shown.
        m.diskUsedGB = 50;
        m.diskTotalGB = 200;
        QCOMPARE(compactMetrics(&m),
                 (QList<std::pair<MonitoringMetricKind, double>>{{MonitoringMetricKind::disk, 25}}));
        // Memory in use is known here, but a total of 0 allows no percentage, so memory doesn't
        // count as present and the disk figure remains.
        m.ramUsedGB = 4;
        m.ramTotalGB = 0;
        QVERIFY(compactMetrics(&m).first().first == MonitoringMetricKind::disk);
        m.cpuUsagePercent = 10; // a CPU figure alone keeps the disk out
        QCOMPARE(compactMetrics(&m), (QList<std::pair<MonitoringMetricKind, double>>{{MonitoringMetricKind::cpu, 10}}));
        // Now 4 of 16 GB gives 25 % for memory. The disk values are still set from above, yet only
        // CPU and memory may come back, in that order.
        m.ramTotalGB = 16;
        m.cpuUsagePercent = 94.6;
        const auto figures = compactMetrics(&m);
        QCOMPARE(figures.size(), 2);
        QCOMPARE(figures[0].first, MonitoringMetricKind::cpu);
        QCOMPARE(figures[1], (std::pair{MonitoringMetricKind::ram, 25.0}));
        // Percentages are rounded to whole numbers, not cut off: 94.6 reads as 95%.
        QCOMPARE(percentText(figures[0].second), u"95%"_s);
        QCOMPARE(compactMetricLabel(MonitoringMetricKind::ram), u"MEM"_s);
        QCOMPARE(compactMetricLabel(MonitoringMetricKind::disk), u"DISK"_s);
    }

    void figureStatesAtTheirThresholds()
    {
        MonitoringThresholds t;
        // The pair is the warning limit followed by the critical limit. Both are inclusive: 69.9
        // is healthy, 70 is already a warning and 90 is already critical.
        t.cpu = {70, 90};
        QCOMPARE(figureState(MonitoringMetricKind::cpu, 69.9, t), MonitoringHealthState::healthy);
        QCOMPARE(figureState(MonitoringMetricKind::cpu, 70, t), MonitoringHealthState::warning);
        QCOMPARE(figureState(MonitoringMetricKind::cpu, 90, t), MonitoringHealthState::critical);
        // Ordered comparisons with NaN are false, so a reading that is not a number must reach
        // neither limit and end up healthy.
        QCOMPARE(figureState(MonitoringMetricKind::cpu, std::nan(""), t), MonitoringHealthState::healthy);
        QCOMPARE(figureColor(MonitoringHealthState::warning), u"#F59E0B"_s);
        QCOMPARE(figureColor(MonitoringHealthState::critical), u"#F87171"_s);
        QCOMPARE(figureColor(MonitoringHealthState::healthy), u"#A0A0A0"_s);
    }

    void overviewRowsAndFilter()
    {
        // The hash has no dependable order, so the row order must come from the rule itself:
        // critical, offline, healthy here. Warning has no count and therefore gets no row.
        QHash<MonitoringHealthState, int> counts{{MonitoringHealthState::healthy, 3},
                                                 {MonitoringHealthState::offline, 1},
                                                 {MonitoringHealthState::critical, 2}};
        QStringList labels;
        for (const MonitoringSummaryRow &row : healthSummaryRows(counts))
            labels << row.label;
        QCOMPARE(labels, (QStringList{u"Critical"_s, u"Offline"_s, u"Healthy"_s}));

        // The last two arguments are the running tunnels and their total. The second count is 0
        // and yields no row, which puts the tunnel row at index 1; that row stays even with 0
        // running, because there are 3 tunnels.
        const auto tunnels = connectivitySummaryRows(2, 0, 0, 3);
        QCOMPARE(tunnels.size(), 2);
        QCOMPARE(tunnels[1], (MonitoringSummaryRow{u"Tunnels running"_s, u"0 of 3"_s, u"#F59E0B"_s}));
        // With both leading counts above zero the tunnel row moves to index 2. It turns grey once
        // 2 of 2 run, where 0 of 3 was amber.
        QCOMPARE(connectivitySummaryRows(1, 1, 2, 2)[2].tint, u"#A0A0A0"_s);
        QCOMPARE(issueSummaryRows(1, 0, 0), (QList<MonitoringSummaryRow>{{u"Critical"_s, u"1"_s, u"#F87171"_s}}));

        // Choosing a label sets the filter, choosing a different one replaces it, and choosing the
        // active one again clears it. The function returns the new filter and leaves its argument
        // alone, so the last two checks both start from Warning.
        std::optional<MonitoringHealthState> filter = toggledHealthFilter(std::nullopt, u"Warning"_s);
        QCOMPARE(filter, MonitoringHealthState::warning);
        QCOMPARE(toggledHealthFilter(filter, u"Critical"_s), MonitoringHealthState::critical);
        QCOMPARE(toggledHealthFilter(filter, u"Warning"_s), std::nullopt);
        QCOMPARE(updatingHostsText(1), u"Updating 1 host\u2026"_s);
        QCOMPARE(updatingHostsText(2), u"Updating 2 hosts\u2026"_s);
        QCOMPARE(issueCountText(1), u"1 issue"_s);
        QCOMPARE(issueCountText(3), u"3 issues"_s);
    }

    // Only a change at the last sample counts; the five newest come first in host order on ties.
    void recentChangesNewestFirst()
    {
        MonitoringThresholds t;
        t.cpu = {70, 90};
        QList<Session> hosts;
        QHash<QUuid, HostMetricHistory> histories;
        // Seven hosts jump from 10 to 95 % CPU, from healthy straight to critical, at 30, 40 and
        // so on up to 90 seconds. The later the host in the list, the newer its change.
        for (int i = 0; i < 7; ++i) {
            hosts << host(u"h%1"_s.arg(i));
            histories.insert(hosts.last().id, historyOf({{0, 10}, {30 + i * 10, 95}}));
        }
        // None of these three may produce a record. "steady" goes from 95 to 96 and is critical
        // both times, "earlier" changed at 30 seconds but not at its last sample at 60, and
        // "single" has no previous sample to compare with.
        hosts << host(u"steady"_s) << host(u"earlier"_s) << host(u"single"_s);
        histories.insert(hosts[7].id, historyOf({{0, 95}, {30, 96}}));
        histories.insert(hosts[8].id, historyOf({{0, 10}, {30, 95}, {60, 96}}));
        histories.insert(hosts[9].id, historyOf({{0, 95}}));
        const QList<HostChangeRecord> changes = recentHostChanges(hosts, histories, t);
        QCOMPARE(changes.size(), 7);
        // h6 changed at 90 seconds and h0 at 30, so the result runs opposite to the host list.
        QCOMPARE(changes.first().session.name, u"h6"_s);
        QCOMPARE(changes.first().from, MonitoringHealthState::healthy);
        QCOMPARE(changes.first().to, MonitoringHealthState::critical);
        QCOMPARE(changes.last().session.name, u"h0"_s);
    }

    void amounts_data()
    {
        QTest::addColumn<bool>("disk");
        QTest::addColumn<double>("gigabytes");
        QTest::addColumn<QString>("text");
        // Memory is written without decimals from 10 GB up, with one decimal from 1 GB, and in MB
        // below that: 0.5 × 1024 = 512 MB.
        QTest::newRow("ram 10") << false << 10.0 << u"10 GB"_s;
        QTest::newRow("ram 9.5") << false << 9.5 << u"9.5 GB"_s;
        QTest::newRow("ram 1") << false << 1.0 << u"1.0 GB"_s;
        QTest::newRow("ram 0.5") << false << 0.5 << u"512 MB"_s;
        // The switch to TB happens at 1000 GB but the division is by 1024: 1000 / 1024 is 0.98,
        // shown as 1.0 TB. The 1862.5 GB disk in detailLinesFallBackToTheInventory() tells the
        // divisor apart, since 1024 gives 1.8 and 1000 would give 1.9.
        QTest::newRow("disk 1000") << true << 1000.0 << u"1.0 TB"_s;
        QTest::newRow("disk 2048") << true << 2048.0 << u"2.0 TB"_s;
        QTest::newRow("disk 999.4") << true << 999.4 << u"999 GB"_s;
        QTest::newRow("disk 0.25") << true << 0.25 << u"256 MB"_s;
    }
    void amounts()
    {
        QFETCH(bool, disk);
        QFETCH(double, gigabytes);
        QFETCH(QString, text);
        // The disk column picks the formatter, so both share one table although their limits
        // differ.
        QCOMPARE(disk ? formatDiskAmount(gigabytes) : formatRAMAmount(gigabytes), text);
    }

    void detailLinesFallBackToTheInventory()
    {
        HostPageReadings r;
        // With neither metrics nor inventory there is no detail line at all, which is different
        // from an empty text.
        QCOMPARE(cpuDetailText(r), std::nullopt);
        r.inventory = HostInventory{};
        r.inventory->cpuCores = 1;
        r.inventory->ramGB = 16;
        QCOMPARE(cpuDetailText(r), u"1 core"_s);
        // The inventory's memory keeps one decimal at any size, unlike formatRAMAmount(), which
        // would write 16 GB without it.
        QCOMPARE(ramDetailText(r), u"16.0 GB"_s);
        // Live metrics add to the inventory: the core count still comes from there, while the load
        // is appended from the metrics. For memory the live pair replaces the inventory value,
        // with 15.6 rounded to 16 GB.
        r.metrics = HostRuntimeMetrics{};
        r.metrics->loadAverage = u"0.42"_s;
        r.metrics->ramUsedGB = 3.2;
        r.metrics->ramTotalGB = 15.6;
        r.metrics->diskUsedGB = 120.4;
        r.metrics->diskTotalGB = 1862.5;
        QCOMPARE(cpuDetailText(r), u"1 core \u00B7 load 0.42"_s);
        QCOMPARE(ramDetailText(r), u"3.2 GB of 16 GB"_s);
        QCOMPARE(diskDetailText(r), u"120 GB of 1.8 TB \u00B7 /"_s);
        // Without a live total the text falls back to the inventory, and a size of 0 there counts
        // as unknown. The memory in use, still set to 3.2, isn't shown on its own.
        r.metrics->ramTotalGB.reset();
        r.inventory->ramGB = 0;
        QCOMPARE(ramDetailText(r), std::nullopt);
    }

    void gpuCard_data()
    {
        QTest::addColumn<GpuInfo>("gpu");
        QTest::addColumn<bool>("probing");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("detail");
        // The memory amounts come in MB: 2048 / 1024 = 2.0 GB and 8192 / 1024 = 8.0 GB. The load
        // 37.4 is rounded to 37%.
        QTest::newRow("smi") << GpuInfo{GpuInfo::SmiAvailable{37.4, 2048, 8192, std::nullopt, std::nullopt}} << false
                             << u"37%"_s << u"MEM 2.0 GB / 8.0 GB"_s;
        // A card without a load figure reads "Active". With a total of 1000, below 1024, both
        // amounts stay in MB.
        QTest::newRow("smi in MB") << GpuInfo{GpuInfo::SmiAvailable{std::nullopt, 512, 1000, std::nullopt,
                                                                    std::nullopt}}
                                   << false << u"Active"_s << u"MEM 512 MB / 1000 MB"_s;
        // A memory total of 0 means there is no usable memory line, so the driver version takes
        // its place.
        QTest::newRow("smi driver") << GpuInfo{GpuInfo::SmiAvailable{1, 0, 0, u"550.1"_s, std::nullopt}} << false
                                    << u"1%"_s << u"Driver 550.1"_s;
        QTest::newRow("k8s") << GpuInfo{GpuInfo::K8sOnly{u"2"_s}} << false << u"K8s GPU"_s << u"Allocatable: 2"_s;
        QTest::newRow("no tools") << GpuInfo{GpuInfo::DriverNoTools{u"T4"_s, std::nullopt}} << false << u"No SMI"_s
                                  << u"Driver found, no smi"_s;
        // An empty GpuInfo says nothing about a card, so the inventory's model name alone leads to
        // "Detected". While probing, the value is a dash instead.
        QTest::newRow("none, inventory names one") << GpuInfo{} << false << u"Detected"_s << u"No runtime tools"_s;
        QTest::newRow("probing") << GpuInfo{} << true << u"\u2014"_s << u"No runtime tools"_s;
    }
    void gpuCard()
    {
        QFETCH(GpuInfo, gpu);
        QFETCH(bool, probing);
        QFETCH(QString, value);
        QFETCH(QString, detail);
        HostPageReadings r;
        r.inventory = HostInventory{};
        r.inventory->gpuModel = u"Tesla T4"_s;
        r.metricsProbing = probing;
        // While a probe is running the metrics stay unset, as for a host that has not answered
        // yet. The gpu column is then unused.
        if (!probing) {
            r.metrics = HostRuntimeMetrics{};
            r.metrics->gpuInfo = gpu;
        }
        // Holds for every row, because the inventory names a card even where the metrics do not.
        QVERIFY(hostHasGPU(r));
        QCOMPARE(gpuValueText(r), value);
        QCOMPARE(gpuDetailText(r).value_or(QString()), detail);
    }

    void systemRowsKeepTheirOrder()
    {
        HostPageReadings r;
        QVERIFY(hostSystemRows(r).isEmpty());
        r.inventory = HostInventory{};
        r.inventory->osFamily = HostOSFamily::network;
        // An empty model counts as no model, so the CPU row is left out even though the core count
        // is known.
        r.inventory->cpuModel = u""_s;
        r.inventory->cpuCores = 1;
        r.inventory->ramGB = 16;
        r.inventory->kernel = u"6.1"_s;
        QCOMPARE(hostSystemRows(r),
                 (QList<std::pair<QString, QString>>{
                     {u"OS"_s, u"Network OS"_s}, {u"Kernel"_s, u"6.1"_s}, {u"RAM"_s, u"16.0 GB"_s}}));
        // Once a model is known, the CPU row goes between the kernel and the memory, at index 2.
        r.inventory->cpuModel = u"EPYC"_s;
        QCOMPARE(hostSystemRows(r).at(2), (std::pair{u"CPU"_s, u"EPYC (1 cores)"_s}));
    }

    // A range is offered once one metric spans it; a chart shows all points until it does.
    void historyRanges()
    {
        // The limit is inclusive and counted in seconds: 899 falls one short of 15 minutes and
        // offers nothing, while 900 offers m15. Two hours offer m15 and h1 but no longer range.
        QCOMPARE(availableHistoryRanges(historyOf({{0, 1}, {899, 2}})), QList<MonitoringHistoryRange>{});
        QCOMPARE(availableHistoryRanges(historyOf({{0, 1}, {900, 2}})), QList{MonitoringHistoryRange::m15});
        QCOMPARE(availableHistoryRanges(historyOf({{0, 1}, {7200, 2}})),
                 (QList{MonitoringHistoryRange::m15, MonitoringHistoryRange::h1}));
        // These samples cover 1200 seconds, less than the hour asked for. All three points come
        // back, and the missing range tells the caller that no window was applied.
        const HostMetricHistory twenty = historyOf({{0, 1}, {600, 2}, {1200, 3}});
        const QDateTime end = twenty.samples.last().at;
        const auto [all, none] = historyChartPoints(twenty, MonitoringMetricKind::cpu, MonitoringHistoryRange::h1, end);
        QCOMPARE(all.size(), 3);
        QCOMPARE(none, std::nullopt);
        // Over 10800 seconds the hour fits, so the window starts at 10800 − 3600 = 7200 and keeps
        // the points at 9000 and 10800. The time of the last sample is passed as the present,
        // since the samples have fixed dates.
        const HostMetricHistory three = historyOf({{0, 1}, {5400, 2}, {9000, 3}, {10800, 4}});
        const auto [last, range] =
            historyChartPoints(three, MonitoringMetricKind::cpu, MonitoringHistoryRange::h1, three.samples.last().at);
        QCOMPARE(last.size(), 2);
        QCOMPARE(range, MonitoringHistoryRange::h1);
        // A point exactly one range before now still belongs to the window.
        const HostMetricHistory edge = historyOf({{0, 1}, {5400, 2}, {7200, 3}, {10800, 4}});
        const auto [fromEdge, edgeRange] =
            historyChartPoints(edge, MonitoringMetricKind::cpu, MonitoringHistoryRange::h1, edge.samples.last().at);
        QCOMPARE(fromEdge.size(), 2);
        QCOMPARE(fromEdge.first().second, 3.0);
    }

    // A history chart is tinted by the current reading against its own kind's thresholds, never
    // by its history; without a reading (or with a memory total of 0) it stays grey.
    void historyChartTintFollowsTheReading_data()
    {
        QTest::addColumn<MonitoringMetricKind>("kind");
        QTest::addColumn<std::optional<double>>("cpu");
        QTest::addColumn<std::optional<double>>("ramTotal");
        QTest::addColumn<QString>("tint");
        const std::optional<double> none;
        QTest::newRow("cpu below warning") << MonitoringMetricKind::cpu << std::optional(69.9) << none << u"#A0A0A0"_s;
        QTest::newRow("cpu at warning") << MonitoringMetricKind::cpu << std::optional(70.0) << none << u"#F59E0B"_s;
        QTest::newRow("cpu at critical") << MonitoringMetricKind::cpu << std::optional(90.0) << none << u"#F87171"_s;
        QTest::newRow("no cpu reading") << MonitoringMetricKind::cpu << none << none << u"#A0A0A0"_s;
        // 6 of 8 GB is 75 %: memory's own warning is 60.
        QTest::newRow("memory at its own warning") << MonitoringMetricKind::ram << none << std::optional(8.0)
                                                   << u"#F59E0B"_s;
        QTest::newRow("memory total 0") << MonitoringMetricKind::ram << none << std::optional(0.0) << u"#A0A0A0"_s;
    }
    void historyChartTintFollowsTheReading()
    {
        QFETCH(MonitoringMetricKind, kind);
        QFETCH(std::optional<double>, cpu);
        QFETCH(std::optional<double>, ramTotal);
        MonitoringThresholds thresholds;
        // The two kinds get different limits, so a tint depends on which pair is consulted as well
        // as on the reading.
        thresholds.cpu = {70, 90};
        thresholds.ram = {60, 95};
        HostPageReadings readings;
        readings.metrics = HostRuntimeMetrics{};
        readings.metrics->cpuUsagePercent = cpu;
        // Memory in use is set for every row; the ramTotal column alone decides whether a
        // percentage can be formed.
        readings.metrics->ramUsedGB = 6;
        readings.metrics->ramTotalGB = ramTotal;
        // QTEST takes the expected value from the "tint" column of the current row.
        QTEST(historyChartTint(readings, kind, thresholds), "tint");
        // No current metrics at all: grey, whatever the kind.
        QCOMPARE(historyChartTint(HostPageReadings{}, kind, thresholds), u"#A0A0A0"_s);
    }

    // A remote desktop's connection status reads with the shared connection-state labels;
    // its live session's state has words of its own.
    void remoteDesktopWording()
    {
        QCOMPARE(rdpStatusText(ClusterConnectionVisualState::connecting), u"Refreshing cluster"_s);
        QCOMPARE(rdpStatusText(ClusterConnectionVisualState::healthy), u"Connected"_s);
        QCOMPARE(rdpStatusText(ClusterConnectionVisualState::disconnected), u"Connection failed"_s);
        // A missing status has its own text and its own darker grey, separate from the failed
        // state.
        QCOMPARE(rdpStatusText(std::nullopt), u"Unknown state"_s);
        QCOMPARE(rdpStatusColor(std::nullopt), u"#6E6E6E"_s);
        // The two numbers are the current attempt and the limit, written as 2/5.
        QCOMPARE(rdpStateText(RDPConnectionState::reconnecting(2, 5)), u"Reconnecting (2/5)"_s);
        QCOMPARE(rdpQualityText(std::nullopt), u"\u2014"_s);
    }

    void forwardWording()
    {
        TunnelConfig t;
        // The label is left empty on purpose: the title is then built from the local port, and the
        // label row shows a dash.
        t.localPort = u"8080"_s;
        t.destinationAddress = u"db"_s;
        t.destinationPort = u"5432"_s;
        t.type = TunnelForwardingType::dynamic;
        QCOMPARE(monitoringTunnelTitle(t), u"Tunnel :8080"_s);
        QCOMPARE(tunnelRouteLine(t), u":8080 \u2192 db:5432"_s);
        QCOMPARE(tunnelDetailRows(t),
                 (MonitoringInfoRows{{u"Label"_s, u"\u2014"_s},
                                     {u"Local Port"_s, u":8080"_s},
                                     {u"Remote"_s, u"db:5432"_s},
                                     {u"Type"_s, u"Dynamic"_s},
                                     {u"Status"_s, u"Stopped"_s}}));
        t.isRunning = true;
        QCOMPARE(tunnelDetailRows(t).last().second, u"Running"_s);
        // The remote row joins address and port with a colon whatever they hold, so two empty
        // fields leave just ":".
        t.destinationAddress.clear();
        t.destinationPort.clear();
        QCOMPARE(tunnelDetailRows(t)[2].second, u":"_s);
        QCOMPARE(forwardStatusText(TunnelLifecycleState::active()), u"Running"_s);
        // Unlike a remote desktop's text, a reconnecting tunnel shows only the attempt number,
        // without a limit.
        QCOMPARE(forwardStatusText({TunnelLifecycleState::Case::reconnecting, 2, {}}), u"Reconnecting (2)"_s);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file; without it, its meta-object code would be missing when linking.
OBRE_TEST(MonitoringWorkspaceRulesTest)
#include "MonitoringWorkspaceRulesTest.moc"
