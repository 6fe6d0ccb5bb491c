#pragma once

#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "security/ArgumentValidator.h"
#include "security/HostTrustManager.h"

#include <QStringList>

#include <expected>

namespace obre {

// The forward flag and spec of a tunnel: "-L" "8080:db:5432", "-D" "1080", with the bind
// address in front when it is set and not 127.0.0.1. Every part passes the argument
// validator first.
std::expected<QStringList, ArgumentProblem> sshForwardArguments(const TunnelConfig &tunnel);

// The whole argument list of /usr/bin/ssh for a tunnel through a session: "-N", the options
// (ExitOnForwardFailure=yes among them, so a forward ssh cannot set up ends the child),
// "-p" when the session has a port, the forward, then "--" and user@host.
// How the tunnel's own connection logs in: keys and the agent only, ssh never asking
// (BatchMode=yes), or by the password its askpass hands over.
enum class TunnelLogin { keys, password };

std::expected<QStringList, ArgumentProblem> sshTunnelArguments(const TunnelConfig &tunnel, const Session &session,
                                                               HostTrustDecision trust, const QString &knownHostsPath,
                                                               TunnelLogin login = TunnelLogin::keys);

// The forward asked of (or cancelled on) the master connection behind an open terminal's
// control socket: "-O forward" or "-O cancel", the forward, "-p", "--" and user@host. The
// master keeps the forward; this ssh ends once it has asked.
enum class MasterForwardRequest { forward, cancel };
std::expected<QStringList, ArgumentProblem> sshMasterForwardArguments(const TunnelConfig &tunnel,
                                                                      const Session &session,
                                                                      const QString &controlSocket,
                                                                      MasterForwardRequest request);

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
