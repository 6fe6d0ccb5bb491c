#pragma once

#include "kubernetes/models/KubernetesPortForward.h"
#include "security/CheckedArguments.h"

#include <QStringList>

#include <expected>

namespace obre {

// A saved forward checked once when its start begins: the ports from "kubernetes.json" and
// the names kubectl is given, none of which may pass for an option or split in two.
struct KubectlPortForward {
    QString contextName;
    QString namespaceName;
    QString target; // "service/web"
    PortNumber local;
    PortNumber remote;

    static std::expected<KubectlPortForward, ArgumentProblem> of(const kube::KubernetesPortForward &forward,
                                                                 const QString &contextName);
    // kubectl's arguments over the cluster's kubeconfig snapshot, "local:remote" last.
    QStringList arguments(const QString &kubeconfigPath) const;
};

} // namespace obre
