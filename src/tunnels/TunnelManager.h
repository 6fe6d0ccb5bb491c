#pragma once

#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "security/HostTrustManager.h"
#include "security/VaultClient.h"
#include "security/ProdForwardGate.h"
#include "tunnels/SshTunnelCommand.h"
#include "model/TunnelManaging.h"
#include "model/TunnelStates.h"
#include "model/UnifiedTunnel.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace obre {

class AuditLogStore;
class ProcessRunner;
class SecurityPolicy;
struct ProcessResult;
class TunnelsStore;

// Runs saved tunnels as supervised ssh children ("-N" and one forward). A tunnel to a host
// whose terminal is open rides that terminal's master connection instead: the master is asked
// for the forward ("-O forward") and keeps it until it is cancelled or the master ends. A
// direct child logs in with keys and the agent; when the server refuses them and takes
// passwords, the session's saved password (its Vault secret) is tried, then the password is
// asked; either is handed over through askpass. A start passes the
// duplicate, session, host-trust, network-exposure and PROD gates in that order; the child
// is `active` once its forward listens (a remote forward: once launched), and a forward ssh
// cannot set up ends it as a failed start. Its error lines reach the console as they come;
// its exit is classified. Nothing restarts a tunnel by itself. UI thread only.
class TunnelManager : public TunnelStates {
    Q_OBJECT
public:
    struct Environment {
        // HostTrustManager::verifyHostTrust (over `policy`) when empty.
        std::function<QCoro::Task<HostTrustDecision>(HostName host, PortNumber port, EnvironmentID environment)>
            verifyHostTrust;
        // Asked once per tunnel and bind address in a run before a forward that other machines
        // can reach starts; true when the user goes ahead. Refused when empty.
        std::function<QCoro::Task<bool>(QString label, QString bindAddress)> confirmNetworkExposure;
        // Asked before a direct-target tunnel to a host that is no saved session starts: the
        // environment the host belongs to, none when the user cancels. Refused when empty.
        std::function<QCoro::Task<std::optional<EnvironmentID>>(QString label, QString host)>
            askDirectTargetEnvironment;
        // Asked when the tunnel's ssh was refused every key and the server takes passwords: the
        // password for the destination (user@host:port), none when the user cancels. Without
        // it such a tunnel fails as refused.
        std::function<QCoro::Task<std::optional<QString>>(QString label, QString destination)> askPassword;
        // Where the session's saved password (the Vault secret it names) is read; it is tried
        // once, before askPassword. None: no saved password is read.
        std::function<VaultContext()> vault;
        ProdForwardGate prodGate;
        // Whether saved passwords may be read and unverifiable STAGING hosts are blocked; none:
        // the policy's defaults.
        SecurityPolicy *policy = nullptr;
        AuditLogStore *audit = nullptr; // the shared audit log when null
        QString sshProgram = QStringLiteral("/usr/bin/ssh");
        QString knownHostsPath; // appKnownHostsPath() when empty
        // Between SIGTERM and SIGKILL on a stop.
        std::chrono::milliseconds killGrace{400};
        // How often a started forward is looked for among the child's listening sockets.
        std::chrono::milliseconds listenPoll{10};
    };

    explicit TunnelManager(TunnelsStore &store, QObject *parent = nullptr);
    TunnelManager(TunnelsStore &store, Environment environment, QObject *parent = nullptr);
    ~TunnelManager() override;

    void setEnvironment(Environment environment) { m_environment = std::move(environment); }

    TunnelSource source() const { return TunnelSource::ssh; }

    QHash<QUuid, QPointer<ProcessRunner>> activeProcesses;
    QSet<QUuid> userStoppedTunnels;

    // Starts the tunnel's ssh child through the session, unless a gate refuses.
    virtual void start(const TunnelConfig &tunnel, const std::optional<Session> &session);
    // Ends the tunnel's child, or the start still waiting at its gates, and marks it stopped;
    // with markConfigStopped the saved tunnel's isRunning becomes false too. One audit event
    // for a stop that ended something.
    virtual void stop(const QUuid &tunnelId, bool markConfigStopped);
    // Who ended a tunnel, as its audit event tells it.
    enum class StopCause { user, programQuit };
    // Stops every tunnel that runs or is starting (the master switch, or the program quitting).
    void stopAll(StopCause cause = StopCause::user);
    // Drops every trace of a tunnel (after a stop).
    void forget(const QUuid &tunnelId);

