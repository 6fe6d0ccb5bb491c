#pragma once

#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/model/RunbookResolvedTarget.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <optional>

namespace obre {

// The record of a run that never happened: for every target and step a short text saying what
// would run, where and how, all marked as succeeded. Starts nothing, resolves no secret and
// fills in no placeholder: scripts are shown as stored.
namespace RunbookDryRunPlanner {

QList<RunbookTargetResult> planTargetResults(const RunbookPipeline &pipeline,
                                             const QList<RunbookResolvedTarget> &targets);
QList<RunbookStepResultV2> planStepResults(const RunbookPipeline &pipeline, const RunbookResolvedTarget &target);
QString stepPlanText(const RunbookPipelineStep &step, qsizetype index, qsizetype stepCount,
                     const RunbookResolvedTarget &target);
// How the target would be reached, when that says anything.
std::optional<QString> connectionLine(const RunbookResolvedTarget &target);
QString contextLabel(const RunbookResolvedTarget &target);
RunbookExecution makeDryRunExecution(const QUuid &executionId, const RunbookProject &project,
                                     const RunbookPipeline &pipeline, const QMap<QString, QString> &inputValues,
                                     const RunbookInitiator &initiator, const std::optional<QString> &gitCommit,
                                     const QList<RunbookTargetResult> &targetResults, const QDateTime &startedAt);

} // namespace RunbookDryRunPlanner

} // namespace obre
