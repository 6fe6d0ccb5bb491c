#include "kubernetes/models/CustomResourceDefinition.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/models/Metrics.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

QCoro::Task<K8sFetchedList> fetchHelmReleases(std::shared_ptr<KubernetesAPIClient> client)
{
    if (!client)
        co_return K8sFetchedList{{}, 0, KubernetesError::noConnection()};
    auto releases = co_await client->listHelmReleases(std::nullopt);
    if (!releases)
        co_return K8sFetchedList{{}, 0, releases.error()};
    const qsizetype size = releases->size();
    co_return K8sFetchedList{std::make_shared<QList<kube::HelmRelease>>(std::move(*releases)), size, std::nullopt};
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

K8sKindDescriptor applicationsKind()
{
    return describeKind<kube::KubernetesApplication>({.resource = K8sResource::applications,
                                                      .logName = QStringLiteral("applications"),
                                                      .tier = K8sRefreshTier::grouped});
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
