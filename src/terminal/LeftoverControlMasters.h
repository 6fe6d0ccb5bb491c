#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace obre {

// The ssh connections an earlier run of the program kept open and could not end itself
// (it was killed, or crashed): masters kept by ControlPersist on a control socket in the
// program's own socket folder, with every forward a tunnel asked of them.

// The control socket a process of ours serves or uses, from its command line: a master sent
// to the background ("ssh: <socket> [mux]") or an ssh given "ControlPath=<socket>" / "-S
// <socket>", where the socket lies directly in `folder` and is named like the program's
// ("obre-..."). Empty for anything else.
QString controlSocketOf(const QStringList &commandLine, const QString &folder);

struct LeftoverMaster {
    qint64 pid = 0;
    QString socket;
};

// Ends this user's ssh processes whose control socket controlSocketOf finds in `folder`,
// other than those on `liveSockets` and this program's own children (SIGTERM, SIGKILL for
// one still there after the grace), and removes their sockets, so nothing can attach to
// them. Answers what it ended. Blocks at most twice the grace when there is something to end.
QList<LeftoverMaster> endLeftoverControlMasters(const QString &folder, const QStringList &liveSockets = {},
                                                std::chrono::milliseconds grace = std::chrono::milliseconds(300));

} // namespace obre
