/*
 * Turns a kubeconfig context into a saved cluster in three steps: prepare the record, write its
 * snapshot, add it to the store. The first two return early on an error, before the store changes.
 */
#include "kubernetes/store/KubernetesClusterImport.h"

#include "kubernetes/connection/KubeconfigImport.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/store/KubernetesStore.h"

namespace obre {

std::expected<KubernetesClusterRecord, QString> importKubernetesCluster(KubernetesStore &store,
                                                                        const KubernetesImportRequest &request)
{
    const auto prepared = prepareKubeconfigImport(request.yaml, request.context, request.environment, store.clusters());
    if (!prepared)
        return std::unexpected(prepared.error());
    // Written under the new record's id before the store lists it, so a failed write leaves no
    // cluster without its file.
    if (const auto written = KubeconfigSnapshot::write(prepared->snapshotYAML, prepared->record.id); !written)
        return std::unexpected(written.error());
    QList<KubernetesClusterRecord> clusters = store.clusters();
    clusters.append(prepared->record);
    store.setClusters(clusters);
    return prepared->record;
}

} // namespace obre
