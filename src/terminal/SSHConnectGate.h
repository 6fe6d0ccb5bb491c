#pragma once

#include "terminal/TerminalGateDisplay.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace obre {

class ReachabilityCoordinator;
struct Session;

// Before a terminal connects to a remote host, asks the reachability coordinator for a fresh
// verdict and lets the connection go ahead only when the host was reached; otherwise it
// explains in the terminal why nothing was started.
class SSHConnectGate {
public:
    enum class Outcome { allowed, blocked, aborted };

    static constexpr double verdictTimeoutSeconds = 4.0;

    // SSH terminals pass this gate; Local and Telnet ones launch without it.
    static bool applies(const Session &session);

    // Writes the "Verifying reachability" line and registers the session's verifier on behalf
    // of owner (the terminal, never null) before the first suspension, then waits for the
    // verdict. `aborted` when the terminal went away meanwhile. The gate never unregisters; the
    // registration ends with the terminal, so a closed tab leaves no host probed for the rest of
    // the run on its account (work for an entity ends with it), while the sidebar row of the
    // same session keeps its own.
    // pathTag names the caller in the diagnostic lines. The coordinator (never null) outlives the wait.
    static QCoro::Task<Outcome> run(Session session, TerminalGateDisplay display, QObject *owner, QString pathTag,
                                    ReachabilityCoordinator *coordinator);

    static QString verifyingText(const QString &host);
    static QString skippedText(const QString &host, const QString &reason);
};

} // namespace obre
