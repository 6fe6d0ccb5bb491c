#pragma once

#include "kubernetes/models/K8sResource.h"

#include <QString>

#include <optional>

// The starting manifest offered when a new object of a kind is created.
namespace obre::kube::K8sSampleManifests {

// "Pod", "Helm Values"; "Resource" for a page without a kind of its own.
QString kindName(K8sResource resource);
// One YAML document beginning with apiVersion, kind and metadata; nothing for the pages
// that cannot be created from a sample. The Secret's sample password is new every time.
std::optional<QString> yaml(K8sResource resource);

} // namespace obre::kube::K8sSampleManifests
