/*
 * Builds the one table of known Kubernetes kinds and answers lookups by resource key, list slot,
 * API plural or kind name. The first call of shared() registers the built-in kinds through add(),
 * which completes each descriptor, takes ownership of it and indexes it by key and by slot. The
 * lookups hand out pointers into that storage, and table(), sample() and kindName() build on
 * find(). The free functions put their question to the shared registry, and the two path methods
 * turn an API resource into its request path.
 */
#include "kubernetes/store/K8sKindRegistry.h"

#include "kubernetes/models/K8sSampleManifests.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

// The section whose navigation shows a built-in page.
std::optional<K8sSection> sectionOf(K8sResource resource)
{
    // The first section that matches wins, either as its direct page or as one of its listed
    // resources.
    for (const K8sSection section : allK8sSections()) {
        if (directResource(section) == resource || resources(section).contains(resource))
            return section;
    }
    return std::nullopt;
}

} // namespace

K8sKindRegistry &K8sKindRegistry::shared()
{
    static K8sKindRegistry registry = [] {
        K8sKindRegistry r;
        // In the order a refresh lists them.
        r.add(podsKind());
        r.add(deploymentsKind());
        r.add(statefulSetsKind());
        r.add(daemonSetsKind());
        r.add(replicaSetsKind());
        r.add(jobsKind());
        r.add(cronJobsKind());
        r.add(nodesKind());
        r.add(namespacesKind());
        r.add(servicesKind());
        r.add(eventsKind());
        r.add(configMapsKind());
        r.add(secretsKind());
        r.add(pvsKind());
        r.add(ingressesKind());
        r.add(ingressClassesKind());
        r.add(endpointsKind());
        r.add(endpointSlicesKind());
        r.add(networkPoliciesKind());
        r.add(pvcsKind());
        r.add(helmReleasesKind());
        r.add(serviceAccountsKind());
        r.add(rolesKind());
        r.add(clusterRolesKind());
        r.add(roleBindingsKind());
        r.add(clusterRoleBindingsKind());
        r.add(leasesKind());
        r.add(priorityClassesKind());
        r.add(runtimeClassesKind());
        r.add(storageClassesKind());
        r.add(mutatingWebhooksKind());
        r.add(validatingWebhooksKind());
        r.add(hpasKind());
        r.add(pdbsKind());
        r.add(resourceQuotasKind());
        r.add(limitRangesKind());
        r.add(replicationControllersKind());
        r.add(nodeMetricsKind());
        r.add(podMetricsKind());
        r.add(applicationsKind());
        r.add(crdsKind());
        return r;
    }();
    return registry;
}

const K8sKindDescriptor *K8sKindRegistry::add(K8sKindDescriptor descriptor)
{
    // All refusals come before the first change, so a refused kind neither alters the indexes nor
    // uses up a new resource key.
    if (descriptor.listSlot < 0 || m_bySlot.contains(descriptor.listSlot)
        || (descriptor.resource && m_byResource.contains(*descriptor.resource)))
        return nullptr;
    if (descriptor.resource) {
        // Copied out because the sample function outlives this descriptor, which is moved into
        // storage below.
        const K8sResource resource = *descriptor.resource;
        descriptor.title = title(resource);
        descriptor.icon = icon(resource);
        descriptor.section = sectionOf(resource);
        if (!descriptor.sample)
            descriptor.sample = [resource] { return kube::K8sSampleManifests::yaml(resource); };
    } else {
        // From here on every descriptor has a resource, which the index below and k8sKindOfSlot()
        // dereference unchecked.
        descriptor.resource = addK8sResource(descriptor.title, descriptor.icon, descriptor.section);
    }
    if (descriptor.table)
        descriptor.table->resource = *descriptor.resource;
    // Each descriptor has its own heap allocation, so the pointers in the indexes and with callers
    // stay valid when the vector grows.
    m_kinds.push_back(std::make_unique<K8sKindDescriptor>(std::move(descriptor)));
    const K8sKindDescriptor *added = m_kinds.back().get();
    m_byResource.insert(*added->resource, added);
    m_bySlot.insert(added->listSlot, added);
    return added;
}

