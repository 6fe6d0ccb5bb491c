#pragma once

#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "tunnels/TunnelLifecycleState.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <optional>

namespace obre {

class ProcessRunner;
class TunnelsStore;

// Runs saved tunnels as supervised ssh child processes. UI thread only.
class TunnelManager : public QObject {
    Q_OBJECT
public:
    static TunnelManager &shared();

    explicit TunnelManager(TunnelsStore &store, QObject *parent = nullptr);

    // One entry per tunnel the manager tracks.
    QHash<QUuid, TunnelLifecycleState> lifecycleStates;
    QHash<QUuid, QPointer<ProcessRunner>> activeProcesses;
    QSet<QUuid> userStoppedTunnels;

    // Starts the tunnel's ssh child process through the session, unless its checks refuse.
    virtual void start(const TunnelConfig &tunnel, const std::optional<Session> &session);
    // Stops the tunnel's process if one runs and marks it stopped; with markConfigStopped
    // the saved tunnel's isRunning becomes false too.
    virtual void stop(const QUuid &tunnelId, bool markConfigStopped);

signals:
    void lifecycleStatesChanged();

private:
    TunnelsStore &m_store;
};

} // namespace obre
