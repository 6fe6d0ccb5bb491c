#pragma once

#include <QString>

namespace obre {

// The state of a connection status dot: a Kubernetes connection, or a terminal target's reachability.
enum class ClusterConnectionVisualState { healthy, connecting, disconnected, unknown };

// "Connected", "Refreshing cluster", "Connection failed", "Unknown state": the dot's tooltip and
// every other place that names the state in words.
inline QString clusterConnectionLabel(ClusterConnectionVisualState state)
{
    switch (state) {
    case ClusterConnectionVisualState::healthy:
        return QStringLiteral("Connected");
    case ClusterConnectionVisualState::connecting:
        return QStringLiteral("Refreshing cluster");
    case ClusterConnectionVisualState::disconnected:
        return QStringLiteral("Connection failed");
    case ClusterConnectionVisualState::unknown:
        break;
    }
    return QStringLiteral("Unknown state");
}

// A dot on its way from one state to another: the state it leaves and how far the change has
// gone, 0 … 1, eased.
struct ClusterDotChange {
    ClusterConnectionVisualState leaving = ClusterConnectionVisualState::unknown;
    double progress = 0;
};

// What a screen reader says of a dot; a tooltip override never changes it.
inline QString clusterConnectionAccessibilityText(ClusterConnectionVisualState state)
{
    return QStringLiteral("Cluster status: ") + clusterConnectionLabel(state);
}

} // namespace obre
