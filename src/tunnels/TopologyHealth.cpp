#include "tunnels/TopologyHealth.h"

#include <array>

namespace obre {

namespace {

using H = TopologyHopHealth;

const QString green = QStringLiteral("#34C759");
const QString amber = QStringLiteral("#F59E0B");
const QString red = QStringLiteral("#F87171");
const QString grey = QStringLiteral("#6E6E6E");

} // namespace

const TopologyHealth TopologyHealth::unverified{};

TopologyHealth TopologyHealth::forState(const std::optional<TunnelLifecycleState> &state)
{
    using C = TunnelLifecycleState::Case;
    switch (state ? state->state : C::stopped) {
    case C::starting:
    case C::reconnecting:
        return {H::checking, H::checking, H::checking, true};
    case C::active:
        return {H::healthy, H::healthy, H::healthy, true};
    case C::failed:
        return forFailureReason(state->reason.toLower());
    case C::stopped:
        break;
    }
    return {H::inactive, H::inactive, H::inactive, false};
}

TopologyHealth TopologyHealth::forFailureReason(const QString &reason)
{
    const auto has = [&](const char *text) { return reason.contains(QLatin1StringView(text)); };
    if (has("address already in use") || has("bind") || (has("port") && has("in use")))
        return {H::failed, H::unverified, H::unverified, false};
    static constexpr std::array bridgeFaults{"could not resolve", "dns",          "permission denied",
                                             "authentication",    "publickey",    "host unreachable",
                                             "no route",          "network unreachable", "network is unreachable"};
    for (const char *text : bridgeFaults)
        if (has(text))
            return {H::healthy, H::failed, H::unverified, false};
    if (has("connection refused"))
        return {H::healthy, H::healthy, H::failed, false};
    return {H::failed, H::failed, H::failed, false};
}

QString TopologyHealth::summaryColor() const
{
    if (local == H::failed || bridge == H::failed || target == H::failed)
        return red;
    return animated ? green : grey;
}

QString hopColor(TopologyHopHealth health)
{
    switch (health) {
    case H::healthy:
        return green;
    case H::checking:
        return amber;
    case H::failed:
        return red;
    case H::unverified:
    case H::inactive:
        break;
    }
    return grey;
}

QString segmentColor(TopologyHopHealth from, TopologyHopHealth to)
{
    const auto either = [&](H h) { return from == h || to == h; };
    if (either(H::failed))
        return red;
    if (either(H::unverified) || either(H::inactive))
        return grey;
    if (either(H::checking))
        return amber;
    return green;
}

} // namespace obre
