/*
 * Runs the ssh and local children of one file browser session, from choosing the route to the host
 * to turning the end of a child into an outcome. The constructor fixes the transport and fills the
 * hooks the caller left empty; verifyTrust() then settles the host key mode of the first hop,
 * which later runs pick up through effectiveTransport(). runRemote() and runSudo() both feed
 * runProcess(), which prepares the login, starts the child through m_runner, waits, and has
 * judge() sort the result. The object can be deleted during a coroutine wait, so code that needs
 * it afterwards checks a QPointer first. m_kept names the work that close() spares and that delays
 * deletion after letGo().
 */
#include "sftp/SFTPConnection.h"

#include "console/AppLogger.h"
#include "core/CallStack.h"
#include "logging/AuditLogStore.h"
#include "platform/AppPaths.h"
#include "platform/ProcessRunner.h"
#include "security/AskpassSetup.h"
#include "security/SecurityPolicy.h"
#include "security/VaultClient.h"
#include "sftp/RemoteCommandRunner.h"
#include "sftp/RemoteCommands.h"
#include "sftp/SFTPLocalFiles.h"
#include "terminal/ProdTerminalGate.h"
#include "terminal/ConnectivityFailureCause.h"
#include "terminal/SSHControlSocket.h"

#include <QCoroFuture>
#include <QProcessEnvironment>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace obre {

// A const at namespace scope is private to its source file by default; the extern declaration in
// the header is what makes this one visible to others.
const QString prodRefusal = QStringLiteral("PROD authentication required");

namespace {

void logFiles(const QString &line)
{
    AppLogger::shared().info(line, LogSource::files);
}

// Without a policy the built-in default applies, so a null pointer is a valid argument here.
bool keysOnly(const SecurityPolicy *policy)
{
    return policy ? policy->forceKeyOnlyAuthentication() : SecurityPolicy::forceKeyOnlyAuthenticationByDefault;
}

// The arguments are taken by value because the coroutine frame must own them across the wait. The
// policy stays a bare pointer, so it has to outlive the check.
QCoro::Task<HostTrustDecision> policyTrust(HostName host, PortNumber port, EnvironmentID environment,
                                           const SecurityPolicy *policy)
{
    const HostTrustDecision decision =
        co_await HostTrustManager::verifyHostTrust(std::move(host), port, environment, policy);
    co_return decision;
}

// Yields an empty string whenever there is no password to use: no vault given, key-only logins in
// force, no answer from the vault, or an error from it. Callers cannot tell these cases apart;
// each one means a login without a password.
QCoro::Task<QString> vaultPassword(Session session, std::function<VaultContext()> vault, const SecurityPolicy *policy)
{
    // Tested before vault() is called, so under a key-only policy the secret is not even looked
    // up.
    if (!vault || keysOnly(policy))
        co_return QString();
    const std::optional<VaultResult<VaultSecretValue>> resolved =
        co_await VaultClient::resolvePassword(session, vault());
    QString password;
    // There are two layers to pass: the optional may be empty, and the result inside it may hold
    // an error instead of a value.
    if (resolved && resolved->has_value())
        password = (*resolved)->value;
    co_return password;
}

// The last three arguments of an ssh call, as the transfer lines show them.
QString transferArgumentTail(const QStringList &arguments)
{
    // The max keeps the start index from going negative on short lists: with 10 arguments the tail
    // starts at index 7, with 2 it starts at 0 and both are shown.
    return arguments.mid(std::max<qsizetype>(0, arguments.size() - 3)).join(QStringLiteral(" \u23AF "));
}

// A child's error text in a transfer line: its first 512 characters, or "<empty>". The debug
// lines of the -v the connection adds are not its error.
QString transferErrorText(const QByteArray &standardError)
{
    // Debug lines go first and the cut to 512 comes last; the other way round, the -v output could
    // use up the whole allowance and leave no room for the error itself.
    const QString text = withoutSshDebugLines(QString::fromUtf8(standardError)).trimmed().left(512);
    return text.isEmpty() ? QStringLiteral("<empty>") : text;
}

QCoro::Task<bool> policyProdGate(Session session, SecurityPolicy *policy)
{
    // Built before the next line moves the session away; afterwards the session could no longer be
    // read.
    const QString reason = ProdTerminalGate::fileAccessReason(session);
    const bool allowed = co_await ProdTerminalGate::authorize(std::move(session), {}, {policy}, reason);
    co_return allowed;
}

// Whether the processor has AES instructions (x86's "aes" flag, Arm's "aes" feature).
bool hasAesInstructions()
{
    // The lambda runs once per process, on the first call, and its answer is kept. A processor's
    // features do not change while the program runs, so /proc/cpuinfo is not read again for each
    // ssh child.
    static const bool has = [] {
        QFile info(QStringLiteral("/proc/cpuinfo"));
        if (!info.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (!line.startsWith("flags") && !line.startsWith("Features"))
                continue;
            // The text after the colon is split into whole words, so "flags : fpu aes sse2" gives
            // fpu, aes and sse2 and matches, while a line with only "vaes" does not. The first
            // flags or Features line decides for the whole machine.
            const QList<QByteArray> words = line.mid(line.indexOf(':') + 1).simplified().split(' ');
            return words.contains("aes");
        }
        // No such line, like a file that cannot be opened, counts as no AES: ssh then keeps its
        // own cipher order.
        return false;
    }();
    return has;
}

// ssh notices a dead connection within half a minute instead of waiting on TCP. Where the
// processor has AES instructions, AES-GCM goes ahead of ssh's first choice, ChaCha20: it moves
// a large file in about a fifth less time. Both are in ssh's default set; only the order
// changes, and only for a connection this browser opens (one it rides keeps its cipher).
QStringList connectionOptions()
{
    // -v: ssh's debug lines are the only word on a key the server accepted but ssh could not
    // unlock without asking; what is shown goes without them.
    QStringList options{QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=10"), QStringLiteral("-o"),
                        QStringLiteral("ServerAliveCountMax=3"), QStringLiteral("-v")};
    // The leading ^ puts the two names at the head of ssh's default list. Without it they would
    // replace the list, and a server offering neither could not be reached.
    if (hasAesInstructions())
        options << QStringLiteral("-o") << QStringLiteral("Ciphers=^aes128-gcm@openssh.com,aes256-gcm@openssh.com");
    return options;
}

} // namespace

