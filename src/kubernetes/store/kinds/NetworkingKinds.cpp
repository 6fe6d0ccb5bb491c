#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

// A slice is also found by the service it belongs to.
K8sKindTable endpointSlicesTable()
{
    auto table = K8sKindTable::basic<kube::EndpointSlice>(QStringLiteral("No EndpointSlices found"),
                                                          K8sFilterRule::serviceSearch);
    table.row = [inner = table.row](const void *object, const QDateTime &now) {
        K8sRow row = inner(object, now);
        row.searchAlias = kube::labelsOf(static_cast<const kube::EndpointSlice *>(object)->metadata)
                              .value(QStringLiteral("kubernetes.io/service-name"));
        return row;
    };
    return table;
}

} // namespace

// Networking kinds shown by name, namespace and age.

K8sKindDescriptor ingressesKind()
{
    return describeKind<kube::Ingress>(
        {.resource = K8sResource::ingresses,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("ingresses")},
         .logName = QStringLiteral("ingresses"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::Ingress>(QStringLiteral("No ingresses found"),
                                                     K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor ingressClassesKind()
{
    return describeKind<kube::IngressClass>(
        {.resource = K8sResource::ingressClasses,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("ingressclasses"), false},
         .logName = QStringLiteral("ingressClasses"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::IngressClass>(QStringLiteral("No IngressClasses found"),
                                                          K8sFilterRule::searchOnly)});
}

K8sKindDescriptor endpointSlicesKind()
{
    return describeKind<kube::EndpointSlice>(
        {.resource = K8sResource::endpointSlices,
         .api = {QStringLiteral("discovery.k8s.io"), QStringLiteral("v1"), QStringLiteral("endpointslices")},
         .logName = QStringLiteral("endpointSlices"),
         .tier = K8sRefreshTier::further,
         .table = endpointSlicesTable()});
}

K8sKindDescriptor networkPoliciesKind()
{
    return describeKind<kube::NetworkPolicy>(
        {.resource = K8sResource::networkPolicies,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("networkpolicies")},
         .logName = QStringLiteral("networkPolicies"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::NetworkPolicy>(QStringLiteral("No NetworkPolicies found"),
                                                           K8sFilterRule::namespaceAndSearch)});
}

} // namespace obre
