/*
 * Runs metrics probes over SSH and keeps, by session id, the latest state, the last failure cause
 * and the sample history. startProbe and refresh decide whether a probe is due, and beginProbe
 * starts it through m_tasks. The run's callback leads to applyOutcome, provided m_tasks accepts
 * its generation. m_inFlight is kept apart from the states because a quiet probe can run while the
 * state still shows the previous reading.
 */
#include "monitoring/HostMetricsService.h"

#include "console/AppLogger.h"
#include "monitoring/ProbeScripts.h"

namespace obre {

HostMetricsService::HostMetricsService(HostProbeEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

HostMetricsService::HostMetricsService(QObject *parent)
    : HostMetricsService(HostProbeEnvironment{}, parent)
{
}

std::optional<ConnectivityFailureCause> HostMetricsService::failureCause(const QUuid &id) const
{
    const auto it = m_failureCauses.constFind(id);
    if (it == m_failureCauses.constEnd())
        return std::nullopt;
    return *it;
}

// The pointer comes from the entry stored in m_states, so use it before that hash changes and do
// not keep it.
const HostRuntimeMetrics *HostMetricsService::metrics(const QUuid &id) const
{
    const auto it = m_states.constFind(id);
    return it == m_states.constEnd() ? nullptr : it->metrics();
}

void HostMetricsService::setState(const QUuid &id, MetricsProbeState state)
{
    // Unlike the inventory service, this announces every call, even when the state is equal to the
    // old one.
    m_states.insert(id, std::move(state));
    emit metricsChanged();
}

// There is no check of the reading's age here: a caller that comes directly gets a new probe even
// if the last reading is a second old. startProbe adds that check.
bool HostMetricsService::beginProbe(const Session &session, bool quiet)
{
    const QUuid id = session.id;
    if (session.type != SessionType::ssh) {
        setState(id, MetricsProbeState::plain(MetricsProbeState::Plain::unavailable));
        return false;
    }
    if (m_inFlight.contains(id))
        return false;
    // A quiet probe hides its progress only when there is a reading to keep on show. After a
    // failure, or on the first probe, it shows probing like any other.
    if (!quiet || !metrics(id))
        setState(id, MetricsProbeState::plain(MetricsProbeState::Plain::probing));
    m_inFlight.insert(id);
    emit inFlightChanged();
    m_tasks.start(id, [&](quint64 generation) {
        return std::make_unique<HostProbeRun>(
            HostProbeKind::metrics, session, ProbeScripts::metrics(), m_environment.metricsTimeout, m_environment,
            [id](const QString &output) { return std::any(parseMetrics(output, id)); },
            [this, session, generation](HostProbeOutcome outcome) {
                if (m_tasks.finish(session.id, generation))
                    applyOutcome(session, std::move(outcome));
            });
    });
    return true;
}

void HostMetricsService::applyOutcome(const Session &session, HostProbeOutcome outcome)
{
    const QUuid id = session.id;
    // Cleared before any state is published, so a slot on metricsChanged already finds the session
    // idle. inFlightChanged follows at the end, once for all branches.
    m_inFlight.remove(id);
    if (outcome.failure) {
        setState(id, MetricsProbeState::failed(outcome.failure->message));
        // Time-outs and launch failures carry no cause, so the one from an earlier failure must be
        // removed or it would seem to explain this one.
        if (outcome.failure->cause)
            m_failureCauses.insert(id, *outcome.failure->cause);
        else
            m_failureCauses.remove(id);
        AppLogger::shared().warning(
            QStringLiteral("Metrics probe failed for '%1': %2").arg(session.name, outcome.failure->message),
            LogSource::system);
    } else {
        // There are two levels of result: ssh can succeed while the output shows a host that is
        // not supported. The host did answer, so the connection failure cause is cleared in both
        // cases.
        auto reading = std::any_cast<std::expected<HostRuntimeMetrics, UnsupportedHost>>(std::move(outcome.parsed));
        m_failureCauses.remove(id);
        if (!reading) {
            setState(id, MetricsProbeState::unsupported(reading.error()));
            AppLogger::shared().warning(
                QStringLiteral("Metrics probe failed for '%1': %2").arg(session.name, reading.error().message()),
                LogSource::system);
        } else {
            // The time must be set before the sample is made, because the history orders by it and
            // startProbe measures age from it.
            reading->collectedAt = m_now();
            m_histories[id].append(HostMetricSample::from(*reading));
            // Formatted now because the reading is moved into the state below. A usage of 41.6 is
            // logged as 42%.
            const QString cpu = reading->cpuUsagePercent
                ? QStringLiteral("%1%").arg(*reading->cpuUsagePercent, 0, 'f', 0)
                : QStringLiteral("N/A");
            setState(id, MetricsProbeState::available(std::move(*reading)));
            AppLogger::shared().info(QStringLiteral("Metrics '%1': CPU %2").arg(session.name, cpu), LogSource::system);
        }
    }
    emit inFlightChanged();
}

void HostMetricsService::startProbe(const Session &session)
{
    const MetricsProbeState current = state(session.id);
    if (current.is(MetricsProbeState::Plain::probing))
        return;
    // secsTo drops fractions, so a reading 29.9 s old still counts as fresh and one of exactly 30
    // s is probed again.
    if (const HostRuntimeMetrics *m = current.metrics(); m && m->collectedAt.secsTo(m_now()) < freshSeconds)
        return;
    beginProbe(session, false);
}

void HostMetricsService::refresh(const Session &session)
{
    if (m_inFlight.contains(session.id))
        return;
    m_tasks.cancel(session.id);
    // Without the old state, startProbe cannot take the previous reading for a fresh one. The
    // failure cause and the history stay.
    if (m_states.remove(session.id))
        emit metricsChanged();
    startProbe(session);
}

void HostMetricsService::forget(const QUuid &id)
{
    m_tasks.cancel(id);
    // A cancelled run does not come back through applyOutcome, so its in-flight mark has to be
    // removed here.
    const bool wasInFlight = m_inFlight.remove(id);
    // The results are added rather than joined with ||, which would stop at the first success and
    // leave the other entries behind.
    const bool removed = m_states.remove(id) + m_failureCauses.remove(id) + m_histories.remove(id) > 0;
    if (removed)
        emit metricsChanged();
    if (wasInFlight)
        emit inFlightChanged();
}

void HostMetricsService::copyState(const QUuid &from, const QUuid &to)
{
    if (from == to)
        return;
    copyEntry(m_states, from, to);
    // The cause and the history go with the state they explain: a twin of a session that
    // succeeded keeps no failure cause of its own from before.
    if (m_states.contains(from)) {
        copyEntry(m_failureCauses, from, to);
        copyEntry(m_histories, from, to);
    }
    emit metricsChanged();
}

void HostMetricsService::seed(const QUuid &id, MetricsProbeState state, std::optional<ConnectivityFailureCause> cause)
{
    // The cause is settled before setState emits, so a listener reads a state and cause that
    // belong together. No sample is added to the history.
    if (cause)
        m_failureCauses.insert(id, *cause);
    else
        m_failureCauses.remove(id);
    setState(id, std::move(state));
}

} // namespace obre

#include "moc_HostMetricsService.cpp"
