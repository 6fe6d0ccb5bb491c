/*
 * Deletes one saved cluster: a request naming it goes through the service's common admission step,
 * and the store is asked to delete it only once that step has let it pass.
 */
#include "kubernetes/workspace/KubernetesActionService.h"

#include "kubernetes/store/KubernetesStore.h"

namespace obre {

using namespace Qt::StringLiterals;

QCoro::Task<K8sActionResult> KubernetesActionService::deleteCluster(QUuid clusterId)
{
    const std::optional<KubernetesClusterRecord> record = savedCluster(clusterId);
    // An id without a saved record counts as success: nothing is asked, and admission is never
    // reached.
    if (!record)
        co_return K8sActionResult();
    Request request;
    request.target = {clusterId, u"Cluster"_s, {}, record->contextName};
    request.title = u"Delete Cluster "_s + record->contextName;
    request.verb = u"Delete"_s;
    request.auditAction = u"cluster_deleted"_s;
    request.destructive = true;
    // Deleting the saved entry sends nothing to the API server, so a cluster without a live
    // connection can be removed as well.
    request.needsClient = false;
    request.message = u"Remove the saved cluster \"%1\" (%2)? Its port forwards stop and its kubeconfig "
                      u"copy is deleted. Nothing changes on the cluster itself."_s.arg(
                          record->contextName, displayName(record->environmentId));
    QCoro::Task<std::optional<K8sActionError>> admitting = admit(request);
    const std::optional<K8sActionError> refused = co_await admitting;
    if (refused)
        co_return K8sActionResult(std::unexpect, *refused);
    // Deleted meanwhile (another window): nothing left to do.
    if (KubernetesStore *store = m_environment.store; store && store->cluster(clusterId))
        store->deleteCluster(clusterId);
    co_return K8sActionResult();
}

} // namespace obre
