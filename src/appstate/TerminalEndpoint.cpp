/*
 * Turns a terminal tab's saved session into the ssh hop that reaches its machine, gathers the
 * names that machine goes by, and renders hops as text for diagnostics. The functions keep no
 * state and read just what they are given.
 */
#include "appstate/TerminalEndpoint.h"

#include "terminal/SSHControlSocket.h"

namespace obre {

std::expected<SshHop, ArgumentProblem> terminalEndpointHop(const WorkspaceTab &tab)
{
    // With a stored port of 0 the hop is parsed with 22, while the socket path is still built from
    // the 0 the session holds.
    const Session &session = tab.session;
    // The socket under which the terminal's own ssh keeps its master connection.
    return SshHop::parse(session.host, session.username, session.port == 0 ? 22 : session.port,
                         QStringLiteral("accept-new"),
                         sshControlSocketPath(session.host, session.port, session.username));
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
    line += hop.text() + QStringLiteral(" strict=") + hop.strictHostKeyChecking;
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
