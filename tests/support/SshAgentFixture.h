#pragma once

#include <QString>

#include <expected>
#include <memory>

class QProcess;

namespace obre::test {

// A private ssh-agent holding one key (the sshd fixture's client key), as an operator's key
// reaches ssh; SSH_AUTH_SOCK of this process points at it until stop(). The agent also dies
// with the test process.
//
//     SshAgentFixture agent;
//     auto started = agent.start(folder + "/agent.sock", sshd.clientKeyPath());
//     QVERIFY2(started, errorText(started));
class SshAgentFixture {
public:
    SshAgentFixture();
    ~SshAgentFixture();
    SshAgentFixture(const SshAgentFixture &) = delete;
    SshAgentFixture &operator=(const SshAgentFixture &) = delete;

    std::expected<void, QString> start(const QString &socketPath, const QString &keyPath);
    void stop();

private:
    std::unique_ptr<QProcess> m_process;
};

} // namespace obre::test
