/*
 * Works out how to reach the machine behind a terminal layer and builds the ssh command line for
 * it. FilesystemTransport::resolve walks the stack from the transport to the wanted layer, merges
 * neighbouring hops that go by the same name, and returns a chain of one hop (direct) or several
 * (nestedExec). sshArgv writes that chain as ssh commands inside one another, and sshCommand
 * appends the remote command, quoted for the shells on the way. Errors are returned rather than
 * thrown: AttachError while resolving, ArgumentProblem while parsing a hop or building words.
 */
#include "terminal/AttachError.h"

#include "core/ShellQuoting.h"
#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "security/ArgumentValidator.h"
#include "terminal/TerminalContext.h"
#include "terminal/TerminalLaunch.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace obre {

namespace {

void logFiles(const QString &line)
{
    AppLogger::shared().info(line, LogSource::files);
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Gives a set a fixed order, so that log lines, and the name layerHostName picks, don't depend on
// how the set happens to iterate.
QStringList sorted(const QSet<QString> &set)
{
    return sorted(QStringList(set.cbegin(), set.cend()));
}

// ["a", "b"]
QString quotedList(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted << QLatin1Char('"') + item + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

bool isAddressLiteral(const QString &name)
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9.]+$"));
    return !name.isEmpty() && (name.contains(QLatin1Char(':')) || dotted.match(name).hasMatch());
}

// Host names are compared without regard to case. The lookups in resolve lower-case the name they
// search for, so the sets must hold lower-case names too.
QSet<QString> lowered(const QSet<QString> &names)
{
    QSet<QString> result;
    for (const QString &name : names)
        result.insert(name.toLower());
    return result;
}

QString layerDescription(qsizetype index, const RuntimeContext &layer)
{
    QString kind;
    switch (layer.kind.kind) {
    case RuntimeContextKind::Case::sshHost:
        kind = QStringLiteral("ssh[") + layer.kind.user.value_or(QString()) + QLatin1Char('@') + layer.kind.host
            + QLatin1Char(']');
        break;
    case RuntimeContextKind::Case::kubernetesExec:
        kind = QStringLiteral("k8s-exec");
        break;
    case RuntimeContextKind::Case::container:
        kind = QStringLiteral("container");
        break;
    case RuntimeContextKind::Case::localShell:
        kind = QStringLiteral("local");
        break;
    }
    return QStringLiteral("[%1] ").arg(index) + kind + QStringLiteral(" aliases=") + quotedList(sorted(layer.aliases));
}

// A file name part of a control socket: every character outside [A-Za-z0-9._-] becomes "_".
QString socketNamePart(const QString &text)
{
    QString part = text;
    // isLetterOrNumber also accepts letters outside ASCII, hence the extra test below 128.
    // "fe80::1" becomes "fe80__1", and a character made of two UTF-16 units becomes two
    // underscores.
    for (QChar &c : part)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('_')
            && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return part;
}

// Each pass adds one level of quoting and each shell on the way removes one, so times must equal
// the number of shells that parse the text before it is to be read as it stands. Zero returns it
// unchanged.
QString quotedTimes(QString text, qsizetype times)
{
    for (qsizetype i = 0; i < times; ++i)
        text = shellQuoted(text);
    return text;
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
    case Kind::invalidHop:
        // The text comes from the argument that failed to parse; without a stored problem it is
        // empty.
        return problem ? problem->description() : QString();
    }
    return {};
}

QString AttachError::caseText() const
{
    switch (kind) {
    case Kind::alreadyAttached:
        return QStringLiteral("alreadyAttached(") + existing.toString(QUuid::WithoutBraces).toUpper()
            + QLatin1Char(')');
    case Kind::noStackForSession:
        return QStringLiteral("noStackForSession");
    case Kind::unsupportedRuntimeKind:
        return QStringLiteral("unsupportedRuntimeKind");
    case Kind::localShellNotSupported:
        return QStringLiteral("localShellNotSupported");
    case Kind::invalidHop:
        return QStringLiteral("invalidHop(") + description() + QLatin1Char(')');
    }
    return {};
}

