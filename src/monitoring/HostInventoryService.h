#pragma once

#include "monitoring/HostProbeState.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>

namespace obre {

// The hardware inventory of one SSH host, as its probe reported it (key and value).
struct HostInventory {
    QMap<QString, QString> fields;

    bool operator==(const HostInventory &) const = default;
};

// The hardware inventory of every SSH host, by session id. UI thread only.
class HostInventoryService : public QObject {
    Q_OBJECT
public:
    using Cancel = std::function<void()>;

    static HostInventoryService &shared();

    explicit HostInventoryService(QObject *parent = nullptr);

    const QHash<QUuid, HostInventory> &inventories() const { return m_inventories; }
    const QHash<QUuid, HostProbeState> &probeStates() const { return m_probeStates; }

    void setInventory(const QUuid &sessionId, const HostInventory &inventory);
    void setProbeState(const QUuid &sessionId, HostProbeState state);
    // Registers the running probe of a session; cancel ends it.
    void registerProbe(const QUuid &sessionId, Cancel cancel);
    bool isProbing(const QUuid &sessionId) const { return m_probeTasks.contains(sessionId); }

    // Cancels the session's running probe and drops its inventory and probe state, so the
    // next probe starts from nothing.
    void forget(const QUuid &sessionId);
    // Gives `to` a copy of the inventory and probe state held for `from`; `from` keeps them.
    void copyInventory(const QUuid &from, const QUuid &to);

signals:
    void inventoriesChanged();
    void probeStatesChanged();

private:
    QHash<QUuid, HostInventory> m_inventories;
    QHash<QUuid, HostProbeState> m_probeStates;
    QHash<QUuid, Cancel> m_probeTasks;
};

} // namespace obre
