#include "PtyProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace obre {

QString describe(PtyError error)
{
    switch (error) {
    case PtyError::AlreadyRunning:
        return QStringLiteral("The process is already running.");
    case PtyError::ProgramNotFound:
        return QStringLiteral("The program could not be found.");
    case PtyError::OpenFailed:
        return QStringLiteral("No pseudo-terminal could be opened.");
    case PtyError::StartFailed:
        break;
    }
    return QStringLiteral("The program could not be started.");
}

namespace {

constexpr int kLingerMs = 100;   // how long output may trail the child's exit
constexpr int kExitPollMs = 100; // without pidfd: how often to look for the child's exit
// Grace before SIGKILL once the owner is gone: time for a shell to pass the hangup on to its
// jobs and save its history, even on a busy machine. Nothing waits for it.
constexpr int kDestroyWaitMs = 3000;

// Keeps the bytes alive for the child's argv/envp arrays, built before fork.
struct CStringArray {
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;

    explicit CStringArray(const QStringList &items)
    {
        storage.reserve(items.size());
        for (const QString &item : items)
            storage.push_back(QFile::encodeName(item));
        for (QByteArray &bytes : storage)
            pointers.push_back(bytes.data());
        pointers.push_back(nullptr);
    }
    char **data() { return pointers.data(); }
};

QString resolveProgram(const QString &program, const QProcessEnvironment &environment)
{
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    const QStringList path = environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return path.isEmpty() ? QString() : QStandardPaths::findExecutable(program, path);
}

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#endif
    Q_UNUSED(pid);
    return -1;
}

winsize toWinsize(QSize size)
{
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(qBound(1, size.width(), 0xffff));
    ws.ws_row = static_cast<unsigned short>(qBound(1, size.height(), 0xffff));
    return ws;
}

// The process groups with a process in the given session: a shell's own and its jobs'.
std::vector<pid_t> sessionGroups(pid_t session)
{
    std::vector<pid_t> groups;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return groups;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[32];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char stat[512];
        const ssize_t got = ::read(fd, stat, sizeof stat - 1);
        ::close(fd);
        if (got <= 0)
            continue;
        stat[got] = '\0';
        // "pid (name) state ppid pgrp session …", where the name may hold any character.
        const char *afterName = std::strrchr(stat, ')');
        char state = 0;
        int parent = 0;
        int group = 0;
        int sessionId = 0;
        if (!afterName || std::sscanf(afterName + 1, " %c %d %d %d", &state, &parent, &group, &sessionId) != 4)
            continue;
        if (sessionId == session && group > 0 && std::ranges::find(groups, group) == groups.end())
            groups.push_back(group);
    }
    ::closedir(proc);
    return groups;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void execChild(int errorFd, const char *program, char **argv, char **envp, const char *workingDirectory)
{
    // Nothing of the parent's but the terminal (and the error pipe until exec) reaches the program.
    if (errorFd > 3)
        ::close_range(3, errorFd - 1, 0);
    ::close_range(errorFd + 1, ~0U, 0);

    for (int sig = 1; sig < NSIG; ++sig)
        ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Text is UTF-8: line editing then erases whole characters, not single bytes.
    termios modes{};
    if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag |= IUTF8;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }

    if (workingDirectory && ::chdir(workingDirectory) != 0) {
        const int error = errno;
        [[maybe_unused]] auto written = ::write(errorFd, &error, sizeof error);
        ::_exit(127);
    }
    ::execve(program, argv, envp);
    const int error = errno;
    [[maybe_unused]] auto written = ::write(errorFd, &error, sizeof error);
    ::_exit(127);
}

// Ends the process group of a child whose owner is gone: kills it after the grace period
// and reaps it when it exits (by its pidfd, else by polling). Deletes itself once done; at
// the application's end it kills what is left and lets init reap it.
class OrphanReaper : public QObject {
public:
    OrphanReaper(pid_t pid, int pidFd, int gracePeriodMs)
        : m_pid(pid)
        , m_pidFd(pidFd)
    {
        if (QCoreApplication *app = QCoreApplication::instance(); app && app->thread() == thread())
            setParent(app);
        m_kill.setSingleShot(true);
        connect(&m_kill, &QTimer::timeout, this, [this] { ::kill(-m_pid, SIGKILL); });
        m_kill.start(gracePeriodMs);
        if (m_pidFd >= 0) {
            m_exit = new QSocketNotifier(m_pidFd, QSocketNotifier::Read, this);
            connect(m_exit, &QSocketNotifier::activated, this, &OrphanReaper::check);
        } else {
            connect(&m_poll, &QTimer::timeout, this, &OrphanReaper::check);
            m_poll.start(kExitPollMs);
        }
    }
    ~OrphanReaper() override
    {
        if (m_pid > 0)
            ::kill(-m_pid, SIGKILL);
        if (m_pidFd >= 0)
            ::close(m_pidFd);
    }

private:
    void check()
    {
        int status = 0;
        pid_t reaped;
        do {
            reaped = ::waitpid(m_pid, &status, WNOHANG);
        } while (reaped < 0 && errno == EINTR);
        if (reaped == 0)
            return;
        // What the child left behind in its group goes too.
        if (m_kill.isActive()) {
            m_kill.stop();
            ::kill(-m_pid, SIGKILL);
        }
        m_pid = 0;
        if (m_exit)
            m_exit->setEnabled(false);
        m_poll.stop();
        deleteLater();
    }

