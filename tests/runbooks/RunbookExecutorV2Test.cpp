/*
 * Plays whole runbook runs against fake drivers and compares the record, the live state and the
 * reported audit events, then feeds the audit builders by hand. start() launches the executor as a
 * coroutine; FakeDriver and FakeSession file a FakeRun per request in the shared FakeRuns, and the
 * test ends it through its emitter. Progress lands in m_state, audit inputs in m_audit, and the
 * finished record in m_result, whose presence means the run is over. The executor reads an end
 * through the event loop, so a test has to spin the loop before checking effects. cleanup()
 * cancels and drains what is still running.
 */
#include "RunbookTestSupport.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/execution/RunbookAudit.h"
#include "runbooks/execution/RunbookChange.h"
#include "runbooks/execution/RunbookExecutorV2.h"

#include <QCoro/QCoroTimer>

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

// QTest data columns store their values by Qt metatype, and these two types are used as columns
// below. The macro specialises a Qt template, so it has to stand at global scope, ahead of the
// anonymous namespace, with qualified names.
Q_DECLARE_METATYPE(obre::RunbookCondition)
Q_DECLARE_METATYPE(obre::RunbookRunPolicy)

namespace {

// One run handed to the fake driver, ended by the test (or at once by its behaviour).
struct FakeRun {
    // The request as the driver received it, kept by value, so script text, variables and secrets
    // can still be checked after the run has ended.
    RunbookDriverRequest request;
    // The way back into the executor: events and the end both go through it. A run counts as open
    // until its emitter is finished, no matter whether exit() or the handle's cancel() finished
    // it.
    std::shared_ptr<RunbookDriverEmitter> emitter;
    // Set by FakeHandle::cancel() alone. It tells a run the executor stopped from one that ended
    // with an exit code, as both leave the emitter finished.
    bool cancelled = false;

    // The bytes go out as one event, so chunk borders are the test's choice: two calls make two
    // chunks, which can split a line, a secret or a UTF-8 character.
    void out(const QByteArray &bytes) { emitter->emitEvent(RunbookDriverEvent::stdOut(bytes)); }
    void err(const QByteArray &bytes) { emitter->emitEvent(RunbookDriverEvent::stdErr(bytes)); }
    // Ends the run with a code and no reported failure, which leaves the verdict to the executor.
    // Tests that need a driver failure call the emitter's finish() themselves.
    void exit(qint32 code) { emitter->finish(code, std::nullopt); }
};

// Shared by the test, the drivers the registry's factory makes and their sessions. The test never
// holds a driver itself, so this is where it sees what they were asked and tells them how to act.
struct FakeRuns {
    // Runs in the order the driver was asked, which need not be the order of the targets. Steps
    // sent on a session go to the list of sent runs instead.
    QList<std::shared_ptr<FakeRun>> started;
    // With a session: what was sent on it, and whether ahead of the steps before it ending.
    bool sessions = false;
    // Session runs in sending order, each with the ahead flag the executor passed: true when the
    // step went out before the end of the one before it was known.
    QList<std::pair<std::shared_ptr<FakeRun>, bool>> sent;
    // Correlation ids the session will disown. A test inserts the id before it ends that run, so
    // the answer is ready when the executor asks.
    QSet<QUuid> neverBegan;
    // Called for every run as it starts; nothing: the run waits for the test.
    std::function<void(FakeRun &)> behaviour;
    // What validation refuses with, and the requests it was shown.
    std::optional<RunbookDriverError> refusal;
    // An empty list after a run is evidence too: it shows the step ended before the driver was
    // asked, for example because its secrets could not be fetched.
    QList<RunbookDriverRequest> validated;

    // Counts the driver runs not yet finished, which is how tests check the width of a window.
    // With three started and one exited it gives 2; runs sent on a session are not counted.
    qsizetype open() const
    {
        // A cancelled run drops out of the count like an exited one, because both finish the
        // emitter.
        return std::count_if(started.cbegin(), started.cend(), [](const auto &r) { return !r->emitter->isFinished(); });
    }
};

// The executor's hold on a fake run. It shares the FakeRun with the test, so a cancel from the
// executor shows up there.
class FakeHandle final : public RunbookDriverRun {
public:
    // Holds the run the driver has just filed, not a copy, so its cancelled flag is the one the
    // test reads.
    explicit FakeHandle(std::shared_ptr<FakeRun> run)
        : m_run(std::move(run))
    {
    }
    // Ends the run within the call, with a cancelled failure and no exit code, so no test has to
    // finish a cancelled run by hand.
    void cancel() override
    {
        // The flag is set before finish(), so whatever the end sets off already finds the run
        // marked as cancelled.
        m_run->cancelled = true;
        m_run->emitter->finish(std::nullopt, RunbookDriverFailure::cancelled());
    }

private:
    // Shared ownership keeps the run alive for as long as the executor holds the handle, even
    // after the next init() has replaced FakeRuns.
    std::shared_ptr<FakeRun> m_run;
};

// Keeps no state of its own beyond the pointer to FakeRuns. The factory in init() makes a new
// driver on each call, and all of them report to the same place.
class FakeDriver final : public RunbookRuntimeDriver {
public:
    explicit FakeDriver(std::shared_ptr<FakeRuns> runs)
        : m_runs(std::move(runs))
    {
    }
    // Records the request, then gives the refusal the test set; without one the request passes.
    // Being const does not prevent the recording, since only the pointer is const here and not
    // what it points to.
    std::optional<RunbookDriverError> validate(const RunbookDriverRequest &request) const override
    {
        m_runs->validated << request;
        return m_runs->refusal;
    }
    // Files the run before it emits or ends anything, so the test finds it in the started list
    // whatever happens next. With a behaviour set, the run may be finished before this returns,
    // and the sink is then called while the caller is still inside run().
    std::shared_ptr<RunbookDriverRun> run(const RunbookDriverRequest &request, RunbookDriverSink sink) override
    {
        // Naming only the first two fields leaves the cancelled flag at its default. The sink
        // moves into the emitter, which is the one object that reports for this run.
        auto run = std::make_shared<FakeRun>(FakeRun{request, std::make_shared<RunbookDriverEmitter>(std::move(sink))});
        m_runs->started << run;
        // Makes "fake" the first echo line of a driver run. Tests that compare the published lines
        // count on it; runs on a session emit no such event.
        run->emitter->emitEvent(RunbookDriverEvent::command(QStringLiteral("fake")));
        if (m_runs->behaviour)
            m_runs->behaviour(*run);
        // The handle is returned even when the behaviour has already ended the run.
        return std::make_shared<FakeHandle>(run);
    }

    // Only declared here, because its body builds a FakeSession and needs that type complete.
    std::shared_ptr<RunbookDriverSession> openSession(const RunbookDriverRequest &) override;

private:
    std::shared_ptr<FakeRuns> m_runs;
};

// Ignores the behaviour callback and emits no command event: a step sent here stays open until the
// test ends it or the executor cancels it. That lets a test see exactly how far ahead the executor
// sends.
class FakeSession final : public RunbookDriverSession {
public:
    explicit FakeSession(std::shared_ptr<FakeRuns> runs)
        : m_runs(std::move(runs))
    {
    }
    // Takes every request, so a step that is held back is held by the executor's own rules and not
    // by the session.
    bool accepts(const RunbookDriverRequest &) const override { return true; }
    // Files the run together with the ahead flag and returns at once; the test reads both to check
    // which steps waited for a decision.
    std::shared_ptr<RunbookDriverRun> send(const RunbookDriverRequest &request, bool ahead,
                                           RunbookDriverSink sink) override
    {
        auto run = std::make_shared<FakeRun>(FakeRun{request, std::make_shared<RunbookDriverEmitter>(std::move(sink))});
        m_runs->sent << std::pair{run, ahead};
        return std::make_shared<FakeHandle>(run);
    }
    // Answers by the request's correlation id, which differs from attempt to attempt, rather than
    // by step id.
    bool neverBegan(const QUuid &correlationId) const override { return m_runs->neverBegan.contains(correlationId); }

private:
    std::shared_ptr<FakeRuns> m_runs;
};

// Without sessions the answer is null, and the executor then calls run() for every step.
std::shared_ptr<RunbookDriverSession> FakeDriver::openSession(const RunbookDriverRequest &)
{
    return m_runs->sessions ? std::make_shared<FakeSession>(m_runs) : nullptr;
}

// Hands out the same secrets whatever credentials are asked for, so a test need not give its steps
// matching references.
class FixedResolver final : public RunbookSecretResolver {
public:
    explicit FixedResolver(RunbookSecrets secrets)
        : m_secrets(std::move(secrets))
    {
    }
    QCoro::Task<std::expected<RunbookSecrets, RunbookSecretFailure>> resolve(QList<Credential>,
                                                                             std::function<bool()>) override
    {
        // Nothing is awaited here, so the returned task is already complete and the secrets arrive
        // without another pass of the event loop.
        co_return m_secrets;
    }

private:
    RunbookSecrets m_secrets;
};

// Waits for the run to be cancelled, then fails as a vault does whose request was dropped:
// with an error of its own, not the cancellation.
class StalledResolver final : public RunbookSecretResolver {
public:
    // Turns true as the fetch begins, so a test can wait for it and be sure that its cancel falls
    // into the middle of the fetch.
    bool asked = false;
    bool failAtOnce = false; // without waiting for the cancel
    // Asks every 20 ms whether the run was cancelled. It has to co_await its pause: a blocking
    // sleep would hold up the event loop, and with it the test that is to call cancel().
    QCoro::Task<std::expected<RunbookSecrets, RunbookSecretFailure>> resolve(QList<Credential>,
                                                                             std::function<bool()> cancelled) override
    {
        asked = true;
        // With failAtOnce set the loop is not entered, so the error comes back without any cancel.
        while (!failAtOnce && !cancelled())
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        // Both ways out give the same error, so only the executor's own knowledge of the cancel
        // can turn it into a cancelled step.
        co_return std::unexpected(RunbookSecretFailure::of(QStringLiteral("request dropped")));
    }
};

// The kind matches the one init() registers the fake driver for. The environment defaults to dev,
// so a destructive step asks for no typed name unless a test passes prod. Each call makes a new
// id, and results are looked up by that id.
RunbookResolvedTarget localTarget(const QString &name, EnvironmentID environment = EnvironmentID::dev)
{
    RunbookResolvedTarget target;
    target.id = QUuid::createUuid();
    target.displayName = name;
    target.kind = RunbookResolvedTarget::Kind::operatorLocal;
    target.environment = environment;
    return target;
}

// Names count from 1 while the list counts from 0: localTargets(4) gives t1 to t4, with t4 at
// index 3.
QList<RunbookResolvedTarget> localTargets(int count)
{
    QList<RunbookResolvedTarget> targets;
    for (int i = 1; i <= count; ++i)
        targets << localTarget(QStringLiteral("t%1").arg(i));
    return targets;
}

// The default script is valid bash that does nothing, so it passes the lint that runs before
// dispatch. The fake driver never executes it.
RunbookPipelineStep step(const QString &title, const QString &script = QStringLiteral("true"))
{
    RunbookPipelineStep s = RunbookPipelineStep::make(title, RunbookRuntime::bash, script);
    // Retries follow without a pause, which keeps tests that use up every attempt short.
    s.retryBackoffSeconds = 0;
    return s;
}

// A free coroutine that stores the finished record. The request and the state are taken by value
// and so live in the coroutine's frame; the executor and the result slot are references and have
// to outlive it. The slot is filled once run() has completed, so has_value() doubles as the sign
// that the run is over.
QCoro::Task<> collect(RunbookExecutorV2 &executor, RunbookRunRequest request,
                      std::shared_ptr<RunbookExecutionState> state, std::optional<RunbookExecution> &out)
{
    out = co_await executor.run(std::move(request), std::move(state));
}

// An audit log of its own.
struct AuditWorld {
    // Members are built in the order they are declared and destroyed in reverse: the folder comes
    // before the settings file inside it, and the settings before the store that is given them.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.conf"))};
    AuditLogStore store{std::nullopt, defaults};
};

// The start of a run of the runbook "Patch".
AuditEventInput patchRun()
{
    // Sets the ids and the name and leaves the rest unset, so a test can add one field at a time
    // and see what the audit builders put in for those still missing.
    AuditEventInput run;
    run.executionId = QUuid::createUuid();
    run.projectId = QUuid::createUuid();
    run.runbookName = QStringLiteral("Patch");
    return run;
}

} // namespace

