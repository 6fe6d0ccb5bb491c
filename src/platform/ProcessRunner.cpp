#include "platform/ProcessRunner.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace obre {

namespace {

void configure(QProcess &process, const ProcessSpec &spec)
{
    process.setProgram(spec.program);
    process.setArguments(spec.arguments);
    if (spec.environment)
        process.setProcessEnvironment(*spec.environment);
    if (!spec.workingDirectory.isEmpty())
        process.setWorkingDirectory(spec.workingDirectory);
    // A group of its own, so ending it also ends whatever the child started. It also ends
    // when this program does, even by SIGKILL, where no destructor runs: a tunnel's ssh
    // would otherwise go on holding its port. The signal follows the thread that started
    // the child, which outlives it (the UI thread, or a worker blocked in runBlocking).
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // this program ended before the call
            ::_exit(127);
    });
    if (!spec.inputFile.isEmpty())
        process.setStandardInputFile(spec.inputFile);
    else if (!spec.input)
        process.setStandardInputFile(QProcess::nullDevice());
    switch (spec.output) {
    case ProcessOutput::separate:
        break;
    case ProcessOutput::merged:
        process.setProcessChannelMode(QProcess::MergedChannels);
        break;
    case ProcessOutput::noErrors:
        process.setStandardErrorFile(QProcess::nullDevice());
        break;
    case ProcessOutput::none:
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        break;
    }
    if (!spec.outputFile.isEmpty())
        process.setStandardOutputFile(spec.outputFile);
}

// Which pipes the child has; only those are read.
bool hasOutputPipe(const ProcessSpec &spec)
{
    return spec.output != ProcessOutput::none && spec.outputFile.isEmpty();
}

bool hasErrorPipe(const ProcessSpec &spec)
{
    return spec.output == ProcessOutput::separate;
}

// The first signal of an ending: the polite one, or the last one when there is no grace.
void signalGroup(pid_t group, std::chrono::milliseconds grace)
{
    // The parent's half of the usual double setpgid: the group exists even when the child
    // has not reached its own call yet (after its exec this fails harmlessly).
    ::setpgid(group, group);
    ::kill(-group, grace.count() > 0 ? SIGTERM : SIGKILL);
}

// Keeps a child whose runner went away until its group is gone: SIGKILL after the grace, and
// at once for what is left of the group when the child itself has ended.
class GroupReaper : public QObject {
public:
    GroupReaper(QProcess *process, pid_t group, std::chrono::milliseconds grace)
        : m_process(process)
        , m_group(group)
    {
        process->setParent(this);
        connect(process, &QProcess::finished, this, [this] {
            ::kill(-m_group, SIGKILL);
            deleteLater();
        });
        QTimer::singleShot(grace, this, [this] { ::kill(-m_group, SIGKILL); });
    }
    ~GroupReaper() override
    {
        if (m_process->state() != QProcess::NotRunning)
            ::kill(-m_group, SIGKILL);
    }

private:
    QProcess *m_process;
    pid_t m_group;
};

} // namespace

ProcessRunner::ProcessRunner(ProcessSpec spec, QObject *parent)
    : QObject(parent)
    , m_spec(std::move(spec))
{
}

ProcessRunner::~ProcessRunner()
{
    if (!isRunning())
        return;
    m_process->disconnect(this);
    const auto group = pid_t(m_process->processId());
    signalGroup(group, m_spec.killGrace);
    QCoreApplication *app = QCoreApplication::instance();
    if (m_spec.killGrace.count() > 0 && app && app->thread() == thread()) {
        auto *reaper = new GroupReaper(m_process, group, m_spec.killGrace);
        reaper->setParent(app);
        return;
    }
    ::kill(-group, SIGKILL);
    // m_process is still a child: its destructor waits for the killed child.
}

