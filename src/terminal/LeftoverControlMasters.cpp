#include "terminal/LeftoverControlMasters.h"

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

QStringList commandLineOf(const QString &pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray content = file.readAll();
    if (content.endsWith('\0'))
        content.chop(1);
    if (content.isEmpty())
        return {};
    QStringList arguments;
    for (const QByteArray &piece : content.split('\0'))
        arguments << QString::fromLocal8Bit(piece);
    return arguments;
}

// The parent's pid and whether the process still runs (a zombie does not).
std::pair<qint64, bool> statusOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {-1, false};
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 2)
        return {-1, false};
    return {fields[1].toLongLong(), fields[0] != "Z"};
}

bool alive(qint64 pid)
{
    return statusOf(pid).second;
}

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
        const QString socket = controlSocketOf(commandLineOf(entry), folder);
        if (socket.isEmpty() || liveSockets.contains(socket))
            continue;
        const auto [parent, running] = statusOf(pid);
        if (running && parent != self)
            found << LeftoverMaster{pid, socket};
    }
    if (found.isEmpty())
        return found;

    for (const LeftoverMaster &master : std::as_const(found))
        ::kill(pid_t(master.pid), SIGTERM);
    const auto waitForEnd = [&found, grace] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < grace.count()) {
            if (std::none_of(found.cbegin(), found.cend(), [](const LeftoverMaster &m) { return alive(m.pid); }))
                return true;
            QThread::msleep(10);
        }
        return false;
    };
    if (!waitForEnd()) {
        for (const LeftoverMaster &master : std::as_const(found))
            if (alive(master.pid))
                ::kill(pid_t(master.pid), SIGKILL);
        waitForEnd();
    }
    // A master killed outright leaves its socket; a later ssh must not try it.
    for (const LeftoverMaster &master : std::as_const(found))
        QFile::remove(master.socket);
    return found;
}

} // namespace obre
