/*
 * Pins down how host figures become a health state and how that state is put into words. Fixed
 * inputs around one instant go through thresholds, the metric history, the host evaluation and the
 * text helpers, and each result is compared with literal values. Thresholds sit under all of it:
 * they classify single samples, detect state changes in the history and choose the reasons in a
 * snapshot. The tests share only the constant instant and the small builders, so they can run in
 * any order. The two table-driven tests take their rows from the matching _data slot.
 */
#include "RunProgram.h"
#include "TestRegistry.h"
#include "monitoring/AppIssue.h"
#include "monitoring/HostHealth.h"
#include "monitoring/HostMetricHistory.h"
#include "platform/UserDefaults.h"

#include <QSet>
#include <QTest>

#include <limits>

// QTest columns and QFETCH carry their values through the meta-type system, so the types used as
// columns below are declared to it here.
Q_DECLARE_METATYPE(obre::MetricsProbeState)
Q_DECLARE_METATYPE(std::optional<obre::ConnectivityFailureCause>)
Q_DECLARE_METATYPE(obre::MonitoringHealthState)
Q_DECLARE_METATYPE(obre::IssueSeverity)

using namespace obre;

namespace {

using S = MonitoringHealthState;
// A fixed UTC instant stands in for the clock, so ages and spans come out the same on each run and
// in any time zone.
const QDateTime t0 = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);

// Disk is left unset and the reading is stamped t0, so a caller controls its age purely through
// the "now" it passes to the evaluation.
HostRuntimeMetrics reading(std::optional<double> cpu, std::optional<double> ramUsed = {}, std::optional<double> ramTotal = {})
{
    HostRuntimeMetrics m;
    m.cpuUsagePercent = cpu;
    m.ramUsedGB = ramUsed;
    m.ramTotalGB = ramTotal;
    m.collectedAt = t0;
    return m;
}

// Times are given as whole seconds after t0. Only the CPU figure can be set; the other two stay
// absent, which is different from zero.
HostMetricSample sample(qint64 second, std::optional<double> cpu)
{
    return {t0.addSecs(second), cpu, std::nullopt, std::nullopt};
}

// Flattens each reason to "headline|detail" so that one list comparison checks wording and order
// together. A reason without detail keeps its bar, as in "2 critical issues|".
QStringList headlines(const HostHealthSnapshot &snapshot)
{
    QStringList out;
    for (const MonitoringHealthReason &r : snapshot.reasons)
        out << r.headline + QLatin1Char('|') + r.detail.value_or(QString());
    return out;
}

} // namespace

// The alert thresholds, the metric history and the health evaluation of a host.
class HealthModelTest : public QObject {
    Q_OBJECT
private slots:
    void classification_data()
    {
        QTest::addColumn<double>("warning");
        QTest::addColumn<double>("critical");
        QTest::addColumn<double>("value");
        QTest::addColumn<S>("state");
        // Both limits are inclusive: 95.0 against 95 is already critical and 90.0 against 90
        // already a warning, while 89.99 stays healthy.
        QTest::newRow("at critical") << 90.0 << 95.0 << 95.0 << S::critical;
        QTest::newRow("at warning") << 90.0 << 95.0 << 90.0 << S::warning;
        QTest::newRow("just below") << 90.0 << 95.0 << 89.99 << S::healthy;
        // With the limits crossed, 95.5 lies below the warning of 96 but above the critical of 95.
        // It must come out critical, so the critical limit has to be decisive whatever the warning
        // says.
        QTest::newRow("critical test first") << 96.0 << 95.0 << 95.5 << S::critical;
    }
    void classification()
    {
        QFETCH(double, warning);
        QFETCH(double, critical);
        QFETCH(double, value);
        QFETCH(S, state);
        QCOMPARE(MonitoringThreshold({warning, critical}).state(value), state);
        // A missing value is unknown, not healthy, even with default limits.
        QCOMPARE(MonitoringThreshold().state(std::nullopt), S::unknown);
    }

