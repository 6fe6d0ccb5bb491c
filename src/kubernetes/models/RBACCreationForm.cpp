#include "kubernetes/models/RBACCreationForm.h"

#include "kubernetes/models/ObjectMeta.h"

#include <QRegularExpression>

#include <algorithm>

namespace obre::kube {

namespace {

const QString nameRequired = QStringLiteral("Name is required");
const QString namespaceRequired = QStringLiteral("Namespace is required");
const QString namespaceInvalid = QStringLiteral("Lowercase letters, numbers, hyphens only (max 63 chars)");

bool matchesNamePattern(const QString &name, qsizetype maxLength)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[a-z0-9]([a-z0-9\\-]*[a-z0-9])?\\z"));
    return !name.isEmpty() && name.size() <= maxLength && pattern.match(name).hasMatch();
}

std::optional<QString> namespaceError(const QString &namespaceName, bool clusterScoped)
{
    if (clusterScoped)
        return std::nullopt;
    const QString trimmed = trimBlanks(namespaceName);
    if (trimmed.isEmpty())
        return namespaceRequired;
    if (!RBACCreationFormModel::isValidNamespace(trimmed))
        return namespaceInvalid;
    return std::nullopt;
}

bool hasText(const QStringList &texts)
{
    return std::ranges::any_of(texts, [](const QString &text) { return !trimBlanks(text).isEmpty(); });
}

} // namespace

bool RBACCreationFormModel::isValidName(const QString &name)
{
    return matchesNamePattern(name, 253);
}

bool RBACCreationFormModel::isValidNamespace(const QString &name)
{
    return matchesNamePattern(name, 63);
}

RBACCreationFormModel::ValidationResult RBACCreationFormModel::validate(bool clusterScoped) const
{
    ValidationResult result;
    const QString name = trimBlanks(bindingName);
    if (name.isEmpty())
        result.nameError = nameRequired;
    else if (!isValidName(name))
        result.nameError = QStringLiteral("Lowercase letters, numbers, hyphens only (max 253 chars)");

    if (!roleRef || roleRef->name.isEmpty() || (roleRef->kind != u"Role" && roleRef->kind != u"ClusterRole"))
        result.roleRefError = QStringLiteral("Select a role reference");

    // Blank user and group names are left out of the manifest, so they are no subject.
    if (!hasText(users) && !hasText(groups) && serviceAccounts.isEmpty())
        result.subjectsError = QStringLiteral("Add at least one subject");
    else if (std::ranges::any_of(serviceAccounts, [](const SARef &account) {
                 return !isValidName(account.name) || !isValidNamespace(account.saNamespace);
             }))
        result.subjectsError = QStringLiteral("Service accounts need a valid name and namespace");

    result.namespaceError = kube::namespaceError(namespaceName, clusterScoped);
    return result;
}

QString RBACCreationFormModel::autoName(const QString &roleName)
{
    QString name;
    for (const QChar c : roleName.toLower()) {
        if (c == u' ')
            name += u'-';
        else if (c.isLetterOrNumber() || c == u'-')
            name += c;
    }
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name[begin] == u'-')
        ++begin;
    while (end > begin && name[end - 1] == u'-')
        --end;
    return name.mid(begin, end - begin).left(63);
}

const QList<RoleCreationFormModel::VerbPreset> &RoleCreationFormModel::verbPresets()
{
    static const QList<VerbPreset> presets{
        {QStringLiteral("Read-only"), {"get", "list", "watch"}},
        {QStringLiteral("Read-write"), {"get", "list", "watch", "create", "update", "patch", "delete"}},
        {QStringLiteral("Full access"), {"*"}},
    };
    return presets;
}

bool RoleCreationValidation::Result::isValid() const
{
    return !nameError && !namespaceError && !rulesError && std::ranges::all_of(ruleResults, [](const RuleResult &rule) {
        return !rule.resourcesError && !rule.verbsError;
    });
}

RoleCreationValidation::Result RoleCreationValidation::validate(const RoleCreationFormModel &form, bool clusterScoped)
{
    Result result;
    const QString name = trimBlanks(form.name);
    if (name.isEmpty())
        result.nameError = nameRequired;
    else if (!RBACCreationFormModel::isValidName(name))
        result.nameError = QStringLiteral("Lowercase letters, numbers, and hyphens (max 253 chars)");
    result.namespaceError = namespaceError(form.namespaceName, clusterScoped);
    if (form.rules.isEmpty()) {
        result.rulesError = QStringLiteral("At least one rule is required");
        return result;
    }
    for (const auto &rule : form.rules) {
        RuleResult ruleResult;
        if (rule.resources.isEmpty())
            ruleResult.resourcesError = QStringLiteral("Add at least one resource");
        if (rule.verbs.isEmpty())
            ruleResult.verbsError = QStringLiteral("Add at least one verb");
        result.ruleResults.insert(rule.id, ruleResult);
    }
    return result;
}

const QList<K8sResourceCatalog::Entry> &K8sResourceCatalog::entries()
{
    static const QList<Entry> catalog{
        {"pods", "", "Pods", "Core"},
        {"services", "", "Services", "Core"},
        {"configmaps", "", "ConfigMaps", "Core"},
        {"secrets", "", "Secrets", "Core"},
        {"serviceaccounts", "", "Service Accounts", "Core"},
        {"namespaces", "", "Namespaces", "Core"},
        {"nodes", "", "Nodes", "Core"},
        {"endpoints", "", "Endpoints", "Core"},
        {"events", "", "Events", "Core"},
        {"persistentvolumeclaims", "", "Persistent Volume Claims", "Core"},
        {"persistentvolumes", "", "Persistent Volumes", "Core"},
        {"resourcequotas", "", "Resource Quotas", "Core"},
        {"limitranges", "", "Limit Ranges", "Core"},
        {"pods/log", "", "Pod Logs", "Core"},
        {"pods/exec", "", "Pod Exec", "Core"},
        {"pods/portforward", "", "Pod Port Forward", "Core"},
        {"deployments", "apps", "Deployments", "Workloads"},
        {"daemonsets", "apps", "DaemonSets", "Workloads"},
        {"statefulsets", "apps", "StatefulSets", "Workloads"},
        {"replicasets", "apps", "ReplicaSets", "Workloads"},
        {"jobs", "batch", "Jobs", "Batch"},
        {"cronjobs", "batch", "CronJobs", "Batch"},
        {"ingresses", "networking.k8s.io", "Ingresses", "Networking"},
        {"networkpolicies", "networking.k8s.io", "Network Policies", "Networking"},
        {"ingressclasses", "networking.k8s.io", "Ingress Classes", "Networking"},
        {"roles", "rbac.authorization.k8s.io", "Roles", "RBAC"},
        {"clusterroles", "rbac.authorization.k8s.io", "Cluster Roles", "RBAC"},
        {"rolebindings", "rbac.authorization.k8s.io", "Role Bindings", "RBAC"},
        {"clusterrolebindings", "rbac.authorization.k8s.io", "Cluster Role Bindings", "RBAC"},
        {"storageclasses", "storage.k8s.io", "Storage Classes", "Storage"},
        {"volumeattachments", "storage.k8s.io", "Volume Attachments", "Storage"},
        {"horizontalpodautoscalers", "autoscaling", "HPAs", "Autoscaling"},
        {"poddisruptionbudgets", "policy", "PDBs", "Policy"},
        {"customresourcedefinitions", "apiextensions.k8s.io", "Custom Resource Definitions", "Extensions"},
    };
    return catalog;
}

} // namespace obre::kube
