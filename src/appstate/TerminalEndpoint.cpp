#include "appstate/TerminalEndpoint.h"

#include "terminal/SSHControlSocket.h"

namespace obre {

std::expected<SshHop, ArgumentProblem> terminalEndpointHop(const WorkspaceTab &tab)
{
    const Session &session = tab.session;
    // Only the port is read here; the hop's host and user are checked where its ssh is built.
    const auto port = PortNumber::of(session.port == 0 ? 22 : session.port);
    if (!port)
        return std::unexpected(port.error());
    SshHop hop;
    hop.host = session.host;
    if (!session.username.isEmpty())
        hop.user = session.username;
    hop.port = port->value();
    hop.strictHostKeyChecking = QStringLiteral("accept-new");
    // The socket under which the terminal's own ssh keeps its master connection.
    hop.pinnedControlPath = sshControlSocketPath(session.host, session.port, session.username);
    return hop;
}

QSet<QString> terminalHostAliases(const WorkspaceTab *tab)
{
    QSet<QString> aliases;
    if (!tab)
        return aliases;
    if (!tab->session.name.isEmpty())
        aliases.insert(tab->session.name);
    if (!tab->session.host.isEmpty())
        aliases.insert(tab->session.host);
    return aliases;
}

QString hopDiagnosticLine(qsizetype index, const SshHop &hop)
{
    QString line = QStringLiteral("  [%1] ").arg(index);
    if (hop.user)
        line += *hop.user + QLatin1Char('@');
    line += hop.host + QLatin1Char(':') + QString::number(hop.port) + QStringLiteral(" strict=")
        + hop.strictHostKeyChecking;
    if (hop.pinnedControlPath)
        line += QStringLiteral(" pinnedControlPath=YES");
    return line;
}

QStringList hopDiagnosticLines(const QList<SshHop> &hops)
{
    QStringList lines;
    for (qsizetype i = 0; i < hops.size(); ++i)
        lines.append(hopDiagnosticLine(i, hops.at(i)));
    return lines;
}

} // namespace obre
