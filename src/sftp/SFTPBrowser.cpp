#include "sftp/SFTPBrowser.h"

#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "logging/AuditLogStore.h"
#include "platform/AppPaths.h"
#include "platform/ProcessRunner.h"
#include "security/ArgumentValidator.h"
#include "security/AskpassSetup.h"
#include "security/SecurityPolicy.h"
#include "security/VaultClient.h"
#include "sftp/RemoteCommandRunner.h"
#include "sftp/RemoteCommands.h"
#include "terminal/ConnectivityFailureCause.h"
#include "terminal/ProdTerminalGate.h"
#include "terminal/SSHControlSocket.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace obre {

namespace {

constexpr std::chrono::milliseconds progressInterval{250};

void logFiles(const QString &line)
{
    AppLogger::shared().info(line, LogSource::files);
}

bool keysOnly(const SecurityPolicy *policy)
{
    return policy ? policy->forceKeyOnlyAuthentication() : SecurityPolicy::forceKeyOnlyAuthenticationByDefault;
}

QCoro::Task<HostTrustDecision> policyTrust(QString host, qint64 port, EnvironmentID environment,
                                           const SecurityPolicy *policy)
{
    const HostTrustDecision decision = co_await HostTrustManager::verifyHostTrust(host, port, environment, policy);
    co_return decision;
}

QCoro::Task<QString> vaultPassword(Session session, std::function<VaultContext()> vault, const SecurityPolicy *policy)
{
    if (!vault || keysOnly(policy))
        co_return QString();
    const std::optional<VaultResult<VaultSecretValue>> resolved =
        co_await VaultClient::resolvePassword(session, vault());
    QString password;
    if (resolved && resolved->has_value())
        password = (*resolved)->value;
    co_return password;
}

QCoro::Task<bool> policyProdGate(Session session, SecurityPolicy *policy)
{
    const QString reason = ProdTerminalGate::fileAccessReason(session);
    const bool allowed = co_await ProdTerminalGate::authorize(std::move(session), {}, {policy}, reason);
    co_return allowed;
}

// How far a child has read its standard input (a file), from the kernel's view of the fd.
qint64 inputPosition(qint64 pid)
{
    if (pid <= 0)
        return -1;
    QFile info(QStringLiteral("/proc/%1/fdinfo/0").arg(pid));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : info.readAll().split('\n'))
        if (line.startsWith("pos:"))
            return line.mid(4).trimmed().toLongLong();
    return -1;
}

QString stagingFolder()
{
    const QString folder = AppPaths::runtimeDirectory() + QStringLiteral("/staging");
    AppPaths::ensurePrivateDirectory(folder);
    return folder;
}

// The open browsers, for the host-key mode of a copy's source.
QList<QPointer<SFTPBrowser>> &openBrowsers()
{
    static QList<QPointer<SFTPBrowser>> browsers;
    return browsers;
}

// "user@host:path" for scp; an IPv6 address in brackets.
QString scpTarget(const QString &user, const QString &host, const QString &path)
{
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return (user.isEmpty() ? QString() : user + QLatin1Char('@')) + h + QLatin1Char(':') + path;
}

QString shortId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).left(8);
}

// Downloaded bytes land beside the destination, hidden, and replace it only once they are all there.
QString partialPathFor(const QString &localPath, const QUuid &id)
{
    const QFileInfo destination(localPath);
    return destination.absolutePath() + QLatin1Char('/') + remote::hiddenPartName(destination.fileName(), shortId(id));
}

// Makes the partial file (only this user may read it); why not, in the user's words.
std::optional<QString> createPartial(const QString &partial, const QString &localPath)
{
    const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    return QStringLiteral("Could not write the local file '") + localPath + QStringLiteral("': ")
        + QString::fromLocal8Bit(std::strerror(errno));
}

// The file creation mask, read without setting it (umask() reads it only by changing it,
// for every thread at once). Unknown: the most private.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const int mask = line.mid(6).trimmed().toInt(&ok, 8);
            if (ok && mask >= 0 && mask <= 0777)
                return mode_t(mask);
        }
    }
    return 077;
}

// A downloaded file keeps the remote file's read, write and execute bits, never setuid,
// setgid or sticky, and never more than this user's umask lets a new file have.
void applyRemoteMode(const QString &partial, int remoteBits)
{
    const mode_t mode = mode_t(remoteBits) & 0777 & ~currentUmask();
    if (::chmod(QFile::encodeName(partial).constData(), mode) != 0)
        AppLogger::shared().warning(QStringLiteral("The downloaded file keeps mode 600: ")
                                        + QString::fromLocal8Bit(std::strerror(errno)),
                                    LogSource::files);
}

} // namespace

QCoro::Task<std::optional<int>> SFTPBrowser::remoteMode(SFTPItem item)
{
    // A listed plain file says its mode; a link's own mode says nothing of what it leads to.
    if (!item.isSymlink && item.permissions.startsWith(QLatin1Char('-')))
        if (const auto bits = remote::permissionBits(item.permissions))
            co_return bits;
    const Outcome outcome = co_await runRemote(remote::modeCommand(item.path));
    if (outcome.error)
        co_return std::nullopt;
    co_return remote::parseMode(outcome.output);
}

