#pragma once

#include "model/DirHistory.h"
#include "security/CheckedArguments.h"
#include "terminal/AttachError.h"

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>

namespace obre {

// The kinds of evidence that confirmed a layer (bit values as stored in trace lines).
struct SignalSet {
    enum Bit : quint8 { title = 1, osc7 = 2, osc133B = 4, osc133Id = 8, banner = 16 };

    quint8 raw = 0;

    constexpr SignalSet() = default;
    constexpr SignalSet(Bit bit)
        : raw(bit)
    {
    }
    static constexpr quint8 knownBits = title | osc7 | osc133B | osc133Id | banner;
    // Bits above `banner` mean nothing and are dropped.
    static constexpr SignalSet fromRaw(quint8 raw)
    {
        SignalSet set;
        set.raw = raw & knownBits;
        return set;
    }
    constexpr bool contains(SignalSet other) const { return (raw & other.raw) == other.raw; }
    constexpr SignalSet operator|(SignalSet other) const { return fromRaw(quint8(raw | other.raw)); }
    constexpr bool isEmpty() const { return raw == 0; }
    // "{title,osc7}" in bit order; "{}" when empty.
    QString traceList() const;

    bool operator==(const SignalSet &) const = default;
};

constexpr SignalSet operator|(SignalSet::Bit a, SignalSet::Bit b)
{
    return SignalSet(a) | b;
}

enum class ContainerEngine { docker, podman, containerd };

// What one layer of a terminal's runtime stack is.
struct RuntimeContextKind {
    enum class Case { sshHost, kubernetesExec, container, localShell };

    Case kind = Case::localShell;
    QString host;                                   // sshHost
    std::optional<QString> user;                    // sshHost
    std::optional<QString> podHint = {};            // kubernetesExec
    std::optional<ContainerEngine> engineHint = {}; // container
    std::optional<QString> containerId = {};        // container

    static RuntimeContextKind sshHost(const QString &host, std::optional<QString> user = {})
    {
        return {Case::sshHost, host, std::move(user), {}, {}, {}};
    }
    static RuntimeContextKind localShell() { return {}; }

    // The one name a layer is compared with a host name by.
    QString hostKey() const;
    // "ssh:user@host", "kexec:pod", "ctr:docker/id", "local".
    QString displayForm() const;

    // Same case and equal payloads of that case; the fields of other cases don't count.
    bool operator==(const RuntimeContextKind &other) const;
};

// One layer of a terminal's runtime stack. Every layer made gets an id of its own, also when
// it describes the same host as another; copies keep it.
struct RuntimeContext {
    RuntimeContextKind kind;
    std::optional<quint64> confirmedAtSeq;
    QUuid id = QUuid::createUuid();
    QSet<QString> aliases = {}; // further names of the same machine, never its hostKey
    SignalSet signalSet = {};   // what confirmed it; empty for a transport

    // Whether a host name names this layer (exact; an empty name names nothing).
    bool matches(const QString &host) const;

    bool operator==(const RuntimeContext &) const = default;
};

// What a terminal tab is connected to now: the connection it started with and the layers
// entered since (innermost last).
struct TerminalContextStack {
    QUuid sessionId; // the terminal tab's id
    RuntimeContext transport;
    QList<RuntimeContext> nested;

    const RuntimeContext &activeLayer() const { return nested.isEmpty() ? transport : nested.last(); }
    // Every layer below the active one, transport first.
    QList<RuntimeContext> ancestors() const;
    qsizetype depth() const { return nested.size() + 1; }

    bool operator==(const TerminalContextStack &) const = default;
};

// The machine a runtime layer runs on. Host names, pod hints and container ids are lower-cased,
// the user is kept as typed; two identities that differ only in their aliases are the same machine.
struct RuntimeIdentity {
    RuntimeContextKind::Case kind = RuntimeContextKind::Case::localShell;
    std::optional<QString> podHint;                 // kubernetesExec
    std::optional<ContainerEngine> engineHint = {}; // container
    std::optional<QString> containerId = {};        // container
    QString primaryHost;
    std::optional<QString> user;
    QStringList aliases;

    RuntimeIdentity() = default;
    explicit RuntimeIdentity(const RuntimeContext &context);

    bool operator==(const RuntimeIdentity &other) const
    {
        return kind == other.kind && podHint == other.podHint && engineHint == other.engineHint
            && containerId == other.containerId && primaryHost == other.primaryHost && user == other.user;
    }
};

size_t qHash(const RuntimeIdentity &identity, size_t seed = 0);

struct TransportEndpoint {
    QString host;
    std::optional<QString> user;
    std::optional<int> port;

