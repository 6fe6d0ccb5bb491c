/*
 * Starts child processes with their output in a log or on a pipe, and polls for signs that they
 * are ready. Processes owns each QProcess it started and ends them in its destructor, so the
 * pointers start() hands out are borrowed and end with it. A caller that passes readOutput can
 * give such a pointer to readLinesUntil, which takes lines from the pipe until one satisfies it.
 * The waits block the calling thread and report a timeout through their result.
 */
#include "OutsideProcesses.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace obre::bench {

Processes::~Processes()
{
    for (auto it = m_started.rbegin(); it != m_started.rend(); ++it) {
        QProcess &p = *it->second;
        if (p.state() == QProcess::NotRunning)
            continue;
        p.terminate();
        // A stuck process can hold the destructor for 8 s: 5 s after SIGTERM, then 3 s after the
        // kill.
        if (!p.waitForFinished(5000)) {
            std::fprintf(stderr, "outside_app: %s did not end on SIGTERM; killed\n", qPrintable(it->first));
            p.kill();
            p.waitForFinished(3000);
        }
    }
}

std::expected<QProcess *, QString> Processes::start(const QString &name, const QString &program,
                                                    const QStringList &arguments,
                                                    const QProcessEnvironment &environment, const QString &log,
                                                    bool readOutput)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    // Should the run itself be killed, its processes get SIGTERM from the kernel.
    const pid_t run = ::getpid();
    // Runs in the child between fork and exec, so the parent's pid is taken beforehand. If the
    // parent died before prctl took effect, no signal would come; the changed parent pid reveals
    // that and the child exits. Linux ties this signal to the thread that forked, so call start()
    // from a thread that outlives the processes.
    process->setChildProcessModifier([run] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != run)
            ::_exit(1);
    });
    // Standard output stays on the pipe here, and only errors reach the log.
    if (readOutput) {
        process->setStandardErrorFile(log, QIODevice::Append);
    } else {
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(log, QIODevice::Append);
    }
    process->start(program, arguments);
    if (!process->waitForStarted(10000))
        return std::unexpected(QString("%1 (%2) did not start: %3").arg(name, program, process->errorString()));
    // Only a started process is registered; the unique_ptr keeps its address fixed when the vector
    // grows.
    m_started.emplace_back(name, std::move(process));
    return m_started.back().second.get();
}

std::expected<QStringList, QString> readLinesUntil(QProcess &process, const std::function<bool(const QString &)> &done,
                                                   int limitMs, const QString &what)
{
    QStringList lines;
    QElapsedTimer clock;
    clock.start();
    // Holds an unfinished line between reads: "rea" followed by "dy\n" yields one line, "ready".
    QByteArray pending;
    while (clock.elapsed() < limitMs) {
        // A false return can also mean 200 ms of silence, so the state decides whether the process
        // has ended.
        if (!process.waitForReadyRead(200) && process.state() == QProcess::NotRunning)
            return std::unexpected(what + " ended before it was ready");
        pending += process.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            lines << QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (done(lines.back()))
                return lines;
        }
    }
    return std::unexpected(what + " was not ready within " + QString::number(limitMs / 1000) + " s");
}

bool waitForFile(const QString &path, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        // A missing file has size 0 too, so one test covers both cases.
        if (QFileInfo(path).size() > 0)
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QString tail(const QString &path, int bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // With the limit at 2000, a file of 5000 bytes is read from offset 3000; a shorter one is read
    // whole.
    if (file.size() > bytes)
        file.seek(file.size() - bytes);
    return QString::fromUtf8(file.readAll());
}

} // namespace obre::bench
