/*
 * Resolves a resource kind in the shared registry and derives one object's path, kind and identity
 * from it; k8sWriteTarget adds the editing condition and then delegates, so both functions agree
 * on the result.
 */
#include "kubernetes/workspace/K8sApiPaths.h"

#include "kubernetes/store/K8sKindRegistry.h"

namespace obre {

std::optional<K8sWrite> k8sWriteTarget(K8sResource resource, const QString &namespaceName, const QString &name)
{
    const K8sKindDescriptor *kind = K8sKindRegistry::shared().find(resource);
    if (!kind || !kind->editsInYaml)
        return std::nullopt;
    return k8sObjectTarget(resource, namespaceName, name);
}

std::optional<K8sWrite> k8sObjectTarget(K8sResource resource, const QString &namespaceName, const QString &name)
{
    const K8sKindDescriptor *kind = K8sKindRegistry::shared().find(resource);
    if (!kind || kind->api.plural.isEmpty())
        return std::nullopt;
    // A namespace given for a cluster-scoped kind is left out of the identity.
    return K8sWrite{kind->api.objectPath(namespaceName, name), kind->kind,
                    kind->api.namespaced ? namespaceName : QString(), name};
}

} // namespace obre
