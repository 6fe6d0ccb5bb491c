/*
 * Runs one kubectl port-forward process per started forward and keeps the forward's state in step
 * with it. start checks the forward and its surroundings, then launches at once or, for a
 * production cluster, after an approval. launch connects the process to the output, error and exit
 * handlers; the forward becomes active when kubectl prints the address it listens on. stop moves
 * the process from m_running to m_stopping, so a new start can overlap the old one's exit. The
 * forwards themselves live in the store, and the states, processes and pending approvals here, by
 * forward or by process.
 */
#include "kubernetes/workspace/KubernetesPortForwardManager.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubectlPortForward.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "platform/ProcessRunner.h"
#include "platform/LocalPortAllocator.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace obre {

namespace {

// How many of kubectl's latest error lines are kept to explain a failure.
constexpr qsizetype keptErrorLines = 8;

} // namespace

QString PortForwardStartError::description() const
{
    switch (kind) {
    case Kind::noSnapshot:
        return QStringLiteral("This cluster has no saved kubeconfig snapshot. Import its kubeconfig again to start "
                              "port forwards.");
    case Kind::noKubectl:
        return QStringLiteral("kubectl not found \u2014 install it with your package manager or from "
                              "https://kubernetes.io/docs/tasks/tools/");
    case Kind::badArgument:
        return QStringLiteral("The forward's target or context cannot be passed to kubectl.");
    case Kind::unknownForward:
        return QStringLiteral("The port forward no longer exists.");
    case Kind::portInUse:
        return QStringLiteral("Port %1 not available").arg(port);
    }
    return {};
}

KubernetesPortForwardManager::Environment KubernetesPortForwardManager::programEnvironment()
{
    Environment environment;
    // Looked up at every start, so a snapshot written or deleted in the meantime counts.
    environment.snapshotPath = [](const QUuid &clusterId) -> std::optional<QString> {
        const QString path = KubeconfigSnapshot::filePath(clusterId);
        return QFileInfo::exists(path) ? std::optional<QString>(path) : std::nullopt;
    };
    environment.kubectl = [] { return K8sDebugLog::kubectlPath(); };
    return environment;
}

