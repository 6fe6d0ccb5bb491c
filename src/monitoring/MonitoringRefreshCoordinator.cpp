/*
 * Launches metrics probes for SSH hosts in cycles, reaching the metrics service through the
 * callbacks in Probes. Visible views are counted, and the count starts or stops a chain of delayed
 * calls in which each call runs a cycle and schedules the next. A generation number ties a delayed
 * call to the loop that scheduled it. refreshNow runs the same cycle outside that chain.
 */
#include "monitoring/MonitoringRefreshCoordinator.h"

#include "monitoring/HostMetricsService.h"
#include "platform/MainQueue.h"

#include <algorithm>
#include <limits>

namespace obre {

// The callbacks hold a reference, so the service must outlive every use of them.
MonitoringRefreshCoordinator::Probes MonitoringRefreshCoordinator::probesOf(HostMetricsService &metrics)
{
    return {
        [&metrics] { return metrics.inFlight(); },
        [&metrics](const QUuid &id) -> std::optional<QDateTime> {
            if (const HostRuntimeMetrics *m = metrics.metrics(id))
                return m->collectedAt;
            return std::nullopt;
        },
        [&metrics](const Session &session) { return metrics.beginProbe(session, true); },
    };
}

MonitoringRefreshCoordinator::MonitoringRefreshCoordinator(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
    if (!m_environment.queue)
        m_environment.queue = &MainQueue::system();
    if (!m_environment.now)
        m_environment.now = [] { return QDateTime::currentDateTimeUtc(); };
}

void MonitoringRefreshCoordinator::beginVisibility()
{
    ++m_visibility;
    if (m_loopGeneration != 0)
        return;
    // Numbers are not reused: after a begin, an end and another begin, a delayed call that
    // captured 1 finds 2 and does nothing.
    m_loopGeneration = m_nextGeneration++;
    emit isActiveChanged();
    scheduleCycle(std::chrono::milliseconds(0));
}

void MonitoringRefreshCoordinator::endVisibility()
{
    // An end without a matching begin leaves the count at zero.
    m_visibility = std::max<qint64>(0, m_visibility - 1);
    if (m_visibility > 0)
        return;
    const bool wasActive = m_loopGeneration != 0;
    m_loopGeneration = 0;
    if (wasActive)
        emit isActiveChanged();
}

void MonitoringRefreshCoordinator::refreshNow()
{
    runCycle();
}

void MonitoringRefreshCoordinator::scheduleCycle(std::chrono::milliseconds delay)
{
    const quint64 generation = m_loopGeneration;
    m_environment.queue->after(delay, this, [this, generation] {
        if (generation != m_loopGeneration)
            return; // the loop was stopped (or replaced) meanwhile
        runCycle();
        scheduleCycle(interval);
    });
}

void MonitoringRefreshCoordinator::runCycle()
{
    m_lastCycleAt = m_environment.now();
    emit lastCycleAtChanged();

    QList<Session> hosts = m_hostsProvider();
    hosts.removeIf([](const Session &s) { return s.type != SessionType::ssh; });
    if (hosts.isEmpty())
        return;

    const QDateTime reference = m_environment.now();
    const Probes &probes = m_environment.probes;
    QList<std::pair<double, Session>> aged;
    aged.reserve(hosts.size());
    for (const Session &host : hosts) {
        const std::optional<QDateTime> at = probes.collectedAt(host.id);
        // Without a reading a host counts as older than any other.
        aged.append({at ? double(at->msecsTo(reference)) / 1000.0 : std::numeric_limits<double>::max(), host});
    }
    // Stable, so hosts of equal age, such as those without a reading, keep the provider's order.
    std::stable_sort(aged.begin(), aged.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    if (m_focusedHostId) {
        const auto focused = std::find_if(aged.begin(), aged.end(),
                                          [&](const auto &entry) { return entry.second.id == *m_focusedHostId; });
        // Moves the focused host to the front and keeps the others in order: A, B, F, C becomes F,
        // A, B, C.
        if (focused != aged.end())
            std::rotate(aged.begin(), focused, focused + 1);
    }

    for (const auto &[age, host] : aged) {
        // Read again for each host, since a launch may have changed the set.
        const QSet<QUuid> running = probes.inFlight();
        if (running.contains(host.id))
            continue;
        if (running.size() >= maxInFlight)
            return;
        // A launch that returns false does not end the cycle by itself; the next host gets its
        // turn.
        if (probes.launch(host) && probes.inFlight().size() >= maxInFlight)
            return;
    }
}

} // namespace obre

#include "moc_MonitoringRefreshCoordinator.cpp"
