/*
 * Converts a runbook and its run in two independent ways: stepLines and closingLines give stream
 * lines to show, while record builds a RunbookExecution holding a pipeline snapshot and a single
 * target result. Where a runbook step and its result are paired here, it is by position and not by
 * id, so run.stepResults has to keep the order of runbook.steps. The functions change none of
 * their inputs and keep no state that varies between calls.
 */
#include "runbooks/execution/RunbookFirstGenerationRecord.h"

#include "runbooks/legacy/RunbookExecutor.h"

#include <QStringList>

namespace obre::RunbookFirstGenerationRecord {

namespace {

using Stream = RunbookStreamLine::Stream;

RunbookStreamLine line(const QUuid &stepId, Stream stream, const QString &text)
{
    RunbookStreamLine out;
    out.stepId = stepId;
    out.stream = stream;
    out.line = text;
    return out;
}

// Absent or empty text adds no line. Otherwise the newlines at the end are dropped and blank lines
// inside are kept: "a\n\nb\n" gives "a", "" and "b", while a lone "\n" still gives one blank line.
void addLines(QList<RunbookStreamLine> &out, const QUuid &stepId, Stream stream, const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return;
    QString body = *text;
    while (body.endsWith(u'\n'))
        body.chop(1);
    for (const QString &part : body.split(u'\n'))
        out << line(stepId, stream, part);
}

// Used for both the snapshot and the step results, so the two agree on a step's runtime.
RunbookRuntime runtimeOf(const RunbookStep &step)
{
    return step.type == RunbookStepType::remoteCommand || step.type == RunbookStepType::scriptPipeline
               ? RunbookRuntime::bash
               : RunbookRuntime::local;
}

// The first field that is set wins, even when it is empty: a step with an empty pipeline gets an
// empty script, not its instruction text. Pipeline commands become one line each, in order.
QString scriptOf(const RunbookStep &step)
{
    if (step.command)
        return *step.command;
    if (step.pipeline) {
        QStringList commands;
        for (const RunbookPipelineCommand &command : *step.pipeline)
            commands << command.command;
        return commands.join(u'\n');
    }
    return step.instructionText.value_or(QString());
}

// What a step's record keeps of its output: the step's own text and each command's result.
QString stdoutOf(const RunbookStepResult &result)
{
    QStringList parts;
    if (result.output && !result.output->isEmpty())
        parts << *result.output;
    // The result line goes in for each command, even one that printed nothing, so the text still
    // shows that it has a result.
    for (const RunbookCommandResult &command : result.subResults) {
        parts << RunbookExecutor::commandResultLine(command);
        if (command.stdOut && !command.stdOut->isEmpty())
            parts << *command.stdOut;
    }
    if (result.parsedSummary && !result.parsedSummary->isEmpty())
        parts << *result.parsedSummary;
    return parts.join(u'\n');
}

// A command's title stands before its error text once, not on each line of it: "disk:
// first\nsecond" for a two-line error.
QString stderrOf(const RunbookStepResult &result)
{
    QStringList parts;
    if (result.error && !result.error->isEmpty())
        parts << *result.error;
    for (const RunbookCommandResult &command : result.subResults)
        if (command.stdErr && !command.stdErr->isEmpty())
            parts << command.commandTitle + QStringLiteral(": ") + *command.stdErr;
    return parts.join(u'\n');
}

std::optional<QDateTime> stepEnd(const RunbookStepResult &result)
{
    if (result.endedAt)
        return result.endedAt;
    return std::nullopt;
}

} // namespace

QString statusWord(RunbookStepStatus status)
{
    return runbookStepStatuses.toRaw(status);
}

QUuid targetIdOf(const RunbookExecutionTarget &target)
{
    // Runs against nothing in particular share one id, as this computer.
    static const QUuid global = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000006c"));
    return target.targetId().value_or(global);
}

QList<RunbookStreamLine> stepLines(const RunbookStep &step, const RunbookStepResult &result)
{
    QList<RunbookStreamLine> out;
    // Both values go in through one arg call, so a title that itself contains "%2" is not filled
    // in with the status.
    out << line(step.id, Stream::echo, QStringLiteral("▶ %1 — %2").arg(step.title, statusWord(result.status)));
    addLines(out, step.id, Stream::stdOut, result.output);
    for (const RunbookCommandResult &command : result.subResults) {
        out << line(step.id, Stream::echo, RunbookExecutor::commandResultLine(command));
        addLines(out, step.id, Stream::stdOut, command.stdOut);
        addLines(out, step.id, Stream::stdErr, command.stdErr);
    }
    // The step's own error comes after the output of its commands, so it reads as the outcome of
    // them.
    addLines(out, step.id, Stream::stdErr, result.error);
    if (result.parsedSummary && !result.parsedSummary->isEmpty())
        out << line(step.id, Stream::echo, step.title + QStringLiteral(": ") + *result.parsedSummary);
    return out;
}

QList<RunbookStreamLine> closingLines(const Runbook &runbook, const RunbookRun &run)
{
    QList<RunbookStreamLine> out;
    // Stops at the shorter list, so a run that ended before its last steps gets verdicts just for
    // the steps that have results.
    for (qsizetype i = 0; i < runbook.steps.size() && i < run.stepResults.size(); ++i) {
        const RunbookStep &step = runbook.steps.at(i);
        const RunbookStepResult &result = run.stepResults.at(i);
        if (step.type != RunbookStepType::healthCheck)
            continue;
        // A parsed summary is preferred as the explanation; plain output stands in for it only
        // when the check was skipped.
        QString verdict = QStringLiteral("Health check verdict: ") + statusWord(result.status);
        if (result.parsedSummary && !result.parsedSummary->isEmpty())
            verdict += QStringLiteral(" — ") + *result.parsedSummary;
        else if (result.output && !result.output->isEmpty() && result.status == RunbookStepStatus::skipped)
            verdict += QStringLiteral(" — ") + *result.output;
        out << line(step.id, Stream::echo, verdict);
    }
    // The summary belongs to the whole run, so its line carries a null step id.
    if (!run.summary.isEmpty())
        out << line(QUuid(), Stream::echo, run.summary);
    return out;
}

RunbookPipeline pipelineOf(const Runbook &runbook)
{
    RunbookPipeline pipeline;
    for (const RunbookStep &step : runbook.steps) {
        RunbookPipelineStep out = RunbookPipelineStep::make(step.title, runtimeOf(step), scriptOf(step));
        // Keeps the runbook step's id, the same one stepLines puts on its lines, so output can be
        // matched to the snapshot.
        out.id = step.id;
        if (!step.description.isEmpty())
            out.description = step.description;
        out.timeoutSeconds = step.timeoutSeconds;
        out.stopOnFailure = step.stopOnFailure;
        out.expectedExitCodes = step.expectedExitCodes;
        out.requiresConfirmation = step.requiresConfirmation;
        pipeline.steps << out;
    }
    return pipeline;
}

RunbookExecution record(const QUuid &executionId, const Runbook &runbook, const RunbookExecutionTarget &target,
                        const RunbookRun &run)
{
    RunbookExecution out;
    out.id = executionId;
    out.projectId = runbook.id;
    out.projectName = runbook.name;
    out.pipelineSnapshot = pipelineOf(runbook);
    out.inputValues = run.parameterValues;
    out.startedAt = run.startedAt;
    out.endedAt = run.endedAt;
    out.triggeredBy = run.triggeredBy;
    out.initiator = RunbookInitiator::current();
    out.status = run.status;
    out.summary = run.summary;

    // The run's status and times are repeated here, since this is the record's one target.
    RunbookTargetResult result;
    result.targetId = targetIdOf(target);
    result.targetName = target.displayName();
    // The kind depends on the session alone: a target without one is recorded as operatorLocal,
    // whatever id targetIdOf gives it.
    result.targetKind = target.session() ? RunbookTargetKind::session : RunbookTargetKind::operatorLocal;
    if (const Session *session = target.session())
        result.environment = session->environment;
    result.status = run.status;
    result.startedAt = run.startedAt;
    result.endedAt = run.endedAt;
    // The summary doubles as the error message only for a failed or cancelled run; other states
    // leave errorMessage unset here.
    if (run.status == RunbookRunStatus::failed || run.status == RunbookRunStatus::cancelled)
        result.errorMessage = run.summary;
    for (qsizetype i = 0; i < run.stepResults.size(); ++i) {
        const RunbookStepResult &step = run.stepResults.at(i);
        RunbookStepResultV2 v2;
        v2.stepId = step.stepId;
        v2.title = step.title;
        // Results beyond the runbook's steps are still recorded, with the local runtime, since
        // there is no step to take it from.
        v2.runtime = i < runbook.steps.size() ? runtimeOf(runbook.steps.at(i)) : RunbookRuntime::local;
        v2.status = step.status;
        v2.stdoutHead = stdoutOf(step);
        v2.stderrHead = stderrOf(step);
        // Sizes count UTF-8 bytes of the text assembled above, command result lines included, so
        // "é" counts as 2.
        v2.stdoutBytes = v2.stdoutHead.toUtf8().size();
        v2.stderrBytes = v2.stderrHead.toUtf8().size();
        v2.exitCode = step.exitCode;
        v2.startedAt = step.startedAt;
        v2.endedAt = stepEnd(step);
        // A step without a measured duration is recorded as 0.
        v2.durationMs = step.durationMs.value_or(0);
        result.stepResults << v2;
    }
    out.targetResults << result;
    return out;
}

} // namespace obre::RunbookFirstGenerationRecord
