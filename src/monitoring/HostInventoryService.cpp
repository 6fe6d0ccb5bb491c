/*
 * Probes SSH hosts for their inventory and holds the results in two hashes keyed by session id,
 * one of inventories and one of probe states. A request enters through probe(), which hands a
 * HostProbeRun to m_tasks; the run's callback brings back its generation number and reaches
 * applyOutcome only if m_tasks accepts it. A success updates both hashes, emits their signals and
 * then saves the cache. copyState and setInventory change memory alone, so their entries are
 * passed to the cache with a later save.
 */
#include "monitoring/HostInventoryService.h"

#include "core/CallStack.h"
#include "core/Diagnostics.h"
#include "console/AppLogger.h"
#include "monitoring/ProbeScripts.h"
#include "platform/AppPaths.h"

namespace obre {

HostInventoryService::HostInventoryService(const QString &cachePath, HostProbeEnvironment environment,
                                           QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
    // Without a path m_cache stays empty, and that is what makes saveCache and forget skip the
    // disk.
    if (cachePath.isEmpty())
        return;
    m_cache.emplace(cachePath);
    const InventoryCache::Loaded loaded = m_cache->load();
    m_inventories = loaded.inventories;
    // The cache holds inventories but no states, so each loaded one is given an available state
    // here. A failure is therefore not remembered across restarts.
    for (auto it = m_inventories.constBegin(); it != m_inventories.constEnd(); ++it)
        m_probeStates.insert(it.key(), InventoryProbeState::available(*it));
}

HostInventoryService::HostInventoryService(QObject *parent)
    : HostInventoryService(QString(), {}, parent)
{
}

void HostInventoryService::setState(const QUuid &id, InventoryProbeState state)
{
    const auto it = m_probeStates.constFind(id);
    // An equal state is not announced again, so views do not redraw for nothing.
    if (it != m_probeStates.constEnd() && *it == state)
        return;
    m_probeStates.insert(id, std::move(state));
    emit probeStatesChanged();
}

void HostInventoryService::probe(const Session &session)
{
    const QUuid id = session.id;
    // Who asks for probes, and how often: every request, before any check.
    diagnostic(u"probe-audit",
               QStringLiteral("entry session.name='%1' session.host='%2' session.id=%3 stack=%4")
                   .arg(session.name, session.host, id.toString(QUuid::WithoutBraces).toUpper().left(8),
                        callStackFrames(0, 6).join(QStringLiteral(" \u21D0 "))));
    if (session.type != SessionType::ssh) {
        setState(id, InventoryProbeState::plain(InventoryProbeState::Plain::unavailable));
        return;
    }
    if (m_tasks.contains(id))
        return;
    if (const HostInventory *known = state(id).inventory(); known && known->probedAt.secsTo(m_now()) < maxAgeSeconds)
        return;
    setState(id, InventoryProbeState::plain(InventoryProbeState::Plain::probing));
    // The parser runs on a background thread, so it captures values and not the service. The
    // outcome callback keeps its own copy of the session, because the caller's reference may be
    // gone when the run ends.
    m_tasks.start(id, [&](quint64 generation) {
        return std::make_unique<HostProbeRun>(
            HostProbeKind::inventory, session, ProbeScripts::inventory(), m_environment.inventoryTimeout,
            m_environment,
            [id, now = m_now()](const QString &output) { return std::any(HostInventory::parse(output, id, now)); },
            [this, session, generation](HostProbeOutcome outcome) {
                if (m_tasks.finish(session.id, generation))
                    applyOutcome(session, std::move(outcome));
            });
    });
}

void HostInventoryService::applyOutcome(const Session &session, HostProbeOutcome outcome)
{
    // A failure replaces the state but leaves m_inventories alone, so an older inventory still
    // held there survives and goes out with the next save.
    if (outcome.failure) {
        setState(session.id, InventoryProbeState::failed(outcome.failure->message));
        AppLogger::shared().warning(
            QStringLiteral("Host probe failed for '%1': %2").arg(session.name, outcome.failure->message), LogSource::system);
        return;
    }
    // The cast must name the exact type the parser wrapped in probe(); any other type throws
    // std::bad_any_cast.
    HostInventory inventory = std::any_cast<HostInventory>(std::move(outcome.parsed));
    // Age counts from the moment the result landed, not from the start time given to the parser.
    inventory.probedAt = m_now();
    m_inventories.insert(session.id, inventory);
    emit inventoriesChanged();
    setState(session.id, InventoryProbeState::available(inventory));
    saveCache();
    QString line = QStringLiteral("Host probe '%1': %2").arg(session.name, inventory.osSummary());
    if (inventory.architecture)
        line += QStringLiteral(" [%1]").arg(*inventory.architecture);
    AppLogger::shared().info(line, LogSource::system);
}

void HostInventoryService::refresh(const Session &session)
{
    // The cancel has to come first, because probe() returns early while m_tasks still contains the
    // session. The cache file is not rewritten here.
    m_tasks.cancel(session.id);
    if (m_inventories.remove(session.id))
        emit inventoriesChanged();
    if (m_probeStates.remove(session.id))
        emit probeStatesChanged();
    probe(session);
}

void HostInventoryService::forget(const QUuid &id)
{
    m_tasks.cancel(id);
    if (m_inventories.remove(id))
        emit inventoriesChanged();
    if (m_probeStates.remove(id))
        emit probeStatesChanged();
    if (m_cache)
        m_cache->forget(id);
    saveCache();
}

void HostInventoryService::copyState(const QUuid &from, const QUuid &to)
{
    if (from == to)
        return;
    copyEntry(m_inventories, from, to);
    emit inventoriesChanged();
    copyEntry(m_probeStates, from, to);
    emit probeStatesChanged();
}

void HostInventoryService::setInventory(const QUuid &id, const HostInventory &inventory)
{
    // The inventory keeps the probedAt it came with, so one learned elsewhere does not become
    // younger by being stored.
    m_inventories.insert(id, inventory);
    emit inventoriesChanged();
    setState(id, InventoryProbeState::available(inventory));
}

void HostInventoryService::saveCache()
{
    // A failed write is only logged; the inventories in memory stay in use.
    if (m_cache && !m_cache->save(m_inventories))
        diagnostic(u"probe", QStringLiteral("inventory cache not written: %1").arg(m_cache->path()));
}

} // namespace obre

#include "moc_HostInventoryService.cpp"
