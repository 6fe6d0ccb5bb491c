/*
 * Turns changes in the registry into the end of trust on local ports. A snapshot of running
 * forwards, keyed by port, is taken at construction; each unifiedChanged compares it with a fresh
 * one and forgets the trust of the ports that differ.
 */
#include "web/ui/LoopbackTrustEnding.h"

#include "model/ConnectivityRegistry.h"
#include "web/TrustedCertificateStore.h"

namespace obre {

QHash<int, QUuid> runningForwardPorts(const QList<UnifiedTunnel> &tunnels)
{
    QHash<int, QUuid> ports;
    // Two running tunnels on one port leave one entry, the later in the list.
    for (const UnifiedTunnel &tunnel : tunnels)
        if (tunnel.localPort > 0 && tunnel.state.isRunning())
            ports.insert(tunnel.localPort, tunnel.id);
    return ports;
}

QSet<int> endedForwardPorts(const QHash<int, QUuid> &before, const QHash<int, QUuid> &after)
{
    QSet<int> ended;
    // With 8080:A and 9090:B before and 8080:C after, both ports are returned; a port found only
    // in after is not.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            ended.insert(it.key());
    return ended;
}

LoopbackTrustEnding::LoopbackTrustEnding(ConnectivityRegistry &registry, TrustedCertificateStore &trust,
                                         QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_trust(trust)
    , m_running(runningForwardPorts(registry.unified()))
{
    connect(&registry, &ConnectivityRegistry::unifiedChanged, this, &LoopbackTrustEnding::update);
}

void LoopbackTrustEnding::update()
{
    const QHash<int, QUuid> now = runningForwardPorts(m_registry.unified());
    for (int port : endedForwardPorts(m_running, now))
        m_trust.forgetLoopbackPort(port);
    // Replaced last, since the comparison needs the old snapshot.
    m_running = now;
}

} // namespace obre

#include "moc_LoopbackTrustEnding.cpp"
