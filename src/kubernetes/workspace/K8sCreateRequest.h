#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/store/KubernetesStore.h"

#include <optional>

namespace obre {

// The YAML editor request that creates an object of a page's kind from its sample manifest,
// in the selected namespace ("default" under every namespace); none for pages without a sample.
std::optional<K8sYAMLTabRequest> k8sCreateRequest(K8sResource resource, const KubernetesClusterRecord &cluster,
                                                  const QString &selectedNamespace);

} // namespace obre
