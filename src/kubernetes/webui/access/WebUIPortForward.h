#pragma once

#include "kubernetes/webui/KubernetesWebUIContext.h"
#include "security/CheckedArguments.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace obre {

// The loopback address a port-forwarded web UI is loaded from; "/" is put before a path
// without one.
QUrl localURL(WebUIScheme scheme, int port, const QString &path);

// The reason a kubectl error text fails a forward, by the first pattern it contains (letter
// case ignored); nothing for any other text.
std::optional<QString> classifyStderr(const QString &text);

// kubectl's arguments: the cluster's own kubeconfig file and context, loopback only. The
// local port is one the program reserved for itself.
QStringList webUIPortForwardArguments(const QString &kubeconfigPath, const QString &contextName,
                                      const QString &namespaceName, const QString &serviceName, int localPort,
                                      PortNumber servicePort);

} // namespace obre
