#pragma once

#include "runbooks/execution/RunbookChange.h"
#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/model/RunbookBlastRadius.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

namespace obre {

struct RunbookMetadata;

// A project's earlier runs that ended completed, for the duration estimate.
using RunbookExecutionHistoryLoader = std::function<QList<RunbookExecution>(const QUuid &projectId)>;

// The history loader used when none is given: it reads the records anew on every call,
// nothing is kept between calls.
struct DefaultHistoryLoader {
    // The completed runs of the project among the records in `folder` ("executions" under the
    // runbooks root when empty). Never fails: what can't be read is left out.
    QList<RunbookExecution> loadCompletedExecutions(const QUuid &projectId, const QString &folder = {}) const;
    QList<RunbookExecution> operator()(const QUuid &projectId) const { return loadCompletedExecutions(projectId); }
};

// What a change would reach, from its snapshots, its project's metadata and the project's
// history as the loader gives it.
namespace RunbookBlastRadiusCalculator {

// The upper median of the project's completed runs that have an end.
RunbookBlastRadius::DurationEstimate estimateDuration(
    const QUuid &projectId, const RunbookExecutionHistoryLoader &history = DefaultHistoryLoader{});
// The duration values come from `estimateDuration` for the change's project.
RunbookBlastRadius compute(const RunbookChange &change, const RunbookMetadata &metadata,
                           const RunbookExecutionHistoryLoader &history, const QDateTime &now);

} // namespace RunbookBlastRadiusCalculator

} // namespace obre
