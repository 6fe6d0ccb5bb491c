#pragma once

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/K8sResource.h"

#include <optional>

namespace obre {

// The API path, kind and identity of an object of a workspace page, for reads and writes of
// the object itself; none for pages whose objects the YAML panel does not edit.
std::optional<K8sWrite> k8sWriteTarget(K8sResource resource, const QString &namespaceName, const QString &name);

} // namespace obre
