/*
 * Checks the texts, JSON form and hashes of operation records. runOf builds the runs, deriving
 * finish time, counts and checks from a few numbers, and they all start at the fixed moment t0, so
 * the expected texts do not depend on the clock. The time and verdict tests run once for each row
 * of their _data methods, which Qt Test calls first.
 */
#include "TestRegistry.h"

#include "automation/AutomationOperationStore.h"
#include "automation/OperationRecords.h"

#include <QSet>
#include <QTest>

#include <functional>

using namespace obre;
using Result = OperationRun::Result;

namespace {

const QDateTime t0 = QDateTime::fromString("2026-03-01T12:00:00Z", Qt::ISODate);

// findingsCount includes the healthy ones, so counts of 2, 2 and 4 give 8. Without seconds,
// finishedAt stays unset, as for a run with no known end.
OperationRun runOf(Result result, int critical, int warning, int healthy, std::optional<double> seconds)
{
    OperationRun run;
    run.id = QUuid::createUuid();
    run.operationID = QUuid::createUuid();
    run.startedAt = t0;
    if (seconds)
        run.finishedAt = t0.addMSecs(qint64(*seconds * 1000));
    run.result = result;
    run.actor = "ada";
    run.criticalFindings = critical;
    run.warningFindings = warning;
    run.healthyFindings = healthy;
    run.findingsCount = critical + warning + healthy;
    // One check per finding, up to eight, all passed whatever the counts say; five healthy
    // findings give five checks, which fits the cancelled row's "5 of 8".
    for (int i = 0; i < run.findingsCount && i < 8; ++i)
        run.checks.append({QString("check %1").arg(i), OperationCheck::State::passed, {}});
    return run;
}

} // namespace

class OperationRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void timeTexts_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        const auto row = [](const char *helper, double seconds, const char *text) {
            QTest::addRow("%s %g", helper, seconds) << QString(helper) << seconds << QString(text);
        };
        // Anything under five seconds, future moments included, reads "just now". From there the
        // largest whole unit is shown and the rest cut off, so 59.9 gives 59s and 3599 gives 59m.
        row("relative", 4.9, "just now");
        row("relative", -600, "just now");
        row("relative", 0, "just now");
        row("relative", 5, "5s ago");
        row("relative", 59.9, "59s ago");
        row("relative", 60, "1m ago");
        row("relative", 3599, "59m ago");
        row("relative", 3600, "1h ago");
        row("relative", 86399, "23h ago");
        row("relative", 86400, "1d ago");
        // The stopwatch cuts tenths instead of rounding, holds negative values at zero and lets
        // minutes run past 59: 4503.25 is 75 minutes and 3.2 seconds.
        row("stopwatch", 0, "00:00.0");
        row("stopwatch", -3, "00:00.0");
        row("stopwatch", 65.37, "01:05.3");
        row("stopwatch", 59.96, "00:59.9");
        row("stopwatch", 3600, "60:00.0");
        row("stopwatch", 4503.25, "75:03.2");
        // Durations round to whole seconds first, halves away from zero, and only then split into
        // units: 59.5 becomes 60 and so "1m". Minutes drop a zero seconds part, while hours keep
        // "0m" and leave seconds out, so 3661 reads "1h 1m".
        row("duration", 0.4, "0s");
        row("duration", 0.5, "1s");
        row("duration", -0.5, "-1s");
        row("duration", 59.4, "59s");
        row("duration", 59.5, "1m");
        row("duration", 60, "1m");
        row("duration", 61, "1m 1s");
        row("duration", 3599, "59m 59s");
        row("duration", 3600, "1h 0m");
        row("duration", 3661, "1h 1m");
    }
    void timeTexts()
    {
        QFETCH(QString, helper);
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // The second moment acts as now, so -600 puts t0 ten minutes in the future. Going through
        // milliseconds keeps 4.9 below the limit of five.
        if (helper == "relative")
            QCOMPARE(relativeTimeString(t0, t0.addMSecs(qint64(seconds * 1000))), text);
        else if (helper == "stopwatch")
            QCOMPARE(formatStopwatch(seconds), text);
        else
            QCOMPARE(formatDuration(seconds), text);
    }

    void labelsAndWords()
    {
        const QUuid c = QUuid::createUuid();
        QCOMPARE(OperationTarget::workload(c, "prod", "shop", "api", "Deployment").label(), "Deployment/api");
        QCOMPARE(OperationTarget::namespaceOf(c, "prod", "kube-system").label(), "prod / kube-system");
        QCOMPARE(OperationTarget::workspace().label(), "Workspace");
        // Raw text lookup minds letter case and is separate from the title: "timeline" is a raw
        // text whose title is "Open".
        QVERIFY(!operationVerbs.fromRaw(u"Inspect"));
        QCOMPARE(verbTitle(*operationVerbs.fromRaw(u"timeline")), "Open");
        QCOMPARE(verbPastTenseTitle(OperationVerb::sweep), "Swept");
        QVERIFY(!isReadOnlyVerb(OperationVerb::drain));
        // With no runs the second count, here 3, is ignored; otherwise the label shows successes
        // out of runs.
        QCOMPARE((OperationSummary{0, 3, {}}).successLabel(), "no runs yet");
        QCOMPARE((OperationSummary{2, 0, {}}).successLabel(), "0/2 ✓");
        // There is no duration label when the last run lacks a finish time, nor when there is no
        // last run.
        QVERIFY(!(OperationSummary{1, 0, runOf(Result::failed, 0, 0, 0, std::nullopt)}).lastRunDurationLabel());
        QVERIFY(!(OperationSummary{0, 0, {}}).lastRunDurationLabel());
        QCOMPARE((OperationSummary{1, 1, runOf(Result::succeeded, 0, 0, 0, 125.0)}).lastRunDurationLabel(), u"2m 5s");
        // The landing page's reason names critical findings first, warnings only without them.
        QCOMPARE(recommendationReason(runOf(Result::failed, 1, 4, 0, 1)), "1 critical finding from last run");
        QCOMPARE(recommendationReason(runOf(Result::failed, 3, 0, 0, 1)), "3 critical findings from last run");
        QCOMPARE(recommendationReason(runOf(Result::partial, 0, 1, 0, 1)), "1 warning from last run");
        QCOMPARE(recommendationReason(runOf(Result::partial, 0, 2, 0, 1)), "2 warnings from last run");
    }

    void verdicts_data()
    {
        QTest::addColumn<OperationRun>("run");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("detail");
        // A succeeded run is headed by its checks, a partial one by critical plus warning
        // findings: 2 + 2 gives 4, though findingsCount is 8. Zero critical or warning counts are
        // left out of the detail, while healthy is named even at 0.
        QTest::addRow("succeeded") << runOf(Result::succeeded, 0, 0, 8, 12.34) << "Inspection complete · 8 checks in 00:12.3"
                                   << "8 healthy. No remediation suggested.";
        QTest::addRow("partial") << runOf(Result::partial, 2, 2, 4, 1.0) << "Inspection complete · 4 findings in 00:01.0"
                                 << "2 critical · 2 warnings · 4 healthy. Review findings above; remediation "
                                    "operations live in the catalog.";
        QTest::addRow("one finding") << runOf(Result::partial, 0, 1, 7, 1.0) << "Inspection complete · 1 finding in 00:01.0"
                                     << "1 warning · 7 healthy. Review findings above; remediation operations live "
                                        "in the catalog.";
        QTest::addRow("failed") << runOf(Result::failed, 0, 0, 0, std::nullopt) << "Inspection halted · —"
                                << "0 healthy. Inspection failed before completion.";
        QTest::addRow("cancelled") << runOf(Result::cancelled, 0, 0, 5, 3.15)
                                   << "Inspection stopped at 5 of 8 checks · 00:03.1"
                                   << "5 healthy. The inspection was stopped before all probes ran; results above "
                                      "are partial.";
    }
    void verdicts()
    {
        QFETCH(OperationRun, run);
        QFETCH(QString, headline);
        QFETCH(QString, detail);
        // The 8 is the planned number of checks, which a stopped run shows as its total.
        QCOMPARE(verdictHeadline(run, 8), headline);
        QCOMPARE(verdictDetail(run), detail);
    }

    void runsRoundTripThroughJson()
    {
        OperationRun run = runOf(Result::partial, 1, 2, 3, 4.5);
        // Adds a state other than passed and a detail text, so the round trip covers more than
        // runOf's uniform checks.
        run.checks.append({"Failed jobs", OperationCheck::State::notRun, "jobs: no access"});
        run.error = "why";
        QCOMPARE(OperationRun::fromJson(run.toJson()), run);
        OperationRun open = runOf(Result::failed, 0, 0, 0, std::nullopt);
        QCOMPARE(OperationRun::fromJson(open.toJson()), open);
        QJsonObject bad = run.toJson();
        bad.insert("result", "Partial");
        QVERIFY(!OperationRun::fromJson(bad));
        // Starts again from good JSON so that the count's type is the one fault; the text "1" must
        // not be read as a number.
        bad = run.toJson();
        bad.insert("criticalFindings", "1");
        QVERIFY(!OperationRun::fromJson(bad));
    }

    // Records equal field by field hash alike wherever they were made; a change of any one
    // field (an absent date or namespace included) gives another hash, also in a set.
    void recordsHashOverEveryField()
    {
        const QUuid cluster = QUuid::createUuid();
        Operation operation;
        operation.id = QUuid::createUuid();
        operation.title = "Inspect Cluster Health";
        operation.target = OperationTarget::namespaceOf(cluster, "prod", "kube-system");
        operation.environment = {cluster, "prod", EnvironmentRiskTier::production};
        Operation copy = operation;
        // Rebuilding the id from its text gives an equal value made elsewhere. Both sides use seed
        // 7, since hashes compare only under one seed.
        copy.id = QUuid(operation.id.toString());
        QCOMPARE(qHash(copy, 7), qHash(operation, 7));

        // Each change must set a value the record does not already hold, or the hashes would match
        // and the check would fail.
        const std::function<void(Operation &)> operationChanges[] = {
            [](Operation &o) { o.summary = "other"; },
            [](Operation &o) { o.verb = OperationVerb::timeline; },
            [](Operation &o) { o.domain = OperationDomain::routine; },
            [](Operation &o) { o.iconName = "stethoscope"; },
            [](Operation &o) { o.target.namespace_ = "default"; },
            [](Operation &o) { o.requiresElevatedAuth = true; },
            [](Operation &o) { o.environment.riskTier = EnvironmentRiskTier::staging; },
            [](Operation &o) { o.isPreview = true; },
        };
        for (const auto &change : operationChanges) {
            Operation changed = operation;
            change(changed);
            QVERIFY(qHash(changed, 7) != qHash(operation, 7));
        }

        // The one warning makes the change to 0 a real one. findingsCount stays 3 then, so
        // warningFindings itself must alter the hash.
        const OperationRun run = runOf(Result::succeeded, 0, 1, 2, 3.0);
        const std::function<void(OperationRun &)> runChanges[] = {
            [](OperationRun &r) { r.finishedAt.reset(); },
            [](OperationRun &r) { r.result = Result::partial; },
            [](OperationRun &r) { r.actor = "bob"; },
            [](OperationRun &r) { r.warningFindings = 0; },
            [](OperationRun &r) { r.checks.clear(); },
        };
        for (const auto &change : runChanges) {
            OperationRun changed = run;
            change(changed);
            QVERIFY(qHash(changed, 7) != qHash(run, 7));
        }

        OperationFinding finding{QUuid::createUuid(), OperationFinding::Severity::warning, "api-7f9", "shop", "restarts",
                                 t0, {}, {}};
        OperationFinding noNamespace = finding;
        noNamespace.namespace_.reset();
        QVERIFY(qHash(noNamespace, 7) != qHash(finding, 7));

        // idle is listed twice and must count once, so four entries leave three; the summaries
        // below likewise go from three to two.
        const QSet<OperationRunStatus> statuses{OperationRunStatus::idle(),
                                                OperationRunStatus::running(run.operationID, t0),
                                                OperationRunStatus::settled(run.operationID, run),
                                                OperationRunStatus::idle()};
        QCOMPARE(statuses.size(), 3);
        const QSet<OperationSummary> summaries{{2, 1, run}, {2, 1, std::nullopt}, {2, 1, run}};
        QCOMPARE(summaries.size(), 2);
    }
};

OBRE_TEST(OperationRecordsTest)
#include "OperationRecordsTest.moc"
