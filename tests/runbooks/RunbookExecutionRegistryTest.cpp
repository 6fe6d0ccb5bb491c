/*
 * Drives a run registry end to end: the tests build a pipeline, start it, wait on the registry's
 * signals or on marker files, then check the returned state object and the JSON record on disk.
 * The fixture's sshd runs on this machine, so a file touched by a remote step is visible to the
 * test as a local file, and its absence shows that the step did not run. One test uses FedRegistry
 * instead and ends the steps by hand. initTestCase has to succeed first, because it fills the
 * fixture, drivers and work folder that the helpers read. Signals and record writes arrive through
 * the event loop, so results are polled or waited for under runDeadlineMs.
 */
#include "ConsoleLines.h"
#include "RunbookFedRegistry.h"
#include "RunbookTestSupport.h"
#include "RunProgram.h"
#include "SshdFixture.h"
#include "TestExpected.h"
#include "TestRegistry.h"

#include "runbooks/execution/RunbookExecutionRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;
using namespace obre::test;

namespace {



// Gives the id in the form used for record file names and for the record's "id" field.
// QUuid::toString returns lower-case hex, so without toUpper the names compared below would
// differ.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Sets only title, runtime and script. Tests that need retries, environment variables or expected
// exit codes change the step after it is in the pipeline.
RunbookPipelineStep bashStep(const QString &title, const QString &script)
{
    return RunbookPipelineStep::make(title, RunbookRuntime::bash, script);
}

} // namespace

