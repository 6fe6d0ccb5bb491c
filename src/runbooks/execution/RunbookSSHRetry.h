#pragma once

#include "model/Session.h"
#include "model/RunbookSSHRetryContext.h"
#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <functional>
#include <optional>

namespace obre {

class RunbookChangeCoordinator;
class RunbookExecutionRegistry;

// "Retry Step" after the operator logged in again over SSH: a new change of the runbook
// against that one session, holding only the step that stopped there, so the steps that
// already ran are not run a second time.
namespace RunbookStepRetry {

// The step of the run that did not finish on the session: the step it is at while the run
// is live, else the first step of its record on that target that neither succeeded nor was
// skipped.
std::optional<QUuid> stoppedStep(const RunbookExecutionRegistry &registry, const QUuid &executionId,
                                 const QUuid &sessionId);
std::optional<QUuid> stoppedStep(const RunbookExecution &record, const QUuid &sessionId);

// The saved pipeline cut down to the step (its inputs, outputs and settings kept); nothing when
// the step is no longer in the pipeline.
std::optional<RunbookPipeline> pipelineForStep(const RunbookPipeline &saved, const QUuid &stepId);

// Opens the change and answers its id; nothing when the runbook, the session, the stopped step
// or the change cannot be had.
std::optional<QUuid> openChange(const RunbookSSHRetryContext &context, const QList<Session> &sessions,
                                RunbookProjectStore &store, RunbookChangeCoordinator &coordinator,
                                const RunbookExecutionRegistry &registry);

} // namespace RunbookStepRetry
} // namespace obre
