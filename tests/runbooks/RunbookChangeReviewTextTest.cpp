/*
 * Holds the change review's wording to literal strings, so a changed separator, plural or space
 * makes a row fail. Slots ending in _data fill a table, and the slot of the same name then runs
 * once for each row, fetching the columns by name and type. The other slots check one call after
 * another, and estimateAndNotice changes a single RunbookBlastRadius between its checks, so the
 * order of its lines matters.
 */
#include "TestRegistry.h"

#include "runbooks/review/RunbookChangeReviewText.h"

#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;
namespace T = obre::RunbookChangeReviewText;

// The texts the change review derives from a change: commands, durations, the environment
// breakdown and the estimate line.
using Breakdown = QMap<EnvironmentID, qint64>;

// Q_OBJECT in a .cpp file needs the .moc include at the end: without it the meta-object through
// which Qt Test finds the private slots is not linked in.
class RunbookChangeReviewTextTest : public QObject {
    Q_OBJECT

private slots:
    void commandText_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("shown");
        // A first line starting with #! is dropped, and so is one final line feed. Blanks before
        // #! make the line ordinary text, and a second #! line stays.
        QTest::newRow("interpreter, command") << u"#!/bin/bash\nsystemctl restart nginx\n"_s << u"systemctl restart nginx"_s;
        QTest::newRow("interpreter only") << u"#!/bin/sh"_s << QString();
        QTest::newRow("interpreter and feed") << u"#!/bin/sh\n"_s << QString();
        QTest::newRow("two final feeds keep one") << u"uptime\n\n"_s << u"uptime\n"_s;
        QTest::newRow("blanks before #!") << u"  #!/bin/sh\nls\n"_s << u"  #!/bin/sh\nls"_s;
        QTest::newRow("second interpreter line stays") << u"#!/bin/sh\n#!/bin/bash\nls"_s << u"#!/bin/bash\nls"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void commandText()
    {
        QFETCH(QString, script);
        QFETCH(QString, shown);
        QCOMPARE(T::commandText(script), shown);
    }

    void formatDurationMs_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // The unit is chosen from the milliseconds before rounding, so 59999 is still in seconds
        // and shows as 60.0s. From 60000 on, whole minutes and seconds are shown: 125500 is 2m
        // 5.5s and loses the half second. Hours are not formed.
        QTest::newRow("negative") << qint64(-5) << u"-5ms"_s;
        QTest::newRow("zero") << qint64(0) << u"0ms"_s;
        QTest::newRow("999") << qint64(999) << u"999ms"_s;
        QTest::newRow("1000") << qint64(1000) << u"1.0s"_s;
        QTest::newRow("59999 rounds up") << qint64(59999) << u"60.0s"_s;
        QTest::newRow("60000") << qint64(60000) << u"1m"_s;
        QTest::newRow("125500") << qint64(125500) << u"2m 5s"_s;
        QTest::newRow("an hour") << qint64(3600000) << u"60m"_s;
    }
    void formatDurationMs()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(T::formatDurationMs(ms), text);
    }

    void environmentBreakdownText_data()
    {
        QTest::addColumn<Breakdown>("breakdown");
        QTest::addColumn<qint64>("unenvironed");
        QTest::addColumn<QString>("text");
        using E = EnvironmentID;
        // The map iterates in key order, but the text runs prod, staging, dev, then unenv. Zero
        // counts are left out, here staging.
        QTest::newRow("prod first, no empty staging")
            << QMap<E, qint64>{{E::dev, 3}, {E::prod, 1}, {E::staging, 0}} << qint64(2) << u"1 prod · 3 dev · 2 unenv"_s;
        QTest::newRow("all three") << QMap<E, qint64>{{E::dev, 1}, {E::prod, 2}, {E::staging, 4}} << qint64(1)
                                   << u"2 prod · 4 staging · 1 dev · 1 unenv"_s;
        QTest::newRow("unenvironed only") << QMap<E, qint64>{} << qint64(1) << u"1 unenv"_s;
        QTest::newRow("nothing") << QMap<E, qint64>{} << qint64(0) << QString();
    }
    void environmentBreakdownText()
    {
        QFETCH(Breakdown, breakdown);
        QFETCH(qint64, unenvironed);
        QFETCH(QString, text);
        RunbookBlastRadius radius;
        radius.environmentBreakdown = breakdown;
        radius.unenvironedTargetCount = unenvironed;
        QCOMPARE(T::environmentBreakdownText(radius), text);
    }

    void estimateAndNotice()
    {
        RunbookBlastRadius radius;
        QCOMPARE(T::estimatedDurationText(radius), u"unknown (no prior runs)"_s);
        QCOMPARE(T::approvalNoticeText(radius), QString());
        radius.estimatedDurationMs = 125500;
        radius.durationConfidence = RunbookBlastRadius::DurationConfidence::medium;
        radius.priorSuccessfulRuns = 3;
        QCOMPARE(T::estimatedDurationText(radius), u"~2m 5s  · medium confidence · 3 prior runs"_s);
        radius.priorSuccessfulRuns = 1;
        QVERIFY(T::estimatedDurationText(radius).endsWith(u"· 1 prior run"_s));
        // Given as prod, staging, dev, the names come out alphabetically, unlike in the breakdown.
        radius.requiresApprovalFor = {EnvironmentID::prod, EnvironmentID::staging, EnvironmentID::dev};
        QCOMPARE(T::approvalNoticeText(radius), u"Approval required for dev, prod, staging"_s);
        QCOMPARE(T::runtimesText({RunbookRuntime::python, RunbookRuntime::bash}), u"bash, python"_s);
        QCOMPARE(T::runtimesText({}), QString());
    }

    void namesAndCounts()
    {
        QCOMPARE(T::stepFileName(RunbookPipelineStep::make(u"collect"_s, RunbookRuntime::python, {})), u"collect.py"_s);
        // An empty step name falls back to "step"; the runtime decides the extension.
        QCOMPARE(T::stepFileName(RunbookPipelineStep::make({}, RunbookRuntime::helm, {})), u"step.yaml"_s);
        QCOMPARE(T::stepFileName(RunbookPipelineStep::make(u"x"_s, RunbookRuntime::local, {})), u"x.sh"_s);
        QCOMPARE(T::countText(1, u"target"_s), u"1 target"_s);
        QCOMPARE(T::countText(0, u"step"_s), u"0 steps"_s);
        // A count of 1 leaves the label bare; 3 adds both the plural S and the number.
        QCOMPARE(T::listLabel(u"TARGET"_s, 1), u"TARGET"_s);
        QCOMPARE(T::listLabel(u"STEP"_s, 3), u"STEPS · 3"_s);
    }
};

OBRE_TEST(RunbookChangeReviewTextTest)
#include "RunbookChangeReviewTextTest.moc"
