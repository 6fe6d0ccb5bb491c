#include "tunnels/SshTunnelCommand.h"

namespace obre {

namespace {

// A colon would shift the fields of the forward spec.
std::expected<HostName, ArgumentProblem> forwardHost(const QString &text, const QString &field)
{
    auto host = HostName::parse(text, field);
    if (host && host->text().contains(QLatin1Char(':')))
        return std::unexpected(ArgumentProblem{ArgumentError::WhiteSpace, field});
    return host;
}

} // namespace

std::expected<TunnelForward, ArgumentProblem> TunnelForward::of(const TunnelConfig &tunnel)
{
    std::optional<HostName> bind;
    if (!tunnel.bindAddress.isEmpty() && tunnel.bindAddress != QLatin1StringView("127.0.0.1")) {
        const auto checked = forwardHost(tunnel.bindAddress, QStringLiteral("bind address"));
        if (!checked)
            return std::unexpected(checked.error());
        bind = *checked;
    }
    const auto local = PortNumber::parse(tunnel.localPort, QStringLiteral("local port"));
    if (!local)
        return std::unexpected(local.error());
    TunnelForward forward{tunnel.type, bind, *local, std::nullopt, std::nullopt};
    if (tunnel.type == TunnelForwardingType::dynamic)
        return forward;
    const auto destination = forwardHost(tunnel.destinationAddress, QStringLiteral("destination"));
    if (!destination)
        return std::unexpected(destination.error());
    const auto destinationPort = PortNumber::parse(tunnel.destinationPort, QStringLiteral("destination port"));
    if (!destinationPort)
        return std::unexpected(destinationPort.error());
    forward.destination = *destination;
    forward.destinationPort = *destinationPort;
    return forward;
}

QStringList TunnelForward::arguments() const
{
    const QString prefix = bind ? bind->text() + QLatin1Char(':') : QString();
    if (type == TunnelForwardingType::dynamic || !destination || !destinationPort)
        return {QStringLiteral("-D"), prefix + local.text()};
    const QString flag = type == TunnelForwardingType::local ? QStringLiteral("-L") : QStringLiteral("-R");
    return {flag, prefix + local.text() + QLatin1Char(':') + destination->text() + QLatin1Char(':')
                      + destinationPort->text()};
}

std::expected<TunnelRoute, ArgumentProblem> TunnelRoute::of(const TunnelConfig &tunnel, const Session &session)
{
    const auto target = SshTarget::of(session);
    if (!target)
        return std::unexpected(target.error());
    const auto forward = TunnelForward::of(tunnel);
    if (!forward)
        return std::unexpected(forward.error());
    return TunnelRoute{*forward, *target};
}

namespace {

QStringList portArguments(const SshTarget &target)
{
    if (!target.givenPort)
        return {};
    return {QStringLiteral("-p"), target.givenPort->text()};
}

} // namespace

QStringList sshMasterForwardArguments(const TunnelRoute &route, const QString &controlSocket,
                                      MasterForwardRequest request)
{
    QStringList arguments{QStringLiteral("-o"), QStringLiteral("ControlPath=") + controlSocket,
                          QStringLiteral("-o"), QStringLiteral("ControlMaster=no"),
                          QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                          QStringLiteral("-O"),
                          request == MasterForwardRequest::forward ? QStringLiteral("forward")
                                                                   : QStringLiteral("cancel")};
    arguments << route.forward.arguments() << portArguments(route.target) << QStringLiteral("--")
              << route.target.destination();
    return arguments;
}

QStringList masterForwardGuardArguments(const QString &sshProgram, const TunnelRoute &route,
                                        const QString &controlSocket)
{
    return QStringList{QStringLiteral("-c"),
                       QStringLiteral("trap '' TERM HUP INT; read -r _; exec \"$0\" \"$@\" >/dev/null 2>&1"),
                       sshProgram}
        + sshMasterForwardArguments(route, controlSocket, MasterForwardRequest::cancel);
}

QStringList sshTunnelArguments(const TunnelRoute &route, HostTrustDecision trust, const QString &knownHostsPath,
                               TunnelLogin login)
{
    const auto option = [](const QString &value) { return QStringList{QStringLiteral("-o"), value}; };
    QStringList arguments{QStringLiteral("-N")};
    arguments << option(QStringLiteral("StrictHostKeyChecking=")
                        + (trust == HostTrustDecision::acceptedUnverified ? QStringLiteral("accept-new")
                                                                          : QStringLiteral("yes")))
              << option(QStringLiteral("UserKnownHostsFile=") + knownHostsPath)
              << option(QStringLiteral("ServerAliveInterval=60")) << option(QStringLiteral("ConnectTimeout=15"))
              << option(QStringLiteral("ForwardAgent=no")) << option(QStringLiteral("ForwardX11=no"));
    // With -v ssh tells a key the server accepted but that it could not unlock without asking.
    if (login == TunnelLogin::keys)
        arguments << option(QStringLiteral("BatchMode=yes")) << QStringLiteral("-v");
    else // one password, from the askpass; a wrong one ends the child instead of asking again
        arguments << option(QStringLiteral("BatchMode=no")) << option(QStringLiteral("NumberOfPasswordPrompts=1"));
    arguments << option(QStringLiteral("ExitOnForwardFailure=yes")) << portArguments(route.target)
              << route.forward.arguments() << QStringLiteral("--") << route.target.destination();
    return arguments;
}

bool isReachableFromNetwork(const TunnelConfig &tunnel)
{
    const QString bind = tunnel.bindAddress.trimmed().toLower();
    if (bind.isEmpty() || bind == QLatin1StringView("localhost") || bind == QLatin1StringView("::1"))
        return false;
    return !bind.startsWith(QLatin1StringView("127."));
}

} // namespace obre

namespace obre {

std::optional<QString> forwardFailureReason(const QString &errorText, const TunnelConfig &tunnel)
{
    const QStringList lines = errorText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const bool remote = tunnel.type == TunnelForwardingType::remote;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1StringView("debug")))
            continue;
        const QString lower = line.toLower();
        if (!remote && lower.contains(QLatin1StringView("address already in use")))
            return QStringLiteral("Local port %1 is already in use.").arg(tunnel.localPort);
        if (lower.contains(QLatin1StringView("forwarding failed"))
            || lower.contains(QLatin1StringView("could not request local forwarding"))
            || lower.contains(QLatin1StringView("cannot listen to port")))
            return QStringLiteral("ssh could not set up the forward: %1").arg(line);
    }
    return std::nullopt;
}

} // namespace obre
