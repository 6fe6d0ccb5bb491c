/*
 * Deletes one saved cluster: its live connection and forwards are torn down first, then its
 * snapshot and record go, and the shortened list is saved and the deletion audited.
 */
#include "kubernetes/store/KubernetesStore.h"

#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/runtime/ClusterRuntime.h"
#include "logging/AuditLogStore.h"

namespace obre {

void KubernetesStore::deleteCluster(const QUuid &clusterId)
{
    const auto record = cluster(clusterId);
    if (!record)
        return;
    // A refresh still awaiting its lists compares this epoch with the one it started under and
    // gives up, so it cannot publish into a deleted cluster.
    ++m_connectionEpoch[clusterId];
    // Taken out of the map before disconnecting, so a lookup meanwhile finds no runtime; its
    // destruction waits for the event loop.
    if (ClusterRuntime *runtime = m_runtimes.take(clusterId)) {
        runtime->disconnect();
        runtime->deleteLater();
    }
    // The cluster's running forwards use its snapshot: they stop before the snapshot goes. Their
    // saved entries stay in the list and in the file.
    QList<QUuid> forwards;
    for (const kube::KubernetesPortForward &forward : std::as_const(m_portForwards)) {
        if (forward.clusterId == clusterId)
            forwards.append(forward.id);
    }
    if (!forwards.isEmpty() && m_environment.stopPortForwards)
        m_environment.stopPortForwards(forwards);
    removeState(clusterId);
    // A running refresh holds its own reference and still finishes its waiters.
    m_refreshes.remove(clusterId);
    emit clusterStopped(clusterId, QStringLiteral("cluster deleted"));
    KubeconfigSnapshot::remove(clusterId);
    m_clusters.removeIf([&](const KubernetesClusterRecord &c) { return c.id == clusterId; });
    emit clustersChanged();
    // Runs after the removal, so the first remaining record cannot be the deleted one; an emptied
    // list clears the selection.
    if (m_selectedClusterId == clusterId)
        setSelectedClusterId(m_clusters.isEmpty() ? std::nullopt : std::optional(m_clusters.first().id));
    save();
    AuditLogStore &audit = m_environment.audit ? *m_environment.audit : AuditLogStore::shared();
    audit.log(AuditCategory::kubernetes, QStringLiteral("kubernetes.cluster.deleted"), AuditSeverity::info,
              std::nullopt, std::nullopt, record->contextName, std::nullopt, std::nullopt, std::nullopt,
              QStringLiteral("Deleted Kubernetes cluster '%1'").arg(record->contextName), {}, AuditResult::success);
}

} // namespace obre
