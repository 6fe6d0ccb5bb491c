#pragma once

#include "kubernetes/models/KubernetesPortForward.h"
#include "model/TunnelConfig.h"
#include "tunnels/TopologyHealth.h"
#include "model/UnifiedTunnel.h"

#include <optional>

class QColor;
class QWidget;

namespace obre {

class WindowModel;
class TunnelTopologyRow;

// The topology row of each kind of forward. An SSH row's target opens the service behind the
// tunnel while every hop is healthy, and offers its open and copy commands in a menu;
// `onEdit` adds "Edit Tunnel" there.
TunnelTopologyRow *makeSshTopologyRow(const TunnelConfig &tunnel, const TopologyHealth &health, WindowModel *appState,
                                      std::function<void()> onEdit, QWidget *parent);
// The colour of the saved session a tunnel runs through, found by its id only: the session's
// subgroup or group colour, else its own; a light blue without such a session.
QColor tunnelHostColor(const TunnelConfig &tunnel, const WindowModel *appState);
// `localPort`: where the forward listens, when that is not its saved port.
TunnelTopologyRow *makePortForwardTopologyRow(const kube::KubernetesPortForward &forward,
                                              const TopologyHealth &health, QWidget *parent,
                                              std::optional<int> localPort = std::nullopt);

} // namespace obre