    // Only numbers that JSON cannot hold are refused; a warning above its critical is a set like
    // any other, kept and loaded as it was saved.
    void thresholdStore()
    {
        const QString file = test::makeTestFolder(QStringLiteral("thresholds")) + QStringLiteral("/defaults.ini");
        UserDefaults defaults(file);
        {
            // The inner scope ends this store before the next one is built, so the check after it
            // can only see what went into the defaults.
            MonitoringThresholdStore store(defaults);
            QCOMPARE(store.thresholds(), MonitoringThresholds::defaults());
            MonitoringThresholds bad;
            // JSON has no NaN, so one such number makes the whole set refused, and the key checked
            // below stays absent.
            bad.ram = {std::numeric_limits<double>::quiet_NaN(), 90};
            QCOMPARE(store.setThresholds(bad).error(), ThresholdError::notFinite);
            QVERIFY(!defaults.contains(MonitoringThresholdStore::defaultsKey));
            QVERIFY(store.setThresholds(MonitoringThresholds::defaults()));
            QVERIFY(!defaults.contains(MonitoringThresholdStore::defaultsKey)); // equal: nothing written
            MonitoringThresholds changed;
            // The fractional 80.5 shows that limits survive the round trip without being cut to
            // whole numbers.
            changed.disk = {70, 80.5};
            QVERIFY(store.setThresholds(changed));
        }
        QCOMPARE(MonitoringThresholdStore(defaults).thresholds().disk, (MonitoringThreshold{70, 80.5}));

        // Writes raw bytes under the store's key and builds a fresh store on them, so the loading
        // path is exercised without going through setThresholds and its checks.
        const auto loads = [&](const QByteArray &stored) {
            defaults.setValue(MonitoringThresholdStore::defaultsKey, stored);
            return MonitoringThresholdStore(defaults).thresholds();
        };
        // Key order does not matter, 80 and 70.0 are both accepted as numbers, and the extra key
        // "x" is ignored.
        QCOMPARE(loads(R"({"ram":{"critical":80,"warning":70.0},"cpu":{"warning":1,"critical":2},"disk":{"warning":3,"critical":4},"x":1})").ram,
                 (MonitoringThreshold{70, 80}));
        // The disk entry is missing, so the whole set falls back to defaults; the valid 1 and 2
        // for CPU are not kept on their own.
        QCOMPARE(loads(R"({"cpu":{"warning":1,"critical":2},"ram":{"warning":1,"critical":2}})"), MonitoringThresholds::defaults());
        QCOMPARE(loads(R"({"cpu":{"warning":99,"critical":2},"ram":{"warning":1,"critical":2},"disk":{"warning":1,"critical":2}})").cpu,
                 (MonitoringThreshold{99, 2}));
        {
            MonitoringThresholdStore store(defaults);
            MonitoringThresholds crossed;
            // The same crossed order, this time through the setter: 97 over 92 is accepted, stored
            // and read back unchanged.
            crossed.disk = {97, 92};
            QVERIFY(store.setThresholds(crossed));
        }
        QCOMPARE(MonitoringThresholdStore(defaults).thresholds().disk, (MonitoringThreshold{97, 92}));
        QCOMPARE(loads("not json"), MonitoringThresholds::defaults());
        // A number written as text is the wrong type: every kind falls back, not only that one.
        QCOMPARE(loads(R"({"cpu":{"warning":"50","critical":60},"ram":{"warning":1,"critical":2},"disk":{"warning":3,"critical":4}})"),
                 MonitoringThresholds::defaults());
    }