SFTPBrowser::SFTPBrowser(Session session, std::optional<FilesystemTransport> transport, Environment environment,
                         QObject *parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_environment(std::move(environment))
    , m_runner(new RemoteCommandRunner(this))
    , m_progressTimer(new QTimer(this))
{
    SecurityPolicy *policy = m_environment.policy;
    if (!m_environment.verifyHostTrust)
        m_environment.verifyHostTrust = [policy](QString host, qint64 port, EnvironmentID environment) {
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

    logFiles(QStringLiteral("[SFTP-DIAG-E] SFTPBrowserVM.init sessionId=") + m_session.id.toString(QUuid::WithoutBraces).left(8)
             + QStringLiteral(" sessionName='") + m_session.name + QStringLiteral("' sessionHost='") + m_session.host
             + QStringLiteral("' sessionUser='") + m_session.username + QStringLiteral("' sessionPort=")
             + QString::number(m_session.port) + QStringLiteral(" transportNil=")
             + QLatin1StringView(transport ? "false" : "true") + QStringLiteral(" transportDesc=")
             + (transport ? transport->logDescription()
                          : QStringLiteral("<FALLBACK\u2192.direct(") + m_session.host + QStringLiteral(")>")));
    if (transport && !transport->chain.isEmpty()) {
        m_transport = *transport;
    } else {
        AppLogger::shared().warning(QStringLiteral("[SFTP-DIAG-E-FALLBACK] transport is nil \u2014 falling back to "
                                                   ".direct(SshHop(host: '")
                                        + m_session.host + QStringLiteral("'))."),
                                    LogSource::files);
        m_transport = fallbackTransport(m_session);
    }

    openBrowsers().append(this);
    m_progressTimer->setInterval(progressInterval);
    connect(m_progressTimer, &QTimer::timeout, this, &SFTPBrowser::pollTransfers);
    QTimer::singleShot(0, this, [this] { connectToHost(); });
}

SFTPBrowser::~SFTPBrowser()
{
    openBrowsers().removeAll(this);
    openBrowsers().removeAll(nullptr);
    close();
    m_sudoPassword.fill(QLatin1Char('\0'));
}

void SFTPBrowser::close()
{
    m_closed = true;
    m_queue.clear();
    m_runner->cancelAll();
}

FilesystemTransport SFTPBrowser::fallbackTransport(const Session &session)
{
    SshHop hop;
    hop.host = session.host;
    if (!session.username.isEmpty())
        hop.user = session.username;
    hop.port = int(session.port == 0 ? 22 : session.port);
    hop.strictHostKeyChecking = QStringLiteral("yes");
    hop.pinnedControlPath = sshControlSocketPath(session.host, hop.port, session.username);
    return FilesystemTransport{FilesystemTransport::Kind::direct, {hop}};
}

FilesystemTransport SFTPBrowser::effectiveTransport() const
{
    FilesystemTransport effective = m_transport;
    // The first hop is the one this machine checked; every hop behind it must already be
    // known to the host before it.
    for (qsizetype i = 0; i < effective.chain.size(); ++i)
        effective.chain[i].strictHostKeyChecking = i == 0 ? m_hostStrictChecking : QStringLiteral("yes");
    return effective;
}

QString SFTPBrowser::label() const
{
    return QStringLiteral("sftp[") + m_session.host + QLatin1Char(']');
}

QString SFTPBrowser::environmentLabel() const
{
    return displayName(m_session.environment);
}

QCoro::Task<> SFTPBrowser::connectToHost()
{
    QPointer<SFTPBrowser> self(this);
    if (m_transport.chain.isEmpty())
        co_return;
    const SshHop first = m_transport.chain.first();
    if (m_transport.kind == FilesystemTransport::Kind::nestedExec)
        AppLogger::shared().info(QStringLiteral("Nested SFTP attach: checking the first hop here for ")
                                     + m_transport.logDescription()
                                     + QStringLiteral(" \u2014 hops behind it must be known to the host before them."),
                                 LogSource::security);
    const HostTrustDecision decision = co_await m_environment.verifyHostTrust(first.host, first.port,
                                                                              m_session.environment);
    if (!self || m_closed)
        co_return;
    const std::optional<QString> mode = strictHostKeyChecking(decision);
    if (!mode) {
        m_connectionState = ConnectionState::cancelled;
        emit connectionStateChanged();
        setLastError(QStringLiteral("Connection cancelled \u2014 host not trusted."));
        co_return;
    }
    m_hostStrictChecking = *mode;
    co_await navigate(m_startPath);
    if (!self)
        co_return;
    m_connectionState = ConnectionState::ready;
    emit connectionStateChanged();
}

QCoro::Task<AskpassSetup> SFTPBrowser::prepareAuthentication()
{
    QPointer<SFTPBrowser> self(this);
    const Session session = m_session;
    const QString tag = label();
    const QString password = co_await m_environment.resolvePassword(session);
    AskpassSetup setup = AskpassSetup::make(self ? password : QString(), tag);
    if (self)
        logAuthentication(session, !password.isEmpty());
    co_return setup;
}

// Why a login may fail, told before it is tried. The agent's keys are not listed: that
// would cost a process per operation.
void SFTPBrowser::logAuthentication(const Session &session, bool hasPassword) const
{
    const QString agentSocket = qEnvironmentVariable("SSH_AUTH_SOCK");
    const bool agentSocketExists = !agentSocket.isEmpty() && QFileInfo::exists(agentSocket);
    // Where a terminal tab of this session keeps its master connection.
    const QString master = sshControlSocketPath(session.host, session.port == 0 ? 22 : session.port, session.username);
    const bool masterExists = QFileInfo::exists(master);
    const auto flag = [](bool value) { return QLatin1StringView(value ? "true" : "false"); };
    AppLogger::shared().info(
        QStringLiteral("[sftp-auth-diag] host=") + session.host + QStringLiteral(" port=")
            + QString::number(session.port) + QStringLiteral(" user=") + session.username
            + QStringLiteral(" sessionId=") + session.id.toString(QUuid::WithoutBraces).left(8)
            + QStringLiteral(" keychainPwdPresent=") + QLatin1StringView(hasPassword ? "YES" : "NO")
            + QStringLiteral(" forceKeyOnly=") + flag(keysOnly(m_environment.policy))
            + QStringLiteral(" SSH_AUTH_SOCK=") + (agentSocket.isEmpty() ? QStringLiteral("<absent>") : agentSocket)
            + QStringLiteral(" agentSocketExists=") + flag(agentSocketExists) + QStringLiteral(" controlMasterPath=")
            + master + QStringLiteral(" controlMasterSocketExists=") + flag(masterExists)
            + QStringLiteral(" transport=") + m_transport.logDescription(),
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

std::optional<SFTPError> SFTPBrowser::judge(const ProcessResult &result, const QString &command,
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
    if (result.exit == ProcessExit::exited && result.exitCode == 1 && toleratesExitOne
        && !result.standardOutput.isEmpty())
        return std::nullopt;
    const QString stderrText = QString::fromUtf8(result.standardError).trimmed();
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
    return SFTPError::commandFailed(status, stderrText);
}

namespace {

// ssh notices a dead connection within half a minute instead of waiting on TCP.
QStringList keepAliveOptions()
{
    return {QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=10"), QStringLiteral("-o"),
            QStringLiteral("ServerAliveCountMax=3")};
}

} // namespace

QCoro::Task<SFTPBrowser::Outcome> SFTPBrowser::runRemote(QString command, bool toleratesExitOne)
{
    Outcome outcome = co_await runProcess({}, command, {}, {}, toleratesExitOne);
    co_return outcome;
}

QCoro::Task<SFTPBrowser::Outcome> SFTPBrowser::runProcess(QUuid key, QString command, QString inputFile,
                                                          QString outputFile, bool toleratesExitOne,
                                                          std::optional<QByteArray> input)
{
    QPointer<SFTPBrowser> self(this);
    Outcome outcome;
    if (m_closed) {
        outcome.error = SFTPError{SFTPError::Kind::cancelled, -1, {}};
        co_return outcome;
    }
    const auto invocation = effectiveTransport().sshCommand(command, m_environment.knownHostsPath);
    if (!invocation) {
        outcome.error = SFTPError{SFTPError::Kind::refused, -1, invocation.error().description()};
        co_return outcome;
    }
    const AskpassSetup auth = co_await prepareAuthentication();
    if (!self || m_closed) {
        auth.cleanup(QStringLiteral("sftp"));
        outcome.error = SFTPError{SFTPError::Kind::cancelled, -1, {}};
        co_return outcome;
    }
    ProcessSpec spec;
    spec.program = invocation->program;
    spec.arguments = keepAliveOptions() + invocation->arguments;
    spec.environment = auth.processEnvironment();
    // Transfers have no overall limit: the stall watchdog and ssh's keep-alives end them.
    if (inputFile.isEmpty() && outputFile.isEmpty())
        spec.timeout = m_environment.commandTimeout;
    spec.inputFile = inputFile;
    spec.outputFile = outputFile;
    spec.input = std::move(input);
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
    QFuture<ProcessResult> future = m_runner->start(spec, auth, label(), key);
    const ProcessResult result = co_await future;
    if (!self) {
        outcome.error = SFTPError{SFTPError::Kind::cancelled, -1, {}};
        co_return outcome;
    }
    outcome.error = judge(result, command, toleratesExitOne, env);
    outcome.output = result.standardOutput;
    co_return outcome;
}

QCoro::Task<> SFTPBrowser::navigate(QString path)
{
    QPointer<SFTPBrowser> self(this);
    if (!remote::isRemotePath(path)) {
        setLastError(QStringLiteral("Failed to list '") + path + QStringLiteral("': the path is not absolute."));
        co_return;
    }
    const quint64 generation = ++m_listingGeneration;
    m_requestedPath = path;
    m_searching = false;
    setLastError(std::nullopt);
    setLoading(true);
    // The sizes of the listing being left are of no use any more; du on a large tree is costly.
    m_runner->cancel(m_folderSizeKey);
    if (!m_folderSizes.isEmpty()) {
        m_folderSizes.clear();
        emit folderSizesChanged();
    }
    const Outcome outcome = co_await runRemote(remote::listCommand(path));
    if (!self || generation != m_listingGeneration)
        co_return; // a newer listing or search owns the view
    std::optional<SFTPError> error = outcome.error;
    std::optional<QList<SFTPItem>> parsed;
    if (!error) {
        QFuture<std::optional<QList<SFTPItem>>> parsing =
            QtConcurrent::run(backgroundPool(), remote::parseListing, outcome.output, path);
        parsed = co_await parsing;
        if (!self || generation != m_listingGeneration)
            co_return;
        if (!parsed)
            error = SFTPError{SFTPError::Kind::refused, -1, QStringLiteral("the listing could not be read.")};
    }
    if (error) {
        const QString description = error->description();
        setLastError(QStringLiteral("Failed to list '") + path + QStringLiteral("': ") + description);
        AppLogger::shared().error(QStringLiteral("SFTP navigate '") + path + QStringLiteral("' failed: ") + description,
                                  LogSource::files);
        setLoading(false);
        co_return;
    }
    m_items = *parsed;
    emit itemsChanged();
    if (m_currentPath != path) {
        m_currentPath = path;
        emit currentPathChanged();
    }
    setLoading(false);
    if (m_isShowingSearchResults) {
        m_isShowingSearchResults = false;
        emit searchResultsShownChanged();
    }
    calculateFolderSizes(generation);
}

QCoro::Task<> SFTPBrowser::calculateFolderSizes(quint64 generation)
{
    QPointer<SFTPBrowser> self(this);
    QStringList paths;
    for (const SFTPItem &item : std::as_const(m_items))
        if (item.isDirectory && !remote::skipsFolderSize(item.name))
            paths << item.path;
    if (paths.isEmpty())
        co_return;
    for (const QString &path : std::as_const(paths))
        m_folderSizes.insert(path, FolderSizeState{FolderSizeState::Case::calculating, 0});
    emit folderSizesChanged();
    m_folderSizeKey = QUuid::createUuid();
    const Outcome outcome = co_await runProcess(m_folderSizeKey, remote::folderSizeCommand(paths), {}, {}, false);
    if (!self || generation != m_listingGeneration)
        co_return;
    const QHash<QString, qint64> sizes = outcome.error ? QHash<QString, qint64>() : remote::parseFolderSizes(outcome.output);
    for (const QString &path : std::as_const(paths)) {
        const auto found = sizes.constFind(path);
        m_folderSizes.insert(path, found == sizes.cend() ? FolderSizeState{FolderSizeState::Case::failed, 0}
                                                         : FolderSizeState::calculated(*found));
    }
    emit folderSizesChanged();
}

QCoro::Task<> SFTPBrowser::deepSearch(QString text)
{
    QPointer<SFTPBrowser> self(this);
    const quint64 generation = ++m_listingGeneration;
    const QString root = m_currentPath;
    m_searching = true;
    setLastError(std::nullopt);
    setLoading(true);
    const Outcome outcome = co_await runRemote(remote::searchCommand(root, text), true);
    if (!self || generation != m_listingGeneration)
        co_return;
    if (outcome.error) {
        m_searching = false;
        setLastError(QStringLiteral("Search failed: ") + outcome.error->description());
        setLoading(false);
        co_return;
    }
    m_searching = false;
    m_items = remote::parseSearchResults(outcome.output, root);
    emit itemsChanged();
    setLoading(false);
    if (!m_isShowingSearchResults) {
        m_isShowingSearchResults = true;
        emit searchResultsShownChanged();
    }
}

QCoro::Task<QList<RemotePathSuggestion>> SFTPBrowser::completePath(QString typed)
{
    QPointer<SFTPBrowser> self(this);
    const RemotePathCompletionQuery query = splitRemotePathForCompletion(typed);
    QString listPath = query.folder;
    while (listPath.size() > 1 && listPath.endsWith(QLatin1Char('/')))
        listPath.chop(1);
    QList<RemotePathSuggestion> suggestions;
    if (!remote::isRemotePath(listPath))
        co_return suggestions;
    const Outcome outcome = co_await runRemote(remote::completionEntriesCommand(listPath));
    if (!self)
        co_return suggestions;
    if (outcome.error) {
        AppLogger::shared().error(QStringLiteral("SFTP-AC error '") + listPath + QStringLiteral("': ")
                                      + outcome.error->description(),
                                  LogSource::files);
        co_return suggestions;
    }
    suggestions = rankRemotePathCompletions(remote::parseCompletionEntries(outcome.output), listPath, query.prefix);
    co_return suggestions;
}

QCoro::Task<bool> SFTPBrowser::passProdGate()
{
    if (!m_session.isProduction())
        co_return true;
    QPointer<SFTPBrowser> self(this);
    const bool allowed = co_await m_environment.prodGate(m_session);
    co_return allowed && self && !m_closed;
}

namespace {

const QString prodRefusal = QStringLiteral("PROD authentication required");

} // namespace

QCoro::Task<> SFTPBrowser::changeAndReload(Change change)
{
    QPointer<SFTPBrowser> self(this);
    setLastError(std::nullopt);
    const bool allowed = co_await passProdGate();
    if (!self)
        co_return;
    if (!allowed) {
        setLastError(change.failurePrefix + prodRefusal);
        audit(change.action, AuditOutcome::denied, change.targetName, change.auditFailure, change.path, prodRefusal);
        co_return;
    }
    const Outcome outcome = co_await runRemote(change.command);
    if (!self)
        co_return;
    std::optional<QString> failure;
    if (outcome.error) {
        const QString description = outcome.error->description();
        failure = change.failurePrefix + description;
        setLastError(failure);
        if (!change.failureLine.isEmpty())
            AppLogger::shared().error(change.failureLine + description, LogSource::files);
        audit(change.action, AuditOutcome::failure, change.targetName, change.auditFailure, change.path, description);
    } else {
        AppLogger::shared().activity(change.successLine, LogSource::files);
        audit(change.action, AuditOutcome::success, change.targetName, change.auditMessage, change.path);
    }
    co_await navigate(m_currentPath);
    // The reload starts by clearing the error; the failed change is what the user must see.
    if (self && failure)
        setLastError(failure);
}

QCoro::Task<> SFTPBrowser::deleteItem(SFTPItem item)
{
    const QString host = m_session.host;
    Change change;
    change.action = QStringLiteral("file_deleted");
    change.command = remote::deleteCommand(item);
    change.targetName = item.name;
    change.path = item.path;
    change.successLine = QStringLiteral("Deleted '") + item.name + QStringLiteral("' on ") + host + QStringLiteral(" [")
        + environmentLabel() + QLatin1Char(']');
    change.failurePrefix = QStringLiteral("Delete failed: ");
    change.failureLine = QStringLiteral("SFTP delete '") + item.name + QStringLiteral("' failed: ");
    change.auditMessage = QStringLiteral("Deleted '") + item.path + QStringLiteral("' on ") + host;
    change.auditFailure = QStringLiteral("Delete failed for '") + item.path + QStringLiteral("' on ") + host;
    co_await changeAndReload(change);
}

QCoro::Task<> SFTPBrowser::renameItem(SFTPItem item, QString newName)
{
    const QString host = m_session.host;
    const QString target = remote::childPath(m_currentPath, newName);
    Change change;
    change.action = QStringLiteral("file_renamed");
    change.command = remote::renameCommand(item.path, target);
    change.targetName = item.name;
    change.path = item.path;
    change.successLine = QStringLiteral("Renamed '") + item.name + QStringLiteral("' \u2192 '") + newName
        + QStringLiteral("' on ") + host;
    change.failurePrefix = QStringLiteral("Rename failed: ");
    change.failureLine = QStringLiteral("SFTP rename '") + item.name + QStringLiteral("' failed: ");
    change.auditMessage = QStringLiteral("Renamed '") + item.path + QStringLiteral("' to '") + target
        + QStringLiteral("' on ") + host;
    change.auditFailure = QStringLiteral("Rename failed for '") + item.path + QStringLiteral("' on ") + host;
    co_await changeAndReload(change);
}

QCoro::Task<> SFTPBrowser::createFile(QString name)
{
    co_await create(name, false);
}

QCoro::Task<> SFTPBrowser::createFolder(QString name)
{
    co_await create(name, true);
}

QCoro::Task<> SFTPBrowser::create(QString name, bool folder)
{
    const QString host = m_session.host;
    const QString target = remote::childPath(m_currentPath, name);
    const QString what = folder ? QStringLiteral("folder") : QStringLiteral("file");
    Change change;
    change.action = folder ? QStringLiteral("folder_created") : QStringLiteral("file_created");
    change.command = folder ? remote::createFolderCommand(target) : remote::createFileCommand(target);
    change.targetName = name;
    change.path = target;
    change.successLine = QStringLiteral("Created ") + what + QStringLiteral(" '") + name + QStringLiteral("' on ")
        + host + QStringLiteral(" [") + environmentLabel() + QLatin1Char(']');
    change.failurePrefix = QStringLiteral("Create ") + what + QStringLiteral(" failed: ");
    change.auditMessage = QStringLiteral("Created ") + what + QStringLiteral(" '") + target + QStringLiteral("' on ") + host;
    change.auditFailure = QStringLiteral("Create ") + what + QStringLiteral(" failed for '") + target
        + QStringLiteral("' on ") + host;
    co_await changeAndReload(change);
}

QCoro::Task<> SFTPBrowser::openItem(SFTPItem item)
{
    QPointer<SFTPBrowser> self(this);
    if (item.isDirectory) {
        co_await navigate(item.path);
        co_return;
    }
    const quint64 generation = ++m_openGeneration;
    setLastError(std::nullopt);
    setPermissionDeniedItem(std::nullopt);
    setLoading(true);
    const Outcome outcome = co_await runRemote(remote::readCommand(item.path));
    if (!self || generation != m_openGeneration)
        co_return; // a newer open decides what the editor shows
    const QString host = m_session.host;
    if (!outcome.error) {
        setViewingFile(item, QString::fromUtf8(outcome.output), false);
        audit(QStringLiteral("file_opened"), AuditOutcome::success, item.name,
              QStringLiteral("Opened '") + item.path + QStringLiteral("' on ") + host, item.path);
        setLoading(false);
        co_return;
    }
    const SFTPError error = *outcome.error;
    if (error.kind == SFTPError::Kind::commandFailed
        && error.message.contains(QStringLiteral("is a directory"), Qt::CaseInsensitive)) {
        setLoading(false);
        co_await navigate(item.path);
        co_return;
    }
    setLastError(QStringLiteral("Could not open '") + item.name + QStringLiteral("': ") + error.description());
    if (error.kind == SFTPError::Kind::commandFailed
        && error.message.contains(QStringLiteral("permission denied"), Qt::CaseInsensitive)) {
        setPermissionDeniedItem(item);
        audit(QStringLiteral("file_open_denied"), AuditOutcome::denied, item.name,
              QStringLiteral("Permission denied opening '") + item.path + QStringLiteral("' on ") + host, item.path);
    }
    setLoading(false);
}

void SFTPBrowser::clearViewingFile()
{
    m_fileContentToView.reset();
    m_viewingFileName.reset();
    m_viewingFilePath.reset();
    m_viewingFileSudoMode = false;
    emit viewingFileChanged();
}

void SFTPBrowser::setViewingFile(const SFTPItem &item, const QString &content, bool sudoMode)
{
    m_viewingFileName = item.name;
    m_viewingFilePath = item.path;
    m_fileContentToView = content;
    m_viewingFileSudoMode = sudoMode;
    emit viewingFileChanged();
}

void SFTPBrowser::setPermissionDeniedItem(const std::optional<SFTPItem> &item)
{
    if (m_permissionDeniedItem == item)
        return;
    m_permissionDeniedItem = item;
    emit permissionDeniedItemChanged();
}

QCoro::Task<SFTPBrowser::Outcome> SFTPBrowser::runSudo(QString command, QString password, QString outputFile)
{
    QByteArray input = password.toUtf8();
    input.append('\n');
    Outcome outcome = co_await runProcess({}, command, {}, outputFile, false, std::move(input));
    co_return outcome;
}

QCoro::Task<bool> SFTPBrowser::sudoOpen(SFTPItem item, QString password)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = m_session.host;
    const QString where = QStringLiteral(" path='") + item.path + QStringLiteral("' host=") + host;
    setLastError(std::nullopt);
    setPermissionDeniedItem(std::nullopt);
    setLoading(true);
    AppLogger::shared().activity(QStringLiteral("sudo_open_requested") + where, LogSource::security);
    const Outcome outcome = co_await runSudo(remote::sudoReadCommand(item.path), password);
    if (!self)
        co_return false;
    setLoading(false);
    if (outcome.error) {
        const QString message = sudoFailureMessage(*outcome.error, item.name);
        setLastError(message);
        AppLogger::shared().error(QStringLiteral("sudo_open_failed") + where, LogSource::security);
        audit(QStringLiteral("file_opened"), AuditOutcome::failure, item.name,
              QStringLiteral("Open as sudo failed for '") + item.path + QStringLiteral("' on ") + host, item.path, message);
        co_return false;
    }
    m_sudoPassword = password;
    setViewingFile(item, QString::fromUtf8(outcome.output), true);
    AppLogger::shared().activity(QStringLiteral("sudo_open_succeeded") + where, LogSource::security);
    audit(QStringLiteral("file_opened"), AuditOutcome::success, item.name,
          QStringLiteral("Opened as sudo '") + item.path + QStringLiteral("' on ") + host, item.path);
    co_return true;
}

QCoro::Task<bool> SFTPBrowser::sudoDownload(SFTPItem item, QString localPath, QString password)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = m_session.host;
    const QString where = QStringLiteral(" path='") + item.path + QStringLiteral("' host=") + host;
    setLastError(std::nullopt);
    setPermissionDeniedItem(std::nullopt);
    changeTransferCount(+1);
    AppLogger::shared().activity(QStringLiteral("sudo_download_requested") + where, LogSource::security);
    const QString partial = partialPathFor(localPath, QUuid::createUuid());
    std::optional<QString> failure = createPartial(partial, localPath);
    const bool made = !failure;
    Outcome outcome;
    if (made) {
        outcome = co_await runSudo(remote::sudoReadCommand(item.path), password, partial);
        if (!self) {
            QFile::remove(partial);
            co_return false;
        }
    }
    if (made && outcome.error) {
        failure = sudoFailureMessage(*outcome.error, item.name);
    } else if (made) {
        const std::optional<int> bits = co_await remoteMode(item);
        if (!self) {
            QFile::remove(partial);
            co_return false;
        }
        if (bits)
            applyRemoteMode(partial, *bits);
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(localPath).constData()) != 0)
            failure = QStringLiteral("Could not open '") + item.name + QStringLiteral("': ")
                + QString::fromLocal8Bit(std::strerror(errno));
    }
    changeTransferCount(-1);
    if (failure) {
        if (made)
            QFile::remove(partial);
        setLastError(*failure);
        AppLogger::shared().error(QStringLiteral("sudo_download_failed") + where + QStringLiteral(": ")
                                      + (outcome.error ? userMessage(*outcome.error, QStringLiteral("sudo download failed"))
                                                       : *failure),
                                  LogSource::security);
        audit(QStringLiteral("file_downloaded"), AuditOutcome::failure, item.name,
              QStringLiteral("Download as sudo failed for '") + item.path + QStringLiteral("' on ") + host, item.path,
              *failure);
        co_return false;
    }
    m_sudoPassword = password;
    AppLogger::shared().activity(QStringLiteral("sudo_download_succeeded") + where, LogSource::security);
    audit(QStringLiteral("file_downloaded"), AuditOutcome::success, item.name,
          QStringLiteral("Downloaded as sudo '") + item.path + QStringLiteral("' from ") + host, item.path);
    co_return true;
}

