/*
 * Picks one text by precedence: a cluster out of reach or refusing the credentials comes first,
 * then what the kind's own load says, and last how far the connection has got.
 */
#include "kubernetes/workspace/K8sEmptyReason.h"

#include "kubernetes/store/KubernetesClusterRuntimeState.h"

namespace obre {

QString k8sEmptyReason(const KubernetesClusterRuntimeState &state, K8sResource kind)
{
    using Kind = ClusterConnectionStatus::Kind;
    const ClusterConnectionStatus &status = state.connectionStatus;
    if (status.kind == Kind::unreachable)
        return status.text.isEmpty() ? QStringLiteral("cannot reach this cluster")
                                     : QStringLiteral("cannot reach this cluster: ") + status.text;
    if (status.kind == Kind::unauthorized)
        return QStringLiteral("the cluster refused the credentials");
    const K8sKindLoad &load = state.load(kind);
    if (load.state != K8sKindLoad::State::notLoaded)
        return load.displayText();
    // The kind has no load of its own yet, so a connected cluster still counts as loading.
    switch (status.kind) {
    case Kind::connecting:
    case Kind::connected:
    case Kind::metricsUnavailable:
        return QStringLiteral("loading…");
    // The last two have returned above; an unknown status is left to isLoading.
    case Kind::unknown:
    case Kind::unreachable:
    case Kind::unauthorized:
        break;
    }
    return state.isLoading ? QStringLiteral("loading…") : QStringLiteral("not connected");
}

} // namespace obre
