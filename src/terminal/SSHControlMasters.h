#pragma once

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace obre {

// The ssh control sockets the program's own ssh commands set up. Their masters outlive
// the terminals (ControlPersist); sign-out and quit end them here instead of leaving the
// connections up for minutes.
class SSHControlMasters {
public:
    static SSHControlMasters &shared();

    // Remembers a socket an ssh command is about to use as its master, with the arguments
    // that name its destination (port, "--", user@host). Any thread.
    void remember(const QString &socket, const QStringList &destination);
    QStringList sockets() const;

    // Runs `ssh -O exit` for every remembered socket that exists, off the calling thread,
    // and forgets them all. Wait on the result where the program must not go on first (quit).
    QFuture<void> endAll();

private:
    mutable QMutex m_mutex;
    QHash<QString, QStringList> m_sockets;
};

} // namespace obre
