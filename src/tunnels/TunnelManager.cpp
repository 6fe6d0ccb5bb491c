#include "tunnels/TunnelManager.h"

#include "logging/AppLogger.h"
#include "model/TunnelsStore.h"
#include "platform/ProcessRunner.h"

namespace obre {

TunnelManager &TunnelManager::shared()
{
    static TunnelManager *const manager = new TunnelManager(TunnelsStore::shared());
    return *manager;
}

TunnelManager::TunnelManager(TunnelsStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

void TunnelManager::start(const TunnelConfig &, const std::optional<Session> &)
{
    // Supervised ssh processes come with the tunnel runner itself.
}

void TunnelManager::stop(const QUuid &tunnelId, bool markConfigStopped)
{
    if (const QPointer<ProcessRunner> process = activeProcesses.take(tunnelId); process) {
        userStoppedTunnels.insert(tunnelId);
        process->cancel();
        QString label;
        for (const TunnelConfig &tunnel : m_store.tunnels())
            if (tunnel.id == tunnelId)
                label = tunnel.label;
        AppLogger::shared().activity(QStringLiteral("Stopped tunnel '%1'.").arg(label), LogSource::tunnels);
    } else {
        userStoppedTunnels.remove(tunnelId);
    }
    lifecycleStates.insert(tunnelId, TunnelLifecycleState::stopped());
    emit lifecycleStatesChanged();

    if (markConfigStopped) {
        QList<TunnelConfig> tunnels = m_store.tunnels();
        for (TunnelConfig &tunnel : tunnels)
            if (tunnel.id == tunnelId && tunnel.isRunning) {
                tunnel.isRunning = false;
                m_store.setTunnels(tunnels);
                break;
            }
    }
}

} // namespace obre

#include "moc_TunnelManager.cpp"
