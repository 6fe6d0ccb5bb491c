#pragma once

#include "kubernetes/client/KubernetesConnectionParams.h"
#include "kubernetes/connection/KubeConfig.h"
#include "kubernetes/connection/KubectlCredentials.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QFuture>

#include <chrono>
#include <expected>
#include <optional>

namespace obre {

// Where the kubectl fallback looks: the cluster's snapshot and the kubectl executable.
struct KubectlFallback {
    std::optional<QString> kubeconfigPath;
    std::optional<QString> kubectlPath;
    std::chrono::milliseconds timeout = kubectlCredentialTimeout;

    static KubectlFallback forRecord(const KubernetesClusterRecord &record);
};

using ConnectionParamsResult = std::expected<KubernetesConnectionParams, KubeConfigError>;

// Everything needed to talk to the record's cluster, from its context in the kubeconfig; asks
// kubectl when the kubeconfig yields no credentials. Reads files and may wait for kubectl, so
// the UI calls it through connectionParamsInBackground().
ConnectionParamsResult connectionParams(const KubeConfig &config, const KubernetesClusterRecord &record,
                                        const KubectlFallback &fallback);

// The same on a worker thread, the fallback found for the record.
QFuture<ConnectionParamsResult> connectionParamsInBackground(const KubeConfig &config,
                                                             const KubernetesClusterRecord &record);

// "bearerToken", "clientCert", "basic", "exec(<command>)" or "NONE".
QString authModeName(const KubernetesAuth &auth);

} // namespace obre