QCoro::Task<bool> SFTPBrowser::sudoSave(QString content, QString path, QString password)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = m_session.host;
    const QString name = remote::lastComponent(path);
    const QString where = QStringLiteral(" path='") + path + QStringLiteral("' host=") + host;
    setLastError(std::nullopt);
    // A save as root changes the host as much as an ordinary save: it passes the same gate.
    const bool allowed = co_await passProdGate();
    if (!self)
        co_return false;
    if (!allowed) {
        setLastError(QStringLiteral("Save failed: ") + prodRefusal);
        audit(QStringLiteral("file_saved"), AuditOutcome::denied, name,
              QStringLiteral("Save as sudo refused for '") + path + QStringLiteral("' on ") + host, path, prodRefusal);
        co_return false;
    }
    changeTransferCount(+1);
    AppLogger::shared().activity(QStringLiteral("sudo_save_requested") + where, LogSource::security);

    const Outcome stat = co_await runRemote(remote::ownershipCommand(path));
    if (!self)
        co_return false;
    // Unknown ownership is left as it is: cp writes into the existing file, which keeps its
    // owner and mode, rather than giving it a guessed root:root 644.
    const std::optional<remote::FileOwnership> ownership =
        stat.error ? std::nullopt : remote::parseOwnership(stat.output);

    const QUuid id = QUuid::createUuid();
    const QString stagingName = id.toString(QUuid::WithoutBraces).toUpper();
    const QString remoteStaging = remote::sudoStagingPath(stagingName);
    const QString localStaging = stagingFolder() + QStringLiteral("/obre-sudo-") + stagingName + QStringLiteral(".tmp");
    const QByteArray bytes = content.toUtf8();
    bool uploaded = false;
    {
        QFile file(localStaging);
        uploaded = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
            && file.flush();
    }
    if (uploaded) {
        const Outcome upload = co_await runProcess(
            id, remote::privateStagingWriteCommand(remoteStaging, bytes.size()), localStaging, {}, false);
        if (!self) {
            QFile::remove(localStaging);
            co_return false;
        }
        if (upload.error) {
            uploaded = false;
            AppLogger::shared().error(QStringLiteral("SFTP sudo-save staging upload failed: ")
                                          + userMessage(*upload.error, QStringLiteral("scp failed")),
                                      LogSource::files);
        }
    }
    QFile::remove(localStaging);
    if (!uploaded) {
        changeTransferCount(-1);
        const QString message = QStringLiteral("Sudo save failed: could not upload to /tmp on remote host");
        setLastError(message);
        AppLogger::shared().error(QStringLiteral("sudo_save_failed: scp to /tmp failed host=") + host, LogSource::files);
        audit(QStringLiteral("file_saved"), AuditOutcome::failure, name,
              QStringLiteral("Save as sudo failed for '") + path + QStringLiteral("' on ") + host, path, message);
        co_return false;
    }

    QStringList steps{remote::sudoCopyCommand(remoteStaging, path)};
    if (ownership)
        steps << remote::sudoChownCommand(ownership->owner, ownership->group, path)
              << remote::sudoChmodCommand(ownership->mode, path);
    std::optional<SFTPError> failed;
    for (const QString &step : std::as_const(steps)) {
        const Outcome outcome = co_await runSudo(step, password);
        if (!self)
            co_return false;
        if (outcome.error) {
            failed = outcome.error;
            break;
        }
    }
    co_await runRemote(remote::removeFileCommand(remoteStaging));
    if (!self)
        co_return false;
    changeTransferCount(-1);
    if (failed) {
        const QString message = sudoFailureMessage(*failed, name);
        setLastError(message);
        AppLogger::shared().error(QStringLiteral("sudo_save_failed") + where + QStringLiteral(" error=")
                                      + failed->description(),
                                  LogSource::security);
        audit(QStringLiteral("file_saved"), AuditOutcome::failure, name,
              QStringLiteral("Save as sudo failed for '") + path + QStringLiteral("' on ") + host, path, message);
        co_return false;
    }
    AppLogger::shared().activity(QStringLiteral("sudo_save_succeeded") + where, LogSource::security);
    audit(QStringLiteral("file_saved"), AuditOutcome::success, name,
          QStringLiteral("Saved as sudo '") + path + QStringLiteral("' on ") + host, path);
    co_return true;
}