// The executor over fake drivers the test ends by hand: scheduling, retries, confirmations,
// outputs, masking, cancel and the audit events it reports.
class RunbookExecutorV2Test : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeRuns> m_runs;
    // The executor is built over this registry. cleanup() drops the executor before the next
    // init() replaces the registry.
    std::unique_ptr<RunbookDriverRegistry> m_drivers;
    // Replaced by every start(), so answers and cancels given afterwards go to the newest run.
    std::unique_ptr<RunbookExecutorV2> m_executor;
    // The live side of a run, shared with the executor. It can still be read once the run has
    // ended, until the next start().
    std::shared_ptr<RunbookExecutionState> m_state;
    // Empty while a run is going. It belongs to the fixture and not to the coroutine, which only
    // holds a reference to it.
    std::optional<RunbookExecution> m_result;
    // The running coroutine, which refers to the executor and to the result slot. That is why
    // cleanup() waits for the end and drops the task before the executor.
    std::optional<QCoro::Task<>> m_task;
    // Inputs in the order the executor reported them, before any builder has shaped them. start()
    // does not clear the list, so two runs in one test add to the same one.
    QList<AuditEventInput> m_audit;
    // Copied into the settings by start(), so a test has to change it before starting the run it
    // is meant for.
    std::chrono::milliseconds m_confirmationLimit = std::chrono::minutes(5);

    // Starts a run and returns without waiting for its end. A test may call it a second time once
    // the first result is in; earlier than that, it would replace the executor beneath a running
    // coroutine. FakeRuns and the audit list carry over from one call to the next.
    void start(const RunbookPipeline &pipeline, const QList<RunbookResolvedTarget> &targets,
               QMap<QString, QString> inputs = {}, std::shared_ptr<RunbookSecretResolver> resolver = nullptr,
               bool dryRun = false)
    {
        // Other settings keep their defaults. The backlog test relies on that when it reads the
        // number of lines per pass from a fresh Settings object.
        RunbookExecutorV2::Settings settings;
        // Takes the place of the audit log, so what the executor reports is checked apart from how
        // the builders write it.
        settings.audit = [this](const AuditEventInput &input) { m_audit << input; };
        settings.confirmationTimeLimit = m_confirmationLimit;
        m_executor = std::make_unique<RunbookExecutorV2>(*m_drivers, settings);
        RunbookProject project{QUuid::createUuid(), makeTestFolder(QStringLiteral("rb-v2")), {}};
        project.metadata.name = QStringLiteral("Patch");
        // Carries the same project id and name as the request. A fresh state for every start means
        // that no lines or statuses are left from a run before it.
        m_state = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), project.id, project.metadata.name,
                                                          QDateTime::currentDateTimeUtc());
        // The trigger is a schedule on purpose of telling it apart: audit details fall back to
        // "manual" when no trigger is given, so a record that lost its trigger would differ.
        RunbookRunRequest request{project, pipeline, targets, std::move(inputs), RunbookInitiator::current(),
                                  std::move(resolver), dryRun, RunbookTrigger::schedule};
        // Has to come before the coroutine starts. A run can finish within that call, and a reset
        // after it would drop the record; without any reset, a second run would seem finished at
        // once.
        m_result.reset();
        // A QCoro task begins at once and runs to its first suspension inside this call, so some
        // of the run's effects may be visible as soon as start() returns.
        m_task.emplace(collect(*m_executor, std::move(request), m_state, m_result));
    }

    // Waits for at least this many driver runs, counted since init(). It says nothing about
    // further ones, so a test of an upper limit adds a short wait and compares the exact size.
    bool waitForRuns(qsizetype count) const
    {
        return QTest::qWaitFor([&] { return m_runs->started.size() >= count; }, runDeadlineMs);
    }
    // Spins the event loop until the record is there, or gives false at the deadline. Tests check
    // the answer with QVERIFY; cleanup() goes on either way.
    bool waitForResult() const
    {
        return QTest::qWaitFor([&] { return m_result.has_value(); }, runDeadlineMs);
    }
    // Picks the inputs with this action word, oldest first, so first() and last() in the tests
    // mean the earliest and the latest report.
    QList<AuditEventInput> audited(const QString &action) const
    {
        QList<AuditEventInput> found;
        for (const AuditEventInput &input : m_audit) {
            if (input.action == action)
                found << input;
        }
        return found;
    }
    // Looks a target up by id, because the records of a parallel run stand in finishing order. The
    // run must have ended and must have included the target. The reference points into m_result,
    // so it is good until the next start().
    const RunbookTargetResult &resultOf(const RunbookResolvedTarget &target) const
    {
        return *std::find_if(m_result->targetResults.cbegin(), m_result->targetResults.cend(),
                             [&](const auto &r) { return r.targetId == target.id; });
    }

