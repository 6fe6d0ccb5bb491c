#include "TestRegistry.h"

#include "runbooks/execution/RunbookExecutionState.h"

#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

RunbookStreamLine lineOf(RunbookStreamLine::Stream stream, const QString &text)
{
    RunbookStreamLine line;
    line.stepId = QUuid::createUuid();
    line.stream = stream;
    line.line = text;
    return line;
}

} // namespace

// The live state of a run as the views read it: per-target entries and bounded line lists.
class RunbookExecutionStateTest : public QObject {
    Q_OBJECT

private slots:
    void targetsAndLines()
    {
        using S = RunbookStreamLine::Stream;
        RunbookExecutionState state(QUuid::createUuid(), QUuid::createUuid(), u"Patch"_s, QDateTime::currentDateTimeUtc());
        const QUuid web = QUuid::createUuid();
        const QUuid stray = QUuid::createUuid();

        state.beginTarget(web, u"web"_s, 3);
        for (int i = 1; i <= 201; ++i)
            state.appendLine(web, lineOf(S::stdOut, QString::number(i)));
        QCOMPARE(state.streamingLines().value(web).size(), 200);
        QCOMPARE(state.streamingLines().value(web).first().line, u"2"_s);
        QCOMPARE(state.streamingLines().value(web).last().line, u"201"_s);

        const QUuid step = QUuid::createUuid();
        state.stepHandled(web, step);
        state.stepHandled(stray, step); // no entry: nothing
        QCOMPARE(state.perTargetState().value(web),
                 (RunbookTargetLiveState{u"web"_s, RunbookRunStatus::running, step, 1, 3}));
        QVERIFY(!state.perTargetState().contains(stray));

        // Only output ends a wait for input; the executor's own echo does not.
        state.waitingForInput(web);
        state.appendLine(web, lineOf(S::echo, u"▶ waiting"_s));
        QCOMPARE(state.perTargetState().value(web).status, RunbookRunStatus::waitingForUser);
        state.appendLine(web, lineOf(S::stdErr, u"Sorry"_s));
        QCOMPARE(state.perTargetState().value(web).status, RunbookRunStatus::running);

        // A line for a target without an entry is still kept.
        state.appendLine(stray, lineOf(S::stdOut, u"early"_s));
        QCOMPARE(state.streamingLines().value(stray).size(), 1);

        // Beginning again empties the lines and resets the counters.
        state.beginTarget(web, u"web"_s, 3);
        QVERIFY(state.streamingLines().value(web).isEmpty());
        QCOMPARE(state.perTargetState().value(web).completedStepCount, 0);
        state.endTarget(web, RunbookRunStatus::failed);
        QCOMPARE(state.perTargetState().value(web).status, RunbookRunStatus::failed);
    }

    // A late answer to an older request never takes down a newer one.
    void confirmationIsClearedOnlyByItsOwnId()
    {
        RunbookExecutionState state(QUuid::createUuid(), QUuid::createUuid(), u"Patch"_s, QDateTime::currentDateTimeUtc());
        RunbookConfirmationRequest older{QUuid::createUuid(), QUuid::createUuid(), u"a"_s, u"t"_s, u"m"_s, {}};
        RunbookConfirmationRequest newer = older;
        newer.id = QUuid::createUuid();
        state.ask(older);
        state.ask(newer);
        state.clearConfirmation(older.id);
        QCOMPARE(state.pendingConfirmation(), std::optional(newer));
        state.clearConfirmation(newer.id);
        QVERIFY(!state.pendingConfirmation());
    }
};

OBRE_TEST(RunbookExecutionStateTest)
#include "RunbookExecutionStateTest.moc"