QCoro::Task<bool> SFTPBrowser::saveRemoteFile(QString content, QString path)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = m_session.host;
    const QString name = remote::lastComponent(path);
    setLastError(std::nullopt);
    const bool allowed = co_await passProdGate();
    if (!self)
        co_return false;
    if (!allowed) {
        setLastError(QStringLiteral("Save failed: ") + prodRefusal);
        audit(QStringLiteral("file_saved"), AuditOutcome::denied, name,
              QStringLiteral("Save refused for '") + path + QStringLiteral("' on ") + host, path, prodRefusal);
        co_return false;
    }
    changeTransferCount(+1);
    const QUuid id = QUuid::createUuid();
    const QString staged = stagingFolder() + QStringLiteral("/mm_edit_")
        + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp");
    const QByteArray bytes = content.toUtf8();
    QFile file(staged);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(staged);
        changeTransferCount(-1);
        setLastError(QStringLiteral("Save failed (local write): ") + reason);
        co_return false;
    }
    file.close();
    const Outcome outcome =
        co_await runProcess(id, remote::atomicWriteCommand(path, bytes.size(), shortId(id)), staged, {}, false);
    QFile::remove(staged);
    if (!self)
        co_return false;
    changeTransferCount(-1);
    if (outcome.error) {
        const QString message = userMessage(*outcome.error, QStringLiteral("ssh upload failed"));
        setLastError(QStringLiteral("Save failed: ") + message);
        AppLogger::shared().error(QStringLiteral("SFTP save '") + name + QStringLiteral("' failed: ") + message,
                                  LogSource::files);
        audit(QStringLiteral("file_saved"), AuditOutcome::failure, name,
              QStringLiteral("Save failed for '") + path + QStringLiteral("' on ") + host, path, message);
        co_return false;
    }
    AppLogger::shared().activity(QStringLiteral("Saved '") + name + QStringLiteral("' on ") + host, LogSource::files);
    audit(QStringLiteral("file_saved"), AuditOutcome::success, name,
          QStringLiteral("Saved '") + path + QStringLiteral("' on ") + host, path);
    co_return true;
}

