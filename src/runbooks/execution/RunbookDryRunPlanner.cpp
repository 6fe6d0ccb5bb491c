/*
 * Builds the record of a rehearsal: for each target and step it composes text saying what a real
 * run would do, and runs no script itself. planTargetResults() goes through the targets and has
 * planStepResults() go through the pipeline's steps for each, with stepPlanText() supplying what
 * is stored as the step's standard output. When a driver registry is given, driverPlan() has the
 * matching driver validate the step, and a refusal fails that step and, through it, the target.
 * makeDryRunExecution() wraps results the caller has already planned. Nothing is kept between
 * calls.
 */
#include "runbooks/execution/RunbookDryRunPlanner.h"

#include "runbooks/drivers/RunbookDriver.h"

#include <algorithm>

namespace obre {

namespace {

// The index counts from zero and the shown number from one, so an untitled step at index 0 becomes
// "Untitled step 1".
QString titleOf(const RunbookPipelineStep &step, qsizetype index)
{
    return step.title.isEmpty() ? QStringLiteral("Untitled step %1").arg(index + 1) : step.title;
}

QStringList fenced(const QString &begin, const QString &script, const QString &end)
{
    return {begin, script, end};
}

} // namespace

// Finds the driver for this runtime and target and goes no further than its validate(). A set
// refusal means the step would not run; an empty driver name means that no driver was found, as
// opposed to one that refused.
RunbookDryRunPlanner::DriverPlan RunbookDryRunPlanner::driverPlan(const RunbookDriverRegistry &drivers,
                                                                  const RunbookPipelineStep &step,
                                                                  const RunbookResolvedTarget &target)
{
    const auto driver = drivers.driver(step.runtime, target);
    if (!driver)
        return {{}, RunbookDriverRegistry::missingDriverText(step.runtime, target)};
    RunbookDriverRequest request;
    request.step = step;
    request.scriptBody = step.script;
    request.target = target;
    if (auto refused = driver->validate(request))
        return {driver->driverName(), refused->description()};
    return {driver->driverName(), std::nullopt};
}

// Answers one result per target, in the order given. Without a registry no step can be refused, so
// every target comes out completed; so does a target of a pipeline without steps, since there is
// no failed step to find.
QList<RunbookTargetResult> RunbookDryRunPlanner::planTargetResults(const RunbookPipeline &pipeline,
                                                                   const QList<RunbookResolvedTarget> &targets,
                                                                   const RunbookDriverRegistry *drivers)
{
    // Taken once, so all targets share one start time, while each gets its own end time after its
    // steps are planned.
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QList<RunbookTargetResult> results;
    for (const RunbookResolvedTarget &target : targets) {
        RunbookTargetResult result;
        result.targetId = target.id;
        result.targetKind = runbookTargetKind(target.kind);
        result.targetName = target.displayName;
        result.environment = target.environment;
        result.stepResults = planStepResults(pipeline, target, drivers);
        const bool refused = std::any_of(result.stepResults.cbegin(), result.stepResults.cend(), [](const auto &step) {
            return step.status == RunbookStepStatus::failed;
        });
        result.status = refused ? RunbookRunStatus::failed : RunbookRunStatus::completed;
        result.startedAt = start;
        result.endedAt = QDateTime::currentDateTimeUtc();
        results << result;
    }
    return results;
}

// Plans every step even after a refused one, so a single rehearsal shows all refusals for the
// target and not just the first.
QList<RunbookStepResultV2> RunbookDryRunPlanner::planStepResults(const RunbookPipeline &pipeline,
                                                                 const RunbookResolvedTarget &target,
                                                                 const RunbookDriverRegistry *drivers)
{
    QList<RunbookStepResultV2> results;
    for (qsizetype i = 0; i < pipeline.steps.size(); ++i) {
        const RunbookPipelineStep &step = pipeline.steps.at(i);
        RunbookStepResultV2 result;
        result.startedAt = QDateTime::currentDateTimeUtc();
        // Nothing runs, so the step ends at the moment it starts and has a duration of zero.
        result.endedAt = result.startedAt;
        result.stepId = step.id;
        result.title = titleOf(step, i);
        result.runtime = step.runtime;
        // Stays empty when there is no registry, which means "not checked" and is different from a
        // plan holding a refusal: the step then counts as a success and its text names no driver.
        std::optional<DriverPlan> driver;
        if (drivers)
            driver = driverPlan(*drivers, step, target);
        result.stdoutHead = stepPlanText(step, i, pipeline.steps.size(), target, driver);
        // Counts UTF-8 bytes, not characters: the dash in the header is one QChar but three bytes,
        // so this is larger than the text's length.
        result.stdoutBytes = result.stdoutHead.toUtf8().size();
        // A refused step keeps its plan text as output and carries the refusal as failure and
        // error output as well. Only the success branch sets an exit code.
        if (driver && driver->refusal) {
            result.status = RunbookStepStatus::failed;
            result.failure = QStringLiteral("Run refused: ") + *driver->refusal;
            result.stderrHead = *result.failure;
            result.stderrBytes = result.stderrHead.toUtf8().size();
        } else {
            result.status = RunbookStepStatus::success;
            result.exitCode = 0;
        }
        results << result;
    }
    return results;
}

QString RunbookDryRunPlanner::stepPlanText(const RunbookPipelineStep &step, qsizetype index, qsizetype stepCount,
                                           const RunbookResolvedTarget &target, const std::optional<DriverPlan> &driver)
{
    QStringList lines{QStringLiteral("# DRY RUN — no spawn, no network, no side effects"),
                      QStringLiteral("# step %1/%2 — runtime=%3 target=%4")
                          .arg(index + 1)
                          .arg(stepCount)
                          .arg(runbookRuntimes.toRaw(step.runtime), target.displayName)};
    // The name is empty when no driver was found; the refusal line below then stands alone and
    // gives the reason.
    if (driver && !driver->driverName.isEmpty())
        lines << QStringLiteral("# driver: ") + driver->driverName;
    if (driver && driver->refusal)
        lines << QStringLiteral("# refused: ") + *driver->refusal;
    const QString &script = step.script;
    // Shared by the runtimes whose script is shown under the plain markers; the others fence it
    // with markers naming what the script holds.
    const auto scriptBlock = [&] { return fenced(QStringLiteral("# --- BEGIN SCRIPT ---"), script, QStringLiteral("# --- END SCRIPT ---")); };
    // There is no default branch, so a runtime added without a case here would get the header
    // lines but not its script.
    switch (step.runtime) {
    case RunbookRuntime::bash:
    case RunbookRuntime::local:
        // Only the shell and Python cases say how the target would be reached; the line is left
        // out when the target has no such description.
        if (auto line = connectionLine(target))
            lines << *line;
        lines << scriptBlock();
        break;
    case RunbookRuntime::python:
        if (auto line = connectionLine(target))
            lines << *line;
        lines << QStringLiteral("# would pipe to: python3 -") << scriptBlock();
        break;
    case RunbookRuntime::powershell:
        lines << QStringLiteral("# would dispatch via: powershell -NoProfile -Command -") << scriptBlock();
        break;
    case RunbookRuntime::terraform:
        lines << QStringLiteral("# would run terraform plan/apply against the resolved backend")
              << fenced(QStringLiteral("# --- BEGIN HCL ---"), script, QStringLiteral("# --- END HCL ---"));
        break;
    case RunbookRuntime::ansible:
        lines << QStringLiteral("# would dispatch playbook (no ansible-playbook invocation in dry mode)")
              << fenced(QStringLiteral("# --- BEGIN PLAYBOOK ---"), script, QStringLiteral("# --- END PLAYBOOK ---"));
        break;
    case RunbookRuntime::kubectl:
        lines << QStringLiteral("# would apply the following manifest via `kubectl apply -f -` in context: ")
                     + contextLabel(target)
              << fenced(QStringLiteral("# --- BEGIN MANIFEST ---"), script, QStringLiteral("# --- END MANIFEST ---"));
        break;
    case RunbookRuntime::helm:
        lines << QStringLiteral("# would run helm in context: ") + contextLabel(target)
              << fenced(QStringLiteral("# --- BEGIN VALUES / COMMAND ---"), script, QStringLiteral("# --- END ---"));
        break;
    case RunbookRuntime::go:
        lines << QStringLiteral("# would compile + run go source (no toolchain invocation in dry mode)")
              << fenced(QStringLiteral("# --- BEGIN GO ---"), script, QStringLiteral("# --- END GO ---"));
        break;
    }
    return lines.join(u'\n');
}

// Describes how a script would reach the target. Empty for a cluster and for a session that is not
// SSH, so callers must check before adding the line.
std::optional<QString> RunbookDryRunPlanner::connectionLine(const RunbookResolvedTarget &target)
{
    switch (target.kind) {
    case RunbookResolvedTarget::Kind::operatorLocal:
        return QStringLiteral("# would execute locally on this computer (no ssh child)");
    case RunbookResolvedTarget::Kind::kubernetesCluster:
        return std::nullopt;
    case RunbookResolvedTarget::Kind::session:
        // Only a session goes on to the code below; the other kinds have been answered already.
        break;
    }
    const Session &session = target.session;
    if (session.type != SessionType::ssh)
        return std::nullopt;
    QString line = QStringLiteral("# would connect via: ssh");
    // The port is shown only when it is set and differs from SSH's default. Port 2222 with user
    // "ops" and host "db1" gives "ssh -p 2222 ops@db1"; port 22 or 0 without a user gives "ssh
    // db1".
    if (session.port != 0 && session.port != 22)
        line += QStringLiteral(" -p %1").arg(session.port);
    line += u' ';
    if (!session.username.isEmpty())
        line += session.username + u'@';
    return line + session.host;
}

// For a session the label is the session's own name, not its host and not the target's display
// name.
QString RunbookDryRunPlanner::contextLabel(const RunbookResolvedTarget &target)
{
    switch (target.kind) {
    case RunbookResolvedTarget::Kind::session:
        return target.session.name;
    case RunbookResolvedTarget::Kind::kubernetesCluster:
        return target.displayName;
    case RunbookResolvedTarget::Kind::operatorLocal:
        break;
    }
    return QStringLiteral("operator-local");
}

// Fills the record from what it is given and plans nothing itself. The caller must take startedAt
// before planning, because the end time is read here and the two together are meant to span the
// planning.
RunbookExecution RunbookDryRunPlanner::makeDryRunExecution(const QUuid &executionId, const RunbookProject &project,
                                                           const RunbookPipeline &pipeline,
                                                           const QMap<QString, QString> &inputValues,
                                                           const RunbookInitiator &initiator,
                                                           const std::optional<QString> &gitCommit,
                                                           const QList<RunbookTargetResult> &targetResults,
                                                           const QDateTime &startedAt)
{
    RunbookExecution execution;
    execution.id = executionId;
    execution.projectId = project.id;
    execution.projectName = project.metadata.name;
    execution.gitCommit = gitCommit;
    execution.pipelineSnapshot = pipeline;
    execution.inputValues = inputValues;
    execution.strategy = pipeline.runPolicy;
    execution.startedAt = startedAt;
    execution.endedAt = QDateTime::currentDateTimeUtc();
    execution.triggeredBy = RunbookTrigger::manual;
    execution.initiator = initiator;
    execution.targetResults = targetResults;
    execution.status = RunbookRunStatus::completed;
    // Counts the pipeline's steps once, not once per target: 2 targets and 3 steps read "2
    // target(s), 3 step(s)", although the target results then hold 6 step results.
    execution.summary = QStringLiteral("DRY RUN — %1 target(s), %2 step(s), no side effects")
                            .arg(targetResults.size())
                            .arg(pipeline.steps.size());
    return execution;
}

} // namespace obre