const K8sKindDescriptor *K8sKindRegistry::find(K8sResource resource) const
{
    return m_byResource.value(resource);
}

const K8sKindDescriptor *K8sKindRegistry::findPlural(const QString &plural, const std::optional<QString> &group) const
{
    // A null group matches any group, and the kind registered first wins; an empty group matches
    // only kinds whose own group is empty, as the core API's is.
    for (const auto &kind : m_kinds) {
        if (!kind->api.plural.isEmpty() && kind->api.plural == plural && (!group || kind->api.group == *group))
            return kind.get();
    }
    return nullptr;
}

const K8sKindDescriptor *K8sKindRegistry::findKind(QStringView kind) const
{
    for (const auto &descriptor : m_kinds)
        if (!descriptor->kind.isEmpty() && descriptor->kind == kind)
            return descriptor.get();
    return nullptr;
}

const K8sKindDescriptor *K8sKindRegistry::findSlot(int listSlot) const
{
    return m_bySlot.value(listSlot);
}

const K8sKindTable *K8sKindRegistry::table(K8sResource resource) const
{
    const K8sKindDescriptor *kind = find(resource);
    return kind && kind->table ? &*kind->table : nullptr;
}

QList<const K8sKindDescriptor *> K8sKindRegistry::kinds() const
{
    QList<const K8sKindDescriptor *> all;
    for (const auto &kind : m_kinds)
        all.append(kind.get());
    return all;
}

std::optional<QString> K8sKindRegistry::sample(K8sResource resource) const
{
    const K8sKindDescriptor *kind = find(resource);
    if (kind && kind->sample)
        return kind->sample();
    // Reached for a resource without a descriptor, or for a kind added under a new key without a
    // sample.
    return kube::K8sSampleManifests::yaml(resource);
}

QString K8sKindRegistry::kindName(K8sResource resource) const
{
    // The built-in pages keep the names of the sample table, "Resource" for those without a sample.
    const QString known = kube::K8sSampleManifests::kindName(resource);
    const K8sKindDescriptor *kind = find(resource);
    // The descriptor's own name counts only when there is a sample to create from: a kind "Widget"
    // with one is called "Widget", without one it stays "Resource".
    if (known == u"Resource" && kind && !kind->kind.isEmpty() && sample(resource))
        return kind->kind;
    return known;
}

K8sResource k8sKindOfSlot(int listSlot)
{
    const K8sKindDescriptor *kind = K8sKindRegistry::shared().findSlot(listSlot);
    // An unknown slot stops a debug build; with assertions off it falls back to the overview page.
    Q_ASSERT(kind);
    return kind ? *kind->resource : K8sResource::overview;
}

bool k8sKindIsWatched(K8sResource kind)
{
    const K8sKindDescriptor *descriptor = K8sKindRegistry::shared().find(kind);
    return descriptor && descriptor->watched;
}

QString K8sApiResource::listPath() const
{
    // The core group is the empty one: "/api/v1/pods" against "/apis/apps/v1/deployments". No
    // namespace goes in, so the list spans the cluster.
    const QString base =
        group.isEmpty() ? QStringLiteral("/api/") + version : QStringLiteral("/apis/") + groupVersion();
    return base + QLatin1Char('/') + plural;
}

QString K8sApiResource::objectPath(const QString &namespaceName, const QString &name) const
{
    // A namespaced object gives "/api/v1/namespaces/default/pods/web"; for a cluster-scoped one
    // the namespace argument is ignored.
    QString path = group.isEmpty() ? QStringLiteral("/api/") + version : QStringLiteral("/apis/") + groupVersion();
    if (namespaced)
        path += QStringLiteral("/namespaces/") + namespaceName;
    return path + QLatin1Char('/') + plural + QLatin1Char('/') + name;
}

} // namespace obre
