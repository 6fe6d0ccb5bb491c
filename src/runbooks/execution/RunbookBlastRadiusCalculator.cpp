/*
 * Gathers what a change's blast radius is computed from and hands it to RunbookBlastRadius, which
 * does the arithmetic. compute reduces the target snapshot to names and environments, asks the
 * history loader for the project's earlier runs and passes both on with the pipeline snapshot and
 * metadata. The default loader reads run records from disk and skips what it can't use.
 */
#include "runbooks/execution/RunbookBlastRadiusCalculator.h"

#include "runbooks/model/RunbookMetadata.h"
#include "runbooks/store/RunbookProjectIO.h"

#include <QDir>
#include <QFile>

namespace obre {

namespace {

QList<RunbookBlastRadius::PriorRun> priorRuns(const QList<RunbookExecution> &executions)
{
    QList<RunbookBlastRadius::PriorRun> runs;
    for (const RunbookExecution &execution : executions)
        runs << RunbookBlastRadius::PriorRun{execution.projectId, execution.status, execution.startedAt, execution.endedAt};
    return runs;
}

QList<RunbookBlastRadius::Target> radiusTargets(const RunbookChange &change)
{
    QList<RunbookBlastRadius::Target> targets;
    for (const RunbookChangeTarget &target : change.targetSnapshot)
        targets << RunbookBlastRadius::Target{target.displayName, target.environment};
    return targets;
}

} // namespace

// An empty result can mean no matching runs, no runbooks root or a folder that does not exist; the
// caller can't tell which.
QList<RunbookExecution> DefaultHistoryLoader::loadCompletedExecutions(const QUuid &projectId,
                                                                    const QString &folder) const
{
    QString path = folder;
    if (path.isEmpty()) {
        const auto root = RunbookProjectIO::runbooksRoot();
        if (!root)
            return {};
        path = *root + QStringLiteral("/executions");
    }
    QList<RunbookExecution> completed;
    const QDir dir(path);
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto execution = RunbookExecution::decode(file.readAll());
        // The folder is not split by project, so the project id is checked as well as the status.
        if (execution && execution->projectId == projectId && execution->status == RunbookRunStatus::completed)
            completed << *execution;
    }
    return completed;
}

// The loader is called once per estimate and must hold a callable: an empty std::function throws
// std::bad_function_call.
RunbookBlastRadius::DurationEstimate RunbookBlastRadiusCalculator::estimateDuration(
    const QUuid &projectId, const RunbookExecutionHistoryLoader &history)
{
    return RunbookBlastRadius::estimateDuration(projectId, priorRuns(history(projectId)));
}

RunbookBlastRadius RunbookBlastRadiusCalculator::compute(const RunbookChange &change, const RunbookMetadata &metadata,
                                                         const RunbookExecutionHistoryLoader &history,
                                                         const QDateTime &now)
{
    return RunbookBlastRadius::compute(radiusTargets(change), change.pipelineSnapshot, metadata,
                                       estimateDuration(change.projectId, history), now);
}

} // namespace obre
