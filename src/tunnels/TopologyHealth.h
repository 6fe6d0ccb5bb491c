#pragma once

#include "model/TunnelLifecycleState.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace obre {

// How one hop of a forward (this computer, the SSH server or cluster, the destination) is doing.
enum class TopologyHopHealth : std::uint8_t { healthy, checking, failed, unverified, inactive };

// The three hops of a forward's topology row and whether its connectors run their flow.
struct TopologyHealth {
    TopologyHopHealth local = TopologyHopHealth::unverified;
    TopologyHopHealth bridge = TopologyHopHealth::unverified;
    TopologyHopHealth target = TopologyHopHealth::unverified;
    bool animated = false;

    static const TopologyHealth unverified;

    // No state reads as stopped; a failure is placed by its reason, lowered first.
    static TopologyHealth forState(const std::optional<TunnelLifecycleState> &state);
    // The first of the fixed rules whose text the reason holds places the fault; the reason
    // is compared as given (callers lower it).
    static TopologyHealth forFailureReason(const QString &reason);

    // Hex colours. Red when a hop failed, green while animated, else grey.
    QString summaryColor() const;

    bool operator==(const TopologyHealth &) const = default;
};

QString hopColor(TopologyHopHealth health);
// A connector: red beside a failed hop, grey beside an unknown or stopped one, amber beside
// a checking one, green between two healthy ones.
QString segmentColor(TopologyHopHealth from, TopologyHopHealth to);

} // namespace obre
