/*
 * Keeps a locked map from control socket path to ssh destination and shuts the masters down in one
 * sweep. Callers on different threads add entries; the sweep takes the whole map at once and works
 * on its own copy on the background pool, so the mutex is never held while ssh runs.
 */
#include "terminal/SSHControlMasters.h"

#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "platform/ProcessRunner.h"
#include "terminal/TerminalLaunch.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

namespace {

// A master answers at once; one that doesn't must not hold up sign-out or quit for long.
constexpr std::chrono::milliseconds exitTimeout(5000);

// Runs `ssh -o ControlPath=<socket> -O exit <destination>` and waits for it, so it belongs on a
// background thread. A failure is only logged, which lets the caller's loop go on to the next
// socket.
void endMaster(const QString &socket, const QStringList &destination)
{
    // A master removes its socket when it exits, for instance once ControlPersist runs out. Asking
    // it again would only log a failure.
    if (!QFileInfo::exists(socket))
        return;
    ProcessSpec spec;
    spec.program = TerminalLaunch::sshProgram;
    // The destination goes last: it may contain "--", after which ssh would no longer read -O as
    // an option.
    spec.arguments = QStringList{QStringLiteral("-o"), QStringLiteral("ControlPath=") + socket, QStringLiteral("-O"),
                                 QStringLiteral("exit")}
        + destination;
    spec.timeout = exitTimeout;
    spec.killGrace = std::chrono::milliseconds(0);
    const ProcessResult ssh = ProcessRunner::runBlocking(spec);
    if (!ssh.succeeded())
        AppLogger::shared().warning(QStringLiteral("Could not end the SSH connection kept at %1: %2")
                                        .arg(socket, QString::fromUtf8(ssh.standardError).trimmed()),
                                    LogSource::terminal);
}

} // namespace

SSHControlMasters &SSHControlMasters::shared()
{
    static SSHControlMasters instance;
    return instance;
}

void SSHControlMasters::remember(const QString &socket, const QStringList &destination)
{
    const QMutexLocker lock(&m_mutex);
    m_sockets.insert(socket, destination);
}

QStringList SSHControlMasters::sockets() const
{
    const QMutexLocker lock(&m_mutex);
    return m_sockets.keys();
}

QFuture<void> SSHControlMasters::endAll()
{
    QHash<QString, QStringList> sockets;
    {
        const QMutexLocker lock(&m_mutex);
        // Swapping under the lock hands each entry to exactly one sweep: a second call finds an
        // empty map, and a socket remembered from now on waits for the next call.
        sockets.swap(m_sockets);
    }
    // The masters are ended one after another, so the timeouts add up: three that don't answer can
    // take about 15 seconds.
    return QtConcurrent::run(backgroundPool(), [sockets] {
        for (auto it = sockets.cbegin(); it != sockets.cend(); ++it)
            endMaster(it.key(), it.value());
    });
}

} // namespace obre
