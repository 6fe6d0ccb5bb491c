#include "runbooks/execution/RunbookAudit.h"

#include "logging/AuditLogStore.h"

namespace obre {

namespace {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QMap<QString, QString> frame(const AuditEventInput &input, const QUuid &correlation)
{
    QMap<QString, QString> details{{QStringLiteral("runbookProjectId"), uuidText(input.projectId)},
                                   {QStringLiteral("runbookName"), input.runbookName},
                                   {QStringLiteral("executionId"), uuidText(input.executionId)},
                                   {QStringLiteral("correlationId"), uuidText(correlation)}};
    if (input.gitCommit && !input.gitCommit->isEmpty())
        details.insert(QStringLiteral("gitCommit"), *input.gitCommit);
    if (input.dryRun)
        details.insert(QStringLiteral("dryRun"), QStringLiteral("true"));
    return details;
}

bool describesStep(const AuditEventInput &input)
{
    return input.stepId && input.stepIndex && input.stepTitle && input.runtime && input.attempt && input.maxAttempts;
}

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

struct Verdict {
    QString action;
    AuditSeverity severity;
    AuditResult result;
};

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

void log(AuditLogStore &store, const AuditEventInput &input, const Verdict &verdict, const QString &message,
         const QMap<QString, QString> &details, std::optional<QString> errorMessage)
{
    store.log(AuditCategory::runbook, verdict.action, verdict.severity, AuditTargetType::runbook, input.projectId,
              input.runbookName, input.environment, std::nullopt, std::nullopt, message, details, verdict.result,
              std::move(errorMessage));
}

} // namespace

void RunbookAudit::record(const AuditEventInput &input, AuditLogStore *store)
{
    AuditLogStore &audit = store ? *store : AuditLogStore::shared();
    const QString runbook = QStringLiteral("runbook '%1'").arg(input.runbookName);
    if (input.action == u"runbook_started") {
        QMap<QString, QString> details = frame(input, input.executionId);
        details.insert(QStringLiteral("trigger"), input.trigger.value_or(QStringLiteral("manual")));
        details.insert(QStringLiteral("targets"), QString::number(input.targetsCount.value_or(0)));
        details.insert(QStringLiteral("steps"), QString::number(input.stepsCount.value_or(0)));
        details.insert(QStringLiteral("runPolicy"), input.runPolicy.value_or(QStringLiteral("sequential")));
        log(audit, input, {input.action, AuditSeverity::info, AuditResult::started}, runbook + QStringLiteral(" started"),
            details, std::nullopt);
        return;
    }
    if (input.action == u"runbook_completed" || input.action == u"runbook_cancelled" || input.action == u"runbook_failed") {
        const RunbookRunStatus status = input.finalStatus.value_or(RunbookRunStatus::failed);
        QMap<QString, QString> details = frame(input, input.executionId);
        details.insert(QStringLiteral("status"), runbookRunStatuses.toRaw(status));
        details.insert(QStringLiteral("steps_ok"), QString::number(input.stepsOk.value_or(0)));
        details.insert(QStringLiteral("steps_failed"), QString::number(input.stepsFailed.value_or(0)));
        details.insert(QStringLiteral("steps_skipped"), QString::number(input.stepsSkipped.value_or(0)));
        details.insert(QStringLiteral("steps_cancelled"), QString::number(input.stepsCancelled.value_or(0)));
        details.insert(QStringLiteral("duration"), QString::number(input.durationMs.value_or(0)));
        log(audit, input, runVerdict(status), runbook + u' ' + runbookRunStatuses.toRaw(status), details,
            input.errorMessage);
        return;
    }
    if (!describesStep(input))
        return;
    const QString step = runbook + QStringLiteral(" step '%1'").arg(*input.stepTitle);
    if (input.action == u"runbook_step_started") {
        log(audit, input, {input.action, AuditSeverity::info, AuditResult::started}, step + QStringLiteral(" started"),
            stepDetails(input), std::nullopt);
        return;
    }
    if (!input.outcome)
        return;
    QMap<QString, QString> details = stepDetails(input);
    details.insert(QStringLiteral("outcome"), runbookStepStatuses.toRaw(*input.outcome));
    details.insert(QStringLiteral("duration"), QString::number(input.durationMs.value_or(0)));
    if (input.exitCode)
        details.insert(QStringLiteral("exitCode"), QString::number(*input.exitCode));
    log(audit, input, stepVerdict(*input.outcome), step + u' ' + runbookStepStatuses.toRaw(*input.outcome), details,
        input.errorMessage);
}

} // namespace obre
