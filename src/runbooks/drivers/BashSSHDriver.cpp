#include "runbooks/drivers/BashSSHDriver.h"

#include "core/ShellQuoting.h"
#include "model/KnownHosts.h"
#include "runbooks/drivers/BashSSHSession.h"
#include "runbooks/drivers/ProcessDriverRun.h"
#include "security/AskpassSetup.h"
#include "terminal/ConnectivityFailureCause.h"
#include "terminal/TerminalContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

#include <unistd.h>

namespace obre {

namespace {

constexpr qsizetype stderrCap = 8192;
// ssh's own failures (no connection, refused login, unknown host key) end it with 255; any
// other status is the script's.
constexpr int sshFailureStatus = 255;

bool isShellName(const QString &name)
{
    static const QRegularExpression shellName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return shellName.match(name).hasMatch();
}

// A script up to this size travels inside the wrapper; a longer one through a temporary file
// (the remote shell reads its input a byte at a time).
constexpr qsizetype inlineScriptCap = 16 * 1024;

// Runs the script in a fresh bash, in a group of its own and with no input; when ssh's standard
// input ends, which is when this side's ssh ends, the group gets SIGTERM and then SIGKILL. The
// wait for that end is the shell's own read, not another program. A short script is a quoted
// word of the wrapper that reaches bash as a here-string on descriptor 9, closed before its
// first line runs; a long one, or one with a NUL byte (which no shell word holds), follows the
// wrapper and is kept in a private temporary file while it runs.
QByteArray wrapper(const QByteArray &script)
{
    static const QByteArray watch =
        "{ while read -r _; do :; done; kill -TERM -- -$p; sleep 3; kill -KILL -- -$p; } >/dev/null 2>&1 & "
        "w=$!; set +m; wait $p; rc=$?; disown $w; kill -- -$w 2>/dev/null; ";
    if (script.size() <= inlineScriptCap && !script.contains('\0')) {
        QByteArray quoted = "exec 9<&-; " + script;
        quoted.replace('\'', "'\\''");
        return "{ set -m; bash /dev/fd/9 9<<<'" + quoted + "' </dev/null & p=$!; " + watch + "exit $rc; }\n";
    }
    return "{ f=$(mktemp) || exit 125; head -c " + QByteArray::number(script.size())
           + " >\"$f\"; set -m; bash \"$f\" </dev/null & p=$!; " + watch + "rm -f \"$f\"; exit $rc; }\n" + script;
}

QMap<QString, QString> stepVariables(const RunbookDriverRequest &request)
{
    QMap<QString, QString> variables = request.interpolatedEnvVars;
    for (const ResolvedCredential &credential : request.resolvedSecrets) {
        if (credential.delivery == Credential::DeliveryMode::envVar)
            variables.insert(credential.key, credential.value);
    }
    for (auto it = request.scriptVariables.cbegin(); it != request.scriptVariables.cend(); ++it)
        variables.insert(it.key(), it.value());
    return variables;
}

class BashSSHRun final : public ProcessDriverRun {
public:
    BashSSHRun(RunbookDriverSink sink, QString label, QString host)
        : ProcessDriverRun(std::move(sink))
        , m_label(std::move(label))
        , m_host(std::move(host))
    {
    }

    void start(ProcessSpec spec, AskpassSetup askpass, const QString &command)
    {
        m_askpass = std::move(askpass);
        m_emitter.setOnFinish([askpass = m_askpass, label = m_label] { askpass.cleanup(label); });
        m_emitter.emitEvent(RunbookDriverEvent::command(command));
        startProcess(std::move(spec));
    }

    void failBeforeLaunch(const QString &command, const QString &reason)
    {
        m_emitter.emitEvent(RunbookDriverEvent::command(command));
        m_emitter.finish(std::nullopt, RunbookDriverFailure::launchFailed(reason));
    }

private:
    void sawStandardError(const QByteArray &chunk) override
    {
        m_stderrTail += chunk;
        if (m_stderrTail.size() > stderrCap)
            m_stderrTail = m_stderrTail.right(stderrCap);
    }

    void ended(const ProcessResult &result) override
    {
        if (finishedWithoutStatus(result, QStringLiteral("failed to launch /usr/bin/ssh")))
            return;
        const qint32 status = exitStatus(result);
        if (status == 0) {
            m_emitter.finish(0, std::nullopt);
            return;
        }
        if (status == sshFailureStatus) {
            // Decoded leniently: a tail cut inside a character, or a message in another
            // encoding, still holds ssh's own words for the classifier.
            const auto classified = classifyConnectivityFailure(QString::fromUtf8(m_stderrTail), status,
                                                                QStringLiteral("runbook:ssh:") + m_host);
            if (classified.cause != ConnectivityFailureCause::unknown) {
                m_emitter.finish(status,
                                 RunbookDriverFailure::connectionFailed(classified.message, classified.cause));
                return;
            }
        }
        m_emitter.finish(status, std::nullopt);
    }

