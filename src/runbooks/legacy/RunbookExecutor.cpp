/*
 * Runs one first-generation runbook at a time, step by step, on the event loop. run() records the
 * run and queues the opening checks; then nextStep starts a step, its run method reports through a
 * done callback, stepFinished stores the result, and either nextStep goes on or finish closes the
 * run. Commands, health checks and questions may answer much later, so the callbacks carry the
 * generation of their run and are ignored once that run is over. m_current holds the working state
 * and exists only during a run, while m_activeRun is the record shown to observers and outlives
 * it.
 */
#include "runbooks/legacy/RunbookExecutor.h"

#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "runbooks/legacy/RunbookStore.h"
#include "runbooks/legacy/RunbookTemplateText.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace obre {

// Working state of the run in progress, made by run() and dropped by finish(). It keeps copies of
// the runbook and the target, so edits made elsewhere during the run have no effect on it.
struct RunbookExecutor::Current {
    Runbook runbook;
    RunbookExecutionTarget target;
    QMap<QString, QString> parameters;
    RunbookTrigger trigger = RunbookTrigger::manual;
    qsizetype index = 0;
    bool cancelled = false;
    // Set when a step needs an answer and nobody is there to give it. stepFinished then ends the
    // run whatever the step's own flags say.
    bool needsPerson = false;
    QElapsedTimer stepClock;
    // Handle of the remote command now running, kept so that cancel() and the destructor can reach
    // it; null between commands.
    std::shared_ptr<RunbookDriverRun> command;
    quint64 generation = 0;
};

// Progress of one scriptPipeline step. Its commands end asynchronously, so the callbacks share
// this state and keep it alive until the last one is done.
struct PipelineState {
    RunbookStep step;
    // The next command to start, not the one running: it is advanced as soon as a command is
    // taken.
    qsizetype index = 0;
    QList<RunbookCommandResult> results;
    bool failed = false;
    bool warned = false;
    std::function<void(RunbookStepResult)> done;
};

namespace {

// Numbers start at 1, so a real run never carries the 0 that a fresh Current has. One counter
// serves all executors in the process.
quint64 nextGeneration()
{
    static quint64 generation = 0;
    return ++generation;
}

// Fills in only what the step itself knows. Times and duration are added by stepFinished, so the
// run methods need not set them.
RunbookStepResult resultFor(const RunbookStep &step, RunbookStepStatus status, std::optional<QString> output = {})
{
    RunbookStepResult r;
    r.stepId = step.id;
    r.title = step.title;
    r.status = status;
    r.output = std::move(output);
    return r;
}

// Keeps an error field unset instead of holding an empty text.
std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Puts the driver's failure text first and the command's own error output on the lines below it,
// without a stray line break when there is no such output.
QString joined(const std::optional<QString> &failure, const QString &stdErr)
{
    if (!failure)
        return stdErr;
    return stdErr.isEmpty() ? *failure : *failure + u'\n' + stdErr;
}

} // namespace

