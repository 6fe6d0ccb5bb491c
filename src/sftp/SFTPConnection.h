#pragma once

#include "model/Session.h"
#include "security/CheckedArguments.h"
#include "security/HostTrustManager.h"
#include "security/VaultClient.h"
#include "sftp/SFTPError.h"
#include "sftp/SFTPItem.h"
#include "terminal/ConnectivityFailureCause.h"
#include "terminal/TerminalContext.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <variant>

class QProcessEnvironment;

namespace obre {

class AuditLogStore;
class RemoteCommandRunner;
class SecurityPolicy;
struct AskpassSetup;
struct ProcessResult;
struct ProcessSpec;

// Where the file browser meets the rest of the system; tests hand their own.
struct SFTPBrowserEnvironment {
    // The trust verdict of the first hop (the one this machine connects to).
    std::function<QCoro::Task<HostTrustDecision>(HostName host, PortNumber port, EnvironmentID environment)>
        verifyHostTrust;
    // The login password of the session ("" for keys, the agent or a control master). When
    // empty, the session's Vault secret read through `vault`.
    std::function<QCoro::Task<QString>(Session session)> resolvePassword;
    // Where that secret is read; none: no saved password.
    std::function<VaultContext()> vault;
    // Whether a change aimed at a PROD host may go ahead.
    std::function<QCoro::Task<bool>(Session session)> prodGate;
    // What the trust verdict, the saved password and the PROD gate follow when they are not
    // given; none: the policy's defaults.
    SecurityPolicy *policy = nullptr;
    QString knownHostsPath;           // the app's own known-hosts file when empty
    AuditLogStore *audit = nullptr;   // the shared audit log when null
    // Told when ssh itself failed to reach or log in to the session's host (the session's dot
    // follows what the browser met).
    std::function<void(const Session &session, ConnectivityFailureCause cause)> sshFailed;
    // Options ahead of the browser's own for every ssh child (tests: a key of their own).
    QStringList leadingOptions;
    std::chrono::milliseconds commandTimeout{60000};
    // A transfer that moves no byte for this long is ended (ssh's keep-alives catch a
    // dead connection sooner).
    std::chrono::milliseconds transferStallTimeout{120000};
};

// The refusal of a change the PROD gate did not let through.
extern const QString prodRefusal;

// One browser's way to its host: the trust of the first hop, the login, every ssh child
// (owned here: closing ends them, all but the kept saves) and the audit records of what was
// done there.
class SFTPConnection : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        QByteArray output;
        std::optional<SFTPError> error;
        QString errorText; // ssh's standard error without its debug lines, however the run ended
        int exitStatus = -1; // the child's own exit status; -1 when it did not exit by itself
    };
    enum class AuditOutcome { success, failure, denied };

    SFTPConnection(Session session, std::optional<FilesystemTransport> transport, SFTPBrowserEnvironment environment,
                   QObject *parent = nullptr);
    ~SFTPConnection() override;

    const Session &session() const { return m_session; }
    // The saved session after a move or an edit that kept its host, port and user: its name
    // and environment (the PROD gate, the audit) are the new ones. Another connection is
    // ignored: its tabs close and open afresh.
    void followSession(const Session &session);
    // The transport given, else the session's; why there is none when the session's host,
    // user or port fails its parse.
    const std::expected<FilesystemTransport, ArgumentProblem> &transport() const { return m_transport; }
    const SFTPBrowserEnvironment &environment() const { return m_environment; }
    // The transport as the children use it: the first hop under the checked mode, the hops
    // behind it strictly; why there is none when the session's hop was refused.
    std::expected<FilesystemTransport, ArgumentProblem> effectiveTransport() const;
    QString hostStrictChecking() const { return m_hostStrictChecking; }
    static std::expected<FilesystemTransport, ArgumentProblem> fallbackTransport(const Session &session);

    // Asks for the first hop's trust; false when the host is not trusted or there is no
    // transport, without asking then.
    QCoro::Task<bool> verifyTrust();
    // True when the session is not PROD or the operator passed the gate.
    QCoro::Task<bool> passProdGate();
    // Whether the control connection of the first hop is there for children to ride.
    bool controlConnectionIsUp() const;

    // One remote command; its output or why there is none.
    // `keyOnlyLabel`, when not empty: the run logs in by keys, the agent or an open control
    // master only, never with the stored password, and its askpass lines carry that label.
    QCoro::Task<Outcome> runRemote(QString command, bool toleratesExitOne = false, QString keyOnlyLabel = {});
    // The same with standard input from a file and/or standard output into one; `key` names
    // the child for cancelling and progress. `cleanupTag` names the run in the askpass
    // clean-up line ("sftp-sudo[host]"…); empty: the browser's own label.
    // `started` runs once the child is running (never when it could not be started).
    // What runs on the far host: a shell command, or the tar stream of one folder entry.
    struct TarStream {
        QString directory;
        QString entry;
    };
    using RemoteRun = std::variant<QString, TarStream>;
    QCoro::Task<Outcome> runProcess(QUuid key, RemoteRun command, QString inputFile, QString outputFile,
                                    bool toleratesExitOne, std::optional<QByteArray> input = std::nullopt,
                                    QString cleanupTag = {}, std::function<void()> started = {},
                                    QString keyOnlyLabel = {});
    // A command under sudo, the password and a line feed on its standard input; its output
    // goes into outputFile when one is given; `key` as runProcess's.
    QCoro::Task<Outcome> runSudo(QString command, QString password, QString outputFile = {}, QUuid key = {});
    // "sftp-sudo[host]", "sftp-sudo-dl[host]", "sftp-sudo-scp[host]".
    QString sudoTag(const char *kind) const;
    // A local child (tar, scp) under `key`, ended with the others.
    QFuture<ProcessResult> startLocal(const ProcessSpec &spec, const AskpassSetup &auth, const QUuid &key);
    // The permission bits of a remote file: from its listing, else asked.
    QCoro::Task<std::optional<int>> remoteMode(SFTPItem item, QString keyOnlyLabel = {});

    void cancel(const QUuid &key);
    qint64 pid(const QUuid &key) const;
    // Ends every child but the kept ones; nothing new starts after it but their runs.
    void close();
    bool isClosed() const { return m_closed; }
    // Work under `key` that the closing of its browser must not end (a save the user asked
    // for): close() spares its children and it may still start them. release() ends the
    // keeping; a connection its browser let go of goes once nothing is kept.
    void keep(const QUuid &key) { m_kept.insert(key); }
    void release(const QUuid &key);
    bool keepsWork() const { return !m_kept.isEmpty(); }
    // The browser goes: the connection stays, on its own, only while work is kept.
    void letGo();

    void audit(const QString &action, AuditOutcome outcome, const QString &targetName, const QString &message,
               const QString &path, const std::optional<QString> &error = {}) const;
    QString environmentLabel() const;
    QString label() const;

private:
    // With a key-only label: no password is looked up, and the setup is made under that label.
    QCoro::Task<AskpassSetup> prepareAuthentication(QString keyOnlyLabel = {});
    struct AgentKeys {
        QString socket; // SSH_AUTH_SOCK as it was read
        bool socketExists = false;
        QString count = QStringLiteral("<not checked>");
        QString list = QStringLiteral("<not queried>");
    };
    QCoro::Task<AgentKeys> agentKeys();
    void logAuthentication(const Session &session, bool hasPassword, const AgentKeys &agent) const;
    std::optional<ConnectivityFailureClassification> sshFailure(const ProcessResult &result) const;
    std::optional<SFTPError> judge(const ProcessResult &result, const QString &command, bool toleratesExitOne,
                                   const QProcessEnvironment &env) const;

    Session m_session;
    std::expected<FilesystemTransport, ArgumentProblem> m_transport;
    SFTPBrowserEnvironment m_environment;
    RemoteCommandRunner *m_runner = nullptr;
    QString m_hostStrictChecking = QStringLiteral("yes");
    bool m_closed = false;
    bool m_letGo = false;
    QSet<QUuid> m_kept;
};

} // namespace obre
