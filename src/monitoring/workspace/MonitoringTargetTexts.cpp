/*
 * Puts the states of tunnels, port forwards and remote desktops into words, rows and colours. Each
 * function maps only the value it is given, and a missing optional becomes the unknown state or a
 * dash, so callers need not test for it first.
 */
#include "monitoring/workspace/MonitoringTargetTexts.h"

#include "kubernetes/models/KubernetesPortForward.h"
#include "monitoring/MonitoringWidgetRules.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {
const QString dash = u"\u2014"_s;
using MonitoringColors::systemGreen;
} // namespace

QString forwardStatusText(const TunnelLifecycleState &state)
{
    using C = TunnelLifecycleState::Case;
    // Without a default label, a compiler that warns about unhandled enumerators can point out a
    // new state here. Stopped leaves by break and shares the final return.
    switch (state.state) {
    case C::active:
        return u"Running"_s;
    case C::starting:
        return u"Starting\u2026"_s;
    case C::reconnecting:
        return u"Reconnecting (%1)"_s.arg(state.attempt);
    case C::failed:
        // The reason is joined on only when there is one, so no dash is left hanging after
        // "Failed".
        return state.reason.isEmpty() ? u"Failed"_s : u"Failed \u2014 "_s + state.reason;
    case C::stopped:
        break;
    }
    return u"Stopped"_s;
}

QString tunnelRouteLine(const TunnelConfig &tunnel)
{
    // The three-string form of arg fills all markers in one pass, so a "%1" inside an address is
    // not replaced again, as it could be with chained calls.
    return u":%1 \u2192 %2:%3"_s.arg(tunnel.localPort, tunnel.destinationAddress, tunnel.destinationPort);
}

MonitoringInfoRows tunnelDetailRows(const TunnelConfig &tunnel)
{
    return {
        {u"Label"_s, tunnel.label.isEmpty() ? dash : tunnel.label},
        {u"Local Port"_s, u":"_s + tunnel.localPort},
        {u"Remote"_s, tunnel.destinationAddress + u":"_s + tunnel.destinationPort},
        {u"Type"_s, tunnelForwardingTypes.displayName(tunnel.type)},
        {u"Status"_s, tunnel.isRunning ? u"Running"_s : u"Stopped"_s},
    };
}

QString rdpStatusText(std::optional<ClusterConnectionVisualState> status)
{
    return clusterConnectionLabel(status.value_or(ClusterConnectionVisualState::unknown));
}

QString rdpStatusColor(std::optional<ClusterConnectionVisualState> status)
{
    // A missing status is folded into unknown just as in rdpStatusText, which keeps the word and
    // its colour in step.
    switch (status.value_or(ClusterConnectionVisualState::unknown)) {
    case ClusterConnectionVisualState::healthy:
        return systemGreen;
    case ClusterConnectionVisualState::connecting:
        return MonitoringColors::amber;
    case ClusterConnectionVisualState::disconnected:
        return MonitoringColors::red;
    case ClusterConnectionVisualState::unknown:
        break;
    }
    return MonitoringColors::mutedText;
}

QString rdpStateText(const RDPConnectionState &state)
{
    using C = RDPConnectionState::Case;
    switch (state.state) {
    case C::idle:
        return u"Idle"_s;
    case C::connecting:
        return u"Connecting\u2026"_s;
    case C::connected:
        return u"Connected"_s;
    case C::disconnected:
        return u"Disconnected"_s;
    case C::reconnecting:
        // Attempt and maximum are read only in this state; 2 and 5 give "Reconnecting (2/5)".
        return u"Reconnecting (%1/%2)"_s.arg(state.attempt).arg(state.max);
    case C::failed:
        return u"Failed \u2014 "_s + state.error.description();
    }
    return u"Idle"_s;
}

QString rdpQualityText(std::optional<RDPConnectionQuality> quality)
{
    return quality ? rdpConnectionQualities.displayName(*quality) : dash;
}

} // namespace obre
