#include "runbooks/execution/RunbookExecutionState.h"

namespace obre {

RunbookExecutionState::RunbookExecutionState(QUuid executionId, QUuid projectId, QString projectName,
                                             QDateTime startedAt, QObject *parent)
    : QObject(parent)
    , executionId(executionId)
    , projectId(projectId)
    , projectName(std::move(projectName))
    , startedAt(std::move(startedAt))
{
}

void RunbookExecutionState::setStatus(RunbookRunStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit changed();
}

void RunbookExecutionState::setTargetState(const RunbookTargetResult &result)
{
    m_perTarget.insert(result.targetId, result);
    emit changed();
}

void RunbookExecutionState::appendLine(const QString &line, qsizetype cap)
{
    m_lines << line;
    if (m_lines.size() > cap)
        m_lines.remove(0, m_lines.size() - cap);
    emit changed();
}

void RunbookExecutionState::ask(const RunbookConfirmationRequest &request)
{
    m_pendingConfirmation = request;
    emit changed();
}

void RunbookExecutionState::clearConfirmation(const QUuid &requestId)
{
    if (!m_pendingConfirmation || m_pendingConfirmation->id != requestId)
        return;
    m_pendingConfirmation.reset();
    emit changed();
}

} // namespace obre

#include "moc_RunbookExecutionState.cpp"
