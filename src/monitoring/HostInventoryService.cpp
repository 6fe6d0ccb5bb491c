#include "monitoring/HostInventoryService.h"

namespace obre {

HostInventoryService &HostInventoryService::shared()
{
    static HostInventoryService *instance = new HostInventoryService;
    return *instance;
}

HostInventoryService::HostInventoryService(QObject *parent)
    : QObject(parent)
{
}

void HostInventoryService::setInventory(const QUuid &sessionId, const HostInventory &inventory)
{
    m_inventories.insert(sessionId, inventory);
    emit inventoriesChanged();
}

void HostInventoryService::setProbeState(const QUuid &sessionId, HostProbeState state)
{
    m_probeStates.insert(sessionId, state);
    emit probeStatesChanged();
}

void HostInventoryService::registerProbe(const QUuid &sessionId, Cancel cancel)
{
    m_probeTasks.insert(sessionId, std::move(cancel));
}

void HostInventoryService::forget(const QUuid &sessionId)
{
    if (const Cancel cancel = m_probeTasks.take(sessionId))
        cancel();
    if (m_inventories.remove(sessionId))
        emit inventoriesChanged();
    if (m_probeStates.remove(sessionId))
        emit probeStatesChanged();
}

void HostInventoryService::copyInventory(const QUuid &from, const QUuid &to)
{
    if (from == to)
        return;
    if (const auto inventory = m_inventories.constFind(from); inventory != m_inventories.constEnd()) {
        m_inventories.insert(to, *inventory);
        emit inventoriesChanged();
    }
    if (const auto state = m_probeStates.constFind(from); state != m_probeStates.constEnd()) {
        m_probeStates.insert(to, *state);
        emit probeStatesChanged();
    }
}

} // namespace obre

#include "moc_HostInventoryService.cpp"
