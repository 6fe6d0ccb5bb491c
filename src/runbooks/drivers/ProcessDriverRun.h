#pragma once

#include "platform/ProcessRunner.h"
#include "runbooks/drivers/RunbookDriver.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace obre {

// A driver run carried by one child process: its output goes out as events, its end through
// ended(); cancel, or the consumer letting go of the handle, stops the process group.
class ProcessDriverRun : public QObject, public RunbookDriverRun, public std::enable_shared_from_this<ProcessDriverRun> {
public:
    explicit ProcessDriverRun(RunbookDriverSink sink);
    ~ProcessDriverRun() override;

    void cancel() override;
    void refuse(const QString &reason) { m_emitter.finish(std::nullopt, RunbookDriverFailure::launchFailed(reason)); }

protected:
    void startProcess(ProcessSpec spec);
    // Sees every chunk of standard error before it goes out.
    virtual void sawStandardError(const QByteArray &) {}
    virtual void ended(const ProcessResult &result) = 0;
    // Ends the run when the process gave no status: it did not start ("<launchFailure>:
    // <reason>"), timed out or was cancelled. False when it exited or crashed.
    bool finishedWithoutStatus(const ProcessResult &result, const QString &launchFailure);
    // The exit code of a process that exited; -1 for one that crashed.
    static qint32 exitStatus(const ProcessResult &result);
    // The usual end: the exit code as the step's status; "<launchFailure>: <reason>" when the
    // program could not start.
    void finishAsProcessEnded(const ProcessResult &result, const QString &launchFailure);

    RunbookDriverEmitter m_emitter;

private:
    QPointer<ProcessRunner> m_child;
};

} // namespace obre