RunbookExecutor::RunbookExecutor(RunbookStore &store, std::shared_ptr<RunbookRemoteCommandTransport> transport,
                                 AuditLogStore *audit, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_transport(std::move(transport))
    , m_auditStore(audit)
{
}

RunbookExecutor::~RunbookExecutor()
{
    // A command still running on the remote side is told to stop, since nobody is left to take its
    // result.
    if (m_current && m_current->command)
        m_current->command->cancel();
}

// Tells whether a question would go unanswered. A run started by hand counts as unattended too
// when no confirmationRequested callback is set, so it stops at a manual step instead of waiting
// forever.
bool RunbookExecutor::unattended() const
{
    return !m_current || m_current->trigger == RunbookTrigger::schedule || !m_services.confirmationRequested;
}

QString RunbookExecutor::commandResultLine(const RunbookCommandResult &result)
{
    QString icon;
    switch (result.status) {
    case RunbookStepStatus::success:
        icon = QStringLiteral("\u2705");
        break;
    case RunbookStepStatus::warning:
        icon = QStringLiteral("\u26A0\uFE0F");
        break;
    case RunbookStepStatus::failed:
        icon = QStringLiteral("\u274C");
        break;
    // Skipped and cancelled commands share this icon with any other status not named above.
    default:
        icon = QStringLiteral("\u2B1C");
        break;
    }
    return icon + u' ' + result.commandTitle;
}

QString RunbookExecutor::summaryText(const RunbookRun &run)
{
    qsizetype passed = 0, warned = 0, failed = 0;
    for (const RunbookStepResult &r : run.stepResults) {
        passed += r.status == RunbookStepStatus::success;
        warned += r.status == RunbookStepStatus::warning;
        failed += r.status == RunbookStepStatus::failed;
    }
    QStringList parts;
    if (passed)
        parts << QStringLiteral("%1 passed").arg(passed);
    if (warned)
        parts << QStringLiteral("%1 warned").arg(warned);
    if (failed)
        parts << QStringLiteral("%1 failed").arg(failed);
    return QStringLiteral("%1 steps \u00B7 ").arg(run.stepResults.size()) + parts.join(QStringLiteral(" \u00B7 "));
}

void RunbookExecutor::publish()
{
    emit activeRunChanged();
}

// Takes the runbook's id and name from m_current and does nothing without it, so finish() has to
// call this before it drops the run.
void RunbookExecutor::audit(const QString &action, const QString &message, const QMap<QString, QString> &details,
                            AuditResult result)
{
    if (!m_auditStore || !m_current)
        return;
    // Recorded from the event loop, once the change of state it tells of is published; the
    // store keeps it even when the executor is gone by then.
    QMetaObject::invokeMethod(
        m_auditStore,
        [store = m_auditStore, id = m_current->runbook.id, name = m_current->runbook.name, action, message, details,
         result] {
            store->log(AuditCategory::runbook, action, AuditSeverity::info, AuditTargetType::runbook, id, name,
                       std::nullopt, std::nullopt, std::nullopt, message, details, result);
        },
        Qt::QueuedConnection);
}

// Returns false only when a run is already active. A runbook that may not run still gives true
// here, and its refusal shows up afterwards as a failed run in the history. The checks and the
// first step wait for the event loop, so the caller has its answer before any step starts.
bool RunbookExecutor::run(const Runbook &runbook, const RunbookExecutionTarget &target,
                          const QMap<QString, QString> &parameterValues, RunbookTrigger trigger)
{
    if (m_running)
        return false;
    RunbookRun run;
    run.runbookId = runbook.id;
    run.runbookName = runbook.name;
    run.targetType = target.type();
    run.targetId = target.targetId();
    run.targetName = target.displayName();
    run.startedAt = QDateTime::currentDateTimeUtc();
    run.parameterValues = parameterValues;
    run.triggeredBy = trigger;
    // One entry for each step, in the same order, because nextStep and stepFinished find the entry
    // by the step's index. The start time is a placeholder until the step really begins.
    for (const RunbookStep &step : runbook.steps) {
        RunbookStepResult entry = resultFor(step, RunbookStepStatus::pending);
        entry.startedAt = run.startedAt;
        run.stepResults.append(entry);
    }
    m_current = std::make_unique<Current>();
    m_current->runbook = runbook;
    m_current->target = target;
    m_current->parameters = parameterValues;
    m_current->trigger = trigger;
    m_current->generation = nextGeneration();
    m_activeRun = run;
    // Set before the signals go out, so a slot that calls run() again is turned away instead of
    // replacing the run being started.
    m_running = true;
    publish();
    emit runningChanged(true);

    const QString started = QStringLiteral("Runbook '%1' started on '%2'").arg(runbook.name, target.displayName());
    AppLogger::shared().activity(started, LogSource::runbooks);
    audit(QStringLiteral("runbook_started"), started,
          {{QStringLiteral("trigger"), runbookTriggers.toRaw(trigger)},
           {QStringLiteral("steps"), QString::number(runbook.steps.size())}},
          AuditResult::started);

    const quint64 generation = m_current->generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            // The run may have ended, or another may have begun, between queueing and this call.
            // The same test guards the later callbacks.
            if (!m_current || m_current->generation != generation)
                return;
            bool asksFirst = false;
            QString question;
            if (auto refused = refusal(asksFirst, question)) {
                stopBeforeSteps(RunbookRunStatus::failed, *refused);
                return;
            }
            if (!asksFirst) {
                nextStep();
                return;
            }
            // The answer may come much later, so the run is checked again when it does. Declining
            // leaves the steps untouched and ends the run as cancelled.
            ask(QStringLiteral("Confirm run"), question, [this, generation](bool confirmed) {
                if (!m_current || m_current->generation != generation)
                    return;
                if (confirmed)
                    nextStep();
                else
                    stopBeforeSteps(RunbookRunStatus::cancelled, QStringLiteral("Cancelled before the first step."));
            });
        },
        Qt::QueuedConnection);
    return true;
}

