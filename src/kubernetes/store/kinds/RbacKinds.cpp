#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

// Access-control kinds shown by name, namespace and age.

K8sKindDescriptor rolesKind()
{
    return describeKind<kube::Role>(
        {.resource = K8sResource::roles,
         .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"), QStringLiteral("roles")},
         .logName = QStringLiteral("roles"),
         .tier = K8sRefreshTier::further,
         .table =
             K8sKindTable::basic<kube::Role>(QStringLiteral("No Roles found"), K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor clusterRolesKind()
{
    return describeKind<kube::ClusterRole>({.resource = K8sResource::clusterRoles,
                                            .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"),
                                                    QStringLiteral("clusterroles"), false},
                                            .logName = QStringLiteral("clusterRoles"),
                                            .tier = K8sRefreshTier::further,
                                            .table = K8sKindTable::basic<kube::ClusterRole>(
                                                QStringLiteral("No ClusterRoles found"), K8sFilterRule::searchOnly)});
}

K8sKindDescriptor roleBindingsKind()
{
    return describeKind<kube::RoleBinding>(
        {.resource = K8sResource::roleBindings,
         .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"), QStringLiteral("rolebindings")},
         .logName = QStringLiteral("roleBindings"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::RoleBinding>(QStringLiteral("No RoleBindings found"),
                                                         K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor clusterRoleBindingsKind()
{
    return describeKind<kube::ClusterRoleBinding>(
        {.resource = K8sResource::clusterRoleBindings,
         .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"),
                 QStringLiteral("clusterrolebindings"), false},
         .logName = QStringLiteral("clusterRoleBindings"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::ClusterRoleBinding>(QStringLiteral("No ClusterRoleBindings found"),
                                                                K8sFilterRule::searchOnly)});
}

} // namespace obre
