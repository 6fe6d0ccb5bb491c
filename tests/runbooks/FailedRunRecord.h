#pragma once

#include "RunbookTestSupport.h"

#include "model/Session.h"
#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QDir>

#include <optional>

namespace obre::test {

// The record of a run of the project that failed on the session, its steps ending as given
// (in pipeline order), written into the executions folder the way the registry keeps it.
// Answers the record, or nothing when it could not be written.
inline std::optional<RunbookExecution> writeFailedRun(const QString &executionsFolder, const RunbookProject &project,
                                                      const RunbookPipeline &pipeline, const Session &session,
                                                      const QList<RunbookStepStatus> &stepStatuses,
                                                      const QDateTime &startedAt)
{
    RunbookExecution record;
    record.id = QUuid::createUuid();
    record.projectId = project.id;
    record.projectName = project.metadata.name;
    record.startedAt = startedAt;
    record.status = RunbookRunStatus::failed;
    record.pipelineSnapshot = pipeline;
    RunbookTargetResult target;
    target.targetId = session.id;
    target.targetName = session.name;
    target.startedAt = startedAt;
    target.status = RunbookRunStatus::failed;
    for (qsizetype i = 0; i < stepStatuses.size() && i < pipeline.steps.size(); ++i)
        target.stepResults << RunbookStepResultV2::of(pipeline.steps[i], stepStatuses[i]);
    record.targetResults << target;
    const QString file = executionsFolder + u'/' + record.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    if (!QDir().mkpath(executionsFolder) || !writeRunbookFile(file, record.encode()))
        return std::nullopt;
    return record;
}

} // namespace obre::test