// There are three outcomes: a text means refused, nullopt with asksFirst set means a person must
// agree first, and nullopt alone means go ahead. asksFirst is only ever set to true here, so the
// caller has to pass it in as false. With requireProdAuth, a read-only runbook starts at once on a
// host outside PROD, asks on a PROD host, and is refused there when it comes from a schedule.
std::optional<QString> RunbookExecutor::refusal(bool &asksFirst, QString &question) const
{
    const Runbook &runbook = m_current->runbook;
    const Session *session = m_current->target.session();
    // Only a host target has an environment; tunnel and global targets never count as PROD here.
    const bool prod = session && session->environment == EnvironmentID::prod;
    if (!runbook.isEnabled)
        return QStringLiteral("Run refused: the runbook is disabled.");
    if (runbook.environmentPolicy == RunbookEnvironmentPolicy::blockProd && prod)
        return QStringLiteral("Run refused: this runbook may not run on PROD hosts.");
    // A destructive runbook needs a person under every environment policy, including
    // allowedEverywhere.
    const bool personNeeded = (runbook.environmentPolicy == RunbookEnvironmentPolicy::requireProdAuth && prod)
                              || runbook.environmentPolicy == RunbookEnvironmentPolicy::requireConfirmation
                              || runbook.riskLevel == RunbookRiskLevel::destructive;
    if (!personNeeded)
        return std::nullopt;
    // The reason given follows a fixed order: destructive first, then PROD access, then the
    // runbook's own wish for a confirmation.
    if (unattended())
        return QStringLiteral("Run refused: %1 (%2).")
            .arg(needsAPerson,
                 runbook.riskLevel == RunbookRiskLevel::destructive ? QStringLiteral("destructive runbook")
                 : prod && runbook.environmentPolicy == RunbookEnvironmentPolicy::requireProdAuth
                     ? QStringLiteral("PROD access must be confirmed")
                     : QStringLiteral("the runbook asks for a confirmation first"));
    asksFirst = true;
    // Both names go into a single arg call, which replaces in one pass. With two chained calls, a
    // runbook name containing "%2" would be filled in with the target.
    question = prod ? QStringLiteral("Run '%1' on the PROD host '%2'?").arg(runbook.name, m_current->target.displayName())
                    : QStringLiteral("Run '%1' on '%2'?").arg(runbook.name, m_current->target.displayName());
    return std::nullopt;
}

void RunbookExecutor::stopBeforeSteps(RunbookRunStatus status, const QString &summary)
{
    finish(status, summary);
}

// Starts the step at the current index or ends the run. Cancellation is tested before the end of
// the list, so a run cancelled while its last step finishes ends as cancelled, not as completed.
void RunbookExecutor::nextStep()
{
    Current &cur = *m_current;
    if (cur.cancelled) {
        // The index counts from 0 and the text from 1: cancelling while the first step finishes
        // leaves the index at 1 and reads "Cancelled before step 2."
        finish(RunbookRunStatus::cancelled, QStringLiteral("Cancelled before step %1.").arg(cur.index + 1));
        return;
    }
    // A runbook without steps gets here at once and ends as completed.
    if (cur.index >= cur.runbook.steps.size()) {
        finish(std::nullopt, {});
        return;
    }
    if (cur.index < m_activeRun->stepResults.size()) {
        RunbookStepResult &entry = m_activeRun->stepResults[cur.index];
        entry.status = RunbookStepStatus::running;
        entry.startedAt = QDateTime::currentDateTimeUtc();
        publish();
    }
    // Runs until stepFinished, so the duration of a manual or confirmation step includes the time
    // spent waiting for the person.
    cur.stepClock.start();
    // A copy, so the reference handed to the run method does not depend on m_current. Callbacks
    // that outlive this call capture their own copy.
    const RunbookStep step = cur.runbook.steps.at(cur.index);
    const quint64 generation = cur.generation;
    StepDone done = [this, generation](RunbookStepResult result) {
        // Tested here and again in the queued call, because the run can also end while the result
        // waits in the event loop.
        if (!m_current || m_current->generation != generation)
            return;
        // Always from the event loop, so a step that ends at once does not nest the next.
        QMetaObject::invokeMethod(
            this,
            [this, generation, result = std::move(result)]() mutable {
                if (m_current && m_current->generation == generation)
                    stepFinished(std::move(result));
            },
            Qt::QueuedConnection);
    };
    switch (step.type) {
    case RunbookStepType::manual:
        runManual(step, std::move(done));
        break;
    case RunbookStepType::confirmation:
        runConfirmation(step, std::move(done));
        break;
    case RunbookStepType::appAction:
        runAppAction(step, std::move(done));
        break;
    case RunbookStepType::remoteCommand:
        runRemoteCommand(step, std::move(done));
        break;
    case RunbookStepType::scriptPipeline:
        runPipeline(step, std::move(done));
        break;
    case RunbookStepType::healthCheck:
        runHealthCheck(step, std::move(done));
        break;
    case RunbookStepType::issueScan:
        runIssueScan(step, std::move(done));
        break;
    }
}

