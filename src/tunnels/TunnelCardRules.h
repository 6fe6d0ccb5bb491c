#pragma once

#include "model/TunnelConfig.h"
#include "model/UnifiedTunnel.h"

#include <QList>

#include <optional>

namespace obre {

// ":15432 → db:5432", ":1080 → ops@bastion:2222" or ":1080 → Jump Host": a saved tunnel's
// forwarding in one line, from its fields as stored.
QString tunnelRouteText(const TunnelConfig &tunnel);

// A saved port read as a decimal integer: an optional sign, then digits only, no blanks.
std::optional<qint64> readPortInteger(const QString &text);
// The same, only where it fits an int.
std::optional<int> readPortNumber(const QString &text);

// A copy of the tunnel on the next free local port above its own, labelled "<label> Copy"
// (then " Copy 2", " Copy 3"…), stopped, without auto-start.
TunnelConfig duplicateTunnel(const TunnelConfig &tunnel, const QList<TunnelConfig> &tunnels);

// What the sidebar's master switch sums up: SSH tunnels and port forwards, never web UIs.
struct TunnelCounts {
    int active = 0; // active or reconnecting
    int stopped = 0;
    int failed = 0;
    int transitioning = 0; // starting or reconnecting

    static TunnelCounts of(const QList<UnifiedTunnel> &entries);
    // "Updating…" while only changes are under way.
    bool showsUpdating() const { return transitioning > 0 && active == 0 && stopped == 0; }
};

} // namespace obre
