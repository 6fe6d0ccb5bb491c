#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace obre {

// The kubeconfig text a connect uses, and where it came from.
struct KubeconfigReloadResult {
    QString yaml;
    QString sourcePath;
    bool fromSnapshot = false;
};

// The private kubeconfig kept per saved cluster: "kubecfg-<ID>.yaml" in "OBRE/kubecfgs" (0700),
// mode 0600 from its creation. It holds only the cluster's context, cluster and user with their
// files inlined; every kubectl run for the cluster is given this file.
namespace KubeconfigSnapshot {

QString folder();
QString filePath(const QUuid &clusterId);

// Replaces the snapshot atomically; the error says why it could not be written.
std::expected<QString, QString> write(const QString &yaml, const QUuid &clusterId);
std::optional<QString> read(const QUuid &clusterId);
void remove(const QUuid &clusterId);

// The server of the record's context's cluster inside a kubeconfig text, as written.
std::optional<QString> server(const KubernetesClusterRecord &record, const QString &yaml);

// The text to connect with: the record's context taken from the live kubeconfig when it is
// there (refreshing the snapshot), otherwise the snapshot. Nothing when neither serves.
std::optional<KubeconfigReloadResult> reload(const KubernetesClusterRecord &record);

} // namespace KubeconfigSnapshot
} // namespace obre