// Gives "root@web1:22", or "web1:22" when no user is set. It is used for log lines; sshArgv passes
// the port as a word of its own.
QString SshHop::text() const
{
    return (user ? user->text() + QLatin1Char('@') : QString()) + host.text() + QLatin1Char(':') + port.text();
}

size_t qHash(const SshHop &hop, size_t seed)
{
    // has_value is hashed next to the name so that no user and an empty name are told apart. Equal
    // hops must hash equally, so a field may be mixed in here only if equality compares it as
    // well.
    return qHashMulti(seed, hop.host.text(), hop.user.has_value(), hop.user ? hop.user->text() : QString(),
                      hop.port.value(), hop.strictHostKeyChecking, hop.pinnedControlPath.has_value(),
                      hop.pinnedControlPath.value_or(QString()));
}

// Checks host, user and port in that order and returns the first problem. Blanks around the host
// are trimmed, those around the user are not, and an empty user counts as none, leaving the choice
// to ssh. strictHostKeyChecking is stored as given and is checked only when sshArgv uses it.
std::expected<SshHop, ArgumentProblem> SshHop::parse(const QString &host, const std::optional<QString> &user,
                                                     qint64 port, const QString &strictHostKeyChecking,
                                                     const std::optional<QString> &pinnedControlPath)
{
    const auto checkedHost = HostName::parse(host.trimmed());
    if (!checkedHost)
        return std::unexpected(checkedHost.error());
    std::optional<UserName> checkedUser;
    if (user && !user->isEmpty()) {
        const auto given = UserName::parse(*user);
        if (!given)
            return std::unexpected(given.error());
        checkedUser = *given;
    }
    const auto checkedPort = PortNumber::of(port);
    if (!checkedPort)
        return std::unexpected(checkedPort.error());
    return SshHop{*checkedHost, checkedUser, *checkedPort, strictHostKeyChecking, pinnedControlPath};
}

namespace {

// The name a layer's hop goes to: its smallest address literal, else its host, lower-cased.
QString layerHostName(const RuntimeContext &layer)
{
    QStringList candidates{layer.kind.host};
    candidates += sorted(layer.aliases);
    QStringList literals;
    for (const QString &name : candidates)
        if (isAddressLiteral(name))
            literals << name;
    literals = sorted(literals);
    const QString chosen = (literals.isEmpty() ? layer.kind.host : literals.first()).toLower();
    logFiles(QStringLiteral("[hop-select] primary='") + layer.kind.host + QStringLiteral("' aliases=")
             + quotedList(sorted(layer.aliases)) + QStringLiteral(" candidates=") + quotedList(sorted(candidates))
             + QStringLiteral(" ipLiterals=") + quotedList(literals) + QStringLiteral(" \u2192 '") + chosen
             + QLatin1Char('\''));
    return chosen;
}

std::expected<SshHop, ArgumentProblem> layerHop(const QString &host, const RuntimeContext &layer)
{
    // The hop gets ssh's standard port 22. With "accept-new", ssh records the key of a host it
    // hasn't met without asking, but refuses one whose key has changed.
    return SshHop::parse(host, layer.kind.user, 22, QStringLiteral("accept-new"));
}

} // namespace

std::expected<SshHop, ArgumentProblem> SshHop::forLayer(const RuntimeContext &layer)
{
    return layerHop(layerHostName(layer), layer);
}

