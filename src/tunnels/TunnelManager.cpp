/*
 * Runs saved tunnels as ssh children, or as forwards added to an open terminal's control master,
 * and keeps lifecycle state, saved running flag, log and audit in step. A start goes through the
 * checks and questions of runStart to launch, which starts a child or hands over to
 * launchOverMaster; once the forward is up, both ways meet in announceActive. Ends are sorted into
 * stops and failures by handleExit, masterForwardAnswered and the timer that watches a master's
 * socket. Questions and children can outlast the start they belong to, so coroutines recheck their
 * generation after each co_await, and exit handlers check that activeProcesses still names their
 * child.
 */
#include "tunnels/TunnelManager.h"

#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "logging/AuditLogStore.h"
#include "model/JsonFields.h"
#include "model/KnownHosts.h"
#include "model/TunnelsStore.h"
#include "platform/ProcessRunner.h"
#include "security/AskpassSetup.h"
#include "tunnels/TunnelErrorLines.h"
#include "security/SecurityPolicy.h"
#include "terminal/ConnectivityFailureCause.h"
#include "terminal/SSHControlMasters.h"
#include "terminal/SSHControlSocket.h"
#include "tunnels/ListeningPorts.h"
#include "platform/LocalPortAllocator.h"
#include "tunnels/OrphanedForwards.h"
#include "tunnels/SshTunnelCommand.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

namespace obre {

namespace {

constexpr qsizetype errorTail = 64 * 1024; // enough for the classifier and the reason

QString tagOf(const QString &label)
{
    return QStringLiteral("tunnel[%1]").arg(label);
}

// "Permission denied (publickey,password)." with a method that a password could answer.
bool refusedKeysButTakesPasswords(const QString &errorText)
{
    // Only the method list after the phrase is searched, so "Permission denied (publickey)." is no
    // match even if "password" stands earlier on the line. One matching line is enough.
    for (const QString &line : errorText.split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QLatin1StringView("Permission denied ("));
        if (at < 0)
            continue;
        const QString methods = line.mid(at);
        if (methods.contains(QLatin1StringView("password")) || methods.contains(QLatin1StringView("keyboard-interactive")))
            return true;
    }
    return false;
}

// The master behind the socket is gone or never answered: the tunnel connects by itself.
bool masterUnreachable(const QString &errorText)
{
    return errorText.contains(QLatin1StringView("Control socket connect"))
        || errorText.contains(QLatin1StringView("No ControlPath specified"));
}

} // namespace

TunnelManager::TunnelManager(TunnelsStore &store, QObject *parent)
    : TunnelManager(store, Environment{}, parent)
{
}

TunnelManager::TunnelManager(TunnelsStore &store, Environment environment, QObject *parent)
    : TunnelStates(parent)
    , m_store(store)
    , m_environment(std::move(environment))
{
}

TunnelManager::~TunnelManager()
{
    // The runners are children: their destruction ends each child's group. Nothing here
    // should react to those ends any more.
    for (const QPointer<ProcessRunner> &child : std::as_const(activeProcesses))
        if (child)
            child->disconnect(this);
}

// Falls back to the id's text when the store no longer holds the tunnel, so log and audit entries
// still name something.
QString TunnelManager::labelOf(const QUuid &id) const
{
    for (const TunnelConfig &tunnel : m_store.tunnels())
        if (tunnel.id == id)
            return tunnel.label;
    return json::uuidText(id);
}

void TunnelManager::setState(const QUuid &id, const TunnelLifecycleState &state)
{
    // The comparison covers the reason and the attempt too: failing again for another reason is
    // announced, while setting the same state twice is silent. handleExit relies on this when it
    // repeats the stopped state that stopFor has already set.
    const auto it = lifecycleStates.constFind(id);
    if (it != lifecycleStates.cend() && *it == state)
        return;
    lifecycleStates.insert(id, state);
    emit lifecycleStatesChanged();
}

// Works on a copy of the list and writes it back only when the flag really changes, so repeated
// calls cause no store update. An id the store doesn't hold is passed over.
void TunnelManager::setRunningFlag(const QUuid &id, bool running)
{
    QList<TunnelConfig> tunnels = m_store.tunnels();
    for (TunnelConfig &tunnel : tunnels)
        if (tunnel.id == id) {
            if (tunnel.isRunning != running) {
                tunnel.isRunning = running;
                m_store.setTunnels(tunnels);
            }
            return;
        }
}

void TunnelManager::audit(const QString &action, const QUuid &id, const QString &label, bool failure,
                          const QString &message, QMap<QString, QString> details, std::optional<QString> error)
{
    AuditLogStore &log = m_environment.audit ? *m_environment.audit : AuditLogStore::shared();
    // Set here for every entry, replacing a "source" the caller may have put into the details.
    details.insert(QStringLiteral("source"), QStringLiteral("ssh"));
    log.log(AuditCategory::tunnel, action, failure ? AuditSeverity::warning : AuditSeverity::info,
            AuditTargetType::tunnel, id, label, std::nullopt, std::nullopt, std::nullopt, message, details,
            failure ? AuditResult::failure : AuditResult::success, std::move(error));
}