    void history()
    {
        HostMetricHistory h;
        // Samples must move forward in time. The second one has the same instant and the third is
        // five seconds older, so the history still holds one entry.
        h.append(sample(10, 50));
        h.append(sample(10, 60));
        h.append(sample(5, 60));
        QCOMPARE(h.samples.size(), 1);
        // Adds seconds 11 to 250 after the one at second 10, 241 in all. The history stays at its
        // capacity by dropping the oldest, so it now begins at second 11. Only odd steps carry a
        // CPU figure.
        for (int i = 1; i <= 240; ++i)
            h.append(sample(10 + i, i % 2 ? std::optional<double>(i) : std::nullopt));
        QCOMPARE(h.samples.size(), HostMetricHistory::capacity);
        QCOMPARE(h.samples.first().at, t0.addSecs(11));
        // Points skip samples that lack the figure: of the 240 kept, the 120 odd steps remain.
        QCOMPARE(h.points(MonitoringMetricKind::cpu).size(), 120);
        QVERIFY(h.points(MonitoringMetricKind::ram).isEmpty());
        QVERIFY(!h.span(MonitoringMetricKind::ram));
        // The span runs between the first and last sample that have the figure, here seconds 11
        // and 249, giving 238. The final sample at second 250 has no CPU value and does not
        // stretch it.
        QCOMPARE(h.span(MonitoringMetricKind::cpu).value_or(-1), 238.0);

        HostMetricHistory change;
        change.append(sample(0, 50));
        // One sample has nothing to be compared with, so there is no change to report.
        QVERIFY(!change.lastStateChange({}));
        change.append(sample(1, 91));
        // Under default limits 50 is healthy and 91 a warning. The change is dated by the later
        // sample, the first one seen in the new state.
        QCOMPARE(change.lastStateChange({}), (HostStateChange{S::healthy, S::warning, t0.addSecs(1)}));
        change.append(sample(2, 96));
        change.append(sample(3, 99));
        // Only the newest two samples count. The step from warning to critical at second 2 is no
        // longer reported once 99 follows 96.
        QVERIFY(!change.lastStateChange({})); // critical to critical
        QCOMPARE(sample(4, std::nullopt).state({}), S::unknown);

        HostRuntimeMetrics m = reading(std::nullopt, 12, 16);
        // The percentage is derived from used and total memory: 12 of 16 GB is 75.
        QCOMPARE(HostMetricSample::from(m).ramPercent.value_or(-1), 75.0);
        // A total of zero yields no percentage at all instead of a division by zero.
        m.ramTotalGB = 0;
        QVERIFY(!HostMetricSample::from(m).ramPercent);
        // Samples key a set by all four fields.
        HostMetricSample noDisk = sample(7, 40);
        HostMetricSample withDisk = noDisk;
        // A disk figure of 0 is a real reading and must differ from an absent one, in equality and
        // in the hash. The set therefore holds two entries: the repeated sample collapses, the one
        // with disk does not.
        withDisk.diskPercent = 0;
        const QSet<HostMetricSample> samples{noDisk, sample(7, 40), withDisk};
        QCOMPARE(samples.size(), 2);
        QCOMPARE(qHash(noDisk), qHash(sample(7, 40)));
        QVERIFY(qHash(noDisk) != qHash(withDisk));
        // Fifteen minutes are 900 seconds and the far edge belongs to the window; 901 seconds back
        // is outside.
        QVERIFY(inWindow(MonitoringHistoryRange::m15, t0.addSecs(-900), t0));
        QVERIFY(!inWindow(MonitoringHistoryRange::m15, t0.addSecs(-901), t0));
    }