// Layers are matched by id, not by name, since the same host can occur twice in one stack.
// terminalHop, when given, replaces what could be derived from the transport layer, and
// sessionAliases add names to that first hop only.
std::expected<FilesystemTransport, AttachError> FilesystemTransport::resolve(const RuntimeContext &context,
                                                                             const TerminalContextStack &stack,
                                                                             const std::optional<SshHop> &terminalHop,
                                                                             const QSet<QString> &sessionAliases)
{
    const auto unreachable = std::unexpected(AttachError::of(AttachError::Kind::unsupportedRuntimeKind));
    // Wraps a single hop and turns a failed parse into invalidHop, so the early exits below report
    // errors just as the chain does.
    const auto direct = [](const std::expected<SshHop, ArgumentProblem> &hop)
        -> std::expected<FilesystemTransport, AttachError> {
        if (!hop)
            return std::unexpected(AttachError::invalidHop(hop.error()));
        return FilesystemTransport{Kind::direct, {*hop}};
    };
    if (context.kind.kind != RuntimeContextKind::Case::sshHost)
        return unreachable;
    const QList<RuntimeContext> layers = QList<RuntimeContext>{stack.transport} + stack.nested;
    const auto found = std::find_if(layers.cbegin(), layers.cend(),
                                    [&](const RuntimeContext &layer) { return layer.id == context.id; });
    // A context that isn't in the stack has no known route through other hosts, so it is dialled
    // straight from this machine.
    if (found == layers.cend())
        return direct(SshHop::forLayer(context));
    const qsizetype target = found - layers.cbegin();
    // The transport needs no hops before it. The terminal's own hop is preferred because it can
    // carry a port, a host key setting and a pinned control path that layerHop doesn't take from
    // the layer.
    if (target == 0)
        return direct(terminalHop ? *terminalHop : SshHop::forLayer(context));

    QStringList descriptions;
    for (qsizetype k = 0; k < layers.size(); ++k)
        descriptions << layerDescription(k, layers[k]);
    logFiles(QStringLiteral("[transport-resolve] entry layerIndex=%1 stack=").arg(target)
             + descriptions.join(QStringLiteral(" | ")) + QStringLiteral(" sessionAliases=")
             + quotedList(sorted(sessionAliases)));

    // Names a hop is known by: its own and the saved session's ("trusted"), and the aliases the
    // terminal's output suggested. Output can be wrong or forged, so it may merge hops on the
    // way, but never decides which machine the chain ends on. A hop merged into the one before
    // is never dialled, so only the hops kept must pass their parse.
    struct Entry {
        // Kept beside hop because hop may hold an error, while the name is still needed for
        // comparing and logging.
        QString host;
        // May hold a parse error, which matters only if the entry is still in the list once
        // merging is done.
        std::expected<SshHop, ArgumentProblem> hop;
        QSet<QString> trusted;
        // Contains every name in trusted: it starts as a superset, and a merge adds to both.
        QSet<QString> all;
    };
    QList<Entry> kept;
    QStringList dropped;
    // Includes the target and stops there; deeper layers play no part. A single layer on the way
    // that isn't an ssh host ends the whole attempt, as the chain can only be built from ssh
    // commands.
    for (qsizetype k = 0; k <= target; ++k) {
        const RuntimeContext &layer = layers[k];
        if (layer.kind.kind != RuntimeContextKind::Case::sshHost)
            return unreachable;
        const bool primary = k == 0 && terminalHop;
        const QString host = primary ? terminalHop->host.text() : layerHostName(layer);
        Entry entry{host, primary ? *terminalHop : layerHop(host, layer), {}, {}};
        entry.trusted = {host.toLower(), layer.kind.host.toLower()};
        if (primary)
            entry.trusted += lowered(sessionAliases);
        entry.all = entry.trusted + lowered(layer.aliases);
        if (kept.isEmpty()) {
            kept << entry;
            continue;
        }
        Entry &last = kept.last();
        const bool isTarget = k == target;
        // The target is compared by the narrower sets, hops on the way by the full ones. Say web1
        // has the alias "db1" and the next layer is db1. As the target it stays a hop of its own,
        // since web1's trusted set lacks "db1"; as a middle hop it is merged into web1.
        const QSet<QString> &lastKeys = isTarget ? last.trusted : last.all;
        const QSet<QString> &entryKeys = isTarget ? entry.trusted : entry.all;
        // A match in either direction is enough, but it must involve the name one of them is
        // dialled by; merely sharing an alias merges nothing. Only the last kept hop is looked at,
        // so web1, db1, web1 remains three hops.
        if (lastKeys.contains(entry.host.toLower()) || entryKeys.contains(last.host.toLower())) {
            // The earlier hop stays and takes over the names of the merged one, so a third layer
            // can match through either. If the target itself is merged, the chain ends on this
            // earlier hop.
            last.trusted += entry.trusted;
            last.all += entry.all;
            dropped << entry.host + QStringLiteral(" (matched in ") + last.host + QStringLiteral("'s aliases)");
        } else {
            kept << entry;
        }
    }
    QList<SshHop> chain;
    for (const Entry &entry : kept) {
        if (!entry.hop)
            return std::unexpected(AttachError::invalidHop(entry.hop.error()));
        chain << *entry.hop;
    }
    if (!dropped.isEmpty()) {
        QStringList hops;
        for (const SshHop &hop : chain)
            hops << hop.text();
        logFiles(QStringLiteral("[transport-resolve] dedup dropped redundant hops: ")
                 + dropped.join(QStringLiteral(", ")) + QStringLiteral(" \u2192 final chain: ")
                 + hops.join(QStringLiteral(" \u2192 ")));
    }
    // The first layer is always kept, so the chain is never empty. Merging can shrink a nested
    // stack to one hop, which is then direct like any other.
    if (chain.size() == 1)
        return FilesystemTransport{Kind::direct, chain};
    return FilesystemTransport{Kind::nestedExec, chain};
}

