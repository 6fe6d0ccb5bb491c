#include "terminal/RemoteControlChannel.h"

#include "terminal/BridgeTrace.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <QCoro/QCoroTimer>

namespace obre {

namespace {

QString wholeSeconds(double seconds)
{
    return QString::number(qint64(seconds));
}

QString orNoStderr(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("(no stderr)") : text;
}

RemoteControlChannelError withDetail(RemoteControlChannelError::Kind kind, double timeout, const QString &detail)
{
    return {kind, timeout, detail, 0};
}

} // namespace

QString RemoteControlChannelError::description() const
{
    switch (kind) {
    case Kind::bridgeNotReady:
        return QStringLiteral("SSH session bridge did not become ready within ") + wholeSeconds(timeout)
            + QStringLiteral("s \u2014 ") + detail;
    case Kind::triggerNotAcknowledged:
        return QStringLiteral("SSH bridge did not acknowledge the runbook trigger within ") + wholeSeconds(timeout)
            + QStringLiteral("s (readline `bind -x` may not have fired) \u2014 ") + detail;
    case Kind::resultTimeout:
        return QStringLiteral("Runbook step did not report completion within ") + wholeSeconds(timeout)
            + QStringLiteral("s");
    case Kind::submitFailed:
        return QStringLiteral("Failed to submit runbook step to remote session (ssh exit %1): ").arg(exitCode) + detail;
    case Kind::awaitFailed:
        return QStringLiteral("Failed to await runbook step result (ssh exit %1): ").arg(exitCode) + detail;
    case Kind::resultParseFailed:
        return QStringLiteral("Runbook step result was not a valid exit code: ") + detail;
    }
    return {};
}

RemoteControlChannel::RemoteControlChannel(RemoteControlChannelConfig config, std::shared_ptr<SSHCommandRunner> runner)
    : m_config(std::move(config))
    , m_runner(std::move(runner))
    , m_stepToken(newStepToken())
{
}

QString RemoteControlChannel::newStepToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (const quint32 word : words)
        token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return token;
}

bool RemoteControlChannel::isValidStepToken(const QString &token)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(token).hasMatch();
}

QString RemoteControlChannel::stepPath(const QString &suffix) const
{
    return sessionPath(QStringLiteral("/step-") + m_stepToken + suffix);
}

bool RemoteControlChannel::isValidSessionId(const QString &id)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{16}$"));
    return hex.match(id).hasMatch();
}

QString RemoteControlChannel::sessionPath(const QString &suffix) const
{
    return QStringLiteral("$HOME/.obre/sessions/") + m_config.remoteSessionId + suffix;
}

QCoro::Task<SSHCommandResult> RemoteControlChannel::runRemote(QString what, QString command,
                                                              std::optional<QByteArray> stdIn,
                                                              std::chrono::milliseconds timeout)
{
    // The id and the step's token are the only values written into the remote commands;
    // anything else is refused before a command line is built.
    if (!isValidSessionId(m_config.remoteSessionId) || !isValidStepToken(m_stepToken)) {
        SSHCommandResult refused{-1, {}, QStringLiteral("invalid remote session id")};
        co_return refused;
    }
    BridgeTrace::note(what + QStringLiteral(" start"));
    SSHCommandResult result = co_await m_runner->run(m_config, std::move(command), std::move(stdIn), timeout);
    BridgeTrace::note(what + QStringLiteral(" end, exit %1").arg(result.exitCode));
    co_return result;
}

QCoro::Task<std::expected<void, RemoteControlChannelError>>
RemoteControlChannel::waitForFile(QString suffix, double timeoutSeconds, int pauseMs,
                                  RemoteControlChannelError::Kind kind)
{
    QString lastDetail = QStringLiteral("(no attempt yet)");
    if (timeoutSeconds <= 0)
        co_return std::unexpected(withDetail(kind, timeoutSeconds, lastDetail));
    const QDeadlineTimer deadline(qint64(timeoutSeconds * 1000));
    while (!deadline.hasExpired()) {
        // Arguments of an awaited call are built first: g++ 12 mishandles temporaries that
        // live across a suspension point.
        QString probeCommand = QStringLiteral("[ -f ") + sessionPath(suffix) + QStringLiteral(" ]");
        QString what = QStringLiteral("probe ") + suffix;
        const SSHCommandResult probe = co_await runRemote(std::move(what), std::move(probeCommand));
        if (probe.exitCode == 0)
            co_return {};
        lastDetail = !probe.stdErr.isEmpty() ? probe.stdErr : QStringLiteral("ssh exit %1").arg(probe.exitCode);
        const std::chrono::milliseconds pause(pauseMs);
        BridgeTrace::note(QStringLiteral("pause %1 ms").arg(pauseMs));
        co_await QCoro::sleepFor(pause);
        if (*m_cancelled)
            co_return std::unexpected(
                withDetail(kind, timeoutSeconds, QStringLiteral("cancelled while waiting: ") + lastDetail));
    }
    co_return std::unexpected(withDetail(kind, timeoutSeconds, lastDetail));
}