    pid_t m_pid;
    int m_pidFd;
    QSocketNotifier *m_exit = nullptr;
    QTimer m_kill;
    QTimer m_poll;
};

} // namespace

PtyProcess::PtyProcess(QObject *parent)
    : QObject(parent)
{
}

PtyProcess::~PtyProcess()
{
    if (m_pid > 0) {
        hangUp();
        closeMaster();
        // Nobody waits here: the child is killed after the grace period and reaped from the
        // event loop.
        new OrphanReaper(m_pid, std::exchange(m_pidFd, -1), kDestroyWaitMs);
    } else if (m_killTimer && m_killTimer->isActive()) {
        killGroup(SIGKILL);
    }
    closeMaster();
    if (m_pidFd >= 0)
        ::close(m_pidFd);
}

std::expected<void, PtyError> PtyProcess::start(const QString &program, const QStringList &arguments,
                                                const QProcessEnvironment &environment, QSize size,
                                                const QString &workingDirectory)
{
    if (m_pid > 0 || m_master >= 0)
        return std::unexpected(PtyError::AlreadyRunning);
    m_errorText.clear();
    const QString path = resolveProgram(program, environment);
    if (path.isEmpty()) {
        m_errorText = QStringLiteral("%1: not found").arg(program);
        return std::unexpected(PtyError::ProgramNotFound);
    }

    CStringArray argv(QStringList{program} + arguments);
    CStringArray envp(environment.toStringList());
    const QByteArray programBytes = QFile::encodeName(path);
    const QByteArray directoryBytes = QFile::encodeName(workingDirectory);

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        m_errorText = QString::fromLocal8Bit(std::strerror(errno));
        return std::unexpected(PtyError::StartFailed);
    }

    winsize ws = toWinsize(size);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0)
        execChild(errorPipe[1], programBytes.constData(), argv.data(), envp.data(),
                  workingDirectory.isEmpty() ? nullptr : directoryBytes.constData());

    ::close(errorPipe[1]);
    if (pid < 0) {
        m_errorText = QString::fromLocal8Bit(std::strerror(errno));
        ::close(errorPipe[0]);
        return std::unexpected(PtyError::OpenFailed);
    }

    // The pipe closes on a successful exec; otherwise the child reports errno first.
    int childErrno = 0;
    ssize_t got;
    do {
        got = ::read(errorPipe[0], &childErrno, sizeof childErrno);
    } while (got < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    if (got == sizeof childErrno) {
        ::close(master);
        int status = 0;
        ::waitpid(pid, &status, 0);
        m_errorText = QString::fromLocal8Bit(std::strerror(childErrno));
        return std::unexpected(PtyError::StartFailed);
    }

    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_pid = pid;
    m_size = QSize(ws.ws_col, ws.ws_row);
    m_group = pid;
    if (m_killTimer)
        m_killTimer->stop();
    m_exitCode = -1;
    m_exitSignal = 0;
    m_otherSideClosed = false;
    m_readingPaused = false;
    m_pendingWrite.clear();

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyProcess::readAvailable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyProcess::flushWrites);

    m_pidFd = openPidFd(pid);
    if (m_pidFd >= 0) {
        m_exitNotifier = new QSocketNotifier(m_pidFd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, &PtyProcess::checkExited);
    } else {
        m_exitPoll = new QTimer(this);
        connect(m_exitPoll, &QTimer::timeout, this, &PtyProcess::checkExited);
        m_exitPoll->start(kExitPollMs);
    }
    return {};
}

void PtyProcess::setReadingPaused(bool paused)
{
    m_readingPaused = paused;
    if (m_readNotifier && !m_otherSideClosed)
        m_readNotifier->setEnabled(!paused);
}

void PtyProcess::write(const QByteArray &data)
{
    if (m_master < 0 || data.isEmpty())
        return;
    m_pendingWrite += data;
    flushWrites();
}

