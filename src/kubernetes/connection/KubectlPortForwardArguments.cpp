/*
 * Builds the argument list for a kubectl port-forward, one list element per argument, so paths and
 * names with spaces need no quoting.
 */
#include "kubernetes/connection/KubectlPortForwardArguments.h"

namespace obre {

QStringList kubectlPortForwardArguments(const QString &kubeconfigPath, const QString &contextName,
                                        const QString &namespaceName, const QString &target, const QString &localPort,
                                        PortNumber remotePort, const std::optional<QString> &address)
{
    QStringList arguments{QStringLiteral("port-forward"),
                          QStringLiteral("--kubeconfig"),
                          kubeconfigPath,
                          QStringLiteral("--context"),
                          contextName,
                          QStringLiteral("--namespace"),
                          namespaceName};
    if (address)
        arguments << QStringLiteral("--address") << *address;
    // Local port "8080" and remote port 80 give "8080:80". An empty local port gives ":80", with
    // which kubectl picks a free local port itself.
    arguments << target << localPort + QLatin1Char(':') + remotePort.text();
    return arguments;
}

} // namespace obre