    // Each row gives a probe state, an optional failure cause and the severities of open issues,
    // then the expected state and the reasons in display order.
    void evaluation_data()
    {
        QTest::addColumn<MetricsProbeState>("probe");
        QTest::addColumn<std::optional<ConnectivityFailureCause>>("cause");
        QTest::addColumn<QList<IssueSeverity>>("issues");
        QTest::addColumn<S>("state");
        QTest::addColumn<QStringList>("reasons");
        using C = ConnectivityFailureCause;
        using I = IssueSeverity;
        const auto failed = MetricsProbeState::failed(QStringLiteral("boom"));
        // The cause decides the state of a failed probe: a time-out means offline, while refused
        // authentication leaves it unknown. The critical issue in this row adds neither a reason
        // nor a critical state.
        QTest::newRow("time-out is offline") << failed << std::optional(C::timeout) << QList<I>{I::critical} << S::offline
                                             << QStringList{"Connection Timed Out|boom"};
        QTest::newRow("auth is unknown") << failed << std::optional(C::authFailure) << QList<I>{} << S::unknown
                                         << QStringList{"Authentication Failed|boom"};
        QTest::newRow("no cause") << failed << std::optional<C>() << QList<I>{} << S::unknown
                                  << QStringList{"Probe failed|boom"};
        // Open issues do not count before a probe has brought a reading: a critical one still
        // leaves the host unknown.
        QTest::newRow("idle") << MetricsProbeState() << std::optional<C>() << QList<I>{I::critical} << S::unknown
                              << QStringList{"Not probed yet|Metrics are collected on demand — open or refresh this host."};
        QTest::newRow("unsupported host")
            << MetricsProbeState::unsupported({QStringLiteral("FreeBSD")}) << std::optional<C>() << QList<I>{}
            << S::unknown
            << QStringList{"Metrics unsupported|Metrics are read from Linux and macOS hosts only; this host runs FreeBSD."};
        // 15.5 of 16 GB is 96.875 percent, shown as 97 and above the critical 95, while CPU at 91
        // only passes the warning. Critical reasons come first, and an info issue adds none.
        QTest::newRow("memory critical before cpu warning")
            << MetricsProbeState::available(reading(91, 15.5, 16)) << std::optional<C>() << QList<I>{I::info}
            << S::critical << QStringList{"Memory usage 97%|Critical threshold: 95%", "CPU usage 91%|Warning threshold: 90%"};
        // Limits are applied to the unrounded figure. 94.6 is below 95 and so a warning, although
        // the text rounds it to 95.
        QTest::newRow("94.6 is a warning shown as 95") << MetricsProbeState::available(reading(94.6)) << std::optional<C>()
                                                       << QList<I>{} << S::warning
                                                       << QStringList{"CPU usage 95%|Warning threshold: 90%"};
        // Halves round to even, as printf rounds them.
        QTest::newRow("94.5 is shown as 94") << MetricsProbeState::available(reading(94.5)) << std::optional<C>()
                                             << QList<I>{} << S::warning
                                             << QStringList{"CPU usage 94%|Warning threshold: 90%"};
        // Figures come before issues, and issues are counted per severity, critical ahead of
        // warning, whatever their order in the input.
        QTest::newRow("cpu critical then issues")
            << MetricsProbeState::available(reading(95)) << std::optional<C>()
            << QList<I>{I::critical, I::warning, I::critical, I::warning, I::warning} << S::critical
            << QStringList{"CPU usage 95%|Critical threshold: 95%", "2 critical issues|", "3 warning issues|"};
        // Used memory with a total of zero gives no percentage, so the state rests on CPU alone,
        // just below its warning.
        QTest::newRow("healthy figures") << MetricsProbeState::available(reading(89.99, 1, 0)) << std::optional<C>()
                                         << QList<I>{} << S::healthy << QStringList{};
        // A reading without any figure is unknown, not healthy.
        QTest::newRow("no figures") << MetricsProbeState::available(reading(std::nullopt)) << std::optional<C>()
                                    << QList<I>{} << S::unknown
                                    << QStringList{"No figures reported|The last reading held no CPU, memory or disk figures."};
        // An open warning settles the state when the reading is empty, and the "No figures
        // reported" reason then gives way. The count of one also takes the singular.
        QTest::newRow("no figures, one warning issue")
            << MetricsProbeState::available(reading(std::nullopt)) << std::optional<C>() << QList<I>{I::warning}
            << S::warning << QStringList{"1 warning issue|"};
    }
    void evaluation()
    {
        QFETCH(MetricsProbeState, probe);
        QFETCH(std::optional<ConnectivityFailureCause>, cause);
        QFETCH(QList<IssueSeverity>, issues);
        QFETCH(S, state);
        QFETCH(QStringList, reasons);
        // Default thresholds, and a "now" equal to the collection time, so age plays no part in
        // these rows.
        const HostHealthSnapshot snapshot = evaluateHostHealth(probe, cause, issues, {}, t0, 300);
        QCOMPARE(snapshot.state, state);
        QCOMPARE(headlines(snapshot), reasons);
        // The snapshot carries a collection time exactly when the probe state holds metrics.
        QCOMPARE(snapshot.collectedAt.has_value(), probe.metrics() != nullptr);
    }

    void staleness()
    {
        // Takes an age in seconds and evaluates a reading from t0 that much later, against a limit
        // of 300 seconds. Milliseconds keep the half second in 300.5.
        const auto at = [](double age) {
            return evaluateHostHealth(MetricsProbeState::available(reading(10)), {}, {}, {},
                                      t0.addMSecs(qint64(age * 1000)), 300)
                .isStale;
        };
        // Exactly the limit is still fresh, and only more than it is stale. A reading stamped 20
        // seconds in the future, as when clocks disagree, is not stale either.
        QVERIFY(!at(300));
        QVERIFY(at(300.5));
        QVERIFY(!at(-20));
    }

