#include "kubernetes/models/K8sResource.h"

#include "core/EnumTable.h"

namespace obre {

namespace {

using R = K8sResource;
using E = EnumEntry<R>;

// Titles are also the stored texts. Icons follow in the same order.
constexpr EnumTable resources{std::array{
    E{R::overview, "Overview"},
    E{R::applications, "Applications"},
    E{R::pods, "Pods"},
    E{R::deployments, "Deployments"},
    E{R::daemonSets, "DaemonSets"},
    E{R::statefulSets, "StatefulSets"},
    E{R::replicaSets, "ReplicaSets"},
    E{R::replicationControllers, "Replication Controllers"},
    E{R::jobs, "Jobs"},
    E{R::cronJobs, "CronJobs"},
    E{R::configMaps, "ConfigMaps"},
    E{R::secrets, "Secrets"},
    E{R::resourceQuotas, "Resource Quotas"},
    E{R::limitRanges, "Limit Ranges"},
    E{R::hpas, "Horizontal Pod Autoscalers"},
    E{R::pdbs, "Pod Disruption Budgets"},
    E{R::priorityClasses, "Priority Classes"},
    E{R::runtimeClasses, "Runtime Classes"},
    E{R::leases, "Leases"},
    E{R::mutatingWebhooks, "Mutating Webhook Configurations"},
    E{R::validatingWebhooks, "Validating Webhook Configurations"},
    E{R::services, "Services"},
    E{R::endpointSlices, "Endpoint Slices"},
    E{R::endpoints, "Endpoints"},
    E{R::ingresses, "Ingresses"},
    E{R::ingressClasses, "Ingress Classes"},
    E{R::networkPolicies, "Network Policies"},
    E{R::portForwards, "Port Forwards"},
    E{R::pvcs, "Persistent Volume Claims"},
    E{R::pvs, "Persistent Volumes"},
    E{R::storageClasses, "Storage Classes"},
    E{R::nodes, "Nodes"},
    E{R::namespaces, "Namespaces"},
    E{R::events, "Events"},
    E{R::helmCharts, "Charts"},
    E{R::helmReleases, "Releases"},
    E{R::serviceAccounts, "Service Accounts"},
    E{R::clusterRoles, "Cluster Roles"},
    E{R::roles, "Roles"},
    E{R::clusterRoleBindings, "Cluster Role Bindings"},
    E{R::roleBindings, "Role Bindings"},
    E{R::crdDefinitions, "Definitions"},
    E{R::issues, "Issues"},
}};

constexpr std::array<const char *, resources.size()> icons{
    "square.grid.2x2",
    "app.badge",
    "square.stack.3d.up",
    "arrow.triangle.2.circlepath",
    "point.3.connected.trianglepath.dotted",
    "cylinder.split.1x2.fill",
    "rectangle.stack",
    "rectangle.stack.badge.minus",
    "checkmark.circle",
    "clock.arrow.2.circlepath",
    "doc.badge.gearshape",
    "lock.fill",
    "gauge",
    "slider.horizontal.3",
    "arrow.up.arrow.down.circle",
    "umbrella.fill",
    "list.number",
    "cpu",
    "clock",
    "hook",
    "checkmark.shield",
    "network",
    "dot.radiowaves.right",
    "dot.radiowaves.right",
    "arrow.turn.down.right",
    "arrow.turn.down.right",
    "shield.lefthalf.filled",
    "arrow.left.arrow.right",
    "internaldrive",
    "internaldrive.fill",
    "shippingbox",
    "server.rack",
    "cube",
    "bell",
    "chart.bar.doc.horizontal",
    "shippingbox.fill",
    "person.badge.key",
    "shield.fill",
    "shield",
    "link.badge.plus",
    "link",
    "puzzlepiece.extension.fill",
    "exclamationmark.triangle.fill",
};

static_assert(resources.inDeclarationOrder() && std::size_t(R::issues) + 1 == resources.size());

struct Added {
    QString title;
    QString icon;
    std::optional<K8sSection> section;
};

QList<Added> &added()
{
    static QList<Added> list;
    return list;
}

const Added *addedOf(K8sResource resource)
{
    const auto at = qsizetype(resource) - qsizetype(resources.size());
    return at >= 0 && at < added().size() ? &added().at(at) : nullptr;
}

} // namespace

QString title(K8sResource resource)
{
    if (const Added *page = addedOf(resource))
        return page->title;
    return resources.toRaw(resource);
}

QString toRaw(K8sResource resource)
{
    return title(resource);
}

std::optional<K8sResource> k8sResourceFromRaw(QStringView raw)
{
    if (const auto resource = resources.fromRaw(raw))
        return resource;
    for (qsizetype i = 0; i < added().size(); ++i) {
        if (added().at(i).section && added().at(i).title == raw)
            return K8sResource(qsizetype(resources.size()) + i);
    }
    return std::nullopt;
}

QString icon(K8sResource resource)
{
    if (const Added *page = addedOf(resource))
        return page->icon;
    return QLatin1StringView(icons[std::size_t(resource)]);
}

QList<K8sResource> allK8sResources()
{
    const auto values = resources.values();
    QList<K8sResource> all(values.begin(), values.end());
    for (qsizetype i = 0; i < added().size(); ++i) {
        if (added().at(i).section)
            all.append(K8sResource(qsizetype(resources.size()) + i));
    }
    return all;
}

K8sResource addK8sResource(const QString &title, const QString &icon, std::optional<K8sSection> section)
{
    added().append({title, icon, section});
    return K8sResource(qsizetype(resources.size()) + added().size() - 1);
}

QList<K8sResource> addedK8sResources(K8sSection section)
{
    QList<K8sResource> pages;
    for (qsizetype i = 0; i < added().size(); ++i) {
        if (added().at(i).section == section)
            pages.append(K8sResource(qsizetype(resources.size()) + i));
    }
    return pages;
}

} // namespace obre
