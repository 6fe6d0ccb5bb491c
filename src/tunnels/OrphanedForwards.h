#pragma once

#include <QList>
#include <QStringList>

#include <chrono>

namespace obre {

// Whether a command line is one of the ssh processes that hold a tunnel's local port for us:
// a tunnel's own child ("-N", ExitOnForwardFailure=yes, a -L or -D forward on that port), or
// a terminal's master connection (a ControlPath named like ours, or, once ControlPersist has
// sent it to the background, the title "ssh: <socket> [mux]"), which keeps the forwards
// tunnels asked of it.
// Masters on the sockets in `liveSockets` belong to this run's terminals and are never ours to end.
bool isOurForwardHolder(const QStringList &commandLine, int port, const QStringList &liveSockets = {});

// The processes of this user, other than this program's own children, that listen on the
// port and whose command line is ours: left behind by an earlier run that ended without
// stopping them.
QList<qint64> orphanedForwardHolders(int port, const QStringList &liveSockets = {});

// Ends the orphaned holders of the ports (SIGTERM, SIGKILL for one still there after the
// grace) and answers their process ids. Reads /proc and waits at most twice the grace.
QList<qint64> endOrphanedForwardHolders(const QList<int> &ports, const QStringList &liveSockets = {},
                                        std::chrono::milliseconds grace = std::chrono::milliseconds(300));

} // namespace obre