// Runs of whole pipelines through the registry against a real sshd on 127.0.0.1: the live
// run while it goes on, its record afterwards, dry runs, refused runs, cancels and records
// whose write fails.
class RunbookExecutionRegistryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SshdFixture> m_sshd;
    // options() hands out a raw pointer to this object, so it has to outlive the registries, which
    // are locals of the test methods.
    std::unique_ptr<RunbookDriverRegistry> m_drivers;
    // One folder shared by several tests. Each of them uses its own file names in it, so a marker
    // left by one can't satisfy or spoil a check in another.
    QString m_work;

    RunbookExecutionRegistry::Options options(const QString &executions) const
    {
        RunbookExecutionRegistry::Options o;
        o.drivers = m_drivers.get();
        o.executionsFolder = executions;
        // Two delays mean two waits between tries. They are kept at 10 ms so that a retry hardly
        // slows a test; the test that measures the waits sets longer ones.
        o.writeRetryDelays = {std::chrono::milliseconds(10), std::chrono::milliseconds(10)};
        return o;
    }

    // Needs the started fixture for the host, port and user. The session name matters too:
    // "fixture" is quoted in the refusal message that runWithoutADriverIsRefused expects.
    RunbookResolvedTarget target() const
    {
        Session session;
        session.name = QStringLiteral("fixture");
        session.host = m_sshd->host();
        session.port = m_sshd->port();
        session.username = m_sshd->userName();
        return RunbookResolvedTarget::ofSession(session, {});
    }

    // Each call makes a new id and a new folder, so a test that wants two runs of one project has
    // to keep the returned value and pass it twice. The name is what the records are checked for
    // under "projectName".
    static RunbookProject project()
    {
        RunbookProject p{QUuid::createUuid(), makeTestFolder(QStringLiteral("rb-project")), {}};
        p.metadata.name = QStringLiteral("Restart web");
        return p;
    }

    // Returns an empty object when the file is absent, and also when its text isn't valid JSON, so
    // callers can poll it while the record is still being written.
    static QJsonObject record(const QString &folder, const QUuid &id)
    {
        QFile file(folder + u'/' + idText(id) + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The record's single target, once the record is written.
    static RunbookTargetResult recordedTarget(const QString &folder, const QUuid &id)
    {
        // The finish signal can come before the record is on disk, so this polls until the file
        // decodes and keeps the decoded value for use after the wait.
        std::optional<RunbookExecution> execution;
        (void)QTest::qWaitFor([&] {
            const auto decoded = RunbookExecution::decode(QJsonDocument(record(folder, id)).toJson());
            if (decoded)
                execution = *decoded;
            return execution.has_value();
        }, runDeadlineMs);
        // On a timeout, or for a record without targets, the caller gets a default result rather
        // than a failure here. Callers therefore compare stepResults.size() before they index into
        // it; a failed QCOMPARE returns from the test at once.
        return execution && !execution->targetResults.isEmpty() ? execution->targetResults.first()
                                                                 : RunbookTargetResult{};
    }

    static bool waitForFile(const QString &path)
    {
        return QTest::qWaitFor([&] { return QFile::exists(path); }, runDeadlineMs);
    }

private slots:
    // A failed check here makes Qt Test skip the test methods, so they can rely on the fixture,
    // the drivers and the work folder being there.
    void initTestCase()
    {
        m_sshd = std::make_unique<SshdFixture>();
        const auto started = m_sshd->start();
        QVERIFY2(started, errorText(started));
        BashSSHDriver::Options ssh;
        ssh.knownHostsPath = m_sshd->knownHostsPath();
        // These options cut the login off from the user's own ssh setup: no config file, no agent,
        // and only the fixture's key is offered. Without them a key or host rule on the
        // developer's machine could change the result.
        ssh.leadingOptions = {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                              QStringLiteral("IdentityAgent=none"), QStringLiteral("-i"), m_sshd->clientKeyPath(),
                              QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes")};
        m_drivers = std::make_unique<RunbookDriverRegistry>(ssh);
        m_work = makeTestFolder(QStringLiteral("rb-registry"));
    }

    // Ends the fixture once the last test is done. The registries that talked to it were locals of
    // their tests and are gone by then.
    void cleanupTestCase() { m_sshd.reset(); }

    // The registry shows the run while it goes on, then forgets it and keeps its record.
    void runIsLiveThenRecorded()
    {
        const QString executions = m_work + QStringLiteral("/executions-live");
        RunbookExecutionRegistry registry(options(executions));
        // Created before the run starts so that it also counts the change made by start. The check
        // at the end needs at least two: one for the run appearing and one for it leaving.
        QSignalSpy liveChanged(&registry, &RunbookExecutionRegistry::liveExecutionsChanged);
        // The first step creates "started" and then loops until "gate" exists. The test thus
        // decides when the run may end, and the checks on the live run can't race with its finish.
        const QString gate = m_work + QStringLiteral("/gate");
        const QString started = m_work + QStringLiteral("/started");
        // Holds a quote, a semicolon, both forms of command substitution and text that looks like
        // a placeholder. Pasted unquoted into the script it would create "pwned"; expanded a
        // second time it would lose {{input.other}}. The output check further down wants it back
        // character for character.
        const QString hostile = QStringLiteral("a'b; touch %1/pwned $(id) `id` {{input.other}}").arg(m_work);

        RunbookPipeline pipeline;
        RunbookInputVar secretInput;
        secretInput.key = QStringLiteral("pin");
        secretInput.kind = RunbookInputVar::Kind::secret;
        pipeline.inputs << secretInput;
        pipeline.steps << bashStep(QStringLiteral("wait"),
                                   QStringLiteral("touch %1\nwhile [ ! -e %2 ]; do sleep 0.1; done\n").arg(started, gate))
                       << bashStep(QStringLiteral("echo"), QStringLiteral("printf '%s|%s' {{input.note}} \"$WHERE\"\n"));
        pipeline.steps.last().envVars.insert(QStringLiteral("WHERE"), QStringLiteral("{{host.hostname}}:{{host.port}}"));

        const RunbookInitiator initiator{QStringLiteral("ops"), QStringLiteral("Op Erator"), std::nullopt};
        // Only "pin" is declared as an input of the pipeline. "note" is passed without a
        // declaration and still has to reach the script.
        auto state = registry.start(project(), pipeline, {target()},
                                    {{QStringLiteral("note"), hostile}, {QStringLiteral("pin"), QStringLiteral("pin-4711-secret")}},
                                    initiator);
        QVERIFY(state);
        // Nothing has been waited for since start returned, so the run must already be listed,
        // have its executor and count as running at that moment.
        QCOMPARE(registry.liveExecutions().keys(), QList{state->executionId});
        QVERIFY(registry.hasExecutor(state->executionId));
        QCOMPARE(state->status(), RunbookRunStatus::running);
        QVERIFY(waitForFile(started));
        QCOMPARE(registry.liveExecutions().size(), 1);

        QSignalSpy finished(&registry, &RunbookExecutionRegistry::executionFinished);
        QSignalSpy written(&registry, &RunbookExecutionRegistry::recordWritten);
        // Creates an empty file, and the temporary QFile closes it at once. The remote loop tests
        // only whether the file exists.
        QFile(gate).open(QIODevice::WriteOnly);
        QVERIFY(finished.wait(runDeadlineMs));
        QVERIFY(registry.liveExecutions().isEmpty());
        QVERIFY(!registry.hasExecutor(state->executionId));
        QCOMPARE(state->status(), RunbookRunStatus::completed);
        // QSignalSpy::wait notices only signals emitted after it is called. The record may already
        // have been written during the wait for the finish, so the count is looked at first.
        QVERIFY(written.size() == 1 || written.wait(runDeadlineMs));

        const QString path = executions + u'/' + idText(state->executionId) + QStringLiteral(".json");
        QCOMPARE(written.first().at(1).toString(), path);
        // The record holds input values and step output, so only its owner may read or write it.
        QCOMPARE(modeOf(path), 0600);
        const QJsonObject saved = record(executions, state->executionId);
        QCOMPARE(saved.value(QStringLiteral("status")).toString(), QStringLiteral("completed"));
        QCOMPARE(saved.value(QStringLiteral("projectName")).toString(), QStringLiteral("Restart web"));
        // The key of a secret input stays in the record, with a fixed text in place of its value.
        // The scan of the raw bytes below covers the rest of the file, including step output.
        QCOMPARE(saved.value(QStringLiteral("inputValues")).toObject().value(QStringLiteral("pin")).toString(), QStringLiteral("<redacted-secret>"));
        QCOMPARE(saved.value(QStringLiteral("initiator")).toObject().value(QStringLiteral("displayName")).toString(),
                 QStringLiteral("Op Erator"));
        const QJsonObject echoed = saved.value(QStringLiteral("targetResults")).toArray().first().toObject()
                                       .value(QStringLiteral("stepResults")).toArray().at(1).toObject();
        QCOMPARE(echoed.value(QStringLiteral("stdoutHead")).toString(),
                 hostile + QStringLiteral("|127.0.0.1:%1").arg(m_sshd->port()));
        QVERIFY(!QFile::exists(m_work + QStringLiteral("/pwned")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("pin-4711-secret")); // digits alone turn up in times by chance
        QVERIFY(liveChanged.size() >= 2);
    }

    // Two runs of one project at once are two runs: their own ids, states and executors, and
    // a record each, pretty-printed. Started without an initiator, each records this
    // computer's user by login name, the full name only when there is one, and no e-mail.
    void twoRunsAtOnceKeepARecordEach()
    {
        const QString executions = m_work + QStringLiteral("/executions-two");
        RunbookExecutionRegistry registry(options(executions));
        const QString gate = m_work + QStringLiteral("/gate-two");
        RunbookPipeline pipeline;
        pipeline.steps << bashStep(QStringLiteral("wait"),
                                   QStringLiteral("while [ ! -e %1 ]; do sleep 0.1; done\n").arg(gate));
        QSignalSpy finished(&registry, &RunbookExecutionRegistry::executionFinished);
        QSignalSpy written(&registry, &RunbookExecutionRegistry::recordWritten);
        // Kept in a variable because project() would make a different project on a second call,
        // and this test is about two runs of the same one.
        const RunbookProject shared = project();
        auto first = registry.start(shared, pipeline, {target()}, {});
        auto second = registry.start(shared, pipeline, {target()}, {});
        // Compares the state objects themselves as well as the ids, so two handles to one shared
        // run would not pass.
        QVERIFY(first != second && first->executionId != second->executionId);
        QCOMPARE(registry.liveExecutions().size(), 2);
        QVERIFY(registry.hasExecutor(first->executionId) && registry.hasExecutor(second->executionId));
        QFile(gate).open(QIODevice::WriteOnly);
        // Waits for the records, not the finishes. The next two checks don't wait, so both
        // finishes must have been announced, and both runs dropped from the live list, by the time
        // the second record is written.
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 2, runDeadlineMs);
        QCOMPARE(finished.size(), 2);
        QVERIFY(registry.liveExecutions().isEmpty());

        QStringList names{idText(first->executionId) + u".json"_s, idText(second->executionId) + u".json"_s};
        // The ids are random, so the expected names are sorted to match the order entryList gives.
        // Comparing the whole list also shows that no temporary file stays beside the two records.
        names.sort();
        QCOMPARE(QDir(executions).entryList(QDir::Files, QDir::Name), names);
        // Asks the system for the login name, so the expected value doesn't come from the code
        // under test.
        const ProgramResult id = runProgram(u"/usr/bin/id"_s, {u"-un"_s});
        QVERIFY2(id.ok(), qPrintable(id.describe()));
        const QString login = QString::fromUtf8(id.standardOutput).trimmed();
        for (const auto &run : {first, second}) {
            QFile file(executions + u'/' + idText(run->executionId) + u".json"_s);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // Qt's indented JSON starts with a brace, a newline and four spaces, while its compact
            // form puts the first key right after the brace. On a mismatch the first 40 bytes are
            // shown.
            QVERIFY2(bytes.startsWith("{\n    \""), bytes.left(40).constData());
            const QJsonObject initiator = QJsonDocument::fromJson(bytes).object().value(u"initiator"_s).toObject();
            QCOMPARE(initiator.value(u"macUsername"_s).toString(), login);
            QVERIFY(!initiator.contains(u"email"_s));
            // A user without a full name is recorded by leaving the key out; an empty string in
            // its place fails.
            QVERIFY(!initiator.contains(u"displayName"_s) || !initiator.value(u"displayName"_s).toString().isEmpty());
        }
    }

    // A run still going when the program ends is recorded as interrupted, never as completed,
    // even when its step reports exit 0 as everything is torn down; a run that had ended keeps
    // its own record.
    void runCutByTheProgramEndingIsRecordedInterrupted()
    {
        // Here no step ends by itself: the driver adds an emitter when a step begins, and the step
        // ends when the test calls finish on that emitter. This lets the test stop a run at an
        // exact point.
        FedRegistry runs;
        const RunbookProject p = project();
        auto ended = runs.start(p);
        // Used straight after start, so the first step's emitter has to exist by the time start
        // returns.
        runs.driver->emitters.last()->finish(0, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return ended->status() == RunbookRunStatus::completed; }, runDeadlineMs));
        auto cut = runs.start(p, 2);
        runs.driver->emitters.last()->finish(0, std::nullopt);
        // The first emitter belonged to the ended run and the second to the cut run's first step.
        // A third one means that the cut run's second step has begun, so it is interrupted with
        // one step done and one still going.
        QVERIFY(QTest::qWaitFor([&] { return runs.driver->emitters.size() == 3; }, runDeadlineMs));

        // Nothing is waited for between this call and the check after it, so no record may be left
        // pending on return; a program that is ending has no event loop left to retry in.
        runs.registry->recordInterruptedRuns();
        QVERIFY(runs.registry->unsavedRecords().isEmpty());
        // The late exit 0 comes after the record was written. The two calls below let whatever it
        // queued be delivered, so that a wrong rewrite as completed would get its chance to
        // happen.
        runs.driver->emitters.last()->finish(0, std::nullopt);
        QTest::qWait(0);
        QCoreApplication::processEvents();

        QCOMPARE(record(runs.executions(), ended->executionId).value(u"status"_s).toString(), u"completed"_s);
        const QJsonObject saved = record(runs.executions(), cut->executionId);
        // An interrupted run has no status of its own in the record. It is stored as failed, and
        // the summary text, repeated as the target's error message, tells it apart from a step
        // that failed.
        QCOMPARE(saved.value(u"status"_s).toString(), u"failed"_s);
        QCOMPARE(saved.value(u"summary"_s).toString(), RunbookExecutionRegistry::interruptedSummary);
        QCOMPARE(saved.value(u"projectName"_s).toString(), u"Restart web"_s);
        const QJsonObject target = saved.value(u"targetResults"_s).toArray().first().toObject();
        QCOMPARE(target.value(u"status"_s).toString(), u"failed"_s);
        QCOMPARE(target.value(u"errorMessage"_s).toString(), RunbookExecutionRegistry::interruptedSummary);
        // Nothing the cut run reported later replaced its record.
        QTest::qWait(300);
        QCOMPARE(record(runs.executions(), cut->executionId).value(u"status"_s).toString(), u"failed"_s);
    }

    void failedStepStopsTheTarget()
    {
        const QString executions = m_work + QStringLiteral("/executions-failed");
        RunbookExecutionRegistry registry(options(executions));
        RunbookPipeline pipeline;
        pipeline.steps << bashStep(QStringLiteral("fails"), QStringLiteral("echo nope >&2\nexit 124\n"))
                       << bashStep(QStringLiteral("never"), QStringLiteral("touch %1/never\n").arg(m_work));
        // One retry means the script runs twice, and both tries exit with 124. The record then
        // holds one step result with retriesUsed 1, not one result per try.
        pipeline.steps.first().retries = 1;
        // Without a pause between the tries the test doesn't have to sit through a backoff.
        pipeline.steps.first().retryBackoffSeconds = 0;
        QSignalSpy finished(&registry, &RunbookExecutionRegistry::executionFinished);
        auto state = registry.start(project(), pipeline, {target()}, {});
        QVERIFY(finished.wait(runDeadlineMs));
        QCOMPARE(state->status(), RunbookRunStatus::failed);
        const RunbookTargetResult result = recordedTarget(executions, state->executionId);
        QCOMPARE(result.stepResults.size(), 1);
        QCOMPARE(result.stepResults.at(0).status, RunbookStepStatus::failed);
        QCOMPARE(result.stepResults.at(0).exitCode, std::optional<qint64>(124));
        QCOMPARE(result.stepResults.at(0).retriesUsed, 1);
        // Both tries print the line, yet it is expected once: the result holds the output of one
        // try, not of the two joined.
        QCOMPARE(result.stepResults.at(0).stderrHead, QStringLiteral("nope\n"));
        QCOMPARE(result.stepResults.size(), 1); // the target stopped at the failure
        QVERIFY(!QFile::exists(m_work + QStringLiteral("/never")));
    }

    // Steps that go out to the host before the ones ahead of them end: each keeps its own
    // output and status, and a failure that stops the target keeps those sent after it from
    // running there (their marker files stay absent); one that doesn't stop it lets them run.
    void stepsSentAheadStopAtAFailureThatStops_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stopOnFailure");
        QTest::addColumn<bool>("laterRun");
        // The second step accepts exit codes 0 and 3. Status 4 is therefore a failure, and
        // stopOnFailure decides whether steps three and four run; status 3 counts as success, so
        // they run even with stopOnFailure set.
        QTest::newRow("failure stops") << 4 << true << false;
        QTest::newRow("failure goes on") << 4 << false << true;
        QTest::newRow("expected status") << 3 << true << true;
    }

    void stepsSentAheadStopAtAFailureThatStops()
    {
        QFETCH(int, status);
        QFETCH(bool, stopOnFailure);
        QFETCH(bool, laterRun);
        // A new folder for each data row, because the marker files and records of the row before
        // would otherwise be found again.
        const QString folder = makeTestFolder(QStringLiteral("rb-ahead"));
        const QString executions = folder + QStringLiteral("/executions");
        RunbookExecutionRegistry registry(options(executions));
        RunbookPipeline pipeline;
        pipeline.steps << bashStep(QStringLiteral("one"), QStringLiteral("echo one\n"))
                       << bashStep(QStringLiteral("two"), QStringLiteral("echo two\necho bad >&2\nexit %1\n").arg(status))
                       << bashStep(QStringLiteral("three"), QStringLiteral("trap '' TERM\ntouch %1/three\necho three\n").arg(folder))
                       << bashStep(QStringLiteral("four"), QStringLiteral("trap '' TERM\ntouch %1/four\necho four\n").arg(folder));
        pipeline.steps[1].stopOnFailure = stopOnFailure;
        pipeline.steps[1].expectedExitCodes = {0, 3};
        // The sshd log goes on across tests and data rows, so only the difference between before
        // and after says how many logins this run made.
        const qsizetype loginsBefore = m_sshd->log().count("Accepted publickey");
        QSignalSpy finished(&registry, &RunbookExecutionRegistry::executionFinished);
        auto state = registry.start(project(), pipeline, {target()}, {});
        QVERIFY(finished.wait(runDeadlineMs));
        const RunbookTargetResult result = recordedTarget(executions, state->executionId);
        // Steps kept from running get no entry at all, not even a skipped one: with status 4 and
        // stopOnFailure the record ends after the second step.
        QCOMPARE(result.stepResults.size(), laterRun ? 4 : 2);
        QCOMPARE(result.stepResults.at(0).stdoutHead, u"one\n"_s);
        QCOMPARE(result.stepResults.at(0).exitCode, std::optional<qint64>(0));
        QCOMPARE(result.stepResults.at(1).stdoutHead, u"two\n"_s);
        QCOMPARE(result.stepResults.at(1).stderrHead, u"bad\n"_s);
        QCOMPARE(result.stepResults.at(1).exitCode, std::optional<qint64>(status));
        QCOMPARE(result.stepResults.at(1).status, status == 3 ? RunbookStepStatus::success : RunbookStepStatus::failed);
        if (laterRun) {
            QCOMPARE(result.stepResults.at(2).stdoutHead, u"three\n"_s);
            QCOMPARE(result.stepResults.at(3).stdoutHead, u"four\n"_s);
            QCOMPARE(result.stepResults.at(3).status, RunbookStepStatus::success);
        }
        // The run's end closes its login; a later step the host wrongly began would not be
        // stopped by that (it ignores SIGTERM) and leaves its marker soon after.
        if (!laterRun)
            QTest::qWait(300);
        QCOMPARE(QFile::exists(folder + QStringLiteral("/three")), laterRun);
        QCOMPARE(QFile::exists(folder + QStringLiteral("/four")), laterRun);
        // Letting later steps run doesn't excuse the failure. In the "failure goes on" row all
        // four steps have results and the last one succeeded, yet the run as a whole is failed.
        QCOMPARE(state->status(), status == 3 ? RunbookRunStatus::completed : RunbookRunStatus::failed);
        // All the steps of the run share one login; a login for each step would give 4 here when
        // all of them run.
        QCOMPARE(m_sshd->log().count("Accepted publickey") - loginsBefore, qsizetype(1));
    }

    // The login may open while the preflight runs, but a run it rejects sends no step: not
    // the valid one before the rejected one either.
    void rejectedRunSendsNoStep()
    {
        const QString folder = makeTestFolder(QStringLiteral("rb-rejected"));
        const QString executions = folder + QStringLiteral("/executions");
        // A slow checker: the login is open well before the lint answers.
        const QString checker = folder + QStringLiteral("/slow-bash");
        QFile script(checker);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // After the pause the wrapper hands its arguments to the real bash, so the verdict is
        // bash's own and merely comes a second late.
        script.write("#!/bin/sh\nsleep 1\nexec /bin/bash \"$@\"\n");
        // QFile buffers what is written, so the script is complete on disk only after the close.
        // It must also be executable before the registry starts it as the checker.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        RunbookExecutionRegistry::Options slowLint = options(executions);
        slowLint.executorSettings.checkers.bash = checker;
        RunbookExecutionRegistry registry(slowLint);
        RunbookPipeline pipeline;
        pipeline.steps << bashStep(QStringLiteral("one"), QStringLiteral("trap '' TERM\ntouch %1/one\n").arg(folder))
                       << bashStep(QStringLiteral("two"), QStringLiteral("if then\n"));
        QSignalSpy finished(&registry, &RunbookExecutionRegistry::executionFinished);
        auto state = registry.start(project(), pipeline, {target()}, {});
        QVERIFY(finished.wait(runDeadlineMs));
        QCOMPARE(state->status(), RunbookRunStatus::failed);
        // A failed status alone could also come from a step that ran and failed; the refusal marks
        // a run that was turned down beforehand. It is checked first because the next line reads
        // through it.
        QVERIFY(state->refusal());
        QCOMPARE(state->refusal()->heading, u"Rejected before dispatch"_s);
        // A step the host wrongly began would leave its marker soon after.
        QTest::qWait(500);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/one")));
    }

    void dryRunLeavesNoRecord()
    {
        const QString executions = m_work + QStringLiteral("/executions-dry");
        RunbookExecutionRegistry registry(options(executions));
        RunbookPipeline pipeline;
        pipeline.steps << bashStep(QStringLiteral("touch"), QStringLiteral("touch %1/dry\n").arg(m_work));
        QSignalSpy finished(&registry, &RunbookExecutionRegistry::executionFinished);
        // The last argument asks for a dry run. The two before it are given only because it comes
        // after them.
        auto state = registry.start(project(), pipeline, {target()}, {}, std::nullopt, nullptr, true);
        QVERIFY(state->isDryRun());
        // A dry run counts as live until it finishes, just as a real one does.
        QCOMPARE(registry.liveExecutions().size(), 1);
        QVERIFY(finished.wait(runDeadlineMs));
        QVERIFY(registry.liveExecutions().isEmpty());
        QCOMPARE(state->perTargetState().first().status, RunbookRunStatus::completed);
        QTest::qWait(100);
        // The executions folder itself must be absent, not merely empty, so a dry run may not even
        // prepare the place for a record. The short wait before gives a late write time to show
        // up.
        QVERIFY(!QFile::exists(executions));
        QVERIFY(!QFile::exists(m_work + QStringLiteral("/dry")));
    }

    // A step whose runtime has no driver on a target is known before anything runs.
    void runWithoutADriverIsRefused()
    {
        const QString executions = m_work + QStringLiteral("/executions-refused");
        RunbookExecutionRegistry registry(options(executions));
        RunbookPipeline pipeline;
        pipeline.steps << bashStep(QStringLiteral("first"), QStringLiteral("touch %1/refused\n").arg(m_work))
                       << RunbookPipelineStep::make(QStringLiteral("py"), RunbookRuntime::python, QStringLiteral("print(1)"));
        QSignalSpy finished(&registry, &RunbookExecutionRegistry::executionFinished);
        auto state = registry.start(project(), pipeline, {target()}, {});
        // The spy sees only signals emitted while it waits, so the refusal has to be announced
        // from the event loop after start has returned. Announced inside start, it would leave
        // this wait to time out.
        QVERIFY(finished.wait(runDeadlineMs));
        QCOMPARE(state->status(), RunbookRunStatus::failed);
        // No target was begun, not even for the bash step that has a driver. Unlike a dry run, the
        // refused run still gets a record, which the check below polls for because it is written
        // after the finish.
        QVERIFY(state->perTargetState().isEmpty());
        QVERIFY(!QFile::exists(m_work + QStringLiteral("/refused")));
        QTRY_COMPARE_WITH_TIMEOUT(record(executions, state->executionId).value(QStringLiteral("summary")).toString(),
                                  QStringLiteral("Run refused: This step's runtime (python) can't run against a SSH session target. "
                                                 "Remove fixture from the run, or change the step's runtime."), runDeadlineMs);
    }

    void cancelStopsTheRemoteStep()
    {
        const QString executions = m_work + QStringLiteral("/executions-cancel");
        RunbookExecutionRegistry registry(options(executions));
        const QString pidFile = m_work + QStringLiteral("/cancel.pid");
        RunbookPipeline pipeline;
        // The script writes its own process id before it sleeps. Waiting for that file makes sure
        // the cancel hits a step that is really running, and gives the test a process to look for
        // afterwards.
        pipeline.steps << bashStep(QStringLiteral("sleep"), QStringLiteral("echo $$ > %1\nsleep 120\n").arg(pidFile))
                       << bashStep(QStringLiteral("after"), QStringLiteral("touch %1/after\n").arg(m_work));
        QSignalSpy finished(&registry, &RunbookExecutionRegistry::executionFinished);
        auto state = registry.start(project(), pipeline, {target()}, {});
        const qint64 pid = waitForPidFile(pidFile);
        QVERIFY(pid > 0);
        registry.cancel(state->executionId);
        QVERIFY(finished.wait(runDeadlineMs));
        QCOMPARE(state->status(), RunbookRunStatus::cancelled);
        const auto steps = recordedTarget(executions, state->executionId).stepResults;
        // The cancelled step keeps its result, and the step after it gets none because it never
        // began.
        QCOMPARE(steps.size(), 1);
        QCOMPARE(steps.first().status, RunbookStepStatus::cancelled);
        // The finish may be announced before the remote process is gone, so its end is polled for.
        // The id can be looked up here because the sshd runs on the same machine.
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(pid); }, runDeadlineMs));
        QVERIFY(!QFile::exists(m_work + QStringLiteral("/after")));
    }

    // A record that can't be written is tried again, reported, and kept until a later run
    // can write it.
    void failedRecordWriteIsRetriedAndReported()
    {
        const QString executions = m_work + QStringLiteral("/executions-blocked");
        {
            // A plain file now sits where the registry needs a folder, so no record can be created
            // below that path. Unlike a read-only folder, this also holds when the tests run as
            // root.
            QFile blocker(executions);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        RunbookExecutionRegistry::Options slowRetries = options(executions);
        // Two waits of 300 ms make 600 ms before the report. Ending 5% early still leaves 570,
        // above the 550 checked below, while a report after only one wait would come at about 300
        // and fail.
        slowRetries.writeRetryDelays = {std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
        RunbookExecutionRegistry registry(slowRetries);
        RunbookPipeline pipeline;
        pipeline.steps << bashStep(QStringLiteral("ok"), QStringLiteral("true\n"));
        QSignalSpy finished(&registry, &RunbookExecutionRegistry::executionFinished);
        QSignalSpy failed(&registry, &RunbookExecutionRegistry::recordWriteFailed);
        QSignalSpy written(&registry, &RunbookExecutionRegistry::recordWritten);
        auto state = registry.start(project(), pipeline, {target()}, {});
        QVERIFY(finished.wait(runDeadlineMs));
        QElapsedTimer sinceFinish;
        sinceFinish.start();
        QVERIFY(failed.wait(runDeadlineMs));
        // Reported only after both waits between the tries (coarse timers may end 5% early).
        QVERIFY(sinceFinish.elapsed() >= 550);
        // One report for the record as a whole, not one for each failed try.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toUuid(), state->executionId);
        QVERIFY(written.isEmpty());
        QCOMPARE(registry.unsavedRecords(), QList{state->executionId});
        QVERIFY(consoleMentions(QStringLiteral("RunbookExecutionRegistry: failed to persist execution ")
                                + idText(state->executionId) + QStringLiteral(": ")));

        // The next finished run writes its own record and the one kept.
        QVERIFY(QFile::remove(executions));
        auto next = registry.start(project(), pipeline, {target()}, {});
        // One signal is for the new run and one for the record kept from before. Their order isn't
        // checked; the loop below looks at both files, since a record written late needs the same
        // id form and the same file mode.
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 2, runDeadlineMs);
        QVERIFY(registry.unsavedRecords().isEmpty());
        for (const QUuid &id : {state->executionId, next->executionId}) {
            QCOMPARE(record(executions, id).value(QStringLiteral("id")).toString(), idText(id));
            QCOMPARE(modeOf(executions + u'/' + idText(id) + QStringLiteral(".json")), 0600);
        }
    }
};

// A class with Q_OBJECT that is declared in a .cpp file needs its moc file included after the
// class, which is why that include comes last.
OBRE_TEST(RunbookExecutionRegistryTest)

#include "RunbookExecutionRegistryTest.moc"
