// What the runbooks sidebar and bottom panel show of runs: the runs list's rows (live and
// saved, merged), its texts, the saved records it reads, which run the output follows, the
// badges of runs in flight and the panel's tabs.
#include "AppStateHarness.h"
#include "RunbookTestSupport.h"
#include "TestRegistry.h"

#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/workbench/RunStatusStyle.h"
#include "runbooks/workbench/RunbookBottomTabs.h"
#include "runbooks/workbench/RunbookOutputFollow.h"
#include "runbooks/workbench/RunbookRunRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// Fixed start from which the tests count their offsets. It is in UTC and independent of the clock,
// so orders and durations come out the same on each run.
const QDateTime t0 = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

std::shared_ptr<RunbookExecutionState> liveRun(const QUuid &projectId, const QDateTime &startedAt,
                                               const QString &name = QStringLiteral("Restart web"))
{
    return std::make_shared<RunbookExecutionState>(QUuid::createUuid(), projectId, name, startedAt);
}

// Creates or overwrites the file and returns true once all bytes are written. A failed open ends
// the expression before write(); empty input gives 0 == 0 and so counts as success, which the
// empty.json case relies on.
bool putRecordFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

LiveRuns liveMap(const QList<std::shared_ptr<RunbookExecutionState>> &runs)
{
    LiveRuns map;
    for (const auto &run : runs)
        map.insert(run->executionId, run);
    return map;
}

// A finished run as a record would hold it: ended 75 s after its start, one target without step
// results, and as many steps in the pipeline snapshot as asked for. The id is new on each call, so
// two records count as different runs unless a test copies an id.
RunbookExecution record(const QUuid &projectId, const QDateTime &startedAt, int steps = 2)
{
    RunbookExecution e;
    e.id = QUuid::createUuid();
    e.projectId = projectId;
    e.projectName = QStringLiteral("Restart web");
    e.startedAt = startedAt;
    e.endedAt = startedAt.addSecs(75);
    e.status = RunbookRunStatus::completed;
    for (int i = 0; i < steps; ++i)
        e.pipelineSnapshot.steps << RunbookPipelineStep::make(QStringLiteral("s%1").arg(i), RunbookRuntime::bash,
                                                              QStringLiteral("true"));
    RunbookTargetResult target;
    target.targetId = QUuid::createUuid();
    target.targetName = QStringLiteral("web-1");
    target.startedAt = startedAt;
    e.targetResults << target;
    return e;
}

// Leaves the line's id as the type sets it. A test that wants to recognise a line later has to
// keep the returned object, as outputTargetsAndNewestLine() does with "late".
RunbookStreamLine streamLine(const QString &text, const QDateTime &at)
{
    RunbookStreamLine line;
    line.line = text;
    line.timestamp = at;
    return line;
}

} // namespace

