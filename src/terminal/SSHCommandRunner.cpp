#include "terminal/SSHCommandRunner.h"

#include "model/KnownHosts.h"
#include "terminal/SSHControlSocket.h"
#include "terminal/TerminalLaunch.h"

#include <QProcess>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace obre {

namespace {

// Output that is not UTF-8 is dropped rather than shown mangled.
QString decoded(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

std::expected<RemoteControlChannelConfig, ArgumentProblem>
RemoteControlChannelConfig::forSession(const Session &session, const QString &remoteSessionId)
{
    const auto login = TerminalLaunch::validatedLogin(session);
    if (!login)
        return std::unexpected(login.error());
    return RemoteControlChannelConfig{login->host, quint16(login->port), login->user,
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
    if (config.port != 22)
        arguments << QStringLiteral("-p") << QString::number(config.port);
    arguments << QStringLiteral("--") << config.user + QLatin1Char('@') + config.host << command;
    return arguments;
}

SSHCommandResult ProcessSSHCommandRunner::runBlocking(const QString &program, const QStringList &arguments,
                                                      const std::optional<QByteArray> &stdIn,
                                                      std::chrono::milliseconds timeout)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        return {-1, {}, QStringLiteral("process launch failed: ") + process.errorString()};
    }
    if (stdIn)
        process.write(*stdIn);
    process.closeWriteChannel();
    // waitForFinished drains both pipes while it waits, so a chatty command can't stall.
    if (!process.waitForFinished(int(timeout.count()))) {
        process.kill();
        process.waitForFinished();
        return {timedOutStatus, decoded(process.readAllStandardOutput()),
                QStringLiteral("ssh command timed out after %1 s").arg(timeout.count() / 1000)};
    }
    const qint32 status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 255;
    return {status, decoded(process.readAllStandardOutput()), decoded(process.readAllStandardError())};
}

QCoro::Task<SSHCommandResult> ProcessSSHCommandRunner::run(RemoteControlChannelConfig config, QString command,
                                                           std::optional<QByteArray> stdIn,
                                                           std::chrono::milliseconds timeout)
{
    const QStringList args = arguments(config, command);
    QFuture<SSHCommandResult> future = QtConcurrent::run(
        [args, stdIn, timeout] { return runBlocking(TerminalLaunch::sshProgram, args, stdIn, timeout); });
    SSHCommandResult result = co_await future;
    co_return result;
}

} // namespace obre