// Stores the result in the entry of the step and decides whether the run goes on. The start time
// is left as nextStep set it.
void RunbookExecutor::stepFinished(RunbookStepResult result)
{
    Current &cur = *m_current;
    const RunbookStep &step = cur.runbook.steps.at(cur.index);
    if (cur.index < m_activeRun->stepResults.size()) {
        RunbookStepResult &entry = m_activeRun->stepResults[cur.index];
        entry.status = result.status;
        entry.output = result.output;
        entry.error = result.error;
        entry.exitCode = result.exitCode;
        entry.parsedSummary = result.parsedSummary;
        entry.subResults = result.subResults;
        entry.endedAt = QDateTime::currentDateTimeUtc();
        entry.durationMs = cur.stepClock.elapsed();
        publish();
    }
    // Comes before the tests of stopOnFailure and optional, so an unattended run cannot slip past
    // a manual step that is marked optional.
    if (cur.needsPerson) {
        finish(RunbookRunStatus::failed, QStringLiteral("Stopped at step: %1 (%2)").arg(step.title, needsAPerson));
        return;
    }
    // A failed step that is optional or has stopOnFailure off lets the run go on, but its entry
    // stays failed, so finish() still gives the whole run the status failed.
    if (result.status == RunbookStepStatus::failed && step.stopOnFailure && !step.optional) {
        finish(RunbookRunStatus::failed, QStringLiteral("Failed at step: ") + step.title);
        return;
    }
    // A declined gate ends the run: the steps after it are the ones the operator was asked to
    // let run, and going on would run them all the same.
    if (result.status == RunbookStepStatus::cancelled) {
        finish(RunbookRunStatus::cancelled, QStringLiteral("Cancelled at step: ") + step.title);
        return;
    }
    ++cur.index;
    nextStep();
}

