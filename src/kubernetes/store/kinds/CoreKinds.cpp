#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

// Kinds of the core API group shown by name, namespace and age.

K8sKindDescriptor configMapsKind()
{
    return describeKind<kube::ConfigMap>(
        {.resource = K8sResource::configMaps,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("configmaps")},
         .logName = QStringLiteral("configmaps"),
         .tier = K8sRefreshTier::core,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::ConfigMap>(QStringLiteral("No ConfigMaps found"),
                                                       K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor secretsKind()
{
    return describeKind<kube::Secret>({.resource = K8sResource::secrets,
                                       .api = {{}, QStringLiteral("v1"), QStringLiteral("secrets")},
                                       .logName = QStringLiteral("secrets"),
                                       .tier = K8sRefreshTier::core,
                                       .editsInYaml = true,
                                       .table = K8sKindTable::basic<kube::Secret>(QStringLiteral("No Secrets found"),
                                                                                  K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor namespacesKind()
{
    return describeKind<kube::KubeNamespace>({.resource = K8sResource::namespaces,
                                              .api = {{}, QStringLiteral("v1"), QStringLiteral("namespaces"), false},
                                              .logName = QStringLiteral("ns"),
                                              .tier = K8sRefreshTier::core,
                                              .editsInYaml = true,
                                              .table = K8sKindTable::basic<kube::KubeNamespace>(
                                                  QStringLiteral("No namespaces found"), K8sFilterRule::searchOnly)});
}

K8sKindDescriptor endpointsKind()
{
    return describeKind<kube::Endpoints>(
        {.resource = K8sResource::endpoints,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("endpoints")},
         .logName = QStringLiteral("endpoints"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::Endpoints>(QStringLiteral("No Endpoints found"),
                                                       K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor serviceAccountsKind()
{
    return describeKind<kube::ServiceAccount>(
        {.resource = K8sResource::serviceAccounts,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("serviceaccounts")},
         .logName = QStringLiteral("serviceAccounts"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::ServiceAccount>(QStringLiteral("No ServiceAccounts found"),
                                                            K8sFilterRule::namespaceAndSearch)});
}

} // namespace obre
