#pragma once

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/K8sResource.h"

#include <optional>

namespace obre {

// The API path, kind and identity of an object of a workspace page, for reads and writes of
// the object itself; none for pages whose objects the YAML panel does not edit.
std::optional<K8sWrite> k8sWriteTarget(K8sResource resource, const QString &namespaceName, const QString &name);
// The same for any page whose kind has an API path: the object to view, whether or not the
// YAML panel edits objects of its kind.
std::optional<K8sWrite> k8sObjectTarget(K8sResource resource, const QString &namespaceName, const QString &name);

} // namespace obre