QUuid SFTPBrowser::downloadItem(const SFTPItem &item, const QString &localPath)
{
    const QUuid id = QUuid::createUuid();
    setLastError(std::nullopt);
    Transfer transfer{id, Transfer::Direction::download, item.path, localPath, localPath, 0,
                      item.isSymlink || item.isDirectory ? -1 : item.size, id};
    m_transfers.insert(id, transfer);
    changeTransferCount(+1);
    m_jobTransfers.insert(id, {id});
    enqueue(id, [this, id, item, localPath] { return runDownload(id, item, localPath); });
    return id;
}

QUuid SFTPBrowser::uploadFile(const QString &localPath)
{
    return uploadFiles({localPath}).value(0);
}

namespace {

// Random (version 4) ids in one draw from the process's seeded generator: they only tell this
// run's transfers apart, and thousands of files must not wait on the system's entropy source
// (several milliseconds of the UI thread for 5,000 files).
QList<QUuid> freshIds(qsizetype count)
{
    QList<quint32> words(count * 4);
    QRandomGenerator::global()->fillRange(words.data(), words.size());
    QList<QUuid> ids;
    ids.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray bytes(reinterpret_cast<const char *>(words.constData() + i * 4), 16);
        bytes[6] = char((bytes[6] & 0x0F) | 0x40);
        bytes[8] = char((bytes[8] & 0x3F) | 0x80);
        ids << QUuid::fromRfc4122(bytes);
    }
    return ids;
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// What an upload needs to know of each local file, read on a worker thread.
struct LocalFileFacts {
    QString folder; // absolute
    qint64 size = -1;
    bool isFile = false;
};

} // namespace

QList<QUuid> SFTPBrowser::uploadFiles(const QStringList &localPaths)
{
    setLastError(std::nullopt);
    const QString folder = m_currentPath;
    QStringList unique;
    QHash<QString, qsizetype> position;
    QList<qsizetype> order;
    for (const QString &path : localPaths) {
        const auto found = position.constFind(path);
        if (found != position.cend()) {
            order << *found;
            continue;
        }
        position.insert(path, unique.size());
        order << unique.size();
        unique << path;
    }
    const QList<QUuid> fresh = freshIds(unique.size());
    m_transfers.reserve(m_transfers.size() + unique.size());
    for (qsizetype i = 0; i < unique.size(); ++i)
        m_transfers.insert(fresh[i], Transfer{fresh[i], Transfer::Direction::upload,
                                              remote::childPath(folder, fileNameOf(unique[i])), unique[i], {}, 0, -1,
                                              fresh[i]});
    changeTransferCount(int(unique.size()));
    planUploads(fresh, unique, folder);
    QList<QUuid> ids;
    ids.reserve(order.size());
    for (const qsizetype index : std::as_const(order))
        ids << fresh[index];
    return ids;
}

QCoro::Task<> SFTPBrowser::planUploads(QList<QUuid> ids, QStringList paths, QString folder)
{
    QPointer<SFTPBrowser> self(this);
    // The file system is asked off the UI thread: thousands of files are thousands of stats.
    QFuture<QList<LocalFileFacts>> reading = QtConcurrent::run(backgroundPool(), [paths] {
        QList<LocalFileFacts> facts;
        facts.reserve(paths.size());
        for (const QString &path : paths) {
            const QFileInfo info(path);
            facts.append({info.absolutePath(), info.size(), info.isFile()});
        }
        return facts;
    });
    const QList<LocalFileFacts> facts = co_await reading;
    if (!self || m_closed)
        co_return;
    // Small files by their folder, in the order given; each batch keeps that order.
    QStringList folders;
    QHash<QString, QList<BatchFile>> small;
    QList<std::pair<QUuid, std::function<QCoro::Task<>()>>> jobs;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QUuid id = ids[i];
        auto transfer = m_transfers.find(id);
        if (transfer == m_transfers.end())
            continue; // cancelled already
        transfer->bytesTotal = facts[i].size;
        const QString path = paths[i];
        const QString target = transfer->remotePath;
        if (facts[i].isFile && facts[i].size <= batchFileLimit) {
            if (!small.contains(facts[i].folder))
                folders << facts[i].folder;
            small[facts[i].folder].append({id, path, fileNameOf(path)});
            continue;
        }
        m_jobTransfers.insert(id, {id});
        jobs.append({id, [this, id, path, target] { return runUpload(id, path, target); }});
    }
    for (const QString &from : std::as_const(folders)) {
        const QList<BatchFile> &files = small[from];
        if (files.size() == 1) {
            const BatchFile file = files.first();
            const QString target = remote::childPath(folder, file.name);
            m_jobTransfers.insert(file.id, {file.id});
            jobs.append({file.id, [this, file, target] { return runUpload(file.id, file.path, target); }});
            continue;
        }
        QList<BatchFile> batch;
        qint64 bytes = 0;
        const auto flush = [&] {
            if (batch.isEmpty())
                return;
            const QUuid job = QUuid::createUuid();
            QList<QUuid> members;
            for (const BatchFile &file : std::as_const(batch)) {
                m_transfers[file.id].job = job;
                members << file.id;
            }
            m_jobTransfers.insert(job, members);
            jobs.append({job, [this, job, batch, folder] { return runUploadBatch(job, batch, folder); }});
            batch.clear();
            bytes = 0;
        };
        for (const BatchFile &file : files) {
            const qint64 size = m_transfers.value(file.id).bytesTotal;
            if (!batch.isEmpty() && bytes + size > batchByteLimit)
                flush();
            batch.append(file);
            bytes += size;
        }
        flush();
    }
    co_await gateUploads(std::move(jobs));
}

QCoro::Task<> SFTPBrowser::gateUploads(QList<std::pair<QUuid, std::function<QCoro::Task<>()>>> jobs)
{
    QPointer<SFTPBrowser> self(this);
    const bool allowed = co_await passProdGate();
    if (!self)
        co_return;
    if (allowed) {
        for (auto &[job, work] : jobs)
            enqueue(job, std::move(work));
        co_return;
    }
    const QString host = m_session.host;
    for (const auto &[job, work] : std::as_const(jobs)) {
        for (const QUuid &id : m_jobTransfers.take(job)) {
            if (!m_transfers.contains(id))
                continue;
            const Transfer transfer = m_transfers.value(id);
            const QString name = QFileInfo(transfer.localPath).fileName();
            audit(QStringLiteral("file_uploaded"), AuditOutcome::denied, name,
                  QStringLiteral("Upload failed for '") + transfer.remotePath + QStringLiteral("' on ") + host,
                  transfer.remotePath, prodRefusal);
            failUpload(id, name, transfer.remotePath, prodRefusal, false);
        }
    }
}

int SFTPBrowser::queuedTransferCount() const
{
    int count = 0;
    for (const QueuedJob &queued : m_queue)
        count += int(m_jobTransfers.value(queued.job).size());
    return count;
}

void SFTPBrowser::enqueue(const QUuid &job, std::function<QCoro::Task<>()> work)
{
    m_queue.push_back({job, std::move(work)});
    pumpQueue();
}

bool SFTPBrowser::controlConnectionIsUp() const
{
    if (m_transport.chain.isEmpty())
        return false;
    const SshHop &hop = m_transport.chain.first();
    // Named as the ssh invocation names it for the first hop.
    const QString path = hop.pinnedControlPath
        ? *hop.pinnedControlPath
        : AppPaths::controlSocketPath(QStringLiteral("obre-cm-0"),
                                      {hop.host, QString::number(hop.port), hop.user.value_or(QString())});
    return QFileInfo::exists(path);
}

void SFTPBrowser::pumpQueue()
{
    // Until the host's control connection is there (or a first transfer ended without making
    // one), one transfer at a time: the others then ride it instead of each logging in.
    const int limit = m_oneJobEnded || controlConnectionIsUp() ? transfersInFlight : 1;
    while (!m_closed && m_runningJobs.size() < limit && !m_queue.empty()) {
        QueuedJob next = std::move(m_queue.front());
        m_queue.pop_front();
        m_runningJobs.insert(next.job);
        runJob(next.job, std::move(next.work));
    }
    // One listing after a run of uploads, not one per file.
    if (!m_closed && m_runningJobs.isEmpty() && m_queue.empty() && std::exchange(m_reloadWhenIdle, false))
        reloadAfterTransfers();
}

QCoro::Task<> SFTPBrowser::reloadAfterTransfers()
{
    QPointer<SFTPBrowser> self(this);
    // The listing starts by clearing the banner; a transfer's failure is what the user must see.
    const std::optional<QString> failure = m_lastError;
    // The folder last asked for, which a listing still on its way may not have shown yet; search
    // results stay.
    if (m_isShowingSearchResults || m_searching)
        co_return;
    co_await navigate(m_requestedPath);
    if (self && failure && !m_lastError)
        setLastError(failure);
}

QCoro::Task<> SFTPBrowser::runJob(QUuid job, std::function<QCoro::Task<>()> work)
{
    QPointer<SFTPBrowser> self(this);
    QCoro::Task<> running = work();
    co_await running;
    if (!self)
        co_return;
    m_runningJobs.remove(job);
    m_oneJobEnded = true;
    m_jobTransfers.remove(job);
    m_batchBytes.remove(job);
    m_lastProgressAt.remove(job);
    m_stalled.remove(job);
    QTimer::singleShot(0, this, &SFTPBrowser::pumpQueue);
}