QCoro::Task<std::expected<void, RemoteControlChannelError>> RemoteControlChannel::waitForReady(double timeoutSeconds)
{
    return waitForFile(QStringLiteral("/ready"), timeoutSeconds, 250, RemoteControlChannelError::Kind::bridgeNotReady);
}

QCoro::Task<std::expected<void, RemoteControlChannelError>> RemoteControlChannel::waitForAck(double timeoutSeconds)
{
    return waitForFile(QStringLiteral("/ack"), timeoutSeconds, 100,
                       RemoteControlChannelError::Kind::triggerNotAcknowledged);
}

QCoro::Task<std::expected<void, RemoteControlChannelError>> RemoteControlChannel::submit(QByteArray script,
                                                                                       QByteArray values)
{
    // The script and the values travel on standard input, never on a command line. The step's
    // folder is made first and only once: a token is never staged twice. The values go into it
    // before the script is staged, so a step that runs finds them there.
    const QString step = stepPath({});
    const QString sessionFolder = QStringLiteral("$HOME/.obre/sessions/") + m_config.remoteSessionId;
    const bool hasValues = !values.isEmpty();
    if (hasValues) {
        QString command = QStringLiteral("umask 077; { [ -d ") + sessionFolder + QStringLiteral(" ] || mkdir -p ")
            + sessionFolder + QStringLiteral("; } && mkdir ") + step + QStringLiteral(" && exec cat > ")
            + stepPath(QStringLiteral("/values"));
        QString what = QStringLiteral("submit values");
        const SSHCommandResult staged = co_await runRemote(std::move(what), std::move(command), std::move(values));
        if (staged.exitCode != 0)
            co_return std::unexpected(RemoteControlChannelError{RemoteControlChannelError::Kind::submitFailed, 0,
                                                                orNoStderr(staged.stdErr), staged.exitCode});
    }
    const QString ownFolder = hasValues ? QStringLiteral("[ -f ") + stepPath(QStringLiteral("/values")) + QStringLiteral(" ]")
                                        : QStringLiteral("mkdir ") + step;
    const QString pending = sessionPath(QStringLiteral("/pending.sh"));
    // One remote process a file operation at most: the shell is the command's own, so its
    // umask makes every file and folder private, and "pending.sh", new after the removal, 600.
    QString command = QStringLiteral("umask 077; { [ -d ") + sessionFolder + QStringLiteral(" ] || mkdir -p ")
        + sessionFolder + QStringLiteral("; } && rm -f ") + sessionPath(QStringLiteral("/result")) + QLatin1Char(' ')
        + sessionPath(QStringLiteral("/ack")) + QLatin1Char(' ') + pending + QStringLiteral(" && ") + ownFolder
        + QStringLiteral(" && echo ") + m_stepToken + QStringLiteral(" > ") + sessionPath(QStringLiteral("/pending.token"))
        + QStringLiteral(" && exec cat > ") + pending;
    QString what = QStringLiteral("submit");
    const SSHCommandResult result = co_await runRemote(std::move(what), std::move(command), std::move(script));
    if (result.exitCode != 0)
        co_return std::unexpected(RemoteControlChannelError{RemoteControlChannelError::Kind::submitFailed, 0,
                                                            orNoStderr(result.stdErr), result.exitCode});
    co_return {};
}

QString RemoteControlChannel::awaitCommand(int seconds) const
{
    // The step's own result: the wait of a step given up on never takes the next step's. It
    // ends once the step's folder has gone without a result (an interrupted step reports none).
    const QString result = stepPath(QStringLiteral(".result"));
    const QString step = stepPath({});
    // The file is looked at before the clock, which is read first only when the result is not
    // there yet: a wait that starts as the second turns still finds a result that is already
    // there, and one that finds it at once starts no process for the clock.
    // The shell's own read prints it (every line, the last also without a line break): a wait
    // that finds the result starts one process, the removal.
    return QStringLiteral("END=; while :; do if [ -f ") + result
        + QStringLiteral(" ]; then while IFS= read -r L || [ -n \"$L\" ]; do printf '%s\\n' \"$L\"; done < ")
        + result + QStringLiteral("; rm -f ") + result + QStringLiteral("; exit 0; fi; if [ ! -d ") + step
        + QStringLiteral(" ]; then [ -f ") + result
        + QStringLiteral(" ] && continue; echo 'the step ended without reporting its status' >&2; exit 125; fi; "
                         "[ -n \"$END\" ] || END=$(( $(date +%s) + %1 )); "
                         "[ $(date +%s) -lt $END ] || break; sleep 0.25; done; echo TIMEOUT >&2; exit 124")
              .arg(seconds);
}

