/*
 * Ties one child process to one event stream: startProcess() forwards the process's output to the
 * emitter and hands its end to ended(), where a subclass can turn the result into the final event
 * with the helpers here. Several paths may finish the run, and the emitter keeps just the first.
 * The run must already be owned by a shared_ptr when startProcess() is called, since
 * shared_from_this() throws otherwise.
 */
#include "runbooks/drivers/ProcessDriverRun.h"

namespace obre {

ProcessDriverRun::ProcessDriverRun(RunbookDriverSink sink)
    : m_emitter(std::move(sink))
{
}

ProcessDriverRun::~ProcessDriverRun()
{
    m_emitter.finish(std::nullopt, RunbookDriverFailure::cancelled());
    // The last handle may go inside the runner's own signal: it is deleted later, and its
    // destruction ends the child's group (SIGTERM, SIGKILL after the grace) if it still runs.
    if (m_child) {
        m_child->disconnect(this);
        // Without a parent the runner outlives ~QObject, which would otherwise delete it at once
        // as a child of this run.
        m_child->setParent(nullptr);
        m_child->deleteLater();
    }
}

void ProcessDriverRun::cancel()
{
    m_emitter.finish(std::nullopt, RunbookDriverFailure::cancelled());
    // The stream is already closed as cancelled, so a result the runner reports later no longer
    // reaches the consumer.
    if (m_child && m_child->isRunning())
        m_child->cancel();
}

bool ProcessDriverRun::finishedWithoutStatus(const ProcessResult &result, const QString &launchFailure)
{
    switch (result.exit) {
    case ProcessExit::failedToStart:
        refuse(launchFailure + QStringLiteral(": ") + result.errorText);
        return true;
    case ProcessExit::timedOut:
        m_emitter.finish(std::nullopt, RunbookDriverFailure::timedOut());
        return true;
    case ProcessExit::cancelled:
        m_emitter.finish(std::nullopt, RunbookDriverFailure::cancelled());
        return true;
    case ProcessExit::crashed:
    case ProcessExit::exited:
        break;
    }
    return false;
}

qint32 ProcessDriverRun::exitStatus(const ProcessResult &result)
{
    return result.exit == ProcessExit::exited ? result.exitCode : -1;
}

void ProcessDriverRun::finishAsProcessEnded(const ProcessResult &result, const QString &launchFailure)
{
    // A non-zero code is a status here: exit 2 finishes with 2 and a crash with -1, both without a
    // failure.
    if (!finishedWithoutStatus(result, launchFailure))
        m_emitter.finish(exitStatus(result), std::nullopt);
}

void ProcessDriverRun::startProcess(ProcessSpec spec)
{
    m_child = new ProcessRunner(std::move(spec), this);
    // Weak, so that the connections don't keep the run alive; lock() holds it for the length of
    // one signal.
    std::weak_ptr<ProcessDriverRun> weak = shared_from_this();
    QObject::connect(m_child, &ProcessRunner::standardOutputReady, this, [weak](const QByteArray &chunk) {
        if (auto self = weak.lock())
            self->m_emitter.emitEvent(RunbookDriverEvent::stdOut(chunk));
    });
    QObject::connect(m_child, &ProcessRunner::standardErrorReady, this, [weak](const QByteArray &chunk) {
        if (auto self = weak.lock()) {
            self->sawStandardError(chunk);
            self->m_emitter.emitEvent(RunbookDriverEvent::stdErr(chunk));
        }
    });
    QObject::connect(m_child, &ProcessRunner::finished, this, [weak](const ProcessResult &result) {
        if (auto self = weak.lock())
            self->ended(result);
    });
    m_child->start();
}

} // namespace obre
