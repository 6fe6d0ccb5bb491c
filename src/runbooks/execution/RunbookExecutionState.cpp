/*
 * Holds what is known of one run and turns each update into signals, so a view can redraw from the
 * getters after `changed`. Updates for a target go through two maps keyed by its id, one for its
 * status and step counts, one for its output lines. beginTarget must come first for a target,
 * since step and status updates for an id not in the map are dropped. Nothing here takes a lock.
 */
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

void RunbookExecutionState::setRefusal(RunbookRunRefusal refusal)
{
    m_refusal = std::move(refusal);
    emit changed();
}

void RunbookExecutionState::setStatus(RunbookRunStatus status)
{
    // An unchanged status sends no signal, so a caller may repeat it freely.
    if (m_status == status)
        return;
    m_status = status;
    emit changed();
}

void RunbookExecutionState::beginTarget(const QUuid &targetId, const QString &name, qint64 stepCount)
{
    m_perTarget.insert(targetId, RunbookTargetLiveState{name, RunbookRunStatus::running, std::nullopt, 0, stepCount});
    m_lines.insert(targetId, {});
    emit changed();
}

void RunbookExecutionState::stepHandled(const QUuid &targetId, const QUuid &stepId)
{
    auto it = m_perTarget.find(targetId);
    if (it == m_perTarget.end())
        return;
    it->currentStepId = stepId;
    // The count goes up on each call, even for the same step id, so call it once per step.
    ++it->completedStepCount;
    emit changed();
}

void RunbookExecutionState::setTargetStatus(const QUuid &targetId, RunbookRunStatus status)
{
    auto it = m_perTarget.find(targetId);
    if (it == m_perTarget.end() || it->status == status)
        return;
    it->status = status;
    emit changed();
}

void RunbookExecutionState::waitingForInput(const QUuid &targetId)
{
    setTargetStatus(targetId, RunbookRunStatus::waitingForUser);
}

void RunbookExecutionState::endTarget(const QUuid &targetId, RunbookRunStatus status)
{
    setTargetStatus(targetId, status);
}

void RunbookExecutionState::dryRunFill(const QList<RunbookResolvedTarget> &targets, qint64 stepCount)
{
    // The targets get no output list here, and no current step. With 4 steps each one reads 4 of 4
    // at once.
    for (const RunbookResolvedTarget &target : targets)
        m_perTarget.insert(target.id, RunbookTargetLiveState{target.displayName, RunbookRunStatus::completed,
                                                             std::nullopt, stepCount, stepCount});
    emit changed();
}

void RunbookExecutionState::appendLine(const QUuid &targetId, const RunbookStreamLine &line, qsizetype cap)
{
    // The index operator makes an empty list for a target that has not begun, so its lines are
    // kept although it has no status entry.
    QList<RunbookStreamLine> &lines = m_lines[targetId];
    lines << line;
    // With a cap of 200, the 201st line pushes out the oldest one.
    if (lines.size() > cap)
        lines.remove(0, lines.size() - cap);
    // The status is set directly rather than through setTargetStatus, so one line gives one
    // `changed`, not two.
    if (line.stream != RunbookStreamLine::Stream::echo) {
        auto it = m_perTarget.find(targetId);
        if (it != m_perTarget.end() && it->status == RunbookRunStatus::waitingForUser)
            it->status = RunbookRunStatus::running;
    }
    emit lineAppended(targetId, line);
    emit changed();
}

void RunbookExecutionState::ask(const RunbookConfirmationRequest &request)
{
    m_pendingConfirmation = request;
    emit changed();
}

void RunbookExecutionState::clearConfirmation(const QUuid &requestId)
{
    // A late answer to an older request must not take down a newer one.
    if (!m_pendingConfirmation || m_pendingConfirmation->id != requestId)
        return;
    m_pendingConfirmation.reset();
    emit changed();
}

} // namespace obre

#include "moc_RunbookExecutionState.cpp"