void PtyProcess::flushWrites()
{
    while (m_master >= 0 && !m_pendingWrite.isEmpty()) {
        const ssize_t written = ::write(m_master, m_pendingWrite.constData(), size_t(m_pendingWrite.size()));
        if (written > 0) {
            m_pendingWrite.remove(0, qsizetype(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            m_pendingWrite.clear(); // the terminal is gone; the exit path reports it
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(m_master >= 0 && !m_pendingWrite.isEmpty());
}

bool PtyProcess::resize(QSize size)
{
    if (m_master < 0)
        return false;
    const winsize ws = toWinsize(size);
    if (::ioctl(m_master, TIOCSWINSZ, &ws) != 0)
        return false;
    m_size = QSize(ws.ws_col, ws.ws_row);
    return true;
}

bool PtyProcess::drain()
{
    if (m_master < 0)
        return true;
    QByteArray chunk;
    char buffer[65536];
    bool closed = false;
    // A bounded number of reads per wake-up, so a flood of output can't starve the event loop.
    for (int i = 0; i < 16; ++i) {
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got > 0) {
            chunk.append(buffer, qsizetype(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        closed = got == 0 || errno != EAGAIN; // EIO: every holder of the terminal's other side is gone
        break;
    }
    if (!chunk.isEmpty())
        emit dataReceived(chunk);
    if (closed) {
        m_otherSideClosed = true;
        if (m_readNotifier)
            m_readNotifier->setEnabled(false);
    }
    return closed;
}

void PtyProcess::readAvailable()
{
    if (!drain())
        return;
    if (m_pid > 0)
        checkExited();
    else
        finishedWaiting();
}

void PtyProcess::checkExited()
{
    if (m_pid <= 0)
        return;
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(m_pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return;
    reap(reaped > 0 ? status : -1);
}

void PtyProcess::reap(int status)
{
    if (status == -1) {
        m_exitCode = 255;
    } else if (WIFSIGNALED(status)) {
        m_exitSignal = WTERMSIG(status);
        m_exitCode = 128 + m_exitSignal;
    } else {
        m_exitCode = WEXITSTATUS(status);
    }
    m_pid = 0;
    if (m_exitNotifier) {
        m_exitNotifier->setEnabled(false);
        m_exitNotifier->deleteLater();
        m_exitNotifier = nullptr;
    }
    if (m_pidFd >= 0) {
        ::close(m_pidFd);
        m_pidFd = -1;
    }
    if (m_exitPoll) {
        m_exitPoll->deleteLater();
        m_exitPoll = nullptr;
    }
    // Output the child wrote just before exiting may still be on its way through the
    // terminal: read until the other side reports closed, or a short while at most.
    if (!m_otherSideClosed && !drain()) {
        QTimer::singleShot(kLingerMs, this, &PtyProcess::finishedWaiting);
        return;
    }
    finishedWaiting();
}

void PtyProcess::finishedWaiting()
{
    if (m_master < 0 || m_pid > 0)
        return;
    if (!m_otherSideClosed)
        drain();
    closeMaster();
    emit finished(m_exitCode, m_exitSignal);
}

void PtyProcess::closeMaster()
{
    // Deleted later: this may run inside one of their own signals.
    for (QSocketNotifier *notifier : {m_readNotifier, m_writeNotifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    m_pendingWrite.clear();
}

void PtyProcess::stop(int gracePeriodMs)
{
    if (m_pid <= 0)
        return;
    hangUp();
    if (!m_killTimer) {
        m_killTimer = new QTimer(this);
        m_killTimer->setSingleShot(true);
        connect(m_killTimer, &QTimer::timeout, this, [this] { killGroup(SIGKILL); });
    }
    m_killTimer->start(gracePeriodMs);
}

void PtyProcess::hangUp() const
{
    // A shell passes the hangup on to its jobs, but may be killed before it gets to: the jobs
    // in process groups of their own hear it from here too, stopped ones woken to hear it.
    // Jobs that ignore it (nohup) go on; only the child's own group is killed later.
    std::vector<pid_t> groups = sessionGroups(m_pid); // the child leads its session
    if (std::ranges::find(groups, m_pid) == groups.end())
        groups.push_back(m_pid);
    for (const pid_t group : groups)
        ::kill(-group, SIGHUP);
    killGroup(SIGTERM);
    for (const pid_t group : groups)
        ::kill(-group, SIGCONT);
}

void PtyProcess::killGroup(int signal) const
{
    const pid_t group = m_pid > 0 ? m_pid : m_group;
    if (group > 0)
        ::kill(-group, signal);
}

} // namespace obre

#include "moc_PtyProcess.cpp"