    void durations()
    {
        // Seconds last until 90 and minutes until 5400, one and a half of the next unit, but hours
        // turn to days at exactly 86400. Values are cut, not rounded: 5399 seconds is 89m. A
        // negative duration reads as zero.
        const QList<std::pair<double, QString>> rows{{0, "0s"},     {89, "89s"}, {90, "1m"},    {5399, "89m"},
                                                     {5400, "1h"},  {86399, "23h"}, {86400, "1d"}, {-5, "0s"}};
        for (const auto &[seconds, text] : rows)
            QCOMPARE(compactDurationText(seconds), text);
        // The ages of health changes and of the monitoring views turn to minutes at a minute.
        const QList<std::pair<double, QString>> ages{{0.9, "0s ago"},   {59, "59s ago"},    {59.9, "59s ago"},
                                                     {60, "1m ago"},    {3599, "59m ago"},  {3600, "1h ago"},
                                                     {86399, "23h ago"}, {86400, "1d ago"}, {-10, "0s ago"}};
        for (const auto &[seconds, text] : ages) {
            QCOMPARE(monitoringAgeText(t0, t0.addMSecs(qint64(seconds * 1000))), text);
            QCOMPARE(monitoringRelativeTime(t0, t0.addMSecs(qint64(seconds * 1000))), text);
        }

        // Builds chart points at the given second offsets; the value is constant because only
        // times and counts reach the texts below.
        const auto points = [](QList<int> seconds) {
            QList<std::pair<QDateTime, double>> out;
            for (const int s : seconds)
                out.append({t0.addSecs(s), 1.0});
            return out;
        };
        // Coverage needs two samples to have a span.
        QVERIFY(!sampleCoverageText(points({0})));
        QCOMPARE(sampleCoverageText(points({0, 30, 870})), QStringLiteral("3 samples · 14m"));
        // Coverage stays in hours beyond a day, unlike compactDurationText, which would already
        // say 1d.
        QCOMPARE(sampleCoverageText(points({0, 30 * 3600})), QStringLiteral("2 samples · 30h"));
        QCOMPARE(sampleCoverageText(points({0, 89})), QStringLiteral("2 samples · 89s"));
        QCOMPARE(sampleCoverageText(points({0, 5399})), QStringLiteral("2 samples · 89m"));
        using R = MonitoringHistoryRange;
        // Each row holds the sample offsets, the selected range and the caption. A range wider
        // than the data does not win: 900 seconds under the one-hour range still reads "Last 15m".
        // Fewer than two samples count as no history, and reversed times give a span of zero.
        const QList<std::tuple<QList<int>, std::optional<R>, QString>> captions{
            {{}, std::nullopt, "No history yet"},
            {{0}, R::m15, "No history yet"},
            {{0, 900}, R::m15, "Last 15m · 2 samples"},
            {{0, 900}, R::h1, "Last 15m · 2 samples"},
            // A span of exactly the range names the range, which a day's span would not.
            {{0, 86400}, R::h24, "Last 24h · 2 samples"},
            {{0, 86400}, std::nullopt, "Last 1d · 2 samples"},
            {{0, 300, 600}, R::h24, "Last 10m · 3 samples"},
            {{0, 45}, std::nullopt, "Last 45s · 2 samples"},
            {{45, 0}, std::nullopt, "Last 0s · 2 samples"},
        };
        for (const auto &[at, range, caption] : captions)
            QCOMPARE(metricChartRangeCaption(points(at), range), caption);
        QCOMPARE(severityRank(S::offline), 1);
        QVERIFY(needsAttention(S::warning) && !needsAttention(S::unknown));
    }

    void issueRecords()
    {
        // Issues are the same when their ids match. Here the time, severity and message differ,
        // yet both compare equal and collapse in a set, so the hash has to follow the id as well.
        AppIssue a;
        a.id = QStringLiteral("host:x:disk-critical");
        a.detectedAt = t0;
        a.severity = IssueSeverity::critical;
        AppIssue b = a;
        b.detectedAt = t0.addSecs(5);
        b.severity = IssueSeverity::info;
        b.message = QStringLiteral("other");
        QCOMPARE(a, b);
        QCOMPARE((QSet<AppIssue>{a, b}).size(), 1);
        b.id = QStringLiteral("host:y:disk-critical");
        QVERIFY(!(a == b));

        using T = IssueNavigationTarget;
        // The raw section has no title of its own and gets the general monitoring one, while
        // processes and thermal are named.
        QCOMPARE((T{T::HostDashboard{{}, DashboardSection::raw}}.actionTitle()), QStringLiteral("Open Monitoring"));
        QCOMPARE((T{T::HostDashboard{{}, DashboardSection::processes}}.actionTitle()), QStringLiteral("Open Processes"));
        QCOMPARE((T{T::HostDashboard{{}, DashboardSection::thermal}}.actionTitle()),
                 QStringLiteral("Open Thermal Monitoring"));
        QCOMPARE((T{T::RdpSession{}}.actionTitle()), QStringLiteral("Go to RDP Session"));
        const QUuid cluster = QUuid::createUuid();
        // Cluster and last field are equal here, so the middle field alone must keep the two
        // targets apart.
        QVERIFY(!(T{T::KubernetesPod{cluster, QStringLiteral("a"), QStringLiteral("p")}}
                  == T{T::KubernetesPod{cluster, QStringLiteral("b"), QStringLiteral("p")}}));
        // Raw severity names are matched with case, so a capital C finds nothing.
        QVERIFY(!issueSeverities.fromRaw(u"Critical"));
        QCOMPARE(healthSuggestedFixes.displayName(HealthSuggestedFix::stopZombieTunnel), QStringLiteral("Stop Process"));
    }
};

OBRE_TEST(HealthModelTest)
#include "HealthModelTest.moc"
