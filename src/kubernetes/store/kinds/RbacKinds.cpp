#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

// The access-control kinds.

namespace {

// The name, with a wildcard chip when a rule grants "*".
template<class Role>
void accessName(K8sRow &row, const Role &role, const QDateTime &)
{
    kinds::addNameWithChip(row, role.hasWildcard(), QStringLiteral("*"), kinds::cell::error,
                           QStringLiteral("Rule grants wildcard verb / resource / apiGroup"));
}

// The first six verbs, the escalating ones in red, then how many more; every verb in the tooltip.
template<class Role>
void verbsCell(K8sRow &row, const Role &role, const QDateTime &)
{
    const QStringList verbs = role.allVerbs();
    if (verbs.isEmpty()) {
        kinds::addDash(row);
        return;
    }
    const QStringList dangerous = role.dangerousVerbs();
    const QString all = verbs.join(QStringLiteral(", "));
    kinds::add(row, all);
    kinds::style(row, kinds::cell::secondary, 100, K8sCellStyle::regular);
    QList<K8sCellRun> runs;
    for (const QString &verb : verbs.mid(0, 6))
        runs.append({verb, dangerous.contains(verb) ? kinds::cell::error : kinds::cell::secondary});
    if (verbs.size() > 6)
        runs.append({QStringLiteral("+%1").arg(verbs.size() - 6), kinds::cell::muted, 70});
    kinds::setRuns(row, std::move(runs), all);
}

// The risk hint: a chip for cluster-admin, dangerous or sensitive rules, else a dash.
template<class Role>
void riskCell(K8sRow &row, const Role &role, const QDateTime &)
{
    const kube::AccessRiskLevel risk = kube::accessRisk(role.rules, std::is_same_v<Role, kube::ClusterRole>);
    // Sorted by whether a rule grants "*", whatever the chip says.
    const int wildcard = role.hasWildcard() ? 1 : 0;
    if (risk == kube::AccessRiskLevel::none) {
        kinds::addDash(row, wildcard);
        return;
    }
    const QString label = kube::accessRiskText(risk);
    const QRgb tint = risk == kube::AccessRiskLevel::clusterAdmin
        ? kinds::cell::critical
        : (risk == kube::AccessRiskLevel::dangerous ? kinds::cell::error : kinds::cell::warning);
    kinds::add(row, label, wildcard);
    kinds::setRuns(row, {kinds::chip(label, tint)}, label);
}

} // namespace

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
              {kinds::flexName(), &accessName<kube::Role>},
              kinds::namespaceCell<kube::Role>(),
              {kinds::column("rules", "RULES", 56, 44),
               +[](K8sRow &row, const kube::Role &role, const QDateTime &) {
                   kinds::addCount(row, role.rules ? role.rules->size() : 0);
                   kinds::style(row, kinds::cell::secondary);
               }},
              {kinds::column("resources", "RES", 56, 44),
               +[](K8sRow &row, const kube::Role &role, const QDateTime &) {
                   kinds::addCount(row, role.distinctResourceCount());
                   kinds::style(row, kinds::cell::secondary);
               }},
              {kinds::unsortable("verbs", "VERBS", 200, 100), &verbsCell<kube::Role>},
              {kinds::column("warn", "RISK", 64, 50), &riskCell<kube::Role>},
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
              {kinds::flexName(), &accessName<kube::ClusterRole>},
              {kinds::column("rules", "RULES", 56, 44),
               +[](K8sRow &row, const kube::ClusterRole &role, const QDateTime &) {
                   kinds::addCount(row, role.rules ? role.rules->size() : 0);
                   kinds::style(row, kinds::cell::secondary);
               }},
              {kinds::column("resources", "RES", 56, 44),
               +[](K8sRow &row, const kube::ClusterRole &role, const QDateTime &) {
                   kinds::addCount(row, role.distinctResourceCount());
                   kinds::style(row, kinds::cell::secondary);
               }},
              {kinds::unsortable("verbs", "VERBS", 240, 100), &verbsCell<kube::ClusterRole>},
              {kinds::column("aggregated", "AGG", 50, 40),
               +[](K8sRow &row, const kube::ClusterRole &role, const QDateTime &) {
                   if (!role.aggregationRule) {
                       kinds::addDash(row, 0);
                       return;
                   }
                   kinds::add(row, QStringLiteral("agg"), 1);
                   kinds::setRuns(row, {kinds::chip(QStringLiteral("agg"), kinds::cell::link)},
                                  QStringLiteral("Aggregated ClusterRole \u2014 rules composed by controller from "
                                                 "labelled ClusterRoles"));
               }},
              {kinds::column("warn", "RISK", 96, 70), &riskCell<kube::ClusterRole>},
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
                   kinds::add(row, binding.roleRef ? kinds::text(binding.roleRef->kind) + u'/' + kinds::text(binding.roleRef->name)
                                                   : QStringLiteral("/"),
                              binding.roleRef ? kinds::text(binding.roleRef->name) : QString());
                   kinds::style(row, kinds::cell::secondary);
                   // Long role names keep their kind and their distinguishing end.
                   row.styles.last().elideMiddle = true;
               }},
              {kinds::column("subjects", "SUBJECTS", 240, 100),
               +[](K8sRow &row, const kube::RoleBinding &binding, const QDateTime &) {
                   const QString summary = binding.subjectsSummary();
                   kinds::add(row, summary.isEmpty() ? QStringLiteral("\u2014") : summary, summary);
                   kinds::style(row, kinds::cell::secondary);
               }},
              {kinds::column("subjectCount", "COUNT", 56, 44),
               +[](K8sRow &row, const kube::RoleBinding &binding, const QDateTime &) {
                   kinds::addCount(row, binding.subjects ? binding.subjects->size() : 0);
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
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
                   kinds::add(row, binding.roleRef ? kinds::text(binding.roleRef->kind) + u'/' + kinds::text(binding.roleRef->name)
                                                   : QStringLiteral("/"),
                              binding.roleRef ? kinds::text(binding.roleRef->name) : QString());
                   kinds::style(row, kinds::cell::secondary);
                   // Long role names keep their kind and their distinguishing end.
                   row.styles.last().elideMiddle = true;
               }},
              {kinds::column("subjects", "SUBJECTS", 280, 100),
               +[](K8sRow &row, const kube::ClusterRoleBinding &binding, const QDateTime &) {
                   const QString summary = binding.subjectsSummary();
                   kinds::add(row, summary.isEmpty() ? QStringLiteral("\u2014") : summary, summary);
                   kinds::style(row, kinds::cell::secondary);
               }},
              {kinds::column("subjectCount", "COUNT", 56, 44),
               +[](K8sRow &row, const kube::ClusterRoleBinding &binding, const QDateTime &) {
                   kinds::addCount(row, binding.subjects ? binding.subjects->size() : 0);
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
               }},
              kinds::ageCell<kube::ClusterRoleBinding>()})});
}

} // namespace obre
