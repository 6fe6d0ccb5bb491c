#pragma once

#include "model/DirHistory.h"

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace obre {

// What one layer of a terminal's runtime stack is.
struct RuntimeContextKind {
    enum class Case { sshHost, kubernetesExec, container, localShell };

    Case kind = Case::localShell;
    QString host;                // sshHost
    std::optional<QString> user; // sshHost

    static RuntimeContextKind sshHost(const QString &host, std::optional<QString> user = {})
    {
        return {Case::sshHost, host, std::move(user)};
    }
    static RuntimeContextKind localShell() { return {}; }

    bool operator==(const RuntimeContextKind &) const = default;
};

// One layer of a terminal's runtime stack. Every layer made gets an id of its own, also when
// it describes the same host as another; copies keep it.
struct RuntimeContext {
    RuntimeContextKind kind;
    std::optional<quint64> confirmedAtSeq;
    QUuid id = QUuid::createUuid();

    bool operator==(const RuntimeContext &) const = default;
};

// What a terminal tab is connected to now: the connection it started with and the layers
// entered since (innermost last).
struct TerminalContextStack {
    QUuid sessionId; // the terminal tab's id
    RuntimeContext transport;
    QList<RuntimeContext> nested;

    bool operator==(const TerminalContextStack &) const = default;
};

// The machine a runtime layer runs on.
struct RuntimeIdentity {
    RuntimeContextKind::Case kind = RuntimeContextKind::Case::localShell;
    QString primaryHost;
    std::optional<QString> user;
    QStringList aliases;

    RuntimeIdentity() = default;
    explicit RuntimeIdentity(const RuntimeContext &context);

    bool operator==(const RuntimeIdentity &) const = default;
};

size_t qHash(const RuntimeIdentity &identity, size_t seed = 0);

struct TransportEndpoint {
    QString host;
    std::optional<QString> user;
    std::optional<int> port;

    bool operator==(const TransportEndpoint &) const = default;
};

struct SshHop {
    QString host;
    std::optional<QString> user;
    int port = 22;
    QString strictHostKeyChecking;
    std::optional<QString> pinnedControlPath; // a control socket to reuse

    bool operator==(const SshHop &) const = default;
};

// How the remote folders of a layer are reached: one hop, or a chain walked first to last.
struct FilesystemTransport {
    enum class Kind { direct, nestedExec };

    Kind kind = Kind::direct;
    QList<SshHop> chain; // one hop for direct

    // The transport that reaches the files of a terminal's top layer, or nothing.
    static std::optional<FilesystemTransport> resolve(const RuntimeContext &context, const TerminalContextStack &stack,
                                                      const std::optional<SshHop> &terminalHop,
                                                      const QSet<QString> &sessionAliases);
    // "direct(user@host:port)" or "nested(hop → hop …)".
    QString logDescription() const;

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
