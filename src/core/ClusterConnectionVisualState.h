#pragma once

namespace obre {

// The state of a connection status dot: a Kubernetes connection, or a terminal target's reachability.
enum class ClusterConnectionVisualState { healthy, connecting, disconnected, unknown };

} // namespace obre
