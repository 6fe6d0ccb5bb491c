#include "runbooks/execution/RunbookSSHRetry.h"

#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/execution/RunbookExecutionState.h"

#include <QFile>

namespace obre::RunbookStepRetry {

std::optional<QUuid> stoppedStep(const RunbookExecution &record, const QUuid &sessionId)
{
    for (const RunbookTargetResult &target : record.targetResults) {
        if (target.targetId != sessionId)
            continue;
        for (const RunbookStepResultV2 &step : target.stepResults)
            if (step.status != RunbookStepStatus::success && step.status != RunbookStepStatus::warning &&
                step.status != RunbookStepStatus::skipped)
                return step.stepId;
    }
    return std::nullopt;
}

std::optional<QUuid> stoppedStep(const RunbookExecutionRegistry &registry, const QUuid &executionId,
                                 const QUuid &sessionId)
{
    if (const auto live = registry.liveExecutions().value(executionId)) {
        const auto target = live->perTargetState().constFind(sessionId);
        if (target != live->perTargetState().cend() && target->currentStepId)
            return target->currentStepId;
    }
    QFile file(registry.executionsFolder() + u'/' + executionId.toString(QUuid::WithoutBraces).toUpper() +
               QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto record = RunbookExecution::decode(file.readAll());
    return record ? stoppedStep(*record, sessionId) : std::nullopt;
}

std::optional<RunbookPipeline> pipelineForStep(const RunbookPipeline &saved, const QUuid &stepId)
{
    const RunbookPipelineStep *step = saved.step(stepId);
    if (!step)
        return std::nullopt;
    RunbookPipeline cut = saved;
    cut.steps = {*step};
    cut.rollback.reset();
    cut.rollbackOnFailure = false;
    // Outputs of steps that do not run here would name nothing.
    cut.outputs.removeIf([&](const RunbookOutput &output) { return output.producedByStepId != stepId; });
    return cut;
}

std::optional<QUuid> openChange(const RunbookSSHRetryContext &context, const QList<Session> &sessions,
                                RunbookProjectStore &store, RunbookChangeCoordinator &coordinator,
                                const RunbookExecutionRegistry &registry)
{
    const auto project = store.project(context.projectId);
    if (!project)
        return std::nullopt;
    const auto saved = store.loadPipeline(*project);
    if (!saved)
        return std::nullopt;
    const auto session = std::ranges::find(sessions, context.targetSessionId, &Session::id);
    if (session == sessions.end())
        return std::nullopt;
    const auto stepId = stoppedStep(registry, context.originalExecutionId, session->id);
    const auto pipeline = stepId ? pipelineForStep(*saved, *stepId) : std::nullopt;
    if (!pipeline)
        return std::nullopt;
    RunbookResolvedTarget target = RunbookResolvedTarget::ofSession(*session, {RunbookRuntimeCapability::linuxHost});
    const auto change = coordinator.openChange(*project, *pipeline, {target},
                                               project->metadata.name + QStringLiteral(" — retry after re-auth"));
    if (!change)
        return std::nullopt;
    return change->id;
}

} // namespace obre::RunbookStepRetry
