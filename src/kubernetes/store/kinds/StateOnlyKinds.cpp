#include "kubernetes/models/CustomResourceDefinition.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/Metrics.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

QCoro::Task<K8sFetchedList> fetchHelmReleases(std::shared_ptr<KubernetesAPIClient> client)
{
    K8sFetchedList fetched;
    if (!client) {
        fetched.error = KubernetesError::noConnection();
        co_return fetched;
    }
    auto releases = co_await client->listHelmReleases(std::nullopt);
    if (!releases) {
        fetched.error = releases.error();
        co_return fetched;
    }
    fetched.size = releases->size();
    fetched.items = std::make_shared<QList<kube::HelmRelease>>(std::move(*releases));
    co_return fetched;
}

} // namespace

K8sKindDescriptor helmReleasesKind()
{
    // Read from the release secrets Helm writes, not from an API list of their own.
    return describeKind<kube::HelmRelease>({.resource = K8sResource::helmReleases,
                                            .logName = QStringLiteral("helmReleases"),
                                            .tier = K8sRefreshTier::further,
                                            .fetch = &fetchHelmReleases});
}

K8sColumnSet helmReleaseColumns()
{
    using namespace kinds;
    return {QStringLiteral("helm"),
            {flexName(), namespaceColumn(), column("chart", "CHART", 130, 80), column("status", "STATUS", 80, 55),
             column("revision", "REVISION", 64, 50), column("updated", "UPDATED", 80, 55)}};
}

// The description stretches here; the name keeps a width of its own.
K8sColumnSet helmCatalogColumns()
{
    using namespace kinds;
    K8sColumn icon = statusDot(28);
    icon.id = QStringLiteral("icon");
    K8sColumn description = column("description", "DESCRIPTION", 0, 100);
    description.isFlexible = true;
    return {QStringLiteral("helmcatalog"),
            {icon, column("name", "NAME", 130, 80), description, column("repository", "REPOSITORY", 110, 70),
             column("version", "VERSION", 80, 56), column("appVersion", "APP VER", 80, 56)}};
}

K8sKindDescriptor nodeMetricsKind()
{
    return describeKind<kube::NodeMetrics>(
        {.api = {QStringLiteral("metrics.k8s.io"), QStringLiteral("v1beta1"), QStringLiteral("nodes"), false},
         .logName = QStringLiteral("nodeMetrics"),
         .tier = K8sRefreshTier::metrics,
         .title = QStringLiteral("Node Metrics"),
         .kind = QStringLiteral("NodeMetrics")});
}

K8sKindDescriptor podMetricsKind()
{
    return describeKind<kube::PodMetrics>(
        {.api = {QStringLiteral("metrics.k8s.io"), QStringLiteral("v1beta1"), QStringLiteral("pods")},
         .logName = QStringLiteral("podMetrics"),
         .tier = K8sRefreshTier::metrics,
         .title = QStringLiteral("Pod Metrics"),
         .kind = QStringLiteral("PodMetrics")});
}

K8sKindDescriptor crdsKind()
{
    return describeKind<kube::CustomResourceDefinition>(
        {.resource = K8sResource::crdDefinitions,
         .api = {QStringLiteral("apiextensions.k8s.io"), QStringLiteral("v1"),
                 QStringLiteral("customresourcedefinitions"), false},
         .logName = QStringLiteral("crds"),
         .tier = K8sRefreshTier::notListed});
}

} // namespace obre
