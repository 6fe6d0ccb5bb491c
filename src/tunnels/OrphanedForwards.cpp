#include "tunnels/OrphanedForwards.h"

#include "tunnels/ListeningPorts.h"
#include "platform/OwnProcesses.h"

#include <QFileInfo>

#include <unistd.h>

namespace obre {

namespace {

// The local port of a forward spec: "[bind:]port:host:hostport" for -L, "[bind:]port" for -D.
int localPortOf(const QString &flag, const QString &spec)
{
    const QStringList fields = spec.split(QLatin1Char(':'));
    qsizetype index = -1;
    if (flag == QLatin1StringView("-D"))
        index = fields.size() - 1;
    else if (fields.size() == 3 || fields.size() == 4)
        index = fields.size() - 3;
    return index >= 0 ? fields[index].toInt() : 0;
}

} // namespace

bool isOurForwardHolder(const QStringList &commandLine, int port, const QStringList &liveSockets)
{
    if (commandLine.isEmpty() || port <= 0)
        return false;
    // A master kept by ControlPersist goes on in the background under the title
    // "ssh: <socket> [mux]", its arguments gone.
    const QString program = commandLine.first();
    if (program.startsWith(QLatin1StringView("ssh: ")) && program.endsWith(QLatin1StringView(" [mux]"))) {
        const QString socket = program.mid(5, program.size() - 5 - 6);
        return QFileInfo(socket).fileName().startsWith(QLatin1StringView("obre-ssh-")) && !liveSockets.contains(socket);
    }
    if (program != QLatin1StringView("ssh") && !program.endsWith(QLatin1StringView("/ssh")))
        return false;
    for (qsizetype i = 1; i < commandLine.size(); ++i) {
        const QString &argument = commandLine[i];
        if (argument.startsWith(QLatin1StringView("ControlPath="))
            && QFileInfo(argument.mid(12)).fileName().startsWith(QLatin1StringView("obre-ssh-")))
            return !liveSockets.contains(argument.mid(12));
    }
    if (!commandLine.contains(QLatin1StringView("-N")) || !commandLine.contains(QLatin1StringView("ExitOnForwardFailure=yes")))
        return false;
    for (qsizetype i = 1; i + 1 < commandLine.size(); ++i) {
        const QString &flag = commandLine[i];
        if ((flag == QLatin1StringView("-L") || flag == QLatin1StringView("-D"))
            && localPortOf(flag, commandLine[i + 1]) == port)
            return true;
    }
    return false;
}

QList<qint64> orphanedForwardHolders(int port, const QStringList &liveSockets)
{
    QList<qint64> holders;
    const qint64 self = ::getpid();
    for (const OwnProcess &process : ownProcesses())
        if (process.parent != self && isOurForwardHolder(process.commandLine, port, liveSockets)
            && listeningPorts(process.pid).contains(port))
            holders << process.pid;
    return holders;
}

QList<qint64> endOrphanedForwardHolders(const QList<int> &ports, const QStringList &liveSockets,
                                        std::chrono::milliseconds grace)
{
    QList<qint64> ended;
    for (int port : ports)
        for (qint64 pid : orphanedForwardHolders(port, liveSockets))
            if (!ended.contains(pid))
                ended << pid;
    endProcesses(ended, grace);
    return ended;
}

} // namespace obre
