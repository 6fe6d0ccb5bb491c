#pragma once

#include "RunProgram.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>

namespace obre::test {

// A real /usr/sbin/sshd on 127.0.0.1 and a free port, with its own folder (under the test
// home root) holding the host key, sshd_config, pid file, log and authorized keys. The
// current user logs in with the fixture's client key. When the suite runs as root and a
// password user is asked for, a throwaway account with a random password is made for
// password and askpass logins and removed again (userdel -r) with the fixture.
//
//     SshdFixture sshd;
//     auto started = sshd.start();
//     QVERIFY2(started, errorText(started));
//     QCOMPARE(sshd.runSsh({"echo", "hi"}).standardOutput, "hi\n");
//
// sshd and every process under it are stopped by pid in stop() and in the destructor; sshd
// also dies with the test process (parent-death signal).
class SshdFixture {
public:
    struct Options {
        bool passwordUser = false; // make the throwaway account (root only)
        // sshd_config lines of the test's own. sshd keeps the first value of a keyword, so
        // these come before the fixture's; a "Match" block goes at the end.
        QStringList extraConfig;
        // The throwaway account logs in by password only: sshd refuses it every key. The
        // current user logs in by key only (sshd never takes root's password).
        bool passwordUserRefusesKeys = false;
    };

    SshdFixture()
        : SshdFixture(Options{})
    {
    }
    explicit SshdFixture(Options options);
    ~SshdFixture();
    SshdFixture(const SshdFixture &) = delete;
    SshdFixture &operator=(const SshdFixture &) = delete;

    // Makes the keys and config on first use, then starts sshd and waits until it listens.
    // A restart keeps the port.
    std::expected<void, QString> start();
    void stop();
    std::expected<void, QString> restart();
    bool isRunning() const;
    qint64 pid() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString directory() const { return m_dir; }
    QString configPath() const { return m_dir + "/sshd_config"; }
    QString logPath() const;
    QByteArray log() const;
    // Config lines for the next start (see Options::extraConfig).
    void setExtraConfig(const QStringList &lines) { m_options.extraConfig = lines; }

    QString hostKeyPath() const;        // private key; its ".pub" beside it
    QString hostPublicKey() const;      // "ssh-ed25519 AAAA…" (no comment)
    QString hostKeyFingerprint() const; // "SHA256:…"
    QString knownHostsLine() const;     // "[127.0.0.1]:<port> ssh-ed25519 AAAA…"
    QString knownHostsPath() const;     // a file holding knownHostsLine(), kept current
    // A new host key; a running sshd is restarted to serve it (same port). The fixture's
    // known-hosts file follows; copies a test made earlier do not.
    std::expected<void, QString> replaceHostKey();

    QString clientKeyPath() const; // private key of the current user's key login
    QString clientPublicKey() const;
    QString userName() const; // the user running the tests

    // The throwaway account; empty when there is none (see passwordUserUnavailableReason()).
    bool hasPasswordUser() const { return !m_passwordUser.isEmpty(); }
    QString passwordUser() const { return m_passwordUser; }
    QString password() const { return m_password; }
    QString passwordUserUnavailableReason() const { return m_passwordUserReason; }

    // ssh options for this server: -F /dev/null, the fixture's known hosts only, strict host
    // key checking, no agent, a connect timeout and the port. Key login adds -i and BatchMode.
    QStringList sshBaseArguments() const;
    QStringList sshKeyArguments() const;

    // A real `ssh` to this server as the current user with the client key; the command runs
    // on the server side (joined by ssh with spaces). `extraOptions` go first: ssh keeps the
    // first value of an option, so they override the fixture's.
    ProgramResult runSsh(const QStringList &remoteCommand, const QStringList &extraOptions = {}) const;
    // A real `ssh` as the password user, the password coming from an askpass program
    // (SSH_ASKPASS_REQUIRE=force); the password never appears on a command line or in a file.
    ProgramResult runSshWithPassword(const QStringList &remoteCommand, const QString &password) const;
    // The askpass program used above: prints $OBRE_TEST_ASKPASS_SECRET.
    QString askpassProgramPath() const;

private:
    std::expected<void, QString> prepare();
    std::expected<void, QString> makeHostKey();
    std::expected<void, QString> writeConfig();
    void writeKnownHosts();
    std::expected<void, QString> launch();
    void createPasswordUser();
    void removePasswordUser();

    Options m_options;
    QString m_dir;
    quint16 m_port = 0;
    bool m_prepared = false;
    std::unique_ptr<QProcess> m_process;
    QString m_passwordUser;
    QString m_password;
    QString m_passwordUserReason;
};

} // namespace obre::test
