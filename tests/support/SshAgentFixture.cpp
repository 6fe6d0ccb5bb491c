/*
 * Starts an ssh-agent child on a given socket, loads one key into it and then points SSH_AUTH_SOCK
 * of the test process at it. start() goes through these steps in order, and a failure after launch
 * calls stop(), so no half-ready agent is left. The variable belongs to the whole process, so two
 * fixtures running at once would overwrite each other's value.
 */
#include "SshAgentFixture.h"

#include "RunProgram.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace obre::test {

namespace {
// Whether something listens on the socket: its file appears when the agent binds it, a
// moment before it listens, and a client in between is refused.
bool accepts(const QString &socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    // A path as long as sun_path is refused too, since the copied bytes need a zero behind them.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}
} // namespace

SshAgentFixture::SshAgentFixture() = default;

SshAgentFixture::~SshAgentFixture()
{
    stop();
}

std::expected<void, QString> SshAgentFixture::start(const QString &socketPath, const QString &keyPath)
{
    stop();
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral("ssh-agent"));
    // With -D the agent stays in the foreground, so terminate() and kill() in stop() reach the
    // agent itself.
    process->setArguments({QStringLiteral("-D"), QStringLiteral("-a"), socketPath});
    process->setStandardInputFile(QProcess::nullDevice());
    // Only stdout is discarded: stderr stays on a pipe because the error below quotes it.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start();
    if (!process->waitForStarted(10000))
        return std::unexpected(QStringLiteral("ssh-agent did not start: ") + process->errorString());
    m_process = std::move(process);
    // The deadline only catches a hang.
    const QDeadlineTimer deadline(30000);
    while (!accepts(socketPath)) {
        // waitForFinished(10) is both the pause between two connection attempts and the test for
        // an agent that exited early.
        if (m_process->waitForFinished(10) || deadline.hasExpired()) {
            const QString error = QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed();
            stop();
            return std::unexpected(QStringLiteral("ssh-agent did not listen on its socket: ") + error);
        }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SSH_AUTH_SOCK"), socketPath);
    // ssh-add finds the agent through its own copy of the environment, so the test process is
    // pointed at the agent only after the key is loaded.
    const ProgramResult added = runProgram(QStringLiteral("ssh-add"), {keyPath}, {{}, env});
    if (!added.ok()) {
        stop();
        return std::unexpected(QStringLiteral("ssh-add: ") + added.describe());
    }
    qputenv("SSH_AUTH_SOCK", socketPath.toLocal8Bit());
    return {};
}

void SshAgentFixture::stop()
{
    if (!m_process)
        return;
    // The variable is removed, not set back to an earlier value. The early return above keeps a
    // fixture that never started from touching it.
    qunsetenv("SSH_AUTH_SOCK");
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

} // namespace obre::test
