#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QString>

#include <optional>

namespace obre {

// Which managed Kubernetes offering a kubeconfig cluster belongs to, from its context name,
// cluster name, API-server address and the exec credential command of its user (a path or
// a bare name; only its file name counts). The first rule that holds decides; `generic`
// when none does. Pure.
KubernetesClusterRecord::CloudProvider detectCloudProvider(const QString &context, const QString &cluster,
                                                           const QString &server,
                                                           const std::optional<QString> &execCommand);

// The name of the provider's logo among the bundled marks ("aws", "GoogleCloud", "azure",
// "openshift"); empty for a generic cluster.
QString providerIconName(KubernetesClusterRecord::CloudProvider provider);

// The provider a saved cluster is shown with: its own unless that is `generic`, then the one
// its context name, cluster name and server address reveal.
KubernetesClusterRecord::CloudProvider resolvedCloudProvider(const KubernetesClusterRecord &record);

} // namespace obre
