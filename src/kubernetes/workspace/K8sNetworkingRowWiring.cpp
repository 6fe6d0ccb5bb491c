#include "kubernetes/models/Ingress.h"
#include "kubernetes/store/K8sRow.h"
#include "kubernetes/workspace/K8sRowWiring.h"

namespace obre {

void addNetworkingRowWirings(K8sRowWirings &wirings)
{
    K8sRowWiring ingresses;
    ingresses.webUI = [](const void *object, const K8sRow &) {
        return std::optional(*static_cast<const kube::Ingress *>(object));
    };
    // A click opens the address; "Show Details" opens the inspector.
    ingresses.click = K8sRowClick::webUI;
    wirings.add(K8sResource::ingresses, std::move(ingresses));
}

} // namespace obre