KubernetesPortForwardManager::KubernetesPortForwardManager(KubernetesStore &store, Environment environment,
                                                           QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_environment(std::move(environment))
{
    // Changes to the stored forwards reach listeners through this connection, which is why add
    // does not emit changed itself.
    connect(&store, &KubernetesStore::portForwardsChanged, this, &KubernetesPortForwardManager::changed);
}

// The handlers use the maps and states, which are destroyed before the base class deletes the
// child runners. Disconnecting here keeps a late exit from reaching them.
KubernetesPortForwardManager::~KubernetesPortForwardManager()
{
    // The runners are children: deleting them ends each kubectl's group.
    for (const Running &running : std::as_const(m_running))
        running.child->disconnect(this);
    for (const Running &running : std::as_const(m_stopping))
        running.child->disconnect(this);
}

// Returns a copy. An empty result means the forward is no longer stored, which the output and exit
// handlers check before writing a forward back.
std::optional<kube::KubernetesPortForward> KubernetesPortForwardManager::find(const QUuid &forwardId) const
{
    for (const kube::KubernetesPortForward &forward : m_store.portForwards())
        if (forward.id == forwardId)
            return forward;
    return std::nullopt;
}

QList<kube::KubernetesPortForward> KubernetesPortForwardManager::forwards(const QUuid &clusterId) const
{
    QList<kube::KubernetesPortForward> result;
    for (const kube::KubernetesPortForward &forward : m_store.portForwards())
        if (forward.clusterId == clusterId)
            result.append(forward);
    return result;
}

std::expected<kube::KubernetesPortForward, PortForwardFormError>
KubernetesPortForwardManager::add(const KubernetesClusterRecord &cluster, const PortForwardForm &form)
{
    // A form that fails validation returns its error before anything is stored or audited.
    const auto fields = validatePortForwardForm(form);
    if (!fields)
        return std::unexpected(fields.error());
    // The forward names the kubeconfig context it was made for.
    const auto forward =
        kube::KubernetesPortForward::make(cluster.id, cluster.contextName, fields->namespaceName, fields->targetKind,
                                          fields->targetName, fields->localPort.value(), fields->remotePort.value(),
                                          fields->label);
    m_store.upsertPortForward(forward); // tells `changed`; a failed write is the store's to report
    audit(QStringLiteral("tunnel.created"), forward.id, forward.summaryText(), false,
          QStringLiteral("Added port forward '%1' :%2 → %3:%4")
              .arg(forward.label, QString::number(forward.localPort), forward.targetName,
                   QString::number(forward.remotePort)),
          {{QStringLiteral("cluster"), forward.clusterName},
           {QStringLiteral("namespace"), forward.namespaceName},
           {QStringLiteral("target"), forward.targetName}});
    return forward;
}

// The order matters: stop cancels kubectl while its entry is still known, and forget cuts the exit
// handler before the stored forward goes. An unknown id passes through both without being audited
// as deleted.
void KubernetesPortForwardManager::remove(const QUuid &forwardId)
{
    stop(forwardId);
    forget(forwardId);
    if (const auto forward = find(forwardId)) {
        m_store.removePortForward(forwardId);
        audit(QStringLiteral("tunnel.deleted"), forwardId, forward->summaryText(), false,
              QStringLiteral("Deleted port forward '%1'").arg(forward->label),
              {{QStringLiteral("cluster"), forward->clusterName}});
    }
}

qsizetype KubernetesPortForwardManager::runningCount() const
{
    // Counts states rather than processes, so the result follows what the lifecycle state calls
    // running.
    return std::count_if(m_states.cbegin(), m_states.cend(), [](const TunnelLifecycleState &s) { return s.isRunning(); });
}

// Empty both when nothing runs and while kubectl has not yet reported its port.
std::optional<int> KubernetesPortForwardManager::listeningPort(const QUuid &forwardId) const
{
    const auto it = m_running.constFind(forwardId);
    return it == m_running.cend() ? std::nullopt : it->listeningPort;
}

void KubernetesPortForwardManager::setState(const QUuid &id, const TunnelLifecycleState &state)
{
    // An equal state is dropped, so repeated calls do not emit changed again; the first state of a
    // forward does emit.
    const auto it = m_states.constFind(id);
    if (it != m_states.cend() && *it == state)
        return;
    m_states.insert(id, state);
    emit changed();
}

// The reason becomes part of the state shown for the forward, while the line goes to the log and
// may be worded differently.
void KubernetesPortForwardManager::fail(const QUuid &id, const QString &reason, const QString &line)
{
    setState(id, TunnelLifecycleState::failed(reason));
    AppLogger::shared().warning(line, LogSource::kubernetes);
}

void KubernetesPortForwardManager::audit(const QString &action, const QUuid &id, const QString &targetName,
                                         bool failure, const QString &message, QMap<QString, QString> details)
{
    AuditLogStore &log = m_environment.audit ? *m_environment.audit : AuditLogStore::shared();
    // Set after the caller's details, so it replaces a "source" entry they might carry.
    details.insert(QStringLiteral("source"), QStringLiteral("kubernetes"));
    log.log(AuditCategory::tunnel, action, failure ? AuditSeverity::warning : AuditSeverity::info,
            AuditTargetType::tunnel, id, targetName, std::nullopt, std::nullopt, std::nullopt, message, details,
            failure ? AuditResult::failure : AuditResult::success);
}

// Success means that the start was accepted, not that the forward listens: approval, launch and
// kubectl's own binding come later and report through the state. A refusal sets the failed state
// as well as returning the error, except for an unknown forward, which gets no state.
std::expected<void, PortForwardStartError> KubernetesPortForwardManager::start(const QUuid &forwardId,
                                                                               const QString &contextName)
{
    using K = PortForwardStartError::Kind;
    const auto forward = find(forwardId);
    if (!forward)
        return std::unexpected(PortForwardStartError{K::unknownForward});
    // A second start is answered with success and leaves the existing process alone.
    if (isRunning(forwardId)) {
        AppLogger::shared().warning(
            QStringLiteral("Port forward '%1' is already running — ignoring duplicate start.").arg(forward->label),
            LogSource::kubernetes);
        return {};
    }
    const auto refuse = [&](PortForwardStartError error) -> std::expected<void, PortForwardStartError> {
        // A missing kubectl is the machine's fault, not the forward's: its reason stands alone.
        QString line;
        switch (error.kind) {
        case K::noKubectl: line = error.description(); break;
        case K::portInUse: line = error.description() + QStringLiteral(" for forward '%1'").arg(forward->label); break;
        default: line = QStringLiteral("Port forward '%1' not started: %2").arg(forward->label, error.description());
        }
        fail(forwardId, error.description(), line);
        return std::unexpected(error);
    };
    // An environment without this function counts as having no snapshot; the kubectl lookup below
    // is treated the same way.
    const auto snapshot = m_environment.snapshotPath ? m_environment.snapshotPath(forward->clusterId) : std::nullopt;
    if (!snapshot)
        return refuse({K::noSnapshot});
    auto checked = KubectlPortForward::of(*forward, contextName);
    if (!checked)
        return refuse({K::badArgument});
    const std::optional<int> local = resolveLocalPort(checked->local.value());
    if (!local)
        return refuse({K::portInUse, checked->local.value()});
    // The substitute port goes into kubectl's arguments alone. The stored forward keeps the port
    // it was made with, so the next start tries that one first.
    checked->local = PortNumber::of(*local).value();
    const auto kubectl = m_environment.kubectl ? m_environment.kubectl() : std::nullopt;
    if (!kubectl)
        return refuse({K::noKubectl});

    const QStringList arguments = checked->arguments(*snapshot);
    // Set before the approval is asked for, so a forward waiting at the gate already shows as
    // starting.
    setState(forwardId, TunnelLifecycleState::starting());
    const auto cluster = m_store.cluster(forward->clusterId);
    if (cluster && cluster->environmentId == EnvironmentID::prod) {
        // Identifies this attempt. If start takes 5, stop removes it and a new start takes 6, a
        // late answer to 5 finds 6 and does nothing.
        const quint64 generation = m_nextGeneration++;
        m_pendingStarts.insert(forwardId, generation);
        QCoro::connect(passProdGate(*forward, arguments, *kubectl, generation), this, [] {});
        return {};
    }
    launch(*forward, arguments, *kubectl);
    return {};
}

// Returns the wanted port if it is free, else the first free one of the fallback range, both ends
// included, else nothing. With 8080 held and a range from 9000 whose first port is also held, the
// result is 9001. A wanted port outside 1 to 65535 goes straight to the range.
std::optional<int> KubernetesPortForwardManager::resolveLocalPort(int wanted) const
{
    // kubectl listens on 127.0.0.1 (and ::1): a port held on the loopback or on every
    // address would have it fail, so both are tried.
    const auto free = [](int port) {
        return LocalPortAllocator::canBind(port, QStringLiteral("0.0.0.0"))
            && LocalPortAllocator::canBind(port, QStringLiteral("127.0.0.1"));
    };
    if (wanted > 0 && wanted <= 65535 && free(wanted))
        return wanted;
    for (int port = m_environment.fallbackFirstPort; port <= m_environment.fallbackLastPort; ++port)
        if (free(port))
            return port;
    return std::nullopt;
}

// The parameters are taken by value because the coroutine outlives start's local variables while
// it waits for the approval.
QCoro::Task<> KubernetesPortForwardManager::passProdGate(kube::KubernetesPortForward forward, QStringList arguments,
                                                         QString kubectl, quint64 generation)
{
    // The manager may be deleted during the wait, so this pointer is tested before any member is
    // touched.
    const QPointer<KubernetesPortForwardManager> self(this);
    const bool approved =
        co_await m_environment.prodGate.approve(QStringLiteral("Start PROD port forward '%1'").arg(forward.label));
    if (!self || m_pendingStarts.value(forward.id) != generation)
        co_return; // stopped meanwhile
    // Removed before the answer is looked at, so neither outcome leaves a pending start behind.
    m_pendingStarts.remove(forward.id);
    if (!approved) {
        // A declined approval ends as stopped, not failed.
        setState(forward.id, TunnelLifecycleState::stopped());
        AppLogger::shared().warning(
            QStringLiteral("Port forward '%1' not started — PROD authentication was not approved.").arg(forward.label),
            LogSource::kubernetes);
        co_return;
    }
    launch(forward, arguments, kubectl);
}

void KubernetesPortForwardManager::launch(const kube::KubernetesPortForward &forward, const QStringList &arguments,
                                          const QString &kubectl)
{
    ProcessSpec spec;
    spec.program = kubectl;
    spec.arguments = arguments;
    // The two streams are read for different things: standard output for the listening port,
    // standard error for the reason of a failure.
    spec.output = ProcessOutput::separate;
    spec.keepOutput = false; // every line is read as it comes, nothing accumulates
    spec.killGrace = m_environment.killGrace;
    auto *child = new ProcessRunner(spec, this);
    Running running;
    running.child = child;
    running.forward = forward;
    // Marks the copy kept with the process. The store receives it once kubectl reports that it
    // listens.
    running.forward.isRunning = true;
    running.startedAt = QDateTime::currentDateTimeUtc();
    // The entry must exist before the process starts, since the handlers find their forward
    // through it and ignore a child they cannot find.
    m_running.insert(forward.id, running);
    // Clears the mark a stop of an earlier process may have left; otherwise a crash of the new one
    // would pass for a stop by the user.
    m_userStopped.remove(forward.id);
    connect(child, &ProcessRunner::standardOutputReady, this,
            [this, child](const QByteArray &chunk) { readOutput(child, chunk); });
    connect(child, &ProcessRunner::standardErrorReady, this,
            [this, child](const QByteArray &chunk) { readErrors(child, chunk); });
    connect(child, &ProcessRunner::finished, this,
            [this, child](const ProcessResult &result) { handleExit(child, result); });
    child->start();
}

// Searches by process, not by forward id: after a stop and a new start, output of the old process
// finds no entry and is dropped. The pointer is valid until m_running changes.
KubernetesPortForwardManager::Running *KubernetesPortForwardManager::runningOf(ProcessRunner *child)
{
    for (Running &running : m_running)
        if (running.child == child)
            return &running;
    return nullptr;
}

void KubernetesPortForwardManager::readOutput(ProcessRunner *child, const QByteArray &chunk)
{
    Running *running = runningOf(child);
    if (!running)
        return;
    running->output.append(chunk);
    // "Forwarding from 127.0.0.1:8080 -> 80" once per address; "Handling connection for
    // 8080" for every connection after that, read and dropped.
    static const QRegularExpression forwarding(QStringLiteral(R"(^Forwarding from [^\s]*:(\d+) -> \d+)"));
    qsizetype end;
    while ((end = running->output.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(running->output.left(end)).trimmed();
        running->output.remove(0, end + 1);
        const QRegularExpressionMatch match = forwarding.match(line);
        // Once the port is known, the line for the second address is skipped like any other.
        if (!match.hasMatch() || running->listeningPort)
            continue;
        running->listeningPort = match.captured(1).toInt();
        // Copied because the signals sent below may lead to a stop, which erases the entry
        // `running` points to.
        const kube::KubernetesPortForward forward = running->forward;
        const int port = *running->listeningPort;
        setState(forward.id, TunnelLifecycleState::active());
        // A forward deleted in the meantime must not be written back to the store.
        if (find(forward.id))
            m_store.upsertPortForward(forward);
        const QString route = QStringLiteral("%1 :%2 → %3:%4")
                                  .arg(forward.label, QString::number(port), forward.targetName,
                                       QString::number(forward.remotePort));
        AppLogger::shared().activity(QStringLiteral("Port forward started: ") + route, LogSource::kubernetes);
        audit(QStringLiteral("tunnel.started"), forward.id, forward.summaryText(), false,
              QStringLiteral("Started port forward '%1' :%2 → %3:%4")
                  .arg(forward.label, QString::number(port), forward.targetName,
                       QString::number(forward.remotePort)),
              {{QStringLiteral("cluster"), forward.clusterName},
               {QStringLiteral("namespace"), forward.namespaceName},
               {QStringLiteral("target"), forward.targetName},
               {QStringLiteral("localPort"), QString::number(port)},
               {QStringLiteral("remotePort"), QString::number(forward.remotePort)}});
        // Leaves rather than loops, since `running` may no longer be valid after the signals.
        // Lines still in the buffer are read with the next chunk.
        return;
    }
    if (running->output.size() > 4096) // a line without end: keep only its tail
        running->output = running->output.right(1024);
}

void KubernetesPortForwardManager::readErrors(ProcessRunner *child, const QByteArray &chunk)
{
    Running *running = runningOf(child);
    if (!running)
        return;
    for (const QString &piece : QString::fromUtf8(chunk).split(QLatin1Char('\n'))) {
        const QString line = piece.trimmed();
        if (line.isEmpty())
            continue;
        // Together with the limit below this bounds what a talkative process can occupy: eight
        // lines of at most 500 characters, the oldest dropped first.
        running->errors.append(line.left(500));
        if (running->errors.size() > keptErrorLines)
            running->errors.removeFirst();
    }
}

// Finds the process among the running ones if it ended by itself, or among the stopping ones if
// stop ended it, then turns the exit into a state. The entry is copied and removed first, so
// listeners told of the new state no longer see a port or start time.
void KubernetesPortForwardManager::handleExit(ProcessRunner *child, const ProcessResult &result)
{
    child->deleteLater();
    Running running;
    if (Running *found = runningOf(child)) {
        running = *found;
        m_running.remove(running.forward.id);
    } else if (const auto stopping = m_stopping.constFind(child); stopping != m_stopping.cend()) {
        running = *stopping;
        m_stopping.erase(stopping);
        if (m_running.contains(running.forward.id))
            return; // started again meanwhile: the state and the mark are the new child's
    } else {
        return; // a child of a forward that was forgotten
    }
    const QUuid id = running.forward.id;
    const QString &label = running.forward.label;
    kube::KubernetesPortForward saved = running.forward;
    saved.isRunning = false;
    // The forward was stored as running when it began to listen, so one that never got that far
    // has nothing to take back.
    if (running.listeningPort && find(id)) // a deleted forward (or cluster) stays deleted
        m_store.upsertPortForward(saved);
    // The mark is removed first whatever the exit was, so it cannot carry over to a later run.
    const bool stoppedByUser = m_userStopped.remove(id) || result.exit == ProcessExit::cancelled;

    if (result.exit == ProcessExit::failedToStart) {
        fail(id, result.errorText, QStringLiteral("kubectl port-forward failed: ") + result.errorText);
        return;
    }
    // After a stop by the user any exit code counts as clean, since a terminated kubectl need not
    // return 0. Without one, code 0 is clean too.
    if (stoppedByUser || (result.exit == ProcessExit::exited && result.exitCode == 0)) {
        setState(id, TunnelLifecycleState::stopped());
        AppLogger::shared().activity(QStringLiteral("Port forward '%1' stopped cleanly.").arg(label),
                                     LogSource::kubernetes);
        return;
    }
    QString reason = result.exit == ProcessExit::exited
        ? QStringLiteral("kubectl exited with code %1").arg(result.exitCode)
        : QStringLiteral("kubectl ended unexpectedly");
    // kubectl's own last words say why ("unable to listen on port", "pods not found", ...).
    for (qsizetype i = running.errors.size() - 1; i >= 0; --i) {
        const QString &line = running.errors.at(i);
        // Searches from the newest line back for one that mentions an error, and takes the oldest
        // kept line when none does. With "error: lost connection" followed by "closing", the
        // reason reads "kubectl exited with code 1: error: lost connection". Without any lines the
        // reason stays as it is.
        if (line.contains(QLatin1StringView("error"), Qt::CaseInsensitive) || i == 0) {
            reason += QStringLiteral(": ") + line;
            break;
        }
    }
    const QString message = QStringLiteral("Port forward '%1' exited unexpectedly: %2").arg(label, reason);
    fail(id, reason, message);
    // An exit of this kind is audited; a process that could not be started is logged but leaves no
    // audit entry.
    audit(QStringLiteral("tunnel.failed"), id, label, true, message, {});
}

void KubernetesPortForwardManager::stop(const QUuid &forwardId)
{
    // Removing the entry withdraws a start still waiting for approval: its coroutine finds the
    // generation gone and ends without launching.
    const bool pending = m_pendingStarts.remove(forwardId) > 0;
    const auto it = m_running.constFind(forwardId);
    // With nothing to stop the state still becomes stopped, which clears an earlier failure, and
    // no stop is audited.
    if (it == m_running.cend() && !pending) {
        m_userStopped.remove(forwardId);
        setState(forwardId, TunnelLifecycleState::stopped());
        return;
    }
    QString label;
    if (it != m_running.cend()) {
        label = it->forward.label;
        // Tells handleExit that the coming exit was asked for, whatever its code.
        m_userStopped.insert(forwardId);
        it->child->cancel(); // SIGTERM to its group, SIGKILL after the grace
        // No longer running from now on (no start time, no listening port); its exit is
        // still handled when it comes.
        m_stopping.insert(it->child, *it);
        m_running.erase(it);
    } else if (const auto forward = find(forwardId)) {
        // A start waiting for approval has no process entry yet, so its label comes from the
        // store.
        label = forward->label;
    }
    // Reported at once, without waiting for kubectl to exit, and after the move above, so
    // listeners find no port for the forward.
    setState(forwardId, TunnelLifecycleState::stopped());
    audit(QStringLiteral("tunnel.stopped"), forwardId, label, false,
          QStringLiteral("Stopped port forward '%1'").arg(label), {});
}

void KubernetesPortForwardManager::stopForwards(const QList<QUuid> &forwardIds)
{
    for (const QUuid &id : forwardIds)
        stop(id);
}

void KubernetesPortForwardManager::stopAll()
{
    // A copy of the ids, because stop changes the states while the loop runs.
    const QList<QUuid> ids = m_states.keys();
    for (const QUuid &id : ids)
        if (isRunning(id))
            stop(id);
}

// Drops all that is held for a forward without ending its kubectl, which is why remove calls stop
// first. The state disappears altogether instead of becoming stopped.
void KubernetesPortForwardManager::forget(const QUuid &forwardId)
{
    m_pendingStarts.remove(forwardId);
    m_userStopped.remove(forwardId);
    const auto drop = [this](ProcessRunner *child) {
        child->disconnect(this);
        // With the handler cut, handleExit no longer deletes the runner, so it has to delete
        // itself once it finishes.
        connect(child, &ProcessRunner::finished, child, &QObject::deleteLater);
    };
    if (const auto it = m_running.find(forwardId); it != m_running.end()) {
        drop(it->child);
        m_running.erase(it);
    }
    // Repeated stops and starts can leave several processes of one forward still ending, so the
    // whole map is searched.
    for (auto it = m_stopping.begin(); it != m_stopping.end();) {
        if (it->forward.id == forwardId) {
            drop(it->child);
            it = m_stopping.erase(it);
        } else {
            ++it;
        }
    }
    if (m_states.remove(forwardId) > 0)
        emit changed();
}

// A live forward shows the port kubectl listens on, any other the stored one: stored as 8080 but
// listening on 9001, it shows 9001 until it is stopped and 8080 afterwards. The start time
// disappears at the same moment.
UnifiedTunnel KubernetesPortForwardManager::unifiedTunnel(const kube::KubernetesPortForward &forward) const
{
    const auto running = m_running.constFind(forward.id);
    const bool live = running != m_running.cend();
    return UnifiedTunnel{forward.id,
                         forward.label,
                         int(live && running->listeningPort ? *running->listeningPort : forward.localPort),
                         QStringLiteral("127.0.0.1"),
                         state(forward.id),
                         live ? std::optional<QDateTime>(running->startedAt) : std::nullopt,
                         KubernetesForwardMetadata{forward.clusterId, forward.clusterName, forward.namespaceName,
                                                   forward.targetKind, forward.targetName}};
}

QList<UnifiedTunnel> KubernetesPortForwardManager::unifiedTunnels() const
{
    QList<UnifiedTunnel> list;
    for (const kube::KubernetesPortForward &forward : m_store.portForwards())
        list.append(unifiedTunnel(forward));
    return list;
}

} // namespace obre

#include "moc_KubernetesPortForwardManager.cpp"