void TunnelManager::start(const TunnelConfig &tunnel, const std::optional<Session> &session)
{
    const QString &label = tunnel.label;
    if (state(tunnel.id).isRunning()) {
        AppLogger::shared().warning(
            QStringLiteral("Tunnel '%1' is already running — ignoring duplicate start.").arg(label),
            LogSource::tunnels);
        return;
    }
    if (!session) {
        setState(tunnel.id, TunnelLifecycleState::failed(QStringLiteral("No SSH session found for this tunnel.")));
        AppLogger::shared().error(QStringLiteral("Cannot start tunnel '%1': no SSH session found.").arg(label),
                                  LogSource::tunnels);
        return;
    }
    // The number marks this one start. A stop removes the entry, and a stop followed by a new
    // start leaves a different number, so the older coroutine sees at its next check that it is no
    // longer wanted.
    const quint64 generation = m_nextGeneration++;
    m_pendingStarts.insert(tunnel.id, generation);
    setState(tunnel.id, TunnelLifecycleState::starting());
    audit(QStringLiteral("tunnel.start_requested"), tunnel.id, label, false,
          QStringLiteral("Tunnel '%1' start requested").arg(label), {});
    // The coroutine runs at once up to its first suspension, so the pending entry and the starting
    // state have to be in place before this call.
    QCoro::connect(runStart(tunnel, *session, generation), this, [] {});
}

bool TunnelManager::startIsCurrent(const QUuid &id, quint64 generation) const
{
    return m_pendingStarts.value(id) == generation;
}

// Takes the tunnel and session by value because the coroutine outlives the call that began it. The
// order is route, environment, host trust, network exposure, PROD approval, then launch. Each way
// out that still owns the start removes the pending entry and sets a final state, or the tunnel
// would stay at starting.
QCoro::Task<> TunnelManager::runStart(TunnelConfig tunnel, Session session, quint64 generation)
{
    // The manager may be destroyed while a question is open. After a co_await this pointer is
    // tested first, since startIsCurrent itself reads a member.
    const QPointer<TunnelManager> self(this);
    const QUuid id = tunnel.id;
    const QString label = tunnel.label;

    // The host, port, user and forward are checked here, once; everything below takes them checked.
    const auto checked = TunnelRoute::of(tunnel, session);
    // A route that doesn't pass ends the start before the user is asked anything.
    if (!checked) {
        failStart(id, label, checked.error().description());
        co_return;
    }
    const TunnelRoute route = *checked;
    const QString host = route.target.host.text();
    // A direct target that is no saved session has no known environment; it is asked,
    // never taken as DEV, so a PROD host still meets the PROD gate.
    if (tunnel.useDirectHost && session.id == tunnel.id) {
        std::optional<EnvironmentID> environment;
        if (m_environment.askDirectTargetEnvironment) {
            environment = co_await m_environment.askDirectTargetEnvironment(label, host);
            if (!self || !startIsCurrent(id, generation))
                co_return;
        }
        // Reached both when the question was dismissed and when there is nobody to ask. The tunnel
        // ends as stopped, not failed, because nothing went wrong with it.
        if (!environment) {
            m_pendingStarts.remove(id);
            setState(id, TunnelLifecycleState::stopped());
            AppLogger::shared().warning(
                QStringLiteral("Tunnel '%1' not started — the environment of %2 was not chosen.").arg(label, host),
                LogSource::tunnels);
            co_return;
        }
        // Changes only this coroutine's copy of the session. It has to come before the host check
        // and the PROD test, which read the environment from it.
        session.environment = *environment;
        session.group = environments.displayName(*environment);
    }
    std::function<QCoro::Task<HostTrustDecision>(HostName, PortNumber, EnvironmentID)> verify =
        m_environment.verifyHostTrust;
    // With no verifier supplied, the host trust manager decides. The lambda holds its own copy of
    // the policy, so it doesn't depend on the manager while it is suspended.
    if (!verify)
        verify = [policy = m_environment.policy](HostName host, PortNumber port, EnvironmentID environment) {
            return HostTrustManager::verifyHostTrust(std::move(host), port, environment, policy);
        };
    const HostTrustDecision trust = co_await verify(route.target.host, route.target.port(), session.environment);
    if (!self || !startIsCurrent(id, generation))
        co_return; // stopped while the question was open: the stop said so
    // Only a rejection ends the start here. The other decisions travel on to launch, where they
    // shape the ssh arguments.
    if (trust == HostTrustDecision::rejected) {
        m_pendingStarts.remove(id);
        setState(id, TunnelLifecycleState::stopped());
        AppLogger::shared().warning(QStringLiteral("Tunnel '%1' cancelled — host not trusted.").arg(label),
                                    LogSource::tunnels);
        co_return;
    }

    if (isReachableFromNetwork(tunnel)) {
        // Consent belongs to the pair of tunnel and bind address: a later start with the same pair
        // isn't asked about again, but a changed address is. Trimming keeps blanks around the
        // address from making a new pair.
        const QPair<QUuid, QString> key{id, tunnel.bindAddress.trimmed()};
        if (!m_exposureConfirmed.contains(key)) {
            bool agreed = false;
            if (m_environment.confirmNetworkExposure) {
                agreed = co_await m_environment.confirmNetworkExposure(label, key.second);
                if (!self || !startIsCurrent(id, generation))
                    co_return;
            }
            // Without a confirmNetworkExposure callback the answer stays false, so such a tunnel
            // is refused and not opened unasked.
            if (!agreed) {
                m_pendingStarts.remove(id);
                setState(id, TunnelLifecycleState::stopped());
                AppLogger::shared().warning(
                    QStringLiteral("Tunnel '%1' not started — it would be reachable from the network on %2.")
                        .arg(label, key.second),
                    LogSource::tunnels);
                co_return;
            }
            m_exposureConfirmed.insert(key);
        }
    }

    // Comes last, so approval is only asked for a start that nothing else has turned down, and
    // after the environment of a direct target is known. Unlike the refusals above, a refusal here
    // also goes to the audit log, as a security entry with the result denied.
    if (session.isProduction()) {
        const bool approved = co_await m_environment.prodGate.approve(QStringLiteral("Start PROD tunnel '%1'").arg(label));
        if (!self || !startIsCurrent(id, generation))
            co_return;
        if (!approved) {
            m_pendingStarts.remove(id);
            setState(id, TunnelLifecycleState::stopped());
            const QString refusal = QStringLiteral("Tunnel '%1' not started — PROD authentication was not approved.").arg(label);
            AppLogger::shared().warning(refusal, LogSource::tunnels);
            AuditLogStore &log = m_environment.audit ? *m_environment.audit : AuditLogStore::shared();
            log.log(AuditCategory::security, QStringLiteral("prod_access_denied"), AuditSeverity::warning,
                    AuditTargetType::tunnel, id, label, session.sidebarGroupName(), std::nullopt, std::nullopt, refusal,
                    {{QStringLiteral("host"), session.host.trimmed()}}, AuditResult::denied);
            co_return;
        }
        AuditLogStore &log = m_environment.audit ? *m_environment.audit : AuditLogStore::shared();
        log.log(AuditCategory::security, QStringLiteral("prod_auth_approved"), AuditSeverity::info,
                AuditTargetType::tunnel, id, label, session.sidebarGroupName(), std::nullopt, std::nullopt,
                QStringLiteral("PROD authentication approved for tunnel '%1'").arg(label), {}, AuditResult::success);
    }

    // From here the child in activeProcesses stands for the tunnel in place of the pending entry.
    m_pendingStarts.remove(id);
    launch(tunnel, session, route, trust);
}

