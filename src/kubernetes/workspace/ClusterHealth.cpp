#include "kubernetes/workspace/ClusterHealth.h"

#include "kubernetes/store/KubernetesClusterRuntimeState.h"

namespace obre {

ClusterHealthPanelState clusterHealthState(qsizetype issueCount, const KubernetesClusterRuntimeState &state)
{
    using K = ClusterConnectionStatus::Kind;
    using S = ClusterHealthPanelState;
    const auto pending = [&] { return state.isLoading ? S::evaluating : S::healthUnknown; };
    switch (state.connectionStatus.kind) {
    case K::connected:
    case K::metricsUnavailable:
        if (!state.lastRefreshed)
            return pending();
        return issueCount > 0 ? S::issuesListed : S::noIssues;
    case K::unknown:
        return pending();
    case K::connecting:
        return S::evaluating;
    case K::unauthorized:
        return S::authenticationFailed;
    case K::unreachable:
        return state.connectionStatus.text.toLower().contains(u"tls") ? S::tlsFailure : S::clusterUnreachable;
    }
    return S::healthUnknown;
}

std::optional<ClusterHealthCard> clusterHealthCard(ClusterHealthPanelState state)
{
    using S = ClusterHealthPanelState;
    switch (state) {
    case S::issuesListed:
    case S::evaluating:
        return std::nullopt;
    case S::noIssues:
        return ClusterHealthCard{QStringLiteral("checkmark.circle.fill"), QColor(0x34, 0xC7, 0x59),
                                 QStringLiteral("No Issues Detected"), QStringLiteral("All resources are healthy."),
                                 false};
    case S::clusterUnreachable:
        return ClusterHealthCard{QStringLiteral("wifi.slash"), QColor(0xF8, 0x71, 0x71),
                                 QStringLiteral("Cluster unreachable"),
                                 QStringLiteral("No health data available — OBRE can't reach the Kubernetes API, so "
                                                "cluster health cannot be evaluated."),
                                 true};
    case S::authenticationFailed:
        return ClusterHealthCard{QStringLiteral("lock.trianglebadge.exclamationmark"), QColor(0xF8, 0x71, 0x71),
                                 QStringLiteral("Cluster authentication failed"),
                                 QStringLiteral("Unable to query the Kubernetes API. Cluster health cannot be "
                                                "evaluated until authentication succeeds."),
                                 true};
    case S::tlsFailure:
        return ClusterHealthCard{QStringLiteral("exclamationmark.shield.fill"), QColor(0xF5, 0x9E, 0x0B),
                                 QStringLiteral("Cluster health evaluation unavailable"),
                                 QStringLiteral("TLS validation failed — OBRE can't establish a trusted connection to "
                                                "the API, so health cannot be evaluated."),
                                 true};
    case S::healthUnknown:
        return ClusterHealthCard{QStringLiteral("questionmark.circle"), QColor(0xA0, 0xA0, 0xA0),
                                 QStringLiteral("Cluster health unknown"),
                                 QStringLiteral("No health data available yet. A resource scan has not completed for "
                                                "this cluster."),
                                 true};
    }
    return std::nullopt;
}

} // namespace obre
