#pragma once

#include "security/CheckedArguments.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

// kubectl's port-forward arguments over a cluster's kubeconfig file and context: the address it
// listens on when one is given, the target ("service/web"), then "local:remote".
QStringList kubectlPortForwardArguments(const QString &kubeconfigPath, const QString &contextName,
                                        const QString &namespaceName, const QString &target, const QString &localPort,
                                        PortNumber remotePort, const std::optional<QString> &address = std::nullopt);

} // namespace obre