    bool operator==(const TransportEndpoint &) const = default;
};

// One ssh hop whose host, user (none when empty) and port passed their parse.
struct SshHop {
    HostName host;
    std::optional<UserName> user;
    PortNumber port;
    QString strictHostKeyChecking;
    std::optional<QString> pinnedControlPath; // a control socket to reuse

    // A hop from text as it was saved or read from a terminal: the host trimmed, an empty user
    // none; refused with the first of host, user and port that fails its parse.
    static std::expected<SshHop, ArgumentProblem> parse(const QString &host, const std::optional<QString> &user,
                                                        qint64 port, const QString &strictHostKeyChecking,
                                                        const std::optional<QString> &pinnedControlPath = {});
    // The hop to an ssh layer: its smallest address literal, else its host, lower-cased; port 22.
    static std::expected<SshHop, ArgumentProblem> forLayer(const RuntimeContext &layer);
    // "user@host:port".
    QString text() const;

    bool operator==(const SshHop &) const = default;
};
// Over the same five fields as equality: an absent user or socket differs from an empty one.
size_t qHash(const SshHop &hop, size_t seed = 0);

// The program and arguments of one ssh run through a transport.
struct SshInvocation {
    QString program;
    QStringList arguments;
};

// How the remote folders of a layer are reached: one hop, or a chain walked first to last.
struct FilesystemTransport {
    enum class Kind { direct, nestedExec };

    Kind kind = Kind::direct;
    QList<SshHop> chain; // one hop for direct

    // The transport that reaches the files of a layer of the stack. The terminal's own hop and
    // its saved names stand for the stack's transport layer. Refused when the layer can't be
    // reached by ssh, or with the first hop of the chain whose host or user fails its parse.
    static std::expected<FilesystemTransport, AttachError> resolve(const RuntimeContext &context,
                                                                   const TerminalContextStack &stack,
                                                                   const std::optional<SshHop> &terminalHop,
                                                                   const QSet<QString> &sessionAliases);
    // "direct(user@host:port)" or "nested(hop → hop …)".
    QString logDescription() const;

    // ssh through every hop: each hop's options, "--" and its destination; the words of a hop
    // after the first are quoted once per remote shell they pass. knownHostsPath and the
    // derived socket of the first hop are local; later hops keep theirs in "~/.ssh" on the host
    // before them. Refused when a hop's host-key checking could be read as an option.
    std::expected<QStringList, ArgumentProblem> sshArgv(const QString &knownHostsPath) const;
    std::expected<SshInvocation, ArgumentProblem> sshCommand(const QString &remoteCommand,
                                                             const QString &knownHostsPath) const;
    // A tar archive of one entry of a remote folder on standard output ("--" before the name).
    static QString tarStreamRemoteCommand(const QString &directory, const QString &entry);
    std::expected<SshInvocation, ArgumentProblem> tarStreamCommand(const QString &directory, const QString &entry,
                                                                   const QString &knownHostsPath) const;

    bool operator==(const FilesystemTransport &) const = default;
};

// A file browser bound to a terminal's current layer.
struct SFTPAttachment {
    enum class AttachmentKind { sshSession };
    enum class OrphanReason { originTerminalClosed, originTerminalReconnect };

    struct Lifecycle {
        bool orphaned = false; // active otherwise
        OrphanReason reason = OrphanReason::originTerminalClosed;
        std::optional<quint64> atSeq;

        static Lifecycle active() { return {}; }
        static Lifecycle orphanedBy(OrphanReason reason, std::optional<quint64> atSeq = {})
        {
            return {true, reason, atSeq};
        }
        bool operator==(const Lifecycle &other) const
        {
            return orphaned == other.orphaned && (!orphaned || (reason == other.reason && atSeq == other.atSeq));
        }
    };

    QUuid id;
    std::optional<QUuid> originTerminalSessionID; // the terminal tab it was made from
    RuntimeIdentity runtimeIdentity;
    TransportEndpoint transportEndpoint;
    FilesystemTransport transport;
    AttachmentKind kind = AttachmentKind::sshSession;
    Lifecycle lifecycle;
    std::optional<quint64> attachedAtSeq;

    bool operator==(const SFTPAttachment &) const = default;
};

// The file browser's folder and history remembered per machine.
struct SFTPState {
    QString cwd;
    DirHistory history;

    bool operator==(const SFTPState &) const = default;
};

} // namespace obre
