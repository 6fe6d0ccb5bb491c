#include "ConsoleLines.h"
#include "TestRegistry.h"
#include "security/AskpassSetup.h"
#include "security/HostTrustManager.h"

#include "SshdFixture.h"
#include "TestExpected.h"
#include "console/AppLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace obre;

// Answers each alert by a button title and keeps what it was shown.
struct SshdScriptedPresenter final : HostTrustPresenter {
    QStringList answers;
    QList<HostTrustAlert> shown;

    int present(const HostTrustAlert &alert) override
    {
        shown << alert;
        return int(alert.buttons.indexOf(answers.isEmpty() ? QString() : answers.takeFirst()));
    }
};

namespace {

struct SshRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A real ssh to the fixture with our own known-hosts file and strict checking.
SshRun sshWithAppKnownHosts(const test::SshdFixture &sshd, const QStringList &auth, const QString &user,
                            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess ssh;
    ssh.setProcessEnvironment(environment);
    ssh.setStandardInputFile(QProcess::nullDevice());
    QStringList arguments{"-F", "/dev/null", "-o", "UserKnownHostsFile=" + HostTrustManager::knownHostsPath(),
                          "-o", "GlobalKnownHostsFile=/dev/null", "-o", "StrictHostKeyChecking=yes",
                          "-o", "ConnectTimeout=10", "-p", QString::number(sshd.port()), "-l", user};
    arguments << auth << "--" << sshd.host() << "echo" << "ok";
    ssh.start("/usr/bin/ssh", arguments);
    if (!ssh.waitForFinished(120000)) { // only catches a hang
        ssh.kill();
        ssh.waitForFinished();
    }
    return {ssh.exitStatus() == QProcess::NormalExit ? ssh.exitCode() : -1, ssh.readAllStandardOutput(),
            ssh.readAllStandardError()};
}

QStringList keyAuth(const test::SshdFixture &sshd)
{
    return {"-i", sshd.clientKeyPath(), "-o", "IdentitiesOnly=yes", "-o", "BatchMode=yes"};
}

// The trust question for the server's loopback address and port.
QCoro::Task<HostTrustDecision> trust(const test::SshdFixture &sshd, EnvironmentID environment)
{
    return HostTrustManager::verifyHostTrust(*HostName::parse(sshd.host()), *PortNumber::of(sshd.port()), environment);
}

QStringList passwordAuth()
{
    return {"-o", "PubkeyAuthentication=no", "-o", "PreferredAuthentications=password,keyboard-interactive",
            "-o", "IdentitiesOnly=yes", "-o", "IdentityFile=/dev/null"};
}

} // namespace

class HostTrustSshdTest : public QObject {
    Q_OBJECT
    SshdScriptedPresenter m_presenter;

private slots:
    void init()
    {
        m_presenter = {};
        HostTrustManager::setPresenter(&m_presenter);
    }
    void cleanup() { HostTrustManager::setPresenter(nullptr); }

    void scanPinAndRefuseAChangedKey()
    {
        test::SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, test::errorText(started));
        const QString label = "127.0.0.1:" + QString::number(sshd.port());

        // Before any pin, strict ssh against our file refuses the host.
        QCOMPARE(sshWithAppKnownHosts(sshd, keyAuth(sshd), sshd.userName()).exitCode, 255);

        m_presenter.answers = {"Pin Key — PROD"};
        const auto decision = QCoro::waitFor(trust(sshd, EnvironmentID::prod));
        QCOMPARE(decision, HostTrustDecision::trustedAndPinned);
        QCOMPARE(m_presenter.shown.size(), 1);
        const HostTrustAlert &alert = m_presenter.shown[0];
        QCOMPARE(alert.messageText, label + " is not trusted");
        QVERIFY(alert.showsFingerprintCard);
        QVERIFY(!alert.fingerprints.isEmpty());
        QCOMPARE(alert.fingerprints.first().algorithm, QString("ED25519"));
        QCOMPARE(alert.fingerprints.first().hash, sshd.hostKeyFingerprint());