bool ProcessRunner::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 ProcessRunner::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void ProcessRunner::start()
{
    if (m_started)
        return;
    m_started = true;
    m_process = new QProcess(this);
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    m_kill = new QTimer(this);
    m_kill->setSingleShot(true);
    configure(*m_process, m_spec);

    connect(m_process, &QProcess::readyReadStandardOutput, this, &ProcessRunner::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &ProcessRunner::readErrors);
    connect(m_process, &QProcess::started, this, [this] {
        if (m_spec.timeout.count() > 0)
            m_timeout->start(m_spec.timeout);
        emit started();
    });
    connect(m_timeout, &QTimer::timeout, this, [this] { endGroup(ProcessExit::timedOut); });
    connect(m_kill, &QTimer::timeout, this, [this] { ::kill(-pid_t(m_group), SIGKILL); });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        readOutput();
        readErrors();
        if (m_endedBy) {
            // Whatever of the group outlived the child goes now.
            ::kill(-pid_t(m_group), SIGKILL);
            m_result.exit = *m_endedBy;
        } else if (status == QProcess::CrashExit) {
            m_result.exit = ProcessExit::crashed;
            m_result.signal = code; // QProcess gives a crashed child's signal as its code
        } else {
            m_result.exit = ProcessExit::exited;
            m_result.exitCode = code;
        }
        complete();
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || m_done)
            return;
        m_result.exit = ProcessExit::failedToStart;
        m_result.errorText = m_process->errorString();
        complete();
    });

    m_process->start();
    if (m_spec.input && m_spec.inputFile.isEmpty() && m_process->state() != QProcess::NotRunning) {
        m_process->write(*m_spec.input);
        if (!m_spec.holdInputOpen)
            m_process->closeWriteChannel();
    }
}

void ProcessRunner::write(const QByteArray &bytes)
{
    if (m_process && m_spec.holdInputOpen && m_spec.inputFile.isEmpty() && isRunning() && !m_endedBy)
        m_process->write(bytes);
}

void ProcessRunner::cancel()
{
    endGroup(ProcessExit::cancelled);
}

void ProcessRunner::endGroup(ProcessExit reason)
{
    if (m_endedBy || !isRunning())
        return;
    m_endedBy = reason;
    m_timeout->stop();
    m_group = m_process->processId();
    signalGroup(pid_t(m_group), m_spec.killGrace);
    if (m_spec.killGrace.count() > 0)
        m_kill->start(m_spec.killGrace);
}

void ProcessRunner::readOutput()
{
    if (!hasOutputPipe(m_spec))
        return;
    const QByteArray chunk = m_process->readAllStandardOutput();
    if (chunk.isEmpty())
        return;
    if (m_spec.keepOutput)
        m_result.standardOutput += chunk;
    emit standardOutputReady(chunk);
}

void ProcessRunner::readErrors()
{
    if (!hasErrorPipe(m_spec))
        return;
    const QByteArray chunk = m_process->readAllStandardError();
    if (chunk.isEmpty())
        return;
    if (m_spec.keepOutput)
        m_result.standardError += chunk;
    emit standardErrorReady(chunk);
}

void ProcessRunner::complete()
{
    if (m_done)
        return;
    m_done = true;
    m_timeout->stop();
    m_kill->stop();
    emit finished(m_result);
}

namespace {

QFuture<ProcessResult> resultOf(ProcessRunner &runner)
{
    auto promise = std::make_shared<QPromise<ProcessResult>>();
    promise->start();
    QObject::connect(&runner, &ProcessRunner::finished, &runner, [promise](const ProcessResult &result) {
        promise->addResult(result);
        promise->finish();
    });
    return promise->future();
}

} // namespace

QCoro::Task<ProcessResult> ProcessRunner::run(ProcessSpec spec)
{
    const auto runner = std::make_unique<ProcessRunner>(std::move(spec));
    QFuture<ProcessResult> future = resultOf(*runner);
    runner->start();
    ProcessResult result = co_await future;
    co_return result;
}

ProcessResult ProcessRunner::runBlocking(const ProcessSpec &spec)
{
    QProcess process;
    configure(process, spec);
    ProcessResult result;
    process.start();
    if (!process.waitForStarted(-1)) {
        result.errorText = process.errorString();
        return result;
    }
    const auto group = pid_t(process.processId());
    if (spec.input)
        process.write(*spec.input);
    process.closeWriteChannel();
    // Waiting drains both pipes, so a chatty child never stalls on a full one.
    const int limit = spec.timeout.count() > 0 ? int(spec.timeout.count()) : -1;
    if (process.waitForFinished(limit)) {
        result.exit = process.exitStatus() == QProcess::CrashExit ? ProcessExit::crashed : ProcessExit::exited;
        if (result.exit == ProcessExit::exited)
            result.exitCode = process.exitCode();
        else
            result.signal = process.exitCode();
    } else {
        result.exit = ProcessExit::timedOut;
        signalGroup(group, spec.killGrace);
        if (spec.killGrace.count() <= 0 || !process.waitForFinished(int(spec.killGrace.count())))
            ::kill(-group, SIGKILL);
        process.waitForFinished(-1);
        ::kill(-group, SIGKILL);
    }
    if (spec.keepOutput && hasOutputPipe(spec))
        result.standardOutput = process.readAllStandardOutput();
    if (spec.keepOutput && hasErrorPipe(spec))
        result.standardError = process.readAllStandardError();
    return result;
}

} // namespace obre
