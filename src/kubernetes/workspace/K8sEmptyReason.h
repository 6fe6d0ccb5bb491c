#pragma once

#include "kubernetes/models/K8sResource.h"

#include <QString>

namespace obre {

struct KubernetesClusterRuntimeState;

// Why a kind's page of a cluster may show no object, in a few words under its empty text:
// "cannot reach this cluster: …" while it is out of reach, the kind's own load
// ("no access", "not served by this server", the list's error), "loading…" before its first
// list and "not connected" before any. Empty when the kind was listed and has nothing.
QString k8sEmptyReason(const KubernetesClusterRuntimeState &state, K8sResource kind);

} // namespace obre
