/*
 * Describes the Helm release, node metrics, pod metrics and custom resource definition kinds, and
 * lays out the columns of two Helm tables. Helm releases bring a fetch coroutine of their own,
 * while the other three kinds give an API group, version and plural name. Only the Helm kind has a
 * table here: its callbacks read the releases held in the runtime state and turn one into a row on
 * demand. The cells of a row carry no column id, so helmRow must add them in the order in which
 * helmReleaseColumns lists the columns.
 */
#include "core/OBRETime.h"
#include "kubernetes/models/CustomResourceDefinition.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/Metrics.h"
#include "kubernetes/store/K8sKinds.h"

#include <limits>

namespace obre {

namespace {

// Reports a failure in the list's error field, so a caller checks that before using items and
// size. The client is taken by value, which keeps it alive in the coroutine frame while the call
// is suspended.
QCoro::Task<K8sFetchedList> fetchHelmReleases(std::shared_ptr<KubernetesAPIClient> client, std::shared_ptr<void>, bool)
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
    // The size is read before the next line moves the list away.
    fetched.size = releases->size();
    fetched.items = std::make_shared<kube::ListItems<kube::HelmRelease>>(std::move(*releases));
    co_return fetched;
}

} // namespace

namespace {

// Each style call has no cell argument and belongs to the add just before it, so the two must stay
// together when cells are moved.
K8sRow helmRow(const kube::HelmRelease &release, const QDateTime &now)
{
    using W = K8sCellStyle;
    namespace cell = kinds::cell;
    K8sRow row = kinds::baseRow(k8sObjectId(release), release.name, release.namespaceName);
    kinds::add(row, row.name);
    kinds::styleName(row);
    kinds::add(row, row.namespaceName);
    kinds::styleLink(row);
    // Shows the chart with its version; sorts by the chart's name alone.
    kinds::add(row, release.chart + u' ' + release.chartVersion, release.chart);
    kinds::style(row, cell::secondary, 105, W::medium);
    kinds::add(row, release.status);
    // The match is exact: "deployed" gets the healthy colour, while "failed" and "pending-upgrade"
    // alike get the warning one.
    kinds::style(row, release.status == u"deployed" ? cell::healthy : cell::warning, 100, W::medium);
    // The number is the sort value, so "rev 10" comes after "rev 9", which text order would
    // reverse.
    kinds::add(row, QStringLiteral("rev %1").arg(release.revision), release.revision);
    kinds::style(row, cell::secondary, 105, W::medium);
    // Without a date: the distant past, before every real date.
    const QDateTime updated = release.updatedAt.value_or(QDateTime());
    kinds::add(row, updated.isValid() ? OBRETime::relativeText(updated, true, now) : QStringLiteral("\u2014"),
               updated.isValid() ? updated.toSecsSinceEpoch() : std::numeric_limits<qint64>::min());
    kinds::style(row, cell::secondary, 100);
    return row;
}

// The table is type-erased: modelType records which type the void pointers in its callbacks stand
// for.
K8sKindTable helmReleasesTable()
{
    const K8sColumnSet columns = helmReleaseColumns();
    K8sKindTable table;
    table.layoutKey = columns.layoutKey;
    table.emptyText = QStringLiteral("No Helm releases found");
    table.columns = columns.columns;
    table.modelType = typeid(kube::HelmRelease);
    // The cast is unchecked, so the pointer must be to a Helm release, such as one that forEach or
    // find of this table gave out.
    table.row = [](const void *object, const QDateTime &now) {
        return helmRow(*static_cast<const kube::HelmRelease *>(object), now);
    };
    table.forEach = [](const KubernetesClusterRuntimeState &state, const std::function<void(const void *)> &visit) {
        for (const kube::HelmRelease &release : state.list<kube::HelmRelease>())
            visit(&release);
    };
    table.find = [](const KubernetesClusterRuntimeState &state, const QString &id) -> const void * {
        return state.list<kube::HelmRelease>().find(id);
    };
    table.count = [](const KubernetesClusterRuntimeState &state, const std::optional<QString> &namespaceName) {
        const auto &list = state.list<kube::HelmRelease>();
        if (!namespaceName)
            return list.size();
        // The cast gives both returns of the lambda the same type, which its deduced return type
        // needs.
        return qsizetype(std::ranges::count_if(
            list, [&](const kube::HelmRelease &release) { return release.namespaceName == *namespaceName; }));
    };
    return table;
}

} // namespace

K8sKindDescriptor helmReleasesKind()
{
    // Read from the release secrets Helm writes, not from an API list of their own.
    return describeKind<kube::HelmRelease>({.resource = K8sResource::helmReleases,
                                            .logName = QStringLiteral("helmReleases"),
                                            .tier = K8sRefreshTier::further,
                                            .table = helmReleasesTable(),
                                            .fetch = &fetchHelmReleases});
}

// helmReleasesTable takes its layout key and columns from here, so a column added, removed or
// moved needs the same change in helmRow.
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
    // Borrows the status dot's column and replaces its id, which makes it this table's icon
    // column.
    K8sColumn icon = statusDot(28);
    icon.id = QStringLiteral("icon");
    K8sColumn description = column("description", "DESCRIPTION", 0, 100);
    description.isFlexible = true;
    return {QStringLiteral("helmcatalog"),
            {icon, column("name", "NAME", 130, 80), description, column("repository", "REPOSITORY", 110, 70),
             column("version", "VERSION", 80, 56), column("appVersion", "APP VER", 80, 56)}};
}

// Node metrics are cluster-scoped, hence the false that ends api. No resource is set, so title and
// kind are spelled out.
K8sKindDescriptor nodeMetricsKind()
{
    return describeKind<kube::NodeMetrics>(
        {.api = {QStringLiteral("metrics.k8s.io"), QStringLiteral("v1beta1"), QStringLiteral("nodes"), false},
         .logName = QStringLiteral("nodeMetrics"),
         .tier = K8sRefreshTier::metrics,
         .title = QStringLiteral("Node Metrics"),
         .kind = QStringLiteral("NodeMetrics")});
}

// Pod metrics belong to a namespace, so api leaves out the last value that nodeMetricsKind sets to
// false.
K8sKindDescriptor podMetricsKind()
{
    return describeKind<kube::PodMetrics>(
        {.api = {QStringLiteral("metrics.k8s.io"), QStringLiteral("v1beta1"), QStringLiteral("pods")},
         .logName = QStringLiteral("podMetrics"),
         .tier = K8sRefreshTier::metrics,
         .title = QStringLiteral("Pod Metrics"),
         .kind = QStringLiteral("PodMetrics")});
}

// The definitions themselves are cluster-scoped, even when the resources they define are not.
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
