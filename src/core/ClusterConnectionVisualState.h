#pragma once

namespace obre {

// The state of a connection status dot.
enum class ClusterConnectionVisualState { healthy, connecting, disconnected, unknown };

} // namespace obre
