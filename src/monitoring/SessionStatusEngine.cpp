/*
 * Keeps one status dot per session id and, in a second table, the source that set it last.
 * Inventory deliveries come in through applyInventory, RDP sessions and web tabs through
 * setStatus; both record the source first and publish only when a state differs. liveStatus reads
 * both tables, so they must be changed together.
 */
#include "monitoring/SessionStatusEngine.h"

#include "monitoring/HostInventoryService.h"

namespace obre {

ClusterConnectionVisualState visualState(const InventoryProbeState &state)
{
    using Plain = InventoryProbeState::Plain;
    if (state.inventory())
        return ClusterConnectionVisualState::healthy;
    if (state.failure())
        return ClusterConnectionVisualState::disconnected;
    if (state.is(Plain::probing))
        return ClusterConnectionVisualState::connecting;
    return ClusterConnectionVisualState::unknown;
}

SessionStatusEngine::SessionStatusEngine(HostInventoryService &inventory, QObject *parent)
    : QObject(parent)
    , m_inventory(&inventory)
{
    connect(&inventory, &HostInventoryService::probeStatesChanged, this, &SessionStatusEngine::applyInventory);
    // Nothing can be connected to statusesChanged during construction, so the first states have to
    // be read through statuses() or status().
    applyInventory();
}

std::optional<ClusterConnectionVisualState> SessionStatusEngine::liveStatus(const QUuid &id) const
{
    // An id without an owner counts as the inventory's and so has no live status.
    if (m_owners.value(id, SessionStatusSource::inventory) == SessionStatusSource::inventory)
        return std::nullopt;
    return status(id);
}

std::optional<ClusterConnectionVisualState> SessionStatusEngine::status(const QUuid &id) const
{
    const auto it = m_statuses.constFind(id);
    if (it == m_statuses.constEnd())
        return std::nullopt;
    return *it;
}

void SessionStatusEngine::applyInventory()
{
    if (!m_inventory)
        return;
    bool changed = false;
    const auto &states = m_inventory->probeStates();
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        const ClusterConnectionVisualState state = visualState(*it);
        // Must precede the comparison: an unchanged state still passes to the inventory, and
        // liveStatus then stops reporting it.
        m_owners.insert(it.key(), SessionStatusSource::inventory);
        if (const auto current = status(it.key()); current && *current == state)
            continue;
        m_statuses.insert(it.key(), state);
        changed = true;
    }
    if (changed)
        emit statusesChanged();
}

void SessionStatusEngine::setStatus(ClusterConnectionVisualState state, const QUuid &id, SessionStatusSource source)
{
    m_owners.insert(id, source);
    if (const auto current = status(id); current && *current == state)
        return;
    m_statuses.insert(id, state);
    emit statusesChanged();
}

void SessionStatusEngine::removeStatus(const QUuid &id)
{
    m_owners.remove(id);
    if (m_statuses.remove(id))
        emit statusesChanged();
}

} // namespace obre

#include "moc_SessionStatusEngine.cpp"