QString FilesystemTransport::logDescription() const
{
    QStringList hops;
    for (const SshHop &hop : chain)
        hops.append(hop.text());
    // value(0) yields an empty string for an empty chain, where an index would be out of range.
    if (kind == Kind::direct)
        return QStringLiteral("direct(") + hops.value(0) + QLatin1Char(')');
    return QStringLiteral("nested(") + hops.join(QStringLiteral(" \u2192 ")) + QLatin1Char(')');
}

// Returns the words after the program name. For web1 then db1 they are web1's options, "--", web1,
// and then a complete "ssh … -- db1" quoted once: the local ssh sends everything after its host to
// web1's shell, which strips that quoting and starts the second ssh.
std::expected<QStringList, ArgumentProblem> FilesystemTransport::sshArgv(const QString &knownHostsPath) const
{
    QStringList argv;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const SshHop &hop = chain[i];
        const auto checking = ArgumentValidator::value(hop.strictHostKeyChecking, QStringLiteral("host key checking"));
        if (!checking)
            return std::unexpected(checking.error());

        const QString host = hop.host.text();
        const QString port = hop.port.text();
        const QString user = hop.user ? hop.user->text() : QString();
        // The hop's index keeps different depths apart. Hop 1 to root@db1 on port 22 gives
        // "obre-cm-1-db1-22-root"; without a user the name ends in "-".
        const QString name = QStringLiteral("obre-cm-%1-").arg(i) + socketNamePart(host) + QLatin1Char('-') + port
            + QLatin1Char('-') + socketNamePart(user);
        // The first hop runs here; the later ones run on the host before them, so their files
        // are named in that account's "~/.ssh" (ssh expands the tilde itself).
        const QString controlPath = hop.pinnedControlPath ? *hop.pinnedControlPath
            : i == 0 ? AppPaths::controlSocketPath(QStringLiteral("obre-cm-0"), {host, port, user})
                     : QStringLiteral("~/.ssh/") + name;
        // A later hop is checked against what the host before it already trusts: its copy of
        // the app's file and the account's own, which the operator's ssh there filled.
        const QString knownHosts = i == 0 ? knownHostsPath
                                          : QStringLiteral("~/.ssh/obre_known_hosts ~/.ssh/known_hosts");
        // Only the first hop's socket is on this machine; a later hop's is never found here.
        const bool exists = QFileInfo::exists(controlPath);
        // The existence test feeds this log line only and leaves the command unchanged. A socket
        // file doesn't prove that a master still listens, hence "expected".
        logFiles(QStringLiteral("[transport-hop-%1] ").arg(i) + hop.text() + QStringLiteral(" controlPath=")
                 + controlPath + QStringLiteral(" pinned=") + QLatin1String(hop.pinnedControlPath ? "true" : "false")
                 + QStringLiteral(" socketExists=") + QLatin1String(exists ? "true" : "false")
                 + (exists ? QStringLiteral(" \u2192 slave reuse expected (no new auth)")
                           : QStringLiteral(" \u2192 no socket \u2014 SSH will attempt fresh authentication")));
        // ControlMaster=auto uses a live socket at the control path or else creates one, and
        // ControlPersist keeps that connection for 60 seconds after its last use, so a series of
        // commands needn't log in each time. Agent and X11 forwarding are turned off whatever the
        // user's ssh config says. "--" ends the options, so the destination can't be read as one.
        const QStringList words{QStringLiteral("ssh"),
                                QStringLiteral("-o"),
                                QStringLiteral("StrictHostKeyChecking=") + *checking,
                                QStringLiteral("-o"),
                                QStringLiteral("UserKnownHostsFile=") + knownHosts,
                                QStringLiteral("-o"),
                                QStringLiteral("ControlMaster=auto"),
                                QStringLiteral("-o"),
                                QStringLiteral("ControlPath=") + controlPath,
                                QStringLiteral("-o"),
                                QStringLiteral("ControlPersist=60s"),
                                QStringLiteral("-o"),
                                QStringLiteral("ConnectTimeout=10"),
                                QStringLiteral("-o"),
                                QStringLiteral("ForwardAgent=no"),
                                QStringLiteral("-o"),
                                QStringLiteral("ForwardX11=no"),
                                QStringLiteral("-p"),
                                port,
                                QStringLiteral("--"),
                                user.isEmpty() ? host : user + QLatin1Char('@') + host};
        // A later hop's words pass through the shell of every host before it.
        for (const QString &word : words)
            argv << quotedTimes(word, i);
    }
    // Drops the first hop's "ssh", which the caller runs as the program. The "ssh" of each later
    // hop must stay: it is the command the host before it executes.
    if (!argv.isEmpty())
        argv.removeFirst();
    return argv;
}

