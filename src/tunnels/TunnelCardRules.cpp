/*
 * Turns the saved text fields of a tunnel into its one-line route and into the values of a copy,
 * and totals tunnels by state. Ports are kept as text in the config, so they pass through one
 * strict reader here, which duplicateTunnel also uses to learn which ports are taken. The
 * functions leave their arguments alone and keep nothing between calls.
 */
#include "tunnels/TunnelCardRules.h"

#include <QSet>

#include <limits>

namespace obre {

std::optional<qint64> readPortInteger(const QString &text)
{
    const qsizetype digitsFrom = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    if (text.size() == digitsFrom)
        return std::nullopt;
    // toLongLong skips blanks around a number, so each character is checked beforehand: "22 "
    // gives nothing, while "+22" gives 22.
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<int> readPortNumber(const QString &text)
{
    const auto value = readPortInteger(text);
    // The bounds are those of int, not of a port: "70000" still comes back as 70000 and "-1" as
    // -1.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

QString tunnelRouteText(const TunnelConfig &tunnel)
{
    QString target;
    if (tunnel.useDirectHost) {
        if (!tunnel.directUsername.isEmpty())
            target = tunnel.directUsername + QLatin1Char('@');
        target += tunnel.directHost;
        if (tunnel.directSSHPort != QLatin1StringView("22"))
            target += QLatin1Char(':') + tunnel.directSSHPort;
    } else {
        target = tunnel.targetSessionName;
    }
    const QString destination = tunnel.destinationAddress.isEmpty()
        ? target
        : tunnel.destinationAddress + QLatin1Char(':') + tunnel.destinationPort;
    return QLatin1Char(':') + tunnel.localPort + QStringLiteral(" \u2192 ") + destination;
}

TunnelConfig duplicateTunnel(const TunnelConfig &tunnel, const QList<TunnelConfig> &tunnels)
{
    QSet<qint64> used;
    QSet<QString> labels;
    for (const TunnelConfig &t : tunnels) {
        if (const auto port = readPortInteger(t.localPort))
            used.insert(*port);
        labels.insert(t.label);
    }
    const qint64 base = readPortInteger(tunnel.localPort).value_or(0);
    qint64 port = base;
    // With 8080 copied and 8081 taken, the copy gets 8082. An unreadable port counts as 0, so the
    // search begins at 1; when nothing up to 65534 is free, the base number is kept.
    for (qint64 candidate = base + 1; candidate <= 65534; ++candidate)
        if (!used.contains(candidate)) {
            port = candidate;
            break;
        }
    QString label = tunnel.label + QStringLiteral(" Copy");
    for (int n = 2; labels.contains(label); ++n)
        label = tunnel.label + QStringLiteral(" Copy ") + QString::number(n);

    TunnelConfig copy = tunnel;
    copy.id = QUuid::createUuid();
    copy.label = label;
    copy.localPort = QString::number(port);
    copy.autoStart = false;
    copy.isRunning = false;
    copy.openWebOnStart = false;
    copy.ownerKind = TunnelOwnerKind::manual;
    return copy;
}

TunnelCounts TunnelCounts::of(const QList<UnifiedTunnel> &entries)
{
    using C = TunnelLifecycleState::Case;
    TunnelCounts counts;
    for (const UnifiedTunnel &entry : entries) {
        if (entry.source() == TunnelSource::kubernetesWebUI)
            continue;
        switch (entry.state.state) {
        case C::active:
            ++counts.active;
            break;
        case C::reconnecting:
            // Counted twice on purpose of the totals: a single reconnecting tunnel gives active 1
            // and transitioning 1, so showsUpdating() stays false.
            ++counts.active;
            ++counts.transitioning;
            break;
        case C::starting:
            ++counts.transitioning;
            break;
        case C::failed:
            ++counts.failed;
            break;
        case C::stopped:
            ++counts.stopped;
            break;
        }
    }
    return counts;
}

} // namespace obre
