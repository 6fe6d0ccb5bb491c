#pragma once

#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/execution/RunbookExecutionState.h"
#include "runbooks/legacy/RunbookSchedule.h"

#include <QList>
#include <QUuid>

namespace obre {

// A first-generation run as the second generation's views show it: its steps as output lines
// and the finished run as a record among the others.
namespace RunbookFirstGenerationRecord {

// The target as the run's live state and record name it: the host's or tunnel's id, a fixed
// id for a run against nothing in particular.
QUuid targetIdOf(const RunbookExecutionTarget &target);

// The lines one finished step adds to the output: its title with how it ended, its output,
// each pipeline command with its own output, its errors, and what its result says in short.
QList<RunbookStreamLine> stepLines(const RunbookStep &step, const RunbookStepResult &result);

// The closing lines of a run: each health check's verdict, then the run's summary.
QList<RunbookStreamLine> closingLines(const Runbook &runbook, const RunbookRun &run);

// The run's steps as a pipeline snapshot: a script step per command or pipeline, a local step
// for the rest, each keeping its step's id.
RunbookPipeline pipelineOf(const Runbook &runbook);

// The record of a run under `executionId`; a run still going is written as it stands.
RunbookExecution record(const QUuid &executionId, const Runbook &runbook, const RunbookExecutionTarget &target,
                        const RunbookRun &run);

// "success", "warning", "failed" and so on, as the output writes how a step ended.
QString statusWord(RunbookStepStatus status);

} // namespace RunbookFirstGenerationRecord

} // namespace obre