std::optional<qint32> RemoteControlChannel::parseExitCode(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QCoro::Task<std::expected<StepExitCode, RemoteControlChannelError>>
RemoteControlChannel::awaitResult(double timeoutSeconds)
{
    const int seconds = std::max(1, int(timeoutSeconds));
    // The remote loop ends itself; the local limit only catches a connection that hangs.
    QString command = awaitCommand(seconds);
    const std::chrono::milliseconds limit = std::chrono::seconds(seconds + 60);
    QString what = QStringLiteral("await result");
    const SSHCommandResult result = co_await runRemote(std::move(what), std::move(command), std::nullopt, limit);
    if (result.exitCode == 0) {
        const QString text = result.stdOut.trimmed();
        if (const auto code = parseExitCode(text))
            co_return StepExitCode{*code};
        co_return std::unexpected(
            RemoteControlChannelError{RemoteControlChannelError::Kind::resultParseFailed, 0, text, 0});
    }
    if (result.exitCode == ProcessSSHCommandRunner::timedOutStatus)
        co_return std::unexpected(
            RemoteControlChannelError{RemoteControlChannelError::Kind::resultTimeout, timeoutSeconds, {}, 0});
    co_return std::unexpected(RemoteControlChannelError{RemoteControlChannelError::Kind::awaitFailed, 0,
                                                        orNoStderr(result.stdErr), result.exitCode});
}

QCoro::Task<std::expected<void, RemoteControlChannelError>> RemoteControlChannel::interrupt()
{
    // Only this step's job is signalled, and only while the step runs: its folder is there
    // until the step has ended, and the group it names is still led by that job — a child of
    // the shell leading its own group, started when the job started. "cancel" stops a job
    // that has not written its group yet, and the step's values go at once, whether or not
    // the step ever ran. A group once found is the step's last: the folder goes, all at once
    // (moved away first), so the job never sees it without its "cancel". So an interrupt
    // that arrives late never reaches the next step's program.
    const QString step = stepPath({});
    QString command = QStringLiteral("S=") + step
        + QStringLiteral("; [ -d \"$S\" ] || exit 0; mkdir \"$S/cancel\" 2>/dev/null; rm -f \"$S/values\"; SH=$(cat ")
        + sessionPath(QStringLiteral("/pid"))
        + QStringLiteral(
              " 2>/dev/null); G=$(cat \"$S/group\" 2>/dev/null); [ -n \"$G\" ] || exit 0; set -- $G; PG=$1; "
              "START=$2; case \"$PG\" in ''|*[!0-9]*) exit 0;; esac; [ \"$PG\" -gt 1 ] || exit 0; "
              "if [ -r \"/proc/$PG/stat\" ]; then set -- $(sed 's/.*) //' \"/proc/$PG/stat\" 2>/dev/null); "
              "[ \"$2\" = \"$SH\" ] && [ \"$3\" = \"$PG\" ] && [ \"${20}\" = \"$START\" ] && kill -INT -- \"-$PG\" "
              "2>/dev/null; elif [ -z \"$START\" ]; then set -- $(ps -o ppid=,pgid= -p \"$PG\" 2>/dev/null); "
              "[ \"$1\" = \"$SH\" ] && [ \"$2\" = \"$PG\" ] && kill -INT -- \"-$PG\" 2>/dev/null; fi; "
              "mv \"$S\" \"$S.gone\" 2>/dev/null && rm -rf \"$S.gone\" 2>/dev/null; :");
    QString what = QStringLiteral("interrupt");
    const SSHCommandResult result = co_await runRemote(std::move(what), std::move(command));
    if (result.exitCode != 0)
        co_return std::unexpected(RemoteControlChannelError{RemoteControlChannelError::Kind::submitFailed, 0,
                                                            orNoStderr(result.stdErr), result.exitCode});
    co_return {};
}

} // namespace obre