// With a status, the run was stopped early and keeps that status and summary. With nullopt it went
// through all its steps, and both are worked out from their results.
void RunbookExecutor::finish(std::optional<RunbookRunStatus> stoppedAs, const QString &stopSummary)
{
    RunbookRun &run = *m_activeRun;
    if (stoppedAs) {
        // Steps that never started must not stay pending in a record that is closed.
        for (RunbookStepResult &entry : run.stepResults)
            if (entry.status == RunbookStepStatus::pending)
                entry.status = RunbookStepStatus::skipped;
        run.status = *stoppedAs;
        run.summary = stopSummary;
    } else {
        const auto any = [&](RunbookStepStatus status) {
            return std::any_of(run.stepResults.cbegin(), run.stepResults.cend(),
                               [&](const RunbookStepResult &r) { return r.status == status; });
        };
        // The worst result wins: one failure outweighs any number of warnings. Skipped steps do
        // not count against the run, so success, skipped, warning gives warning, and success,
        // skipped gives completed.
        run.status = any(RunbookStepStatus::failed)    ? RunbookRunStatus::failed
                     : any(RunbookStepStatus::warning) ? RunbookRunStatus::warning
                                                       : RunbookRunStatus::completed;
        run.summary = summaryText(run);
    }
    run.endedAt = QDateTime::currentDateTimeUtc();
    publish();

    // Every finished run is kept, stopped ones too, and its schedules learn how it went: a run
    // stopped at a failed step is the one the operator most needs to find in the history, and
    // a schedule whose last status stayed at an earlier success would hide the failure.
    m_store.recordRun(run);
    if (run.triggeredBy == RunbookTrigger::schedule) {
        for (RunbookSchedule schedule : m_store.schedules()) {
            // Schedules are matched by runbook and target, so when several exist for the same
            // pair, all of them get the outcome and a new next run time. The loop variable is a
            // copy, which is why it is handed back to the store.
            if (schedule.runbookId != run.runbookId || schedule.targetId != run.targetId)
                continue;
            schedule.lastRunAt = run.endedAt;
            schedule.lastStatus = run.status;
            schedule.nextRunAt = schedule.schedule.nextRunDate(QDateTime::currentDateTimeUtc());
            m_store.updateSchedule(schedule);
        }
    }

    const QString display = displayName(run.status);
    AppLogger::shared().activity(QStringLiteral("Runbook '%1' finished: %2").arg(run.runbookName, display),
                                 LogSource::runbooks);
    qsizetype ok = 0, failed = 0;
    for (const RunbookStepResult &r : run.stepResults) {
        ok += r.status == RunbookStepStatus::success;
        failed += r.status == RunbookStepStatus::failed;
    }
    // Only completed counts as success in the audit log; a run that ended with warnings is
    // recorded as a failure.
    const AuditResult result = run.status == RunbookRunStatus::completed   ? AuditResult::success
                               : run.status == RunbookRunStatus::cancelled ? AuditResult::cancelled
                                                                           : AuditResult::failure;
    audit(QStringLiteral("runbook_completed"), QStringLiteral("Runbook '%1' %2").arg(run.runbookName, display.toLower()),
          {{QStringLiteral("status"), display},
           {QStringLiteral("steps_ok"), QString::number(ok)},
           {QStringLiteral("steps_failed"), QString::number(failed)},
           {QStringLiteral("duration"), run.durationText()}},
          result);

    // run refers into m_activeRun, which a slot of runningChanged can overwrite by starting the
    // next run. The copy makes sure that runFinished still reports the run that ended.
    const RunbookRun finished = run;
    // From here on, late callbacks of this run find no matching generation and do nothing.
    m_current.reset();
    // A question still open is withdrawn without calling its answer, since the run it belongs to
    // is over.
    if (m_pending) {
        m_pending.reset();
        m_pendingAnswer = {};
        emit confirmationChanged();
    }
    // Cleared before the signals, so a slot can start another run straight away.
    m_running = false;
    emit runningChanged(false);
    emit runFinished(finished);
}

// Marks the run and wakes whatever it is waiting for, and leaves the ending to the usual path. A
// step that cannot be interrupted, such as a health check, runs to its end, and nextStep then sees
// the flag.
void RunbookExecutor::cancel()
{
    if (!m_current)
        return;
    m_current->cancelled = true;
    if (m_current->command)
        m_current->command->cancel();
    // An open question is answered with no. A confirmation step then ends the run as cancelled at
    // that step; a manual step becomes skipped, and nextStep ends the run.
    if (m_pending)
        answerConfirmation(m_pending->id, false);
}

// There is room for one question at a time; a second call would replace the first one's answer.
// Request and answer are stored before anyone is told, so the question can be answered from within
// the signal or the callback.
void RunbookExecutor::ask(const QString &title, const QString &body, std::function<void(bool)> answered)
{
    m_pending = ConfirmationRequest{QUuid::createUuid(), title, body};
    m_pendingAnswer = std::move(answered);
    emit confirmationChanged();
    if (m_services.confirmationRequested)
        m_services.confirmationRequested();
}

void RunbookExecutor::answerConfirmation(const QUuid &requestId, bool confirmed)
{
    // An answer to an earlier question, for example from a dialog left open, does not match the
    // current id and is ignored.
    if (!m_pending || m_pending->id != requestId)
        return;
    // The question is cleared before the answer is called, because the answer may ask the next
    // one: agreeing to "Confirm run" calls nextStep, and a manual first step calls ask at once.
    // Clearing afterwards would wipe that new question. requestId can refer into m_pending, as it
    // does when cancel() calls, so it must not be read after the reset.
    auto answered = std::move(m_pendingAnswer);
    m_pending.reset();
    m_pendingAnswer = {};
    emit confirmationChanged();
    if (answered)
        answered(confirmed);
}

