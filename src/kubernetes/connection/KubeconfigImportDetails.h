#pragma once

#include "kubernetes/connection/KubeConfig.h"
#include "kubernetes/connection/KubeconfigContexts.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

// What importing one kubeconfig context would bring: where it points, how it signs in and
// which cloud runs it.
struct ImportContextInfo {
    QString contextName;
    QString clusterName;
    QString serverURL;
    std::optional<QString> execCommand; // the file name of the user's credential plug-in
    QStringList execArgs;
    QString authLabel;
    KubernetesClusterRecord::CloudProvider provider = KubernetesClusterRecord::CloudProvider::generic;

    bool operator==(const ImportContextInfo &) const = default;
};

// "aws eks get-token" (the plug-in's file name and at most its first two arguments), "Bearer
// token", "Client certificate", "Username / password" or "Anonymous".
QString authLabel(const KubeExecConfig *exec, const KubeNamedUser *user);

// Nothing when the context or the cluster it names is missing; a missing user signs in as
// "Anonymous".
std::optional<ImportContextInfo> buildContextInfo(const QString &contextName, const KubeConfig &config);

// The contexts of a kubeconfig text and, when the text parses in full, the details of each.
struct KubeconfigDetection {
    DetectedKubeContexts contexts;
    std::optional<QHash<QString, ImportContextInfo>> infos; // nothing: the text did not parse
};
KubeconfigDetection detectKubeconfig(const QString &yaml);

} // namespace obre
