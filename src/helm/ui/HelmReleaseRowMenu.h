#pragma once

#include "helm/catalog/HelmCatalogModel.h"
#include "helm/releases/HelmReleaseDataService.h"
#include "kubernetes/workspace/K8sRowMenu.h"

#include <QPointer>

namespace obre {

// What a release row's menu reaches beyond the row.
struct HelmReleaseMenuServices {
    // The catalog chart the release was installed from, when the catalog knows it.
    std::function<std::optional<HelmChartReference>(const kube::HelmRelease &)> chartOf;
    QList<HelmRepository> repositories = HelmRepository::builtIn();
    // Uninstalls the release through the release service (which confirms, gates and audits).
    std::function<void(const kube::HelmRelease &)> uninstall;
};

// "helm upgrade" of the release with a chart helm can find: the catalog's chart in its
// repository (`--repo`, so no `helm repo add` is needed first); the chart's name without its
// version when the catalog does not know it.
QString helmUpgradeCommand(const kube::HelmRelease &release, const std::optional<HelmChartReference> &chart,
                           const QList<HelmRepository> &repositories);

class K8sOperations;

// Uninstalls a release chosen in its row: listed in the operations toast while helm runs, as
// failed when the cluster is not connected or helm fails; a declined confirmation lists
// nothing.
QCoro::Task<> uninstallReleaseFromRow(QPointer<HelmReleaseDataService> service, QPointer<K8sOperations> operations,
                                      kube::HelmRelease release, std::optional<KubernetesClusterRecord> cluster,
                                      bool connected);

QList<K8sMenuDef> helmReleaseRowMenu(const kube::HelmRelease &release, const K8sRowHooks &hooks,
                                     const HelmReleaseMenuServices &services);

} // namespace obre
