/*
 * Turns a page's kind and the selected namespace into a filled-in request for the YAML editor to
 * create an object with. The kind registry gives the sample and the kind's name, and the write
 * target gives the path.
 */
#include "kubernetes/workspace/K8sCreateRequest.h"
#include "kubernetes/models/NamespaceChoice.h"

#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/workspace/K8sApiPaths.h"

namespace obre {

std::optional<K8sYAMLTabRequest> k8sCreateRequest(K8sResource resource, const KubernetesClusterRecord &cluster,
                                                  const QString &selectedNamespace)
{
    const std::optional<QString> sample = K8sKindRegistry::shared().sample(resource);
    if (!sample)
        return std::nullopt;
    const QString namespaceName = kube::isEveryNamespace(selectedNamespace) ? QStringLiteral("default") : selectedNamespace;
    K8sYAMLTabRequest request;
    request.clusterId = cluster.id;
    request.clusterName = cluster.nickname.value_or(cluster.clusterName);
    request.resourceKind = K8sKindRegistry::shared().kindName(resource);
    request.namespace_ = namespaceName;
    request.isCreate = true;
    request.templateText = sample;
    // The collection the object is posted to.
    if (const auto target = k8sWriteTarget(resource, namespaceName, QString())) {
        request.path = target->path;
        // Asked for with an empty name, the path ends in the separator before it, which goes.
        request.path.chop(1);
    }
    return request;
}

} // namespace obre
