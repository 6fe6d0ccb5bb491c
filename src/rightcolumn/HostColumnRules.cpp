#include "rightcolumn/HostColumnRules.h"

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;

int tunnelStateRank(TunnelLifecycleState::Case state)
{
    switch (state) {
    case TunnelLifecycleState::Case::active:
    case TunnelLifecycleState::Case::reconnecting:
        return 0;
    case TunnelLifecycleState::Case::failed:
        return 1;
    case TunnelLifecycleState::Case::starting:
    case TunnelLifecycleState::Case::stopped:
        break;
    }
    return 2;
}

namespace {

// The states of the entries by tunnel id; the first entry of an id counts.
QHash<QUuid, TunnelLifecycleState::Case> statesOf(const QList<UnifiedTunnel> &entries)
{
    QHash<QUuid, TunnelLifecycleState::Case> states;
    for (const UnifiedTunnel &entry : entries)
        if (!states.contains(entry.id))
            states.insert(entry.id, entry.state.state);
    return states;
}

} // namespace

QList<TunnelConfig> linkedTunnels(const QList<TunnelConfig> &saved, const QList<UnifiedTunnel> &sessionTunnels)
{
    const auto states = statesOf(sessionTunnels);
    QList<TunnelConfig> out;
    for (const TunnelConfig &tunnel : saved)
        if (states.contains(tunnel.id))
            out.append(tunnel);
    return out;
}

QList<TunnelConfig> sortedLinkedTunnels(const QList<TunnelConfig> &saved, const QList<UnifiedTunnel> &sessionTunnels)
{
    const auto states = statesOf(sessionTunnels);
    QList<TunnelConfig> out = linkedTunnels(saved, sessionTunnels);
    std::stable_sort(out.begin(), out.end(), [&states](const TunnelConfig &a, const TunnelConfig &b) {
        return tunnelStateRank(states.value(a.id)) < tunnelStateRank(states.value(b.id));
    });
    return out;
}

QString tunnelRowText(const TunnelConfig &tunnel, const std::optional<TunnelLifecycleState> &state)
{
    QString word = u"Idle"_s;
    if (state) {
        switch (state->state) {
        case TunnelLifecycleState::Case::reconnecting:
            word = u"Connecting"_s;
            break;
        case TunnelLifecycleState::Case::failed:
            word = u"Failed"_s;
            break;
        case TunnelLifecycleState::Case::active:
            word = u"Active"_s;
            break;
        case TunnelLifecycleState::Case::starting:
            word = u"Starting"_s;
            break;
        case TunnelLifecycleState::Case::stopped:
            break;
        }
    }
    QString text = word + u" \u00B7 "_s + toRaw(tunnel.type) + u" :"_s + tunnel.localPort;
    if (!tunnel.destinationAddress.isEmpty())
        text += u" \u2192 "_s + tunnel.destinationAddress + u':' + tunnel.destinationPort;
    return text;
}

QString moreTunnelsText(int remaining)
{
    if (remaining < 1)
        return {};
    return u"+ "_s + QString::number(remaining) + u" more tunnel"_s + (remaining == 1 ? u""_s : u"s"_s);
}

QList<DashboardCardData> resourceUsageCards(const HostDashboardInputs &inputs)
{
    QList<DashboardCardData> cards;
    const QList<DashboardCardData> made = metricCards(inputs);
    for (DashboardSection section :
         {DashboardSection::cpu, DashboardSection::ram, DashboardSection::gpu, DashboardSection::disk}) {
        const auto card = std::find_if(made.cbegin(), made.cend(),
                                       [section](const DashboardCardData &c) { return c.section == section; });
        if (card != made.cend())
            cards.append(*card);
    }
    const bool probing = inputs.metricsProbing || !inputs.metrics;
    if (!probing && inputs.metrics->diskTotalGB && !cards.isEmpty())
        cards.last().detail = u"of "_s + diskSizeText(*inputs.metrics->diskTotalGB) + u" \u00B7 / root"_s;
    return cards;
}

} // namespace obre
