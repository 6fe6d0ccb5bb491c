/*
 * Turns a retry context into a fresh change: the project, its saved pipeline and the target
 * session are looked up in turn, and the first of them that is missing ends the call before the
 * coordinator is asked for anything.
 */
#include "runbooks/execution/RunbookSSHRetry.h"

#include "runbooks/execution/RunbookChangeCoordinator.h"

namespace obre::RunbookStepRetry {

std::optional<QUuid> openChange(const RunbookSSHRetryContext &context, const QList<Session> &sessions,
                                RunbookProjectStore &store, RunbookChangeCoordinator &coordinator)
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
    // The change gets this one target, built with linuxHost as its single capability.
    RunbookResolvedTarget target = RunbookResolvedTarget::ofSession(*session, {RunbookRuntimeCapability::linuxHost});
    const auto change = coordinator.openChange(*project, *saved, {target},
                                               project->metadata.name + QStringLiteral(" — retry after re-auth"));
    if (!change)
        return std::nullopt;
    return change->id;
}

} // namespace obre::RunbookStepRetry
