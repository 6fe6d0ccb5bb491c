#pragma once

#include "model/TunnelLifecycleState.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

namespace obre {

// Where each saved tunnel's forward stands, as those who show or check the tunnels read it
// without running any (the tunnel manager keeps it). UI thread only.
class TunnelStates : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // One entry per tunnel tracked, also one whose saved tunnel is gone; none reads as stopped.
    QHash<QUuid, TunnelLifecycleState> lifecycleStates;

    TunnelLifecycleState state(const QUuid &tunnelId) const { return lifecycleStates.value(tunnelId); }
    // Starting, up or reconnecting.
    bool isRunning(const QUuid &tunnelId) const { return state(tunnelId).isRunning(); }
    // The tracked tunnels starting, up or reconnecting; failed and stopped ones are not running.
    QSet<QUuid> runningTunnelIds() const
    {
        QSet<QUuid> running;
        for (auto it = lifecycleStates.cbegin(); it != lifecycleStates.cend(); ++it)
            if (it.value().isRunning())
                running.insert(it.key());
        return running;
    }

signals:
    void lifecycleStatesChanged();
};

} // namespace obre
