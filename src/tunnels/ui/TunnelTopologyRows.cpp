/*
 * Builds the topology rows for SSH tunnels and Kubernetes port forwards from their configuration
 * and current health. The small helpers choose symbols, captions and the host's image; the two
 * make functions put the nodes together and turn on the path look. An SSH row also gets clicks, a
 * menu and a signal connection, whose callbacks keep a copy of the tunnel and a pointer to the
 * window's model. What can be clicked is settled when the row is made: a later setHealth() on it
 * changes colours and flow, not the actions.
 */
#include "tunnels/ui/TunnelTopologyRows.h"

#include "window/WindowModel.h"
#include "window/Inventory.h"
#include "monitoring/HostInventoryService.h"
#include "platform/ui/Color.h"
#include "platform/ui/Symbols.h"
#include "monitoring/SessionIconLook.h"
#include "tunnels/ui/TunnelTargetActionResolver.h"
#include "tunnels/ui/TunnelTopologyRow.h"

#include <QMenu>
#include <QPointer>

namespace obre {

namespace {

// A port that matches no known service gets the plain server symbol. The last return gives the
// same for a kind the switch doesn't name.
QString serviceSymbol(const QString &port)
{
    const auto service = tunnelServiceForPort(port);
    if (!service)
        return QStringLiteral("server.rack");
    switch (*service) {
    case TunnelServiceKind::http:
        return QStringLiteral("globe");
    case TunnelServiceKind::https:
        return QStringLiteral("lock.shield");
    case TunnelServiceKind::ssh:
        return QStringLiteral("terminal");
    case TunnelServiceKind::rdp:
        return QStringLiteral("display");
    case TunnelServiceKind::vnc:
        return QStringLiteral("rectangle.on.rectangle");
    case TunnelServiceKind::rtsp:
        return QStringLiteral("video.fill");
    case TunnelServiceKind::database:
        return QStringLiteral("cylinder.fill");
    case TunnelServiceKind::kubernetes:
        return QStringLiteral("shippingbox.fill");
    }
    return QStringLiteral("server.rack");
}

// True when all three hops are healthy; a single hop in another state is enough to switch off
// opening the target.
bool allHealthy(const TopologyHealth &h)
{
    return h.local == TopologyHopHealth::healthy && h.bridge == TopologyHopHealth::healthy
        && h.target == TopologyHopHealth::healthy;
}

// The terminal badge shows what a click on this node opens where the row gives it an action.
TopologyNode thisComputer(const QString &port)
{
    return {QStringLiteral("applelogo"), QStringLiteral("Local Computer"), QStringLiteral("localhost:") + port, {},
            QStringLiteral("terminal")};
}

// The image of the tunnel's host's distribution, when its saved session has been probed.
QString hostDistroAsset(const TunnelConfig &tunnel, const WindowModel *appState)
{
    // A host typed in directly has no saved session to look up, even if a session id is still set.
    if (!appState || !tunnel.targetSessionId || tunnel.useDirectHost)
        return {};
    const HostInventoryService *inventories = appState->services().hostInventory;
    const std::optional<Session> session = appState->inventory().session(*tunnel.targetSessionId);
    if (!inventories || !session)
        return {};
    // A session without an inventory yet goes in as null. Every way of finding nothing ends in an
    // empty name, for which the row draws the node's symbol instead.
    const auto found = inventories->inventories().constFind(session->id);
    return distroIconAssetName(found == inventories->inventories().constEnd() ? nullptr : &*found).value_or(QString());
}

} // namespace

// The group colour of the tunnel's saved session, or a light blue when there is no model, no
// session id or no session with that id.
QColor tunnelHostColor(const TunnelConfig &tunnel, const WindowModel *appState)
{
    if (appState && tunnel.targetSessionId)
        for (const Session &session : appState->inventory().sessions())
            if (session.id == *tunnel.targetSessionId)
                return Color::fromHex(appState->inventory().groupColorHex(session));
    return QColor(0x64, 0xB5, 0xF6);
}

// The row belongs to `parent` if there is one. Without `appState` the first two nodes get no
// action and the host keeps its plain symbol; without `onEdit` the menu has no edit entry.
TunnelTopologyRow *makeSshTopologyRow(const TunnelConfig &tunnel, const TopologyHealth &health, WindowModel *appState,
                                      std::function<void()> onEdit, QWidget *parent)
{
    // A dynamic forward has no fixed destination, so its target reads Internet. Any other shows
    // address and port, such as "db:5432" for "db" and "5432".
    const bool dynamic = tunnel.type == TunnelForwardingType::dynamic;
    const TopologyNode target = dynamic
        ? TopologyNode{QStringLiteral("globe"), QStringLiteral("Internet"), QStringLiteral("Dynamic Proxy"), {},
                       QStringLiteral("arrow.up.right.square")}
        : TopologyNode{serviceSymbol(tunnel.destinationPort), QStringLiteral("Target Server"),
                       tunnel.destinationAddress + QLatin1Char(':') + tunnel.destinationPort, {},
                       QStringLiteral("arrow.up.right.square")};
    const QString host = tunnel.useDirectHost ? tunnel.directHost : tunnel.targetSessionName;
    // The grey accent gives way to the hops' health colours in the path look. A remote forward
    // carries its traffic toward this computer, so its dashes run to the left.
    auto *row = new TunnelTopologyRow({thisComputer(tunnel.localPort),
                                       TopologyNode{QStringLiteral("server.rack"), host, QStringLiteral("SSH Tunnel"),
                                                    hostDistroAsset(tunnel, appState), QStringLiteral("terminal")},
                                       target},
                                      health, QColor(0xA0, 0xA0, 0xA0), tunnel.type != TunnelForwardingType::remote,
                                      parent);
    row->setPathLook();
    row->setHostColor(tunnelHostColor(tunnel, appState));
    row->setHeading(tunnel.label, toRaw(tunnel.type).toUpper());
    if (appState) {
        WindowModelPointer model = appState;
        // A probe that finishes while the row is shown brings the host's distribution in.
        if (HostInventoryService *inventories = appState->services().hostInventory)
            QObject::connect(inventories, &HostInventoryService::inventoriesChanged, row, [row, model, tunnel] {
                std::array<TopologyNode, 3> nodes = row->nodes();
                const QString asset = model ? hostDistroAsset(tunnel, model) : QString();
                // An unchanged image leaves the row alone and spares a new layout and repaint. If
                // the model is gone the name is empty and the plain symbol returns.
                if (nodes[1].iconAsset == asset)
                    return;
                nodes[1].iconAsset = asset;
                row->setNodes(std::move(nodes));
            });
        // This computer opens a local terminal; the server opens its own session's terminal.
        row->setNodeAction(0, [model] {
            if (!model)
                return;
            // Opens the first local session in the inventory's order and stops there; without one
            // the click does nothing.
            for (const Session &session : model->inventory().sessions())
                if (session.type == SessionType::local) {
                    model->openSession(session);
                    return;
                }
        });
        row->setNodeAction(1, [model, id = tunnel.id] {
            if (model)
                model->navigateToTunnelHost(id);
        });
    }
    // Every click and command makes its resolver afresh, over the window's model as it is then.
    const WindowModelPointer model = appState;
    // The model is asked for at each call, so once it is gone the resolver gets null and works as
    // it does without a window.
    const auto resolver = [tunnel, model] { return TunnelTargetActionResolver{tunnel, model.get()}; };
    // Opening needs both a path that is up on all hops and an address to open.
    const bool actionable = allHealthy(health) && resolver().targetURL().has_value();
    std::function<void()> primary;
    // Left empty otherwise, which makes the target a plain picture with no ring or pointing hand.
    if (actionable)
        primary = [resolver] { resolver().performPrimaryAction(); };
    // `healthy` leaves out dynamic forwards and, unlike `actionable`, asks for no target URL, so
    // the two Open entries can differ. The copy entries are enabled in any state of the forward.
    row->setTargetActions(primary, [resolver, actionable, healthy = allHealthy(health) && !dynamic,
                                    onEdit](QMenu &menu) {
        QAction *open = menu.addAction(QStringLiteral("Open"), [resolver] { resolver().performPrimaryAction(); });
        open->setEnabled(actionable);
        QAction *browser =
            menu.addAction(QStringLiteral("Open In Browser"), [resolver] { resolver().openInDefaultBrowser(); });
        browser->setEnabled(healthy);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Copy URL"), [resolver] { resolver().copyURL(); });
        menu.addAction(QStringLiteral("Copy Tunnel Endpoint"), [resolver] { resolver().copyEndpoint(); });
        if (onEdit) {
            menu.addSeparator();
            menu.addAction(QStringLiteral("Edit Tunnel"), onEdit);
        }
    });
    return row;
}

// `localPort` replaces the forward's own port in the caption: with 8080 configured and 9090 passed
// in, the first node reads "localhost:9090". A target of kind "service" named "web" on port 80
// reads "service/web" over ":80", with "SERVICE" as the heading's badge.
TunnelTopologyRow *makePortForwardTopologyRow(const kube::KubernetesPortForward &forward,
                                              const TopologyHealth &health, QWidget *parent,
                                              std::optional<int> localPort)
{
    // Every colour comes from the hops' health; the row has no actions of its own.
    auto *row = new TunnelTopologyRow(
        {TopologyNode{QStringLiteral("applelogo"), QStringLiteral("Local Computer"),
                      QStringLiteral("localhost:") + QString::number(localPort.value_or(forward.localPort)), {},
                      QStringLiteral("terminal")},
         TopologyNode{QStringLiteral("shippingbox.fill"), forward.clusterName, forward.namespaceName},
         TopologyNode{QStringLiteral("server.rack"), forward.targetKind + QLatin1Char('/') + forward.targetName,
                      QLatin1Char(':') + QString::number(forward.remotePort)}},
        health, QColor(0xA0, 0xA0, 0xA0), true, parent);
    row->setPathLook();
    row->setHeading(forward.label, forward.targetKind.toUpper());
    return row;
}

} // namespace obre