void SFTPBrowser::cancelTransfer(const QUuid &id)
{
    const QUuid job = m_transfers.contains(id) ? m_transfers.value(id).job : id;
    if (m_transfers.contains(id) && !m_jobTransfers.contains(job)) {
        // Still being planned (its files are being looked at): it never starts.
        finishTransfer(id, false, SFTPError{SFTPError::Kind::cancelled, -1, {}}.description());
        return;
    }
    const auto queued = std::find_if(m_queue.begin(), m_queue.end(), [&job](const QueuedJob &q) { return q.job == job; });
    if (queued == m_queue.end()) {
        m_runner->cancel(job);
        return;
    }
    m_queue.erase(queued);
    for (const QUuid &member : m_jobTransfers.take(job))
        if (m_transfers.contains(member))
            finishTransfer(member, false, SFTPError{SFTPError::Kind::cancelled, -1, {}}.description());
}

QCoro::Task<> SFTPBrowser::runDownload(QUuid id, SFTPItem item, QString localPath)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = m_session.host;
    const bool allowed = co_await passProdGate();
    if (!self)
        co_return;
    if (!allowed) {
        setLastError(QStringLiteral("Download failed: ") + prodRefusal);
        audit(QStringLiteral("file_downloaded"), AuditOutcome::denied, item.name,
              QStringLiteral("Download refused for '") + item.path + QStringLiteral("' on ") + host, item.path,
              prodRefusal);
        finishTransfer(id, false, prodRefusal);
        co_return;
    }
    const QString partial = partialPathFor(localPath, id);
    m_transfers[id].localPath = partial;
    m_transfers[id].finalPath = localPath;
    std::optional<QString> failure = createPartial(partial, localPath);
    // A partial file that could not be made is not ours to remove: the name may be taken.
    const bool made = !failure;
    Outcome outcome;
    if (made) {
        m_lastProgressAt.insert(id, QDateTime::currentDateTimeUtc());
        m_progressTimer->start();
        const QString command =
            item.isDirectory ? remote::folderArchiveCommand(item.path) : remote::readCommand(item.path);
        outcome = co_await runProcess(id, command, {}, partial, false);
        if (!self) {
            QFile::remove(partial);
            co_return;
        }
    }
    if (!made) {
    } else if (outcome.error) {
        failure = m_stalled.contains(id) ? QStringLiteral("No data arrived for too long; the transfer was stopped.")
                                         : transferFailureMessage(*outcome.error, QStringLiteral("ssh download failed"));
    } else if (item.isDirectory) {
        failure = co_await unpackFolder(id, partial, remote::lastComponent(item.path), localPath);
        if (!self) {
            QFile::remove(partial);
            co_return;
        }
    } else {
        const std::optional<int> bits = co_await remoteMode(item);
        if (!self) {
            QFile::remove(partial);
            co_return;
        }
        if (bits)
            applyRemoteMode(partial, *bits);
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(localPath).constData()) != 0)
            failure = QStringLiteral("The downloaded file could not be put in place: ")
                + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (failure) {
        if (made)
            QFile::remove(partial);
        setLastError(QStringLiteral("Download failed: ") + *failure);
        if (failure->contains(QStringLiteral("permission denied"), Qt::CaseInsensitive)) {
            setPermissionDeniedItem(item);
        }
        AppLogger::shared().error(QStringLiteral("SFTP download '") + item.name + QStringLiteral("' failed: ") + *failure,
                                  LogSource::files);
        audit(QStringLiteral("file_downloaded"), AuditOutcome::failure, item.name,
              QStringLiteral("Download failed for '") + item.path + QStringLiteral("' on ") + host, item.path, *failure);
        finishTransfer(id, false, *failure);
        co_return;
    }
    AppLogger::shared().activity(QStringLiteral("Downloaded '") + item.name + QStringLiteral("' from ") + host,
                                 LogSource::files);
    audit(QStringLiteral("file_downloaded"), AuditOutcome::success, item.name,
          QStringLiteral("Downloaded '") + item.path + QStringLiteral("' from ") + host, item.path);
    finishTransfer(id, true, {});
}

QString SFTPBrowser::hostKeyPolicyOf(const QUuid &sessionId)
{
    for (const QPointer<SFTPBrowser> &browser : openBrowsers())
        if (browser && browser->m_session.id == sessionId && browser->m_connectionState == ConnectionState::ready)
            return browser->m_hostStrictChecking;
    return QStringLiteral("yes");
}

QUuid SFTPBrowser::copyFromHost(const RemoteSource &source, const QString &folder)
{
    const QUuid id = QUuid::createUuid();
    setLastError(std::nullopt);
    const QString target = remote::childPath(folder, remote::lastComponent(source.path));
    m_transfers.insert(id, Transfer{id, Transfer::Direction::copy, target, {}, {}, 0, -1, id});
    changeTransferCount(+1);
    m_jobTransfers.insert(id, {id});
    enqueue(id, [this, id, source, folder] { return runCopy(id, source, folder); });
    return id;
}

void SFTPBrowser::copyFromHosts(const QList<RemoteSource> &sources, const QString &folder)
{
    if (sources.isEmpty())
        return;
    auto run = std::make_shared<CopyRun>();
    run->summary = QString::number(sources.size()) + QStringLiteral(" item") + (sources.size() == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" \u00b7 ") + sources.first().host + QStringLiteral(" \u2192 ") + m_session.host + QLatin1Char(':')
        + folder;
    run->lines.resize(sources.size());
    run->remaining = int(sources.size());
    AppLogger::shared().activity(QStringLiteral("R\u2192R transfer start: ") + run->summary, LogSource::files);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QUuid id = copyFromHost(sources[i], folder);
        m_copyRuns.insert(id, {run, int(i)});
    }
}

void SFTPBrowser::copyEnded(const QUuid &id, const QString &line)
{
    const auto found = m_copyRuns.constFind(id);
    if (found == m_copyRuns.cend())
        return;
    const auto [run, index] = *found;
    m_copyRuns.erase(found);
    run->lines[index] = line;
    if (--run->remaining > 0)
        return;
    QStringList lines;
    for (const QString &text : std::as_const(run->lines))
        if (!text.isEmpty())
            lines << text;
    AppLogger::shared().activity(QStringLiteral("R\u2192R transfer ")
                                     + (lines.isEmpty() ? QStringLiteral("completed") : QStringLiteral("completed with errors"))
                                     + QStringLiteral(": ") + run->summary,
                                 LogSource::files);
    if (lines.isEmpty())
        return;
    const QString joined = lines.join(QLatin1Char('\n'));
    AppLogger::shared().error(QStringLiteral("R\u2192R transfer errors: ") + joined, LogSource::files);
    setLastError(joined);
}

QCoro::Task<std::optional<SFTPBrowser::ScpFailure>> SFTPBrowser::runScp(QUuid id, QStringList arguments)
{
    ProcessSpec spec;
    spec.program = QStringLiteral("/usr/bin/scp");
    spec.arguments = std::move(arguments);
    const AskpassSetup auth = AskpassSetup::make(QString(), QStringLiteral("sftp-r2r"));
    spec.environment = auth.processEnvironment();
    QFuture<ProcessResult> future = m_runner->start(spec, auth, label(), id);
    const ProcessResult result = co_await future;
    std::optional<ScpFailure> failure;
    if (result.exit == ProcessExit::cancelled)
        failure = ScpFailure{-1, QStringLiteral("The copy was cancelled.")};
    else if (result.exit == ProcessExit::failedToStart)
        failure = ScpFailure{-1, QStringLiteral("Process.run failed: ") + result.errorText};
    else if (!result.succeeded()) {
        // scp runs with -v for ssh's word on the keys; what is shown goes without its trace.
        const QString error = QString::fromUtf8(result.standardError);
        const int status = result.exit == ProcessExit::exited ? result.exitCode : -1;
        const ConnectivityFailureClassification classified = classifyConnectivityFailure(error, status, QString());
        QStringList shown = withoutSshDebugLines(error).split(u'\n');
        shown.removeIf([](const QString &line) { return line.startsWith(QLatin1StringView("Executing: program ")); });
        failure = ScpFailure{status, classified.cause == ConnectivityFailureCause::keyNeedsPassphrase
                                         ? classified.message
                                         : shown.join(u'\n').trimmed()};
    }
    co_return failure;
}

