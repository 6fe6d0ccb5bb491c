#pragma once

#include "model/UnifiedTunnel.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// A tunnel that runs through a saved session, as the session's Connectivity row counts it.
struct HostTunnel {
    QUuid id;
    bool running = false; // active or reconnecting
    bool operator==(const HostTunnel &) const = default;
};

// A Kubernetes port forward to a saved cluster, as the cluster's Connectivity row counts it.
struct ClusterForward {
    QUuid id;
    bool running = false; // active or reconnecting
    TunnelSource source = TunnelSource::kubernetes;
    bool operator==(const ClusterForward &) const = default;
};

// The badge of a Connectivity row: none for a single tunnel that runs, the total when all
// run, else "running/total".
std::optional<QString> connectivityBadgeText(int running, int total);
// The row's tooltip: "Open connectivity" for one tunnel, else "2 of 3 endpoints active".
QString sessionConnectivityTooltip(int running, int total);
// A cluster's row: "Open Port Forwards" for one forward, else "2 of 3 port forwards active".
QString clusterConnectivityTooltip(int running, int total);

} // namespace obre