// The common end of a start that never came up, for runStart, launch, retryWithPassword and both
// exit handlers. It leaves the saved running flag alone, since that is only set once a tunnel is
// active.
void TunnelManager::failStart(const QUuid &id, const QString &label, const QString &message)
{
    m_pendingStarts.remove(id);
    setState(id, TunnelLifecycleState::failed(message));
    AppLogger::shared().error(QStringLiteral("Tunnel '%1' failed to start: %2").arg(label, message),
                              LogSource::tunnels);
    audit(QStringLiteral("tunnel.start_failed"), id, label, true,
          QStringLiteral("Tunnel '%1' failed to start: %2").arg(label, message), {});
}

// Expects a route and trust decision that runStart has already settled, and asks nothing itself.
// It is entered again by masterForwardAnswered and by retryWithPassword, both with mayRideMaster
// false: a dead socket would otherwise send the start back to the same master again and again.
void TunnelManager::launch(const TunnelConfig &tunnel, const Session &session, const TunnelRoute &route,
                           HostTrustDecision trust,
                           bool mayRideMaster, const std::optional<QString> &password, bool savedPassword)
{
    const QUuid id = tunnel.id;
    const QString label = tunnel.label;
    const QString knownHosts =
        m_environment.knownHostsPath.isEmpty() ? appKnownHostsPath() : m_environment.knownHostsPath;
    // Decided by whether a password was passed, not by its content. The choice is kept in the
    // launch context, where handleExit reads which login the server refused.
    const TunnelLogin login = password ? TunnelLogin::password : TunnelLogin::keys;
    const QStringList arguments = sshTunnelArguments(route, trust, knownHosts, login);

    // ssh listens on every address "localhost" has, and with one of them free it neither
    // fails nor says so: a local port taken on 127.0.0.1 is refused here.
    if (tunnel.type != TunnelForwardingType::remote && !isReachableFromNetwork(tunnel)
        && !LocalPortAllocator::canBind(portFromText(tunnel.localPort)) && !reclaimPort(tunnel)) {
        failStart(id, label, QStringLiteral("Local port %1 is already in use.").arg(tunnel.localPort));
        return;
    }

    // An open terminal to the host has logged in already, also where only a password would do.
    // Only a master this run made: one an earlier run left is no terminal of the user's.
    const QString socket = sshControlSocketPath(session.host, session.port, session.username);
    // A password means that a login by keys was just refused, so that attempt makes its own
    // connection.
    if (mayRideMaster && !password && QFileInfo::exists(socket)
        && SSHControlMasters::shared().sockets().contains(socket)) {
        launchOverMaster(tunnel, session, route, trust, socket);
        return;
    }

    const QString tag = tagOf(label);
    const AskpassSetup askpass = AskpassSetup::make(password.value_or(QString()), tag);
    ProcessSpec spec;
    spec.program = m_environment.sshProgram;
    spec.arguments = arguments;
    spec.environment = askpass.processEnvironment();
    spec.output = ProcessOutput::separate; // ssh -N writes nothing on standard output
    spec.keepOutput = false;
    spec.killGrace = m_environment.killGrace;
    auto *child = new ProcessRunner(spec, this);
    askpass.cleanupWhenFinished(*child, tag);
    // These records are keyed by child, not by tunnel. A stopped child may still be ending while
    // the tunnel's next one runs, and each needs its own error text, config and context.
    // handleExit takes them out again.
    m_errors.insert(child, {});
    m_launched.insert(child, tunnel);
    // The last field tells a saved password from a typed one: a refused saved password leads to a
    // question, a refused typed one ends the start.
    m_contexts.insert(child, LaunchContext{session, route, trust, login, savedPassword && password.has_value()});
    connect(child, &ProcessRunner::standardErrorReady, this,
            [this, child, label](const QByteArray &chunk) { readErrors(child, label, chunk); });
    const QPointer<ProcessRunner> guard(child);
    connect(child, &ProcessRunner::finished, this,
            [this, id, label, child](const ProcessResult &result) { handleExit(id, label, child, result); });

    const QString target = tunnel.destinationAddress.isEmpty()
        ? tunnel.targetSessionName
        : tunnel.destinationAddress + QLatin1Char(':') + tunnel.destinationPort;
    AppLogger::shared().activity(
        QStringLiteral("Starting tunnel '%1': :%2 → %3 via %4").arg(label, tunnel.localPort, target, session.name),
        LogSource::tunnels);

    // A child stopped before this one may end after it started: its stop mark is not this one's.
    userStoppedTunnels.remove(id);
    // Entered before start(), which may report a failure before it returns: handleExit ignores a
    // child that isn't the current one, and the failure would go unreported.
    activeProcesses.insert(id, child);
    child->start();
    if (!guard || !child->isRunning())
        return; // it failed to start: handleExit has said so
    if (tunnel.type == TunnelForwardingType::remote)
        becomeActive(id, child); // the listening side is the server's; ssh ends the child when it fails
    else
        watchForListening(id, child, portFromText(tunnel.localPort));
}