SFTPConnection::SFTPConnection(Session session, std::optional<FilesystemTransport> transport,
                               SFTPBrowserEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_environment(std::move(environment))
    , m_runner(new RemoteCommandRunner(this))
{
    // Only hooks the caller left empty are filled, so given ones take precedence over the policy.
    // The lambdas capture the policy pointer and a copy of the vault function, not this object,
    // and hand them by value to a named coroutine. That coroutine's frame owns what it needs, so a
    // pending check does not depend on the lambda or the connection still being there.
    SecurityPolicy *policy = m_environment.policy;
    if (!m_environment.verifyHostTrust)
        m_environment.verifyHostTrust = [policy](HostName host, PortNumber port, EnvironmentID environment) {
            return policyTrust(std::move(host), port, environment, policy);
        };
    if (!m_environment.resolvePassword)
        m_environment.resolvePassword = [vault = m_environment.vault, policy](Session session) {
            return vaultPassword(std::move(session), vault, policy);
        };
    if (!m_environment.prodGate)
        m_environment.prodGate = [policy](Session session) { return policyProdGate(std::move(session), policy); };
    if (m_environment.knownHostsPath.isEmpty())
        m_environment.knownHostsPath = HostTrustManager::knownHostsPath();

    logFiles(QStringLiteral("[SFTP-DIAG-E] SFTPBrowserVM.init sessionId=") + m_session.id.toString(QUuid::WithoutBraces).toUpper().left(8)
             + QStringLiteral(" sessionName='") + m_session.name + QStringLiteral("' sessionHost='") + m_session.host
             + QStringLiteral("' sessionUser='") + m_session.username + QStringLiteral("' sessionPort=")
             + QString::number(m_session.port) + QStringLiteral(" transportNil=")
             + QLatin1StringView(transport ? "false" : "true") + QStringLiteral(" transportDesc=")
             + (transport ? transport->logDescription()
                          : QStringLiteral("<FALLBACK\u2192.direct(") + m_session.host + QStringLiteral(")>")));
    // An empty chain reaches no host, and every run starts at its first hop: it is taken as
    // no transport at all.
    if (transport && !transport->chain.isEmpty()) {
        m_transport = *transport;
    } else {
        const QString indent = QStringLiteral("\n   ");
        AppLogger::shared().warning(QStringLiteral("[SFTP-DIAG-E-FALLBACK] transport is nil \u2014 falling back to "
                                                   ".direct(SshHop(host: '")
                                        + m_session.host + QStringLiteral("')). If '") + m_session.host
                                        + QStringLiteral("' is a nested/in-cluster name the local computer cannot resolve, "
                                                         "the ssh-keyscan that follows will fail. Call stack:")
                                        + indent + callStackFrames(0, 64).join(indent),
                                    LogSource::files);
        // This can hold an error instead of a transport, when the saved host, user or port does
        // not parse. Construction still succeeds; verifyTrust() then returns false and
        // runProcess() ends with a refused error carrying the description.
        m_transport = fallbackTransport(m_session);
    }
}

// Members are still whole while this body runs, so close() can use m_runner and m_kept. Work still
// listed in m_kept is spared here too.
SFTPConnection::~SFTPConnection()
{
    close();
}

void SFTPConnection::close()
{
    // Set before the children are cancelled, so that a coroutine woken by the end of its child
    // already finds the connection closed and does not start another one.
    m_closed = true;
    m_runner->cancelAllExcept(m_kept);
}

// Deletion needs both conditions: the browser has let go and the last key is gone. With two kept
// keys the first release() changes nothing but the set. deleteLater() leaves the object valid
// until control returns to the event loop, so the caller can still finish its step.
void SFTPConnection::release(const QUuid &key)
{
    m_kept.remove(key);
    if (m_letGo && m_kept.isEmpty())
        deleteLater();
}

void SFTPConnection::letGo()
{
    // Dropping the parent comes first, since a QObject parent deletes its children when it goes
    // and would take the kept work with it. With nothing kept the object is deleted on the spot,
    // so it must live on the heap and the caller must not touch the pointer after this call.
    m_letGo = true;
    setParent(nullptr);
    if (m_kept.isEmpty())
        delete this;
}

void SFTPConnection::cancel(const QUuid &key)
{
    m_runner->cancel(key);
}

qint64 SFTPConnection::pid(const QUuid &key) const
{
    return m_runner->pid(key);
}

std::expected<FilesystemTransport, ArgumentProblem> SFTPConnection::fallbackTransport(const Session &session)
{
    // ssh is told 22 for a saved 0, but the socket is named after the port as saved: that is
    // where the session's terminal keeps its master.
    const qint64 port = session.port == 0 ? 22 : session.port;
    // The strict mode "yes" set here is only a starting value: effectiveTransport() overwrites the
    // mode of the first hop with the one verifyTrust() settled. For a saved port of 0 the hop
    // connects to 22, while the socket path is built from 0.
    const auto hop = SshHop::parse(session.host, session.username, port, QStringLiteral("yes"),
                                   sshControlSocketPath(session.host, session.port, session.username));
    if (!hop)
        return std::unexpected(hop.error());
    return FilesystemTransport{FilesystemTransport::Kind::direct, {*hop}};
}

// Built afresh on each call, because m_hostStrictChecking can change once verifyTrust() has run. A
// chain of three hops gets the checked mode, then "yes", then "yes". m_transport itself stays
// unchanged, and an error in it is passed on as it is.
std::expected<FilesystemTransport, ArgumentProblem> SFTPConnection::effectiveTransport() const
{
    if (!m_transport)
        return m_transport;
    FilesystemTransport effective = *m_transport;
    // The first hop is the one this machine checked; every hop behind it must already be
    // known to the host before it.
    for (qsizetype i = 0; i < effective.chain.size(); ++i)
        effective.chain[i].strictHostKeyChecking = i == 0 ? m_hostStrictChecking : QStringLiteral("yes");
    return effective;
}

QString SFTPConnection::label() const
{
    return QStringLiteral("sftp[") + m_session.host + QLatin1Char(']');
}

void SFTPConnection::followSession(const Session &session)
{
    // All four must match, because m_transport and the socket path were derived from host, port
    // and user and are not rebuilt here. Taking over a session with a new host would leave the
    // logs and audit records naming one host while the children connect to another.
    if (session.id == m_session.id && session.host == m_session.host && session.port == m_session.port
        && session.username == m_session.username)
        m_session = session;
}

QString SFTPConnection::environmentLabel() const
{
    return displayName(m_session.environment);
}

QCoro::Task<bool> SFTPConnection::verifyTrust()
{
    QPointer<SFTPConnection> self(this);
    if (!m_transport) {
        AppLogger::shared().warning(QLatin1String("Host trust [") + environmentLabel() + QStringLiteral("]: refused — ")
                                        + m_transport.error().description(),
                                    LogSource::security);
        co_return false;
    }
    // A copy, not a reference: the chain belongs to this object, which may be deleted during the
    // wait below. first() relies on the constructor never storing an empty chain.
    const SshHop first = m_transport->chain.first();
    if (m_transport->kind == FilesystemTransport::Kind::nestedExec)
        AppLogger::shared().info(QStringLiteral("Nested SFTP attach: checking the first hop here for ")
                                     + m_transport->logDescription()
                                     + QStringLiteral(" \u2014 hops behind it must be known to the host before them."),
                                 LogSource::security);
    const HostTrustDecision decision =
        co_await m_environment.verifyHostTrust(first.host, first.port, m_session.environment);
    // The pointer is tested before m_closed, since reading a member of a deleted object is
    // undefined. A verdict that arrives after closing is dropped and the stored mode stays as it
    // was.
    if (!self || m_closed)
        co_return false;
    // A decision that maps to no mode means the host is not accepted. The mode is stored only on
    // acceptance, so after a refusal m_hostStrictChecking keeps its previous value, "yes" at the
    // start.
    const std::optional<QString> mode = strictHostKeyChecking(decision);
    if (!mode)
        co_return false;
    m_hostStrictChecking = *mode;
    co_return true;
}

// Looks up the password unless a key-only label is given, asks the agent for the log line, then
// makes the askpass setup. The session and the tag are copied before the first wait, because the
// object may be gone after it. The setup is returned even then, made with an empty password, so
// the caller has to check for itself and clean it up.
QCoro::Task<AskpassSetup> SFTPConnection::prepareAuthentication(QString keyOnlyLabel)
{
    QPointer<SFTPConnection> self(this);
    const Session session = m_session;
    const bool keyOnly = !keyOnlyLabel.isEmpty();
    const QString tag = keyOnly ? keyOnlyLabel : label();
    QString password;
    if (!keyOnly)
        password = co_await m_environment.resolvePassword(session);
    AgentKeys agent;
    if (self)
        agent = co_await agentKeys();
    AskpassSetup setup = AskpassSetup::make(self ? password : QString(), tag);
    if (self)
        logAuthentication(session, !password.isEmpty(), agent);
    co_return setup;
}

// What the user's agent holds, for the diagnostic line only: "ssh-add -l" when the agent's
// socket exists.
QCoro::Task<SFTPConnection::AgentKeys> SFTPConnection::agentKeys()
{
    AgentKeys keys;
    keys.socket = qEnvironmentVariable("SSH_AUTH_SOCK");
    keys.socketExists = !keys.socket.isEmpty() && QFileInfo::exists(keys.socket);
    // With no socket there is nobody to ask, so no process is started and the placeholder texts of
    // AgentKeys go into the log line.
    if (!keys.socketExists)
        co_return keys;
    const QString agentSocket = keys.socket;
    ProcessSpec spec;
    spec.program = QStringLiteral("/usr/bin/ssh-add");
    spec.arguments = {QStringLiteral("-l")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SSH_AUTH_SOCK"), agentSocket);
    spec.environment = env;
    // The login waits for this answer although it serves the log alone, so an agent that hangs may
    // hold it up for five seconds at most.
    spec.timeout = std::chrono::seconds(5);
    const ProcessResult result = co_await ProcessRunner::run(std::move(spec));
    if (result.exit != ProcessExit::exited)
        co_return keys;
    const QString listed = QString::fromUtf8(result.standardOutput).trimmed();
    // Exit 0 lists one key per line, so two lines give a count of "2". Exit 1 is how ssh-add
    // reports an agent without keys. With other codes, such as 2 when the agent cannot be reached,
    // the count keeps its placeholder and only the list text tells what happened.
    if (result.exitCode == 0) {
        keys.count = QString::number(listed.split(u'\n', Qt::SkipEmptyParts).size());
        keys.list = listed.isEmpty() ? QStringLiteral("<empty>") : listed.left(512);
    } else if (result.exitCode == 1) {
        keys.count = QStringLiteral("0");
        keys.list = QStringLiteral("agent empty (no identities loaded)");
    } else {
        keys.list = QStringLiteral("ssh-add -l failed exit=%1").arg(result.exitCode);
    }
    co_return keys;
}

// Why a login may fail, told before it is tried.
void SFTPConnection::logAuthentication(const Session &session, bool hasPassword, const AgentKeys &agent) const
{
    const QString &agentSocket = agent.socket;
    const bool agentSocketExists = agent.socketExists;
    // Where a terminal tab of this session keeps its master connection.
    const QString master = sshControlSocketPath(session.host, session.port, session.username);
    const bool masterExists = QFileInfo::exists(master);
    const auto flag = [](bool value) { return QLatin1StringView(value ? "true" : "false"); };
    AppLogger::shared().info(
        QStringLiteral("[sftp-auth-diag] host=") + session.host + QStringLiteral(" port=")
            + QString::number(session.port) + QStringLiteral(" user=") + session.username
            + QStringLiteral(" sessionId=") + session.id.toString(QUuid::WithoutBraces).toUpper().left(8)
            + QStringLiteral(" keychainPwdPresent=") + QLatin1StringView(hasPassword ? "YES" : "NO")
            + QStringLiteral(" forceKeyOnly=") + flag(keysOnly(m_environment.policy))
            + QStringLiteral(" SSH_AUTH_SOCK=") + (agentSocket.isEmpty() ? QStringLiteral("<absent>") : agentSocket)
            + QStringLiteral(" agentSocketExists=") + flag(agentSocketExists) + QStringLiteral(" agentIdentities=")
            + agent.count + QStringLiteral(" agentIdentityList=") + agent.list + QStringLiteral(" controlMasterPath=")
            + master + QStringLiteral(" controlMasterSocketExists=") + flag(masterExists)
            + QStringLiteral(" transport=")
            + (m_transport ? m_transport->logDescription() : m_transport.error().description()),
        LogSource::security);
    QString reuse;
    if (masterExists) {
        reuse = QStringLiteral("[sftp-auth-diag] ControlMaster socket found at '") + master
            + QStringLiteral("'. SFTP SSH will attempt to reuse it (ControlMaster=auto). If reuse succeeds, no "
                             "re-auth needed.");
    } else {
        reuse = QStringLiteral("[sftp-auth-diag] ControlMaster socket NOT found at '") + master
            + QStringLiteral("'. SFTP will attempt independent SSH authentication. ");
        if (hasPassword)
            reuse += QStringLiteral("Keyring password present; SSH_ASKPASS will be used.");
        else if (!agentSocketExists)
            reuse += QStringLiteral("No keyring password + no agent (SSH_AUTH_SOCK stripped) = auth will FAIL.");
    }
    AppLogger::shared().info(reuse, LogSource::security);
}

// 255 is ssh's own failure: told in the words every other background ssh run uses.
std::optional<ConnectivityFailureClassification> SFTPConnection::sshFailure(const ProcessResult &result) const
{
    // Other codes belong to the remote command, such as 127 from a shell that did not find it, and
    // must not be reported as a connection problem.
    if (result.exit != ProcessExit::exited || result.exitCode != 255)
        return std::nullopt;
    ConnectivityFailureClassification classified = classifyConnectivityFailure(
        QString::fromUtf8(result.standardError), result.exitCode, m_session.host, keysOnly(m_environment.policy));
    // These two causes say nothing useful about the connection, so the caller falls back to the
    // plain command error with its status and text.
    if (classified.cause == ConnectivityFailureCause::unknown
        || classified.cause == ConnectivityFailureCause::processLaunchFailed)
        return std::nullopt;
    return classified;
}

// Turns the end of a child into an error, or nothing on success. Ends that are not about the
// command come first (timeout, cancel, failed start), then the two kinds of success, then the
// failures from the most to the least specific: lost connection, known ssh failure, failed
// command. The environment is used for the log line only.
std::optional<SFTPError> SFTPConnection::judge(const ProcessResult &result, const QString &command,
                                               bool toleratesExitOne, const QProcessEnvironment &env) const
{
    switch (result.exit) {
    case ProcessExit::timedOut:
        return SFTPError{SFTPError::Kind::timedOut, -1, {}};
    case ProcessExit::cancelled:
        return SFTPError{SFTPError::Kind::cancelled, -1, {}};
    case ProcessExit::failedToStart:
        return SFTPError{SFTPError::Kind::launchFailed, -1, result.errorText};
    case ProcessExit::crashed:
    case ProcessExit::exited:
        break;
    }
    if (result.exit == ProcessExit::exited && result.exitCode == 0)
        return std::nullopt;
    // Exit 1 passes only if the caller allows it and something was printed: 1 with 40 bytes of
    // output is a success, 1 with none is an error.
    if (result.exit == ProcessExit::exited && result.exitCode == 1 && toleratesExitOne
        && !result.standardOutput.isEmpty())
        return std::nullopt;
    const QString stderrText = withoutSshDebugLines(QString::fromUtf8(result.standardError)).trimmed();
    // A crashed child has no exit status of its own, so it is reported as -1, the same value
    // Outcome uses.
    const int status = result.exit == ProcessExit::exited ? result.exitCode : -1;
    const auto has = [&env](const char *name) {
        return QLatin1StringView(env.contains(QLatin1StringView(name)) ? "true" : "false");
    };
    AppLogger::shared().error(QStringLiteral("[sftp-exec-fail] exit=%1 env.SSH_ASKPASS=").arg(status) + has("SSH_ASKPASS")
                                  + QStringLiteral(" env.SSH_AUTH_SOCK=") + has("SSH_AUTH_SOCK") + QStringLiteral(" stderr='")
                                  + (stderrText.isEmpty() ? QStringLiteral("<empty>") : stderrText.left(512))
                                  + QStringLiteral("' stdout-bytes=%1").arg(result.standardOutput.size()),
                              LogSource::files);
    // The command is for the log alone: it tells the user nothing, and a staging script is long.
    AppLogger::shared().info(QStringLiteral("[sftp-exec-fail] command=") + command.left(2048), LogSource::files);
    // ssh ends with 255 (or is killed) without a word when the connection goes away under it.
    if (stderrText.isEmpty() && (result.exit == ProcessExit::crashed || status == 255))
        return SFTPError::connectionLost(m_session.host);
    if (const auto failed = sshFailure(result))
        return SFTPError{SFTPError::Kind::sshFailed, status, failed->message};
    return SFTPError::commandFailed(status, stderrText);
}

QCoro::Task<SFTPConnection::Outcome> SFTPConnection::runRemote(QString command, bool toleratesExitOne,
                                                               QString keyOnlyLabel)
{
    Outcome outcome = co_await runProcess({}, command, {}, {}, toleratesExitOne, std::nullopt, {}, {}, keyOnlyLabel);
    co_return outcome;
}

// The order matters here: closed check, command line, password, child, verdict. A refused
// transport ends the run before any password is looked up. Input and output files mark a transfer,
// which changes the time limit and the log lines. Each way out fills Outcome::error unless judge()
// finds success, so callers need no other failure channel.
QCoro::Task<SFTPConnection::Outcome> SFTPConnection::runProcess(QUuid key, RemoteRun command, QString inputFile,
                                                                QString outputFile, bool toleratesExitOne,
                                                                std::optional<QByteArray> input, QString cleanupTag,
                                                                std::function<void()> started, QString keyOnlyLabel)
{
    QPointer<SFTPConnection> self(this);
    Outcome outcome;
    // After close() only keys in m_kept may start a child. The same test is repeated after the
    // password lookup, since the connection can be closed while that is pending.
    if (m_closed && !m_kept.contains(key)) {
        outcome.error = SFTPError{SFTPError::Kind::cancelled, -1, {}};
        co_return outcome;
    }
    const auto transport = effectiveTransport();
    const TarStream *tar = std::get_if<TarStream>(&command);
    // For a tar stream this text serves only the log line judge() writes on failure; the child
    // itself is started from the arguments tarStreamCommand() builds.
    const QString remoteCommand = tar ? FilesystemTransport::tarStreamRemoteCommand(tar->directory, tar->entry)
                                      : std::get<QString>(command);
    const auto invocation = !transport ? std::unexpected(transport.error())
        : tar ? transport->tarStreamCommand(tar->directory, tar->entry, m_environment.knownHostsPath)
              : transport->sshCommand(remoteCommand, m_environment.knownHostsPath);
    if (!invocation) {
        outcome.error = SFTPError{SFTPError::Kind::refused, -1, invocation.error().description()};
        co_return outcome;
    }
    // Read now: the connection may be gone once the password lookup ends.
    const QString tag = !keyOnlyLabel.isEmpty() ? keyOnlyLabel : cleanupTag.isEmpty() ? label() : cleanupTag;
    const AskpassSetup auth = co_await prepareAuthentication(keyOnlyLabel);
    if (!self || (m_closed && !m_kept.contains(key))) {
        // No child will be started for this setup, so it is cleaned up here, under the tag taken
        // before the wait because label() may no longer be callable.
        auth.cleanup(tag);
        outcome.error = SFTPError{SFTPError::Kind::cancelled, -1, {}};
        co_return outcome;
    }
    ProcessSpec spec;
    spec.program = invocation->program;
    // ssh keeps the first value it meets for most options, so the leading options win over the
    // connection's own. The invocation's arguments are added last, since ssh hands whatever
    // follows the remote command's first word to the far host rather than reading it as an option.
    spec.arguments = m_environment.leadingOptions + connectionOptions();
    // Without a password there is nothing to answer a prompt with: ssh would only send empty
    // passwords the server refuses (and counts), and the refusal would hide why the key failed.
    if (!auth.env.contains(QStringLiteral("SSH_ASKPASS")))
        spec.arguments << QStringLiteral("-o") << QStringLiteral("BatchMode=yes");
    spec.arguments += invocation->arguments;
    spec.environment = auth.processEnvironment();
    // Transfers have no overall limit: the stall watchdog and ssh's keep-alives end them.
    if (inputFile.isEmpty() && outputFile.isEmpty())
        spec.timeout = m_environment.commandTimeout;
    spec.inputFile = inputFile;
    spec.outputFile = outputFile;
    spec.input = std::move(input);
    // A reference into spec, read again by judge() after the child has ended. For that reason spec
    // must stay in place and must not be moved into start().
    const QProcessEnvironment &env = *spec.environment;
    AppLogger::shared().info(
        QStringLiteral("[sftp-exec] exec=") + spec.program + QStringLiteral(" env.SSH_ASKPASS=")
            + QLatin1StringView(env.contains(QStringLiteral("SSH_ASKPASS")) ? "true" : "false")
            + QStringLiteral(" env.SSH_ASKPASS_REQUIRE=")
            + env.value(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("<absent>"))
            + QStringLiteral(" env.SSH_AUTH_SOCK=")
            + env.value(QStringLiteral("SSH_AUTH_SOCK"), QStringLiteral("<absent \u2014 agent-backed keys unreachable>"))
            + (spec.input ? QStringLiteral(" stdin=the sudo password")
               : inputFile.isEmpty() ? QStringLiteral(" stdin=/dev/null (interactive prompts impossible)")
                                     : QStringLiteral(" stdin=the file sent")),
        LogSource::files);
    // Transfers leave one line before the child starts and one after it ended, whatever the outcome.
    const QString transferTag = !outputFile.isEmpty() ? (spec.input ? QStringLiteral("download.sudo")
                                                                     : QStringLiteral("download"))
                              : !inputFile.isEmpty()  ? QStringLiteral("upload")
                                                      : QString();
    if (!outputFile.isEmpty())
        AppLogger::shared().info(QStringLiteral("[%1.audit] exec=%2 argv-tail=%3 local='%4'")
                                     .arg(transferTag, spec.program, transferArgumentTail(spec.arguments), outputFile),
                                 LogSource::files);
    QFuture<ProcessResult> future = m_runner->start(spec, auth, tag, key);
    // A future that is already finished at this point has no running child to announce, so the
    // callback is skipped.
    if (started && !future.isFinished())
        started();
    const ProcessResult result = co_await future;
    // With the connection gone, the result is dropped and reported as cancelled, even if the child
    // ended well: judging it needs the session and the policy.
    if (!self) {
        outcome.error = SFTPError{SFTPError::Kind::cancelled, -1, {}};
        co_return outcome;
    }
    if (!transferTag.isEmpty() && result.exit != ProcessExit::failedToStart) {
        const QString errorText = transferErrorText(result.standardError);
        // The size is read after the child has ended, so it shows what reached the disk. After a
        // broken download it tells how far the transfer got.
        if (!outputFile.isEmpty()) {
            AppLogger::shared().info(QStringLiteral("[%1.exit] exitCode=%2 localBytesWritten=%3 stderr=%4")
                                         .arg(transferTag)
                                         .arg(result.exitCode)
                                         .arg(localfiles::localFileSize(outputFile))
                                         .arg(errorText),
                                     LogSource::files);
        } else {
            AppLogger::shared().info(QStringLiteral("[upload.exit] exitCode=%1 local='%2' stderr=%3")
                                         .arg(QString::number(result.exitCode), inputFile, errorText),
                                     LogSource::files);
        }
    }
    outcome.error = judge(result, remoteCommand, toleratesExitOne, env);
    // judge() keeps only the message, so the result is classified again to get the cause. A lost
    // connection is another kind of error and does not trigger this callback. No member is read
    // after the callback returns.
    if (outcome.error && outcome.error->kind == SFTPError::Kind::sshFailed && m_environment.sshFailed)
        if (const auto failed = sshFailure(result))
            m_environment.sshFailed(m_session, failed->cause);
    // Output and error text are filled in on failure as well, so a caller may look at what a
    // failed command printed.
    outcome.output = result.standardOutput;
    outcome.errorText = withoutSshDebugLines(QString::fromUtf8(result.standardError));
    outcome.exitStatus = result.exit == ProcessExit::exited ? result.exitCode : -1;
    co_return outcome;
}

QCoro::Task<SFTPConnection::Outcome> SFTPConnection::runSudo(QString command, QString password, QString outputFile,
                                                             QUuid key)
{
    // sudo reads the password up to the line feed; without one it would go on waiting for the rest
    // of the line.
    QByteArray input = password.toUtf8();
    input.append('\n');
    // The output file decides more than the tag: for host web1 it is "sftp-sudo-dl[web1]" with a
    // file and "sftp-sudo[web1]" without, and in runProcess() only the run without a file gets
    // commandTimeout.
    const QString tag = sudoTag(outputFile.isEmpty() ? "sftp-sudo[" : "sftp-sudo-dl[");
    Outcome outcome = co_await runProcess(key, command, {}, outputFile, false, std::move(input), tag);
    co_return outcome;
}

QString SFTPConnection::sudoTag(const char *kind) const
{
    return QLatin1StringView(kind) + m_session.host + QLatin1Char(']');
}

QCoro::Task<bool> SFTPConnection::passProdGate()
{
    if (!m_session.isProduction())
        co_return true;
    QPointer<SFTPConnection> self(this);
    const bool allowed = co_await m_environment.prodGate(m_session);
    // The operator's consent is not enough by itself: if the connection was closed or deleted
    // while the gate was open, the change must not go ahead. The pointer is tested before the
    // member is read.
    co_return allowed && self && !m_closed;
}

// A listing of "-rw-r--r--" can be answered without a remote call, while "drwxr-xr-x", a link or
// text that does not parse goes to the remote command. Nothing is returned when that command
// fails, so a caller must be ready for an unknown mode.
QCoro::Task<std::optional<int>> SFTPConnection::remoteMode(SFTPItem item, QString keyOnlyLabel)
{
    // A listed plain file says its mode; a link's own mode says nothing of what it leads to.
    if (!item.isSymlink && item.permissions.startsWith(QLatin1Char('-')))
        if (const auto bits = remote::permissionBits(item.permissions))
            co_return bits;
    const Outcome outcome = co_await runRemote(remote::modeCommand(item.path), false, keyOnlyLabel);
    if (outcome.error)
        co_return std::nullopt;
    co_return remote::parseMode(outcome.output);
}

bool SFTPConnection::controlConnectionIsUp() const
{
    if (!m_transport)
        return false;
    // Only the first hop counts, as it is the one this machine connects to. A pinned path takes
    // precedence; otherwise the name is built from host, port and user, with an empty text for a
    // missing user. A change to these parts here alone would make the check look at a different
    // socket than the one ssh uses.
    const SshHop &hop = m_transport->chain.first();
    // Named as the ssh invocation names it for the first hop.
    const QString path = hop.pinnedControlPath
        ? *hop.pinnedControlPath
        : AppPaths::controlSocketPath(QStringLiteral("obre-cm-0"),
                                      {hop.host.text(), hop.port.text(), hop.user ? hop.user->text() : QString()});
    return QFileInfo::exists(path);
}

// Runs the spec as given: unlike runProcess() it adds no options, environment or time limit and
// does not judge the result. The caller sets those and reads the future.
QFuture<ProcessResult> SFTPConnection::startLocal(const ProcessSpec &spec, const AskpassSetup &auth, const QUuid &key)
{
    return m_runner->start(spec, auth, label(), key);
}

void SFTPConnection::audit(const QString &action, AuditOutcome outcome, const QString &targetName,
                           const QString &message, const QString &path, const std::optional<QString> &error) const
{
    AuditLogStore &store = m_environment.audit ? *m_environment.audit : AuditLogStore::shared();
    QMap<QString, QString> details;
    // Path and host are recorded as details for successes only; a failure or a denial leaves the
    // map empty and relies on the message and the error text.
    if (outcome == AuditOutcome::success)
        details = {{QStringLiteral("path"), path}, {QStringLiteral("host"), m_session.host}};
    // Denied stays distinct from failure in the result, though both are logged with the severity
    // warning.
    const AuditResult result = outcome == AuditOutcome::success ? AuditResult::success
        : outcome == AuditOutcome::denied                       ? AuditResult::denied
                                                                : AuditResult::failure;
    store.log(AuditCategory::sftp, action,
              outcome == AuditOutcome::success ? AuditSeverity::info : AuditSeverity::warning, AuditTargetType::file,
              m_session.id, targetName, environmentLabel(), std::nullopt, std::nullopt, message, details, result, error);
}

} // namespace obre

#include "moc_SFTPConnection.cpp"