// Saying no marks the step as skipped and the run goes on, unlike a confirmation step, where no
// ends the run.
void RunbookExecutor::runManual(const RunbookStep &step, StepDone done)
{
    if (unattended()) {
        // Must be set before done is called, as stepFinished reads it to stop the run.
        m_current->needsPerson = true;
        RunbookStepResult r = resultFor(step, RunbookStepStatus::failed);
        r.error = QStringLiteral("Stopped: this manual step %1, and nobody is attending this run.").arg(needsAPerson);
        done(std::move(r));
        return;
    }
    ask(step.title, step.instructionText.value_or(step.description), [step, done](bool confirmed) {
        done(confirmed ? resultFor(step, RunbookStepStatus::success, QStringLiteral("Completed by user."))
                       : resultFor(step, RunbookStepStatus::skipped, QStringLiteral("Skipped by user.")));
    });
}

void RunbookExecutor::runConfirmation(const RunbookStep &step, StepDone done)
{
    // Tested before unattended(), so a gate that asks for no confirmation lets scheduled runs
    // through as well.
    if (!step.requiresConfirmation) {
        done(resultFor(step, RunbookStepStatus::success));
        return;
    }
    if (unattended()) {
        m_current->needsPerson = true;
        RunbookStepResult r = resultFor(step, RunbookStepStatus::failed);
        r.error = QStringLiteral("Stopped: this confirmation %1, and nobody is attending this run.").arg(needsAPerson);
        done(std::move(r));
        return;
    }
    ask(step.title, step.instructionText.value_or(step.description), [step, done](bool confirmed) {
        done(confirmed ? resultFor(step, RunbookStepStatus::success, QStringLiteral("User confirmed."))
                       : resultFor(step, RunbookStepStatus::cancelled,
                                   QStringLiteral("User cancelled at confirmation gate.")));
    });
}

// Hands the action to the application together with the target and does not wait for a result. It
// asks no question, so it also happens in unattended runs.
void RunbookExecutor::runAppAction(const RunbookStep &step, StepDone done)
{
    if (!step.appAction) {
        done(resultFor(step, RunbookStepStatus::skipped));
        return;
    }
    if (m_services.performAppAction)
        m_services.performAppAction(*step.appAction, m_current->target);
    done(resultFor(step, RunbookStepStatus::success,
                   runbookAppActions.displayName(*step.appAction) + QStringLiteral(" \u2014 opened.")));
}

// Starts a command and keeps its handle. The outcome is passed on through the event loop, so even
// a transport that reports at once cannot have it handled before the handle has been assigned.
void RunbookExecutor::remote(const Session &session, const QString &command, qint64 timeoutSeconds,
                             std::function<void(RunbookRemoteOutcome)> done)
{
    const quint64 generation = m_current->generation;
    m_current->command = m_transport->run(session, command, timeoutSeconds,
                                          [this, generation, done = std::move(done)](RunbookRemoteOutcome outcome) {
                                              QMetaObject::invokeMethod(
                                                  this,
                                                  [this, generation, done, outcome = std::move(outcome)]() mutable {
                                                      if (!m_current || m_current->generation != generation)
                                                          return;
                                                      // Cleared before done is called, because in a
                                                      // pipeline done may start the next command at once
                                                      // and store its handle here. Clearing afterwards
                                                      // would lose that handle, and cancel() could not
                                                      // reach the command.
                                                      m_current->command.reset();
                                                      done(std::move(outcome));
                                                  },
                                                  Qt::QueuedConnection);
                                          });
}

