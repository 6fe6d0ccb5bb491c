#pragma once

#include "terminal/SSHCommandRunner.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <memory>

namespace obre {

struct RemoteControlChannelError {
    enum class Kind {
        bridgeNotReady,
        triggerNotAcknowledged,
        resultTimeout,
        submitFailed,
        awaitFailed,
        resultParseFailed
    };

    Kind kind = Kind::bridgeNotReady;
    double timeout = 0;  // seconds: bridgeNotReady, triggerNotAcknowledged, resultTimeout
    QString detail;      // lastDetail, stderr, or the text read back
    qint32 exitCode = 0; // submitFailed, awaitFailed

    QString description() const;
    bool operator==(const RemoteControlChannelError &) const = default;
};

// Carried in a struct: see DESIGN's toolchain notes on tasks of expected values.
struct StepExitCode {
    qint32 value = 0;
};

// The local half of the bridge the terminal's rc file arms in "$HOME/.obre/sessions/<id>":
// waits for "ready", stages a script as "pending.sh" (and the values its variables refer to,
// which the step reads without showing them), waits for "ack" and then the step's result, and
// interrupts the step's job there. Every remote command rides the terminal's master
// connection. One channel stages one step, under a token of its own (32 random hex digits,
// new for each channel). The remote commands are fixed texts around the session id, which
// must be 16 hex digits, and the token.
class RemoteControlChannel {
public:
    RemoteControlChannel(RemoteControlChannelConfig config, std::shared_ptr<SSHCommandRunner> runner);

    const RemoteControlChannelConfig &config() const { return m_config; }

    QCoro::Task<std::expected<void, RemoteControlChannelError>> waitForReady(double timeoutSeconds);
    // `values`: shell assignments the step's job reads before the script runs, kept in the
    // step's private folder ("values") until then; never echoed, never on a command line.
    QCoro::Task<std::expected<void, RemoteControlChannelError>> submit(QByteArray script, QByteArray values = {});
    QCoro::Task<std::expected<void, RemoteControlChannelError>> waitForAck(double timeoutSeconds);
    QCoro::Task<std::expected<StepExitCode, RemoteControlChannelError>> awaitResult(double timeoutSeconds);
    QCoro::Task<std::expected<void, RemoteControlChannelError>> interrupt();
    // Ends the wait loops at their next pause; a remote command already running goes on.
    void cancelWaits() { *m_cancelled = true; }

    // "$HOME/.obre/sessions/<id>" + suffix, unquoted so the remote shell expands $HOME.
    QString sessionPath(const QString &suffix) const;
    // The folder of this channel's step in the session folder ("step-<token>") + suffix.
    QString stepPath(const QString &suffix) const;
    static bool isValidSessionId(const QString &id);
    static bool isValidStepToken(const QString &token);

    // The command awaitResult runs: the remote side polls for the step's result for whole
    // seconds, and ends early once the step has ended without one.
    QString awaitCommand(int seconds) const;
    static std::optional<qint32> parseExitCode(const QString &text);

private:
    QCoro::Task<std::expected<void, RemoteControlChannelError>>
    waitForFile(QString suffix, double timeoutSeconds, int pauseMs, RemoteControlChannelError::Kind kind);
    QCoro::Task<SSHCommandResult> runRemote(QString what, QString command, std::optional<QByteArray> stdIn = std::nullopt,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(60));

    static QString newStepToken();

    RemoteControlChannelConfig m_config;
    std::shared_ptr<SSHCommandRunner> m_runner;
    QString m_stepToken;
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
};

} // namespace obre
