#include "terminal/ReachabilityCoordinator.h"

#include "core/Diagnostics.h"
#include "console/AppLogger.h"
#include "platform/MainQueue.h"
#include "platform/NetworkPathMonitor.h"
#include "platform/SleepWakeMonitor.h"

#include <cmath>
#include <coroutine>

namespace obre {

namespace {

// Suspends a coroutine for a while on the coordinator's queue.
struct QueuePause {
    MainQueue &queue;
    std::chrono::milliseconds delay;
    QObject *context;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        queue.after(delay, context, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace

std::unique_ptr<ReachabilityCoordinator> ReachabilityCoordinator::makeForSystem()
{
    auto *sleepMonitor = new LogindSleepMonitor;
    auto *pathMonitor = new SystemNetworkPathMonitor;
    Environment environment;
    environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    environment.queue = &MainQueue::system();
    environment.sleepMonitor = sleepMonitor;
    environment.pathMonitor = pathMonitor;
    environment.consoleNote = [](const QString &line) { AppLogger::shared().info(line, LogSource::system); };
    auto made = std::make_unique<ReachabilityCoordinator>(std::move(environment));
    sleepMonitor->setParent(made.get());
    pathMonitor->setParent(made.get());
    return made;
}

ReachabilityCoordinator::ReachabilityCoordinator(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
    if (!m_environment.now)
        m_environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_environment.queue)
        m_environment.queue = &MainQueue::system();

    if (m_environment.pathMonitor && m_environment.pathMonitor->isAvailable()) {
        connect(m_environment.pathMonitor, &NetworkPathMonitor::pathUpdated, this,
                &ReachabilityCoordinator::handlePathUpdate);
    } else if (m_environment.consoleNote) {
        m_environment.consoleNote(QStringLiteral(
            "Reachability: network status is not available on this system; the network is assumed to be up."));
    }
    if (m_environment.sleepMonitor && m_environment.sleepMonitor->isAvailable()) {
        connect(m_environment.sleepMonitor, &SleepWakeMonitor::willSleep, this,
                &ReachabilityCoordinator::handleWillSleep);
        connect(m_environment.sleepMonitor, &SleepWakeMonitor::didWake, this, &ReachabilityCoordinator::handleDidWake);
    } else if (m_environment.consoleNote) {
        const QString reason = m_environment.sleepMonitor ? m_environment.sleepMonitor->unavailableReason() : QString();
        m_environment.consoleNote(
            QStringLiteral("Reachability: sleep and wake notices are not available%1; probes go on through sleep.")
                .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
    }

    scheduleTick();
    diagnostic(QStringLiteral("init T_GREEN=%1s T_RED=%2s T_INTERVAL=%3s T_TIMEOUT=%4s")
                   .arg(T_GREEN.count())
                   .arg(T_RED.count())
                   .arg(T_INTERVAL.count())
                   .arg(T_TIMEOUT.count()));
}

ReachabilityCoordinator::~ReachabilityCoordinator()
{
    for (const OwnerWatch &watch : std::as_const(m_ownerWatches))
        disconnect(watch.destroyed);
    for (auto &inflight : m_inflight)
        inflight.stop.request_stop();
}

QString ReachabilityCoordinator::id8(const QUuid &targetId)
{
    return targetId.toString(QUuid::WithoutBraces).toUpper().left(8);
}

void ReachabilityCoordinator::diagnostic(const QString &text)
{
    obre::diagnostic(u"Reach", text);
}

std::optional<Reachability> ReachabilityCoordinator::state(const QUuid &targetId) const
{
    const auto it = m_states.constFind(targetId);
    if (it == m_states.cend())
        return std::nullopt;
    return *it;
}

std::optional<QDateTime> ReachabilityCoordinator::nextDueAt(const QUuid &targetId) const
{
    const auto it = m_nextDueAt.constFind(targetId);
    if (it == m_nextDueAt.cend())
        return std::nullopt;
    return *it;
}

void ReachabilityCoordinator::setState(const QUuid &targetId, const Reachability &state)
{
    m_states.insert(targetId, state);
    emit statesChanged();
}

void ReachabilityCoordinator::scheduleTick()
{
    m_environment.queue->after(tickPeriod, this, [this] {
        tick();
        scheduleTick();
    });
}

void ReachabilityCoordinator::tick()
{
    if (!m_networkUp)
        return;
    const QDateTime time = now();
    const QList<QUuid> targets = m_verifiers.keys();
    for (const QUuid &targetId : targets) {
        if (m_inflight.contains(targetId))
            continue;
        const auto due = m_nextDueAt.constFind(targetId);
        if (due != m_nextDueAt.cend() && *due > time)
            continue;
        startProbe(targetId);
    }
}

void ReachabilityCoordinator::startProbe(const QUuid &targetId)
{
    const auto verifier = m_verifiers.value(targetId);
    if (!verifier || m_inflight.contains(targetId))
        return;
    Reachability record = m_states.value(targetId);
    record.probeInFlight = true;
    setState(targetId, record);
    diagnostic(QStringLiteral("probe id=%1 start failures=%2").arg(id8(targetId)).arg(record.consecutiveFailures));

    const QDateTime startedAt = now();
    const quint64 serial = m_nextSerial++;
    Inflight &inflight = m_inflight[targetId];
    inflight.serial = serial;
    const std::stop_token stop = inflight.stop.get_token();

    m_environment.queue->after(T_TIMEOUT, this, [this, targetId, serial] {
        const auto it = m_inflight.find(targetId);
        if (it == m_inflight.end() || it->serial != serial)
            return;
        it->timedOut = true;
        it->stop.request_stop();
    });
    verifier->verify(stop, [self = QPointer(this), targetId, serial, startedAt](ProbeOutcome outcome) {
        if (self)
            self->probeEnded(targetId, serial, startedAt, std::move(outcome));
    });
}

void ReachabilityCoordinator::probeEnded(const QUuid &targetId, quint64 serial, const QDateTime &startedAt,
                                         ProbeOutcome outcome)
{
    const auto it = m_inflight.find(targetId);
    if (it != m_inflight.end() && it->serial == serial) {
        const bool timedOut = it->timedOut;
        m_inflight.erase(it);
        // Told to stop at the deadline, a probe may still answer that it got through.
        handleProbeResult(targetId, startedAt,
                          timedOut && !outcome ? std::unexpected(ReachabilityError::timeout()) : outcome);
        return;
    }
    // The coordinator cancelled this probe (sleep, network down, unregister). A probe started
    // since then owns the record's flag.
    if (!m_inflight.contains(targetId))
        handleProbeCancelled(targetId);
}

void ReachabilityCoordinator::handleProbeResult(const QUuid &targetId, const QDateTime &startedAt,
                                                const ProbeOutcome &outcome)
{
    const auto found = m_states.constFind(targetId);
    if (found == m_states.cend())
        return;
    Reachability record = *found;
    record.probeInFlight = false;
    const QDateTime time = now();
    const qint64 elapsedMs = startedAt.msecsTo(time);
    if (outcome) {
        record.lastSuccess = time;
        record.consecutiveFailures = 0;
        diagnostic(QStringLiteral("result id=%1 success elapsed=%2ms").arg(id8(targetId)).arg(elapsedMs));
    } else {
        record.lastFailure = FailureRecord{time, outcome.error().reasonText()};
        ++record.consecutiveFailures;
        diagnostic(QStringLiteral("result id=%1 failure elapsed=%2ms reason=\"%3\" failures=%4")
                       .arg(id8(targetId), QString::number(elapsedMs), record.lastFailure->reason,
                            QString::number(record.consecutiveFailures)));
    }
    setState(targetId, record);
    const int failures = record.consecutiveFailures;
    const qint64 delay = failures == 0 ? qint64(T_INTERVAL.count())
                                       : backoffSeconds[size_t(std::min(failures, int(backoffSeconds.size())) - 1)];
    m_nextDueAt.insert(targetId, time.addSecs(delay));
    if (failures >= 1)
        diagnostic(QStringLiteral("backoff id=%1 next=%2s").arg(id8(targetId)).arg(delay));
}

void ReachabilityCoordinator::handleProbeCancelled(const QUuid &targetId)
{
    const auto found = m_states.constFind(targetId);
    if (found == m_states.cend())
        return;
    Reachability record = *found;
    record.probeInFlight = false;
    setState(targetId, record);
    diagnostic(QStringLiteral("result id=%1 cancelled-by-coordinator").arg(id8(targetId)));
}

void ReachabilityCoordinator::cancelAllProbes()
{
    QHash<QUuid, Inflight> cancelled;
    cancelled.swap(m_inflight);
    for (auto &inflight : cancelled)
        inflight.stop.request_stop();
}

void ReachabilityCoordinator::registerVerifier(std::shared_ptr<ReachabilityVerifier> verifier, QObject *owner)
{
    if (!verifier)
        return;
    const QUuid targetId = verifier->targetId();
    const bool replacing = m_verifiers.contains(targetId);
    m_verifiers.insert(targetId, std::move(verifier));

    ++m_owners[targetId][owner];
    if (owner) {
        OwnerWatch &watch = m_ownerWatches[owner];
        if (!watch.destroyed)
            watch.destroyed = connect(owner, &QObject::destroyed, this, [this, owner] { ownerDestroyed(owner); });
        watch.targets.insert(targetId);
    }

    if (replacing) {
        diagnostic(QStringLiteral("register id=%1 (replace, total=%2)").arg(id8(targetId)).arg(m_verifiers.size()));
    } else {
        setState(targetId, Reachability{});
        diagnostic(QStringLiteral("register id=%1 (new, total=%2)").arg(id8(targetId)).arg(m_verifiers.size()));
    }
    startProbe(targetId);
}

void ReachabilityCoordinator::unregister(const QUuid &targetId, QObject *owner)
{
    const auto owners = m_owners.find(targetId);
    if (owners == m_owners.end()) {
        forget(targetId);
        return;
    }
    const auto count = owners->find(owner);
    if (count == owners->end())
        return;
    if (--*count > 0)
        return;
    owners->erase(count);
    if (const auto watch = m_ownerWatches.find(owner); watch != m_ownerWatches.end()) {
        watch->targets.remove(targetId);
        if (watch->targets.isEmpty()) {
            disconnect(watch->destroyed);
            m_ownerWatches.erase(watch);
        }
    }
    if (!owners->isEmpty())
        return;
    m_owners.erase(owners);
    forget(targetId);
}

void ReachabilityCoordinator::ownerDestroyed(QObject *owner)
{
    const QSet<QUuid> targets = m_ownerWatches.take(owner).targets;
    for (const QUuid &targetId : targets) {
        auto owners = m_owners.find(targetId);
        if (owners == m_owners.end() || !owners->remove(owner) || !owners->isEmpty())
            continue;
        m_owners.erase(owners);
        forget(targetId);
    }
}

void ReachabilityCoordinator::forget(const QUuid &targetId)
{
    const bool known = m_verifiers.contains(targetId) || m_inflight.contains(targetId) || m_states.contains(targetId)
        || m_nextDueAt.contains(targetId);
    if (!known)
        return;
    if (const auto it = m_inflight.find(targetId); it != m_inflight.end()) {
        std::stop_source stop = it->stop;
        m_inflight.erase(it);
        stop.request_stop();
    }
    m_verifiers.remove(targetId);
    m_states.remove(targetId);
    m_nextDueAt.remove(targetId);
    diagnostic(QStringLiteral("unregister id=%1 (total=%2)").arg(id8(targetId)).arg(m_verifiers.size()));
    emit statesChanged();
}

void ReachabilityCoordinator::forceReprobeAll(const QString &reason)
{
    diagnostic(QStringLiteral("forceReprobeAll reason=%1 targets=%2").arg(reason, QString::number(m_verifiers.size())));
    const QDateTime time = now();
    const QList<QUuid> targets = m_verifiers.keys();
    for (const QUuid &targetId : targets) {
        m_nextDueAt.insert(targetId, time);
        const auto found = m_states.constFind(targetId);
        if (found != m_states.cend()) {
            Reachability record = *found;
            record.consecutiveFailures = 0;
            setState(targetId, record);
        }
    }
    tick();
}

void ReachabilityCoordinator::handlePathUpdate(bool isUp, const QString &interfaceType)
{
    const QString previousInterface = std::exchange(m_interfaceType, interfaceType);
    if (isUp == m_networkUp) {
        // Another network on a new interface (Wi-Fi to Ethernet): connections made over the old
        // one may be gone. The state itself is unchanged, so the reachability log says nothing.
        if (isUp && !previousInterface.isEmpty() && previousInterface != interfaceType)
            emit connectivityRestored(QStringLiteral("path-changed"));
        return;
    }
    const auto word = [](bool up) { return up ? QStringLiteral("up") : QStringLiteral("down"); };
    diagnostic(
        QStringLiteral("path %1 → %2 interface=%3")
            .arg(word(m_networkUp), word(isUp), interfaceType.isEmpty() ? QStringLiteral("none") : interfaceType));
    m_networkUp = isUp;
    emit networkUpChanged(isUp);
    if (isUp) {
        forceReprobeAll(QStringLiteral("path-restored"));
        emit connectivityRestored(QStringLiteral("path-restored"));
    } else {
        cancelAllProbes();
    }
}

void ReachabilityCoordinator::handleWillSleep()
{
    diagnostic(QStringLiteral("sleep cancelling=%1 inflight").arg(m_inflight.size()));
    cancelAllProbes();
}

void ReachabilityCoordinator::handleDidWake()
{
    diagnostic(QStringLiteral("wake"));
    forceReprobeAll(QStringLiteral("wake"));
    emit connectivityRestored(QStringLiteral("wake"));
}

QCoro::Task<std::optional<QString>> ReachabilityCoordinator::verdict(QUuid targetId, double timeoutSeconds)
{
    const QString id = id8(targetId);
    if (!m_networkUp) {
        diagnostic(QStringLiteral("verdict id=%1 → unreachable (no network)").arg(id));
        co_return QStringLiteral("No network");
    }
    if (!m_verifiers.contains(targetId)) {
        diagnostic(QStringLiteral("verdict id=%1 → unreachable (no verifier registered)").arg(id));
        co_return QStringLiteral("No reachability verifier registered");
    }
    const QDateTime start = now();
    std::optional<QDateTime> successBaseline;
    std::optional<QDateTime> failureBaseline;
    if (const auto record = state(targetId)) {
        successBaseline = record->lastSuccess;
        if (record->lastFailure)
            failureBaseline = record->lastFailure->timestamp;
        if (!record->probeInFlight)
            startProbe(targetId);
    } else {
        startProbe(targetId);
    }
    const qint64 timeoutMs = qMax<qint64>(0, qint64(timeoutSeconds * 1000.0));
    const QDateTime deadline = start.addMSecs(timeoutMs);
    const int wholeSeconds = int(timeoutSeconds);
    const auto elapsed = [this, &start] { return QString::number(double(start.msecsTo(now())) / 1000.0, 'f', 2); };

    while (true) {
        if (now() >= deadline) {
            diagnostic(QStringLiteral("verdict id=%1 → unreachable (timeout %2s)").arg(id).arg(wholeSeconds));
            co_return QStringLiteral("Reachability check timed out (%1s)").arg(wholeSeconds);
        }
        co_await QueuePause{*m_environment.queue, verdictPollPause, this};

        const auto record = state(targetId);
        if (!record)
            continue;
        const bool newSuccess = record->lastSuccess && (!successBaseline || *record->lastSuccess > *successBaseline);
        const bool newFailure =
            record->lastFailure && (!failureBaseline || record->lastFailure->timestamp > *failureBaseline);
        if (!newSuccess && !newFailure) {
            if (!record->probeInFlight && now() < deadline)
                startProbe(targetId);
            continue;
        }
        if (newFailure && (!newSuccess || record->lastFailure->timestamp > *record->lastSuccess)) {
            diagnostic(QStringLiteral("verdict id=%1 → unreachable (\"%2\") elapsed=%3s")
                           .arg(id, record->lastFailure->reason, elapsed()));
            co_return record->lastFailure->reason;
        }
        diagnostic(QStringLiteral("verdict id=%1 → reachable elapsed=%2s").arg(id, elapsed()));
        co_return std::nullopt;
    }
}

// What the sidebar shows for an SSH session row.

ReachabilityCoordinator::Presentation
ReachabilityCoordinator::describe(bool networkUp, const std::optional<Reachability> &record, const QDateTime &time)
{
    using State = ClusterConnectionVisualState;
    if (!networkUp)
        return {State::unknown, QStringLiteral("No network")};
    if (!record)
        return {State::unknown, QStringLiteral("Status unknown")};
    if (record->probeInFlight)
        return {State::connecting, QStringLiteral("Verifying…")};
    const auto age = [&time](const QDateTime &at) { return double(at.msecsTo(time)) / 1000.0; };
    if (record->lastSuccess && age(*record->lastSuccess) <= double(T_GREEN.count()))
        return {State::healthy, QStringLiteral("Reachable (verified %1 ago)").arg(ageText(age(*record->lastSuccess)))};
    if (record->lastFailure && age(record->lastFailure->timestamp) <= double(T_RED.count())
        && (!record->lastSuccess || *record->lastSuccess < record->lastFailure->timestamp))
        return {State::disconnected,
                QStringLiteral("Unreachable (%1 ago): %2")
                    .arg(ageText(age(record->lastFailure->timestamp)), record->lastFailure->reason)};
    if (record->lastSuccess)
        return {State::unknown, QStringLiteral("Last reachable %1 ago").arg(ageText(age(*record->lastSuccess)))};
    return {State::unknown, QStringLiteral("Status unknown")};
}

QString ReachabilityCoordinator::ageText(double seconds)
{
    const long long s = std::llround(seconds);
    if (s <= 59)
        return QStringLiteral("%1 s").arg(s);
    if (s > 3599)
        return QStringLiteral("%1 h %2 m").arg(s / 3600).arg((s / 60) % 60);
    if (s % 60 != 0)
        return QStringLiteral("%1 m %2 s").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1 m").arg(s / 60);
}

} // namespace obre

#include "moc_ReachabilityCoordinator.cpp"
