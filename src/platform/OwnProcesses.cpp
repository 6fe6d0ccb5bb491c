/*
 * Finds this user's processes by walking /proc and ends given ones by signal. Listing,
 * processRunning() and the waits in endProcesses() share statusOf(), so they agree that a zombie,
 * or a process whose stat file cannot be opened, is not running.
 */
#include "platform/OwnProcesses.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
    // Each argument ends in a NUL: "ls\0-l\0" would otherwise split into three pieces, the last
    // one empty.
    if (content.endsWith('\0'))
        content.chop(1);
    if (content.isEmpty())
        return {};
    QStringList arguments;
    for (const QByteArray &piece : content.split('\0'))
        arguments << QString::fromLocal8Bit(piece);
    return arguments;
}

// The parent's pid and whether the process still runs.
std::pair<qint64, bool> statusOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {-1, false};
    const QByteArray stat = file.readAll();
    // The name in parentheses may hold spaces and parentheses of its own.
    const qsizetype close = stat.lastIndexOf(')');
    // Skips the parenthesis and the space after it: "42 (a) b) S 7 …" leaves "S 7 …", so field 0
    // is the state and field 1 the parent.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 2)
        return {-1, false};
    return {fields[1].toLongLong(), fields[0] != "Z"};
}

} // namespace

QList<OwnProcess> ownProcesses()
{
    QList<OwnProcess> found;
    const qint64 self = ::getpid();
    const uid_t user = ::getuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        struct stat info {};
        // A process may end between the listing and this call; the failing stat then drops it.
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &info) != 0 || info.st_uid != user)
            continue;
        const auto [parent, running] = statusOf(pid);
        if (running)
            found << OwnProcess{pid, parent, commandLineOf(pid)};
    }
    return found;
}

bool processRunning(qint64 pid)
{
    return statusOf(pid).second;
}

void endProcesses(const QList<qint64> &pids, std::chrono::milliseconds grace)
{
    if (pids.isEmpty())
        return;
    for (qint64 pid : pids)
        ::kill(pid_t(pid), SIGTERM);
    // Polls /proc because the processes need not be children of this one, so waitpid() could not
    // serve. A grace of zero skips the loop and returns false, so SIGKILL follows at once.
    const auto waitForEnd = [&pids, grace] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < grace.count()) {
            if (std::none_of(pids.cbegin(), pids.cend(), processRunning))
                return true;
            QThread::msleep(10);
        }
        return false;
    };
    if (!waitForEnd()) {
        // Asked again for each pid, so those that ended during the grace get no second signal.
        for (qint64 pid : pids)
            if (processRunning(pid))
                ::kill(pid_t(pid), SIGKILL);
        waitForEnd();
    }
}

} // namespace obre
