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
// sessions and by web tabs. Every inventory delivery covers all its hosts, so it sets a dot back
// to the inventory's state even when an RDP session or a web tab set another one in between.
// UI thread only.
class SessionStatusEngine : public QObject {
    Q_OBJECT
public:

    // Follows the inventory's probe states from now on (the current ones first).
    explicit SessionStatusEngine(HostInventoryService &inventory, QObject *parent = nullptr);

    const QHash<QUuid, ClusterConnectionVisualState> &statuses() const { return m_statuses; }
    std::optional<ClusterConnectionVisualState> status(const QUuid &id) const;
    // Only a state an RDP session or a web tab set last: what the connection itself reports.
    std::optional<ClusterConnectionVisualState> liveStatus(const QUuid &id) const;

    // An RDP session's or web tab's state; an unchanged state publishes nothing.
    void setStatus(ClusterConnectionVisualState state, const QUuid &id, SessionStatusSource source);
    // The entry goes (an RDP session closed) until the next event names the session.
    void removeStatus(const QUuid &id);

signals:
    void statusesChanged();

private:
    void applyInventory();

    QPointer<HostInventoryService> m_inventory;
    QHash<QUuid, ClusterConnectionVisualState> m_statuses;
    QHash<QUuid, SessionStatusSource> m_owners;
};

} // namespace obre
