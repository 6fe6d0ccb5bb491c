#include "model/UnifiedTunnel.h"

namespace obre {

namespace {

size_t hashMetadata(const SourceMetadata &metadata, size_t seed)
{
    if (const auto *m = std::get_if<SshTunnelMetadata>(&metadata))
        return qHashMulti(seed, m->sessionId.value_or(QUuid()), m->sessionId.has_value(), m->sessionName,
                          int(m->forwardingType), int(m->ownerKind));
    if (const auto *m = std::get_if<KubernetesForwardMetadata>(&metadata))
        return qHashMulti(seed, m->clusterId, m->clusterName, m->namespaceName, m->targetKind, m->targetName);
    const auto &m = std::get<KubernetesWebUIMetadata>(metadata);
    return qHashMulti(seed, m.sessionId, m.clusterId, m.clusterName, m.resourceKind, m.namespaceName, m.resourceName,
                      m.displayName, m.strategyLabel);
}

} // namespace

size_t qHash(const UnifiedTunnel &tunnel, size_t seed)
{
    seed = qHashMulti(seed, tunnel.id, tunnel.label, tunnel.localPort, tunnel.bindAddress, tunnel.state,
                      tunnel.startedAt.value_or(QDateTime()), int(tunnel.metadata.index()));
    return hashMetadata(tunnel.metadata, seed);
}

int portFromText(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // QString::toInt accepts surrounding blanks; a saved text with blanks is no number.
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return 0;
    return value;
}

} // namespace obre
