#pragma once

#include "core/ClusterConnectionVisualState.h"
#include "monitoring/HostInventory.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

namespace obre {

class HostInventoryService;

// Who set a session's status dot.
enum class SessionStatusSource { inventory, rdp, web };

ClusterConnectionVisualState visualState(const InventoryProbeState &state);

// The status dot of every saved session, fed by the inventory probes of SSH sessions, by RDP
// sessions and by web tabs. Each dot has one owner: once an RDP session or a web tab has
// set a session's dot, inventory deliveries leave it alone until that owner removes it.
// UI thread only.
class SessionStatusEngine : public QObject {
    Q_OBJECT
public:

    // Follows the inventory's probe states from now on (the current ones first).
    explicit SessionStatusEngine(HostInventoryService &inventory, QObject *parent = nullptr);

    const QHash<QUuid, ClusterConnectionVisualState> &statuses() const { return m_statuses; }
    std::optional<ClusterConnectionVisualState> status(const QUuid &id) const;
    // Only a state an RDP session or a web tab set: what the connection itself reports.
    std::optional<ClusterConnectionVisualState> liveStatus(const QUuid &id) const;

    // An RDP session's or web tab's state; an unchanged state publishes nothing.
    void setStatus(ClusterConnectionVisualState state, const QUuid &id, SessionStatusSource source);
    // The owner's entry goes (an RDP session closed); the inventory may set the dot again.
    void removeStatus(const QUuid &id, SessionStatusSource source);

signals:
    void statusesChanged();

private:
    void applyInventory();

    QPointer<HostInventoryService> m_inventory;
    QHash<QUuid, ClusterConnectionVisualState> m_statuses;
    QHash<QUuid, SessionStatusSource> m_owners;
};

} // namespace obre