// Called by launch only after the port could not be bound, because it ends processes. It gives
// true only if something was ended and the port can be bound now; a port held by anything else
// stays taken and launch fails the start.
bool TunnelManager::reclaimPort(const TunnelConfig &tunnel)
{
    const int port = portFromText(tunnel.localPort);
    // The control sockets this run still uses are collected and handed over, so that their holders
    // can be told from leftovers.
    QStringList live = SSHControlMasters::shared().sockets();
    for (const MasterForward &forward : std::as_const(m_masterForwards))
        live << forward.socket;
    const QList<qint64> ended = endOrphanedForwardHolders({port}, live);
    for (qint64 pid : ended)
        AppLogger::shared().warning(
            QStringLiteral("Tunnel '%1': ended ssh process %2, left behind by an earlier run, which held local port %3.")
                .arg(tunnel.label, QString::number(pid), QString::number(port)),
            LogSource::tunnels);
    return !ended.isEmpty() && LocalPortAllocator::canBind(port);
}

// Asks again and again until the child listens on the port, and only then calls becomeActive.
// There is no time limit here: the watch goes on for as long as the child runs and is the tunnel's
// current one.
void TunnelManager::watchForListening(const QUuid &id, ProcessRunner *child, int port)
{
    // Reading the kernel's socket tables takes from under a millisecond to over a hundred,
    // as many connections as the machine holds, so each look runs on a worker, and the next
    // one is asked for only when it has answered.
    auto *poll = new QTimer(child);
    poll->setSingleShot(true);
    poll->setInterval(m_environment.listenPoll);
    // The second test matters after a stop and a quick restart, when the old child may still run
    // but the id already belongs to a new one. It is made again when a look answers, as things may
    // have changed while the worker read.
    const auto stillLaunching = [this, id, child] {
        return child->isRunning() && activeProcesses.value(id) == child;
    };
    connect(poll, &QTimer::timeout, this, [this, id, child, poll, port, stillLaunching] {
        if (!stillLaunching()) {
            poll->deleteLater();
            return;
        }
        auto *look = new QFutureWatcher<bool>(poll);
        connect(look, &QFutureWatcherBase::finished, this, [this, id, child, poll, look, stillLaunching] {
            look->deleteLater();
            if (!stillLaunching()) {
                poll->deleteLater();
            } else if (look->result()) {
                poll->deleteLater();
                becomeActive(id, child);
            } else {
                poll->start();
            }
        });
        // The process id is read here, before the worker runs, so the worker touches no QObject.
        // Asking for this process's own ports keeps another program listening on the same number
        // from passing for the tunnel.
        look->setFuture(QtConcurrent::run(backgroundPool(), [pid = child->processId(), port] {
            return listeningPorts(pid).contains(port);
        }));
    });
    poll->start();
}

