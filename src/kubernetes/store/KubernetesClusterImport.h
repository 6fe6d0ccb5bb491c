#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "model/EnvironmentID.h"

#include <QString>

#include <expected>
#include <optional>

namespace obre {

class KubernetesStore;

// One kubeconfig context to add as a saved cluster.
struct KubernetesImportRequest {
    QString yaml;
    std::optional<QString> context; // none: the kubeconfig's current context
    EnvironmentID environment = EnvironmentID::dev;
};

// Adds the cluster with a kubeconfig of its own context only; on an error (the text, a context
// imported before, the file that cannot be written) nothing is added.
std::expected<KubernetesClusterRecord, QString> importKubernetesCluster(KubernetesStore &store,
                                                                        const KubernetesImportRequest &request);

} // namespace obre
