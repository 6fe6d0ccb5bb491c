#include "SshAgentFixture.h"

#include "RunProgram.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <sys/prctl.h>

#include <csignal>

namespace obre::test {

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
    process->setArguments({QStringLiteral("-D"), QStringLiteral("-a"), socketPath});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start();
    if (!process->waitForStarted(10000))
        return std::unexpected(QStringLiteral("ssh-agent did not start: ") + process->errorString());
    m_process = std::move(process);
    // The agent makes its socket once it is ready; the deadline only catches a hang.
    const QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(socketPath)) {
        if (m_process->waitForFinished(10) || deadline.hasExpired()) {
            const QString error = QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed();
            stop();
            return std::unexpected(QStringLiteral("ssh-agent made no socket: ") + error);
        }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SSH_AUTH_SOCK"), socketPath);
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
    qunsetenv("SSH_AUTH_SOCK");
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

} // namespace obre::test
