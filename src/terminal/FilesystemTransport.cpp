#include "terminal/AttachError.h"

#include "security/ArgumentValidator.h"
#include "terminal/TerminalContext.h"

#include <QStringList>

namespace obre {

namespace {

QString hopText(const SshHop &hop)
{
    const QString user = hop.user ? *hop.user + QLatin1Char('@') : QString();
    return user + hop.host + QLatin1Char(':') + QString::number(hop.port);
}

SshHop hopOfLayer(const RuntimeContext &layer)
{
    SshHop hop;
    hop.host = layer.kind.host;
    hop.user = layer.kind.user;
    hop.strictHostKeyChecking = QStringLiteral("accept-new");
    return hop;
}

} // namespace

QString AttachError::description() const
{
    switch (kind) {
    case Kind::alreadyAttached:
        return QStringLiteral("A file browser is already attached to this machine.");
    case Kind::noStackForSession:
        return QStringLiteral("This terminal has no known connection yet.");
    case Kind::unsupportedRuntimeKind:
        return QStringLiteral("Files can't be browsed inside this kind of shell.");
    case Kind::localShellNotSupported:
        return QStringLiteral("The terminal is in a local shell.");
    case Kind::invalidPort:
        return ArgumentProblem{ArgumentError::InvalidPort, QStringLiteral("port")}.description();
    }
    return {};
}

std::optional<FilesystemTransport> FilesystemTransport::resolve(const RuntimeContext &context,
                                                                const TerminalContextStack &stack,
                                                                const std::optional<SshHop> &terminalHop,
                                                                const QSet<QString> &sessionAliases)
{
    if (context.kind.kind != RuntimeContextKind::Case::sshHost)
        return std::nullopt;
    // The terminal's own host: its saved login (and control socket) reaches it.
    if (terminalHop && sessionAliases.contains(context.kind.host))
        return FilesystemTransport{Kind::direct, {*terminalHop}};

    // Otherwise walk the ssh layers in the order the terminal entered them, starting from
    // the terminal's own connection. A layer that is no ssh host can't be walked through.
    QList<SshHop> chain;
    if (stack.transport.kind.kind == RuntimeContextKind::Case::sshHost)
        chain.append(terminalHop ? *terminalHop : hopOfLayer(stack.transport));
    for (const RuntimeContext &layer : stack.nested) {
        if (layer.kind.kind == RuntimeContextKind::Case::localShell)
            continue;
        if (layer.kind.kind != RuntimeContextKind::Case::sshHost)
            return std::nullopt;
        chain.append(hopOfLayer(layer));
    }
    if (chain.isEmpty())
        chain.append(hopOfLayer(context));
    if (chain.size() == 1)
        return FilesystemTransport{Kind::direct, chain};
    return FilesystemTransport{Kind::nestedExec, chain};
}

QString FilesystemTransport::logDescription() const
{
    QStringList hops;
    for (const SshHop &hop : chain)
        hops.append(hopText(hop));
    if (kind == Kind::direct)
        return QStringLiteral("direct(") + hops.value(0) + QLatin1Char(')');
    return QStringLiteral("nested(") + hops.join(QStringLiteral(" \u2192 ")) + QLatin1Char(')');
}

} // namespace obre
