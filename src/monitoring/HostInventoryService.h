#pragma once

#include "model/Session.h"
#include "monitoring/HostInventory.h"
#include "monitoring/HostProbeRun.h"
#include "monitoring/InventoryCache.h"
#include "monitoring/ProbeTasks.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <functional>

namespace obre {

// The hardware inventory of every SSH host, by session id, learned over ssh, reused for a
// week and cached on disk. At most one probe per session runs; a probe that was refreshed
// or forgotten is stopped and its result never lands. UI thread only.
class HostInventoryService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxAgeSeconds = 604800;

    // An empty cache path keeps nothing on disk. The cache is read here, once.
    explicit HostInventoryService(const QString &cachePath, HostProbeEnvironment environment = {},
                                  QObject *parent = nullptr);
    // No cache, no probes until asked (tests and views that only read).
    explicit HostInventoryService(QObject *parent = nullptr);

    const QHash<QUuid, HostInventory> &inventories() const { return m_inventories; }
    const QHash<QUuid, InventoryProbeState> &probeStates() const { return m_probeStates; }
    InventoryProbeState state(const QUuid &id) const { return m_probeStates.value(id); }
    bool isProbing(const QUuid &id) const { return m_tasks.contains(id); }
    int runningProbes() const { return int(m_tasks.size()); }
    // The ssh child of the session's running probe; 0 when none runs.
    qint64 probeProcessId(const QUuid &id) const
    {
        const HostProbeRun *run = m_tasks.run(id);
        return run ? run->processId() : 0;
    }

    // Starts a probe unless one runs or the inventory is younger than a week; a session
    // that is not SSH becomes unavailable.
    void probe(const Session &session);
    // Stops the session's probe, drops what is known, and probes again.
    void refresh(const Session &session);
    // Stops the session's probe, drops what is known and rewrites the cache without it.
    void forget(const QUuid &id);
    // The target gets the source's inventory and state (or loses its own).
    void copyState(const QUuid &from, const QUuid &to);
    // An inventory learned elsewhere (the cache of another window, tests): stored as available.
    void setInventory(const QUuid &id, const HostInventory &inventory);

    // The clock (tests move it).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void inventoriesChanged();
    void probeStatesChanged();

private:
    void setState(const QUuid &id, InventoryProbeState state);
    void applyOutcome(const Session &session, HostProbeOutcome outcome);
    void saveCache();

    HostProbeEnvironment m_environment;
    std::optional<InventoryCache> m_cache;
    QHash<QUuid, HostInventory> m_inventories;
    QHash<QUuid, InventoryProbeState> m_probeStates;
    ProbeTasks<QUuid> m_tasks;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
};

} // namespace obre
