#pragma once

#include "model/Session.h"
#include "security/CheckedArguments.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <optional>

namespace obre {

// The interactive SSH terminal a one-shot command is aimed at: its login and the control
// socket its ssh holds the master connection on.
struct RemoteControlChannelConfig {
    HostName host;
    PortNumber port; // a saved 0 is 22
    UserName user;
    QString controlPath;
    QString remoteSessionId; // 16 lower-case hex digits naming the terminal's session folder

    // The config of a saved session's terminal; refuses a host, user or port that fails
    // their parse.
    static std::expected<RemoteControlChannelConfig, ArgumentProblem> forSession(const Session &session,
                                                                                 const QString &remoteSessionId);

    bool operator==(const RemoteControlChannelConfig &) const = default;
};

struct SSHCommandResult {
    qint32 exitCode = -1;
    QString stdOut;
    QString stdErr;

    bool operator==(const SSHCommandResult &) const = default;
};

// Runs one remote command over a terminal's master connection.
class SSHCommandRunner {
public:
    virtual ~SSHCommandRunner() = default;
    // Never fails by throwing: a launch failure, a time-out and a remote failure are results.
    virtual QCoro::Task<SSHCommandResult> run(RemoteControlChannelConfig config, QString command,
                                              std::optional<QByteArray> stdIn, std::chrono::milliseconds timeout) = 0;
};

// Starts /usr/bin/ssh riding the control socket (ControlMaster=no, BatchMode=yes, so it never
// prompts and never becomes a master) on a worker thread. A run that outlives its time-out is
// killed and reported with exit status 124.
class ProcessSSHCommandRunner : public SSHCommandRunner {
public:
    static inline constexpr qint32 timedOutStatus = 124;

    // The argument list for a command; the destination follows "--".
    static QStringList arguments(const RemoteControlChannelConfig &config, const QString &command);

    QCoro::Task<SSHCommandResult> run(RemoteControlChannelConfig config, QString command,
                                      std::optional<QByteArray> stdIn, std::chrono::milliseconds timeout) override;

    // The blocking run itself (any thread but the UI thread).
    static SSHCommandResult runBlocking(const QString &program, const QStringList &arguments,
                                        const std::optional<QByteArray> &stdIn, std::chrono::milliseconds timeout);
};

} // namespace obre
