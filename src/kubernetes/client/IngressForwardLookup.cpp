#include "kubernetes/client/IngressForwardLookup.h"

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/KubeList.h"

namespace obre {

QCoro::Task<std::expected<kube::IngressForwardTarget, kube::WebUIError>>
resolveIngressForwardTarget(kube::Ingress ingress, KubernetesAPIClient &client)
{
    auto plan = kube::planIngressForward(ingress);
    if (auto *target = std::get_if<kube::IngressForwardTarget>(&plan))
        co_return *target;
    if (auto *error = std::get_if<kube::WebUIError>(&plan))
        co_return std::unexpected(*error);
    const kube::ServiceLookup lookup = std::get<kube::ServiceLookup>(plan);
    const K8sResult<K8sBody> body = co_await client.getJson(lookup.path);
    if (!body)
        co_return kube::finishIngressForward(ingress, lookup.backend, std::unexpected(body.error().description()));
    auto service = kube::decodeObject<kube::Service>(body->data);
    if (!service)
        co_return kube::finishIngressForward(
            ingress, lookup.backend,
            std::unexpected(
                client.reportDecodeFailure(lookup.path, QStringLiteral("Service"), service.error().description(), body->data)
                    .description()));
    co_return kube::finishIngressForward(ingress, lookup.backend, *service);
}

} // namespace obre
