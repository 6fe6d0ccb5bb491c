#include "issues/IssueNavigation.h"

#include "appstate/AppState.h"
#include "kubernetes/store/KubernetesStore.h"
#include "window/Navigation.h"

namespace obre {

namespace {

void openCluster(AppState &state, const QUuid &clusterId)
{
    KubernetesStore *store = state.services().kubernetesStore;
    if (!store)
        return;
    for (const KubernetesClusterRecord &record : store->clusters())
        if (record.id == clusterId)
            return state.openKubernetesTab(record);
}

} // namespace

void openIssueTarget(AppState &state, const IssueNavigationTarget &target)
{
    using T = IssueNavigationTarget;
    std::visit(
        [&state](const auto &place) {
            using P = std::decay_t<decltype(place)>;
            if constexpr (std::is_same_v<P, T::HostDashboard>)
                state.openMonitoring(place.hostId, place.section);
            // The window shows the tunnel or forward in the tunnels section (when it still exists).
            else if constexpr (std::is_same_v<P, T::Tunnel>)
                state.navigation().request(TunnelNavigation{place.tunnelId});
            else if constexpr (std::is_same_v<P, T::KubernetesPortForward>)
                state.navigation().request(PortForwardNavigation{place.portForwardId});
            else if constexpr (std::is_same_v<P, T::KubernetesPod> || std::is_same_v<P, T::KubernetesCluster>)
                openCluster(state, place.clusterId);
            else if constexpr (std::is_same_v<P, T::RdpSession>)
                state.openSession(place.sessionId);
        },
        target.value);
}

} // namespace obre