// A step without a command or without a host is skipped, not failed, so the run goes on. Otherwise
// the exit code is held against the step's expected codes.
void RunbookExecutor::runRemoteCommand(const RunbookStep &step, StepDone done)
{
    if (!step.command) {
        done(resultFor(step, RunbookStepStatus::skipped, QStringLiteral("No command defined")));
        return;
    }
    const Session *session = m_current->target.session();
    if (!session) {
        done(resultFor(step, RunbookStepStatus::skipped,
                       QStringLiteral("Remote command requires a host or camera with SSH access. Target type '%1' is "
                                      "not supported.")
                           .arg(m_current->target.tunnelConfig() ? QStringLiteral("Tunnel") : QStringLiteral("Global"))));
        return;
    }
    // The placeholders are filled before anything is sent. If that is refused, no command runs,
    // and the step fails, or only warns when it is optional.
    const auto filled = substituteVariables(m_current->target, *step.command, m_current->parameters);
    if (!filled) {
        RunbookStepResult r = resultFor(step, step.optional ? RunbookStepStatus::warning : RunbookStepStatus::failed);
        r.error = QStringLiteral("Refused: ") + refusalText(filled.error());
        done(std::move(r));
        return;
    }
    // A single command gets a fixed limit; the step's own `timeoutSeconds` is not used.
    const qint64 limit = remoteCommandTimeLimit;
    remote(*session, *filled, limit, [step, limit, done](RunbookRemoteOutcome outcome) {
        // Both output and error text pass through redaction before they enter the result, which
        // goes on to the run's record and the store.
        RunbookStepResult r = resultFor(step, RunbookStepStatus::success, redactSensitiveOutput(outcome.stdOut));
        r.error = nonEmpty(redactSensitiveOutput(joined(outcome.failureText(limit), outcome.stdErr)));
        r.exitCode = outcome.exitCode;
        // With expected codes 0 and 1, an exit code of 1 is a success; with an empty list only 0
        // is.
        const QList<qint64> accepted = step.expectedExitCodes.isEmpty() ? QList<qint64>{0} : step.expectedExitCodes;
        // A cancelled command also carries a failure, so this has to be tested first. The status
        // applies to optional steps too and makes stepFinished end the run.
        if (outcome.failure && outcome.failure->kind == RunbookDriverFailure::Case::cancelled)
            r.status = RunbookStepStatus::cancelled;
        else if (outcome.failure || !outcome.exitCode || !accepted.contains(*outcome.exitCode))
            r.status = step.optional ? RunbookStepStatus::warning : RunbookStepStatus::failed;
        done(std::move(r));
    });
}

void RunbookExecutor::runPipeline(const RunbookStep &step, StepDone done)
{
    if (!step.pipeline || step.pipeline->isEmpty()) {
        done(resultFor(step, RunbookStepStatus::skipped, QStringLiteral("Empty pipeline.")));
        return;
    }
    auto state = std::make_shared<PipelineState>();
    state->step = step;
    state->done = std::move(done);
    runPipelineCommand(state);
}

// Takes the next command, runs it and calls itself until the list is used up or a failure stops
// it. The step's done is called once, through end.
void RunbookExecutor::runPipelineCommand(std::shared_ptr<PipelineState> state)
{
    const RunbookStep &step = state->step;
    // Builds the result of the step from the flags gathered so far. A failure outweighs a warning,
    // and an optional step turns its failure into a warning. The output lists only commands that
    // were reached.
    const auto end = [state] {
        RunbookStepResult r = resultFor(state->step, RunbookStepStatus::success);
        r.subResults = state->results;
        if (state->failed)
            r.status = state->step.optional ? RunbookStepStatus::warning : RunbookStepStatus::failed;
        else if (state->warned)
            r.status = RunbookStepStatus::warning;
        QStringList lines;
        for (const RunbookCommandResult &c : state->results)
            lines << commandResultLine(c);
        r.output = lines.join(QStringLiteral("  \u00B7  "));
        state->done(std::move(r));
    };
    if (state->index >= step.pipeline->size()) {
        end();
        return;
    }
    // Copied and counted in one go, so every path below can call this method again and get the
    // following command.
    const RunbookPipelineCommand command = step.pipeline->at(state->index++);
    RunbookCommandResult result;
    result.commandTitle = command.title;
    // A cancel() between two commands ends the pipeline here. The command is recorded with its
    // placeholders unfilled, and those after it get no result; nextStep then ends the run.
    if (m_current->cancelled) {
        result.command = command.command;
        result.status = RunbookStepStatus::cancelled;
        state->results << result;
        end();
        return;
    }
    const auto filled = substituteVariables(m_current->target, command.command, m_current->parameters);
    result.command = filled.value_or(command.command);
    // Records a result and tells whether the pipeline must stop. An optional command that fails
    // gives a warning and goes on; one that is not optional and has stopOnFailure off also goes
    // on, but the failed flag stays set for the step.
    const auto judged = [state, command](RunbookCommandResult &r, bool ok) {
        r.status = ok ? RunbookStepStatus::success
                      : command.optional ? RunbookStepStatus::warning
                                         : RunbookStepStatus::failed;
        state->failed |= r.status == RunbookStepStatus::failed;
        state->warned |= r.status == RunbookStepStatus::warning;
        state->results << r;
        return r.status == RunbookStepStatus::failed && command.stopOnFailure;
    };
    const Session *session = m_current->target.session();
    // Without a host, each command is listed as skipped in turn, where a remoteCommand step is
    // skipped as a whole.
    if (!session) {
        result.stdOut = QStringLiteral("Skipped \u2014 no SSH session available.");
        result.status = RunbookStepStatus::skipped;
        state->results << result;
        runPipelineCommand(state);
        return;
    }
    if (!filled) {
        result.stdErr = QStringLiteral("Refused: ") + refusalText(filled.error());
        if (judged(result, false))
            end();
        else
            runPipelineCommand(state);
        return;
    }
    // Started before the command is handed over, so the duration includes connecting and the wait
    // in the event loop.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    remote(*session, *filled, command.timeoutSeconds,
           [this, state, command, result, clock, judged, end](RunbookRemoteOutcome outcome) mutable {
               result.durationMs = clock->elapsed();
               result.stdOut = redactSensitiveOutput(outcome.stdOut);
               result.stdErr = nonEmpty(redactSensitiveOutput(joined(outcome.failureText(command.timeoutSeconds),
                                                                     outcome.stdErr)));
               result.exitCode = outcome.exitCode;
               // Handled apart from judged, because a cancelled command ends the pipeline even
               // when its stopOnFailure is off.
               if (outcome.failure && outcome.failure->kind == RunbookDriverFailure::Case::cancelled) {
                   result.status = RunbookStepStatus::cancelled;
                   state->results << result;
                   end();
                   return;
               }
               // Only 0 counts here; the step's expectedExitCodes are not consulted. A missing
               // exit code does not equal 0 and so counts as a failure.
               const bool ok = !outcome.failure && outcome.exitCode == 0;
               if (judged(result, ok))
                   end();
               else
                   runPipelineCommand(state);
           });
}

