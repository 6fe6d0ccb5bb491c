/*
 * Serializes a driver's events into its sink and closes the stream once: the first finish() wins,
 * and later events and finishes are dropped. The sink runs with the lock held, so a slow one holds
 * up other threads that emit. Failure texts and the mapping of target kinds are plain lookups.
 */
#include "runbooks/drivers/RunbookDriver.h"

namespace obre {

QString RunbookDriverFailure::description() const
{
    switch (kind) {
    case Case::launchFailed:
    case Case::connectionFailed:
        return text;
    case Case::unexpectedExitCode:
        return QStringLiteral("exit code %1").arg(code);
    case Case::timedOut:
        return QStringLiteral("timed out");
    case Case::cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

RunbookDriverEmitter::RunbookDriverEmitter(RunbookDriverSink sink)
    : m_sink(std::move(sink))
{
}

void RunbookDriverEmitter::setOnFinish(std::function<void()> cleanup)
{
    std::lock_guard lock(m_lock);
    if (!m_finished)
        m_onFinish = std::move(cleanup);
}

void RunbookDriverEmitter::emitEvent(const RunbookDriverEvent &event)
{
    // Goes through finish(), so an end sent as an event also closes the stream and runs the
    // clean-up.
    if (event.kind == RunbookDriverEvent::Kind::finished) {
        finish(event.exitCode, event.failure);
        return;
    }
    std::lock_guard lock(m_lock);
    if (!m_finished && m_sink)
        m_sink(event);
}

void RunbookDriverEmitter::finish(std::optional<qint32> exitCode, std::optional<RunbookDriverFailure> failure)
{
    std::function<void()> cleanup;
    {
        std::lock_guard lock(m_lock);
        if (m_finished)
            return;
        // Set before the sink is called: a sink that calls finish() again gets past the recursive
        // lock and must return above rather than send a second end.
        m_finished = true;
        cleanup = std::exchange(m_onFinish, {});
        if (m_sink)
            m_sink(RunbookDriverEvent::finished(exitCode, std::move(failure)));
    }
    if (cleanup)
        cleanup();
}

bool RunbookDriverEmitter::isFinished() const
{
    std::lock_guard lock(m_lock);
    return m_finished;
}

RunbookTargetKind runbookTargetKind(RunbookResolvedTarget::Kind kind)
{
    switch (kind) {
    case RunbookResolvedTarget::Kind::session:
        return RunbookTargetKind::session;
    case RunbookResolvedTarget::Kind::kubernetesCluster:
        return RunbookTargetKind::kubernetesCluster;
    case RunbookResolvedTarget::Kind::operatorLocal:
        return RunbookTargetKind::operatorLocal;
    }
    return RunbookTargetKind::operatorLocal;
}

} // namespace obre