    QString m_label;
    QString m_host;
    AskpassSetup m_askpass;
    QByteArray m_stderrTail;
};

} // namespace

BashSSHDriver::BashSSHDriver()
    : BashSSHDriver(Options{})
{
}

BashSSHDriver::BashSSHDriver(Options options)
    : m_options(std::move(options))
{
}

std::optional<RunbookDriverError> BashSSHDriver::validate(const RunbookDriverRequest &request) const
{
    const RunbookResolvedTarget &target = request.target;
    if (target.kind != RunbookResolvedTarget::Kind::session)
        return RunbookDriverError::unsupportedTarget(runbookRuntimes.toRaw(RunbookRuntime::bash),
                                                     runbookTargetKind(target.kind));
    if (target.session.host.isEmpty())
        return RunbookDriverError::sessionUnavailable(QStringLiteral("host is empty"));
    if (target.session.username.isEmpty())
        return RunbookDriverError::sessionUnavailable(QStringLiteral("username is empty"));
    if (const QFileInfo ssh(m_options.program); !ssh.isFile() || !ssh.isExecutable())
        return RunbookDriverError::missingBinary(ssh.fileName());
    return std::nullopt;
}

QString BashSSHDriver::defaultControlDirectory()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/obre-ssh");
}

bool BashSSHDriver::ensurePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink() || info.ownerId() != ::geteuid())
        return false;
    const auto privateOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    return (info.permissions() & ~(privateOnly | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)) == 0
           || QFile::setPermissions(folder, privateOnly | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

int BashSSHDriver::connectTimeoutSeconds(qint64 timeoutSeconds)
{
    return int(std::clamp<qint64>(timeoutSeconds, 5, 15));
}

int BashSSHDriver::connectTimeoutFor(qint64 timeoutSeconds) const
{
    if (m_options.connectTimeoutWithoutFloor)
        return int(std::clamp<qint64>(timeoutSeconds, 0, 15));
    return connectTimeoutSeconds(timeoutSeconds);
}

std::chrono::seconds BashSSHDriver::stopAfter(qint64 timeoutSeconds) const
{
    if (m_options.overtime > std::chrono::seconds(0))
        return std::chrono::seconds(std::max<qint64>(0, timeoutSeconds)) + m_options.overtime;
    return std::chrono::seconds(std::max<qint64>(1, timeoutSeconds));
}

std::expected<SshTarget, ArgumentProblem> BashSSHDriver::target(const Session &session)
{
    // A port below 1 means none was chosen: ssh's own 22, as the command text shows it.
    Session checked = session;
    if (checked.port < 1)
        checked.port = 0;
    auto target = SshTarget::of(checked);
    if (target && !target->user)
        return std::unexpected(ArgumentProblem{ArgumentError::Empty, QStringLiteral("user")});
    return target;
}

QStringList BashSSHDriver::arguments(const SshTarget &target, int connectTimeout, bool passwordLogin) const
{

    const QString knownHosts = m_options.knownHostsPath.isEmpty() ? appKnownHostsPath() : m_options.knownHostsPath;
    QStringList args = m_options.leadingOptions;
    const auto option = [&](const QString &value) { args << QStringLiteral("-o") << value; };
    option(QStringLiteral("StrictHostKeyChecking=accept-new"));
    option(QStringLiteral("UserKnownHostsFile=") + knownHosts);
    option(QStringLiteral("ConnectTimeout=%1").arg(connectTimeout));
    option(QStringLiteral("ForwardAgent=no"));
    option(QStringLiteral("ForwardX11=no"));
    option(QStringLiteral("ServerAliveInterval=10"));
    // BatchMode turns off every password prompt, askpass included: a password login asks
    // askpass once instead (forced by its environment, so never on a terminal).
    if (passwordLogin)
        option(QStringLiteral("NumberOfPasswordPrompts=1"));
    else
        option(QStringLiteral("BatchMode=yes"));
    // Steps on one host share one login. The socket sits in a folder only this user can enter
    // (a name in /tmp could be made first by someone else); ssh's %C hashes host, port and user.
    if (m_options.enableControlMaster) {
        const QString folder =
            m_options.controlDirectory.isEmpty() ? defaultControlDirectory() : m_options.controlDirectory;
        if (!folder.isEmpty() && ensurePrivateFolder(folder)) {
            option(QStringLiteral("ControlMaster=auto"));
            option(QStringLiteral("ControlPath=") + folder + QStringLiteral("/%C"));
            option(QStringLiteral("ControlPersist=60s"));
        }
    }
    if (m_options.alwaysGivePort || target.port().value() != 22)
        args << QStringLiteral("-p") << target.port().text();
    args << target.destination() << QStringLiteral("bash -s");
    return args;
}

QString BashSSHDriver::commandText(const RunbookDriverRequest &request)
{
    QStringList words;
    for (auto it = request.interpolatedEnvVars.cbegin(); it != request.interpolatedEnvVars.cend(); ++it)
        words << it.key() + QStringLiteral("=***");
    QStringList secretNames;
    for (const ResolvedCredential &credential : request.resolvedSecrets) {
        if (credential.delivery == Credential::DeliveryMode::envVar)
            secretNames << credential.key;
    }
    secretNames.sort();
    for (const QString &name : std::as_const(secretNames))
        words << name + QStringLiteral("=***");
    words << QStringLiteral("ssh");
    const Session &session = request.target.session;
    if (session.port != 22 && session.port >= 1)
        words << QStringLiteral("-p %1").arg(session.port);
    words << session.username + u'@' + session.host << QStringLiteral("bash -s");
    const qsizetype lines = request.scriptBody.count(u'\n') + 1;
    words << QStringLiteral("(%1 line%2 on stdin)").arg(lines).arg(lines == 1 ? QString() : QStringLiteral("s"));
    return words.join(u' ');
}

std::expected<QByteArray, QString> BashSSHDriver::exports(const RunbookDriverRequest &request)
{
    QByteArray lines;
    const QMap<QString, QString> variables = stepVariables(request);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        if (!isShellName(it.key()))
            return std::unexpected(QStringLiteral("'%1' is not a valid environment variable name").arg(it.key()));
        lines += QStringLiteral("export %1=%2\n").arg(it.key(), shellQuoted(it.value())).toUtf8();
    }
    return lines;
}

