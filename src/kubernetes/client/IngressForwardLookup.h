#pragma once

#include "kubernetes/models/IngressForward.h"

#include <QCoroTask>

#include <expected>

namespace obre {

class KubernetesAPIClient;

// Where the port forward of an ingress's web UI goes. A backend that names its Service port
// by name alone is resolved by reading the Service once through the cluster's client; every
// failure is returned, never thrown.
QCoro::Task<std::expected<kube::IngressForwardTarget, kube::WebUIError>>
resolveIngressForwardTarget(kube::Ingress ingress, KubernetesAPIClient &client);

} // namespace obre