std::expected<SshInvocation, ArgumentProblem> FilesystemTransport::sshCommand(const QString &remoteCommand,
                                                                           const QString &knownHostsPath) const
{
    auto argv = sshArgv(knownHostsPath);
    if (!argv)
        return std::unexpected(argv.error());
    // The last host's shell is meant to parse the command, so only the hops before it need
    // quoting: none for one hop, once for two. The lower bound of 0 covers an empty chain, where
    // size minus 1 is negative.
    argv->append(quotedTimes(remoteCommand, std::max<qsizetype>(0, chain.size() - 1)));
    // Corner brackets mark where each argument begins and ends, which blanks alone wouldn't show
    // for arguments that contain blanks themselves.
    QStringList framed;
    for (const QString &arg : *argv)
        framed << QStringLiteral("\u300c") + arg + QStringLiteral("\u300d");
    logFiles(QStringLiteral("[transport-audit cmd] ") + logDescription()
             + QStringLiteral(" depth=%1 layers=%2\n  exec=").arg(chain.size()).arg(chain.size() - 1)
             + TerminalLaunch::sshProgram + QStringLiteral("\n  argv=") + framed.join(QLatin1Char(' ')));
    return SshInvocation{TerminalLaunch::sshProgram, *argv};
}

QString FilesystemTransport::tarStreamRemoteCommand(const QString &directory, const QString &entry)
{
    // Quoted for one shell, the target's; sshCommand adds the levels for the hops. tar enters the
    // directory first, so the archive holds entry relative to it, and "--" lets an entry such as
    // "-x" be taken as a name.
    return QStringLiteral("tar -c -C ") + shellQuoted(directory) + QStringLiteral(" -- ") + shellQuoted(entry);
}

std::expected<SshInvocation, ArgumentProblem> FilesystemTransport::tarStreamCommand(const QString &directory,
                                                                                 const QString &entry,
                                                                                 const QString &knownHostsPath) const
{
    return sshCommand(tarStreamRemoteCommand(directory, entry), knownHostsPath);
}

} // namespace obre
