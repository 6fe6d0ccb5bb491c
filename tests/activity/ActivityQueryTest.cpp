/*
 * Runs the activity query over small known event sets and compares the order, day groups, counts
 * and texts it yields with values worked out by hand. The two filter sets are joined into one
 * filter, the query runs it over a source, and the resulting entries are turned back into events
 * through that same source. The clock is passed in and stands at 10:00 on Wednesday 4 March 2026,
 * so ages given in minutes fix which day an event falls on. Most cases use an in-memory event
 * list; one writes a log file and reads it through an index. The remaining tests check column
 * widths, card and row texts, and sparkline geometry without a query.
 */
#include "ActivityFixture.h"
#include "TestRegistry.h"
#include "activity/ActivitySource.h"
#include "activity/ui/LogColumns.h"
#include "activity/ui/Sparkline.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <unistd.h>

using namespace obre;
using obre::test::fixedClock;
using obre::test::fixtureEvent;

namespace {

// Lists the action names in result order, so an expected list checks both which events were kept
// and how they were sorted. The entries are resolved through the source, so it must be the one the
// query ran on.
QStringList actions(const ActivityQueryResult &r, const ActivitySource &source)
{
    QStringList out;
    for (const ActivityEntry &e : r.ordered)
        out << source.event(e)->action;
    return out;
}

// Joining and querying get the same clock, so the time range's cutoff and the day boundaries are
// measured from one moment. Left at its defaults, the view filter lets all six events through,
// newest first.
ActivityQueryResult query(const ActivitySource &source, const ActivityViewFilters &view,
                          const ActivityExternalFilters &external = {},
                          ActivitySortColumn column = ActivitySortColumn::date, bool newestFirst = true)
{
    return runActivityQuery(source, ActivityFilter::join(view, external, fixedClock()), column, newestFirst,
                            fixedClock());
}

} // namespace

// The query of the activity list over a fixed set of events with a fixed clock and locale.
class ActivityQueryTest : public QObject {
    Q_OBJECT

