#pragma once

#include "model/Session.h"
#include "runbooks/drivers/BashSSHDriver.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

// How one first-generation command ended over ssh.
struct RunbookRemoteOutcome {
    QString stdOut;
    QString stdErr;
    std::optional<qint64> exitCode;              // the command's; ssh's own 255 is a connection failure
    std::optional<RunbookDriverFailure> failure; // launch, connection, time limit, cancel

    // "Failed to launch SSH: …", "Timed out after 30 s", …; nothing for a plain exit code.
    std::optional<QString> failureText(qint64 timeoutSeconds) const;
};

// Runs one command on a saved session. `done` is called once, on any thread.
class RunbookRemoteCommandTransport {
public:
    using Done = std::function<void(RunbookRemoteOutcome)>;
    virtual ~RunbookRemoteCommandTransport() = default;
    // The handle stops the command when cancelled or let go.
    virtual std::shared_ptr<RunbookDriverRun> run(const Session &session, const QString &command, qint64 timeoutSeconds,
                                                  Done done) = 0;
};

// Over the SSH bash driver: the command on bash's standard input, the session's host key
// checked against the application's known-hosts file (never added), the time limit ending
// the remote command too, and the port always named.
class RunbookSSHCommandTransport final : public RunbookRemoteCommandTransport {
public:
    // ssh options placed first; the known-hosts check is always strict.
    explicit RunbookSSHCommandTransport(BashSSHDriver::Options options = {});
    std::shared_ptr<RunbookDriverRun> run(const Session &session, const QString &command, qint64 timeoutSeconds,
                                          Done done) override;
    // ssh's arguments for a command on `session`; none when its host, user or port is refused.
    QStringList arguments(const Session &session, qint64 timeoutSeconds) const;

private:
    BashSSHDriver m_driver;
};

} // namespace obre
