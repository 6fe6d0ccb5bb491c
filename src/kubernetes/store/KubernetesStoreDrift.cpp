/*
 * Switches a cluster to the new API server noted in its drift: the snapshot is changed first, then
 * the record, then the drift is cleared and the cluster reconnects.
 */
#include "kubernetes/store/KubernetesStore.h"

#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "logging/AuditLogStore.h"

namespace obre {

std::expected<void, QString> KubernetesStore::acceptKubeconfigServer(const QUuid &clusterId)
{
    const auto record = cluster(clusterId);
    // A copy, because the audit entry on success still reads both servers after the stored drift
    // has been reset.
    const std::optional<KubeconfigDrift> drift = state(clusterId).kubeconfigDrift;
    if (!record || !drift)
        return std::unexpected(QStringLiteral("There is no new server to accept for this cluster."));
    AuditLogStore &audit = m_environment.audit ? *m_environment.audit : AuditLogStore::shared();
    const auto audited = [&](AuditResult result, std::optional<QString> error) {
        audit.log(AuditCategory::kubernetes, QStringLiteral("kubernetes.cluster.server_accepted"),
                  AuditSeverity::warning, std::nullopt, std::nullopt, record->contextName,
                  toRaw(record->environmentId), std::nullopt, std::nullopt,
                  QStringLiteral("Accepted the new API server of Kubernetes cluster '%1'").arg(record->contextName),
                  {{QStringLiteral("previousServer"), drift->snapshotServer},
                   {QStringLiteral("server"), drift->liveServer}},
                  result, std::move(error));
    };
    // This step can fail, so it comes before any change to the store: on an error the record and
    // the drift stay as they were, and accepting can be tried again.
    if (auto accepted = KubeconfigSnapshot::acceptLiveServer(*record, drift->liveServer); !accepted) {
        audited(AuditResult::failure, accepted.error());
        return std::unexpected(accepted.error());
    }
    KubernetesClusterRecord changed = *record;
    changed.serverURL = drift->liveServer;
    updateCluster(changed);
    updateState(clusterId, [](KubernetesClusterRuntimeState &s) { s.kubeconfigDrift.reset(); });
    audited(AuditResult::success, std::nullopt);
    // A connection made earlier was made for the former server. The result of connecting is
    // dropped, so success means accepted, not connected.
    disconnectCluster(clusterId);
    (void)connectCluster(clusterId, true);
    return {};
}

} // namespace obre
