#pragma once

#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "security/CheckedArguments.h"
#include "security/HostTrustManager.h"

#include <QStringList>

#include <expected>

namespace obre {

// A tunnel's forward, checked once when its start begins: the bind address (none for
// 127.0.0.1 or empty), the local port and, but for a dynamic forward, the destination.
struct TunnelForward {
    TunnelForwardingType type = TunnelForwardingType::local;
    std::optional<HostName> bind;
    PortNumber local;
    std::optional<HostName> destination;
    std::optional<PortNumber> destinationPort;

    static std::expected<TunnelForward, ArgumentProblem> of(const TunnelConfig &tunnel);
    // The flag and spec: "-L" "8080:db:5432", "-D" "1080", with the bind address in front.
    QStringList arguments() const;
};

// What a tunnel's ssh is built from: its forward and the connection it goes through.
struct TunnelRoute {
    TunnelForward forward;
    SshTarget target;

    static std::expected<TunnelRoute, ArgumentProblem> of(const TunnelConfig &tunnel, const Session &session);
};

// How the tunnel's own connection logs in: keys and the agent only, ssh never asking
// (BatchMode=yes), or by the password its askpass hands over.
enum class TunnelLogin { keys, password };

// The whole argument list of /usr/bin/ssh for a tunnel: "-N", the options
// (ExitOnForwardFailure=yes among them, so a forward ssh cannot set up ends the child),
// "-p" when the session names a port, the forward, then "--" and user@host.
QStringList sshTunnelArguments(const TunnelRoute &route, HostTrustDecision trust, const QString &knownHostsPath,
                               TunnelLogin login = TunnelLogin::keys);

// The forward asked of (or cancelled on) the master connection behind an open terminal's
// control socket: "-O forward" or "-O cancel", the forward, "-p", "--" and user@host. The
// master keeps the forward; this ssh ends once it has asked.
enum class MasterForwardRequest { forward, cancel };
QStringList sshMasterForwardArguments(const TunnelRoute &route, const QString &controlSocket,
                                      MasterForwardRequest request);

// The master outlives this program (ControlPersist), and with it every forward it was asked
// for. The guard holds one forward for the program's lifetime: a shell that ignores the
// termination signals (a child's parent-death signal among them) and waits on its standard
// input, a pipe this program holds; when that closes, as the program ends however it ends,
// or a line arrives, it runs the cancel request. /bin/sh and its arguments, the forward's
// fields as plain arguments, never as shell text.
QStringList masterForwardGuardArguments(const QString &sshProgram, const TunnelRoute &route,
                                        const QString &controlSocket);

// Whether the forward listens on an address other than loopback, where other machines can
// reach it.
bool isReachableFromNetwork(const TunnelConfig &tunnel);

} // namespace obre

namespace obre {

// The reason shown when ssh could not set up the forward itself (ExitOnForwardFailure ended
// it): a busy local port, or ssh's own line; nothing when the error text tells of no
// forward failure.
std::optional<QString> forwardFailureReason(const QString &errorText, const TunnelConfig &tunnel);

} // namespace obre
