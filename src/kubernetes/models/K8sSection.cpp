#include "kubernetes/models/K8sSection.h"

#include "core/EnumTable.h"

namespace obre {

namespace {

using S = K8sSection;
using R = K8sResource;

struct SectionInfo {
    const char *icon;
    std::optional<R> direct;
    QList<R> resources;
};

constexpr EnumTable sections{std::array{
    EnumEntry<S>{S::overview, "Overview"},
    EnumEntry<S>{S::applications, "Applications"},
    EnumEntry<S>{S::nodes, "Nodes"},
    EnumEntry<S>{S::workloads, "Workloads"},
    EnumEntry<S>{S::config, "Config"},
    EnumEntry<S>{S::network, "Network"},
    EnumEntry<S>{S::storage, "Storage"},
    EnumEntry<S>{S::namespaces, "Namespaces"},
    EnumEntry<S>{S::events, "Events"},
    EnumEntry<S>{S::helm, "Helm"},
    EnumEntry<S>{S::access, "Access Control"},
    EnumEntry<S>{S::crds, "Custom Resources"},
    EnumEntry<S>{S::issues, "Issues"},
}};

const SectionInfo &info(S section)
{
    static const std::array<SectionInfo, sections.size()> table{{
        {"square.grid.2x2", R::overview, {}},
        {"app.badge", R::applications, {}},
        {"server.rack", R::nodes, {}},
        {"square.stack.3d.up",
         std::nullopt,
         {R::overview, R::pods, R::deployments, R::daemonSets, R::statefulSets, R::replicaSets,
          R::replicationControllers, R::jobs, R::cronJobs}},
        {"doc.badge.gearshape",
         std::nullopt,
         {R::configMaps, R::secrets, R::resourceQuotas, R::limitRanges, R::hpas, R::pdbs, R::priorityClasses,
          R::runtimeClasses, R::leases, R::mutatingWebhooks, R::validatingWebhooks}},
        {"network",
         std::nullopt,
         {R::services, R::endpointSlices, R::endpoints, R::ingresses, R::ingressClasses, R::networkPolicies,
          R::portForwards}},
        {"internaldrive", std::nullopt, {R::pvcs, R::pvs, R::storageClasses}},
        {"cube", R::namespaces, {}},
        {"bell", R::events, {}},
        {"shippingbox", std::nullopt, {R::helmCharts, R::helmReleases}},
        {"person.badge.key",
         std::nullopt,
         {R::serviceAccounts, R::clusterRoles, R::roles, R::clusterRoleBindings, R::roleBindings}},
        {"puzzlepiece.extension", std::nullopt, {R::crdDefinitions}},
        {"exclamationmark.triangle", R::issues, {}},
    }};
    return table[std::size_t(section)];
}

} // namespace

QString title(K8sSection section)
{
    return sections.toRaw(section);
}

QString toRaw(K8sSection section)
{
    return sections.toRaw(section);
}

std::optional<K8sSection> k8sSectionFromRaw(QStringView raw)
{
    return sections.fromRaw(raw);
}

QString icon(K8sSection section)
{
    return QLatin1StringView(info(section).icon);
}

QList<K8sSection> allK8sSections()
{
    const auto values = sections.values();
    return QList<K8sSection>(values.begin(), values.end());
}

std::optional<K8sResource> directResource(K8sSection section)
{
    return info(section).direct;
}

QList<K8sResource> resources(K8sSection section)
{
    return info(section).resources + addedK8sResources(section);
}

} // namespace obre
