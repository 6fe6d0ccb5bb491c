#pragma once

#include "SshAgentFixture.h"
#include "SshdFixture.h"

#include "model/Session.h"
#include "terminal/TerminalLaunch.h"

#include <QProcess>
#include <QTemporaryDir>

#include <expected>

namespace obre::test {

// The sshd fixture as the SSH tests log in to it: the current user's client key in a private
// agent (as an operator's key reaches ssh), the fixture's known-hosts file and saved sessions
// on it. Header-only: it needs the model and terminal libraries, which not every test links.
//
//     SshdLogin m_login;
//     void initTestCase() { const auto started = m_login.start(); QVERIFY2(started, errorText(started)); }
//     void cleanupTestCase() { m_login.stop(); }
class SshdLogin {
public:
    SshdLogin()
        : SshdLogin(SshdFixture::Options{})
    {
    }
    explicit SshdLogin(SshdFixture::Options options)
        : m_sshd(std::move(options))
    {
    }

    // sshd, then the agent holding its client key.
    std::expected<void, QString> start()
    {
        if (auto started = m_sshd.start(); !started)
            return started;
        return m_agent.start(m_folder.filePath(QStringLiteral("agent.sock")), m_sshd.clientKeyPath());
    }
    void stop()
    {
        m_agent.stop();
        m_sshd.stop();
    }

    SshdFixture &sshd() { return m_sshd; }
    const SshdFixture &sshd() const { return m_sshd; }
    QString knownHostsPath() const { return m_sshd.knownHostsPath(); }
    // A private folder of the test's own (the agent's socket is in it).
    QString folder() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // A saved SSH session on the fixture; the current user when no user is named.
    Session session(const QString &name = QStringLiteral("fixture"), const QString &user = {}) const
    {
        Session s;
        s.name = name;
        s.host = m_sshd.host();
        s.port = m_sshd.port();
        s.username = user.isEmpty() ? m_sshd.userName() : user;
        s.type = SessionType::ssh;
        return s;
    }

    // Ends the master connection a terminal of the session left behind, if any.
    void endTerminalMaster(const Session &session) const
    {
        QProcess::execute(QStringLiteral("/usr/bin/ssh"),
                          {QStringLiteral("-o"), QStringLiteral("ControlPath=") + TerminalLaunch::controlSocketPath(session),
                           QStringLiteral("-O"), QStringLiteral("exit"), QStringLiteral("-p"),
                           QString::number(m_sshd.port()), m_sshd.host()});
    }

private:
    SshdFixture m_sshd;
    SshAgentFixture m_agent;
    QTemporaryDir m_folder;
};

} // namespace obre::test
