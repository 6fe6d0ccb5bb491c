/*
 * Turns an access-control object into the list of entries its row menu shows. The public menu
 * functions read the name and namespace from the metadata, build the entries peculiar to their
 * kind and pass them to accessMenu, which puts the common ones in front. Names and kubectl
 * commands are composed while the menu is built, whereas the verbs and the role reference are
 * composed by lambdas given to copy. Cluster-scoped kinds pass an empty namespace and leave -n out
 * of their command.
 */
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/workspace/K8sRowMenuParts.h"

// The row menus of service accounts, roles and role bindings: the shared detail, edit and
// delete entries, then the kind's copy entries.
namespace obre {

using namespace Qt::StringLiterals;
using namespace rowmenu;

namespace {

QList<K8sMenuDef> accessMenu(const K8sRowHooks &hooks, const QString &kind, const QString &namespaceName,
                             const QString &name, QList<K8sMenuDef> copies)
{
    // The order of name and namespace is swapped between this function's parameters and the call;
    // both are plain strings, so a mix-up would still compile. The returned block ends with a
    // separator, which is why none is added before the copy entries.
    QList<K8sMenuDef> entries = detailEditDeleteEntries(kind, name, namespaceName, hooks);
    entries << K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)) << copies;
    return entries;
}

template<class R>
K8sMenuDef verbsEntry(const K8sRowHooks &hooks, const R &role)
{
    // The lambda holds its own copy of the role, because the reference passed in may be gone by
    // the time it runs.
    return K8sMenuDef::action(u"Copy Verbs Summary"_s, copy(hooks, [role] { return verbsSummary(role.rules); }));
}

template<class B>
K8sMenuDef roleReferenceEntry(const K8sRowHooks &hooks, const B &binding)
{
    return K8sMenuDef::action(u"Copy Role Reference"_s,
                              copy(hooks, [binding] { return roleReferenceText(binding.roleRef); }));
}

K8sMenuDef describeEntry(const K8sRowHooks &hooks, const QString &command)
{
    return K8sMenuDef::action(u"Copy kubectl describe"_s, copy(hooks, command));
}

} // namespace

QString verbsSummary(const std::optional<QList<kube::PolicyRule>> &rules)
{
    // The verbs of all rules go into one list before sortedDistinct sees them, so a verb repeated
    // in several rules is handled as a repeat within one list. Absent rules or verbs count as
    // empty lists.
    QStringList verbs;
    for (const kube::PolicyRule &rule : rules.value_or(QList<kube::PolicyRule>{}))
        verbs += rule.verbs.value_or(QStringList{});
    return kube::sortedDistinct(verbs).join(u", "_s);
}

QString roleReferenceText(const std::optional<kube::RoleRef> &reference)
{
    // The slash stays even when a side is missing: a full reference gives "Role/reader", one
    // without a name gives "Role/", and no reference at all gives the same "/" as one with neither
    // field.
    if (!reference)
        return u"/"_s;
    return reference->kind.value_or(QString()) + u'/' + reference->name.value_or(QString());
}

QList<K8sMenuDef> serviceAccountRowMenu(const kube::ServiceAccount &account, const K8sRowHooks &hooks)
{
    const QString name = nameOf(account.metadata);
    const QString ns = namespaceOf(account.metadata);
    return accessMenu(hooks, u"ServiceAccount"_s, ns, name,
                      {describeEntry(hooks, u"kubectl describe sa "_s + name + u" -n "_s + ns)});
}

QList<K8sMenuDef> roleRowMenu(const kube::Role &role, const K8sRowHooks &hooks)
{
    const QString name = nameOf(role.metadata);
    const QString ns = namespaceOf(role.metadata);
    return accessMenu(hooks, u"Role"_s, ns, name,
                      {verbsEntry(hooks, role), describeEntry(hooks, u"kubectl describe role "_s + name + u" -n "_s + ns)});
}

QList<K8sMenuDef> clusterRoleRowMenu(const kube::ClusterRole &role, const K8sRowHooks &hooks)
{
    const QString name = nameOf(role.metadata);
    return accessMenu(hooks, u"ClusterRole"_s, QString(), name,
                      {verbsEntry(hooks, role), describeEntry(hooks, u"kubectl describe clusterrole "_s + name)});
}

QList<K8sMenuDef> roleBindingRowMenu(const kube::RoleBinding &binding, const K8sRowHooks &hooks)
{
    const QString name = nameOf(binding.metadata);
    const QString ns = namespaceOf(binding.metadata);
    return accessMenu(hooks, u"RoleBinding"_s, ns, name,
                      {roleReferenceEntry(hooks, binding),
                       describeEntry(hooks, u"kubectl describe rolebinding "_s + name + u" -n "_s + ns)});
}

QList<K8sMenuDef> clusterRoleBindingRowMenu(const kube::ClusterRoleBinding &binding, const K8sRowHooks &hooks)
{
    const QString name = nameOf(binding.metadata);
    return accessMenu(hooks, u"ClusterRoleBinding"_s, QString(), name,
                      {roleReferenceEntry(hooks, binding),
                       describeEntry(hooks, u"kubectl describe clusterrolebinding "_s + name)});
}

} // namespace obre
