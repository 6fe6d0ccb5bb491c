/*
 * Turns a single command into a one-step request for the bash driver and folds the events that
 * come back into one outcome. The constructor fixes the ssh options once, so runs and the argument
 * list share them. A run is validated first; then output bytes pile up in a shared buffer until
 * the finished event, which decodes them, sorts out what kind of ending it was and calls `done`.
 * Callers can then ask the outcome for its wording, passing the same time limit they ran with.
 */
#include "runbooks/legacy/RunbookRemoteCommand.h"

#include <mutex>

namespace obre {

// Null means the exit code tells the story, so a command that ended with status 3 gives no text
// here.
std::optional<QString> RunbookRemoteOutcome::failureText(qint64 timeoutSeconds) const
{
    if (!failure)
        return std::nullopt;
    switch (failure->kind) {
    case RunbookDriverFailure::Case::launchFailed:
        return QStringLiteral("Failed to launch SSH: ") + failure->text;
    case RunbookDriverFailure::Case::connectionFailed:
        return QStringLiteral("SSH connection failed: ") + failure->text;
    case RunbookDriverFailure::Case::timedOut:
        // A limit of 0 or less is worded as "Timed out after 1 s".
        return QStringLiteral("Timed out after %1 s").arg(std::max<qint64>(1, timeoutSeconds));
    case RunbookDriverFailure::Case::cancelled:
        return QStringLiteral("Cancelled");
    case RunbookDriverFailure::Case::unexpectedExitCode:
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

constexpr qint32 sshFailureStatus = 255;

BashSSHDriver::Options strict(BashSSHDriver::Options options)
{
    // ssh keeps the first value of an option: this one wins over the driver's own.
    options.leadingOptions.prepend(QStringLiteral("StrictHostKeyChecking=yes"));
    // Prepended after its value so that it lands in front of it: the list now begins "-o",
    // "StrictHostKeyChecking=yes", followed by the caller's options.
    options.leadingOptions.prepend(QStringLiteral("-o"));
    options.alwaysGivePort = true;
    // A command may spend its whole limit (up to 15 seconds) connecting, and its ssh is
    // stopped five seconds after the limit.
    options.connectTimeoutWithoutFloor = true;
    options.overtime = std::chrono::seconds(5);
    options.labelsByHostOnly = true;
    return options;
}

} // namespace

RunbookSSHCommandTransport::RunbookSSHCommandTransport(BashSSHDriver::Options options)
    : m_driver(strict(std::move(options)))
{
}

// An empty list means the session gave no usable target, so check for it before starting ssh with
// the result.
QStringList RunbookSSHCommandTransport::arguments(const Session &session, qint64 timeoutSeconds) const
{
    const auto target = BashSSHDriver::target(session);
    if (!target)
        return {};
    return m_driver.arguments(*target, m_driver.connectTimeoutFor(timeoutSeconds));
}

std::shared_ptr<RunbookDriverRun> RunbookSSHCommandTransport::run(const Session &session, const QString &command,
                                                                  qint64 timeoutSeconds, Done done)
{
    RunbookDriverRequest request;
    request.step = RunbookPipelineStep::make(QStringLiteral("command"), RunbookRuntime::bash, command);
    request.step.timeoutSeconds = timeoutSeconds;
    request.scriptBody = command;
    request.target = RunbookResolvedTarget::ofSession(session, {});

    struct Collected {
        std::mutex lock;
        QByteArray out, err;
    };
    // Shared with the event callback, because the buffers must outlive this function, which
    // returns while the command may still be running.
    auto collected = std::make_shared<Collected>();
    // On a refusal `done` runs before this function returns and the handle is null, so a caller
    // can't count on holding a handle when `done` arrives.
    if (auto refused = m_driver.validate(request)) {
        RunbookRemoteOutcome outcome;
        outcome.failure = RunbookDriverFailure::launchFailed(refused->description());
        done(std::move(outcome));
        return {};
    }
    return m_driver.run(request, [collected, done = std::move(done)](const RunbookDriverEvent &event) {
        std::lock_guard guard(collected->lock);
        switch (event.kind) {
        case RunbookDriverEvent::Kind::stdOut:
            collected->out += event.bytes;
            break;
        case RunbookDriverEvent::Kind::stdErr:
            collected->err += event.bytes;
            break;
        case RunbookDriverEvent::Kind::finished: {
            RunbookRemoteOutcome outcome;
            // Decoded once from the whole buffer: a UTF-8 character split across two chunks would
            // be garbled if each chunk were decoded alone.
            outcome.stdOut = QString::fromUtf8(collected->out);
            outcome.stdErr = QString::fromUtf8(collected->err);
            outcome.exitCode = event.exitCode;
            // An unexpected exit code isn't kept as a failure; it stays in `exitCode` for the
            // caller to judge.
            if (event.failure && event.failure->kind != RunbookDriverFailure::Case::unexpectedExitCode)
                outcome.failure = event.failure;
            // ssh's own status: a refused host key and the like are not the command's outcome.
            if (!outcome.failure && event.exitCode == sshFailureStatus) {
                // The last line of the error output becomes the reason. Splitting an empty text
                // still yields one empty element, so `last()` has something to take.
                const QStringList lines = outcome.stdErr.trimmed().split(u'\n');
                outcome.failure = RunbookDriverFailure::connectionFailed(lines.last().trimmed(),
                                                                         ConnectivityFailureCause::unknown);
            }
            done(std::move(outcome));
            break;
        }
        case RunbookDriverEvent::Kind::command:
        case RunbookDriverEvent::Kind::waitingForInput:
            break;
        }
    });
}

} // namespace obre
