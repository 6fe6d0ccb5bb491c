#include "rightcolumn/LinkedResources.h"

#include <array>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

struct KindFacts {
    LinkedResourceKind kind;
    const char *text;
    const char *symbol;
    const char *color;
};

constexpr std::array<KindFacts, 11> kinds{{
    {LinkedResourceKind::host, "host", "server.rack", "#64B5F6"},
    {LinkedResourceKind::terminalTab, "terminalTab", "terminal", "#4ADE80"},
    {LinkedResourceKind::sftpTab, "sftpTab", "folder.fill", "#60A5FA"},
    {LinkedResourceKind::webTab, "webTab", "globe", "#4ECDC4"},
    {LinkedResourceKind::tunnel, "tunnel", "network", "#A78BFA"},
    {LinkedResourceKind::http, "http", "antenna.radiowaves.left.and.right", "#38BDF8"},
    {LinkedResourceKind::file, "file", "doc.fill", "#94A3B8"},
    {LinkedResourceKind::metric, "metric", "chart.bar.fill", "#34C759"},
    {LinkedResourceKind::runtime, "runtime", "play.circle.fill", "#34C759"},
    {LinkedResourceKind::warning, "warning", "exclamationmark.triangle.fill", "#F59E0B"},
    {LinkedResourceKind::unknown, "unknown", "questionmark.circle", "#6E6E6E"},
}};

const KindFacts &facts(LinkedResourceKind kind)
{
    for (const KindFacts &f : kinds)
        if (f.kind == kind)
            return f;
    return kinds.back();
}

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool runs(const QHash<QUuid, TunnelLifecycleState> &states, const QUuid &id)
{
    const auto state = states.constFind(id);
    return state != states.cend()
        && (state->state == TunnelLifecycleState::Case::active || state->state == TunnelLifecycleState::Case::reconnecting);
}

LinkedResourceStatus tunnelStatus(const QHash<QUuid, TunnelLifecycleState> &states, const QUuid &id)
{
    return runs(states, id) ? LinkedResourceStatus::active : LinkedResourceStatus::inactive;
}

} // namespace

QColor LinkedResourceNode::accentColor() const
{
    return colorOverride ? *colorOverride : linkedKindColor(kind);
}

size_t qHash(const LinkedResourceAction &action, size_t seed)
{
    return qHashMulti(seed, int(action.kind), action.id);
}

size_t qHash(const LinkedResourceNode &node, size_t seed)
{
    return qHash(node.id, seed);
}

QString linkedKindText(LinkedResourceKind kind)
{
    return QString::fromLatin1(facts(kind).text);
}

std::optional<LinkedResourceKind> linkedKindFromText(const QString &text)
{
    for (const KindFacts &f : kinds)
        if (text == QLatin1StringView(f.text))
            return f.kind;
    return std::nullopt;
}

QString linkedKindSymbol(LinkedResourceKind kind)
{
    return QString::fromLatin1(facts(kind).symbol);
}

QString linkedStatusText(LinkedResourceStatus status)
{
    switch (status) {
    case LinkedResourceStatus::active: return u"active"_s;
    case LinkedResourceStatus::inactive: return u"inactive"_s;
    case LinkedResourceStatus::missing: return u"missing"_s;
    case LinkedResourceStatus::warning: return u"warning"_s;
    case LinkedResourceStatus::error: return u"error"_s;
    }
    return {};
}

QColor linkedKindColor(LinkedResourceKind kind)
{
    return QColor(QLatin1StringView(facts(kind).color));
}

QString linkedEndpointText(const TunnelConfig &tunnel)
{
    const QString bind = tunnel.bindAddress.isEmpty() ? u"127.0.0.1"_s : tunnel.bindAddress;
    return bind + u':' + tunnel.localPort + u" → "_s + tunnel.destinationAddress + u':' + tunnel.destinationPort;
}

LinkedResourceKind linkedTunnelKind(const TunnelConfig &tunnel)
{
    for (const char *port : {"80", "8080", "443", "8000", "8001", "8888"})
        if (tunnel.destinationPort == QLatin1StringView(port))
            return LinkedResourceKind::http;
    return LinkedResourceKind::tunnel;
}

LinkedResourceNode linkedTunnelNode(const TunnelConfig &tunnel, const QHash<QUuid, TunnelLifecycleState> &states)
{
    LinkedResourceNode node;
    node.id = u"t-"_s + idText(tunnel.id);
    node.title = tunnel.label.isEmpty() ? u"Tunnel"_s : tunnel.label;
    node.subtitle = linkedEndpointText(tunnel);
    node.kind = linkedTunnelKind(tunnel);
    node.status = tunnelStatus(states, tunnel.id);
    node.targetAction = LinkedResourceAction{LinkedResourceAction::Case::openTunnel, tunnel.id};
    return node;
}

