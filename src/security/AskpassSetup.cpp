#include "AskpassSetup.h"

#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "platform/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace obre {

namespace {

std::atomic<int> writerDeadlineMs{15000};

void logAskpass(LogCategory category, const QString &text)
{
    AppLogger::shared().log(text, category, LogSource::security);
}

QString shellSingleQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

struct AskpassSetup::Writer {
    QByteArray fifoPath;
    QString tag;
    std::atomic<AskpassDelivery> state{AskpassDelivery::waiting};
    std::atomic<bool> cancelled{false};

    // Runs once on its own thread: hands the payload to the first reader of the pipe.
    static void run(std::shared_ptr<Writer> self, QByteArray payload)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(writerDeadlineMs.load());
        const QString prefix = QLatin1Char('[') + self->tag + QLatin1String("] ");
        // A reader that goes away mid-write must give EPIPE here, not kill the program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        for (;;) {
            if (self->cancelled.load()) {
                self->finish(AskpassDelivery::aborted, prefix);
                break;
            }
            const int fd = ::open(self->fifoPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                // A reader is there: write in blocking mode so the whole payload goes through.
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                qsizetype written = 0;
                while (written < payload.size()) {
                    const ssize_t n = ::write(fd, payload.constData() + written, size_t(payload.size() - written));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        break;
                    written += n;
                }
                ::close(fd);
                const timespec noWait{0, 0};
                while (::sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) { }
                // Read once: a second run of the script finds no pipe and fails at once.
                ::unlink(self->fifoPath.constData());
                self->finish(written == payload.size() ? AskpassDelivery::delivered : AskpassDelivery::failed, prefix);
                break;
            }
            if (errno == ENOENT || errno == ENOTDIR) {
                self->finish(AskpassDelivery::aborted, prefix);
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                self->finish(AskpassDelivery::timedOut, prefix);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        payload.fill('\0');
    }

    // The line first, then the state: whoever sees the state finds the line queued.
    void finish(AskpassDelivery outcome, const QString &prefix)
    {
        switch (outcome) {
        case AskpassDelivery::delivered:
            logAskpass(LogCategory::info,
                       prefix + QLatin1String("askpass writer delivered credential to askpass script."));
            break;
        case AskpassDelivery::failed:
            logAskpass(LogCategory::error,
                       prefix + QStringLiteral("askpass writer failed — the credential was only partly written."));
            break;
        case AskpassDelivery::aborted:
            logAskpass(LogCategory::info,
                       prefix + QStringLiteral("askpass writer aborted — resources removed before invocation."));
            break;
        case AskpassDelivery::timedOut:
            logAskpass(LogCategory::info,
                       prefix + QStringLiteral("askpass writer timed out — SSH used key-based authentication."));
            break;
        default:
            break;
        }
        state.store(outcome);
    }
};

const QStringList &AskpassSetup::allowList()
{
    using namespace Qt::StringLiterals;
    static const QStringList names{u"HOME"_s, u"PATH"_s,   u"USER"_s, u"LOGNAME"_s,      u"TMPDIR"_s,
                                   u"LANG"_s, u"LC_ALL"_s, u"TERM"_s, u"SSH_AUTH_SOCK"_s};
    return names;
}

void AskpassSetup::setWriterDeadlineMs(int milliseconds)
{
    writerDeadlineMs.store(milliseconds);
}

AskpassSetup AskpassSetup::make(const QString &password, const QString &tag)
{
    AskpassSetup setup;
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString &name : allowList())
        if (own.contains(name))
            setup.env.insert(name, own.value(name));

    const QString agentSocket = own.value(QStringLiteral("SSH_AUTH_SOCK"));
    const bool agentExists =
        own.contains(QStringLiteral("SSH_AUTH_SOCK")) && !agentSocket.isEmpty() && QFileInfo::exists(agentSocket);
    const QString prefix = QLatin1Char('[') + tag + QLatin1String("] ");
    const bool passwordMode = !password.isEmpty();

    logAskpass(LogCategory::info,
               prefix + QStringLiteral("AskpassProvider.build — authMode=")
                   + (passwordMode ? QStringLiteral("password+askpass") : QStringLiteral("key-only(no-askpass)"))
                   + QLatin1String(" SSH_AUTH_SOCK=")
                   + (own.contains(QStringLiteral("SSH_AUTH_SOCK")) ? agentSocket : QStringLiteral("<absent>"))
                   + QLatin1String(" agentSocketExists=") + QLatin1String(agentExists ? "true" : "false")
                   + QLatin1String(" SSH_AUTH_SOCK_IDENTITY=")
                   + (own.contains(QStringLiteral("SSH_AUTH_SOCK_IDENTITY"))
                          ? own.value(QStringLiteral("SSH_AUTH_SOCK_IDENTITY"))
                          : QStringLiteral("<absent>"))
                   + QLatin1String(" envAllowList=") + allowList().join(QLatin1Char(','))
                   // Linux has no Touch ID: the agent-backed keys of note here are hardware tokens.
                   + QStringLiteral(
                       " NOTE: SSH_AUTH_SOCK IS forwarded — agent-backed keys (incl. hardware tokens) are reachable "
                       "in the subprocess"));

