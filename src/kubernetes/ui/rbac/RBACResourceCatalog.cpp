#include "kubernetes/ui/rbac/RBACResourceCatalog.h"

#include "core/LocalizedSearch.h"
#include "kubernetes/store/K8sKindRegistry.h"

#include <algorithm>
#include <optional>

namespace obre::kube {

using namespace Qt::StringLiterals;

namespace {

struct CatalogRow {
    QString name;
    QString label;
    QString category;
    // Only for a resource no kind of the program describes.
    std::optional<QString> apiGroup;
};

QString groupOf(const CatalogRow &row)
{
    if (row.apiGroup)
        return *row.apiGroup;
    const QString resource = row.name.section(u'/', 0, 0);
    const K8sKindDescriptor *kind = K8sKindRegistry::shared().findPlural(resource);
    Q_ASSERT(kind);
    return kind ? kind->api.group : QString();
}

} // namespace

const QList<K8sResourceCatalog::Entry> &K8sResourceCatalog::entries()
{
    static const QList<Entry> catalog = [] {
        const QList<CatalogRow> rows{
            {u"pods"_s, u"Pods"_s, u"Core"_s, std::nullopt},
            {u"services"_s, u"Services"_s, u"Core"_s, std::nullopt},
            {u"configmaps"_s, u"ConfigMaps"_s, u"Core"_s, std::nullopt},
            {u"secrets"_s, u"Secrets"_s, u"Core"_s, std::nullopt},
            {u"serviceaccounts"_s, u"Service Accounts"_s, u"Core"_s, std::nullopt},
            {u"namespaces"_s, u"Namespaces"_s, u"Core"_s, std::nullopt},
            {u"nodes"_s, u"Nodes"_s, u"Core"_s, std::nullopt},
            {u"endpoints"_s, u"Endpoints"_s, u"Core"_s, std::nullopt},
            {u"events"_s, u"Events"_s, u"Core"_s, std::nullopt},
            {u"persistentvolumeclaims"_s, u"Persistent Volume Claims"_s, u"Core"_s, std::nullopt},
            {u"persistentvolumes"_s, u"Persistent Volumes"_s, u"Core"_s, std::nullopt},
            {u"resourcequotas"_s, u"Resource Quotas"_s, u"Core"_s, std::nullopt},
            {u"limitranges"_s, u"Limit Ranges"_s, u"Core"_s, std::nullopt},
            {u"pods/log"_s, u"Pod Logs"_s, u"Core"_s, std::nullopt},
            {u"pods/exec"_s, u"Pod Exec"_s, u"Core"_s, std::nullopt},
            {u"pods/portforward"_s, u"Pod Port Forward"_s, u"Core"_s, std::nullopt},
            {u"deployments"_s, u"Deployments"_s, u"Workloads"_s, std::nullopt},
            {u"daemonsets"_s, u"DaemonSets"_s, u"Workloads"_s, std::nullopt},
            {u"statefulsets"_s, u"StatefulSets"_s, u"Workloads"_s, std::nullopt},
            {u"replicasets"_s, u"ReplicaSets"_s, u"Workloads"_s, std::nullopt},
            {u"jobs"_s, u"Jobs"_s, u"Batch"_s, std::nullopt},
            {u"cronjobs"_s, u"CronJobs"_s, u"Batch"_s, std::nullopt},
            {u"ingresses"_s, u"Ingresses"_s, u"Networking"_s, std::nullopt},
            {u"networkpolicies"_s, u"Network Policies"_s, u"Networking"_s, std::nullopt},
            {u"ingressclasses"_s, u"Ingress Classes"_s, u"Networking"_s, std::nullopt},
            {u"roles"_s, u"Roles"_s, u"RBAC"_s, std::nullopt},
            {u"clusterroles"_s, u"Cluster Roles"_s, u"RBAC"_s, std::nullopt},
            {u"rolebindings"_s, u"Role Bindings"_s, u"RBAC"_s, std::nullopt},
            {u"clusterrolebindings"_s, u"Cluster Role Bindings"_s, u"RBAC"_s, std::nullopt},
            {u"storageclasses"_s, u"Storage Classes"_s, u"Storage"_s, std::nullopt},
            {u"volumeattachments"_s, u"Volume Attachments"_s, u"Storage"_s, u"storage.k8s.io"_s},
            {u"horizontalpodautoscalers"_s, u"HPAs"_s, u"Autoscaling"_s, std::nullopt},
            {u"poddisruptionbudgets"_s, u"PDBs"_s, u"Policy"_s, std::nullopt},
            {u"customresourcedefinitions"_s, u"Custom Resource Definitions"_s, u"Extensions"_s, std::nullopt},
        };
        QList<Entry> entries;
        for (const CatalogRow &row : rows)
            entries.append({row.name, groupOf(row), row.label, row.category});
        return entries;
    }();
    return catalog;
}

namespace ruleEdits {

QString resourceDisplayName(const QString &resource)
{
    for (const auto &entry : K8sResourceCatalog::entries())
        if (entry.name == resource)
            return entry.label;
    return resource;
}

QList<CatalogGroup> catalogGroups(const QString &search)
{
    const auto matches = [&search](const QString &text) { return localizedCaseInsensitiveContains(text, search); };
    QList<CatalogGroup> groups;
    for (const auto &entry : K8sResourceCatalog::entries()) {
        // A category's section sits where the category first appears, and gathers all its entries.
        auto group = std::ranges::find(groups, entry.category, &CatalogGroup::category);
        if (group == groups.end())
            group = groups.insert(groups.end(), {entry.category, {}});
        if (search.isEmpty() || matches(entry.label) || matches(entry.name) || matches(entry.category))
            group->entries.append(entry);
    }
    groups.removeIf([](const CatalogGroup &group) { return group.entries.isEmpty(); });
    return groups;
}

} // namespace ruleEdits

} // namespace obre::kube
