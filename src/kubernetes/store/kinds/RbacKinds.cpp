#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

// The access-control kinds.

K8sKindDescriptor rolesKind()
{
    return describeKind<kube::Role>(
        {.resource = K8sResource::roles,
         .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"), QStringLiteral("roles")},
         .logName = QStringLiteral("roles"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::Role>(
             QStringLiteral("roles"), QStringLiteral("No Roles found"), K8sFilterRule::namespaceAndSearch,
             {
              kinds::nameCell<kube::Role>(),
              kinds::namespaceCell<kube::Role>(),
              {kinds::column("rules", "RULES", 56, 44),
               +[](K8sRow &row, const kube::Role &role, const QDateTime &) {
                   kinds::addCount(row, role.rules ? role.rules->size() : 0);
               }},
              {kinds::column("resources", "RES", 56, 44),
               +[](K8sRow &row, const kube::Role &role, const QDateTime &) {
                   kinds::addCount(row, role.resourceCount());
               }},
              {kinds::unsortable("verbs", "VERBS", 200, 100),
               +[](K8sRow &row, const kube::Role &role, const QDateTime &) {
                   kinds::add(row, role.allVerbs().join(QStringLiteral(", ")));
               }},
              {kinds::column("warn", "RISK", 64, 50),
               +[](K8sRow &row, const kube::Role &role, const QDateTime &) {
                   kinds::add(row, role.hasWildcard() ? QStringLiteral("Wildcard") : QString(), role.hasWildcard() ? 1 : 0);
               }},
              kinds::ageCell<kube::Role>()})});
}

K8sKindDescriptor clusterRolesKind()
{
    return describeKind<kube::ClusterRole>({.resource = K8sResource::clusterRoles,
                                            .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"),
                                                    QStringLiteral("clusterroles"), false},
                                            .logName = QStringLiteral("clusterRoles"),
                                            .tier = K8sRefreshTier::further,
                                            .table = K8sKindTable::cells<kube::ClusterRole>(
             QStringLiteral("clusterroles"), QStringLiteral("No ClusterRoles found"), K8sFilterRule::searchOnly,
             {
              kinds::nameCell<kube::ClusterRole>(),
              {kinds::column("rules", "RULES", 56, 44),
               +[](K8sRow &row, const kube::ClusterRole &role, const QDateTime &) {
                   kinds::addCount(row, role.rules ? role.rules->size() : 0);
               }},
              {kinds::column("resources", "RES", 56, 44),
               +[](K8sRow &row, const kube::ClusterRole &role, const QDateTime &) {
                   kinds::addCount(row, role.resourceCount());
               }},
              {kinds::unsortable("verbs", "VERBS", 240, 100),
               +[](K8sRow &row, const kube::ClusterRole &role, const QDateTime &) {
                   kinds::add(row, role.allVerbs().join(QStringLiteral(", ")));
               }},
              {kinds::column("aggregated", "AGG", 50, 40),
               +[](K8sRow &row, const kube::ClusterRole &role, const QDateTime &) {
                   kinds::addFlag(row, role.aggregationRule.has_value());
               }},
              {kinds::column("warn", "RISK", 96, 70),
               +[](K8sRow &row, const kube::ClusterRole &role, const QDateTime &) {
                   kinds::add(row, role.hasWildcard() ? QStringLiteral("Wildcard") : QString(), role.hasWildcard() ? 1 : 0);
               }},
              kinds::ageCell<kube::ClusterRole>()})});
}

K8sKindDescriptor roleBindingsKind()
{
    return describeKind<kube::RoleBinding>(
        {.resource = K8sResource::roleBindings,
         .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"), QStringLiteral("rolebindings")},
         .logName = QStringLiteral("roleBindings"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::RoleBinding>(
             QStringLiteral("rolebindings"), QStringLiteral("No RoleBindings found"), K8sFilterRule::namespaceAndSearch,
             {
              kinds::nameCell<kube::RoleBinding>(),
              kinds::namespaceCell<kube::RoleBinding>(),
              {kinds::column("role", "ROLE", 200, 100),
               +[](K8sRow &row, const kube::RoleBinding &binding, const QDateTime &) {
                   kinds::add(row, binding.roleRef ? kinds::text(binding.roleRef->name) : QString());
               }},
              {kinds::column("subjects", "SUBJECTS", 240, 100),
               +[](K8sRow &row, const kube::RoleBinding &binding, const QDateTime &) {
                   kinds::add(row, binding.subjectsSummary());
               }},
              {kinds::column("subjectCount", "COUNT", 56, 44),
               +[](K8sRow &row, const kube::RoleBinding &binding, const QDateTime &) {
                   kinds::addCount(row, binding.subjects ? binding.subjects->size() : 0);
               }},
              kinds::ageCell<kube::RoleBinding>()})});
}

K8sKindDescriptor clusterRoleBindingsKind()
{
    return describeKind<kube::ClusterRoleBinding>(
        {.resource = K8sResource::clusterRoleBindings,
         .api = {QStringLiteral("rbac.authorization.k8s.io"), QStringLiteral("v1"),
                 QStringLiteral("clusterrolebindings"), false},
         .logName = QStringLiteral("clusterRoleBindings"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::ClusterRoleBinding>(
             QStringLiteral("clusterrolebindings"), QStringLiteral("No ClusterRoleBindings found"), K8sFilterRule::searchOnly,
             {
              kinds::nameCell<kube::ClusterRoleBinding>(),
              {kinds::column("role", "ROLE", 200, 100),
               +[](K8sRow &row, const kube::ClusterRoleBinding &binding, const QDateTime &) {
                   kinds::add(row, binding.roleRef ? kinds::text(binding.roleRef->name) : QString());
               }},
              {kinds::column("subjects", "SUBJECTS", 280, 100),
               +[](K8sRow &row, const kube::ClusterRoleBinding &binding, const QDateTime &) {
                   kinds::add(row, binding.subjectsSummary());
               }},
              {kinds::column("subjectCount", "COUNT", 56, 44),
               +[](K8sRow &row, const kube::ClusterRoleBinding &binding, const QDateTime &) {
                   kinds::addCount(row, binding.subjects ? binding.subjects->size() : 0);
               }},
              kinds::ageCell<kube::ClusterRoleBinding>()})});
}

} // namespace obre