private slots:
    // Qt Test calls this before every test function and again before every data row, so counts of
    // runs begin at zero for each row.
    void init()
    {
        m_runs = std::make_shared<FakeRuns>();
        m_drivers = std::make_unique<RunbookDriverRegistry>();
        // The pair of runtime and target kind is the one step() and localTarget() produce. The
        // factory captures the shared pointer by value, so the drivers it makes report to this
        // test's FakeRuns.
        m_drivers->setDriver(RunbookRuntime::bash, RunbookResolvedTarget::Kind::operatorLocal,
                             [runs = m_runs] { return std::make_shared<FakeDriver>(runs); });
        m_audit.clear();
        m_confirmationLimit = std::chrono::minutes(5);
    }

    // Qt Test also calls this when a check has made the test return early, so runs may still be
    // open at this point. The order counts: cancel, let the run end, drop the task, drop the
    // executor.
    void cleanup()
    {
        // Null in tests that start no run, such as those of the audit builders.
        if (m_executor)
            m_executor->cancel();
        // cancel() only asks for the end. The coroutine still has to run on to write the record,
        // which takes passes of the event loop.
        waitForResult();
        // The task goes first, since its coroutine refers to the executor that the next line
        // destroys.
        m_task.reset();
        m_executor.reset();
    }

    // A parallel run keeps at most its window of targets going, and a finished target frees
    // its place at once (no fixed batches); results come in finishing order.
    void parallelRunSlidesItsWindow()
    {
        RunbookPipeline pipeline;
        // Two of the four targets may run at once, so t1 and t2 start and t3 and t4 wait for a
        // place.
        pipeline.runPolicy = RunbookRunPolicy::parallel(2);
        pipeline.steps << step(QStringLiteral("work"));
        const auto targets = localTargets(4);
        start(pipeline, targets);
        QVERIFY(waitForRuns(2));
        // waitForRuns() proves only that two have started. The pause gives a third the chance to
        // appear if the window were not kept.
        QTest::qWait(50);
        QCOMPARE(m_runs->started.size(), 2);
        // t2 ends first and t3 takes its place while t1 is still running; fixed batches would have
        // waited for t1 as well.
        m_runs->started.at(1)->exit(0);
        QVERIFY(waitForRuns(3));
        QCOMPARE(m_runs->open(), 2); // the first still runs beside the third
        // t1 fails, yet t4 still starts: in a parallel run a failed target does not keep the
        // others from their turn.
        m_runs->started.at(0)->exit(1);
        QVERIFY(waitForRuns(4));
        // Index 3 is t4, which is to finish before t3.
        m_runs->started.at(3)->exit(0);
        // Waits until the end of t4 has been recorded before t3 is ended. With both ends waiting
        // to be read together, the finishing order checked below would be left to chance.
        QVERIFY(QTest::qWaitFor([&] { return m_state->perTargetState().value(targets.at(3).id).status
                                             != RunbookRunStatus::running; },
                                runDeadlineMs));
        m_runs->started.at(2)->exit(0);
        QVERIFY(waitForResult());
        QStringList order;
        for (const auto &r : m_result->targetResults)
            order << r.targetName;
        // Finishing order, against the starting order t1, t2, t3, t4.
        QCOMPARE(order, (QStringList{u"t2"_s, u"t1"_s, u"t4"_s, u"t3"_s}));
        // One failed target out of four is enough to make the whole run failed.
        QCOMPARE(m_result->status, RunbookRunStatus::failed);
        QCOMPARE(m_result->triggeredBy, RunbookTrigger::schedule);
        QCOMPARE(m_result->summary, u"4 target(s) — status: failed"_s);
        QCOMPARE(audited(u"runbook_started"_s).first().runPolicy, std::optional(u"parallel(2)"_s));
        QCOMPARE(audited(u"runbook_failed"_s).size(), 1);
        // Run events name no environment (only step events do) and a run that ran carries
        // no error message of its own: its failures are in its steps' events.
        for (const QString &action : {u"runbook_started"_s, u"runbook_failed"_s}) {
            QCOMPARE(audited(action).first().environment, std::nullopt);
            QCOMPARE(audited(action).first().errorMessage, std::nullopt);
        }
        // Each step's end event is named after how it ended.
        QCOMPARE(audited(u"runbook_step_succeeded"_s).size(), 3);
        // Three targets exit with 0 and t1 with 1, which accounts for all four steps.
        QCOMPARE(audited(u"runbook_step_failed"_s).size(), 1);
    }

    // A window below 1 runs one target at a time (and never none), and the strategy text
    // names the window it ran with.
    void windowBelowOneRunsOneAtATime_data()
    {
        QTest::addColumn<RunbookRunPolicy>("policy");
        QTest::addColumn<QString>("strategy");
        QTest::newRow("parallel 0") << RunbookRunPolicy::parallel(0) << u"parallel(1)"_s;
        QTest::newRow("parallel -3") << RunbookRunPolicy::parallel(-3) << u"parallel(1)"_s;
        // Rolling has the same lower limit on its batch as parallel has on its window: 0 becomes
        // 1.
        QTest::newRow("rolling 0") << RunbookRunPolicy::rolling(0, 0, 0) << u"rolling(1)"_s;
    }
    void windowBelowOneRunsOneAtATime()
    {
        QFETCH(RunbookRunPolicy, policy);
        QFETCH(QString, strategy);
        RunbookPipeline pipeline;
        pipeline.runPolicy = policy;
        pipeline.steps << step(QStringLiteral("work"));
        start(pipeline, localTargets(2));
        QVERIFY(waitForRuns(1));
        // Time for a second target to start if the window were read as something wider than one.
        QTest::qWait(50);
        QCOMPARE(m_runs->started.size(), 1);
        m_runs->started.at(0)->exit(0);
        QVERIFY(waitForRuns(2));
        // The second run began only after the first had ended, so one is open although two have
        // started.
        QCOMPARE(m_runs->open(), 1);
        m_runs->started.at(1)->exit(0);
        QVERIFY(waitForResult());
        QCOMPARE(m_result->status, RunbookRunStatus::completed);
        // The record keeps the policy as it was given, for instance parallel(0), while the audit
        // text below names the window used, parallel(1).
        QCOMPARE(m_result->strategy, policy);
        QCOMPARE(audited(u"runbook_started"_s).first().runPolicy, std::optional(strategy));
    }

    // Rolling batches pause between them and stop starting targets once the failure limit
    // is reached; the targets never started are in the record as cancelled.
    void rollingRunPausesAndStopsAfterFailures()
    {
        RunbookPipeline pipeline;
        // Batches of two targets, a pause of one second between batches and a limit of one
        // failure. With five targets t1 and t2 pass, t3 fails beside t4, and t5 is not started.
        pipeline.runPolicy = RunbookRunPolicy::rolling(2, 1, 1);
        pipeline.steps << step(QStringLiteral("work"));
        const auto targets = localTargets(5);
        start(pipeline, targets);
        QVERIFY(waitForRuns(2));
        m_runs->started.at(0)->exit(0);
        m_runs->started.at(1)->exit(0);
        QElapsedTimer sinceBatch;
        // The clock starts before the loop is spun again, so it covers the whole pause that
        // follows the end of the first batch.
        sinceBatch.start();
        QVERIFY(waitForRuns(3));
        // The third run belongs to the second batch, so it may not appear before the pause of 1000
        // ms is over.
        QVERIFY(sinceBatch.elapsed() >= 1000);
        // Waiting for the third run finds the fourth there too, since the two targets of a batch
        // start together.
        QCOMPARE(m_runs->started.size(), 4);
        // One failure reaches the limit. t4 is already running in the same batch and is left to
        // finish by itself.
        m_runs->started.at(2)->exit(2);
        m_runs->started.at(3)->exit(0);
        QVERIFY(waitForResult());
        // The count stays at four once the run is over: t5 was never handed to a driver.
        QCOMPARE(m_runs->started.size(), 4);
        QCOMPARE(m_result->status, RunbookRunStatus::failed);
        // The target still gets an entry in the record, cancelled and without step results, so the
        // list accounts for all five.
        QCOMPARE(resultOf(targets.at(4)).status, RunbookRunStatus::cancelled);
        QVERIFY(resultOf(targets.at(4)).stepResults.isEmpty());
        QCOMPARE(m_result->strategy, RunbookRunPolicy::rolling(2, 1, 1));
        QVERIFY(m_result->summary.contains(u"1 not started"));
    }

    // Only exit codes that speak of a killed or lost process are tried again.
    void retriesOnlyForTransientExitCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("stderr");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("why"); // the end event's error message
        // Three attempts are the first one and the two retries. With nothing on stderr, the error
        // message falls back to the exit code.
        QTest::newRow("124") << 124 << QByteArray() << 3 << u"exit code 124"_s;
        QTest::newRow("137") << 137 << QByteArray() << 3 << u"exit code 137"_s;
        QTest::newRow("143") << 143 << QByteArray() << 3 << u"exit code 143"_s;
        QTest::newRow("255") << 255 << QByteArray() << 3 << u"exit code 255"_s;
        QTest::newRow("1") << 1 << QByteArray() << 1 << u"exit code 1"_s;
        // With something on stderr, that text becomes the error message. The line with the
        // password is replaced as a whole, while the line before it stays readable.
        QTest::newRow("1, said why") << 1 << QByteArray("df: disk full\nPASSWORD=hunter2\n") << 1
                                     << u"df: disk full\n[redacted]"_s;
        // The code 255 alone would be tried again, as the row above shows, but with this text on
        // stderr there is a single attempt.
        QTest::newRow("255 timed out") << 255 << QByteArray("ssh: connect timed out\n") << 1
                                       << u"ssh: connect timed out"_s;
    }
    void retriesOnlyForTransientExitCodes()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, stderr);
        QFETCH(int, attempts);
        QFETCH(QString, why);
        // Every attempt gets the same answer, so no retry succeeds and the number of runs shows
        // exactly how many attempts the executor allowed.
        m_runs->behaviour = [&](FakeRun &run) {
            if (!stderr.isEmpty())
                run.err(stderr);
            run.exit(code);
        };
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("flaky"));
        // Counts the extra attempts, so 2 retries mean at most 3 attempts, the figure the start
        // events carry as their maximum.
        pipeline.steps.first().retries = 2;
        start(pipeline, localTargets(1));
        QVERIFY(waitForResult());
        QCOMPARE(m_runs->started.size(), attempts);
        // The attempts share one step result, which holds the last exit code and the number of
        // retries used: 3 attempts give 2 retries.
        const RunbookStepResultV2 result = m_result->targetResults.first().stepResults.first();
        QCOMPARE(result.retriesUsed, attempts - 1);
        QCOMPARE(result.exitCode, std::optional<qint64>(code));
        const auto startedEvents = audited(u"runbook_step_started"_s);
        // Audit events are reported per attempt, unlike the step result: a step tried three times
        // has three start events and three failed ones.
        QCOMPARE(startedEvents.size(), attempts);
        QCOMPARE(audited(u"runbook_step_failed"_s).size(), attempts);
        QCOMPARE(audited(u"runbook_step_failed"_s).last().errorMessage, std::optional(why));
        QSet<QUuid> correlations;
        for (const auto &e : startedEvents)
            correlations << e.correlationId;
        // A set drops duplicates, so equal sizes prove that each attempt had a correlation id of
        // its own.
        QCOMPARE(correlations.size(), attempts);
        QCOMPARE(startedEvents.last().attempt, std::optional<qint64>(attempts));
        QCOMPARE(startedEvents.last().maxAttempts, std::optional<qint64>(3));
        QCOMPARE(startedEvents.last().environment, std::optional(u"dev"_s));
    }

    // Exit codes judged against the list alone; an empty list accepts none, not even 0.
    void expectedExitCodes_data()
    {
        QTest::addColumn<QList<qint64>>("expected");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("succeeds");
        // The ordinary case, in contrast to the rows further down: 0 passes because it is in the
        // list, not because it is 0.
        QTest::newRow("0 of [0]") << QList<qint64>{0} << 0 << true;
        QTest::newRow("1 of [0,1]") << QList<qint64>{0, 1} << 1 << true;
        QTest::newRow("2 of [0,1]") << QList<qint64>{0, 1} << 2 << false;
        QTest::newRow("0 of []") << QList<qint64>{} << 0 << false;
        QTest::newRow("1 of []") << QList<qint64>{} << 1 << false;
    }
    void expectedExitCodes()
    {
        QFETCH(QList<qint64>, expected);
        QFETCH(int, code);
        QFETCH(bool, succeeds);
        m_runs->behaviour = [&](FakeRun &run) { run.exit(code); };
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("judge"));
        // Replaces whatever list the step was made with, so the row's list is the only thing the
        // code is judged by.
        pipeline.steps.first().expectedExitCodes = expected;
        start(pipeline, localTargets(1));
        QVERIFY(waitForResult());
        QCOMPARE(m_result->targetResults.first().stepResults.first().status,
                 succeeds ? RunbookStepStatus::success : RunbookStepStatus::failed);
    }

    // How the driver's end decides the step: a reported failure first (also over a cancel that
    // came after it), then a cancel, then the exit code. The exit code stays whenever there is
    // one; a failure's own text never reaches the step's stderr.
    void theDriversEndDecides_data()
    {
        using F = RunbookDriverFailure;
        QTest::addColumn<std::optional<qint32>>("exitCode");
        QTest::addColumn<std::optional<F>>("failure");
        QTest::addColumn<bool>("cancelAfter");
        QTest::addColumn<RunbookStepStatus>("status");
        // Typed empty values, so that the rows fill the optional columns with exactly the column's
        // type; QTest insists on a match.
        const std::optional<qint32> none;
        const std::optional<F> ok;
        // An end that says nothing counts as a failure: without a code there is nothing to compare
        // with the expected ones.
        QTest::newRow("neither code nor failure") << none << ok << false << RunbookStepStatus::failed;
        QTest::newRow("launch failed") << none << std::optional(F::launchFailed(u"no bash here"_s)) << false
                                       << RunbookStepStatus::failed;
        // The reported failure decides, yet the 255 still has to appear in the step's result.
        QTest::newRow("connection failed with a code")
            << std::optional<qint32>(255)
            << std::optional(F::connectionFailed(u"refused"_s, ConnectivityFailureCause::unknown)) << false
            << RunbookStepStatus::failed;
        // The code by itself would mean success; the timeout is looked at first and makes the step
        // failed.
        QTest::newRow("expected code, timed out") << std::optional<qint32>(0) << std::optional(F::timedOut()) << false
                                                  << RunbookStepStatus::failed;
        QTest::newRow("unexpected code") << std::optional<qint32>(3) << std::optional(F::unexpectedExitCode(3))
                                         << false << RunbookStepStatus::failed;
        // A failure can itself be the cancellation. The step is then cancelled although the test
        // never calls cancel() on the executor.
        QTest::newRow("cancelled by the driver") << none << std::optional(F::cancelled()) << false
                                                 << RunbookStepStatus::cancelled;
        // The timeout was reported before the cancel, so the step stays failed.
        QTest::newRow("timed out, then cancelled") << none << std::optional(F::timedOut()) << true
                                                   << RunbookStepStatus::failed;
        // Without a failure the cancel outranks the code: even the expected 0 ends as cancelled,
        // and the result still shows that 0.
        QTest::newRow("expected code, then cancelled") << std::optional<qint32>(0) << ok << true
                                                       << RunbookStepStatus::cancelled;
    }
    void theDriversEndDecides()
    {
        QFETCH(std::optional<qint32>, exitCode);
        QFETCH(std::optional<RunbookDriverFailure>, failure);
        QFETCH(bool, cancelAfter);
        QFETCH(RunbookStepStatus, status);
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("ends"));
        start(pipeline, localTargets(1));
        QVERIFY(waitForRuns(1));
        // Both before the executor reads the end: the cancel comes after the driver's verdict.
        m_runs->started.first()->emitter->finish(exitCode, failure);
        // The loop has not been spun since finish(), so the executor finds the end and the cancel
        // together and has to rank them.
        if (cancelAfter)
            m_executor->cancel();
        QVERIFY(waitForResult());
        // None of these ends leads to a second attempt.
        QCOMPARE(m_runs->started.size(), 1);
        const RunbookStepResultV2 result = m_result->targetResults.first().stepResults.first();
        QCOMPARE(result.status, status);
        // The driver reports a 32-bit code and the record keeps a 64-bit one, so the expected
        // value is widened here and an absent code stays absent.
        QCOMPARE(result.exitCode, exitCode ? std::optional<qint64>(*exitCode) : std::nullopt);
        // The fake wrote nothing to stderr, so any text here, such as "no bash here", could have
        // come only from the failure itself.
        QCOMPARE(result.stderrHead, QString());
        QCOMPARE(result.stderrBytes, qint64(0));
    }

    // Each head keeps the beginning of its stream up to its cap, across chunks; the counts and
    // the published lines take all of it.
    void headsKeepTheBeginningUpToTheirCaps_data()
    {
        QTest::addColumn<bool>("isStdout");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<qsizetype>("headBytes");
        // Each line is its number, padded on the left with dots to 99 characters, plus a newline,
        // so 60 lines make 6000 bytes. Distinct lines show whether the beginning was kept, and not
        // some other part.
        QByteArray lines; // 60 numbered lines of 100 bytes
        for (int i = 0; i < 60; ++i)
            lines += QByteArray::number(i).rightJustified(99, '.') + '\n';
        // The cap of 5120 bytes falls into the 52nd line: 51 lines take 5100 bytes, and 20 more
        // still fit.
        QTest::newRow("one stdout chunk of 6000") << true << QList<QByteArray>{lines} << qsizetype(5120);
        // The cap lies in the second chunk, so the head takes all 3000 bytes of the first and 2120
        // of the next.
        QTest::newRow("two stdout chunks of 3000")
            << true << QList<QByteArray>{lines.left(3000), lines.mid(3000)} << qsizetype(5120);
        // Stderr has a lower cap of its own: 2048 of the 5000 bytes are kept, which is 20 lines
        // and 48 bytes.
        QTest::newRow("one stderr chunk of 5000") << false << QList<QByteArray>{lines.left(5000)} << qsizetype(2048);
        // Seven whole lines, well below the cap, are kept as they are.
        QTest::newRow("under the cap") << true << QList<QByteArray>{lines.left(700)} << qsizetype(700);
    }
    void headsKeepTheBeginningUpToTheirCaps()
    {
        QFETCH(bool, isStdout);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(qsizetype, headBytes);
        m_runs->behaviour = [&](FakeRun &run) {
            for (const QByteArray &chunk : chunks)
                isStdout ? run.out(chunk) : run.err(chunk);
            run.exit(0);
        };
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("chatty"));
        start(pipeline, localTargets(1));
        QVERIFY(waitForResult());
        const QByteArray all = chunks.join();
        const RunbookStepResultV2 result = m_result->targetResults.first().stepResults.first();
        // The text is plain ASCII, so a byte is a character and the head can be compared with the
        // raw bytes.
        QCOMPARE((isStdout ? result.stdoutHead : result.stderrHead).toUtf8(), all.left(headBytes));
        QCOMPARE(isStdout ? result.stdoutBytes : result.stderrBytes, qint64(all.size()));
        QStringList published;
        // The echo line "fake" comes from the driver and not from the output, so it is left out of
        // the comparison.
        for (const RunbookStreamLine &line : m_state->streamingLines().first())
            if (line.stream != RunbookStreamLine::Stream::echo)
                published << line.line;
        // At most 60 lines are published, fewer than the 200 the live state keeps, so none has
        // been pushed out. Published lines carry no newline, hence the separators and the last one
        // are put back.
        QCOMPARE(published.join(u'\n') + u'\n', QString::fromUtf8(all));
    }

    // A command is one echo line whatever it holds; a prompt without a snippet only marks the
    // target waiting.
    void commandsAndBarePromptsPublish()
    {
        m_runs->behaviour = [](FakeRun &run) {
            // Two lines in one command. Output would be split at the newline; a command stays
            // together as one echo line.
            run.emitter->emitEvent(RunbookDriverEvent::command(u"set -e\nuptime"_s));
            // Only the kind is set, so there is no prompt text to show. The expected list below
            // has no line for this event.
            run.emitter->emitEvent({RunbookDriverEvent::Kind::waitingForInput, {}, {}, {}, {}});
            run.out("a\n");
            run.exit(0);
        };
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("echo"));
        start(pipeline, localTargets(1));
        QVERIFY(waitForResult());
        QStringList lines;
        for (const RunbookStreamLine &line : m_state->streamingLines().first())
            lines << runbookStreams.toRaw(line.stream) + u':' + line.line;
        // The first echo is the one FakeDriver::run() emits by itself; the other lines come from
        // this test's behaviour.
        QCOMPARE(lines, (QStringList{u"echo:fake"_s, u"echo:set -e\nuptime"_s, u"stdout:a"_s}));
    }

    // A declared output of one step decides a later step's condition and fills its script.
    void outputsFeedLaterSteps()
    {
        m_runs->behaviour = [](FakeRun &run) {
            if (run.request.step.title == u"probe") {
                // The second line is cut in the middle of "green", so the output's value has to be
                // put together across chunks. The value used later is the last line, not
                // "checking".
                run.out("checking\ngre");
                run.out("en\n");
            }
            run.exit(0);
        };
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("probe"))
                       << step(QStringLiteral("on green"), QStringLiteral("echo {{output.color}}"))
                       << step(QStringLiteral("on red"));
        // Compares the stored value of the output with "green", so this step runs and the next
        // one, which asks for "red", is skipped.
        pipeline.steps[1].condition = RunbookCondition{RunbookCondition::Kind::whenOutputEquals, {}, u"color"_s, u"green"_s};
        pipeline.steps[2].condition = RunbookCondition{RunbookCondition::Kind::whenOutputEquals, {}, u"color"_s, u"red"_s};
        RunbookOutput color;
        color.key = QStringLiteral("color");
        // Ties the key to the step whose stdout supplies the value.
        color.producedByStepId = pipeline.steps.first().id;
        pipeline.outputs << color;
        start(pipeline, localTargets(1));
        QVERIFY(waitForResult());
        // The probe and the green step. A skipped step never gets as far as the driver.
        QCOMPARE(m_runs->started.size(), 2);
        // The value is not written into the script. The placeholder becomes a quoted shell
        // variable, and the value travels beside the script under that name, so bash does not read
        // it as code.
        QCOMPARE(m_runs->started.at(1)->request.scriptBody, u"echo \"${OBRE_V_1}\""_s);
        QCOMPARE(m_runs->started.at(1)->request.scriptVariables, (QMap<QString, QString>{{u"OBRE_V_1"_s, u"green"_s}}));
        const auto steps = m_result->targetResults.first().stepResults;
        QCOMPARE(steps.at(2).status, RunbookStepStatus::skipped);
        QCOMPARE(m_result->status, RunbookRunStatus::completed);
        // The skipped step is not counted; lines are the target's own, by stream and step.
        const RunbookTargetLiveState live = m_state->perTargetState().first();
        // Two of three steps ran. The total still counts the skipped one, so a completed target
        // can stand at 2 of 3.
        QCOMPARE(live.completedStepCount, 2);
        QCOMPARE(live.totalStepCount, 3);
        // Still the second step: skipping the third did not move the marker on.
        QCOMPARE(live.currentStepId, std::optional(pipeline.steps.at(1).id));
        QCOMPARE(live.status, RunbookRunStatus::completed);
        QList<std::pair<RunbookStreamLine::Stream, QString>> lines;
        // The target's lines for all its steps share one list, so the probe's are picked out by
        // step id.
        for (const RunbookStreamLine &line : m_state->streamingLines().first()) {
            if (line.stepId == pipeline.steps.first().id)
                lines.append({line.stream, line.line});
        }
        using S = RunbookStreamLine::Stream;
        QCOMPARE(lines, (QList<std::pair<S, QString>>{{S::echo, u"fake"_s}, {S::stdOut, u"checking"_s},
                                                      {S::stdOut, u"green"_s}}));
    }

    // A condition on the previous step reads the last step that was not skipped: step A ends
    // as given, step B is always skipped, step C carries the condition.
    void conditionsLookPastSkippedSteps_data()
    {
        // The exit code of step A. With -1 the pipeline has just B and C, so the conditional step
        // has only a skipped step before it.
        QTest::addColumn<int>("exitOfA"); // -1: no step A
        QTest::addColumn<RunbookCondition>("condition");
        QTest::addColumn<bool>("runs");
        using K = RunbookCondition::Kind;
        using S = RunbookStepStatus;
        // Builds a condition from its kind alone, for the kinds that need no statuses, key or
        // value.
        const auto when = [](K kind) { return RunbookCondition{kind, {}, {}, {}}; };
        // If the skipped B counted as the previous step, the condition would see neither a failure
        // nor a success; the row shows that A's failure is what it reads.
        QTest::newRow("failed, skipped: only if failed") << 1 << when(K::onlyIfPreviousFailed) << true;
        QTest::newRow("succeeded, skipped: only if failed") << 0 << when(K::onlyIfPreviousFailed) << false;
        QTest::newRow("succeeded, skipped: only if succeeded") << 0 << when(K::onlyIfPreviousSucceeded) << true;
        QTest::newRow("failed, skipped: only if succeeded") << 1 << when(K::onlyIfPreviousSucceeded) << false;
        QTest::newRow("failed, skipped: status in failed")
            << 1 << RunbookCondition::previousStatusIn({S::failed}) << true;
        // Asking for a skipped status finds nothing even though B was skipped, because the look
        // back passes over skipped steps.
        QTest::newRow("succeeded, skipped: status in skipped")
            << 0 << RunbookCondition::previousStatusIn({S::skipped}) << false;
        // With nothing but a skipped step before it, there is no previous status at all, and both
        // kinds of condition come out false.
        QTest::newRow("only skipped before: only if failed") << -1 << when(K::onlyIfPreviousFailed) << false;
        QTest::newRow("only skipped before: status in skipped")
            << -1 << RunbookCondition::previousStatusIn({S::skipped}) << false;
    }
    void conditionsLookPastSkippedSteps()
    {
        QFETCH(int, exitOfA);
        QFETCH(RunbookCondition, condition);
        QFETCH(bool, runs);
        // B never reaches the driver, so the 0 is in effect the answer for C.
        m_runs->behaviour = [exitOfA](FakeRun &run) { run.exit(run.request.step.title == u"A" ? exitOfA : 0); };
        RunbookPipeline pipeline;
        if (exitOfA >= 0)
            pipeline.steps << step(u"A"_s);
        pipeline.steps << step(u"B"_s) << step(u"C"_s);
        // Otherwise a failing A would end the target, and C's condition would never be looked at.
        for (RunbookPipelineStep &s : pipeline.steps)
            s.stopOnFailure = false;
        // Counting from the end finds B with or without A in front. No step produces this output,
        // so the comparison cannot hold and B is skipped in every row.
        pipeline.steps[pipeline.steps.size() - 2].condition =
            RunbookCondition{RunbookCondition::Kind::whenOutputEquals, {}, u"nothing"_s, u"x"_s};
        pipeline.steps.last().condition = condition;
        start(pipeline, localTargets(1));
        QVERIFY(waitForResult());
        const auto steps = m_result->targetResults.first().stepResults;
        // Confirms the setup first: the check on C means something only if B really was skipped.
        QCOMPARE(steps.at(steps.size() - 2).status, RunbookStepStatus::skipped);
        QCOMPARE(steps.last().status, runs ? RunbookStepStatus::success : RunbookStepStatus::skipped);
    }

    // A prompt on the terminal marks the target as waiting; its next output (not the
    // executor's own echo) ends the wait.
    void promptMarksTheTargetWaiting()
    {
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("sudo"));
        const auto targets = localTargets(1);
        start(pipeline, targets);
        QVERIFY(waitForRuns(1));
        // Reads the state anew on each call, so the waits below follow the changes.
        const auto statusNow = [&] { return m_state->perTargetState().value(targets.first().id).status; };
        // The prompt's text is the snippet here; the line shown to the user is built from it.
        m_runs->started.first()->emitter->emitEvent({RunbookDriverEvent::Kind::waitingForInput, u"Password: "_s, {}, {}, {}});
        QVERIFY(QTest::qWaitFor([&] { return statusNow() == RunbookRunStatus::waitingForUser; }, runDeadlineMs));
        // The notice is an echo line, and it has not ended the wait it announces.
        QCOMPARE(m_state->streamingLines().first().last().line, u"▶ waiting for input in SSH pane: Password: "_s);
        // Stderr counts as output as well, so an error text from the terminal puts the target back
        // to running.
        m_runs->started.first()->err("Sorry, try again.\n");
        QVERIFY(QTest::qWaitFor([&] { return statusNow() == RunbookRunStatus::running; }, runDeadlineMs));
        m_runs->started.first()->exit(0);
        QVERIFY(waitForResult());
    }

    // A step the lint rejects stops the run before any target is contacted; the record says
    // which step and why, per target.
    void preflightRejectionNamesTheStep()
    {
        RunbookPipeline pipeline;
        // The second step has no title and a script that bash cannot parse; the steps around it
        // are valid. The message has to name it by its position, counted from 1.
        pipeline.steps << step(QStringLiteral("fine")) << step(QString(), QStringLiteral("if then fi"))
                       << step(QStringLiteral("later"));
        const auto targets = localTargets(2);
        start(pipeline, targets);
        QVERIFY(waitForResult());
        QVERIFY(m_runs->started.isEmpty());
        QCOMPARE(m_state->status(), RunbookRunStatus::failed);
        // The targets have no live entries: the refusal belongs to the run, not to a target that
        // had begun.
        QVERIFY(m_state->perTargetState().isEmpty());
        QCOMPARE(m_state->refusal()->heading, u"Rejected before dispatch"_s);
        // The heading says what happened and the reason where: the step's name, a colon, then the
        // same text the targets carry as their error message.
        QCOMPARE(m_state->refusal()->reason, u"Untitled step 2: "_s + *m_result->targetResults.first().errorMessage);
        QVERIFY(m_state->refusal()->reason.contains(u"syntax error"_s));
        QCOMPARE(m_result->status, RunbookRunStatus::failed);
        QCOMPARE(m_result->summary, u"preflight lint failed — 1 step(s) rejected before dispatch"_s);
        QCOMPARE(m_result->targetResults.size(), 2);
        for (const RunbookTargetResult &target : m_result->targetResults) {
            QCOMPARE(target.status, RunbookRunStatus::failed);
            // All three steps are recorded for each target. The valid ones are marked cancelled,
            // so only the rejected one reads as a failure.
            QCOMPARE(target.stepResults.size(), 3);
            QCOMPARE(target.stepResults.at(0).status, RunbookStepStatus::cancelled);
            const RunbookStepResultV2 &rejected = target.stepResults.at(1);
            QCOMPARE(rejected.status, RunbookStepStatus::failed);
            QCOMPARE(rejected.title, u"Untitled step 2"_s);
            QVERIFY(rejected.stderrHead.startsWith(u"PREFLIGHT LINT — rejected before dispatch\n"_s + *target.errorMessage));
            // The size counts the reason alone, not the heading line placed above it in the head.
            QCOMPARE(rejected.stderrBytes, target.errorMessage->toUtf8().size());
            QCOMPARE(target.stepResults.at(2).status, RunbookStepStatus::cancelled);
        }
        const AuditEventInput failed = audited(u"runbook_failed"_s).value(0);
        QCOMPARE(failed.stepsFailed, std::optional<qint64>(1));
        // Two targets with two other steps each make 4. They are counted as skipped here although
        // their records say cancelled, while the rejected step counts once and not once per
        // target.
        QCOMPARE(failed.stepsSkipped, std::optional<qint64>(4));
        QCOMPARE(failed.stepsCancelled, std::optional<qint64>(0));
        QVERIFY(failed.errorMessage->startsWith(u"preflight lint failed: "_s));
    }

    // A value that can't go where its placeholder stands (no plain integer in arithmetic, a
    // NUL) stops the run before any target is contacted, naming the step and the line; a
    // placeholder where no value can go is refused whatever the value. Fit values run.
    void valuesAreCheckedBeforeDispatch_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason"); // empty: runs
        // The placeholder stands on the second line of the script, and that is the line the
        // message has to give.
        QTest::newRow("arithmetic, hostile") << u"echo counting\nlet n={{input.v}}"_s << u"a[$(touch x)]"_s
                                             << u"line 2: {{input.v}} stands in an expression let evaluates: bash "
                                                "evaluates it as arithmetic, so its value must be a plain integer"_s;
        // The same script as the row before; the plain integer makes the difference, so the check
        // depends on the value and not just on the place.
        QTest::newRow("arithmetic, a number") << u"echo counting\nlet n={{input.v}}"_s << u"3"_s << QString();
        // The place decides which rule applies: in arithmetic the value must be an integer, after
        // read it must be a variable's name.
        QTest::newRow("a name") << u"read -r {{input.v}} <<< x"_s << u"a[1]"_s
                                << u"line 1: {{input.v}} stands in a name read assigns: bash takes it as a variable's "
                                   "name, so its value must be a plain name (letters, digits and _)"_s;
        QTest::newRow("a NUL") << u"echo {{input.v}}"_s << u"a"_s + QChar(0) + u"b"_s
                               << u"line 1: the value of {{input.v}} holds a NUL character, which no shell variable "
                                  "or argument can carry: it would be cut short there"_s;
        // The value "true" is harmless, which shows that this place is refused without regard to
        // the value.
        QTest::newRow("eval") << u"eval {{input.v}}"_s << u"true"_s
                              << u"line 1: {{input.v}} stands in an argument of eval, where bash would run its value "
                                 "as code: no value may go there"_s;
    }
    void valuesAreCheckedBeforeDispatch()
    {
        QFETCH(QString, script);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        m_runs->behaviour = [](FakeRun &run) { run.exit(0); };
        RunbookPipeline pipeline;
        // The first step has nothing wrong with it. That it does not run either shows that every
        // step is checked before any is dispatched.
        pipeline.steps << step(u"first"_s) << step(u"count"_s, script);
        start(pipeline, localTargets(2), {{u"v"_s, value}});
        QVERIFY(waitForResult());
        if (reason.isEmpty()) {
            QCOMPARE(m_result->status, RunbookRunStatus::completed);
            // Two steps on each of two targets.
            QCOMPARE(m_runs->started.size(), 4);
            return;
        }
        QVERIFY(m_runs->started.isEmpty());
        QCOMPARE(m_result->status, RunbookRunStatus::failed);
        for (const RunbookTargetResult &target : m_result->targetResults) {
            // The bare reason goes to the target; its step shows the same text below the heading.
            QCOMPARE(target.errorMessage, std::optional(reason));
            QCOMPARE(target.stepResults.at(1).title, u"count"_s);
            QCOMPARE(target.stepResults.at(1).stderrHead, u"PREFLIGHT LINT — rejected before dispatch\n"_s + reason);
        }
    }

    // An output is only known once its step ran: a later step that puts it where it can't go
    // fails there, before its driver is asked, and says which step and line.
    void outputsAreCheckedWhereTheyLand()
    {
        m_runs->behaviour = [](FakeRun &run) {
            // Becomes the value of the output "depth". As an array subscript with a command
            // inside, it would be evaluated if it reached the arithmetic expression.
            run.out("a[$(touch x)]\n");
            run.exit(0);
        };
        RunbookPipeline pipeline;
        // The expression would accept a number, so the script itself passes the lint before
        // dispatch; only the value that arrives later is wrong for it.
        pipeline.steps << step(u"probe"_s) << step(u"use"_s, u"echo $(( {{output.depth}} + 1 ))"_s);
        RunbookOutput depth;
        depth.key = u"depth"_s;
        depth.producedByStepId = pipeline.steps.first().id;
        pipeline.outputs << depth;
        start(pipeline, localTargets(1));
        QVERIFY(waitForResult());
        // Only the probe ran. The second step ended before its driver was called.
        QCOMPARE(m_runs->started.size(), 1);
        const RunbookStepResultV2 use = m_result->targetResults.first().stepResults.at(1);
        QCOMPARE(use.status, RunbookStepStatus::failed);
        const QString why = u"line 1: {{output.depth}} stands in an arithmetic expression: bash evaluates it as "
                            "arithmetic, so its value must be a plain integer"_s;
        // No preflight heading here, since the run was already under way when the value turned out
        // to be unfit.
        QCOMPARE(use.stderrHead, why);
        // The live line puts the step's title in front of the reason, because the steps of a
        // target share one list.
        QCOMPARE(m_state->streamingLines().first().last().line, u"use: "_s + why);
    }

    // A dry run plans every step without a driver or a confirmation, and shows every target
    // completed; it is audited as a dry run.
    void dryRunPlansWithoutRunning()
    {
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("guarded"), QStringLiteral("systemctl restart db"))
                       << step(QStringLiteral("echo"), QStringLiteral("echo {{input.x}}"));
        // In a real run this flag, and the destructive risk on the prod target below, would each
        // call for a confirmation. The run ends without an answer, so none was waited for.
        pipeline.steps.first().requiresConfirmation = true;
        pipeline.steps.first().riskLevel = RunbookRiskLevel::destructive;
        const auto targets = QList{localTarget(QStringLiteral("db"), EnvironmentID::prod), localTarget(QStringLiteral("web"))};
        // The last argument asks for the dry run; there are no inputs and no resolver.
        start(pipeline, targets, {}, nullptr, true);
        QVERIFY(waitForResult());
        QVERIFY(m_runs->started.isEmpty());
        QCOMPARE(m_state->status(), RunbookRunStatus::completed);
        // Both targets stand at 2 of 2 steps with no current step, although nothing was run.
        for (const auto &target : targets)
            QCOMPARE(m_state->perTargetState().value(target.id),
                     (RunbookTargetLiveState{target.displayName, RunbookRunStatus::completed, std::nullopt, 2, 2}));
        QCOMPARE(m_result->summary, u"DRY RUN — 2 target(s), 2 step(s), no side effects"_s);
        QCOMPARE(m_result->targetResults.first().targetName, u"db"_s); // in target order
        // The input has no value, so the plan shows the placeholder as written instead of a
        // variable in its place.
        QVERIFY(m_result->targetResults.last().stepResults.last().stdoutHead.contains(u"\necho {{input.x}}\n"_s));
        QCOMPARE(m_result->triggeredBy, RunbookTrigger::schedule);
        QCOMPARE(audited(u"runbook_started"_s).value(0).dryRun, true);
        // Counted over the targets: 2 targets with 2 planned steps each.
        QCOMPARE(audited(u"runbook_completed"_s).value(0).stepsOk, std::optional<qint64>(4));
    }

    // A dry run passes the preflight a real run passes: a step the lint rejects, or a value its
    // placeholder can't take, fails the rehearsal under that step, and nothing is spawned.
    void dryRunMeetsThePreflight_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason"); // the start of the finding's reason
        // The broken line is the second one, after a valid first line, so the number in the reason
        // can be told from a fixed 1.
        QTest::newRow("syntax") << u"echo ok\nif then fi"_s << u"1"_s << u"line 2: syntax error"_s;
        QTest::newRow("hostile value") << u"let n={{input.v}}"_s << u"a[$(touch x)]"_s
                                       << u"line 1: {{input.v}} stands in an expression let evaluates"_s;
    }
    void dryRunMeetsThePreflight()
    {
        QFETCH(QString, script);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        RunbookPipeline pipeline;
        pipeline.steps << step(u"first"_s) << step(u"count"_s, script);
        const auto targets = localTargets(2);
        start(pipeline, targets, {{u"v"_s, value}}, nullptr, true);
        QVERIFY(waitForResult());
        QVERIFY(m_runs->started.isEmpty());
        QCOMPARE(m_result->status, RunbookRunStatus::failed);
        // Carries both marks: that it was a rehearsal, and the summary a real run gets when its
        // preflight fails.
        QCOMPARE(m_result->summary, u"DRY RUN — preflight lint failed — 1 step(s) rejected before dispatch"_s);
        QCOMPARE(m_state->status(), RunbookRunStatus::failed);
        QVERIFY(m_state->refusal());
        QCOMPARE(m_state->refusal()->heading, u"Rejected before dispatch"_s);
        // The refusal names the step, then gives the reason; only the beginning is compared,
        // because the rest quotes what the checker said.
        QVERIFY2(m_state->refusal()->reason.startsWith(u"count: "_s + reason), qPrintable(m_state->refusal()->reason));
        for (const RunbookResolvedTarget &target : targets) {
            const RunbookTargetResult result = resultOf(target);
            QCOMPARE(result.status, RunbookRunStatus::failed);
            // Differs from a real run that is rejected, where the other steps are recorded as
            // cancelled: in a rehearsal the valid step counts as planned.
            QCOMPARE(result.stepResults.at(0).status, RunbookStepStatus::success);
            const RunbookStepResultV2 rejected = result.stepResults.at(1);
            QCOMPARE(rejected.status, RunbookStepStatus::failed);
            QVERIFY2(rejected.stderrHead.startsWith(u"PREFLIGHT LINT — rejected before dispatch\n"_s + reason),
                     qPrintable(rejected.stderrHead));
            QCOMPARE(m_state->perTargetState().value(target.id).status, RunbookRunStatus::failed);
            // The plan shows the rejection under the step it names.
            const auto lines = m_state->streamingLines().value(target.id);
            const auto head = std::ranges::find_if(lines, [](const RunbookStreamLine &line) {
                return line.line == u"PREFLIGHT LINT — rejected before dispatch"_s;
            });
            // Has to hold before the iterator is used below; without a match it would point past
            // the end.
            QVERIFY(head != lines.end());
            QCOMPARE(head->stepId, pipeline.steps.at(1).id);
            QCOMPARE(head->stream, RunbookStreamLine::Stream::stdErr);
            // Heading and reason are published as two lines, one directly after the other.
            QVERIFY((head + 1)->line.startsWith(reason));
        }
    }

    // A dry run names the driver of every step and fails on what a real run would be refused
    // for: a target the driver refuses, a runtime nothing runs, an input left out. Its plan is
    // the targets' output.
    void dryRunNamesDriversAndRefusals()
    {
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("check"), QStringLiteral("uptime"));
        const RunbookResolvedTarget local = localTarget(QStringLiteral("here"));
        // A saved session with a name and a user but no host. That is enough to make a target and
        // too little to reach one, so its driver refuses it.
        Session hostless;
        hostless.name = QStringLiteral("no-host");
        hostless.username = QStringLiteral("ops");
        const RunbookResolvedTarget session = RunbookResolvedTarget::ofSession(hostless, {});
        start(pipeline, {local, session}, {}, nullptr, true);
        QVERIFY(waitForResult());
        QVERIFY(m_runs->started.isEmpty());
        // Each target is judged on its own: the local one passes while the session fails, and the
        // one failure makes the run fail.
        QCOMPARE(resultOf(local).status, RunbookRunStatus::completed);
        QCOMPARE(resultOf(session).status, RunbookRunStatus::failed);
        const RunbookStepResultV2 refused = resultOf(session).stepResults.first();
        QCOMPARE(refused.status, RunbookStepStatus::failed);
        // The prefix is the same one a real run uses when it is refused; the rest comes from the
        // check of the target.
        QVERIFY2(refused.failure->startsWith(u"Run refused: "_s) && refused.failure->contains(u"host is empty"_s),
                 qPrintable(*refused.failure));
        QCOMPARE(m_result->status, RunbookRunStatus::failed);
        // The run's summary repeats the refused step's text word for word, after the mark of the
        // dry run.
        QCOMPARE(m_result->summary, u"DRY RUN — "_s + *refused.failure);
        QCOMPARE(m_state->status(), RunbookRunStatus::failed);
        QCOMPARE(m_state->perTargetState().value(session.id).status, RunbookRunStatus::failed);

        QStringList shown;
        for (const RunbookStreamLine &line : m_state->streamingLines().value(local.id))
            shown << line.line;
        // The registry holds a driver put in by the test, and the plan lists it under this general
        // name.
        QVERIFY(shown.contains(u"# driver: custom driver"_s));
        QVERIFY(shown.contains(u"uptime"_s));
        const auto sessionLines = m_state->streamingLines().value(session.id);
        // The refusal closes the target's plan as an error line, so it can be told from the
        // planned commands.
        QCOMPARE(sessionLines.last().stream, RunbookStreamLine::Stream::stdErr);
        QCOMPARE(sessionLines.last().line, *refused.failure);

        // Nothing runs python; an input the run needs is missing.
        pipeline.steps << step(QStringLiteral("report"), QStringLiteral("print(1)"));
        // init() registers a driver for bash only, so the local target has nothing to run this
        // step with.
        pipeline.steps.last().runtime = RunbookRuntime::python;
        RunbookInputVar input;
        input.key = QStringLiteral("ticket");
        input.label = QStringLiteral("Ticket");
        input.required = true;
        pipeline.inputs << input;
        // A second run in the same test, possible because the first has its result. The input is
        // left out on purpose.
        start(pipeline, {local}, {}, nullptr, true);
        QVERIFY(waitForResult());
        QCOMPARE(m_result->status, RunbookRunStatus::failed);
        // Both problems appear in the one summary, so the first found does not hide the other.
        QVERIFY2(m_result->summary.contains(u"This step's runtime (python) can't run against a operator-local target. Remove here from the run"_s) && m_result->summary.contains(u"the input \"Ticket\" needs a value"_s),
                 qPrintable(m_result->summary));
        QCOMPARE(m_state->streamingLines().value(local.id).first().stream, RunbookStreamLine::Stream::stdErr);
    }

    // A failed target runs the pipeline's rollback steps when it asks for that.
    void failedTargetRollsBack()
    {
        // Only the step called "deploy" fails; the rollback step has to succeed for the last
        // check.
        m_runs->behaviour = [](FakeRun &run) { run.exit(run.request.step.title == u"deploy" ? 1 : 0); };
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("deploy")) << step(QStringLiteral("verify"));
        pipeline.rollback = QList{step(QStringLiteral("restore"))};
        // The list of rollback steps does nothing by itself; this flag is what asks for it after a
        // failure.
        pipeline.rollbackOnFailure = true;
        start(pipeline, localTargets(1));
        QVERIFY(waitForResult());
        QStringList ran;
        for (const auto &run : m_runs->started)
            ran << run->request.step.title;
        // The failure stops the target before "verify", and the rollback step follows directly.
        QCOMPARE(ran, (QStringList{u"deploy"_s, u"restore"_s}));
        // A rollback that succeeds does not repair the verdict: the target is still failed.
        QCOMPARE(m_result->targetResults.first().status, RunbookRunStatus::failed);
        // Rollback results are added to the same list as the ordinary ones, so the last entry is
        // the one for "restore".
        QCOMPARE(m_result->targetResults.first().stepResults.last().status, RunbookStepStatus::success);
    }

    // Requests of parallel targets wait their turn, one on screen; "Cancel" after an earlier
    // failure ends that target cancelled, the confirmed one stays failed.
    void confirmationsQueueAndKeepFailures()
    {
        m_runs->behaviour = [](FakeRun &run) { run.exit(run.request.step.title == u"breaks" ? 1 : 0); };
        RunbookPipeline pipeline;
        pipeline.runPolicy = RunbookRunPolicy::parallel(2);
        pipeline.steps << step(QStringLiteral("breaks")) << step(QStringLiteral("guarded"));
        // Without this the failed first step would end the target, and the guarded step would
        // never ask.
        pipeline.steps.first().stopOnFailure = false;
        pipeline.steps.last().requiresConfirmation = true;
        const auto targets = localTargets(2);
        start(pipeline, targets);
        QVERIFY(QTest::qWaitFor([&] { return m_state->pendingConfirmation().has_value(); }, runDeadlineMs));
        // Copied, because the state's pending request changes as soon as it is answered. Either
        // target may have asked first, so later checks go by this request's target name.
        const RunbookConfirmationRequest first = *m_state->pendingConfirmation();
        QCOMPARE(first.message, u"This step requires confirmation before it runs on %1."_s.arg(first.targetName));
        QVERIFY(!first.requiresTypedPhrase);
        // Leaves the second target time to ask. Its request has to wait and not replace the one on
        // screen.
        QTest::qWait(50);
        QCOMPARE(m_state->pendingConfirmation()->id, first.id); // the second waits
        // The true says that the answer was taken, not that the step may run: the answer itself is
        // a no.
        QVERIFY(m_executor->resolveConfirmation(first.id, false));
        // The request is already settled, so approving it now is turned down and the target stays
        // cancelled.
        QVERIFY(!m_executor->resolveConfirmation(first.id, true)); // a second answer changes nothing
        // Compares ids and not merely presence, because the answered request may still be on show
        // for a moment.
        QVERIFY(QTest::qWaitFor([&] { return m_state->pendingConfirmation() && m_state->pendingConfirmation()->id != first.id; },
                                runDeadlineMs));
        QVERIFY(m_state->pendingConfirmation()->targetName != first.targetName);
        QVERIFY(m_executor->resolveConfirmation(m_state->pendingConfirmation()->id, true));
        QVERIFY(waitForResult());
        for (const auto &target : targets) {
            const auto &r = resultOf(target);
            const bool cancelled = r.targetName == first.targetName;
            // Both targets had a failed first step. The declined one ends cancelled all the same,
            // while the confirmed one keeps its failure although its second step succeeded.
            QCOMPARE(r.status, cancelled ? RunbookRunStatus::cancelled : RunbookRunStatus::failed);
            if (cancelled) {
                QCOMPARE(r.stepResults.size(), 2);
                QCOMPARE(r.stepResults.last().status, RunbookStepStatus::cancelled);
                // A declined step tells its reason on stdout; a step stopped by a cancel of the
                // run says just "cancelled".
                QCOMPARE(r.stepResults.last().stdoutHead, u"cancelled by operator"_s);
            }
        }
        // The first step on both targets and the guarded step on the confirmed one.
        QCOMPARE(m_runs->started.size(), 3);
    }

    // Waiting requests are shown first come, first served: the order the targets asked in,
    // not the order the targets were given in.
    void confirmationsShowInTheOrderAsked()
    {
        RunbookPipeline pipeline;
        // The window takes in all three targets, so the test alone decides in which order they
        // reach the confirmation.
        pipeline.runPolicy = RunbookRunPolicy::parallel(3);
        pipeline.steps << step(QStringLiteral("prepare")) << step(QStringLiteral("guarded"));
        pipeline.steps.last().requiresConfirmation = true;
        const auto targets = localTargets(3);
        start(pipeline, targets);
        QVERIFY(waitForRuns(3));
        // Finds a run by target name, because the order in which the runs started is not what is
        // tested. Gives null if there is none.
        const auto runOf = [&](const QString &name) {
            for (const auto &run : std::as_const(m_runs->started))
                if (run->request.target.displayName == name)
                    return run;
            return std::shared_ptr<FakeRun>();
        };
        // A target whose step is counted has already asked (the ask follows at once).
        const auto finishPrepare = [&](const QString &name) {
            const auto run = runOf(name);
            if (!run)
                return false;
            // Ends one target's first step; the wait below then holds the next one back until this
            // one has been counted.
            run->exit(0);
            return QTest::qWaitFor(
                [&] {
                    // Looks for the entry before reading it, as value() would otherwise hand back
                    // a default state for a missing target.
                    const auto &perTarget = m_state->perTargetState();
                    return perTarget.contains(run->request.target.id)
                        && perTarget.value(run->request.target.id).completedStepCount == 1;
                },
                runDeadlineMs);
        };
        // Neither the order given (t1, t2, t3) nor its reverse, so a queue sorted by target in
        // either direction would not pass.
        const QStringList askOrder{u"t3"_s, u"t1"_s, u"t2"_s};
        for (const QString &name : askOrder)
            QVERIFY2(finishPrepare(name), qPrintable(name));
        QStringList shown;
        QSet<QUuid> answered;
        for (qsizetype i = 0; i < askOrder.size(); ++i) {
            // Waits for a request that has not been answered yet, since the one just answered may
            // still be showing.
            QVERIFY(QTest::qWaitFor(
                [&] { return m_state->pendingConfirmation() && !answered.contains(m_state->pendingConfirmation()->id); },
                runDeadlineMs));
            const RunbookConfirmationRequest request = *m_state->pendingConfirmation();
            shown << request.targetName;
            answered << request.id;
            QVERIFY(m_executor->resolveConfirmation(request.id, true));
        }
        QCOMPARE(shown, askOrder);
        // Three first steps and three guarded ones. The second group starts after the approvals
        // and has to be ended by hand.
        QVERIFY(QTest::qWaitFor([&] { return m_runs->started.size() == 6; }, runDeadlineMs));
        for (const auto &run : std::as_const(m_runs->started))
            if (!run->emitter->isFinished())
                run->exit(0);
        QVERIFY(waitForResult());
    }

    // On a session the steps that need nothing from the end of those before them go out at
    // once, flagged as sent ahead; a confirmation, a retry or an output a later step may read
    // holds the rest back until the executor has seen that end. Output and status stay per step.
    void sessionSendsAheadOnlyWhatNeedsNoDecision()
    {
        // From here on the steps go to FakeSession, which ends nothing by itself, so each batch
        // stays open until endSent().
        m_runs->sessions = true;
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("one")) << step(QStringLiteral("two"))
                       << step(QStringLiteral("guarded")) << step(QStringLiteral("four"))
                       << step(QStringLiteral("retried")) << step(QStringLiteral("after retry"))
                       << step(QStringLiteral("produces")) << step(QStringLiteral("last"));
        // Step three waits for the operator, step five may be tried again and step seven supplies
        // an output. Each of these splits the eight steps at a different place.
        pipeline.steps[2].requiresConfirmation = true;
        pipeline.steps[4].retries = 1;
        RunbookOutput produced;
        produced.key = QStringLiteral("v");
        produced.producedByStepId = pipeline.steps[6].id;
        // The last step does not read this output. That it is held back all the same shows that a
        // later step following is enough.
        pipeline.outputs << produced;
        start(pipeline, localTargets(1));
        // Lists title and ahead flag in sending order, which is the whole of what the checks below
        // compare.
        const auto sentSteps = [&] {
            QList<std::pair<QString, bool>> titles;
            for (const auto &[run, ahead] : std::as_const(m_runs->sent))
                titles << std::pair{run->request.step.title, ahead};
            return titles;
        };
        // Prints the step's own title before ending it with 0, so the final loop can tell whether
        // any output went to the wrong step. Starts at the given index, because the earlier ones
        // have already ended.
        const auto endSent = [&](qsizetype from) {
            for (qsizetype i = from; i < m_runs->sent.size(); ++i) {
                m_runs->sent[i].first->out(m_runs->sent[i].first->request.step.title.toUtf8() + "\n");
                m_runs->sent[i].first->exit(0);
            }
        };
        using Sent = QList<std::pair<QString, bool>>;
        QVERIFY(QTest::qWaitFor([&] { return m_runs->sent.size() >= 2; }, runDeadlineMs));
        // The first step has nothing before it, so it is not ahead; the second is. The third is
        // held by its confirmation.
        QCOMPARE(sentSteps(), (Sent{{u"one"_s, false}, {u"two"_s, true}}));
        endSent(0);
        QVERIFY(QTest::qWaitFor([&] { return m_state->pendingConfirmation().has_value(); }, runDeadlineMs));
        // The request is on screen and the guarded step has still not been sent.
        QCOMPARE(m_runs->sent.size(), 2);
        QVERIFY(m_executor->resolveConfirmation(m_state->pendingConfirmation()->id, true));
        QVERIFY(QTest::qWaitFor([&] { return m_runs->sent.size() >= 5; }, runDeadlineMs));
        // Time for one step too many to be sent, since the wait above is content with five or
        // more.
        QTest::qWait(20);
        // The retried step may itself go ahead; it is what comes after it that has to wait, until
        // it is known that no further attempt follows.
        QCOMPARE(sentSteps().mid(2), (Sent{{u"guarded"_s, false}, {u"four"_s, true}, {u"retried"_s, true}}));
        endSent(2);
        QVERIFY(QTest::qWaitFor([&] { return m_runs->sent.size() >= 7; }, runDeadlineMs));
        QTest::qWait(20);
        // The first step after a stop is sent with the end of the one before it known, so its flag
        // is false; the next can again go ahead.
        QCOMPARE(sentSteps().mid(5), (Sent{{u"after retry"_s, false}, {u"produces"_s, true}}));
        endSent(5);
        QVERIFY(QTest::qWaitFor([&] { return m_runs->sent.size() >= 8; }, runDeadlineMs));
        // Sent only once the step with the output had ended, so it is not flagged as ahead.
        QCOMPARE(sentSteps().last(), (std::pair{u"last"_s, false}));
        endSent(7);
        QVERIFY(waitForResult());
        QCOMPARE(m_result->status, RunbookRunStatus::completed);
        const auto &steps = m_result->targetResults.first().stepResults;
        QCOMPARE(steps.size(), 8);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QCOMPARE(steps[i].status, RunbookStepStatus::success);
            // The newline is the one endSent() wrote. A mix-up between steps sent together would
            // show here.
            QCOMPARE(steps[i].stdoutHead, pipeline.steps[i].title + u'\n');
        }
        // The session took all eight steps, and none went to the driver's own run().
        QVERIFY(m_runs->started.isEmpty());
    }

    // A step the session could not reach (it ended before the step's turn) runs on its own;
    // one that failed and stops the target leaves those sent after it unrecorded.
    void stepTheSessionNeverBeganRunsOnItsOwn()
    {
        m_runs->sessions = true;
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("one")) << step(QStringLiteral("two")) << step(QStringLiteral("three"));
        // A failure of the first step must not stop the target; otherwise the second would not be
        // looked at.
        pipeline.steps[0].stopOnFailure = false;
        start(pipeline, localTargets(1));
        // All three went out at once, so the second and third were sent before the first one's
        // failure was known.
        QVERIFY(QTest::qWaitFor([&] { return m_runs->sent.size() >= 3; }, runDeadlineMs));
        m_runs->sent[0].first->exit(1);
        // Marked before its end is reported, so that the executor finds the answer when it asks
        // whether the step began.
        m_runs->neverBegan.insert(m_runs->sent[1].first->request.correlationId);
        // By itself this failure would make the step fail. It is the session's word that the step
        // never began that gets it another run.
        m_runs->sent[1].first->emitter->finish(std::nullopt, RunbookDriverFailure::launchFailed(u"gone"_s));
        // The list of started runs holds those of the driver itself, so an entry here means that
        // the step was run without the session.
        QVERIFY(waitForRuns(1));
        QCOMPARE(m_runs->started.first()->request.step.title, u"two"_s);
        m_runs->started.first()->out("alone\n");
        // The second step may stop the target, and with this code it does.
        m_runs->started.first()->exit(5);
        QVERIFY(waitForResult());
        const auto &steps = m_result->targetResults.first().stepResults;
        // The third step had been sent on the session, yet it has no entry, because the target
        // stopped before it.
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps[0].status, RunbookStepStatus::failed);
        // The output of the run on its own, stored under the step as if the session had carried it
        // out.
        QCOMPARE(steps[1].stdoutHead, u"alone\n"_s);
        QCOMPARE(steps[1].exitCode, 5);
        QCOMPARE(m_result->status, RunbookRunStatus::failed);
    }

    // A destructive step on a production target asks for the target's name typed, even
    // without the confirmation flag; an unanswered request ends after its time limit.
    void destructiveProductionStepsAskForTheTypedName()
    {
        m_runs->behaviour = [](FakeRun &run) { run.exit(0); };
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("drop"));
        // The risk and the prod environment together bring up the request; the confirmation flag
        // itself is not set.
        pipeline.steps.first().riskLevel = RunbookRiskLevel::destructive;
        start(pipeline, {localTarget(QStringLiteral("db-1"), EnvironmentID::prod)});
        QVERIFY(QTest::qWaitFor([&] { return m_state->pendingConfirmation().has_value(); }, runDeadlineMs));
        const auto request = *m_state->pendingConfirmation();
        QCOMPARE(request.requiresTypedPhrase, std::optional(u"db-1"_s));
        // A wrong name is turned down and leaves the request open, so the right name can still be
        // given afterwards.
        QVERIFY(!m_executor->resolveConfirmation(request.id, true, QStringLiteral("db-2")));
        QVERIFY(m_runs->started.isEmpty());
        QVERIFY(m_executor->resolveConfirmation(request.id, true, QStringLiteral("db-1")));
        QVERIFY(waitForResult());
        QCOMPARE(m_runs->started.size(), 1);
        QCOMPARE(m_result->status, RunbookRunStatus::completed);

        // Takes effect with the start() that follows, which makes a new executor from it.
        m_confirmationLimit = std::chrono::milliseconds(200);
        start(pipeline, {localTarget(QStringLiteral("db-1"), EnvironmentID::prod)});
        // Nobody answers this time; the limit of 200 ms has to end the run.
        QVERIFY(waitForResult());
        // An expired request counts as a cancel and not as a failure.
        QCOMPARE(m_result->status, RunbookRunStatus::cancelled);
        QVERIFY(!m_state->pendingConfirmation());
    }

    // Secrets never show: not split across chunks, not across the head's cap, not in a
    // failure message; resolved values and secret inputs alike.
    void secretsAreMaskedAcrossChunksAndCuts()
    {
        m_runs->behaviour = [](FakeRun &run) {
            // The secret is split between two chunks, so neither of them contains it whole. A mask
            // applied chunk by chunk would let both halves through.
            run.out("token s3cr");
            run.out("et-value here\n");
            // After masking, the first line takes 22 bytes. With 5090 more the head stands at 5112
            // of 5120, so 8 bytes of the mask still fit.
            run.out(QByteArray(5090, 'x') + "pin-4711-pin\n"); // across the head's cap
            // The same split on stderr, for a secret that comes from the resolver like the one on
            // stdout.
            run.err("hunter");
            run.err("2 refused\n");
            run.err(QByteArray(3000, 'e')); // across the error head's cap
            run.exit(1);
        };
        RunbookPipeline pipeline;
        RunbookInputVar pin;
        pin.key = QStringLiteral("pin");
        // The kind alone makes the typed value a secret, without any part played by the resolver.
        pin.kind = RunbookInputVar::Kind::secret;
        pipeline.inputs << pin;
        pipeline.steps << step(QStringLiteral("leaky"));
        // Two sources of secrets at once: the input's value, and the two credentials the resolver
        // returns although the step names none.
        start(pipeline, localTargets(1), {{u"pin"_s, u"pin-4711-pin"_s}},
              std::make_shared<FixedResolver>(RunbookSecrets{
                  {u"A"_s, ResolvedCredential{u"A"_s, Credential::DeliveryMode::envVar, u"s3cret-value"_s}},
                  {u"B"_s, ResolvedCredential{u"B"_s, Credential::DeliveryMode::envVar, u"hunter2"_s}}}));
        QVERIFY(waitForResult());
        // Gathers echo, stdout and stderr lines alike, so a secret in any of them would be found.
        QStringList texts;
        for (const RunbookStreamLine &line : m_state->streamingLines().first())
            texts << line.line;
        const QString lines = texts.join(u'\n');
        for (const QString &secret : {u"s3cret"_s, u"hunter2"_s, u"4711"_s})
            QVERIFY2(!lines.contains(secret), qPrintable(secret));
        QVERIFY(lines.contains(u"token [REDACTED] here"));
        const RunbookStepResultV2 result = m_result->targetResults.first().stepResults.first();
        QVERIFY(result.stderrHead.startsWith(u"[REDACTED] refused\neee"_s));
        // The mask and the rest of its line take 19 bytes, and the filler brings the head exactly
        // to its cap.
        QCOMPARE(result.stderrHead.toUtf8().size(), 2048);
        // The 8 bytes left hold "[REDACTE". Cut first and masked afterwards, the head would have
        // ended in part of the secret, which no longer matches it.
        QVERIFY(result.stdoutHead.endsWith(u"x[REDACTE")); // masked, then cut
        QVERIFY(!result.stdoutHead.contains(u"pin-"));
        QVERIFY(result.stdoutHead.toUtf8().size() <= 5120);
        // The masking concerns what is shown and stored. The driver still gets the plain value,
        // which it needs to run the step.
        QCOMPARE(m_runs->started.first()->request.resolvedSecrets.value(u"B"_s).value, u"hunter2"_s);
    }

    // A step that never reached a driver: stopped, or refused with a message whose size is
    // counted in UTF-8 bytes ("▶" is three); both keep the given start and retries and end now.
    void resultsOfStepsThatNeverRan()
    {
        const RunbookPipelineStep s = step(u"deploy"_s);
        // Two seconds in the past, so the duration has a known lower bound; an end time copied
        // from the start would show.
        const QDateTime startedAt = QDateTime::currentDateTimeUtc().addSecs(-2);
        // The last argument is the number of retries already used, here 1, and 2 for the refused
        // step.
        const RunbookStepResultV2 stopped = RunbookExecutorV2::cancelledStepResult(s, startedAt, 1);
        const RunbookStepResultV2 refused =
            RunbookExecutorV2::failedStepResult(s, startedAt, u"\u25B6 secret resolution failed"_s, 2);
        for (const RunbookStepResultV2 *result : {&stopped, &refused}) {
            QCOMPARE(result->stepId, s.id);
            QCOMPARE(result->title, u"deploy"_s);
            QCOMPARE(result->startedAt, startedAt);
            QVERIFY(result->endedAt && *result->endedAt >= startedAt.addSecs(2));
            // The upper bound catches a duration in the wrong unit without tying the test to an
            // exact time.
            QVERIFY(result->durationMs >= 2000 && result->durationMs < 60000);
            QCOMPARE(result->exitCode, std::nullopt);
            QCOMPARE(result->stdoutBytes, 0);
        }
        QCOMPARE(stopped.status, RunbookStepStatus::cancelled);
        // A stopped step says so on stdout and leaves stderr empty; a refused one does the
        // opposite.
        QCOMPARE(stopped.stdoutHead, u"cancelled"_s);
        QCOMPARE(stopped.stderrHead, QString());
        QCOMPARE(stopped.stderrBytes, 0);
        QCOMPARE(stopped.retriesUsed, 1);
        QCOMPARE(refused.status, RunbookStepStatus::failed);
        QCOMPARE(refused.stdoutHead, QString());
        QCOMPARE(refused.stderrHead, u"\u25B6 secret resolution failed"_s);
        // The sign takes three bytes and the rest of the message, with its leading space, takes
        // 25. A count in characters would give 26.
        QCOMPARE(refused.stderrBytes, 3 + 25);
        QCOMPARE(refused.retriesUsed, 2);
    }

    // A backlog handed over in one go (a burst, or a loop kept busy elsewhere) goes out over
    // several passes of the event loop, none publishing more than the executor's share, every
    // line in order and the record counting all of it.
    void aBacklogOfOutputIsPublishedOverSeveralPasses()
    {
        // Far more lines than one pass of the loop may publish, so the work has to be divided.
        constexpr int lineCount = 100000;
        QByteArray backlog;
        for (int i = 0; i < lineCount; ++i)
            backlog += "line " + QByteArray::number(i) + '\n';
        m_runs->behaviour = [&](FakeRun &run) {
            // One event holds the whole backlog. The stderr line and the exit are queued behind it
            // before the executor has read anything.
            run.out(backlog);
            run.err("after\n");
            run.exit(0);
        };
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("flood"));
        const RunbookResolvedTarget target = localTarget(QStringLiteral("t1"));
        // The fake run ends inside the driver's run(), so all the output is waiting and only the
        // publishing is left to do.
        start(pipeline, {target});

        // A marker that posts itself again on each run comes between two passes of the loop:
        // the lines published since the last one are one pass's.
        QObject context;
        // Lines seen so far, counted by the handler below. The next two hold the count at the last
        // marker and the largest step between two markers.
        int published = 0;
        int atMarker = 0;
        int busiestPass = 0;
        int passes = 0;
        bool inOrder = true;
        QUuid newest;
        // Kept in a std::function because it posts itself again. Once the result is there it
        // stops, so nothing is left queued that would call it after this test.
        std::function<void()> marker = [&] {
            busiestPass = std::max(busiestPass, published - atMarker);
            atMarker = published;
            ++passes;
            // A queued call waits for its turn in the event loop, so the executor's own turn can
            // come in between.
            if (!m_result)
                QMetaObject::invokeMethod(&context, marker, Qt::QueuedConnection);
        };
        // The local object is the context of the connection, so the connection ends with it and
        // the handler does not outlive the counters it refers to.
        connect(m_state.get(), &RunbookExecutionState::changed, &context, [&] {
            const QList<RunbookStreamLine> lines = m_state->streamingLines().value(target.id);
            // The signal also reports other changes, such as a status. A new id on the last line
            // tells a new line from those. The count rises by one each time, so it is right only
            // if every line is announced separately.
            if (lines.isEmpty() || lines.last().id == newest)
                return;
            newest = lines.last().id;
            const QString expected = published == 0               ? u"fake"_s
                                     : published <= lineCount ? u"line %1"_s.arg(published - 1)
                                                              : u"after"_s;
            inOrder = inOrder && lines.last().line == expected;
            // The first line starts the marker, so the time before anything was published does not
            // count as a pass.
            if (++published == 1)
                QMetaObject::invokeMethod(&context, marker, Qt::QueuedConnection);
        });
        QVERIFY(waitForResult());
        // One more call by hand takes in the lines published since the last marker. The result is
        // set by now, so it does not post itself again.
        marker();

        QVERIFY(inOrder);
        // The backlog's lines, the driver's echo before them and the stderr line after them.
        QCOMPARE(published, lineCount + 2);
        // Read from the default settings, which start() leaves as they are, so the test follows a
        // change of the default.
        const qsizetype share = RunbookExecutorV2::Settings{}.streamingLinesPerTurn;
        QVERIFY2(busiestPass <= share, qPrintable(u"%1 lines in one pass"_s.arg(busiestPass)));
        // If no pass takes more than its share, the backlog needs at least this many passes.
        QVERIFY(passes > lineCount / share);
        const RunbookStepResultV2 result = resultOf(target).stepResults.first();
        QCOMPARE(result.status, RunbookStepStatus::success);
        QCOMPARE(result.stdoutBytes, qint64(backlog.size()));
        QVERIFY(result.stdoutHead.startsWith(u"line 0\nline 1\n"));
        QCOMPARE(result.stderrHead, u"after\n"_s);
        // The live state has dropped all but its newest lines, while the byte count above still
        // covers the whole backlog.
        QCOMPARE(m_state->streamingLines().value(target.id).size(), RunbookExecutionState::defaultLineCap);
    }

    // Cancel stops every target's running driver and a waiting confirmation.
    void cancelStopsEveryTarget()
    {
        RunbookPipeline pipeline;
        // Three targets and a window of three, so all are going at once.
        pipeline.runPolicy = RunbookRunPolicy::parallel(3);
        pipeline.steps << step(QStringLiteral("long")) << step(QStringLiteral("after"));
        pipeline.steps.last().requiresConfirmation = true;
        const auto targets = localTargets(3);
        start(pipeline, targets);
        QVERIFY(waitForRuns(2));
        // Moves one target on to its confirmation while the other two stay in their first step.
        // The cancel then has to end both kinds of waiting.
        m_runs->started.at(0)->exit(0);
        QVERIFY(QTest::qWaitFor([&] { return m_state->pendingConfirmation().has_value(); }, runDeadlineMs));
        QVERIFY(waitForRuns(3));
        m_executor->cancel();
        QVERIFY(waitForResult());
        QCOMPARE(m_result->status, RunbookRunStatus::cancelled);
        // Two runs were still open; the executor has to cancel them through their handles, since
        // the test ends neither.
        QCOMPARE(m_runs->open(), 0);
        QVERIFY(m_runs->started.at(1)->cancelled && m_runs->started.at(2)->cancelled);
        QVERIFY(!m_state->pendingConfirmation());
        // Nothing was started after the cancel, not even the step whose confirmation was waiting.
        QCOMPARE(m_runs->started.size(), 3);
        // One event for the run as a whole, however many targets were stopped.
        QCOMPARE(audited(u"runbook_cancelled"_s).size(), 1);
    }

    // The step's secrets are fetched before the driver checks the request, which it then sees
    // with them; a failed fetch is reported rather than the driver's refusal.
    void secretsResolveBeforeTheDriverValidates()
    {
        const ResolvedCredential token{u"T"_s, Credential::DeliveryMode::envVar, u"tok-1"_s};
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("needs vault"));
        // An empty credential is enough to give the step something to fetch, as the resolver pays
        // no attention to what it is asked for.
        pipeline.steps.first().credentialRefs << Credential{};
        // Stays set for both runs of this test. In the second one it would hide the resolver's
        // error if the driver were asked first.
        m_runs->refusal = RunbookDriverError::missingBinary(u"bash"_s);
        start(pipeline, localTargets(1), {}, std::make_shared<FixedResolver>(RunbookSecrets{{u"T"_s, token}}));
        QVERIFY(waitForResult());
        RunbookStepResultV2 result = m_result->targetResults.first().stepResults.first();
        QCOMPARE(result.status, RunbookStepStatus::failed);
        QCOMPARE(result.stderrHead, u"bash not found on PATH"_s);
        QCOMPARE(m_runs->validated.size(), 1);
        // The secret is already in the request at validation, which proves the order for the case
        // where the fetch succeeds.
        QCOMPARE(m_runs->validated.first().resolvedSecrets.value(u"T"_s), token);
        QCOMPARE(m_runs->started.size(), 0);

        // Emptied so that the last check concerns the second run alone.
        m_runs->validated.clear();
        auto stalled = std::make_shared<StalledResolver>();
        stalled->failAtOnce = true;
        start(pipeline, localTargets(1), {}, stalled);
        QVERIFY(waitForResult());
        result = m_result->targetResults.first().stepResults.first();
        QCOMPARE(result.status, RunbookStepStatus::failed);
        QCOMPARE(result.stderrHead, u"secret resolution failed: Session unavailable: request dropped"_s);
        // The failed fetch ended the step, and the driver was never asked.
        QVERIFY(m_runs->validated.isEmpty());
    }

    // Cancelled while its secrets are being fetched: the step ends cancelled (not failed, even
    // though the resolver answered with an error), keeping when the attempt began.
    void cancelWhileSecretsResolve()
    {
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("needs vault"));
        pipeline.steps.first().credentialRefs << Credential{};
        auto resolver = std::make_shared<StalledResolver>();
        start(pipeline, localTargets(1), {}, resolver);
        // Only a cancel after this point falls into the fetch; an earlier one might stop the step
        // before it.
        QVERIFY(QTest::qWaitFor([&] { return resolver->asked; }, runDeadlineMs));
        // Lets some time pass since the attempt began, so that the comparison of start and end
        // below can be a strict one.
        QTest::qWait(60);
        m_executor->cancel();
        QVERIFY(waitForResult());
        QCOMPARE(m_runs->started.size(), 0);
        const RunbookStepResultV2 result = m_result->targetResults.first().stepResults.first();
        QCOMPARE(result.status, RunbookStepStatus::cancelled);
        // The resolver's error text appears nowhere in the result, because the cancel is what
        // counts.
        QCOMPARE(result.stdoutHead, u"cancelled"_s);
        QVERIFY(result.stderrHead.isEmpty());
        QVERIFY(result.endedAt);
        // An end time taken over as the start would make the two equal.
        QVERIFY(result.startedAt < *result.endedAt);
        QCOMPARE(result.durationMs, result.startedAt.msecsTo(*result.endedAt));
    }

    // A line that is not UTF-8 is counted but not published; a line too long to hold back is
    // published in pieces cut between characters, none of them lost.
    void outputThatIsNotTextIsCountedNotPublished()
    {
        // Two bytes per character, so 100000 bytes in one line.
        QByteArray longLine;
        for (int i = 0; i < 50000; ++i)
            longLine += "\xC3\xA9"; // é
        m_runs->behaviour = [&](FakeRun &run) {
            // 13 bytes in two lines. The first begins with bytes that cannot occur in UTF-8, so
            // that line is dropped whole and the second is still published.
            run.out("\xFF\xFE binary\nok\n");
            // The chunk ends with the first byte of another two-byte character. The line is given
            // out before its newline has come, and that byte must be kept back for the next piece.
            run.out(longLine + "\xC3"); // held back too long, ending inside a character
            run.out("\xA9\n");
            run.exit(0);
        };
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("mixed"));
        start(pipeline, localTargets(1));
        QVERIFY(waitForResult());
        QStringList published;
        for (const RunbookStreamLine &line : m_state->streamingLines().first())
            if (line.stream == RunbookStreamLine::Stream::stdOut)
                published << line.line;
        QCOMPARE(published.first(), u"ok"_s);
        // The first piece holds the 50000 whole characters. The byte kept back joins the next
        // chunk and forms the last character.
        QCOMPARE(published.mid(1), (QStringList{QString(50000, QChar(0xE9)), QString(QChar(0xE9))}));
        // All bytes count, also those of the line not published: 13 from the first chunk, 100000
        // from the long line, and 3 for the last character and its newline.
        QCOMPARE(m_result->targetResults.first().stepResults.first().stdoutBytes, qint64(13 + longLine.size() + 3));
    }

    // A head cap that falls inside a character keeps no broken piece of it.
    void headsCutBetweenCharacters()
    {
        m_runs->behaviour = [](FakeRun &run) {
            // The head has 3 bytes left at this point and the character needs 4, so it is left out
            // whole and the head ends at 5117 bytes.
            run.out(QByteArray(5117, 'a') + "\xF0\x9F\x98\x80 after");
            // On stderr 2 bytes are left for a character of 3.
            run.err(QByteArray(2046, 'e') + "\xE2\x96\xB6");
            run.exit(0);
        };
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("emoji"));
        start(pipeline, localTargets(1));
        QVERIFY(waitForResult());
        const RunbookStepResultV2 result = m_result->targetResults.first().stepResults.first();
        QCOMPARE(result.stdoutHead, QString(5117, u'a'));
        QCOMPARE(result.stderrHead, QString(2046, u'e'));
        // The count goes on past the cap: the filler, the character's 4 bytes and the 6 of the
        // text after it.
        QCOMPARE(result.stdoutBytes, qint64(5117 + 4 + 6));
    }

    // Inputs get their defaults; a required input without a value refuses the run.
    void inputsAreCompletedAndChecked()
    {
        m_runs->behaviour = [](FakeRun &run) { run.exit(0); };
        RunbookPipeline pipeline;
        RunbookInputVar region;
        region.key = QStringLiteral("region");
        region.label = QStringLiteral("Region");
        // The space would split the value in two if it were written into the script unquoted;
        // below it arrives in one piece.
        region.defaultValue = QStringLiteral("eu west");
        RunbookInputVar ticket;
        ticket.key = QStringLiteral("ticket");
        ticket.label = QStringLiteral("Ticket");
        ticket.required = true;
        pipeline.inputs << region << ticket;
        pipeline.steps << step(QStringLiteral("use"), QStringLiteral("echo {{input.region}} {{input.ticket}}"));
        // Only the ticket is given. The region has to come from its default.
        start(pipeline, localTargets(1), {{u"ticket"_s, u"OPS-1"_s}});
        QVERIFY(waitForResult());
        // The variables are numbered in the order the placeholders stand in the script.
        QCOMPARE(m_runs->started.first()->request.scriptBody, u"echo \"${OBRE_V_1}\" \"${OBRE_V_2}\""_s);
        QCOMPARE(m_runs->started.first()->request.scriptVariables,
                 (QMap<QString, QString>{{u"OBRE_V_1"_s, u"eu west"_s}, {u"OBRE_V_2"_s, u"OPS-1"_s}}));

        // Without the ticket the region's default does not help; the required input still refuses
        // the run.
        start(pipeline, localTargets(1));
        QVERIFY(waitForResult());
        QCOMPARE(m_result->status, RunbookRunStatus::failed);
        QCOMPARE(m_result->summary, u"Run refused: the input \"Ticket\" needs a value"_s);
        QCOMPARE(m_state->refusal(),
                 std::optional(RunbookRunRefusal{u"Run refused"_s, u"the input \"Ticket\" needs a value"_s}));
        // Still the one run of the first start(), as FakeRuns goes on counting through both.
        QCOMPARE(m_runs->started.size(), 1);
    }

    // The stored record keeps no secret: an input backed by Vault shows its reference whatever
    // its kind or value, a secret input a fixed word; other values stay as given.
    void recordMasksSecretAndVaultInputs()
    {
        RunbookInputVar pin;
        pin.key = QStringLiteral("k1");
        pin.kind = RunbookInputVar::Kind::secret;
        RunbookInputVar user;
        // Its kind is left at the default, so what hides the typed value here is the Vault
        // reference.
        user.key = QStringLiteral("user");
        user.defaultVaultRef = SecretRef{u"kv"_s, u"app/db"_s, u"user"_s};
        // A copy with its own key; only the first field of the reference differs from the one
        // above.
        RunbookInputVar bare = user;
        bare.key = QStringLiteral("bare");
        bare.defaultVaultRef = SecretRef{QString(), u"app/db"_s, u"user"_s};
        // A secret input that gets no value. It must not turn up in the result, where a
        // placeholder would suggest that something had been typed.
        RunbookInputVar unset = pin;
        unset.key = QStringLiteral("unset");
        RunbookInputVar region;
        region.key = QStringLiteral("region");
        // The key "extra" belongs to no declared input, and its value is kept as given.
        const QMap<QString, QString> masked = maskInputValues(
            {{u"k1"_s, u"4711"_s}, {u"user"_s, u"typed"_s}, {u"bare"_s, u"x"_s}, {u"region"_s, u"eu"_s}, {u"extra"_s, u"kept"_s}},
            {pin, user, bare, unset, region});
        QCOMPARE(masked, (QMap<QString, QString>{{u"k1"_s, u"<redacted-secret>"_s},
                                                 {u"user"_s, u"<vault://kv/app/db#user>"_s},
                                                 {u"bare"_s, u"<app/db#user>"_s},
                                                 {u"region"_s, u"eu"_s},
                                                 {u"extra"_s, u"kept"_s}}));
    }

    // The audit builders route by action word and keep the run's ids together.
    void auditEventsReachTheLog()
    {
        AuditWorld world;
        AuditLogStore &store = world.store;
        AuditEventInput run = patchRun();
        run.correlationId = QUuid::createUuid();
        run.environment = QStringLiteral("prod");
        run.dryRun = true;

        // The copies are taken from a run with all its common fields set, so each event differs
        // from it only in what is assigned after.
        AuditEventInput finished = run;
        finished.action = QStringLiteral("runbook_completed");
        // Contradicts the action on purpose: the status says how the run ended, and the logged
        // action follows the status.
        finished.finalStatus = RunbookRunStatus::cancelled;
        RunbookAudit::record(finished, &store);
        AuditEventInput incomplete = run;
        incomplete.action = QStringLiteral("runbook_step_started");
        incomplete.stepId = QUuid::createUuid();
        RunbookAudit::record(incomplete, &store); // no attempt: dropped
        // Built from the event that was dropped and completed with what it lacked, so the missing
        // fields are all that separates the two.
        AuditEventInput stepDone = incomplete;
        stepDone.action = QStringLiteral("runbook_step_completed");
        stepDone.stepIndex = 0;
        stepDone.stepTitle = QStringLiteral("drain");
        stepDone.runtime = RunbookRuntime::bash;
        stepDone.attempt = 1;
        stepDone.maxAttempts = 1;
        stepDone.targetName = QString();
        stepDone.targetHost = QString();
        // The executor's word says completed, but the outcome is what decides the logged action.
        stepDone.outcome = RunbookStepStatus::failed;
        stepDone.exitCode = 3;
        RunbookAudit::record(stepDone, &store);
        // Three were recorded and two arrive. The check is repeated for a while, because the store
        // need not list an event at once.
        QTRY_COMPARE(store.recentEvents().size(), 2);

        // The store lists the newest first, so the step recorded last is at index 0 and the run's
        // end at 1.
        const AuditEvent step = store.recentEvents().at(0);
        QCOMPARE(step.action, u"runbook_step_failed"_s);
        QCOMPARE(step.result, AuditResult::failure);
        QCOMPARE(step.message, u"runbook 'Patch' step 'drain' failed"_s);
        QCOMPARE(step.environment, std::optional(u"prod"_s));
        // The step keeps the correlation id it was given, written without braces and in upper
        // case.
        QCOMPARE(step.details.value(u"correlationId"_s), run.correlationId.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(step.details.contains(u"stepTargetName"_s));
        QVERIFY(!step.details.contains(u"targetHost"_s));
        QCOMPARE(step.details.value(u"exitCode"_s), u"3"_s);

        const AuditEvent done = store.recentEvents().at(1);
        QCOMPARE(done.action, u"runbook_cancelled"_s);
        QCOMPARE(done.result, AuditResult::cancelled);
        QCOMPARE(done.environment, std::nullopt); // a run names no environment, its steps do
        // The run was given a correlation id too, but a run's end is logged under its execution id
        // instead.
        QCOMPARE(done.details.value(u"correlationId"_s), done.details.value(u"executionId"_s));
        QCOMPARE(done.details.value(u"dryRun"_s), u"true"_s);
        // The run reported no counts; a missing count is written as 0.
        QCOMPARE(done.details.value(u"steps_ok"_s), u"0"_s);
    }

    // What an input or a change leaves out becomes the builders' defaults or a missing key.
    void auditFillsWhatIsMissing()
    {
        AuditWorld world;
        AuditLogStore &store = world.store;
        AuditEventInput run = patchRun();
        // Only the action is added to the bare run, so the other details in the logged events are
        // defaults.
        run.action = QStringLiteral("runbook_started");
        RunbookAudit::record(run, &store);
        run.action = QStringLiteral("runbook_failed");
        RunbookAudit::record(run, &store);
        RunbookChange change;
        change.id = QUuid::createUuid();
        // The change has an id and a name and no approval, which is what the approved event below
        // has to cope with.
        change.displayName = QStringLiteral("Rotate");
        RunbookAudit::changePendingApproval(change, &store);
        RunbookAudit::changeApproved(change, &store);
        RunbookAudit::changeFailed(change, &store);
        RunbookAudit::changeCancelled(change, &store);
        // Two events of the run and four of the change.
        QTRY_COMPARE(store.recentEvents().size(), 6);
        // The six actions differ from one another, so the action can serve as the key and the
        // order of arrival does not matter.
        QHash<QString, AuditEvent> events;
        for (const AuditEvent &event : store.recentEvents())
            events.insert(event.action, event);

        const AuditEvent started = events.value(u"runbook_started"_s);
        QCOMPARE(started.message, u"runbook 'Patch' started"_s);
        for (const auto &[key, value] : {std::pair{u"trigger"_s, u"manual"_s}, {u"runPolicy"_s, u"sequential"_s},
                                         {u"targets"_s, u"0"_s}, {u"steps"_s, u"0"_s}})
            QCOMPARE(started.details.value(key), value);
        const AuditEvent failed = events.value(u"runbook_failed"_s);
        QCOMPARE(failed.severity, AuditSeverity::warning);
        QCOMPARE(failed.result, AuditResult::failure);
        QCOMPARE(failed.message, u"runbook 'Patch' failed"_s);
        // Without a final status the run's status follows from the action word.
        QCOMPARE(failed.details.value(u"status"_s), u"failed"_s);
        for (const QString &key : {u"steps_ok"_s, u"steps_failed"_s, u"steps_skipped"_s, u"steps_cancelled"_s, u"duration"_s})
            QCOMPARE(failed.details.value(key), u"0"_s);

        // The fallback text tells a missing key from one that is there with an empty value.
        QCOMPARE(events.value(u"runbook_change_pending_approval"_s).details.value(u"matchedEnvs"_s, u"absent"_s), QString());
        const AuditEvent approved = events.value(u"runbook_change_approved"_s);
        // These describe a decision, and the change has none. They are left out instead of being
        // filled with a default that would read like one.
        for (const QString &key : {u"decision"_s, u"selfApproved"_s, u"approver"_s})
            QVERIFY2(!approved.details.contains(key), qPrintable(key));
        QCOMPARE(events.value(u"runbook_change_failed"_s).details.value(u"finalStatus"_s), u"failed"_s);
        const AuditEvent cancelled = events.value(u"runbook_change_cancelled"_s);
        QCOMPARE(cancelled.details.value(u"finalStatus"_s), u"cancelled"_s);
        QCOMPARE(cancelled.message, u"change 'Rotate' cancelled"_s);
        // A change that has led to no run is traced by its own id.
        QCOMPARE(cancelled.details.value(u"correlationId"_s), cancelled.details.value(u"changeId"_s));
    }

    // The logged word, severity and result come from the outcome, not from the executor's word:
    // a step that passed with a warning still succeeded, a run that ended with warnings failed.
    void auditVerdictFollowsTheOutcome()
    {
        AuditWorld world;
        AuditEventInput step = patchRun();
        // The same word for every row, so any difference in the log comes from the outcome alone.
        step.action = QStringLiteral("runbook_step_completed");
        step.stepId = QUuid::createUuid();
        step.stepIndex = 0;
        step.stepTitle = QStringLiteral("drain");
        step.runtime = RunbookRuntime::bash;
        step.attempt = 1;
        step.maxAttempts = 1;
        // One row per outcome: what is recorded, then the action, severity and result expected for
        // it. The last two rows are states in which a step has not ended; reported as an end, they
        // count as failures.
        const struct {
            RunbookStepStatus outcome;
            QString action;
            AuditSeverity severity;
            AuditResult result;
        } steps[] = {
            {RunbookStepStatus::success, u"runbook_step_succeeded"_s, AuditSeverity::info, AuditResult::success},
            {RunbookStepStatus::warning, u"runbook_step_succeeded"_s, AuditSeverity::info, AuditResult::success},
            {RunbookStepStatus::skipped, u"runbook_step_skipped"_s, AuditSeverity::info, AuditResult::success},
            {RunbookStepStatus::cancelled, u"runbook_step_cancelled"_s, AuditSeverity::info, AuditResult::cancelled},
            {RunbookStepStatus::pending, u"runbook_step_failed"_s, AuditSeverity::warning, AuditResult::failure},
            {RunbookStepStatus::waitingForUser, u"runbook_step_failed"_s, AuditSeverity::warning, AuditResult::failure},
        };
        // The event is used again with only its outcome changed, so no other field can explain a
        // difference between the rows.
        for (const auto &row : steps) {
            step.outcome = row.outcome;
            RunbookAudit::record(step, &world.store);
        }
        AuditEventInput run = patchRun();
        run.action = QStringLiteral("runbook_completed");
        // A warning is treated differently on the two levels: a step with this outcome is logged
        // as succeeded, a run as failed.
        run.finalStatus = RunbookRunStatus::warning;
        RunbookAudit::record(run, &world.store);
        // Six steps and the run.
        QTRY_COMPARE(world.store.recentEvents().size(), qsizetype(std::size(steps)) + 1);

        // Newest first.
        const QList<AuditEvent> events = world.store.recentEvents();
        const AuditEvent warned = events.first();
        QCOMPARE(warned.action, u"runbook_failed"_s);
        QCOMPARE(warned.severity, AuditSeverity::warning);
        QCOMPARE(warned.details.value(u"status"_s), u"warning"_s);
        // The message uses the word of the status and not that of the action, so a run logged as
        // failed still reads "warning".
        QCOMPARE(warned.message, u"runbook 'Patch' warning"_s);
        for (qsizetype i = 0; i < qsizetype(std::size(steps)); ++i) {
            const auto &row = steps[i];
            // Turns the index round to match the order recorded: with 7 events, row 0 is at index
            // 6 and row 5 at index 1, after the run at 0.
            const AuditEvent &event = events.at(events.size() - 1 - i);
            const QString outcome = runbookStepStatuses.toRaw(row.outcome);
            QCOMPARE(event.action, row.action);
            QCOMPARE(event.severity, row.severity);
            QCOMPARE(event.result, row.result);
            // The outcome's own word again: a step with a warning is logged as succeeded while its
            // message says warning.
            QCOMPARE(event.message, u"runbook 'Patch' step 'drain' "_s + outcome);
            QCOMPARE(event.details.value(u"outcome"_s), outcome);
            QCOMPARE(event.details.value(u"duration"_s), u"0"_s);
        }
    }

    // A blast radius is told with a figure per environment, 0 where none has targets, and
    // its estimate only when it has one; approval environments are listed sorted.
    void auditChangeDetailsFromTheRecord()
    {
        AuditWorld world;
        RunbookChange change;
        change.id = QUuid::createUuid();
        change.projectId = QUuid::createUuid();
        change.projectName = QStringLiteral("Patch");
        change.displayName = QStringLiteral("Rotate");
        RunbookBlastRadius radius;
        radius.targetCount = 3;
        radius.stepCount = 2;
        // Only prod is given a figure. Staging and dev have to appear as 0, not go missing.
        radius.environmentBreakdown = {{EnvironmentID::prod, 2}};
        radius.unenvironedTargetCount = 1;
        radius.requiresApprovalFor.insert(EnvironmentID::prod);
        // Recorded before there is an estimate; the same radius is recorded again below with one,
        // so the two events can be compared.
        RunbookAudit::blastRadiusComputed(change, radius, &world.store);
        radius.estimatedDurationMs = 4200;
        radius.durationConfidence = RunbookBlastRadius::DurationConfidence::medium;
        radius.priorSuccessfulRuns = 5;
        // Emptied for the second event, which turns its approval detail from true to false.
        radius.requiresApprovalFor = {};
        RunbookAudit::blastRadiusComputed(change, radius, &world.store);
        change.approval = RunbookChangeApproval{};
        // Staging goes in before prod, so the order in the log cannot simply be the order of
        // insertion.
        change.approval->matchedEnvironments.insert(EnvironmentID::staging);
        change.approval->matchedEnvironments.insert(EnvironmentID::prod);
        RunbookAudit::changePendingApproval(change, &world.store);
        QTRY_COMPARE(world.store.recentEvents().size(), 3);

        const QList<AuditEvent> events = world.store.recentEvents();
        // Newest first: the pending approval is at 0, the radius with the estimate at 1 and the
        // bare one at 2.
        QCOMPARE(events.at(0).details.value(u"matchedEnvs"_s), u"prod,staging"_s);
        QCOMPARE(events.at(0).severity, AuditSeverity::warning);
        const AuditEvent bare = events.at(2);
        QCOMPARE(bare.message, u"blast radius computed for 'Rotate'"_s);
        // The risk, the environment policy and the state of the change were not set above, so
        // these texts stand for the defaults of the two types.
        for (const auto &[key, value] :
             {std::pair{u"targets"_s, u"3"_s}, {u"steps"_s, u"2"_s}, {u"risk"_s, u"safe"_s},
              {u"envPolicy"_s, u"allowedEverywhere"_s}, {u"envsProd"_s, u"2"_s}, {u"envsStaging"_s, u"0"_s},
              {u"envsDev"_s, u"0"_s}, {u"envsUnenv"_s, u"1"_s}, {u"requiresApproval"_s, u"true"_s},
              {u"changeState"_s, u"draft"_s}, {u"correlationId"_s, change.id.toString(QUuid::WithoutBraces).toUpper()}})
            QCOMPARE(bare.details.value(key), value);
        // Without an estimate the keys are missing; a 0 would read as a change that takes no time.
        // There is no execution id either, since no run belongs to the change yet.
        for (const QString &key : {u"estDurationMs"_s, u"estConfidence"_s, u"priorRuns"_s, u"executionId"_s})
            QVERIFY2(!bare.details.contains(key), qPrintable(key));
        const AuditEvent estimated = events.at(1);
        QCOMPARE(estimated.details.value(u"requiresApproval"_s), u"false"_s);
        QCOMPARE(estimated.details.value(u"estDurationMs"_s), u"4200"_s);
        QCOMPARE(estimated.details.value(u"estConfidence"_s), u"medium"_s);
        QCOMPARE(estimated.details.value(u"priorRuns"_s), u"5"_s);
    }
};

// Registers the class with the test program. The moc output has to be included after it, because a
// class with Q_OBJECT that is defined in a source file has no header for moc's code to include.
OBRE_TEST(RunbookExecutorV2Test)

#include "RunbookExecutorV2Test.moc"