    // Newest first, as the audit log keeps them: around last midnight, then earlier days.
    QList<AuditEvent> events{
        fixtureEvent(5, AuditCategory::splitView, AuditResult::success, "split_opened", "alice", std::nullopt,
                     "Split view opened"),
        fixtureEvent(60, AuditCategory::healthCheck, AuditResult::failure, "check_failed", "Bob", "web-1",
                     "Disk check failed"),
        fixtureEvent(599, AuditCategory::security, AuditResult::denied, "prod_denied", "alice", "db-1",
                     "PROD access denied"),                                      // 00:01 today
        fixtureEvent(601, AuditCategory::tunnel, AuditResult::cancelled, "tunnel_stopped", "bob", "fwd-a", "stopped"),
        fixtureEvent(7 * 24 * 60, AuditCategory::runbook, AuditResult::started, "run_started", "carol", "Deploy"),
        fixtureEvent(7 * 24 * 60 + 1, AuditCategory::runbook, AuditResult::success, "run_finished", "carol",
                     "Deploy"),
    };

private slots:
    // Qt Test calls the slot ending in _data first, then runs the slot of the same name without
    // the suffix once per row. Column names and types here must match the QFETCH lines there.
    void joinsTheSidebarAndTheFilterBar_data()
    {
        QTest::addColumn<ActivityViewFilters>("view");
        QTest::addColumn<ActivityExternalFilters>("external");
        QTest::addColumn<QStringList>("expected");
        // Today starts at midnight: the event 599 minutes old (00:01) stays and the one 601
        // minutes old (23:59) goes. That second one lies within the week, so it would appear if
        // the bar's range won.
        QTest::newRow("sidebar today wins over the bar's week")
            << ActivityViewFilters{{}, {}, {}, {}, ActivityTimeRange::week}
            << ActivityExternalFilters{{}, {}, ActivityTimeRange::today}
            << QStringList{"split_opened", "check_failed", "prod_denied"};
        // The two categories are not intersected, which would leave nothing; the bar's tunnel
        // replaces the sidebar's security.
        QTest::newRow("the bar's category wins over the sidebar's")
            << ActivityViewFilters{{}, AuditCategory::tunnel, {}, {}, ActivityTimeRange::all}
            << ActivityExternalFilters{AuditCategory::security, {}, ActivityTimeRange::all}
            << QStringList{"tunnel_stopped"};
        QTest::newRow("the sidebar's category once the bar has none")
            << ActivityViewFilters{} << ActivityExternalFilters{AuditCategory::security, {}, ActivityTimeRange::all}
            << QStringList{"prod_denied"};
        // The cutoff is 25 February at 10:00 and is inclusive: run_started lies exactly on it and
        // stays, while run_finished, one minute older, drops out.
        QTest::newRow("a week back, to the second")
            << ActivityViewFilters{{}, {}, {}, {}, ActivityTimeRange::week} << ActivityExternalFilters{}
            << QStringList{"split_opened", "check_failed", "prod_denied", "tunnel_stopped", "run_started"};
        // Both conditions must hold. Only check_failed is a failure, and its severity is info.
        QTest::newRow("severity and result")
            << ActivityViewFilters{{}, {}, AuditSeverity::info, AuditResult::failure, ActivityTimeRange::all}
            << ActivityExternalFilters{} << QStringList{"check_failed"};
        // The search text is not trimmed. Trimmed to nothing it would filter nothing, and all six
        // events would come back.
        QTest::newRow("one space keeps only texts with a space")
            << ActivityViewFilters{QStringLiteral(" "), {}, {}, {}, ActivityTimeRange::all}
            << ActivityExternalFilters{}
            << QStringList{"split_opened", "check_failed", "prod_denied"};
        // Only the action prod_denied contains this text; the message "PROD access denied" has a
        // space where the underscore is.
        QTest::newRow("capitals find lower case")
            << ActivityViewFilters{QStringLiteral("PROD_DEN"), {}, {}, {}, ActivityTimeRange::all}
            << ActivityExternalFilters{} << QStringList{"prod_denied"};
        // Neither the action, message, target nor user of check_failed contains "health", so the
        // match can come only from the name of its category.
        QTest::newRow("a category's display name")
            << ActivityViewFilters{QStringLiteral("health"), {}, {}, {}, ActivityTimeRange::all}
            << ActivityExternalFilters{} << QStringList{"check_failed"};
        QTest::newRow("not its raw value")
            << ActivityViewFilters{QStringLiteral("healthcheck"), {}, {}, {}, ActivityTimeRange::all}
            << ActivityExternalFilters{} << QStringList{};
        QTest::newRow("target and user are searched")
            << ActivityViewFilters{QStringLiteral("carol"), {}, {}, {}, ActivityTimeRange::all}
            << ActivityExternalFilters{} << QStringList{"run_started", "run_finished"};
    }

    void joinsTheSidebarAndTheFilterBar()
    {
        QFETCH(ActivityViewFilters, view);
        QFETCH(ActivityExternalFilters, external);
        QFETCH(QStringList, expected);
        // Without a file index the source serves the events of the list it is given.
        const ActivitySource source(nullptr, events);
        QCOMPARE(actions(query(source, view, external), source), expected);
    }

    // A letter with its accent composed and the same letter followed by a combining accent are
    // one text to the search, whichever form is typed.
    void searchTakesCanonicalFormsAlike()
    {
        // The first form is one code point, U+00E9; the second is a plain e followed by U+0301.
        // They look the same but differ in length, so a plain comparison of code units would tell
        // them apart.
        const QString composed = QStringLiteral("Caf\u00E9");
        const QString decomposed = QStringLiteral("Cafe\u0301");
        // The third event has no accent at all and must stay out: the search unites the two
        // spellings of a letter but does not ignore accents.
        const QList<AuditEvent> cafes{
            fixtureEvent(5, AuditCategory::tunnel, AuditResult::success, "composed", "alice", std::nullopt,
                         composed + QStringLiteral(" tunnel up")),
            fixtureEvent(6, AuditCategory::tunnel, AuditResult::success, "decomposed", "alice", std::nullopt,
                         decomposed + QStringLiteral(" tunnel up")),
            fixtureEvent(7, AuditCategory::tunnel, AuditResult::success, "plain", "alice", std::nullopt,
                         QStringLiteral("Cafe tunnel up")),
        };
        const ActivitySource source(nullptr, cafes);
        // Typing in capitals checks case folding together with normalisation, as both have to work
        // on the same text for either form to find both events.
        for (const QString &typed : {composed, decomposed})
            QCOMPARE(actions(query(source, {typed.toUpper(), {}, {}, {}, ActivityTimeRange::all}), source),
                     (QStringList{"composed", "decomposed"}));
    }

