#pragma once

#include "model/Session.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>

namespace obre {

class ReachabilityCoordinator;

// Keeps the SSH hosts the session list shows registered with the reachability coordinator,
// which then probes them on its own schedule. Hosts that come into view join a few at a
// time, so a long list scrolled quickly never opens a connection to every visible host at
// once; a host that leaves the view is released only after a grace period, so scrolling
// back and forth does not register the same hosts over and over. Registrations are this
// object's own: a terminal's registration for the same host is untouched. UI thread only.
class VisibleHostProbes : public QObject {
    Q_OBJECT
public:
    static constexpr int batchSize = 4;
    static constexpr std::chrono::milliseconds pace{250};
    static constexpr std::chrono::seconds defaultGrace{30};

    explicit VisibleHostProbes(ReachabilityCoordinator &coordinator, std::chrono::milliseconds grace = defaultGrace,
                               QObject *parent = nullptr);

    // The sessions on screen now; only SSH sessions are probed.
    void setShown(const QList<Session> &sessions);
    bool isRegistered(const QUuid &sessionId) const { return m_registered.contains(sessionId); }
    int registeredCount() const { return int(m_registered.size()); }
    int waitingCount() const { return int(m_waiting.size()); }
    // Called for each host as it joins, after its registration (the list asks for the
    // host's inventory there, paced like the reachability probes).
    void setOnJoin(std::function<void(const Session &)> onJoin) { m_onJoin = std::move(onJoin); }

private:
    void step();

    ReachabilityCoordinator &m_coordinator;
    std::chrono::milliseconds m_grace;
    QTimer m_timer;
    QList<Session> m_waiting;             // shown, not yet registered, in display order
    QHash<QUuid, QDateTime> m_registered; // registered, with the time they left the view
    QSet<QUuid> m_shown;
    QHash<QUuid, QString> m_targets; // the address each registration probes
    std::function<void(const Session &)> m_onJoin;
};

} // namespace obre
