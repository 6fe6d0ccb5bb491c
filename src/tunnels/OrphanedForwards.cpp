#include "tunnels/OrphanedForwards.h"

#include "tunnels/ListeningPorts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace obre {

namespace {

QStringList commandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray content = file.readAll();
    if (content.endsWith('\0'))
        content.chop(1);
    QStringList arguments;
    for (const QByteArray &piece : content.split('\0'))
        arguments << QString::fromLocal8Bit(piece);
    return arguments;
}

qint64 parentOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return close >= 0 && fields.size() > 1 ? fields[1].toLongLong() : -1;
}

bool alive(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && stat.mid(close + 2, 1) != "Z";
}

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
    const uid_t user = ::getuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        struct stat info {};
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &info) != 0 || info.st_uid != user)
            continue;
        if (!isOurForwardHolder(commandLineOf(pid), port, liveSockets) || parentOf(pid) == self)
            continue;
        if (listeningPorts(pid).contains(port))
            holders << pid;
    }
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
    for (qint64 pid : std::as_const(ended))
        ::kill(pid_t(pid), SIGTERM);
    const auto waitForEnd = [&ended, grace] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < grace.count()) {
            if (std::none_of(ended.cbegin(), ended.cend(), alive))
                return true;
            QThread::msleep(10);
        }
        return false;
    };
    if (!waitForEnd()) {
        for (qint64 pid : std::as_const(ended))
            if (alive(pid))
                ::kill(pid_t(pid), SIGKILL);
        waitForEnd();
    }
    return ended;
}

} // namespace obre