class RunbookRunRowsTest : public QObject {
    Q_OBJECT
private slots:
    // Every view of a run draws a status from this one table; warning and waiting share the
    // amber, and a cancelled run is drawn in the muted text colour.
    void statusStyles_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("colour");
        QTest::newRow("running") << int(RunbookRunStatus::running) << "Running" << "arrow.clockwise" << "#64B5F6";
        QTest::newRow("completed") << int(RunbookRunStatus::completed) << "Completed" << "checkmark.circle.fill" << "#4ADE80";
        QTest::newRow("warning") << int(RunbookRunStatus::warning) << "Warning" << "exclamationmark.triangle.fill"
                                 << "#F59E0B";
        QTest::newRow("failed") << int(RunbookRunStatus::failed) << "Failed" << "xmark.circle.fill" << "#F87171";
        QTest::newRow("cancelled") << int(RunbookRunStatus::cancelled) << "Cancelled" << "minus.circle.fill" << "#6E6E6E";
        QTest::newRow("waiting") << int(RunbookRunStatus::waitingForUser) << "Waiting for input" << "hand.raised.fill"
                                 << "#F59E0B";
    }
    void statusStyles()
    {
        QFETCH(int, status);
        QFETCH(QString, label);
        QFETCH(QString, symbol);
        QFETCH(QString, colour);
        const RunStatusStyle style = RunStatusStyle::of(RunbookRunStatus(status));
        QCOMPARE(style.label, label);
        QCOMPARE(style.symbol, symbol);
        QCOMPARE(style.colorHex, colour);
    }

    void durationAndCountTexts_data()
    {
        // One pair of numbers feeds three functions, which is why values chosen for the duration
        // also turn up as 59999 targets or 60000 lines.
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<QString>("duration"); // a ms after the start
        QTest::addColumn<QString>("counts");   // a targets, b steps
        QTest::addColumn<QString>("output");   // a lines, b targets
        QTest::newRow("zero") << 0LL << 0LL << "0s" << "0 targets · 0 steps" << "0 lines · 0 targets";
        QTest::newRow("one") << 1LL << 1LL << "0s" << "1 target · 1 step" << "1 lines · 1 target";
        // 59999 ms hold 59 whole seconds; the 999 ms left are dropped, where rounding would give a
        // full minute.
        QTest::newRow("fraction truncated") << 59999LL << 2LL << "59s" << "59999 targets · 2 steps"
                                            << "59999 lines · 2 targets";
        QTest::newRow("one minute") << 60000LL << 1LL << "1m 0s" << "60000 targets · 1 step" << "60000 lines · 1 target";
        // 3725000 ms are 3725 s, that is 62 × 60 + 5. Minutes run on past 60 with no hour part.
        QTest::newRow("no hours") << 3725000LL << 3LL << "62m 5s" << "3725000 targets · 3 steps"
                                  << "3725000 lines · 3 targets";
        // An end before the start, as after a clock change, gives a negative text instead of being
        // clamped to 0s; counts below zero take the plural.
        QTest::newRow("ended before start") << -5000LL << 0LL << "-5s" << "-5000 targets · 0 steps"
                                            << "-5000 lines · 0 targets";
    }
    void durationAndCountTexts()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(QString, duration);
        QFETCH(QString, counts);
        QFETCH(QString, output);
        QCOMPARE(runDurationText(t0, t0.addMSecs(a)), duration);
        QCOMPARE(runCountsText(a, b), counts);
        QCOMPARE(outputCountsText(a, b), output);
    }

    void relativeTimes_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("just now") << 20LL << "now";
        QTest::newRow("a minute") << 61LL << "1 minute ago";
        QTest::newRow("minutes") << 5 * 60LL << "5 minutes ago";
        QTest::newRow("hours") << 3 * 3600LL << "3 hours ago";
        QTest::newRow("yesterday") << 86400LL << "yesterday";
        QTest::newRow("days") << 3 * 86400LL << "3 days ago";
        // Cut down to whole units: 15 days are two weeks and a day, and the 800 days further down
        // are two years and 70 days.
        QTest::newRow("weeks") << 15 * 86400LL << "2 weeks ago";
        // Counted back from 20 March 2026, 30 days reach 18 February and 60 days reach 19 January:
        // just over one and two calendar months.
        QTest::newRow("a month") << 30 * 86400LL << "1 month ago";
        QTest::newRow("months") << 60 * 86400LL << "2 months ago";
        QTest::newRow("years") << 800 * 86400LL << "2 years ago";
        QTest::newRow("tomorrow") << -86400LL << "tomorrow";
        QTest::newRow("future") << -2 * 3600LL << "in 2 hours";
    }
    void relativeTimes()
    {
        QFETCH(qint64, secondsAgo);
        // Noon keeps the one-day rows clear of midnight: 24 hours either way still land on the
        // neighbouring day, even if the local clock shifts by an hour in between.
        const QDateTime now = QDateTime(QDate(2026, 3, 20), QTime(12, 0), Qt::LocalTime);
        QFETCH(QString, text);
        QCOMPARE(relativeTimeText(now.addSecs(-secondsAgo), now), text);
    }

    // The records folder holds good, bad, upper-case and foreign files: only this project's
    // readable ".json"/".JSON" records are listed, and a missing folder lists nothing.
    void savedRecordsAreReadFromTheFolder()
    {
        QTemporaryDir dir;
        const QUuid projectId = QUuid::createUuid();
        const QString folder = dir.filePath(QStringLiteral("executions"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/nested")));
        const RunbookExecution good = record(projectId, t0);
        const RunbookExecution upper = record(projectId, t0.addSecs(10), 3);
        const RunbookExecution foreign = record(QUuid::createUuid(), t0);
        // This record and the two after it carry the project's own id and are valid, so what keeps
        // them out of the list is the file name or the folder they lie in. The foreign record is
        // the reverse: a good name with another project's id.
        const RunbookExecution hidden = record(projectId, t0);
        const RunbookExecution nested = record(projectId, t0);
        const RunbookExecution noSuffix = record(projectId, t0);
        QVERIFY(putRecordFile(folder + QStringLiteral("/good.json"), good.encode()));
        QVERIFY(putRecordFile(folder + QStringLiteral("/UPPER.JSON"), upper.encode()));
        QVERIFY(putRecordFile(folder + QStringLiteral("/foreign.json"), foreign.encode()));
        QVERIFY(putRecordFile(folder + QStringLiteral("/.hidden.json"), hidden.encode()));
        QVERIFY(putRecordFile(folder + QStringLiteral("/nested/deep.json"), nested.encode()));
        QVERIFY(putRecordFile(folder + QStringLiteral("/record.txt"), noSuffix.encode()));
        QVERIFY(putRecordFile(folder + QStringLiteral("/bad.json"), "{\"id\": 12"));
        QVERIFY(putRecordFile(folder + QStringLiteral("/empty.json"), QByteArray()));

        QList<RunbookRunRow> rows = loadSavedRunRows(folder, projectId);
        // The order of reading a folder is not relied on. Sorting by start puts "good" (t0) at
        // index 0 and "upper" (t0 + 10 s) at index 1 for the checks below.
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.startedAt < b.startedAt; });
        QCOMPARE(rows.size(), 2);
        // Compares whole rows, so the loader must arrive at the same values, path included, as a
        // row built directly from the record.
        QCOMPARE(rows[0], RunbookRunRow::saved(good, folder + QStringLiteral("/good.json")));
        QCOMPARE(rows[0].targetCount, 1);
        QCOMPARE(rows[0].stepCount, 2);
        QCOMPARE(rows[0].endedAt, t0.addSecs(75));
        QVERIFY(!rows[0].isLive);
        QCOMPARE(rows[1].id, upper.id);
        QCOMPARE(rows[1].stepCount, 3);

        QVERIFY(loadSavedRunRows(dir.filePath(QStringLiteral("missing")), projectId).isEmpty());
    }

    // Live runs of the project first (newest first, even above a later saved run), then the
    // saved runs not already listed; other projects' runs never.
    void liveRowsComeFirstAndOnce()
    {
        const QUuid projectId = QUuid::createUuid();
        auto older = liveRun(projectId, t0);
        auto newer = liveRun(projectId, t0.addSecs(30));
        auto foreign = liveRun(QUuid::createUuid(), t0.addSecs(60));
        newer->setStepCount(4);
        // A live run counts the steps its targets report, not the pipeline's own count.
        newer->beginTarget(QUuid::createUuid(), QStringLiteral("web-1"), 9);
        newer->beginTarget(QUuid::createUuid(), QStringLiteral("web-2"), 9);

        RunbookExecution alsoLive = record(projectId, t0);
        // Makes this the saved copy of a run that is still live. Unlike the live one it has an
        // end, a target and two steps, which the checks on rows[1] use to see which version was
        // kept.
        alsoLive.id = older->executionId;
        const RunbookExecution laterSaved = record(projectId, t0.addSecs(3600));
        const RunbookExecution earlierSaved = record(projectId, t0.addSecs(-3600));
        // Handed over earliest first, the reverse of the expected order, so newest-first has to
        // come from mergeRunRows() itself.
        const QList<RunbookRunRow> saved{RunbookRunRow::saved(earlierSaved, {}), RunbookRunRow::saved(alsoLive, {}),
                                         RunbookRunRow::saved(laterSaved, {})};

        const QList<RunbookRunRow> rows = mergeRunRows(liveMap({older, newer, foreign}), projectId, saved);
        QList<QUuid> ids;
        for (const auto &row : rows)
            ids << row.id;
        // Starts relative to t0: newer +30 s, older 0, then the saved ones at +3600 s and -3600 s.
        // The foreign run at +60 s is left out although it is the newest live one.
        QCOMPARE(ids, (QList<QUuid>{newer->executionId, older->executionId, laterSaved.id, earlierSaved.id}));
        QVERIFY(rows[0].isLive && rows[1].isLive && !rows[2].isLive);
        QCOMPARE(rows[1].endedAt, std::nullopt);
        QCOMPARE(rows[0].targetCount, 2);
        // Two targets of 9 steps each show 9, neither the sum 18 nor the 4 set above.
        QCOMPARE(rows[0].stepCount, 9);
        // No target has begun in the older run, so its counts are zero; the saved copy would have
        // given 1 target and 2 steps.
        QCOMPARE(runCountsText(rows[1].targetCount, rows[1].stepCount), QStringLiteral("0 targets · 0 steps"));
    }

    // The output follows the open project's newest run, else the newest run of any project,
    // and keeps the last one it followed once no run is left.
    void outputFollowsTheOpenProject()
    {
        const QUuid mine = QUuid::createUuid();
        const QUuid other = QUuid::createUuid();
        auto first = liveRun(mine, t0);
        auto second = liveRun(mine, t0.addSecs(5));
        auto foreign = liveRun(other, t0.addSecs(60), QStringLiteral("Other"));

        RunbookOutputFollow follow;
        QCOMPARE(follow.shown(liveMap({}), mine), nullptr);
        QCOMPARE(follow.shown(liveMap({foreign}), mine), foreign); // the open project has none
        QCOMPARE(follow.shown(liveMap({foreign}), std::nullopt), foreign);
        // second (t0 + 5 s) beats first within the open project; foreign is newer still but
        // belongs to another project.
        QCOMPARE(follow.shown(liveMap({first, second, foreign}), mine), second);
        // Remembers the run that shown() picks for the same arguments, here second. It is the
        // fallback for an empty map and does not hide a live run, as the next checks trace.
        follow.pin(liveMap({first, second, foreign}), mine);
        QCOMPARE(follow.shown(liveMap({foreign}), mine), foreign); // any run in memory is followed
        QCOMPARE(follow.shown(liveMap({}), other), second);        // ended, still shown
        QCOMPARE(follow.shown(liveMap({}), std::nullopt), second);
        follow.pin(liveMap({foreign}), mine);
        QCOMPARE(follow.shown(liveMap({}), mine), foreign);
    }

    void outputTargetsAndNewestLine()
    {
        auto run = liveRun(QUuid::createUuid(), t0);
        const QUuid web2 = QUuid::createUuid(), web1 = QUuid::createUuid(), db1 = QUuid::createUuid();
        // Begun in an order that differs from the sorted one. The expected order is
        // case-sensitive: 'W' sorts before 'd' and 'w', so "Web-1" comes first.
        run->beginTarget(web2, QStringLiteral("web-2"), 1);
        run->beginTarget(web1, QStringLiteral("Web-1"), 1);
        run->beginTarget(db1, QStringLiteral("db-1"), 1);
        QStringList names;
        for (const auto &[id, target] : sortedOutputTargets(*run))
            names << target.targetName;
        QCOMPARE(names, (QStringList{QStringLiteral("Web-1"), QStringLiteral("db-1"), QStringLiteral("web-2")}));

        QCOMPARE(newestOutputLineId(*run), std::nullopt);
        const RunbookStreamLine late = streamLine(QStringLiteral("late"), t0.addSecs(10));
        run->appendLine(web1, late);
        // Appended last but stamped 5 s before "late", so the newest line has to be found by
        // timestamp and not by position.
        run->appendLine(db1, streamLine(QStringLiteral("earlier"), t0.addSecs(5)));
        QCOMPARE(newestOutputLineId(*run), late.id);
        // This id belongs to no target that was begun; the line is counted all the same, which
        // makes 3.
        run->appendLine(QUuid::createUuid(), streamLine(QStringLiteral("no target"), t0.addSecs(1)));
        QCOMPARE(outputLineCount(*run), 3);
    }

    void bottomTabs_data()
    {
        QTest::addColumn<QList<SessionType>>("selected");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<qint64>("sshBadge");
        QTest::addColumn<qint64>("rdpBadge");
        const QStringList base{"Problems", "Output", "Terminal", "Audit", "Timeline", "Runs", "Pipeline"};
        QTest::newRow("nothing selected") << QList<SessionType>{} << base << 0LL << 0LL;
        // Telnet shares the SSH tab, so the two sessions make a badge of 2.
        QTest::newRow("ssh and telnet")
            << QList<SessionType>{SessionType::ssh, SessionType::telnet}
            << QStringList{"Problems", "Output", "Terminal", "SSH", "Audit", "Timeline", "Runs", "Pipeline"} << 2LL
            << 0LL;
        QTest::newRow("local and web count for nothing")
            << QList<SessionType>{SessionType::local, SessionType::web} << base << 0LL << 0LL;
        // RDP is listed first in the selection, yet the SSH tab comes first: the strip has an
        // order of its own.
        QTest::newRow("rdp after ssh")
            << QList<SessionType>{SessionType::rdp, SessionType::ssh}
            << QStringList{"Problems", "Output", "Terminal", "SSH", "RDP", "Audit", "Timeline", "Runs", "Pipeline"}
            << 1LL << 1LL;
    }
    void bottomTabs()
    {
        QFETCH(QList<SessionType>, selected);
        RunbookWorkspaceState workspace;
        QList<Session> sessions;
        // Selected in each data row, even in the one named "nothing selected". None of the three
        // matches a session in the list, so they must add neither a tab nor a badge.
        QSet<TargetIdent> targets{TargetIdent::cluster(QUuid::createUuid()), TargetIdent::operatorLocal(),
                                  TargetIdent::session(QUuid::createUuid())}; // the last one's session is gone
        for (SessionType type : selected) {
            Session s;
            s.type = type;
            sessions << s;
            targets << TargetIdent::session(s.id);
        }
        workspace.setSelectedTargets(targets);
        QFETCH(QStringList, tabs);
        QFETCH(qint64, sshBadge);
        QFETCH(qint64, rdpBadge);
        const RunbookBottomTabs strip = RunbookBottomTabs::of(workspace, sessions);
        QStringList titles;
        for (auto tab : strip.visible())
            titles << RunbookBottomTabs::title(tab);
        QCOMPARE(titles, tabs);
        using Tab = RunbookWorkspaceState::BottomTab;
        QCOMPARE(strip.badge(Tab::ssh, 0, 0), sshBadge);
        QCOMPARE(strip.badge(Tab::rdp, 0, 0), rdpBadge);
        // The first number passed in belongs to Problems and the second to Timeline: 3 and 2 come
        // back unchanged, while the quiet tabs below stay at 0 despite them.
        QCOMPARE(strip.badge(Tab::problems, 3, 2), 3);
        QCOMPARE(strip.badge(Tab::timeline, 3, 2), 2);
        for (Tab quiet : {Tab::output, Tab::terminal, Tab::audit, Tab::runs, Tab::diagram})
            QCOMPARE(strip.badge(quiet, 3, 2), 0);
    }
};

OBRE_TEST(RunbookRunRowsTest)
#include "RunbookRunRowsTest.moc"
