#pragma once

#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/execution/RunbookExecutionState.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace obre {

// An ended run rebuilt from its record, for the views that follow runs: each target's steps in
// order, each with its stdout and stderr as kept, and for a step that did not succeed a line
// naming the step, its exit status and why it failed.
std::shared_ptr<RunbookExecutionState> runStateFromRecord(const RunbookExecution &record);

// Why a recorded run was refused before dispatch, if it was: its "Run refused: " summary, or
// the first step the lint rejected.
std::optional<RunbookRunRefusal> refusalOfRecord(const RunbookExecution &record);

// The line a failed step leaves in the output: "<title>: failed with exit status 2 — <why>".
QString failedStepLine(const RunbookStepResultV2 &step);

// The record of run `id` in `folder`: "<ID>.json" first, else any record there with that id.
// Blocking file work: call it off the UI thread.
std::optional<RunbookExecution> readRunRecord(const QString &folder, const QUuid &id);

} // namespace obre