QList<LinkedResourceNode> linkedHostTree(const Session &session, const LinkedResourceSources &sources)
{
    QList<LinkedResourceNode> nodes;
    const auto tabNodes = [&](TabKind kind, const char *prefix, const QString &title, LinkedResourceKind nodeKind,
                              const QString &pathLabel, const auto &path) {
        for (const WorkspaceTab &tab : sources.tabs) {
            if (tab.kind() != kind || tab.session.id != session.id)
                continue;
            LinkedResourceNode node;
            node.id = QLatin1StringView(prefix) + idText(tab.id);
            node.title = title;
            if (const std::optional<QString> where = path ? path(tab) : std::nullopt)
                node.subtitle = pathLabel + *where;
            node.kind = nodeKind;
            node.status = LinkedResourceStatus::active;
            node.targetAction = LinkedResourceAction{LinkedResourceAction::Case::openTab, tab.id};
            nodes.append(node);
        }
    };
    tabNodes(TabKind::terminal, "terminal-", u"Terminal tab open"_s, LinkedResourceKind::terminalTab, u"cwd: "_s,
             sources.terminalPath);
    tabNodes(TabKind::sftp, "sftp-", u"SFTP tab open"_s, LinkedResourceKind::sftpTab, u"path: "_s, sources.sftpPath);

    QList<LinkedResourceNode> tunnels;
    int running = 0;
    for (const TunnelConfig &tunnel : sources.tunnels) {
        if (tunnel.targetSessionId != session.id)
            continue;
        tunnels.append(linkedTunnelNode(tunnel, sources.tunnelStates));
        running += runs(sources.tunnelStates, tunnel.id) ? 1 : 0;
    }
    if (tunnels.isEmpty())
        return nodes;
    LinkedResourceNode group;
    group.id = u"tunnels-"_s + idText(session.id);
    group.title = QString::number(tunnels.size()) + (tunnels.size() == 1 ? u" tunnel"_s : u" tunnels"_s);
    group.subtitle = running > 0 ? QString::number(running) + u" running"_s : u"none running"_s;
    group.kind = LinkedResourceKind::tunnel;
    group.status = running > 0 ? LinkedResourceStatus::active : LinkedResourceStatus::inactive;
    group.children = tunnels;
    nodes.append(group);
    return nodes;
}

QList<LinkedResourceNode> linkedWebTabTree(const WorkspaceTab &tab, const LinkedResourceSources &sources)
{
    LinkedResourceNode source;
    source.id = u"source"_s;
    source.title = u"Source: Manual Web Tab"_s;
    source.kind = LinkedResourceKind::webTab;
    QList<LinkedResourceNode> nodes{source};
    const WebTabData *web = tab.web();
    if (!web || !web->linkedTunnelId)
        return nodes;
    const auto tunnel = std::ranges::find_if(sources.tunnels,
                                             [&](const TunnelConfig &t) { return t.id == *web->linkedTunnelId; });
    if (tunnel == sources.tunnels.end()) {
        LinkedResourceNode broken;
        broken.id = u"tunnel-deleted"_s;
        broken.title = u"Tunnel deleted"_s;
        broken.subtitle = u"Broken link — tunnel was removed"_s;
        broken.kind = LinkedResourceKind::warning;
        broken.status = LinkedResourceStatus::error;
        nodes.append(broken);
        return nodes;
    }
    LinkedResourceNode node;
    node.id = u"tunnel-"_s + idText(tunnel->id);
    node.title = tunnel->label.isEmpty() ? u"HTTP Tunnel"_s : tunnel->label;
    node.subtitle = linkedEndpointText(*tunnel);
    node.kind = linkedTunnelKind(*tunnel);
    node.status = tunnelStatus(sources.tunnelStates, tunnel->id);
    node.targetAction = LinkedResourceAction{LinkedResourceAction::Case::openTunnel, tunnel->id};
    if (tunnel->targetSessionId) {
        const auto host = std::ranges::find_if(sources.sessions,
                                               [&](const Session &s) { return s.id == *tunnel->targetSessionId; });
        if (host != sources.sessions.end()) {
            LinkedResourceNode hostNode;
            hostNode.id = u"ssh-"_s + idText(host->id);
            hostNode.title = host->name;
            hostNode.subtitle = host->username + u'@' + host->host;
            hostNode.kind = LinkedResourceKind::host;
            hostNode.status = LinkedResourceStatus::active;
            hostNode.targetAction = LinkedResourceAction{LinkedResourceAction::Case::openSession, host->id};
            node.children.append(hostNode);
        }
    }
    nodes.append(node);
    return nodes;
}

} // namespace obre
