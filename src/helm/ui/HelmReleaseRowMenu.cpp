/*
 * Builds the menu of a Helm release row, the helm command lines it copies, and the coroutine that
 * runs an uninstall with its toast entry. The entries hold their own copies of the release and
 * callbacks, because they run after the builder has returned. Command text is put together when an
 * entry is chosen.
 */
#include "helm/ui/HelmReleaseRowMenu.h"

#include "helm/releases/HelmReleaseInspectorModel.h"
#include "kubernetes/workspace/K8sOperations.h"

namespace obre {

using namespace Qt::StringLiterals;

// For release web in namespace prod with chart nginx, an id bitnami missing from the list gives
// "helm upgrade web bitnami/nginx -n prod". A listed repository gives the bare chart name followed
// by --repo and its URL.
QString helmUpgradeCommand(const kube::HelmRelease &release, const std::optional<HelmChartReference> &chart,
                           const QList<HelmRepository> &repositories)
{
    QString reference;
    if (chart) {
        reference = chart->name;
        if (const auto repository = HelmRepository::find(repositories, chart->repoId))
            reference += u" --repo "_s + repository->url.toString(QUrl::FullyEncoded);
        else
            reference = chart->repoId + u'/' + chart->name;
    } else {
        reference = HelmReleaseInspectorModel::chartName(release.chart);
    }
    return u"helm upgrade "_s + release.name + u' ' + reference + u" -n "_s + release.namespaceName;
}

// The parameters are taken by value so that they live in the coroutine's frame across each
// co_await. The QPointers turn null if their object is destroyed meanwhile.
QCoro::Task<> uninstallReleaseFromRow(QPointer<HelmReleaseDataService> service, QPointer<K8sOperations> operations,
                                      kube::HelmRelease release, std::optional<KubernetesClusterRecord> cluster,
                                      bool connected)
{
    const QString title = u"Uninstall HelmRelease "_s + release.name;
    if (!service || !cluster || !connected) {
        // Begun and finished at once, so the refusal still shows as a failed entry.
        if (operations)
            operations->finish(operations->begin(title, u"HelmRelease"_s, release.name),
                               u"The cluster is not connected."_s);
        co_return;
    }
    // The empty id is never used: operations that are null here stay null below.
    const QUuid operation = operations ? operations->begin(title, u"HelmRelease"_s, release.name) : QUuid();
    QCoro::Task<std::optional<HelmError>> uninstalling = service->uninstall(release, *cluster);
    const std::optional<HelmError> error = co_await uninstalling;
    if (operations) {
        // Declining is the user's choice, so the entry is removed, not finished with an error
        // text.
        if (error && error->kind == HelmError::Kind::declined)
            operations->remove(operation);
        else
            operations->finish(operation, error ? error->description() : QString());
    }
    // The service is tested again, since it may have gone while helm ran.
    if (!error && service) {
        QCoro::Task<> relisting = service->relist(cluster->id);
        co_await relisting;
    }
}

QList<K8sMenuDef> helmReleaseRowMenu(const kube::HelmRelease &release, const K8sRowHooks &hooks,
                                     const HelmReleaseMenuServices &services)
{
    const auto copy = [&hooks](std::function<QString()> text) {
        return [copy = hooks.copy, text = std::move(text)] {
            if (copy)
                copy(text());
        };
    };
    return {
        K8sMenuDef::action(u"Copy Release Name"_s, copy([release] { return release.name; })),
        K8sMenuDef::action(u"Copy helm status"_s, copy([release] {
                               return u"helm status "_s + release.name + u" -n "_s + release.namespaceName;
                           })),
        K8sMenuDef::separator(),
        K8sMenuDef::action(u"Copy helm upgrade"_s, copy([release, chartOf = services.chartOf,
                                                         repositories = services.repositories] {
                               return helmUpgradeCommand(release, chartOf ? chartOf(release) : std::nullopt,
                                                         repositories);
                           })),
        K8sMenuDef::action(u"Copy helm rollback"_s, copy([release] {
                               // Without a revision number helm goes back to the previous one.
                               return u"helm rollback "_s + release.name + u" -n "_s + release.namespaceName;
                           })),
        K8sMenuDef::separator(),
        // A release is no API object: helm removes it, with everything it installed.
        K8sMenuDef::destructive(u"Uninstall"_s, [release, uninstall = services.uninstall] {
            if (uninstall)
                uninstall(release);
        }),
    };
}

} // namespace obre