        QFile file(HostTrustManager::knownHostsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString pinned = QString::fromUtf8(file.readAll());
        QVERIFY2(pinned.contains("[127.0.0.1]:" + QString::number(sshd.port()) + " " + sshd.hostPublicKey()),
                 qPrintable(pinned));
        QVERIFY(test::consoleTexts().contains("Host trust [PROD]: FIRST TRUST — '" + label
                                         + "' fingerprint accepted and pinned (ED25519: " + sshd.hostKeyFingerprint()
                                         + ")."));

        QVERIFY(test::consoleTexts().contains("Host trust [PROD]: '" + label + "' unknown — running ssh-keyscan."));

        QCOMPARE(sshWithAppKnownHosts(sshd, keyAuth(sshd), sshd.userName()).out, QByteArray("ok\n"));
        QCOMPARE(QCoro::waitFor(trust(sshd, EnvironmentID::prod)), HostTrustDecision::alreadyTrusted);
        QCOMPARE(m_presenter.shown.size(), 1);
        QCOMPARE(test::consoleTexts().last(), "Host trust [PROD]: '" + label + "' found in known_hosts — proceeding.");

        // A new host key: the pin stays, and ssh with strict checking refuses the host.
        const auto replaced = sshd.replaceHostKey();
        QVERIFY2(replaced, test::errorText(replaced));
        const SshRun changed = sshWithAppKnownHosts(sshd, keyAuth(sshd), sshd.userName());
        QCOMPARE(changed.exitCode, 255);
        QVERIFY2(changed.err.contains("REMOTE HOST IDENTIFICATION HAS CHANGED"), changed.err.constData());
        QVERIFY(changed.out.isEmpty());
        QCOMPARE(QCoro::waitFor(trust(sshd, EnvironmentID::prod)), HostTrustDecision::alreadyTrusted);
    }

    void cancelPinsNothing()
    {
        test::SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, test::errorText(started));
        QFile file(HostTrustManager::knownHostsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        m_presenter.answers = {"Cancel"};
        QCOMPARE(QCoro::waitFor(trust(sshd, EnvironmentID::staging)), HostTrustDecision::rejected);
        QCOMPARE(m_presenter.shown.first().buttons, (QStringList{"Pin Key — STAGING", "Cancel"}));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // An accepted key that can't be written: the operator is told where, the connection is
    // refused, and the file in the way is left as it was.
    void aKeyThatCannotBeSavedRefusesTheConnection()
    {
        test::SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, test::errorText(started));
        const QString label = "127.0.0.1:" + QString::number(sshd.port());
        const QString path = HostTrustManager::knownHostsPath();
        const QString kept = path + ".kept";
        QVERIFY(QFile::rename(path, kept));
        QVERIFY(QDir().mkdir(path)); // in the file's place, and not to be opened for writing

        m_presenter.answers = {"Trust and Connect", "OK"};
        const HostTrustDecision decision = QCoro::waitFor(trust(sshd, EnvironmentID::dev));
        const bool stillAFolder = QFileInfo(path).isDir() && QDir(path).isEmpty();
        QVERIFY(QDir().rmdir(path));
        QVERIFY(QFile::rename(kept, path));

        QCOMPARE(decision, HostTrustDecision::rejected);
        QVERIFY(stillAFolder);
        QCOMPARE(m_presenter.shown.size(), 2);
        const HostTrustAlert &failed = m_presenter.shown[1];
        QCOMPARE(failed.messageText, QString("Failed to Save Host Key"));
        QCOMPARE(failed.style, HostTrustAlert::Style::critical);
        QCOMPARE(failed.buttons, QStringList{"OK"});
        QCOMPARE(failed.informativeText,
                 "The fingerprint was accepted, but OBRE could not write the key to the trusted hosts file.\n\n"
                 "Connection aborted. Check that OBRE has write access to:\n" + path);
        QVERIFY(!failed.showsFingerprintCard);
        QCOMPARE(test::consoleTexts().last(),
                 "Host trust [DEV]: known_hosts write FAILED for '" + label + "' — connection aborted.");
    }

    void passwordLoginThroughTheAskpassChannel()
    {
        test::SshdFixture::Options options;
        options.passwordUser = true;
        test::SshdFixture sshd(options);
        if (!sshd.hasPasswordUser())
            QSKIP(qPrintable("no password user: " + sshd.passwordUserUnavailableReason()));
        const auto started = sshd.start();
        QVERIFY2(started, test::errorText(started));
        m_presenter.answers = {"Trust and Connect"};
        QCOMPARE(QCoro::waitFor(trust(sshd, EnvironmentID::dev)), HostTrustDecision::trustedAndPinned);

        const AskpassSetup setup = AskpassSetup::make(sshd.password(), "sshd-test");
        const SshRun run = sshWithAppKnownHosts(sshd, passwordAuth(), sshd.passwordUser(), setup.processEnvironment());
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out, QByteArray("ok\n"));
        QCOMPARE(setup.delivery(), AskpassDelivery::delivered);
        setup.cleanup("sshd-test");
        QVERIFY(!QFileInfo::exists(*setup.tempDirURL));
        for (const QString &line : test::consoleTexts())
            QVERIFY(!line.contains(sshd.password()));

        // A wrong password is handed over once; ssh's next ask fails at once instead of hanging.
        const AskpassSetup wrong = AskpassSetup::make("not-" + sshd.password(), "sshd-test");
        const SshRun refused = sshWithAppKnownHosts(sshd, passwordAuth(), sshd.passwordUser(), wrong.processEnvironment());
        QCOMPARE(refused.exitCode, 255);
        QVERIFY(refused.out.isEmpty());
        wrong.cleanup("sshd-test");
    }
};

OBRE_TEST(HostTrustSshdTest)
#include "HostTrustSshdTest.moc"
