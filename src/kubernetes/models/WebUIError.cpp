#include "kubernetes/models/WebUIError.h"

namespace obre::kube {

QString WebUIError::description() const
{
    switch (error) {
    case Case::ingressBackendUnresolvable:
        return QStringLiteral("Could not resolve ingress backend: ") + text;
    case Case::portForwardSpawnFailed:
        return QStringLiteral("Failed to start kubectl port-forward: ") + text;
    case Case::portForwardExitedBeforeReady:
        return QStringLiteral("kubectl port-forward exited before becoming ready: ") + text;
    case Case::readinessProbeTimeout:
        return QStringLiteral("Port-forward did not become ready on 127.0.0.1:%1 within the timeout.").arg(localPort);
    case Case::ingressHasNoBackend:
        return QStringLiteral("Ingress has no backend service to forward to.");
    case Case::kubectlMissing:
        return QStringLiteral("kubectl not found — install via Homebrew or https://kubernetes.io/docs/tasks/tools/.");
    case Case::portAllocationFailed:
        return QStringLiteral("Could not allocate a local port for port-forwarding.");
    case Case::clusterContextMissing:
        return QStringLiteral("Cluster context name is missing — cannot invoke kubectl.");
    case Case::kubeconfigMissing:
        return QStringLiteral("Kubeconfig path is missing — cannot invoke kubectl.");
    }
    return {};
}

} // namespace obre::kube
