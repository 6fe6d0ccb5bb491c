/*
 * Feeds the hosts on screen to the reachability coordinator in small timed steps. setShown only
 * sorts sessions into registered and waiting ones and stamps those that left the view; step does
 * the joining and, once the grace period is over, the releasing. Both rely on m_registered, whose
 * value is an invalid QDateTime while the host is shown and the UTC time of leaving otherwise.
 * setShown starts the timer, and step stops it once nothing is waiting or leaving.
 */
#include "sessionlist/VisibleHostProbes.h"

#include "terminal/ReachabilityCoordinator.h"
#include "terminal/SSHReachabilityVerifier.h"

namespace obre {

VisibleHostProbes::VisibleHostProbes(ReachabilityCoordinator &coordinator, std::chrono::milliseconds grace,
                                     QObject *parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_grace(grace)
{
    m_timer.setInterval(pace);
    connect(&m_timer, &QTimer::timeout, this, &VisibleHostProbes::step);
}

void VisibleHostProbes::setShown(const QList<Session> &sessions)
{
    m_shown.clear();
    // Rebuilt on each call, so a host scrolled away before its turn is dropped without ever being
    // registered.
    m_waiting.clear();
    for (const Session &session : sessions) {
        if (session.type != SessionType::ssh || m_shown.contains(session.id))
            continue;
        m_shown.insert(session.id);
        const QString target = session.host.trimmed() + u':' + QString::number(session.port);
        if (auto it = m_registered.find(session.id); it != m_registered.end()) {
            *it = QDateTime();                           // on screen again
            if (m_targets.value(session.id) != target) { // edited: probe the new address
                m_coordinator.registerVerifier(SSHReachabilityVerifier::forSession(session), this);
                m_coordinator.unregister(session.id, this);
                m_targets.insert(session.id, target);
            }
        } else {
            m_waiting.append(session);
        }
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto it = m_registered.begin(); it != m_registered.end(); ++it) {
        // Only an invalid time is stamped: a host already leaving keeps its first stamp, or
        // further scrolling would restart its grace period.
        if (!m_shown.contains(it.key()) && !it->isValid())
            *it = now;
    }
    if (!m_timer.isActive() && (!m_waiting.isEmpty() || !m_registered.isEmpty()))
        m_timer.start();
}

void VisibleHostProbes::step()
{
    // At most batchSize hosts join per tick: ten waiting hosts join as 4, 4 and 2 over three
    // ticks.
    for (int joined = 0; joined < batchSize && !m_waiting.isEmpty(); ++joined) {
        const Session session = m_waiting.takeFirst();
        m_coordinator.registerVerifier(SSHReachabilityVerifier::forSession(session), this);
        m_registered.insert(session.id, QDateTime());
        m_targets.insert(session.id, session.host.trimmed() + u':' + QString::number(session.port));
        if (m_onJoin)
            m_onJoin(session);
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto it = m_registered.begin(); it != m_registered.end();) {
        if (it->isValid() && it->msecsTo(now) >= m_grace.count()) {
            m_coordinator.unregister(it.key(), this);
            m_targets.remove(it.key());
            it = m_registered.erase(it);
        } else {
            ++it;
        }
    }
    const bool leaving =
        std::any_of(m_registered.cbegin(), m_registered.cend(), [](const QDateTime &t) { return t.isValid(); });
    if (m_waiting.isEmpty() && !leaving)
        m_timer.stop();
}

} // namespace obre

#include "moc_VisibleHostProbes.cpp"
