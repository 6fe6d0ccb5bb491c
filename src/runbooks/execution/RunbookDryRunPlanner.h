#pragma once

#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/model/RunbookResolvedTarget.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <optional>

namespace obre {

// The record of a run that never happened: for every target and step a short text saying what
// would run, where and how. Starts nothing, resolves no secret and fills in no placeholder:
// scripts are shown as stored. Given the drivers, each step also names the driver that would
// run it, and a step no driver would run (or whose driver refuses the target) is failed with
// the reason the real run would be refused for; its target then fails too.
namespace RunbookDryRunPlanner {

// Which driver would run a step on a target, or why none would.
struct DriverPlan {
    QString driverName;
    std::optional<QString> refusal;
};
DriverPlan driverPlan(const RunbookDriverRegistry &drivers, const RunbookPipelineStep &step,
                      const RunbookResolvedTarget &target);

QList<RunbookTargetResult> planTargetResults(const RunbookPipeline &pipeline,
                                             const QList<RunbookResolvedTarget> &targets,
                                             const RunbookDriverRegistry *drivers = nullptr);
QList<RunbookStepResultV2> planStepResults(const RunbookPipeline &pipeline, const RunbookResolvedTarget &target,
                                           const RunbookDriverRegistry *drivers = nullptr);
QString stepPlanText(const RunbookPipelineStep &step, qsizetype index, qsizetype stepCount,
                     const RunbookResolvedTarget &target, const std::optional<DriverPlan> &driver = std::nullopt);
// How the target would be reached, when that says anything.
std::optional<QString> connectionLine(const RunbookResolvedTarget &target);
QString contextLabel(const RunbookResolvedTarget &target);
RunbookExecution makeDryRunExecution(const QUuid &executionId, const RunbookProject &project,
                                     const RunbookPipeline &pipeline, const QMap<QString, QString> &inputValues,
                                     const RunbookInitiator &initiator, const std::optional<QString> &gitCommit,
                                     const QList<RunbookTargetResult> &targetResults, const QDateTime &startedAt);

} // namespace RunbookDryRunPlanner

} // namespace obre
