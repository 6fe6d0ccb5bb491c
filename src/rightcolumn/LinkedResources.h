#pragma once

#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "model/WorkspaceTab.h"
#include "model/TunnelLifecycleState.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

enum class LinkedResourceKind { host, terminalTab, sftpTab, webTab, tunnel, http, file, metric, runtime, warning, unknown };
enum class LinkedResourceStatus { active, inactive, missing, warning, error };

struct LinkedResourceAction {
    enum class Case { openSession, openTab, openTunnel, openWebTab };
    Case kind = Case::openTab;
    QUuid id;
    bool operator==(const LinkedResourceAction &) const = default;
};

// One row of the tree of what hangs off a host or a web tab. Two nodes are the same node when
// their ids are equal.
struct LinkedResourceNode {
    QString id;
    QString title;
    std::optional<QString> subtitle;
    LinkedResourceKind kind = LinkedResourceKind::unknown;
    std::optional<LinkedResourceStatus> status;
    std::optional<LinkedResourceAction> targetAction;
    QList<LinkedResourceNode> children;
    std::optional<QColor> colorOverride;

    bool operator==(const LinkedResourceNode &other) const { return id == other.id; }
    QColor accentColor() const;
};

// A node hashes as its id, as it compares; an action as its case and id.
size_t qHash(const LinkedResourceAction &action, size_t seed = 0);
size_t qHash(const LinkedResourceNode &node, size_t seed = 0);

QString linkedKindText(LinkedResourceKind kind);
std::optional<LinkedResourceKind> linkedKindFromText(const QString &text);
QString linkedKindSymbol(LinkedResourceKind kind);
QString linkedStatusText(LinkedResourceStatus status);
QColor linkedKindColor(LinkedResourceKind kind);

// What the trees read of the window: its open tabs, saved sessions, the directories its
// terminal and remote file tabs last reported, the saved tunnels and their run states.
struct LinkedResourceSources {
    QList<WorkspaceTab> tabs;
    QList<Session> sessions;
    std::function<std::optional<QString>(const WorkspaceTab &tab)> terminalPath;
    std::function<std::optional<QString>(const WorkspaceTab &tab)> sftpPath;
    QList<TunnelConfig> tunnels;
    QHash<QUuid, TunnelLifecycleState> tunnelStates;
};

// The host's open terminal tabs, then its file tabs, then one group of the saved tunnels that
// run through it.
QList<LinkedResourceNode> linkedHostTree(const Session &session, const LinkedResourceSources &sources);
// How a web tab was opened and the tunnel it rides on, down to that tunnel's host.
QList<LinkedResourceNode> linkedWebTabTree(const WorkspaceTab &tab, const LinkedResourceSources &sources);
LinkedResourceNode linkedTunnelNode(const TunnelConfig &tunnel, const QHash<QUuid, TunnelLifecycleState> &states);
// "127.0.0.1:8080 → 10.0.0.5:80", the ports as stored.
QString linkedEndpointText(const TunnelConfig &tunnel);
// http for the usual web ports (compared as texts), tunnel otherwise.
LinkedResourceKind linkedTunnelKind(const TunnelConfig &tunnel);

} // namespace obre