QCoro::Task<> SFTPBrowser::runCopy(QUuid id, RemoteSource source, QString folder)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = m_session.host;
    const QString name = remote::lastComponent(source.path);
    const QString target = remote::childPath(folder, name);
    std::optional<QString> failure;
    QString phase = QStringLiteral("pull");
    QString detail; // what the collected line of a run says
    const bool allowed = co_await passProdGate();
    if (!self)
        co_return;
    const auto sourceHost = ArgumentValidator::host(source.host);
    const auto sourceUser = ArgumentValidator::user(source.username);
    const auto sourcePort = ArgumentValidator::port(qint64(source.port));
    const FilesystemTransport transport = effectiveTransport();
    QString stage;
    if (!allowed) {
        failure = prodRefusal;
    } else if (!sourceHost || !sourceUser || !sourcePort) {
        failure = QStringLiteral("The source host is not valid: ")
            + (!sourceHost ? sourceHost.error() : !sourceUser ? sourceUser.error() : sourcePort.error()).description();
    } else if (!remote::isRemotePath(source.path) || !remote::isRemotePath(folder) || name.isEmpty()) {
        failure = QStringLiteral("The paths of the copy are not absolute.");
    } else if (transport.chain.size() != 1) {
        failure = QStringLiteral("Copying between hosts needs a direct connection to this host.");
    } else {
        const QString staging = AppPaths::runtimeDirectory() + QStringLiteral("/staging");
        AppPaths::ensurePrivateDirectory(staging);
        stage = staging + QStringLiteral("/r2r-") + id.toString(QUuid::WithoutBraces);
        if (::mkdir(QFile::encodeName(stage).constData(), 0700) != 0)
            failure = QStringLiteral("The staging folder could not be made: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (failure)
        detail = *failure;
    if (!failure) {
        const SshHop &hop = transport.chain.first();
        const auto options = [&](const QString &strict) {
            QStringList arguments{QStringLiteral("-s")};
            if (source.isDirectory)
                arguments << QStringLiteral("-r");
            arguments << QStringLiteral("-o") << QStringLiteral("StrictHostKeyChecking=") + strict << QStringLiteral("-o")
                      << QStringLiteral("UserKnownHostsFile=") + m_environment.knownHostsPath << QStringLiteral("-o")
                      << QStringLiteral("ConnectTimeout=15") << QStringLiteral("-o") << QStringLiteral("ForwardAgent=no")
                      << QStringLiteral("-o") << QStringLiteral("BatchMode=yes") << QStringLiteral("-v");
            return arguments;
        };
        const QString local = stage + QLatin1Char('/') + name;
        QStringList pull = options(hostKeyPolicyOf(source.sessionId));
        pull << QStringLiteral("-P") << QString::number(*sourcePort) << QStringLiteral("--")
             << scpTarget(*sourceUser, *sourceHost, source.path) << local;
        std::optional<ScpFailure> scp = co_await runScp(id, pull);
        if (!self)
            co_return;
        if (scp) {
            AppLogger::shared().error(QStringLiteral("R\u2192R pull failed [") + *sourceHost + QLatin1Char(':') + source.path
                                          + QStringLiteral("] exit %1: ").arg(scp->status) + scp->text,
                                      LogSource::files);
        } else {
            phase = QStringLiteral("push");
            QStringList push = options(m_hostStrictChecking);
            push << QStringLiteral("-P") << QString::number(hop.port) << QStringLiteral("--") << local
                 << scpTarget(hop.user.value_or(QString()), hop.host, target);
            scp = co_await runScp(id, push);
            if (!self)
                co_return;
            if (scp)
                AppLogger::shared().error(QStringLiteral("R\u2192R push failed [") + host + QLatin1Char(':') + target
                                              + QStringLiteral("] exit %1: ").arg(scp->status) + scp->text,
                                          LogSource::files);
        }
        if (scp) {
            detail = scp->text.isEmpty() ? QStringLiteral("scp exit %1").arg(scp->status) : scp->text;
            failure = (phase == QLatin1StringView("pull") ? QStringLiteral("copying from ") + *sourceHost
                                                          : QStringLiteral("copying to ") + host)
                + QStringLiteral(" failed: ") + detail;
        }
    }
    if (!stage.isEmpty())
        QDir(stage).removeRecursively();
    const bool inRun = m_copyRuns.contains(id);
    if (failure) {
        // A run tells its failures together when its last item ends.
        if (!inRun)
            setLastError(QStringLiteral("Copy failed: ") + *failure);
        AppLogger::shared().error(QStringLiteral("R\u2192R copy of '") + name + QStringLiteral("' failed: ") + *failure,
                                  LogSource::files);
        audit(QStringLiteral("file_copied"), allowed ? AuditOutcome::failure : AuditOutcome::denied, name,
              QStringLiteral("Copy failed for '") + target + QStringLiteral("' on ") + host, target, *failure);
        finishTransfer(id, false, *failure);
        copyEnded(id, QLatin1Char('\'') + name + QStringLiteral("' (") + phase + QStringLiteral("): ") + detail);
        co_return;
    }
    AppLogger::shared().activity(QStringLiteral("Copied '") + name + QStringLiteral("' from ") + source.host
                                     + QStringLiteral(" to ") + host,
                                 LogSource::files);
    audit(QStringLiteral("file_copied"), AuditOutcome::success, name,
          QStringLiteral("Copied '") + source.path + QStringLiteral("' from ") + source.host + QStringLiteral(" to '")
              + target + QStringLiteral("' on ") + host,
          target);
    finishTransfer(id, true, {});
    copyEnded(id, {});
    m_reloadWhenIdle = true;
}

QCoro::Task<std::optional<QString>> SFTPBrowser::unpackFolder(QUuid id, QString archive, QString name,
                                                               QString destination)
{
    // Unpacked into a folder of its own beside the destination (same file system, so the
    // final rename is atomic), never into a folder that exists: nothing is merged.
    const QString fresh = QFileInfo(destination).absolutePath() + QStringLiteral("/.obre-") + shortId(id)
        + QStringLiteral(".unpack");
    if (::mkdir(QFile::encodeName(fresh).constData(), 0700) != 0) {
        QFile::remove(archive);
        std::optional<QString> failure(QStringLiteral("The download folder could not be made: ")
                                       + QString::fromLocal8Bit(std::strerror(errno)));
        co_return failure;
    }
    ProcessSpec spec;
    spec.program = QStringLiteral("tar");
    spec.arguments = {QStringLiteral("-x"), QStringLiteral("--no-same-owner"), QStringLiteral("-f"), archive,
                      QStringLiteral("-C"), fresh};
    spec.timeout = m_environment.commandTimeout * 10;
    // Under the transfer's key, so that cancelling the transfer ends the unpacking too.
    QFuture<ProcessResult> unpacking = m_runner->start(spec, AskpassSetup{}, label(), id);
    const ProcessResult result = co_await unpacking;
    QFile::remove(archive);
    std::optional<QString> failure;
    const QString unpacked = fresh + QLatin1Char('/') + name;
    const QFileInfo unpackedInfo(unpacked);
    if (result.exit != ProcessExit::exited || result.exitCode != 0) {
        failure = QStringLiteral("The folder archive could not be unpacked: ")
            + QString::fromLocal8Bit(result.standardError).trimmed();
    } else if (!unpackedInfo.isDir() || unpackedInfo.isSymLink()) {
        failure = QStringLiteral("The folder archive did not hold '") + name + QStringLiteral("'.");
    } else if (std::rename(QFile::encodeName(unpacked).constData(), QFile::encodeName(destination).constData()) != 0) {
        failure = QStringLiteral("The downloaded folder could not be put in place: ")
            + QString::fromLocal8Bit(std::strerror(errno));
    }
    QDir(fresh).removeRecursively();
    co_return failure;
}

QCoro::Task<> SFTPBrowser::runUpload(QUuid id, QString localPath, QString target)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = m_session.host;
    const QString name = QFileInfo(localPath).fileName();
    std::optional<QString> failure;
    if (!QFileInfo(localPath).isFile() || !QFileInfo(localPath).isReadable()) {
        failure = QStringLiteral("The file '") + localPath + QStringLiteral("' cannot be read.");
    } else {
        m_lastProgressAt.insert(id, QDateTime::currentDateTimeUtc());
        m_progressTimer->start();
        const qint64 bytes = QFileInfo(localPath).size();
        const Outcome outcome =
            co_await runProcess(id, remote::atomicWriteCommand(target, bytes, shortId(id)), localPath, {}, false);
        if (!self)
            co_return;
        if (outcome.error)
            failure = m_stalled.contains(id) ? QStringLiteral("No data moved for too long; the transfer was stopped.")
                                             : transferFailureMessage(*outcome.error, QStringLiteral("ssh upload failed"));
    }
    if (failure) {
        audit(QStringLiteral("file_uploaded"), AuditOutcome::failure, name,
              QStringLiteral("Upload failed for '") + target + QStringLiteral("' on ") + host, target, *failure);
        failUpload(id, name, target, *failure, false);
        co_return;
    }
    AppLogger::shared().activity(QStringLiteral("Uploaded '") + name + QStringLiteral("' to ") + host
                                     + QStringLiteral(" [") + environmentLabel() + QLatin1Char(']'),
                                 LogSource::files);
    audit(QStringLiteral("file_uploaded"), AuditOutcome::success, name,
          QStringLiteral("Uploaded '") + target + QStringLiteral("' to ") + host, target);
    finishTransfer(id, true, {});
    m_reloadWhenIdle = true;
}

void SFTPBrowser::failUpload(const QUuid &id, const QString &name, const QString &target, const QString &failure,
                             bool batch)
{
    Q_UNUSED(target);
    // Among many files the banner names the one that failed.
    setLastError(QStringLiteral("Upload failed: ") + (batch ? QLatin1Char('\'') + name + QStringLiteral("': ") : QString())
                 + failure);
    AppLogger::shared().error(QStringLiteral("SFTP upload '") + name + QStringLiteral("' failed: ") + failure,
                              LogSource::files);
    finishTransfer(id, false, batch ? QLatin1Char('\'') + name + QStringLiteral("': ") + failure : failure);
}

