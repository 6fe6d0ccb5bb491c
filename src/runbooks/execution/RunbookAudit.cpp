/*
 * Turns reported run, step and change events into entries of the audit log. Run and step events
 * enter through record, which picks a path by the action word and builds a map of text details;
 * for an end, the logged action, severity and result follow from the status or outcome. Change
 * events have a function each and meet in logChange, which adds the change's identity. Nothing is
 * kept between calls, and the correlationId detail ties the entries of one run or change together.
 */
#include "runbooks/execution/RunbookAudit.h"

#include "logging/AuditLogStore.h"
#include "runbooks/execution/RunbookChange.h"

namespace obre {

namespace {

// Every id in the details goes through here, as upper case without braces, so entries can be
// matched by comparing the text.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The details that run and step events have in common. The caller picks the correlation: run
// events pass their execution id, step events the input's own correlationId.
QMap<QString, QString> frame(const AuditEventInput &input, const QUuid &correlation)
{
    QMap<QString, QString> details{{QStringLiteral("runbookProjectId"), uuidText(input.projectId)},
                                   {QStringLiteral("runbookName"), input.runbookName},
                                   {QStringLiteral("executionId"), uuidText(input.executionId)},
                                   {QStringLiteral("correlationId"), uuidText(correlation)}};
    if (input.gitCommit && !input.gitCommit->isEmpty())
        details.insert(QStringLiteral("gitCommit"), *input.gitCommit);
    // The key is written for dry runs alone; its absence means the run was not reported as one.
    if (input.dryRun)
        details.insert(QStringLiteral("dryRun"), QStringLiteral("true"));
    return details;
}

// Guards stepDetails, which dereferences these six optionals without a check of its own. Presence
// is what counts: a step index of 0 or an empty title passes.
bool describesStep(const AuditEventInput &input)
{
    return input.stepId && input.stepIndex && input.stepTitle && input.runtime && input.attempt && input.maxAttempts;
}

// Precondition: describesStep returned true for the input, since reading an empty optional is
// undefined behaviour. The target fields are not part of that check and are therefore tested one
// by one below.
QMap<QString, QString> stepDetails(const AuditEventInput &input)
{
    QMap<QString, QString> details = frame(input, input.correlationId);
    details.insert(QStringLiteral("stepId"), uuidText(*input.stepId));
    details.insert(QStringLiteral("stepIndex"), QString::number(*input.stepIndex));
    details.insert(QStringLiteral("stepTitle"), *input.stepTitle);
    details.insert(QStringLiteral("runtime"), runbookRuntimes.toRaw(*input.runtime));
    details.insert(QStringLiteral("attempt"), QString::number(*input.attempt));
    details.insert(QStringLiteral("maxAttempts"), QString::number(*input.maxAttempts));
    if (input.targetId)
        details.insert(QStringLiteral("stepTargetId"), uuidText(*input.targetId));
    if (input.targetName)
        details.insert(QStringLiteral("stepTargetName"), *input.targetName);
    if (input.targetHost && !input.targetHost->isEmpty())
        details.insert(QStringLiteral("targetHost"), *input.targetHost);
    return details;
}

// The values of an audit entry that are chosen together, so that action word, severity and result
// agree.
struct Verdict {
    QString action;
    AuditSeverity severity;
    AuditResult result;
};

// Maps a run's final status to its entry. Whatever is neither completed nor cancelled falls to the
// default and is logged as a failure with warning severity, so a status added later counts as
// failed until it gets its own case.
Verdict runVerdict(RunbookRunStatus status)
{
    switch (status) {
    case RunbookRunStatus::completed:
        return {QStringLiteral("runbook_completed"), AuditSeverity::info, AuditResult::success};
    case RunbookRunStatus::cancelled:
        return {QStringLiteral("runbook_cancelled"), AuditSeverity::info, AuditResult::cancelled};
    default:
        return {QStringLiteral("runbook_failed"), AuditSeverity::warning, AuditResult::failure};
    }
}

// A step that ended with a warning counts as succeeded at info severity, and a skipped one has the
// result success under its own action word. The exact outcome survives in the outcome detail that
// record adds.
Verdict stepVerdict(RunbookStepStatus outcome)
{
    switch (outcome) {
    case RunbookStepStatus::success:
    case RunbookStepStatus::warning:
        return {QStringLiteral("runbook_step_succeeded"), AuditSeverity::info, AuditResult::success};
    case RunbookStepStatus::skipped:
        return {QStringLiteral("runbook_step_skipped"), AuditSeverity::info, AuditResult::success};
    case RunbookStepStatus::cancelled:
        return {QStringLiteral("runbook_step_cancelled"), AuditSeverity::info, AuditResult::cancelled};
    default:
        return {QStringLiteral("runbook_step_failed"), AuditSeverity::warning, AuditResult::failure};
    }
}

// Only step events name an environment: a run spans targets of several.
void log(AuditLogStore &store, const AuditEventInput &input, const Verdict &verdict, const QString &message,
         const QMap<QString, QString> &details, std::optional<QString> errorMessage, bool stepEvent)
{
    store.log(AuditCategory::runbook, verdict.action, verdict.severity, AuditTargetType::runbook, input.projectId,
              input.runbookName, stepEvent ? input.environment : std::nullopt, std::nullopt, std::nullopt, message, details, verdict.result,
              std::move(errorMessage));
}

// Shared end of the change functions. The change's id serves as both changeId and correlationId,
// and executionId links the entry to the run once there is one.
void logChange(AuditLogStore *store, const RunbookChange &change, const Verdict &verdict, const QString &message,
               const QMap<QString, QString> &extra)
{
    QMap<QString, QString> details{{QStringLiteral("runbookProjectId"), uuidText(change.projectId)},
                                   {QStringLiteral("runbookName"), change.projectName},
                                   {QStringLiteral("changeId"), uuidText(change.id)},
                                   {QStringLiteral("correlationId"), uuidText(change.id)},
                                   {QStringLiteral("changeName"), change.displayName},
                                   {QStringLiteral("changeState"), runbookChangeStates.toRaw(change.state)}};
    if (change.executionId)
        details.insert(QStringLiteral("executionId"), uuidText(*change.executionId));
    // Inserting a map replaces values under equal keys, so the extra details win over the ones
    // above. changeExecuting relies on it: the executionId it passes takes the place of the
    // change's own, if that is already set.
    details.insert(extra);
    AuditLogStore &audit = store ? *store : AuditLogStore::shared();
    audit.log(AuditCategory::runbook, verdict.action, verdict.severity, AuditTargetType::runbook, change.projectId,
              change.projectName, std::nullopt, std::nullopt, std::nullopt, message, details,
              verdict.result);
}

QString quotedName(const RunbookChange &change)
{
    return u'\'' + change.displayName + u'\'';
}

// The status recorded on the change wins; the fallback, which each caller matches to its event, is
// used when none was recorded.
QMap<QString, QString> finalStatusDetail(const RunbookChange &change, RunbookRunStatus fallback)
{
    return {{QStringLiteral("finalStatus"), runbookRunStatuses.toRaw(change.finalStatus.value_or(fallback))}};
}

} // namespace

void RunbookAudit::changeCreated(const RunbookChange &change, qint64 targets, qint64 steps, AuditLogStore *store)
{
    logChange(store, change, {QStringLiteral("runbook_change_created"), AuditSeverity::info, AuditResult::started},
              QStringLiteral("change %1 opened").arg(quotedName(change)),
              {{QStringLiteral("targets"), QString::number(targets)}, {QStringLiteral("steps"), QString::number(steps)}});
}

void RunbookAudit::blastRadiusComputed(const RunbookChange &change, const RunbookBlastRadius &radius,
                                       AuditLogStore *store)
{
    // Environments without targets still get their key, with 0, because value() returns a default
    // for a missing entry.
    QMap<QString, QString> details{
        {QStringLiteral("targets"), QString::number(radius.targetCount)},
        {QStringLiteral("steps"), QString::number(radius.stepCount)},
        {QStringLiteral("risk"), runbookRiskLevels.toRaw(radius.declaredRiskLevel)},
        {QStringLiteral("envPolicy"), runbookEnvironmentPolicies.toRaw(radius.environmentPolicy)},
        {QStringLiteral("envsProd"), QString::number(radius.environmentBreakdown.value(EnvironmentID::prod))},
        {QStringLiteral("envsStaging"), QString::number(radius.environmentBreakdown.value(EnvironmentID::staging))},
        {QStringLiteral("envsDev"), QString::number(radius.environmentBreakdown.value(EnvironmentID::dev))},
        {QStringLiteral("envsUnenv"), QString::number(radius.unenvironedTargetCount)},
        {QStringLiteral("requiresApproval"),
         radius.requiresApprovalFor.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")}};
    // The three estimate details appear together or not at all: without a duration, a confidence
    // and a run count would describe nothing.
    if (radius.estimatedDurationMs) {
        details.insert(QStringLiteral("estDurationMs"), QString::number(*radius.estimatedDurationMs));
        details.insert(QStringLiteral("estConfidence"), durationConfidences.toRaw(radius.durationConfidence));
        details.insert(QStringLiteral("priorRuns"), QString::number(radius.priorSuccessfulRuns));
    }
    logChange(store, change,
              {QStringLiteral("runbook_change_blast_radius_computed"), AuditSeverity::info, AuditResult::success},
              QStringLiteral("blast radius computed for %1").arg(quotedName(change)), details);
}

void RunbookAudit::changePendingApproval(const RunbookChange &change, AuditLogStore *store)
{
    QStringList matched;
    if (change.approval) {
        for (EnvironmentID environment : change.approval->matchedEnvironments.values(environments))
            matched << toRaw(environment);
    }
    // Sorted as text, so the same environments give the same matchedEnvs string each time. With no
    // approval on the change the list is empty and the key holds an empty text.
    matched.sort();
    logChange(store, change,
              {QStringLiteral("runbook_change_pending_approval"), AuditSeverity::warning, AuditResult::success},
              QStringLiteral("change %1 awaiting approval").arg(quotedName(change)),
              {{QStringLiteral("matchedEnvs"), matched.join(u',')}});
}

void RunbookAudit::changeApproved(const RunbookChange &change, AuditLogStore *store)
{
    QMap<QString, QString> details;
    // Without an approval record the event is still logged, just without decision or approver. The
    // approver's name and role are optional one by one.
    if (change.approval) {
        details.insert(QStringLiteral("decision"), runbookChangeDecisions.toRaw(change.approval->decision));
        details.insert(QStringLiteral("selfApproved"),
                       change.approval->selfApproved ? QStringLiteral("true") : QStringLiteral("false"));
        if (change.approval->approverMacUsername)
            details.insert(QStringLiteral("approver"), *change.approval->approverMacUsername);
        if (change.approval->approverRole)
            details.insert(QStringLiteral("approverRole"), *change.approval->approverRole);
    }
    logChange(store, change, {QStringLiteral("runbook_change_approved"), AuditSeverity::info, AuditResult::success},
              QStringLiteral("change %1 approved").arg(quotedName(change)), details);
}

void RunbookAudit::changeExecuting(const RunbookChange &change, const QUuid &executionId, AuditLogStore *store)
{
    logChange(store, change, {QStringLiteral("runbook_change_executing"), AuditSeverity::info, AuditResult::started},
              QStringLiteral("change %1 executing").arg(quotedName(change)),
              {{QStringLiteral("executionId"), uuidText(executionId)}});
}

void RunbookAudit::changeCompleted(const RunbookChange &change, AuditLogStore *store)
{
    logChange(store, change, {QStringLiteral("runbook_change_completed"), AuditSeverity::info, AuditResult::success},
              QStringLiteral("change %1 completed").arg(quotedName(change)),
              finalStatusDetail(change, RunbookRunStatus::completed));
}

void RunbookAudit::changeFailed(const RunbookChange &change, AuditLogStore *store)
{
    logChange(store, change, {QStringLiteral("runbook_change_failed"), AuditSeverity::warning, AuditResult::failure},
              QStringLiteral("change %1 failed").arg(quotedName(change)),
              finalStatusDetail(change, RunbookRunStatus::failed));
}

void RunbookAudit::changeCancelled(const RunbookChange &change, AuditLogStore *store)
{
    logChange(store, change, {QStringLiteral("runbook_change_cancelled"), AuditSeverity::info, AuditResult::cancelled},
              QStringLiteral("change %1 cancelled").arg(quotedName(change)),
              finalStatusDetail(change, RunbookRunStatus::cancelled));
}

// Three paths: run start, run end and step. The first two return early; whatever else arrives is
// handled as a step event and is dropped without an entry when its fields are incomplete.
void RunbookAudit::record(const AuditEventInput &input, AuditLogStore *store)
{
    AuditLogStore &audit = store ? *store : AuditLogStore::shared();
    const QString runbook = QStringLiteral("runbook '%1'").arg(input.runbookName);
    if (input.action == u"runbook_started") {
        QMap<QString, QString> details = frame(input, input.executionId);
        // Missing values are filled in rather than left out: a start without trigger or policy is
        // logged as manual and sequential, with 0 for missing counts.
        details.insert(QStringLiteral("trigger"), input.trigger.value_or(QStringLiteral("manual")));
        details.insert(QStringLiteral("targets"), QString::number(input.targetsCount.value_or(0)));
        details.insert(QStringLiteral("steps"), QString::number(input.stepsCount.value_or(0)));
        details.insert(QStringLiteral("runPolicy"), input.runPolicy.value_or(QStringLiteral("sequential")));
        log(audit, input, {input.action, AuditSeverity::info, AuditResult::started}, runbook + QStringLiteral(" started"),
            details, std::nullopt, false);
        return;
    }
    if (input.action == u"runbook_completed" || input.action == u"runbook_cancelled" || input.action == u"runbook_failed") {
        // The status decides, not the action word: runbook_completed without a finalStatus is
        // taken as failed and logged as runbook_failed with warning severity. The word in
        // input.action only selects this path.
        const RunbookRunStatus status = input.finalStatus.value_or(RunbookRunStatus::failed);
        QMap<QString, QString> details = frame(input, input.executionId);
        details.insert(QStringLiteral("status"), runbookRunStatuses.toRaw(status));
        details.insert(QStringLiteral("steps_ok"), QString::number(input.stepsOk.value_or(0)));
        details.insert(QStringLiteral("steps_failed"), QString::number(input.stepsFailed.value_or(0)));
        details.insert(QStringLiteral("steps_skipped"), QString::number(input.stepsSkipped.value_or(0)));
        details.insert(QStringLiteral("steps_cancelled"), QString::number(input.stepsCancelled.value_or(0)));
        details.insert(QStringLiteral("duration"), QString::number(input.durationMs.value_or(0)));
        log(audit, input, runVerdict(status), runbook + u' ' + runbookRunStatuses.toRaw(status), details,
            input.errorMessage, false);
        return;
    }
    if (!describesStep(input))
        return;
    // arg() applies to the literal alone, before the joining, so a %1 within the runbook's name is
    // left as it is. Runbook Deploy and step Copy give: runbook 'Deploy' step 'Copy'.
    const QString step = runbook + QStringLiteral(" step '%1'").arg(*input.stepTitle);
    if (input.action == u"runbook_step_started") {
        log(audit, input, {input.action, AuditSeverity::info, AuditResult::started}, step + QStringLiteral(" started"),
            stepDetails(input), std::nullopt, true);
        return;
    }
    // Any action word that gets this far is treated as a step's end, which needs an outcome. The
    // logged word then follows from the outcome: success gives runbook_step_succeeded whatever
    // input.action says.
    if (!input.outcome)
        return;
    QMap<QString, QString> details = stepDetails(input);
    details.insert(QStringLiteral("outcome"), runbookStepStatuses.toRaw(*input.outcome));
    details.insert(QStringLiteral("duration"), QString::number(input.durationMs.value_or(0)));
    // A missing exit code leaves the key out, unlike the duration, where a missing value becomes
    // 0.
    if (input.exitCode)
        details.insert(QStringLiteral("exitCode"), QString::number(*input.exitCode));
    log(audit, input, stepVerdict(*input.outcome), step + u' ' + runbookStepStatuses.toRaw(*input.outcome), details,
        input.errorMessage, true);
}

} // namespace obre
