#include "terminal/SSHCommandRunner.h"

#include "core/BackgroundPool.h"
#include "core/Utf8Text.h"
#include "model/KnownHosts.h"
#include "platform/ProcessRunner.h"
#include "terminal/BridgeTrace.h"
#include "terminal/SSHControlSocket.h"
#include "terminal/TerminalLaunch.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace obre {

std::expected<RemoteControlChannelConfig, ArgumentProblem>
RemoteControlChannelConfig::forSession(const Session &session, const QString &remoteSessionId)
{
    const auto login = TerminalLaunch::validatedLogin(session);
    if (!login)
        return std::unexpected(login.error());
    return RemoteControlChannelConfig{login->host, login->port, login->user,
                                      TerminalLaunch::controlSocketPath(session), remoteSessionId};
}

QStringList ProcessSSHCommandRunner::arguments(const RemoteControlChannelConfig &config, const QString &command)
{
    QStringList arguments{QStringLiteral("-o"), QStringLiteral("ControlMaster=no"),
                          QStringLiteral("-o"), QStringLiteral("ControlPath=") + config.controlPath,
                          QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                          QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=accept-new"),
                          QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + appKnownHostsPath(),
                          QStringLiteral("-o"), QStringLiteral("ConnectTimeout=10"),
                          QStringLiteral("-T")};
    if (config.port.value() != 22)
        arguments << QStringLiteral("-p") << config.port.text();
    arguments << QStringLiteral("--") << config.user.text() + QLatin1Char('@') + config.host.text() << command;
    return arguments;
}

SSHCommandResult ProcessSSHCommandRunner::runBlocking(const QString &program, const QStringList &arguments,
                                                      const std::optional<QByteArray> &stdIn,
                                                      std::chrono::milliseconds timeout)
{
    ProcessSpec spec;
    spec.program = program;
    spec.arguments = arguments;
    spec.input = stdIn.value_or(QByteArray());
    spec.timeout = timeout;
    spec.killGrace = std::chrono::milliseconds(0);
    const ProcessResult result = ProcessRunner::runBlocking(spec);
    switch (result.exit) {
    case ProcessExit::failedToStart:
        return {-1, {}, QStringLiteral("process launch failed: ") + result.errorText};
    case ProcessExit::timedOut:
    case ProcessExit::cancelled:
        return {timedOutStatus, utf8OrEmpty(result.standardOutput),
                QStringLiteral("ssh command timed out after %1 s").arg(timeout.count() / 1000)};
    case ProcessExit::crashed:
        // A child ended by a signal reports that signal's number as its status.
        return {result.signal, utf8OrEmpty(result.standardOutput), utf8OrEmpty(result.standardError)};
    case ProcessExit::exited:
        break;
    }
    return {result.exitCode, utf8OrEmpty(result.standardOutput), utf8OrEmpty(result.standardError)};
}

QCoro::Task<SSHCommandResult> ProcessSSHCommandRunner::run(RemoteControlChannelConfig config, QString command,
                                                           std::optional<QByteArray> stdIn,
                                                           std::chrono::milliseconds timeout)
{
    const QStringList args = arguments(config, command);
    QFuture<SSHCommandResult> future = QtConcurrent::run(backgroundPool(), [args, stdIn, timeout] {
        // Seen from the worker, so a trace tells the child's own time from the wait for the
        // caller's thread to take the result.
        BridgeTrace::note(QStringLiteral("ssh child starting"));
        SSHCommandResult result = runBlocking(TerminalLaunch::sshProgram, args, stdIn, timeout);
        BridgeTrace::note(QStringLiteral("ssh child ended"));
        return result;
    });
    SSHCommandResult result = co_await future;
    co_return result;
}

} // namespace obre
