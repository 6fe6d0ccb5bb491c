#pragma once

#include "model/TunnelConfig.h"
#include "monitoring/AppIssue.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace obre {

class AppState;
class LocalAuthenticator;

// The issue fixes that change the window's state: each finds its object from the issue,
// acts on it and says how it went. None of them guesses: a fix whose object cannot be
// found, or whose problem is already gone, changes nothing.
namespace IssueFixes {

enum class Outcome {
    applied,       // the fix ran
    nothingToDo,   // the problem is already gone (tunnel running, link intact, PROD open)
    targetMissing, // the issue names nothing this window has
    refused,       // the PROD authentication failed
    cancelled,     // the user dismissed the PROD authentication
};

// The saved tunnel a "Start Tunnel" fix starts: the issue's tunnel target, else its
// "tunnelId" detail, else the tunnel its RDP session connects through, else where it leads.
std::optional<TunnelConfig> tunnelToStart(const AppState &state, const AppIssue &issue);

// Starts that tunnel through its session unless it is starting, running or reconnecting.
Outcome startTunnel(AppState &state, const AppIssue &issue);

// Removes the issue target's link to a tunnel that no longer exists: a web tab's linked
// tunnel (and its deleted mark) or a saved session's tunnel. A link to a tunnel that still
// exists is kept.
Outcome cleanBrokenTunnelLink(AppState &state, const AppIssue &issue);

// Asks the user to authenticate locally and, when they do, opens PROD access (the window's
// PROD access state, else the shared one). Refusals are audited as the PROD gate's are.
QCoro::Task<Outcome> authenticateProd(AppState &state, LocalAuthenticator &authenticator);

} // namespace IssueFixes

} // namespace obre
