#pragma once

#include "runbooks/execution/RunbookExecutionState.h"
#include "runbooks/model/RunbookPipeline.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// What the live-run view derives from a run's live state at each redraw.
namespace RunbookLiveRun {

struct Target {
    QUuid id;
    RunbookTargetLiveState state;
};

// By name, capitals before small letters (plain comparison); equal names keep map order.
QList<Target> sortedTargets(const RunbookExecutionState &run);
// Targets that completed (a warning is not done) and that failed.
int doneCount(const RunbookExecutionState &run);
int failedCount(const RunbookExecutionState &run);
// Keeps a focus on a target that still stands; otherwise a failed target, else the first by
// name; none without targets.
std::optional<QUuid> refocusTarget(const std::optional<QUuid> &focused, const RunbookExecutionState &run);

// The step whose result and script a target's detail speaks of: for a failed target the step it
// failed on (the last step it handled), for the others the step its newest output came from,
// else the last step it handled; the first step when none of these names a pipeline step.
std::optional<RunbookPipelineStep> shownStep(const RunbookExecutionState &run, const QUuid &targetId,
                                             const std::optional<RunbookPipeline> &pipeline);

// The step result card's headline and description for a target status.
QString stepResultHeadline(RunbookRunStatus status);
QString stepResultDescription(RunbookRunStatus status);
// "none", "1 line", "12 lines".
QString lineCountText(qsizetype count);

} // namespace RunbookLiveRun

} // namespace obre