    void monthGoesBackOneCalendarMonth()
    {
        // February has no 31st, so one month back from 31 March lands on its last day, the 28th in
        // 2026. Stepping back 30 days would give 1 March instead.
        const ActivityClock clock{QDateTime(QDate(2026, 3, 31), QTime(10, 0)), fixedClock().locale};
        const ActivityFilter f = ActivityFilter::join({{}, {}, {}, {}, ActivityTimeRange::month}, {}, clock);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(*f.fromSecs), QDateTime(QDate(2026, 2, 28), QTime(10, 0)));
    }

    // The clocks in Berlin went forward on 29 March 2026: a week back from 1 April at 10:00 is
    // 25 March at 10:00, one hour more than 168 hours.
    void weekGoesBackSevenCalendarDaysAcrossAClockChange()
    {
        const QTimeZone berlin("Europe/Berlin");
        // A system without time zone data fails here at once, rather than later in a comparison of
        // meaningless times.
        QVERIFY(berlin.isValid());
        const ActivityClock clock{QDateTime(QDate(2026, 4, 1), QTime(10, 0), berlin), fixedClock().locale};
        const ActivityFilter f = ActivityFilter::join({{}, {}, {}, {}, ActivityTimeRange::week}, {}, clock);
        // 25 March at 10:00 is 09:00 UTC and 1 April at 10:00 is 08:00 UTC. Subtracting a fixed
        // 168 hours would give 08:00 UTC on 25 March, which is 09:00 in Berlin.
        QCOMPARE(*f.fromSecs, QDateTime(QDate(2026, 3, 25), QTime(10, 0), berlin).toSecsSinceEpoch());
    }

    // A line narrower than the stored widths need takes the width from the target and user first,
    // never from the subject below its minimum, and never pushes a column under 60 points.
    void narrowLinesKeepTheSubjectReadable()
    {
        // The stored widths start at 160, 90, 240 and 120, together 610. Fitting returns a layout
        // and leaves these stored values alone, so the calls below do not affect each other.
        const LogColumnWidths widths;
        // The expected numbers are in the order date, status, target, user.
        const auto same = [](LogColumnLayout a, std::array<int, 4> b) {
            return a.date == b[0] && a.status == b[1] && a.target == b[2] && a.user == b[3];
        };
        QVERIFY(same(widths.fitted(1400), {160, 90, 240, 120}));
        // The columns take 610, which leaves 398 for the line's fixed parts and the subject at its
        // minimum. Each point below 1008 must come out of a column.
        QVERIFY(same(widths.fitted(1008), {160, 90, 240, 120})); // just room for the subject
        QVERIFY(same(widths.fitted(908), {160, 90, 140, 120})); // the target gives way first
        // The line is 258 short of 1008: the target gives 160 and the user 40, both stopping at
        // 80, then the date gives 50 and the status 8.
        QVERIFY(same(widths.fitted(750), {110, 82, 80, 80}));
        // Here even the smallest columns do not fit; they stop at 60 rather than shrink with the
        // line.
        QVERIFY(same(widths.fitted(200), {60, 60, 60, 60}));
        // Steps through line widths from the narrowest supported one to beyond 1008, so each stage
        // of the shrinking is passed. The 200 above lies below this range, where the subject's
        // minimum cannot be kept.
        for (int line = LogColumnWidths::minLineWidth; line <= 1100; line += 7) {
            const LogColumnLayout fit = widths.fitted(line);
            // The layout has no width for the subject; it gets whatever the fixed parts and the
            // four columns leave.
            const int subject = line - LogColumnWidths::lineChrome - (fit.date + fit.status + fit.target + fit.user);
            QVERIFY2(subject >= LogColumnWidths::minSubjectWidth, qPrintable(QString::number(line)));
            QVERIFY(std::min({fit.date, fit.status, fit.target, fit.user}) >= LogColumnWidths::minColumnWidth);
        }
    }

    // A handle's new width is held to 60 ... 480 points; the other widths stay as they were.
    void resizedWidthsStayWithinTheirBounds_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("kept");
        QTest::newRow("below the minimum") << 12 << 60;
        QTest::newRow("the minimum") << 60 << 60;
        QTest::newRow("between") << 333 << 333;
        QTest::newRow("the maximum") << 480 << 480;
        // One point past the limit separates clamping from refusing: a refused width would leave
        // the target at its starting 240.
        QTest::newRow("above the maximum") << 481 << 480;
        QTest::newRow("far above") << 2000 << 480;
    }
    void resizedWidthsStayWithinTheirBounds()
    {
        QFETCH(int, asked);
        QFETCH(int, kept);
        LogColumnWidths widths;
        QSignalSpy changed(&widths, &LogColumnWidths::changed);
        // The field itself is passed to say which column changes; the clamped value is written
        // back into it.
        widths.set(widths.target, asked);
        QCOMPARE(widths.target, kept);
        // One signal per call, also when the width was clamped. No row ends at the starting 240,
        // so the width really changes in each of them.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(widths.date, 160);
        QCOMPARE(widths.status, 90);
        QCOMPARE(widths.user, 120);
    }

    // Sorting and day grouping act together: the events are sorted first, then each day is pulled
    // together at the place of its first event. An expected list can therefore differ from a plain
    // sort by the column.
    void sortsStablyByEachColumn_data()
    {
        QTest::addColumn<ActivitySortColumn>("column");
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<QStringList>("expected");
        // Each day's events gather where the day's first event falls, in the sorted order.
        QTest::newRow("status ascending") << ActivitySortColumn::status << false
                                          << QStringList{"tunnel_stopped", "prod_denied", "check_failed",
                                                         "split_opened", "run_started", "run_finished"};
        QTest::newRow("target ascending: none first")
            << ActivitySortColumn::target << false
            << QStringList{"split_opened", "prod_denied", "check_failed", "run_started", "run_finished",
                           "tunnel_stopped"};
        // Carol's two events tie and keep log order, so descending does not reverse equal names.
        // Bob then brings in all of today, before yesterday's bob. With case respected, bob would
        // rank above Bob and yesterday would come before today.
        QTest::newRow("user descending, case ignored, log order kept")
            << ActivitySortColumn::user << true
            << QStringList{"run_started", "run_finished", "check_failed", "split_opened", "prod_denied",
                           "tunnel_stopped"};
        // Here the whole log order is reversed, inside the days as well as between them.
        QTest::newRow("date ascending") << ActivitySortColumn::date << false
                                        << QStringList{"run_finished", "run_started", "tunnel_stopped",
                                                       "prod_denied", "check_failed", "split_opened"};
    }

    void sortsStablyByEachColumn()
    {
        QFETCH(ActivitySortColumn, column);
        QFETCH(bool, newestFirst);
        QFETCH(QStringList, expected);
        const ActivitySource source(nullptr, events);
        QCOMPARE(actions(query(source, {}, {}, column, newestFirst), source), expected);
    }

    // Over the log file the sort reads each event's field in place: escaped and non-ASCII names,
    // a details entry of the same name and a line written with spaces sort as their events do.
    void fileSortReadsTheFieldItself_data()
    {
        QTest::addColumn<ActivitySortColumn>("column");
        QTest::addColumn<QStringList>("expected");
        // The missing target sorts first and the quotation mark before letters. "étage" stands
        // before "mmm", where its raw code point would put it after "zzz".
        QTest::newRow("target") << ActivitySortColumn::target
                                << QStringList{"no_target", "quoted", "accented", "shadowed", "spaced"};
        // Éve falls between dave and frank, so the accented capital is sorted as an e.
        QTest::newRow("user") << ActivitySortColumn::user
                              << QStringList{"spaced", "quoted", "accented", "no_target", "shadowed"};
    }

    void fileSortReadsTheFieldItself()
    {
        QFETCH(ActivitySortColumn, column);
        QFETCH(QStringList, expected);
        // Newest first as recorded; the file holds them oldest first.
        AuditEvent quoted = fixtureEvent(1, AuditCategory::session, AuditResult::success, "quoted", "dave", u"\"a\" host"_qs);
        AuditEvent accented = fixtureEvent(2, AuditCategory::session, AuditResult::success, "accented", "\u00c9ve", u"\u00e9tage"_qs);
        AuditEvent shadowed = fixtureEvent(3, AuditCategory::session, AuditResult::success, "shadowed", "zed", u"mmm"_qs);
        // These keys carry the same names as the event's own fields. A reader that took the first
        // matching key in the line, at whatever depth, could pick up "aaa" and move the event
        // ahead of étage or anna.
        shadowed.details = {{u"targetName"_qs, u"aaa"_qs}, {u"macUsername"_qs, u"aaa"_qs}};
        AuditEvent noTarget = fixtureEvent(4, AuditCategory::session, AuditResult::success, "no_target", "frank");
        QTemporaryDir dir;
        QFile file(dir.filePath(u"audit.log.jsonl"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const AuditEvent &event : {noTarget, shadowed, accented, quoted})
            file.write(event.toJsonLine() + '\n');
        AuditEvent spaced = fixtureEvent(0, AuditCategory::session, AuditResult::success, "spaced", "anna", u"zzz"_qs);
        QByteArray loose = spaced.toJsonLine();
        // Loosens the raw text: spaces around the colon before each string value and after commas
        // that precede a key. The JSON means the same but no longer has the compact byte pattern
        // the other lines have.
        loose.replace("\":\"", "\" : \"").replace(",\"", ", \"");
        loose = "  " + loose;
        file.write(loose + '\n');
        // Closing flushes the buffered lines, so the size taken from the reopened file covers all
        // five.
        file.close();
        // Confirms the loosened line is still a readable event, so a wrong order below points to
        // the sort and not to broken input.
        QVERIFY(AuditEvent::fromJsonLine(loose));
        QFile reopened(file.fileName());
        QVERIFY(reopened.open(QIODevice::ReadOnly));
        // The QFile closes its own descriptor when it goes out of scope; dup gives the index a
        // separate one that this does not close.
        const auto index = AuditLogFileIndex::build(dup(reopened.handle()), reopened.size());
        QVERIFY(index);
        // The loosely written line must be indexed too. The casts give QCOMPARE the same type on
        // both sides.
        QCOMPARE(qsizetype(index->entries().size()), qsizetype(5));
        const ActivitySource source(index, {});
        // The five events are minutes apart on one day, so day grouping cannot disturb the order
        // and the list shows the sort alone. The last argument, false, makes it ascending.
        QCOMPARE(actions(query(source, {QString(), {}, {}, {}, ActivityTimeRange::all}, {}, column, false), source),
                 expected);
    }

    void groupsByDayAroundMidnight()
    {
        const ActivitySource source(nullptr, events);
        ActivityQueryResult r = query(source, {});
        QStringList titles;
        QList<qsizetype> counts;
        for (const ActivityDayGroup &g : r.groups) {
            titles << g.title;
            counts << g.count;
        }
        QCOMPARE(titles, (QStringList{"Today", "Yesterday", "Wednesday, Feb 25"}));
        QCOMPARE(counts, (QList<qsizetype>{3, 1, 2}));
        // Newest first, a group carries the time of its newest event, the first one it shows.
        QCOMPARE(r.groups[0].dateSecs, events[0].timestamp.toSecsSinceEpoch());

        // Ascending: the oldest day first, each dated by its earliest event.
        r = query(source, {}, {}, ActivitySortColumn::date, false);
        QCOMPARE(r.groups.first().title, QStringLiteral("Wednesday, Feb 25"));
        QCOMPARE(r.groups.first().dateSecs, events[5].timestamp.toSecsSinceEpoch());
        // Today is now the last group and is dated by prod_denied at 00:01, its earliest event.
        QCOMPARE(r.groups.last().dateSecs, events[2].timestamp.toSecsSinceEpoch());
        QCOMPARE(DayTitles::fullDate(r.groups.last().dateSecs, fixedClock().locale),
                 QStringLiteral("Wednesday, Mar 4, 2026"));

        // Sorted by user, a day's events still gather in one group.
        r = query(source, {}, {}, ActivitySortColumn::user, true);
        // By user alone the order would be carol, Bob today, bob yesterday, alice today. Starting
        // a group at each change of day would split today in two and make four groups.
        QCOMPARE(r.groups.size(), 3);
        QCOMPARE(r.groups[0].title, QStringLiteral("Wednesday, Feb 25")); // carol first
    }

    void countsCoverEveryEventWhateverTheFilters()
    {
        const ActivitySource source(nullptr, events);
        const ActivityQueryResult r =
            query(source, {QStringLiteral("nothing matches this"), {}, {}, {}, ActivityTimeRange::all});
        // The search empties the list while the counts below stay full, as they are taken over the
        // whole log and not over the filtered result.
        QVERIFY(r.ordered.empty());
        QCOMPARE(r.counts.total, 6);
        QCOMPARE(r.counts.today, 3);
        QCOMPARE(r.counts.yesterday, 1);
        // Only the failed check counts; the denied access is not a failure.
        QCOMPARE(r.counts.failures, 1);
        QCOMPARE(r.counts.of(AuditCategory::runbook), 2);
        // The event 5 minutes old is in the current hour, the one 60 minutes old in the one before.
        QCOMPARE(r.counts.sparklines[0][11], 1);
        QCOMPARE(r.counts.sparklines[0][10], 1);
        QCOMPARE(r.counts.sparklines[2][10], 1);
    }

    // The texts are computed while the rows are built, so functions with different arguments can
    // share one string comparison.
    void cardTextsAndAges_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        QTest::newRow("+50%") << trendText(6, 4, false) << "+50% vs yesterday";
        QTest::newRow("-25%") << trendText(3, 4, false) << "-25% vs yesterday";
        // (13 - 8) / 8 is 62.5 %, rounded to 63.
        QTest::newRow("halves away from zero") << trendText(13, 8, false) << "+63% vs yesterday";
        // (3 - 8) / 8 is -62.5 %. Rounding halves upward would give -62.
        QTest::newRow("negative half") << trendText(3, 8, false) << "-63% vs yesterday";
        // With nothing yesterday there is no percentage to divide out, so words take its place.
        QTest::newRow("new today") << trendText(5, 0, false) << "New today";
        QTest::newRow("no changes") << trendText(0, 0, false) << "No changes";
        // The last argument switches to a plain tally, and the second number plays no part in the
        // text.
        QTest::newRow("tally") << trendText(1000, 0, true) << "1000 events tracked";
        QTest::newRow("no tally") << trendText(0, 0, true) << "No events tracked";
        QTest::newRow("colour up") << trendColorHex(6, 4, false) << "#4ADE80";
        QTest::newRow("colour down") << trendColorHex(0, 5, false) << "#F87171";
        QTest::newRow("colour new") << trendColorHex(5, 0, false) << "#A0A0A0";
        const auto age = [](double eventSecs, double nowSecs) {
            return relativeAgeText(qint64(eventSecs * 1000), qint64(nowSecs * 1000));
        };
        QTest::newRow("1 sec") << age(0, 1) << "1 sec ago";
        QTest::newRow("0 secs") << age(0, 0) << "0 secs ago";
        // Units are cut off, not rounded: 119 seconds is still 1 minute, and 86399 seconds below
        // is still 23 hours.
        QTest::newRow("1 min") << age(0, 119) << "1 min ago";
        QTest::newRow("59 mins") << age(0, 3599) << "59 mins ago";
        QTest::newRow("23h") << age(0, 86399) << "23h ago";
        QTest::newRow("1d") << age(0, 86400) << "1d ago";
        QTest::newRow("future") << age(5, 0) << "-5 secs ago";
        // The age is measured to the millisecond, then its fraction dropped: a second boundary
        // between the two times does not make a second.
        QTest::newRow("across a second boundary") << age(10.9, 11.1) << "0 secs ago";
        QTest::newRow("59.9 s is still seconds") << age(100.05, 159.95) << "59 secs ago";
        // The difference is -4.8 seconds and dropping the fraction gives -4; rounding down would
        // give -5.
        QTest::newRow("future, toward zero") << age(15.5, 10.7) << "-4 secs ago";
        QTest::newRow("time to the second")
            << detailsTimeText(QDateTime(QDate(2026, 3, 4), QTime(21, 5, 7)), fixedClock().locale)
            << "Mar 4, 2026 at 9:05:07 PM";
        QTest::newRow("one event") << eventCountText(1) << "1 event";
        QTest::newRow("events") << eventCountText(12) << "12 events";
    }

    void cardTextsAndAges()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    void rowTexts()
    {
        AuditEvent e = fixtureEvent(1, AuditCategory::splitView, AuditResult::cancelled, "split_closed");
        e.message = QStringLiteral("Closed");
        QCOMPARE(eventSummary(e), QString::fromUtf8("[Split View] split_closed · Closed · Cancelled"));
        // The duration is preferred over the commit when both are present.
        e.details = {{"commit", "abc"}, {"duration", "3s"}};
        QCOMPARE(detailHint(e), std::optional<QString>("3s"));
        // Keys are matched by exact case: "Duration" is not recognised, so the address is used. On
        // its own, below, it gives no hint at all.
        e.details = {{"ip", "10.0.0.1"}, {"Duration", "x"}};
        QCOMPARE(detailHint(e), std::optional<QString>("IP 10.0.0.1"));
        e.details = {{"Duration", "x"}};
        QCOMPARE(detailHint(e), std::nullopt);

        // Copied as JSON: the indented object and nothing after its closing brace, its slashes
        // escaped as the exports write them.
        e.message = QStringLiteral("GET /api/v1/pods");
        const QString json = eventJson(e);
        QVERIFY2(json.endsWith(u'}'), qPrintable(json.right(8)));
        QVERIFY2(json.contains(QStringLiteral("\"GET \\/api\\/v1\\/pods\"")), qPrintable(json));
        QVERIFY(!json.contains(QStringLiteral("GET /api")));
        // Parsed back, the text equals the event's own object, so the indentation and escaped
        // slashes change only its appearance.
        QCOMPARE(QJsonDocument::fromJson(json.toUtf8()).object(), e.toJson());
    }

    void sparklinePoints()
    {
        // The prefix is needed because this slot has the same name and would hide the function.
        // The points span 60 across and 18 down with y growing downward: the largest value, 4,
        // sits at 0, and 2 halfway at 9.
        QCOMPARE(obre::sparklinePoints({0, 2, 4}), (QList<QPointF>{{0, 18}, {30, 9}, {60, 0}}));
        QCOMPARE(obre::sparklinePoints({1, 1}), (QList<QPointF>{{0, 0}, {60, 0}}));
        // A single zero has neither a step between points nor a maximum to divide by; it sits at
        // the left end of the baseline.
        QCOMPARE(obre::sparklinePoints({0}), (QList<QPointF>{{0, 18}}));
        QVERIFY(obre::sparklinePoints({}).isEmpty());
    }

    void vocabularies()
    {
        QCOMPARE(activitySortColumnFromRaw("status"), ActivitySortColumn::status);
        // Raw names are matched by exact case, and an unknown one gives no value instead of a
        // default column.
        QCOMPARE(activitySortColumnFromRaw("Status"), std::nullopt);
        QCOMPARE(toRaw(ActivityTimeRange::week), QStringLiteral("week"));
        QCOMPARE(resultLabel(AuditResult::failure), QStringLiteral("Failed"));
    }
};

// The class is declared in a .cpp, so the .moc included after it supplies the meta-object code
// through which Qt Test finds the slots.
OBRE_TEST(ActivityQueryTest)
#include "ActivityQueryTest.moc"