std::expected<QByteArray, QString> BashSSHDriver::remoteInput(const RunbookDriverRequest &request)
{
    auto input = exports(request);
    if (!input)
        return input;
    *input += wrapper(request.scriptBody.toUtf8());
    return input;
}

QString BashSSHDriver::logLabel(const RunbookDriverRequest &request)
{
    const QString id = request.correlationId.toString(QUuid::WithoutBraces).toUpper();
    return QStringLiteral("rb[") + request.target.session.host + u'|' + id.left(8) + u']';
}

QString BashSSHDriver::labelFor(const RunbookDriverRequest &request) const
{
    if (m_options.labelsByHostOnly)
        return QStringLiteral("rb[") + request.target.session.host + u']';
    return logLabel(request);
}

std::shared_ptr<RunbookDriverSession> BashSSHDriver::openSession(const RunbookDriverRequest &first)
{
    if (first.target.kind != RunbookResolvedTarget::Kind::session || validate(first))
        return nullptr;
    for (const ResolvedCredential &credential : first.resolvedSecrets) {
        if (credential.delivery == Credential::DeliveryMode::sshAskpass)
            return nullptr;
    }
    const auto target = BashSSHDriver::target(first.target.session);
    if (!target)
        return nullptr;
    BashSSHSession::Launch launch;
    launch.program = m_options.program;
    launch.arguments = arguments(*target, connectTimeoutFor(first.step.timeoutSeconds));
    launch.environment = AskpassSetup::make(QString(), labelFor(first)).processEnvironment();
    launch.killGrace = m_options.killGrace;
    launch.host = first.target.session.host;
    return std::make_shared<BashSSHSession>(std::move(launch));
}

std::shared_ptr<RunbookDriverRun> BashSSHDriver::run(const RunbookDriverRequest &request, RunbookDriverSink sink)
{
    const Session &session = request.target.session;
    auto run = std::make_shared<BashSSHRun>(std::move(sink), labelFor(request), session.host);
    if (request.target.kind != RunbookResolvedTarget::Kind::session) {
        run->refuse(QStringLiteral("BashSSHDriver requires a session target"));
        return run;
    }
    const QString command = commandText(request);
    const int connectTimeout = connectTimeoutFor(request.step.timeoutSeconds);
    // The login password: the first askpass secret by key.
    QString password;
    for (const ResolvedCredential &credential : request.resolvedSecrets) {
        if (credential.delivery == Credential::DeliveryMode::sshAskpass) {
            password = credential.value;
            break;
        }
    }
    const auto target = BashSSHDriver::target(session);
    if (!target) {
        run->failBeforeLaunch(command, target.error().description());
        return run;
    }
    auto input = remoteInput(request);
    if (!input) {
        run->failBeforeLaunch(command, input.error());
        return run;
    }
    AskpassSetup askpass = AskpassSetup::make(password, labelFor(request));

    ProcessSpec spec;
    spec.program = m_options.program;
    spec.arguments = arguments(*target, connectTimeout, !password.isEmpty());
    spec.environment = askpass.processEnvironment();
    spec.input = *input;
    spec.holdInputOpen = true;
    spec.timeout = stopAfter(request.step.timeoutSeconds);
    spec.killGrace = m_options.killGrace;
    spec.keepOutput = false;
    run->start(std::move(spec), std::move(askpass), command);
    return run;
}

} // namespace obre
