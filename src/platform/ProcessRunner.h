#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QProcess;
class QTimer;

namespace obre {

// Where a child's output goes.
enum class ProcessOutput {
    separate, // standard output and standard error kept apart
    merged,   // standard error joins standard output
    noErrors, // standard output only; standard error goes to /dev/null
    none,     // both go to /dev/null
};

// One child program: what runs, where, with what, and for how long. No shell reads the
// arguments: each reaches the program as it is.
struct ProcessSpec {
    QString program; // an absolute path, or a name looked up on the program's PATH
    QStringList arguments;
    std::optional<QProcessEnvironment> environment; // nothing: this program's own
    QString workingDirectory;                       // empty: this program's own
    // 0: no limit. When it runs out the child's group is ended as on cancel().
    std::chrono::milliseconds timeout{0};
    // Between SIGTERM and SIGKILL when the group is ended; 0 kills at once.
    std::chrono::milliseconds killGrace{2000};
    // Written to the child's standard input, which is then closed; nothing: /dev/null.
    std::optional<QByteArray> input;
    // The child reads its standard input from this file (in place of `input`); streamed by
    // the system, never held in memory.
    QString inputFile;
    // The child's standard output goes straight into this file (made or truncated); nothing
    // of it reaches the chunk signals or the result.
    QString outputFile;
    // On: standard input stays open after the input until the child ends (a remote end that
    // watches for its end of file then learns that this side went away).
    bool holdInputOpen = false;
    ProcessOutput output = ProcessOutput::separate;
    // Off: output reaches only the chunk signals and the result holds none.
    bool keepOutput = true;
};

// How a run ended.
enum class ProcessExit {
    exited,        // the program ended by itself with exitCode
    crashed,       // a signal nobody here sent ended it
    timedOut,      // it outlived its time-out and its group was ended
    cancelled,     // cancel() or the owner's end ended its group
    failedToStart, // it never ran (see errorText)
};

struct ProcessResult {
    ProcessExit exit = ProcessExit::failedToStart;
    int exitCode = -1; // meaningful when exited
    int signal = 0;    // crashed: the number of the signal that ended it
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText; // the system's reason when it failed to start

    bool succeeded() const { return exit == ProcessExit::exited && exitCode == 0; }
};

// Runs one child in a process group of its own and reports how it ended. Everything the
// program starts outside a terminal goes through it (terminals use PtyProcess). The child is
// asynchronous: output arrives as chunks from the event loop, finished() follows every
// start(), also a failed one. Ending the group (time-out, cancel(), destruction while it runs)
// sends SIGTERM to the whole group and SIGKILL after its grace, so whatever the child
// started ends with it.
class ProcessRunner : public QObject {
    Q_OBJECT
public:
    explicit ProcessRunner(ProcessSpec spec, QObject *parent = nullptr);
    ~ProcessRunner() override;

    // Starts the child; only once.
    void start();
    // Ends the child's group; finished() reports cancelled.
    void cancel();
    // More for the child's standard input, after `input`; only while it runs with holdInputOpen.
    void write(const QByteArray &bytes);

    bool isRunning() const;
    // The child's pid, which is also its process group; 0 before it starts and after it ends.
    qint64 processId() const;
    const ProcessSpec &spec() const { return m_spec; }

    // Runs the request to its end and answers how it went.
    static QCoro::Task<ProcessResult> run(ProcessSpec spec);
    // The same run, blocking the calling thread: only for code already on a worker thread.
    static ProcessResult runBlocking(const ProcessSpec &spec);

signals:
    // The program is running: it was found and could be executed.
    void started();
    void standardOutputReady(const QByteArray &chunk);
    void standardErrorReady(const QByteArray &chunk);
    void finished(const obre::ProcessResult &result);

private:
    void readOutput();
    void readErrors();
    void endGroup(ProcessExit reason);
    void complete();

    ProcessSpec m_spec;
    QProcess *m_process = nullptr;
    QTimer *m_timeout = nullptr;
    QTimer *m_kill = nullptr;
    ProcessResult m_result;
    std::optional<ProcessExit> m_endedBy; // set once this side ends the group
    qint64 m_group = 0;                   // the group this side ended
    bool m_started = false;
    bool m_done = false;
};

} // namespace obre

Q_DECLARE_METATYPE(obre::ProcessResult)