void TunnelManager::becomeActive(const QUuid &id, ProcessRunner *child)
{
    if (activeProcesses.value(id) != child)
        return;
    // handleExit uses this mark to tell a tunnel that was lost from a start that never came up.
    m_listening.insert(child);
    // The config is the one the child was launched with, even if the saved tunnel has been edited
    // since.
    announceActive(id, m_launched.value(child));
}

// Shared by children that listen and by forwards on a master. The latter have no child of their
// own by then, so the config is passed in.
void TunnelManager::announceActive(const QUuid &id, const TunnelConfig &tunnel)
{
    const QString label = tunnel.label;
    setState(id, TunnelLifecycleState::active());
    setRunningFlag(id, true);
    AppLogger::shared().activity(QStringLiteral("Tunnel '%1' is running.").arg(label), LogSource::tunnels);
    audit(QStringLiteral("tunnel.started"), id, label, false, QStringLiteral("Tunnel '%1' is running").arg(label),
          {{QStringLiteral("localPort"), tunnel.localPort}});
}

// The child started here is only a request to the master and ends once that has answered, so its
// exit means "taken" or "refused", not the end of the tunnel. That is why it reports to
// masterForwardAnswered and not to handleExit, and has no entries in the per-child records.
void TunnelManager::launchOverMaster(const TunnelConfig &tunnel, const Session &session, const TunnelRoute &route,
                                     HostTrustDecision trust, const QString &socket)
{
    ProcessSpec spec;
    spec.program = m_environment.sshProgram;
    spec.arguments = sshMasterForwardArguments(route, socket, MasterForwardRequest::forward);
    spec.output = ProcessOutput::separate;
    spec.timeout = std::chrono::seconds(30);
    spec.killGrace = m_environment.killGrace;
    auto *child = new ProcessRunner(spec, this);
    userStoppedTunnels.remove(tunnel.id);
    // Lets stopFor cancel the request while the master hasn't answered yet.
    activeProcesses.insert(tunnel.id, child);
    // Everything is captured by copy, because the references passed in are gone when the answer
    // comes and a fallback to launch needs them all.
    connect(child, &ProcessRunner::finished, this,
            [this, tunnel, session, route, trust, socket, child](const ProcessResult &result) {
                masterForwardAnswered(tunnel, session, route, trust, socket, child, result);
            });
    const QString target = tunnel.destinationAddress.isEmpty()
        ? tunnel.targetSessionName
        : tunnel.destinationAddress + QLatin1Char(':') + tunnel.destinationPort;
    AppLogger::shared().activity(
        QStringLiteral("Starting tunnel '%1': :%2 → %3 via %4 (over the open terminal's connection)")
            .arg(tunnel.label, tunnel.localPort, target, session.name),
        LogSource::tunnels);
    child->start();
}

