/*
 * Finds ssh processes tied to a control socket in one folder by reading their command lines, then
 * ends them and deletes the sockets. Recognition works on text alone and touches no process; the
 * filtering by live sockets and by parent process comes after it. Processes are ended before their
 * sockets are removed, and the list handed back is the one collected before the ending.
 */
#include "terminal/LeftoverControlMasters.h"

#include "platform/OwnProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace obre {

namespace {

// Both folders are cleaned before comparing, so a trailing slash makes no difference. A socket in
// a sub-folder is refused, as is a relative path.
QString ourSocket(const QString &path, const QString &folder)
{
    const QFileInfo info(path);
    if (info.isRelative() || QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(folder)
        || !info.fileName().startsWith(QLatin1StringView("obre-")))
        return {};
    return path;
}

} // namespace

QString controlSocketOf(const QStringList &commandLine, const QString &folder)
{
    if (commandLine.isEmpty() || folder.isEmpty())
        return {};
    // For the title "ssh: /run/x/obre-1 [mux]", 5 characters go from the front and 6 from the end,
    // which leaves "/run/x/obre-1".
    const QString &program = commandLine.first();
    // A master ControlPersist sent to the background has no arguments left, only this title.
    if (program.startsWith(QLatin1StringView("ssh: ")) && program.endsWith(QLatin1StringView(" [mux]")))
        return ourSocket(program.mid(5, program.size() - 5 - 6), folder);
    if (program != QLatin1StringView("ssh") && !program.endsWith(QLatin1StringView("/ssh")))
        return {};
    for (qsizetype i = 1; i < commandLine.size(); ++i) {
        const QString &argument = commandLine[i];
        if (argument == QLatin1StringView("--"))
            break; // the remote command follows
        // "ControlPath=" is 12 characters long. The first socket argument decides: if it lies
        // elsewhere, the answer is empty and later arguments are not read.
        if (argument.startsWith(QLatin1StringView("ControlPath=")))
            return ourSocket(argument.mid(12), folder);
        if (argument == QLatin1StringView("-S") && i + 1 < commandLine.size())
            return ourSocket(commandLine[i + 1], folder);
    }
    return {};
}

QList<LeftoverMaster> endLeftoverControlMasters(const QString &folder, const QStringList &liveSockets,
                                                std::chrono::milliseconds grace)
{
    QList<LeftoverMaster> found;
    const qint64 self = ::getpid();
    for (const OwnProcess &process : ownProcesses()) {
        const QString socket = controlSocketOf(process.commandLine, folder);
        if (!socket.isEmpty() && !liveSockets.contains(socket) && process.parent != self)
            found << LeftoverMaster{process.pid, socket};
    }
    QList<qint64> pids;
    for (const LeftoverMaster &master : std::as_const(found))
        pids << master.pid;
    endProcesses(pids, grace);
    // A master killed outright leaves its socket; a later ssh must not try it.
    for (const LeftoverMaster &master : std::as_const(found))
        QFile::remove(master.socket);
    return found;
}

} // namespace obre