    // Whether the tunnel's forward is held by an open terminal's master connection.
    bool ridesTerminalConnection(const QUuid &tunnelId) const { return m_masterForwards.contains(tunnelId); }
    // The tunnel as the unified list shows it.
    UnifiedTunnel unifiedTunnel(const TunnelConfig &tunnel) const;

private:
    QCoro::Task<> runStart(TunnelConfig tunnel, Session session, quint64 generation);
    bool startIsCurrent(const QUuid &id, quint64 generation) const;
    void launch(const TunnelConfig &tunnel, const Session &session, const TunnelRoute &route, HostTrustDecision trust,
                bool mayRideMaster = true, const std::optional<QString> &password = std::nullopt,
                bool savedPassword = false);
    void launchOverMaster(const TunnelConfig &tunnel, const Session &session, const TunnelRoute &route,
                          HostTrustDecision trust, const QString &socket);
    void masterForwardAnswered(const TunnelConfig &tunnel, const Session &session, const TunnelRoute &route,
                               HostTrustDecision trust,
                               const QString &socket, ProcessRunner *child, const ProcessResult &result);
    void cancelMasterForward(const QUuid &id);
    QCoro::Task<> retryWithPassword(TunnelConfig tunnel, Session session, TunnelRoute route, HostTrustDecision trust,
                                    quint64 generation, bool trySaved, QString refusal);
    // Ends an ssh of an earlier run that still holds the tunnel's local port; whether the
    // port is free then.
    bool reclaimPort(const TunnelConfig &tunnel);
    void watchForListening(const QUuid &id, ProcessRunner *child, int port);
    void becomeActive(const QUuid &id, ProcessRunner *child);
    void announceActive(const QUuid &id, const TunnelConfig &tunnel);
    void readErrors(ProcessRunner *child, const QString &label, const QByteArray &chunk);
    void handleExit(const QUuid &id, const QString &label, ProcessRunner *child, const ProcessResult &result);
    void failStart(const QUuid &id, const QString &label, const QString &message);
    void setState(const QUuid &id, const TunnelLifecycleState &state);
    void setRunningFlag(const QUuid &id, bool running);
    QString labelOf(const QUuid &id) const;
    void stopFor(const QUuid &tunnelId, bool markConfigStopped, StopCause cause);
    void audit(const QString &action, const QUuid &id, const QString &label, bool failure, const QString &message,
               QMap<QString, QString> details, std::optional<QString> error = std::nullopt);

    TunnelsStore &m_store;
    Environment m_environment;
    // Starts waiting at their gates, by tunnel, with the generation each was given.
    QHash<QUuid, quint64> m_pendingStarts;
    quint64 m_nextGeneration = 1;
    QSet<QPair<QUuid, QString>> m_exposureConfirmed;
    QHash<ProcessRunner *, QByteArray> m_errors; // each child's error output so far (its tail)
    QHash<ProcessRunner *, TunnelConfig> m_launched; // what each child was started for
    QSet<ProcessRunner *> m_listening;           // children whose forward is up
    struct LaunchContext {
        Session session;
        std::optional<TunnelRoute> route;
        HostTrustDecision trust = HostTrustDecision::alreadyTrusted;
        TunnelLogin login = TunnelLogin::keys;
        bool savedPassword = false; // the password came from the session's Vault secret
    };
    QHash<ProcessRunner *, LaunchContext> m_contexts; // how each direct child was started
    // Forwards held by a terminal's master connection, by tunnel.
    struct MasterForward {
        TunnelConfig tunnel;
        Session session;
        std::optional<TunnelRoute> route;
        QString socket;
        QTimer *watch = nullptr; // notices the master's end
        QPointer<ProcessRunner> guard; // gives the forward back when this program ends
    };
    QHash<QUuid, MasterForward> m_masterForwards;
};

static_assert(TunnelManaging<TunnelManager>);

} // namespace obre
