#include "tunnels/SshTunnelCommand.h"

namespace obre {

namespace {

using Checked = std::expected<QString, ArgumentProblem>;

Checked checkedPort(const QString &text, const QString &field)
{
    const auto port = ArgumentValidator::port(text);
    if (!port)
        return std::unexpected(ArgumentProblem{port.error().error, field});
    return QString::number(*port);
}

Checked checkedHost(const QString &text, const QString &field)
{
    const auto host = ArgumentValidator::host(text);
    if (!host)
        return std::unexpected(ArgumentProblem{host.error().error, field});
    // A colon would shift the fields of the forward spec.
    if (host->contains(QLatin1Char(':')))
        return std::unexpected(ArgumentProblem{ArgumentError::WhiteSpace, field});
    return *host;
}

} // namespace

std::expected<QStringList, ArgumentProblem> sshForwardArguments(const TunnelConfig &tunnel)
{
    QString prefix;
    if (!tunnel.bindAddress.isEmpty() && tunnel.bindAddress != QLatin1StringView("127.0.0.1")) {
        const Checked bind = checkedHost(tunnel.bindAddress, QStringLiteral("bind address"));
        if (!bind)
            return std::unexpected(bind.error());
        prefix = *bind + QLatin1Char(':');
    }
    const Checked local = checkedPort(tunnel.localPort, QStringLiteral("local port"));
    if (!local)
        return std::unexpected(local.error());
    if (tunnel.type == TunnelForwardingType::dynamic)
        return QStringList{QStringLiteral("-D"), prefix + *local};

    const Checked destination = checkedHost(tunnel.destinationAddress, QStringLiteral("destination"));
    if (!destination)
        return std::unexpected(destination.error());
    const Checked destinationPort = checkedPort(tunnel.destinationPort, QStringLiteral("destination port"));
    if (!destinationPort)
        return std::unexpected(destinationPort.error());
    const QString flag = tunnel.type == TunnelForwardingType::local ? QStringLiteral("-L") : QStringLiteral("-R");
    return QStringList{flag, prefix + *local + QLatin1Char(':') + *destination + QLatin1Char(':') + *destinationPort};
}

namespace {

Checked destinationOf(const Session &session)
{
    const auto host = ArgumentValidator::host(session.host);
    if (!host)
        return std::unexpected(host.error());
    const auto user = session.username.isEmpty() ? Checked(QString()) : ArgumentValidator::user(session.username);
    if (!user)
        return std::unexpected(user.error());
    return user->isEmpty() ? *host : *user + QLatin1Char('@') + *host;
}

} // namespace

std::expected<QStringList, ArgumentProblem> sshMasterForwardArguments(const TunnelConfig &tunnel,
                                                                      const Session &session,
                                                                      const QString &controlSocket,
                                                                      MasterForwardRequest request)
{
    const Checked destination = destinationOf(session);
    if (!destination)
        return std::unexpected(destination.error());
    const auto forward = sshForwardArguments(tunnel);
    if (!forward)
        return std::unexpected(forward.error());
    QStringList arguments{QStringLiteral("-o"), QStringLiteral("ControlPath=") + controlSocket,
                          QStringLiteral("-o"), QStringLiteral("ControlMaster=no"),
                          QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                          QStringLiteral("-O"),
                          request == MasterForwardRequest::forward ? QStringLiteral("forward")
                                                                   : QStringLiteral("cancel")};
    arguments << *forward;
    if (session.port >= 1) {
        const auto port = ArgumentValidator::sessionPort(session);
        if (!port)
            return std::unexpected(port.error());
        arguments << QStringLiteral("-p") << QString::number(*port);
    }
    arguments << QStringLiteral("--") << *destination;
    return arguments;
}

std::expected<QStringList, ArgumentProblem> sshTunnelArguments(const TunnelConfig &tunnel, const Session &session,
                                                               HostTrustDecision trust, const QString &knownHostsPath,
                                                               TunnelLogin login)
{
    const Checked destination = destinationOf(session);
    if (!destination)
        return std::unexpected(destination.error());
    const auto forward = sshForwardArguments(tunnel);
    if (!forward)
        return std::unexpected(forward.error());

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
    arguments << option(QStringLiteral("ExitOnForwardFailure=yes"));
    if (session.port >= 1) {
        const auto port = ArgumentValidator::sessionPort(session);
        if (!port)
            return std::unexpected(port.error());
        arguments << QStringLiteral("-p") << QString::number(*port);
    }
    arguments << *forward << QStringLiteral("--") << *destination;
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
