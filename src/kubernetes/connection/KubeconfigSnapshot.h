#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace obre {

// The live kubeconfig's context names another server than the one the cluster was imported
// (or last accepted) with.
struct KubeconfigDrift {
    QString snapshotServer;
    QString liveServer;
    bool operator==(const KubeconfigDrift &) const = default;
};

// What the user is told of a drift: the new server, the one still used, and what to do.
QString kubeconfigDriftText(const QString &contextName, const KubeconfigDrift &drift);

// The kubeconfig text a connect uses, and where it came from.
struct KubeconfigReloadResult {
    QString yaml;
    QString sourcePath;
    bool fromSnapshot = false;
    std::optional<KubeconfigDrift> drift; // the snapshot was kept although the live file differs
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
// there (refreshing the snapshot), otherwise the snapshot. Nothing when neither serves. A live
// context that names another server than the snapshot does not move the cluster: the snapshot
// serves and the drift is reported until the user accepts the new server.
std::optional<KubeconfigReloadResult> reload(const KubernetesClusterRecord &record);

// Takes the live kubeconfig's context into the snapshot, provided it still names `liveServer`
// (the server the user accepted). The error says why not.
std::expected<void, QString> acceptLiveServer(const KubernetesClusterRecord &record, const QString &liveServer);

} // namespace KubeconfigSnapshot
} // namespace obre