QCoro::Task<> SFTPBrowser::runUploadBatch(QUuid job, QList<BatchFile> files, QString folder)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = m_session.host;
    // The archive is made here first: its size is what the remote side checks, and its
    // read position is the progress.
    const QString stage = stagingFolder();
    const QString archive = stage + QStringLiteral("/upload-") + job.toString(QUuid::WithoutBraces) + QStringLiteral(".tar");
    const QString list = stage + QStringLiteral("/upload-") + job.toString(QUuid::WithoutBraces) + QStringLiteral(".names");
    struct Listed {
        QList<bool> readable;
        QString failure;
    };
    // Off the UI thread: a stat per file, and the list tar reads.
    QFuture<Listed> listing = QtConcurrent::run(backgroundPool(), [files, list] {
        Listed listed;
        QByteArray names;
        for (const BatchFile &file : files) {
            const QFileInfo info(file.path);
            listed.readable << (info.isFile() && info.isReadable());
            if (listed.readable.last())
                names += QFile::encodeName(file.name) + '\0';
        }
        QFile listFile(list);
        if (!listFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || listFile.write(names) != names.size()
            || !listFile.flush())
            listed.failure = QStringLiteral("The list of files could not be written: ") + listFile.errorString();
        return listed;
    });
    const Listed listed = co_await listing;
    if (!self) {
        QFile::remove(list);
        co_return;
    }
    QList<BatchFile> readable;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (listed.readable[i])
            readable << files[i];
        else
            failUpload(files[i].id, files[i].name, remote::childPath(folder, files[i].name),
                       QStringLiteral("The file '") + files[i].path + QStringLiteral("' cannot be read."), true);
    }
    if (readable.isEmpty()) {
        QFile::remove(list);
        co_return;
    }
    std::optional<QString> batchFailure;
    if (!listed.failure.isEmpty())
        batchFailure = listed.failure;
    remote::BatchUploadResult result;
    if (!batchFailure) {
        ProcessSpec pack;
        pack.program = QStringLiteral("tar");
        pack.arguments = {QStringLiteral("-c"), QStringLiteral("-f"), archive, QStringLiteral("--format=gnu"),
                          QStringLiteral("--dereference"), QStringLiteral("--no-recursion"), QStringLiteral("-C"),
                          QFileInfo(readable.first().path).absolutePath(), QStringLiteral("--null"),
                          QStringLiteral("--verbatim-files-from"), QStringLiteral("-T"), list};
        pack.timeout = m_environment.commandTimeout * 10;
        QFuture<ProcessResult> packing = m_runner->start(pack, AskpassSetup{}, label(), job);
        const ProcessResult packed = co_await packing;
        QFile::remove(list);
        if (!self) {
            QFile::remove(archive);
            co_return;
        }
        if (packed.exit == ProcessExit::cancelled)
            batchFailure = SFTPError{SFTPError::Kind::cancelled, -1, {}}.description();
        else if (!packed.succeeded())
            batchFailure = QStringLiteral("The files could not be packed: ")
                + QString::fromLocal8Bit(packed.standardError).trimmed();
    }
    if (!batchFailure) {
        const qint64 bytes = QFileInfo(archive).size();
        m_batchBytes.insert(job, bytes);
        m_lastProgressAt.insert(job, QDateTime::currentDateTimeUtc());
        m_progressTimer->start();
        const Outcome outcome =
            co_await runProcess(job, remote::batchUploadCommand(folder, bytes, shortId(job)), archive, {}, false);
        if (!self) {
            QFile::remove(archive);
            co_return;
        }
        result = remote::parseBatchUploadResult(outcome.output);
        if (outcome.error)
            batchFailure = m_stalled.contains(job)
                ? QStringLiteral("No data moved for too long; the transfer was stopped.")
                : transferFailureMessage(*outcome.error, QStringLiteral("ssh upload failed"));
    }
    QFile::remove(list);
    QFile::remove(archive);
    int failed = 0;
    QString firstFailure;
    for (const BatchFile &file : std::as_const(readable)) {
        if (!m_transfers.contains(file.id))
            continue;
        if (result.complete && !result.refused.contains(file.name)) {
            finishTransfer(file.id, true, {});
            continue;
        }
        const QString reason = result.refused.value(
            file.name, batchFailure.value_or(QStringLiteral("The file did not arrive.")));
        if (failed++ == 0)
            firstFailure = QLatin1Char('\'') + file.name + QStringLiteral("': ") + reason;
        failUpload(file.id, file.name, remote::childPath(folder, file.name), reason, true);
    }
    if (failed > 1)
        setLastError(QStringLiteral("Upload failed for %1 of %2 files; ").arg(failed).arg(readable.size()) + firstFailure);
    const qsizetype arrived = readable.size() - failed;
    if (arrived > 0) {
        AppLogger::shared().activity(QStringLiteral("Uploaded %1 files to ").arg(arrived) + host + QStringLiteral(" [")
                                         + environmentLabel() + QLatin1Char(']'),
                                     LogSource::files);
        m_reloadWhenIdle = true;
    }
    // One action, one record: the folder and how many of the files arrived.
    const QString what = QStringLiteral("%1 of %2 files to '").arg(arrived).arg(readable.size()) + folder
        + QStringLiteral("' on ") + host;
    if (failed == 0)
        audit(QStringLiteral("file_uploaded"), AuditOutcome::success, remote::lastComponent(folder),
              QStringLiteral("Uploaded ") + what, folder);
    else
        audit(QStringLiteral("file_uploaded"), AuditOutcome::failure, remote::lastComponent(folder),
              QStringLiteral("Upload failed for ") + what, folder, firstFailure);
}

void SFTPBrowser::pollTransfers()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A copy: a receiver of the progress may cancel.
    const QSet<QUuid> running = m_runningJobs;
    for (const QUuid &job : running) {
        const QList<QUuid> members = m_jobTransfers.value(job);
        bool moved = false;
        if (const auto archive = m_batchBytes.constFind(job); archive != m_batchBytes.cend()) {
            // A batch's files count as arrived in their order, by how far the archive was read.
            const qint64 position = inputPosition(m_runner->pid(job));
            qint64 sum = 0;
            for (const QUuid &id : members)
                sum += std::max<qint64>(0, m_transfers.value(id).bytesTotal);
            qint64 left = *archive > 0 && position > 0
                ? qint64(double(sum) * double(std::min(position, *archive)) / double(*archive))
                : 0;
            for (const QUuid &id : members) {
                auto it = m_transfers.find(id);
                if (it == m_transfers.end())
                    continue;
                const qint64 done = std::min(left, std::max<qint64>(0, it->bytesTotal));
                left -= done;
                if (done > it->bytesDone) {
                    it->bytesDone = done;
                    moved = true;
                    emit transferProgress(id, done, it->bytesTotal);
                }
            }
        } else {
            for (const QUuid &id : members) {
                auto it = m_transfers.find(id);
                if (it == m_transfers.end())
                    continue;
                Transfer &transfer = it.value();
                const qint64 done = transfer.direction == Transfer::Direction::download
                    ? QFileInfo(transfer.localPath).size()
                    : inputPosition(m_runner->pid(job));
                if (done > transfer.bytesDone) {
                    transfer.bytesDone = done;
                    moved = true;
                    emit transferProgress(transfer.id, transfer.bytesDone, transfer.bytesTotal);
                }
            }
        }
        if (moved) {
            m_lastProgressAt.insert(job, now);
        } else if (m_lastProgressAt.contains(job)
                   && m_lastProgressAt.value(job).msecsTo(now) > m_environment.transferStallTimeout.count()) {
            m_stalled.insert(job);
            m_runner->cancel(job);
        }
    }
}

void SFTPBrowser::finishTransfer(const QUuid &id, bool succeeded, const QString &error)
{
    if (!m_transfers.contains(id))
        return; // ended already (cancelled while it waited)
    if (succeeded && m_transfers.contains(id)) {
        // The last figure is what arrived, which the polls may not have seen yet.
        Transfer &transfer = m_transfers[id];
        const qint64 done = transfer.direction == Transfer::Direction::download
            ? QFileInfo(transfer.finalPath).size()
            : transfer.bytesTotal;
        emit transferProgress(id, done, done);
    }
    m_transfers.remove(id);
    m_lastProgressAt.remove(id);
    m_stalled.remove(id);
    if (m_transfers.isEmpty())
        m_progressTimer->stop();
    changeTransferCount(-1);
    emit transferFinished(id, succeeded, error);
}

void SFTPBrowser::audit(const QString &action, AuditOutcome outcome, const QString &targetName,
                        const QString &message, const QString &path, const std::optional<QString> &error)
{
    AuditLogStore &store = m_environment.audit ? *m_environment.audit : AuditLogStore::shared();
    QMap<QString, QString> details;
    if (outcome == AuditOutcome::success)
        details = {{QStringLiteral("path"), path}, {QStringLiteral("host"), m_session.host}};
    const AuditResult result = outcome == AuditOutcome::success ? AuditResult::success
        : outcome == AuditOutcome::denied                       ? AuditResult::denied
                                                                : AuditResult::failure;
    store.log(AuditCategory::sftp, action,
              outcome == AuditOutcome::success ? AuditSeverity::info : AuditSeverity::warning, AuditTargetType::file,
              m_session.id, targetName, environmentLabel(), std::nullopt, std::nullopt, message, details, result, error);
}

void SFTPBrowser::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void SFTPBrowser::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit loadingChanged();
}

void SFTPBrowser::changeTransferCount(int delta)
{
    const bool was = isTransferring();
    m_activeTransferCount += delta;
    if (was != isTransferring())
        emit transferringChanged();
}

} // namespace obre

#include "moc_SFTPBrowser.cpp"
