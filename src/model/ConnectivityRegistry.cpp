/*
 * Gathers the entry lists of the added sources into one cached list and announces it only when it
 * differs from the last. A watched signal starts a debounce timer, whose timeout runs rebuild()
 * once wireUp() has been called; until then timeouts are dropped.
 */
#include "model/ConnectivityRegistry.h"

namespace obre {

ConnectivityRegistry::ConnectivityRegistry(QObject *parent)
    : QObject(parent)
{
}

void ConnectivityRegistry::addSource(std::function<QList<UnifiedTunnel>()> entries)
{
    m_sources.append(std::move(entries));
}

QTimer *ConnectivityRegistry::debounceTimer()
{
    // Starting a running timer again resets its countdown, so a burst of signals ends in one
    // rebuild after the last of them.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(m_debounce);
    connect(timer, &QTimer::timeout, this, [this] {
        if (m_isWiredUp)
            rebuild();
    });
    m_timers.append(timer);
    return timer;
}

void ConnectivityRegistry::setDebounce(std::chrono::milliseconds interval)
{
    m_debounce = interval;
    for (QTimer *timer : std::as_const(m_timers))
        timer->setInterval(interval);
}

void ConnectivityRegistry::wireUp()
{
    if (m_isWiredUp)
        return;
    m_isWiredUp = true;
    rebuild();
}

void ConnectivityRegistry::rebuild()
{
    QList<UnifiedTunnel> list;
    for (const auto &source : std::as_const(m_sources))
        list.append(source());
    if (list == m_unified)
        return;
    // Stored before the signal goes out, so slots that call unified() already see the new list.
    m_unified = std::move(list);
    emit unifiedChanged();
}

QList<UnifiedTunnel> ConnectivityRegistry::tunnels(const QUuid &sessionId) const
{
    QList<UnifiedTunnel> result;
    for (const UnifiedTunnel &entry : m_unified)
        if (const SshTunnelMetadata *ssh = entry.ssh(); ssh && ssh->sessionId && *ssh->sessionId == sessionId)
            result.append(entry);
    return result;
}

} // namespace obre

#include "moc_ConnectivityRegistry.cpp"