void TunnelManager::masterForwardAnswered(const TunnelConfig &tunnel, const Session &session,
                                          const TunnelRoute &route, HostTrustDecision trust, const QString &socket, ProcessRunner *child,
                                          const ProcessResult &result)
{
    child->deleteLater();
    const QUuid id = tunnel.id;
    if (activeProcesses.value(id) != child)
        return;
    activeProcesses.remove(id);
    // The stop mark is removed first, whatever the exit was, so it can't be left over for the
    // tunnel's next child.
    const bool stoppedMeanwhile = userStoppedTunnels.remove(id) > 0 || result.exit == ProcessExit::cancelled;
    if (stoppedMeanwhile || !lifecycleStates.contains(id)) {
        if (result.succeeded()) { // the master took it: give it back
            // cancelMasterForward works from the map, so the forward is entered just to be taken
            // back. It has neither watch nor guard yet.
            m_masterForwards.insert(id, MasterForward{tunnel, session, route, socket, nullptr, {}});
            cancelMasterForward(id);
        }
        return;
    }
    const QString errorText = QString::fromUtf8(result.standardError);
    for (const QString &line : withoutSshDebugLines(errorText).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        AppLogger::shared().info(QStringLiteral("[%1] %2").arg(tunnel.label, line.trimmed()), LogSource::tunnels);
    if (!result.succeeded()) {
        // A master that can't be reached says nothing about the host, so the tunnel tries a
        // connection of its own. A request that timed out did not get that answer and counts as a
        // failed start.
        if (result.exit != ProcessExit::timedOut && masterUnreachable(errorText)) {
            launch(tunnel, session, route, trust, false); // a socket left behind by a master that ended
            return;
        }
        // 255 is what ssh itself returns for its own errors; it stands in when the child left no
        // exit code, as after the 30 second timeout.
        const int status = result.exit == ProcessExit::exited ? result.exitCode : 255;
        failStart(id, tunnel.label,
                  forwardFailureReason(errorText, tunnel)
                      .value_or(classifyConnectivityFailure(errorText, status, tunnel.label).message));
        return;
    }

    // No child's exit tells when this tunnel ends, so the master's socket file is looked for once
    // a second and its disappearance is taken as the end.
    auto *watch = new QTimer(this);
    watch->setInterval(1000);
    ProcessSpec guarding;
    guarding.program = QStringLiteral("/bin/sh");
    guarding.arguments = masterForwardGuardArguments(m_environment.sshProgram, route, socket);
    guarding.input = QByteArray();
    guarding.holdInputOpen = true;
    guarding.keepOutput = false;
    guarding.killGrace = std::chrono::milliseconds(200);
    // The guard runs beside the forward, with its input held open. Both the watch below and
    // cancelMasterForward cancel it when the forward's entry goes.
    auto *guard = new ProcessRunner(guarding, this);
    connect(guard, &ProcessRunner::finished, guard, &QObject::deleteLater);
    guard->start();
    m_masterForwards.insert(id, MasterForward{tunnel, session, route, socket, watch, guard});
    connect(watch, &QTimer::timeout, this, [this, id, socket] {
        // The second test covers a forward that was given back between two ticks: its entry is
        // gone, and a stop must not be reported as a failure.
        if (QFileInfo::exists(socket) || !m_masterForwards.contains(id))
            return;
        // The master went with its forwards; nothing holds the port any more.
        MasterForward gone = m_masterForwards.take(id);
        gone.watch->deleteLater();
        if (gone.guard)
            gone.guard->cancel();
        setRunningFlag(id, false);
        const QString message = QStringLiteral("The terminal connection this tunnel used has closed.");
        // Failed and not stopped, because the tunnel ended without being asked to.
        setState(id, TunnelLifecycleState::failed(message));
        AppLogger::shared().warning(QStringLiteral("Tunnel '%1' exited: %2").arg(gone.tunnel.label, message),
                                    LogSource::tunnels);
        audit(QStringLiteral("tunnel.failed"), id, gone.tunnel.label, true,
              QStringLiteral("Tunnel '%1' exited unexpectedly: %2").arg(gone.tunnel.label, message), {});
    });
    watch->start();
    announceActive(id, tunnel);
}

// Takes the entry out first, so the watch can't report the same forward as lost. Used by stopFor,
// forget and masterForwardAnswered; the tunnel's state is left to them.
void TunnelManager::cancelMasterForward(const QUuid &id)
{
    const MasterForward forward = m_masterForwards.take(id);
    if (forward.watch)
        forward.watch->deleteLater();
    if (forward.guard)
        forward.guard->cancel(); // the request below gives the forward back
    // An unknown id yields an empty entry without a route, and then there is nothing to give back.
    if (!forward.route)
        return;
    ProcessSpec spec;
    spec.program = m_environment.sshProgram;
    spec.arguments = sshMasterForwardArguments(*forward.route, forward.socket, MasterForwardRequest::cancel);
    spec.output = ProcessOutput::separate;
    spec.timeout = std::chrono::seconds(30);
    // This request is in no map: a stop or a new start of the tunnel doesn't touch it, and a
    // failure is only logged.
    auto *child = new ProcessRunner(spec, this);
    const QString label = forward.tunnel.label;
    connect(child, &ProcessRunner::finished, this, [child, label](const ProcessResult &result) {
        child->deleteLater();
        if (!result.succeeded())
            AppLogger::shared().warning(
                QStringLiteral("[%1] cancelling the forward on the terminal's connection: %2")
                    .arg(label, QString::fromUtf8(result.standardError).trimmed()),
                LogSource::tunnels);
    });
    child->start();
}

// Carries on a start whose last login was refused, under a new generation set by handleExit. The
// saved password is tried first if trySaved allows; when there is none, or it is empty or
// unreadable, the user is asked. The refusal text comes along so that it can be the failure
// message if nobody can be asked.
QCoro::Task<> TunnelManager::retryWithPassword(TunnelConfig tunnel, Session session, TunnelRoute route,
                                               HostTrustDecision trust,
                                               quint64 generation, bool trySaved, QString refusal)
{
    const QPointer<TunnelManager> self(this);
    const QUuid id = tunnel.id;
    const bool keysOnly = m_environment.policy ? m_environment.policy->forceKeyOnlyAuthentication()
                                               : SecurityPolicy::forceKeyOnlyAuthenticationByDefault;
    // All of these are needed: a secret reference in the session, a vault, and a policy that
    // doesn't force keys. If one is lacking, the saved password is passed over.
    if (trySaved && session.secretRef && m_environment.vault && !keysOnly) {
        const VaultContext vault = m_environment.vault();
        const std::optional<VaultResult<VaultSecretValue>> saved = co_await VaultClient::resolvePassword(session, vault);
        if (!self || !startIsCurrent(id, generation))
            co_return;
        // The answer has three forms: nothing saved, an error, or a value. An empty value is
        // treated like nothing saved; an error is logged below before the question is put.
        if (saved && saved->has_value() && !(*saved)->value.isEmpty()) {
            m_pendingStarts.remove(id);
            AppLogger::shared().info(
                QStringLiteral("Tunnel '%1': logging in with the session's saved password.").arg(tunnel.label),
                LogSource::tunnels);
            // The last argument marks the password as the saved one, so that handleExit asks for
            // another if the server refuses it.
            launch(tunnel, session, route, trust, false, (*saved)->value, true);
            co_return;
        }
        if (saved && !saved->has_value())
            AppLogger::shared().warning(QStringLiteral("Tunnel '%1': the saved password could not be read: %2")
                                            .arg(tunnel.label, saved->error().description()),
                                        LogSource::tunnels);
    }
    if (!m_environment.askPassword) {
        m_pendingStarts.remove(id);
        failStart(id, tunnel.label, refusal);
        co_return;
    }
    const QString destination = route.target.destination() + QLatin1Char(':') + route.target.port().text();
    const std::optional<QString> password = co_await m_environment.askPassword(tunnel.label, destination);
    if (!self || !startIsCurrent(id, generation))
        co_return; // stopped while the question was open
    m_pendingStarts.remove(id);
    // Closing the question is the user's choice, so the tunnel ends as stopped and no failure is
    // audited.
    if (!password) {
        setState(id, TunnelLifecycleState::stopped());
        AppLogger::shared().warning(QStringLiteral("Tunnel '%1' not started — no password was given.").arg(tunnel.label),
                                    LogSource::tunnels);
        co_return;
    }
    launch(tunnel, session, route, trust, false, *password);
}

void TunnelManager::readErrors(ProcessRunner *child, const QString &label, const QByteArray &chunk)
{
    const auto lines = tunnelErrorLines(chunk);
    if (!lines)
        return; // not UTF-8: neither kept nor shown
    // The lookup comes first because operator[] would create an entry for a child whose records
    // handleExit has already taken. The raw chunk is kept, debug lines included; only the console
    // lines are filtered.
    if (m_errors.contains(child)) {
        QByteArray &buffer = m_errors[child];
        buffer.append(chunk);
        // Keeps the newest 64 KiB, as the cause of an exit stands near the end: a full buffer of
        // 65536 bytes that receives 100 more loses its first 100.
        if (buffer.size() > errorTail)
            buffer.remove(0, buffer.size() - errorTail);
    }
    for (const TunnelErrorLine &line : *lines) {
        const QString entry = QStringLiteral("[%1] %2").arg(label, line.text);
        if (line.isError)
            AppLogger::shared().error(entry, LogSource::tunnels);
        else
            AppLogger::shared().info(entry, LogSource::tunnels);
    }
}

// Clears the records of whichever child ended, and only then asks whether it was the tunnel's
// current one. What follows runs from the plainest case to the least: never started, stopped,
// refused login, failed start, lost tunnel.
void TunnelManager::handleExit(const QUuid &id, const QString &label, ProcessRunner *child, const ProcessResult &result)
{
    const QString errorText = QString::fromUtf8(m_errors.take(child));
    const TunnelConfig launched = m_launched.take(child);
    const LaunchContext context = m_contexts.take(child);
    const bool wasListening = m_listening.remove(child);
    child->deleteLater();
    if (activeProcesses.value(id) != child)
        return; // an older child of the tunnel, or one already forgotten
    activeProcesses.remove(id);
    // A child that never started was never marked running: the saved flag stays as it was.
    if (result.exit != ProcessExit::failedToStart)
        setRunningFlag(id, false);
    // The mark is removed before the other test, so it is used up by this exit even when the child
    // was cancelled.
    const bool stoppedByUser = userStoppedTunnels.remove(id) || result.exit == ProcessExit::cancelled;
    // A tunnel that has been forgotten gets no new state, which would bring it back into the list.
    if (!lifecycleStates.contains(id))
        return;

    if (result.exit == ProcessExit::failedToStart) {
        // ssh never ran, so it wrote no error output; the reason comes from the process result,
        // with -1 for the missing exit code.
        failStart(id, label, classifyConnectivityFailure(result.errorText, -1, label).message);
        return;
    }
    const int status = result.exit == ProcessExit::exited ? result.exitCode : 255;
    // An exit code of 0 counts as a clean end even when nobody asked for the stop.
    if (stoppedByUser || status == 0) {
        setState(id, TunnelLifecycleState::stopped());
        AppLogger::shared().activity(QStringLiteral("Tunnel '%1' stopped cleanly.").arg(label), LogSource::tunnels);
        // After a stop this is the child's end, recorded beside the stop itself.
        audit(QStringLiteral("tunnel.stopped"), id, label, false, QStringLiteral("Tunnel '%1' stopped").arg(label), {});
        return;
    }

    const auto classified = classifyConnectivityFailure(errorText, status, label);
    // Together these limit the retries. Refused keys lead to the saved password if the session has
    // one, a refused saved password leads to the question, and a refused typed password matches
    // neither and ends the start. Each login is thus tried at most once per start.
    const bool keysRefused = context.login == TunnelLogin::keys;
    const bool savedRefused = context.login == TunnelLogin::password && context.savedPassword;
    const bool mayTrySaved = keysRefused && context.session.secretRef.has_value();
    if (!wasListening && context.route && (keysRefused || savedRefused) && (m_environment.askPassword || mayTrySaved)
        && refusedKeysButTakesPasswords(errorText)) {
        // Still starting: the same start goes on with the saved password, else with the one
        // given when asked.
        const quint64 generation = m_nextGeneration++;
        // The first pending entry was removed before launch, so the retry needs its own. The state
        // stays at starting, and a stop made while the question is open removes this entry and
        // ends the retry.
        m_pendingStarts.insert(id, generation);
        AppLogger::shared().info(
            savedRefused ? QStringLiteral("Tunnel '%1': the server refused the saved password — asking for the password.").arg(label)
            : mayTrySaved ? QStringLiteral("Tunnel '%1': the server refused every key — trying the saved password.").arg(label)
                          : QStringLiteral("Tunnel '%1': the server refused every key — asking for the password.").arg(label),
            LogSource::tunnels);
        QCoro::connect(retryWithPassword(launched, context.session, *context.route, context.trust, generation,
                                         mayTrySaved,
                                         forwardFailureReason(errorText, launched).value_or(classified.message)),
                       this, [] {});
        return;
    }
    if (!wasListening) {
        // It never came up: the start failed (a forward ssh could not set up among the causes).
        failStart(id, label, forwardFailureReason(errorText, launched).value_or(classified.message));
        return;
    }
    setState(id, TunnelLifecycleState::failed(classified.message));
    const QString line = QStringLiteral("Tunnel '%1' exited (%2): %3").arg(label, QString::number(status), classified.message);
    // A lost network is logged as a warning, other causes as errors. The state and the audit entry
    // are a failure in both cases.
    if (isNetworkLevel(classified.cause))
        AppLogger::shared().warning(line, LogSource::tunnels);
    else
        AppLogger::shared().error(line, LogSource::tunnels);
    AppLogger::shared().info(classified.detail, LogSource::tunnels);
    audit(QStringLiteral("tunnel.failed"), id, label, true,
          QStringLiteral("Tunnel '%1' exited unexpectedly: %2").arg(label, classified.message), {}, classified.detail);
}

void TunnelManager::stop(const QUuid &tunnelId, bool markConfigStopped)
{
    stopFor(tunnelId, markConfigStopped, StopCause::user);
}

// A tunnel may be waiting on a question, running as a child or riding a master, and each form is
// ended in its own way. A waiting start needs no more than the removal of its pending entry: its
// coroutine ends when it resumes.
void TunnelManager::stopFor(const QUuid &tunnelId, bool markConfigStopped, StopCause cause)
{
    const QString label = labelOf(tunnelId);
    const bool pending = m_pendingStarts.remove(tunnelId) > 0;
    const QPointer<ProcessRunner> child = activeProcesses.value(tunnelId);
    const bool overMaster = m_masterForwards.contains(tunnelId);
    if (overMaster) {
        cancelMasterForward(tunnelId);
        setRunningFlag(tunnelId, false);
    }
    if (child && child->isRunning()) {
        // Set only for a running child, whose exit will use the mark up. A mark left without one
        // would make the next child's failure look like a stop, so the other branch clears it.
        userStoppedTunnels.insert(tunnelId);
        child->cancel(); // SIGTERM to its group, SIGKILL after the grace
    } else {
        userStoppedTunnels.remove(tunnelId);
    }
    // Shown at once, without waiting for the child, which may take until the end of its grace to
    // go.
    setState(tunnelId, TunnelLifecycleState::stopped());
    if (markConfigStopped)
        setRunningFlag(tunnelId, false);
    // Stopping a tunnel that wasn't under way leaves no log or audit entry.
    if (child || pending || overMaster) {
        AppLogger::shared().activity(QStringLiteral("Stopped tunnel '%1'.").arg(label), LogSource::tunnels);
        audit(QStringLiteral("tunnel.stopped"), tunnelId, label, false,
              cause == StopCause::programQuit ? QStringLiteral("Tunnel '%1' stopped as the program quit").arg(label)
                                              : QStringLiteral("Tunnel '%1' stopped by user").arg(label),
              {});
    }
}

void TunnelManager::stopAll(StopCause cause)
{
    // The ids are copied out first because each stop writes to lifecycleStates, which must not
    // change while it is being walked.
    const QList<QUuid> ids = lifecycleStates.keys();
    for (const QUuid &id : ids) {
        if (!state(id).isRunning())
            continue;
        if (cause == StopCause::user)
            stop(id, true);
        else
            stopFor(id, true, cause);
    }
}

// Drops what is kept under the id. Ending a running child is the work of stop; one still on its
// way out is no longer current after this, so handleExit clears its records and reports nothing.
void TunnelManager::forget(const QUuid &tunnelId)
{
    if (m_masterForwards.contains(tunnelId))
        cancelMasterForward(tunnelId);
    m_pendingStarts.remove(tunnelId);
    userStoppedTunnels.remove(tunnelId);
    activeProcesses.remove(tunnelId);
    if (lifecycleStates.remove(tunnelId) > 0)
        emit lifecycleStatesChanged();
}

// The state is read at the time of the call, so the result has to be built anew after
// lifecycleStatesChanged.
UnifiedTunnel TunnelManager::unifiedTunnel(const TunnelConfig &tunnel) const
{
    return UnifiedTunnel{tunnel.id,
                         tunnel.label,
                         portFromText(tunnel.localPort),
                         tunnel.bindAddress,
                         state(tunnel.id),
                         std::nullopt,
                         SshTunnelMetadata{tunnel.targetSessionId, tunnel.targetSessionName, tunnel.type,
                                           tunnel.ownerKind}};
}

} // namespace obre

#include "moc_TunnelManager.cpp"