    if (!passwordMode) {
        logAskpass(
            LogCategory::info,
            prefix
                + QLatin1String(
                    "key-only path: no SSH_ASKPASS created. SSH subprocess will attempt pubkey via agent (socket=")
                + QLatin1String(agentExists ? "present, forwarded via SSH_AUTH_SOCK" : "absent")
                + QStringLiteral(
                    ") and identity files. With stdin=/dev/null, interactive password prompt is impossible. If "
                    "pubkey fails, auth will fail with 'Permission denied'."));
        return setup;
    }

    // The private runtime folder is 0700 and ours alone; the materials' own folder is made
    // with its final mode so it is never open to others, not even for a moment.
    const QString dir = AppPaths::runtimeDirectory() + QLatin1String("/mm_")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray dirBytes = QFile::encodeName(dir);
    if (::mkdir(dirBytes.constData(), 0700) != 0) {
        logAskpass(LogCategory::error,
                   prefix + QLatin1String("askpass dir creation failed: ") + QString::fromLocal8Bit(strerror(errno)));
        return setup;
    }
    const auto removeDir = [&dir] { QDir(dir).removeRecursively(); };

    const QString fifo = dir + QLatin1String("/p");
    const QByteArray fifoBytes = QFile::encodeName(fifo);
    if (::mkfifo(fifoBytes.constData(), 0600) != 0) {
        logAskpass(LogCategory::error,
                   prefix + QLatin1String("mkfifo failed (errno ") + QString::number(errno) + QLatin1String(")"));
        removeDir();
        return setup;
    }

    const QString script = dir + QLatin1String("/a");
    QSaveFile file(script);
    const QByteArray text = "#!/bin/sh\ncat " + shellSingleQuoted(fifo).toUtf8() + "\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        logAskpass(LogCategory::error, prefix + QLatin1String("askpass script write failed"));
        removeDir();
        return setup;
    }
    ::chmod(QFile::encodeName(script).constData(), 0700);

    auto writer = std::make_shared<Writer>();
    writer->fifoPath = fifoBytes;
    writer->tag = tag;
    QByteArray payload = password.toUtf8() + '\n';
    logAskpass(LogCategory::info,
               prefix + QStringLiteral("askpass writer started — waiting for SSH askpass invocation."));
    // A thread of its own rather than a pool's: the writer may sleep-poll for its whole deadline,
    // and writers waiting for ssh must not hold the few workers of a shared pool.
    std::thread(&Writer::run, writer, std::move(payload)).detach();

    setup.m_writer = writer;
    setup.tempDirURL = dir;
    setup.env.insert(QStringLiteral("SSH_ASKPASS"), script);
    setup.env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
    setup.env.insert(QStringLiteral("DISPLAY"), QStringLiteral("dummy:0"));
    return setup;
}

void AskpassSetup::cleanup(const QString &tag) const
{
    if (!tempDirURL)
        return;
    if (m_writer)
        m_writer->cancelled.store(true);
    QDir(*tempDirURL).removeRecursively();
    logAskpass(LogCategory::info, QLatin1Char('[') + tag + QLatin1String("] askpass materials removed."));
}

void AskpassSetup::cleanupWhenFinished(ProcessRunner &child, const QString &tag) const
{
    if (!tempDirURL)
        return;
    const AskpassSetup copy = *this;
    auto removed = std::make_shared<bool>(false);
    const auto removeOnce = [copy, tag, removed] {
        if (!std::exchange(*removed, true))
            copy.cleanup(tag);
    };
    QObject::connect(&child, &ProcessRunner::finished, &child, removeOnce);
    // A runner deleted while its child still runs (its owner went first) never finishes.
    QObject::connect(&child, &QObject::destroyed, removeOnce);
}

QProcessEnvironment AskpassSetup::processEnvironment() const
{
    QProcessEnvironment environment;
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

AskpassDelivery AskpassSetup::delivery() const
{
    return m_writer ? m_writer->state.load() : AskpassDelivery::none;
}

} // namespace obre
