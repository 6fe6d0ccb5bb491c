/*
 * Takes a pipeline through its targets in nested coroutines: `run` makes the checks and walks
 * targets and steps, runStep prepares one step and repeats it while retries are left, and
 * runDriver turns a driver's callbacks into something that can be awaited. Results travel back up
 * by value into the execution record, while the live state is told along the way. The cancel flag
 * is shared by all three and read again after the waits, since cancel() can come in while a
 * coroutine is suspended.
 */
#include "runbooks/execution/RunbookExecutor.h"

#include "runbooks/drivers/RunbookPlaceholders.h"
#include "runbooks/execution/RunbookGitRevisionProbe.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

namespace obre {

namespace {

// Keeps the start of the output and drops the rest. With a cap of 5120 and 5000 characters held, a
// chunk of 300 adds only its first 120. The cap counts QString characters, not bytes.
void appendCapped(QString &head, const QByteArray &bytes, qsizetype cap)
{
    if (head.size() < cap)
        head += QString::fromUtf8(bytes).left(cap - head.size());
}

// `previous` is empty for the first step of a target: it then passes onlyIfPreviousSucceeded but
// not onlyIfPreviousFailed. A skipped step counts as neither success nor failure for the step
// after it.
bool conditionHolds(const RunbookCondition &condition, const std::optional<RunbookStepStatus> &previous)
{
    using Kind = RunbookCondition::Kind;
    switch (condition.kind) {
    case Kind::always:
        return true;
    case Kind::onlyIfPreviousSucceeded:
        return !previous || *previous == RunbookStepStatus::success;
    case Kind::onlyIfPreviousFailed:
        return previous && *previous == RunbookStepStatus::failed;
    case Kind::whenPreviousStatusIn:
        return previous && condition.statuses.contains(*previous);
    case Kind::whenOutputEquals:
        return false; // outputs are not captured by this executor
    }
    return true;
}

// For 5 targets with 2 unfinished this gives "3 of 5 target(s) completed."
QString runSummary(bool dryRun, qsizetype targets, qsizetype unfinished)
{
    if (dryRun)
        return QStringLiteral("Dry run of %1 target(s) planned.").arg(targets);
    return QStringLiteral("%1 of %2 target(s) completed.").arg(targets - unfinished).arg(targets);
}

QString exitFailure(std::optional<qint32> exitCode)
{
    if (exitCode)
        return RunbookDriverFailure::unexpectedExitCode(*exitCode).description();
    return QStringLiteral("no exit code");
}

// The order of the tests is the ranking: success, failed and cancelled together give cancelled.
// Skipped steps do not count against the result, and an empty list counts as completed.
RunbookRunStatus overall(const QList<RunbookStepStatus> &statuses)
{
    if (statuses.contains(RunbookStepStatus::cancelled))
        return RunbookRunStatus::cancelled;
    if (statuses.contains(RunbookStepStatus::failed))
        return RunbookRunStatus::failed;
    return RunbookRunStatus::completed;
}

} // namespace

RunbookExecutor::RunbookExecutor(const RunbookDriverRegistry &drivers, Settings settings, QObject *parent)
    : QObject(parent)
    , m_drivers(drivers)
    , m_settings(std::move(settings))
{
}

void RunbookExecutor::cancel()
{
    // The flag is set before the driver is told, so that whatever resumes next already sees it.
    // Nothing here sets it back.
    m_cancelled = true;
    // The local copy keeps the handle alive during the call, even if m_current is reset meanwhile.
    if (auto current = m_current)
        current->cancel();
}

// Both arguments are taken by value: the coroutine's frame has to own them, because it goes on
// after the caller's statement has ended.
QCoro::Task<RunbookExecution> RunbookExecutor::run(RunbookRunRequest request,
                                                   std::shared_ptr<RunbookExecutionState> state)
{
    RunbookExecution execution;
    execution.id = state->executionId;
    execution.projectId = request.project.id;
    execution.projectName = request.project.metadata.name;
    execution.pipelineSnapshot = request.pipeline;
    // The record gets the masked values; the steps are filled from the unmasked ones in the
    // request.
    execution.inputValues = maskInputValues(request.inputValues, request.pipeline.inputs);
    execution.strategy = request.pipeline.runPolicy;
    execution.startedAt = state->startedAt;
    execution.triggeredBy = request.trigger;
    execution.initiator = request.initiator;

    // Each way out goes through here, so a refused run also gets a status, a summary and an end
    // time. The record is complete before the state announces the status.
    const auto end = [&](RunbookRunStatus status, QString summary) {
        execution.status = status;
        execution.summary = std::move(summary);
        execution.endedAt = QDateTime::currentDateTimeUtc();
        state->setStatus(status);
        return execution;
    };

    // Asked for before the checks, so the record of a refused run carries the commit too.
    execution.gitCommit = co_await RunbookGitRevisionProbe::commit(request.project);

    // One missing driver refuses the whole run, before any target has started, so no target is
    // left half done for that reason.
    const QStringList missing = RunbookDriverRegistry::missingDrivers(request.pipeline, request.targets);
    if (!missing.isEmpty())
        co_return end(RunbookRunStatus::failed, QStringLiteral("Run refused: ") + missing.join(QStringLiteral("; ")));

    const auto findings = co_await RunbookPreflightLint::lint(request.pipeline, {}, m_settings.checkers);
    if (!findings.isEmpty()) {
        QStringList texts;
        for (const auto &finding : findings)
            texts << finding.stepTitle + QStringLiteral(": ") + finding.reason;
        co_return end(RunbookRunStatus::failed, QStringLiteral("Preflight lint rejected the run: ")
                                                    + texts.join(QStringLiteral("; ")));
    }

    QList<RunbookStepStatus> all;
    for (const RunbookResolvedTarget &target : std::as_const(request.targets)) {
        RunbookTargetResult targetResult{target.id, target.displayName, RunbookRunStatus::running, {}};
        state->setTargetState(targetResult);
        // These two start anew for each target: a failure that stops one target does not keep the
        // next from running.
        std::optional<RunbookStepStatus> previous;
        bool stopped = false;
        for (const RunbookPipelineStep &step : std::as_const(request.pipeline.steps)) {
            RunbookStepResult result;
            // Cancelling is tested first, so the steps left over on every target are recorded as
            // cancelled rather than skipped.
            if (m_cancelled) {
                result = RunbookStepResult::of(step, RunbookStepStatus::cancelled);
            } else if (stopped || !conditionHolds(step.condition, previous)) {
                result = RunbookStepResult::of(step, RunbookStepStatus::skipped);
            } else {
                result = co_await runStep(request, target, step, *state);
                if (result.status == RunbookStepStatus::failed && step.stopOnFailure)
                    stopped = true;
            }
            // Skipped and cancelled steps count as well. If step 1 fails without stopping, step 2
            // runs on that failure and succeeds, then step 3 sees a success.
            previous = result.status;
            targetResult.steps << result;
            state->setTargetState(targetResult);
        }
        QList<RunbookStepStatus> statuses;
        for (const auto &step : std::as_const(targetResult.steps))
            statuses << step.status;
        targetResult.status = overall(statuses);
        state->setTargetState(targetResult);
        execution.targetResults << targetResult;
        all << statuses;
    }
    const RunbookRunStatus status = overall(all);
    // Cancelled targets are counted here along with failed ones.
    const qsizetype failedTargets = std::count_if(execution.targetResults.cbegin(), execution.targetResults.cend(),
                                                  [](const auto &t) { return t.status != RunbookRunStatus::completed; });
    QString summary = runSummary(request.dryRun, request.targets.size(), failedTargets);
    co_return end(status, summary);
}

// The order matters: the checks that need no secrets come first, then the way out for a dry run,
// then the secrets, then the attempts. The references stay valid because `run` holds what they
// point to while it awaits this.
QCoro::Task<RunbookStepResult> RunbookExecutor::runStep(const RunbookRunRequest &request,
                                                        const RunbookResolvedTarget &target,
                                                        const RunbookPipelineStep &step, RunbookExecutionState &state)
{
    RunbookStepResult result = RunbookStepResult::of(step, RunbookStepStatus::running);
    result.startedAt = QDateTime::currentDateTimeUtc();
    // Closes the result and shows the reason among the live lines, for example "[web] Restart: no
    // exit code". It returns a copy, so callers must co_return it at once.
    const auto fail = [&](const QString &why) {
        result.status = RunbookStepStatus::failed;
        result.failure = why;
        result.endedAt = QDateTime::currentDateTimeUtc();
        state.appendLine(QStringLiteral("[%1] %2: %3").arg(target.displayName, step.title, why),
                         m_settings.streamingLineCap);
        return result;
    };

    RunbookDriverRequest driverRequest;
    driverRequest.step = step;
    driverRequest.target = target;
    driverRequest.correlationId = state.executionId;
    // Stays empty, as this executor captures no outputs.
    const QMap<QString, QString> outputs;
    auto script = substituteTargetPlaceholders(step.script, target, request.inputValues, outputs);
    if (!script)
        co_return fail(QStringLiteral("the target's %1 is refused: %2")
                           .arg(script.error().field, script.error().description()));
    driverRequest.scriptBody = *script;
    for (auto it = step.envVars.cbegin(); it != step.envVars.cend(); ++it) {
        auto value = substituteTargetPlaceholders(it.value(), target, request.inputValues, outputs,
                                                  PlaceholderUse::variableValue);
        if (!value)
            co_return fail(value.error().description());
        driverRequest.interpolatedEnvVars.insert(it.key(), *value);
    }

    auto driver = m_drivers.driver(step.runtime, target);
    if (!driver)
        co_return fail(RunbookDriverRegistry::missingDriverText(step.runtime, target));
    // An answer here means a refusal. It is asked before the dry run leaves, so a dry run reports
    // it too.
    if (auto refused = driver->validate(driverRequest))
        co_return fail(refused->description());

    if (request.dryRun) {
        // Nothing ran, hence skipped, which still lets the target and the run end as completed.
        result.status = RunbookStepStatus::skipped;
        result.endedAt = QDateTime::currentDateTimeUtc();
        state.appendLine(QStringLiteral("[%1] dry run: %2").arg(target.displayName, step.title),
                         m_settings.streamingLineCap);
        co_return result;
    }

    if (request.resolver) {
        // The callback lets the resolver see a cancel that arrives while it is still working.
        auto secrets = co_await request.resolver->resolve(step.credentialRefs, [this] { return m_cancelled; });
        if (!secrets) {
            if (secrets.error().cancelled) {
                result.status = RunbookStepStatus::cancelled;
                co_return result;
            }
            co_return fail(secrets.error().error.description());
        }
        driverRequest.resolvedSecrets = *secrets;
    } else if (!step.credentialRefs.isEmpty()) {
        co_return fail(VaultError::notConfigured().description());
    }

    // `retries` counts the tries after the first: with 2, attempts 0, 1 and 2 run, and the result
    // says 3.
    for (qint64 attempt = 0;; ++attempt) {
        result.attempts = attempt + 1;
        // Emptied for each try, so the record shows the output of the last one only.
        result.stdoutHead.clear();
        result.stderrHead.clear();
        const RunbookDriverEvent finished = co_await runDriver(*driver, driverRequest, result, state);
        result.exitCode = finished.exitCode;
        // Otherwise a success after a failed try would still carry the old reason.
        result.failure.reset();
        // A failure named by the driver wins over the exit code. Without one, the code must be
        // among those the step expects, so 0 is no success unless it is listed.
        if (finished.failure) {
            result.status = RunbookStepStatus::failed;
            if (finished.failure->kind == RunbookDriverFailure::Case::cancelled)
                result.status = RunbookStepStatus::cancelled;
            result.failure = finished.failure->description();
        } else if (finished.exitCode && step.expectedExitCodes.contains(*finished.exitCode)) {
            result.status = RunbookStepStatus::success;
        } else {
            result.status = RunbookStepStatus::failed;
            result.failure = exitFailure(finished.exitCode);
        }
        if (result.status != RunbookStepStatus::failed || attempt >= step.retries || m_cancelled)
            break;
        // A negative wait counts as zero. A cancel does not cut the wait short; it is noticed just
        // after it.
        co_await QCoro::sleepFor(std::chrono::seconds(std::max<qint64>(0, step.retryBackoffSeconds)));
        if (m_cancelled) {
            result.status = RunbookStepStatus::cancelled;
            break;
        }
    }
    result.endedAt = QDateTime::currentDateTimeUtc();
    co_return result;
}

QCoro::Task<RunbookDriverEvent> RunbookExecutor::runDriver(RunbookRuntimeDriver &driver, RunbookDriverRequest request,
                                                           RunbookStepResult &result, RunbookExecutionState &state)
{
    // Shared with the callback, which may outlive this coroutine's frame.
    auto finished = std::make_shared<std::optional<RunbookDriverEvent>>();
    const QString prefix = QStringLiteral("[%1] ").arg(request.target.displayName);
    QPointer<RunbookExecutionState> live(&state);
    QPointer<RunbookExecutor> self(this);
    const qsizetype lineCap = m_settings.streamingLineCap;
    const qsizetype outCap = m_settings.stdoutHeadCap;
    const qsizetype errCap = m_settings.stderrHeadCap;
    // A plain pointer into runStep's frame. It holds while runStep waits here, so output has to
    // arrive before the finished event.
    RunbookStepResult *target = &result;
    auto handle = driver.run(request, [=](const RunbookDriverEvent &event) {
        if (!self)
            return;
        switch (event.kind) {
        case RunbookDriverEvent::Kind::command:
            if (live)
                live->appendLine(prefix + QStringLiteral("$ ") + event.text, lineCap);
            break;
        case RunbookDriverEvent::Kind::stdOut:
        case RunbookDriverEvent::Kind::stdErr: {
            const bool out = event.kind == RunbookDriverEvent::Kind::stdOut;
            appendCapped(out ? target->stdoutHead : target->stderrHead, event.bytes, out ? outCap : errCap);
            if (live) {
                // Empty lines are dropped from the live view, while the capped text above keeps
                // them.
                for (const QString &line : QString::fromUtf8(event.bytes).split(u'\n', Qt::SkipEmptyParts))
                    live->appendLine(prefix + line, lineCap);
            }
            break;
        }
        case RunbookDriverEvent::Kind::waitingForInput:
            break;
        // The event is stored before the signal is queued, so the waiting loop finds it when it
        // wakes.
        case RunbookDriverEvent::Kind::finished:
            *finished = event;
            // Resumed from the event loop, not inside the driver's own callback.
            QMetaObject::invokeMethod(self.data(), [self] { emit self->stepFinished(); }, Qt::QueuedConnection);
            break;
        }
    });
    m_current = handle;
    // A cancel that came before m_current was set had no handle to stop, so it is passed on here.
    if (m_cancelled)
        handle->cancel();
    // The value is tested before each wait. A driver that finishes inside its own run() needs no
    // wait, and its queued signal may then wake the next attempt, which finds its own value empty
    // and waits on.
    while (!finished->has_value())
        co_await qCoro(this, &RunbookExecutor::stepFinished);
    // A later cancel must not reach a run that has ended.
    m_current.reset();
    co_return **finished;
}

} // namespace obre

#include "moc_RunbookExecutor.cpp"