// Needs a host or a tunnel and a healthCheck callback, and is skipped without them. The report may
// arrive later; done drops it if the run has ended by then.
void RunbookExecutor::runHealthCheck(const RunbookStep &step, StepDone done)
{
    if (m_current->target.type() == RunbookTargetType::global) {
        done(resultFor(step, RunbookStepStatus::skipped, QStringLiteral("Health check not applicable for global target.")));
        return;
    }
    if (!m_services.healthCheck) {
        done(resultFor(step, RunbookStepStatus::skipped, QStringLiteral("Health check is not available.")));
        return;
    }
    m_services.healthCheck(m_current->target, [step, done](RunbookHealthReport report) {
        using S = RunbookHealthReport::Status;
        QStringList lines;
        for (const auto &item : report.checks) {
            const QString icon = item.status == S::healthy    ? QStringLiteral("\u2705")
                                 : item.status == S::warning  ? QStringLiteral("\u26A0\uFE0F")
                                 : item.status == S::critical ? QStringLiteral("\u274C")
                                                              : QStringLiteral("\u2139\uFE0F");
            lines << icon + u' ' + item.title + QStringLiteral(": ") + item.message;
        }
        // Anything neither healthy nor critical becomes a warning. A critical report fails the
        // step even when it is optional, and stepFinished then uses that flag to let the run go
        // on.
        const RunbookStepStatus status = report.overallStatus == S::healthy    ? RunbookStepStatus::success
                                         : report.overallStatus == S::critical ? RunbookStepStatus::failed
                                                                               : RunbookStepStatus::warning;
        RunbookStepResult r = resultFor(step, status, lines.join(u'\n'));
        r.parsedSummary = report.summary;
        done(std::move(r));
    });
}

// Finding issues does not fail the step: any count is a success, and the number is only reported.
// The step is skipped when there is no callback or when it returns no count.
void RunbookExecutor::runIssueScan(const RunbookStep &step, StepDone done)
{
    const std::optional<int> counted =
        m_services.countActiveIssues ? m_services.countActiveIssues(m_current->target.targetId()) : std::nullopt;
    if (!counted) {
        done(resultFor(step, RunbookStepStatus::skipped, QStringLiteral("Issue scan is not available.")));
        return;
    }
    const int n = *counted;
    // Only 1 goes without the ending: 0 gives "0 issues", 1 gives "1 issue" and 3 gives "3
    // issues".
    const QString plural = n == 1 ? QString() : QStringLiteral("s");
    RunbookStepResult r = resultFor(
        step, RunbookStepStatus::success,
        QStringLiteral("Issue scan complete. Found %1 active issue%2 for this target.").arg(n).arg(plural));
    r.parsedSummary = QStringLiteral("%1 issue%2").arg(n).arg(plural);
    done(std::move(r));
}

} // namespace obre
