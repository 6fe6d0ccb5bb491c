#include "SshdLogin.h"
#include "TestExpected.h"
#include "TestRegistry.h"
#include "platform/PtyProcess.h"
#include "security/HostTrustManager.h"
#include "terminal/TerminalLaunch.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace obre;
using namespace obre::test;

namespace {

// Refuses every alert and counts them: a known host shows none.
struct CountingPresenter final : HostTrustPresenter {
    QStringList shown;
    QStringList answers;
    int present(const HostTrustAlert &alert) override
    {
        shown << alert.messageText;
        return int(alert.buttons.indexOf(answers.isEmpty() ? QStringLiteral("Cancel") : answers.takeFirst()));
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

// One known-hosts file for every way in: a key the terminal's ssh accepted (on a port other
// than 22, through the system's ssh_config) is trusted by the file browser's and tunnels'
// check and by strict probes, and a key pinned by that check is what the terminal finds.
class HostTrustAcrossPathsTest : public QObject {
    Q_OBJECT

    SshdLogin m_login;
    SshdFixture &m_sshd = m_login.sshd();
    CountingPresenter m_presenter;

    Session session() const { return m_login.session(); }

    // The terminal's own command line, with the app's known-hosts file, until its prompt.
    QByteArray runTerminal()
    {
        m_login.endTerminalMaster(session());
        const auto command = TerminalLaunch::sshCommand(session(), TerminalLaunch::newRemoteSessionId());
        if (!command)
            return {};
        PtyProcess terminal;
        QByteArray screen;
        connect(&terminal, &PtyProcess::dataReceived, this, [&screen](const QByteArray &data) { screen += data; });
        if (!terminal.start(command->program, command->arguments, command->environment, QSize(100, 24)))
            return {};
        // The callers check what the screen shows; a prompt that never came fails them there.
        (void)QTest::qWaitFor([&] { return screen.contains("]7;file://"); }, 60000);
        terminal.stop();
        m_login.endTerminalMaster(session());
        return screen;
    }

    // A probe's ssh: strict checking against the app's file only.
    int strictProbe()
    {
        return QProcess::execute(QStringLiteral("/usr/bin/ssh"),
                                 m_sshd.sshKeyArguments()
                                     + QStringList{"-o", "UserKnownHostsFile=" + HostTrustManager::knownHostsPath(),
                                                   "-o", "GlobalKnownHostsFile=/dev/null", "-o",
                                                   "StrictHostKeyChecking=yes", "-p", QString::number(m_sshd.port()),
                                                   "-l", m_sshd.userName(), "--", m_sshd.host(), "true"});
    }

    HostTrustDecision verify()
    {
        return QCoro::waitFor(HostTrustManager::verifyHostTrust(*HostName::parse(m_sshd.host()),
                                                                *PortNumber::of(m_sshd.port()), EnvironmentID::dev));
    }

private slots:
    void initTestCase()
    {
        const auto started = m_login.start();
        QVERIFY2(started, errorText(started));
        HostTrustManager::setPresenter(&m_presenter);
    }
    void init()
    {
        m_presenter = {};
        QVERIFY(writeAll(HostTrustManager::knownHostsPath(), {}));
    }
    void cleanupTestCase()
    {
        HostTrustManager::setPresenter(nullptr);
        m_login.stop();
    }

    void keyAcceptedByTheTerminalIsTrustedEverywhere()
    {
        QCOMPARE(strictProbe(), 255); // not yet known
        const QByteArray screen = runTerminal();
        QVERIFY2(screen.contains("Permanently added"), screen.constData());
        const QByteArray file = readAll(HostTrustManager::knownHostsPath());
        QVERIFY2(file.startsWith(QStringLiteral("[127.0.0.1]:%1 ").arg(m_sshd.port()).toLatin1()), file.constData());

        QVERIFY(HostTrustManager::isKnownHost(m_sshd.host(), m_sshd.port()));
        QCOMPARE(verify(), HostTrustDecision::alreadyTrusted); // files and tunnels ask this
        QVERIFY(m_presenter.shown.isEmpty());
        QCOMPARE(strictProbe(), 0);
    }

    // Names hashed by an earlier ssh (HashKnownHosts) are found as well, for their own port only.
    void hashedNamesAreFound()
    {
        QVERIFY(writeAll(HostTrustManager::knownHostsPath(), m_sshd.knownHostsLine().toLatin1() + '\n'));
        QCOMPARE(QProcess::execute("/usr/bin/ssh-keygen", {"-q", "-H", "-f", HostTrustManager::knownHostsPath()}), 0);
        QFile::remove(HostTrustManager::knownHostsPath() + ".old");
        const QByteArray file = readAll(HostTrustManager::knownHostsPath());
        QVERIFY2(file.startsWith("|1|"), file.constData());

        QVERIFY(HostTrustManager::isKnownHost(m_sshd.host(), m_sshd.port()));
        QVERIFY(!HostTrustManager::isKnownHost(m_sshd.host(), m_sshd.port() + 1));
        QVERIFY(!HostTrustManager::isKnownHost(m_sshd.host(), 22));
        QCOMPARE(verify(), HostTrustDecision::alreadyTrusted);
        QVERIFY(m_presenter.shown.isEmpty());
    }

    // A session's host name in capitals: the key pinned once (written in lower case, as ssh
    // writes it) is found again for any spelling, so the question is asked once.
    void hostNamesInCapitalsAreAskedOnce()
    {
        m_presenter.answers = {QStringLiteral("Trust and Connect")};
        const auto verifyAs = [&](const char *name) {
            return QCoro::waitFor(HostTrustManager::verifyHostTrust(*HostName::parse(QString::fromLatin1(name)),
                                                                    *PortNumber::of(m_sshd.port()), EnvironmentID::dev));
        };
        QCOMPARE(verifyAs("LOCALHOST"), HostTrustDecision::trustedAndPinned);
        QCOMPARE(m_presenter.shown.size(), 1);
        QVERIFY(HostTrustManager::isKnownHost(QStringLiteral("LOCALHOST"), m_sshd.port()));
        QVERIFY(HostTrustManager::isKnownHost(QStringLiteral("localhost"), m_sshd.port()));
        QCOMPARE(verifyAs("LOCALHOST"), HostTrustDecision::alreadyTrusted);
        QCOMPARE(verifyAs("LocalHost"), HostTrustDecision::alreadyTrusted);
        QCOMPARE(m_presenter.shown.size(), 1);
        QVERIFY(!HostTrustManager::isKnownHost(QStringLiteral("LOCALHOST"), m_sshd.port() + 1));
    }

    void keyPinnedByTheCheckIsWhatTheTerminalFinds()
    {
        m_presenter.answers = {QStringLiteral("Trust and Connect")};
        QCOMPARE(verify(), HostTrustDecision::trustedAndPinned);
        const QByteArray pinned = readAll(HostTrustManager::knownHostsPath());
        const QByteArray screen = runTerminal();
        QVERIFY2(screen.contains("]7;file://"), screen.constData());
        QVERIFY2(!screen.contains("Permanently added"), screen.constData());
        QCOMPARE(readAll(HostTrustManager::knownHostsPath()), pinned);
        QCOMPARE(strictProbe(), 0);
    }
};

OBRE_TEST(HostTrustAcrossPathsTest)
#include "HostTrustAcrossPathsTest.moc"
