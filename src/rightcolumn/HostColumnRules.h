#pragma once

#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "monitoring/AppIssue.h"
#include "monitoring/dashboard/HostDashboardRules.h"
#include "model/TunnelLifecycleState.h"
#include "model/UnifiedTunnel.h"

#include <QHash>
#include <QList>

#include <optional>

namespace obre {


// The order of a host's tunnels: running first, then failed, then the rest.
int tunnelStateRank(TunnelLifecycleState::Case state);

// The saved tunnels among the session's entries of the unified list
// (ConnectivityRegistry::tunnels), in the store's order.
QList<TunnelConfig> linkedTunnels(const QList<TunnelConfig> &saved, const QList<UnifiedTunnel> &sessionTunnels);
// The same tunnels ordered by their unified state's rank; equal ranks keep the store's order.
QList<TunnelConfig> sortedLinkedTunnels(const QList<TunnelConfig> &saved, const QList<UnifiedTunnel> &sessionTunnels);

// "Active · Local :8080 → dbhost:5432"; a tunnel without a state reads "Idle".
QString tunnelRowText(const TunnelConfig &tunnel, const std::optional<TunnelLifecycleState> &state);
// "+ 1 more tunnel", "+ 3 more tunnels"; empty for none.
QString moreTunnelsText(int remaining);

// The column's four usage cards in the order of its grid: CPU and RAM, then GPU and Disk. The
// disk's detail names the root filesystem in words: "of 2.0 TB · / root".
QList<DashboardCardData> resourceUsageCards(const HostDashboardInputs &inputs);

} // namespace obre
