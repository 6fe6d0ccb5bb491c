#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <expected>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace obre {

enum class PtyError {
    AlreadyRunning,  // start() on a process that still runs
    ProgramNotFound, // no executable at the given path (or on the environment's PATH)
    OpenFailed,      // no pseudo-terminal could be opened
    StartFailed,     // the program could not be executed (see errorText())
};

QString describe(PtyError error);

// A child program on a pseudo-terminal. The program, its arguments and its whole
// environment are given explicitly; no shell reads a command line. Output arrives as
// dataReceived() from the event loop; the child runs in its own session, and stop() or
// the destructor end its whole process group and hang up on the rest of its session.
class PtyProcess : public QObject {
    Q_OBJECT
public:
    explicit PtyProcess(QObject *parent = nullptr);
    ~PtyProcess() override;

    // program: an absolute path, or a name looked up on the PATH of environment.
    std::expected<void, PtyError> start(const QString &program, const QStringList &arguments,
                                        const QProcessEnvironment &environment, QSize size = QSize(80, 24),
                                        const QString &workingDirectory = {});

    // Queues bytes for the child's input; what the terminal can't take yet is sent later.
    void write(const QByteArray &data);
    // Stops reading the child's output while paused: the terminal's buffer fills and the child
    // waits, as it would for a slow terminal. What it wrote is read once reading resumes.
    void setReadingPaused(bool paused);
    // Tells the terminal (and the child, by SIGWINCH) its new size in columns and rows.
    bool resize(QSize size);
    QSize size() const { return m_size; }

    // Asks the process group to end (SIGHUP, SIGTERM), hangs up on the jobs of the child's
    // session in groups of their own, and kills the child's group after gracePeriodMs.
    void stop(int gracePeriodMs = 500);

    bool isRunning() const { return m_pid > 0; }
    // The child's pid (also its process group and session), 0 when not running.
    pid_t pid() const { return m_pid; }
    // Valid after finished(): the exit code, or 128 + signal when a signal ended it.
    int exitCode() const { return m_exitCode; }
    int exitSignal() const { return m_exitSignal; }
    // The system's reason for the last start failure.
    QString errorText() const { return m_errorText; }

signals:
    void dataReceived(const QByteArray &data);
    // The child ended; every byte it wrote has been delivered by then.
    void finished(int exitCode, int exitSignal);

private:
    bool drain();
    void readAvailable();
    void flushWrites();
    void checkExited();
    void reap(int status);
    void closeMaster();
    void hangUp() const;
    void killGroup(int signal) const;
    void finishedWaiting();

    int m_master = -1;
    int m_pidFd = -1;
    pid_t m_pid = 0;
    pid_t m_group = 0; // outlives m_pid, so stop() can still end what the child left behind
    bool m_otherSideClosed = false;
    bool m_readingPaused = false;
    QSize m_size;
    int m_exitCode = -1;
    int m_exitSignal = 0;
    QString m_errorText;
    QByteArray m_pendingWrite;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QSocketNotifier *m_exitNotifier = nullptr;
    QTimer *m_exitPoll = nullptr;
    QTimer *m_killTimer = nullptr;
};

} // namespace obre
