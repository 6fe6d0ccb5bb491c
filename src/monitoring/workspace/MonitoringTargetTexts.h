#pragma once

#include "core/ClusterConnectionVisualState.h"
#include "model/TunnelConfig.h"
#include "rdp/RDPConnectionState.h"
#include "rdp/session/RDPSessionModels.h"
#include "model/TunnelLifecycleState.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace obre {

using MonitoringInfoRows = QList<std::pair<QString, QString>>;

// A forward's live state in words: "Running", "Starting…", "Reconnecting (2)",
// "Failed — reason", "Stopped".
QString forwardStatusText(const TunnelLifecycleState &state);

// The tunnel page's subtitle ":8080 → db:5432" and its details card.
QString tunnelRouteLine(const TunnelConfig &tunnel);
// Its status is the tunnel's running flag: "Running" or "Stopped".
MonitoringInfoRows tunnelDetailRows(const TunnelConfig &tunnel);

// A remote desktop's connection status: "Connected", "Refreshing cluster", "Connection
// failed", "Unknown state"; and its colour.
QString rdpStatusText(std::optional<ClusterConnectionVisualState> status);
QString rdpStatusColor(std::optional<ClusterConnectionVisualState> status);
// "Idle", "Connecting…", "Reconnecting (2/5)", "Failed — Authentication failed"…
QString rdpStateText(const RDPConnectionState &state);
// "Excellent", "Good", "Degraded", "Poor"; "—" when nothing was measured.
QString rdpQualityText(std::optional<RDPConnectionQuality> quality);

} // namespace obre
