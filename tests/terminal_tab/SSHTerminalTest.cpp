#include "AppTerminalServices.h"
#include "RunProgram.h"
#include "SshdFixture.h"
#include "TestRegistry.h"
#include "terminal/TerminalLaunch.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalLauncher.h"
#include "terminal/ui/TerminalTabView.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace obre;

namespace {

QString sshScreenText(const TerminalView &view)
{
    const TerminalScreen &s = view.engine().screen();
    return s.text({{s.firstLineId(), 0}, {s.lastLineId(), s.columns() - 1}});
}

// Polls an expensive condition by the clock (each remote check takes a while, which the
// QTRY macros would multiply by their step count).
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}

// Established TCP connections to the port, counted from the client side.
int connectionsTo(quint16 port)
{
    QProcess ss;
    ss.start("/usr/bin/ss", {"-Htn", "state", "established", QString("( dport = :%1 )").arg(port)});
    ss.waitForFinished(60000); // a deadline for hangs only: ss is slow on a loaded machine
    const QString out = QString::fromUtf8(ss.readAllStandardOutput()).trimmed();
    return out.isEmpty() ? 0 : int(out.split('\n').size());
}

} // namespace

// SSH tabs against a real sshd on loopback: the rc file arms the remote session folder, and a
// second tab to the same host, port and user rides the first one's control master.
class SSHTerminalTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::SshdFixture> m_sshd;
    Session m_session;

    // A command over the tabs' own master connection: no second login, no new TCP connection.
    QString overMaster(const QString &command) const
    {
        QProcess ssh;
        ssh.start("/usr/bin/ssh",
                  {"-o", "ControlPath=" + TerminalLaunch::controlSocketPath(m_session), "-o", "ControlMaster=no", "-o",
                   "BatchMode=yes", "-p", QString::number(m_sshd->port()), "--", m_sshd->host(), command});
        if (!ssh.waitForFinished(60000)) {
            ssh.kill();
            ssh.waitForFinished();
            return {};
        }
        return ssh.exitCode() == 0 ? QString::fromUtf8(ssh.readAllStandardOutput()).trimmed() : QString();
    }
    bool remoteFileExists(const QString &path) const
    {
        return overMaster("test -e " + path + " && echo yes || echo no") == "yes";
    }

private slots:
    void initTestCase()
    {
        m_sshd = std::make_unique<test::SshdFixture>();
        const auto started = m_sshd->start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        m_session.id = QUuid::createUuid();
        m_session.name = "fixture";
        m_session.host = m_sshd->host();
        m_session.port = m_sshd->port();
        m_session.username = m_sshd->userName();
        m_session.type = SessionType::ssh;

        // The fixture's key and known hosts come first, so they win over the tab's options.
        QStringList leading = m_sshd->sshBaseArguments();
        leading.removeLast(); // "-p" and the port: the tab gives its own
        leading.removeLast();
        leading += m_sshd->sshKeyArguments();
        leading += {"-o", "PubkeyAuthentication=yes"};
        test::terminalLaunch().ssh = {.leadingOptions = leading, .knownHostsPath = {}};
    }

    void cleanupTestCase()
    {
        // The control master outlives its tabs by design; the test ends it.
        QProcess::execute("/usr/bin/ssh",
                          {"-o", "ControlPath=" + TerminalLaunch::controlSocketPath(m_session), "-O", "exit", "-p",
                           QString::number(m_sshd->port()), m_sshd->host()});
        test::terminalLaunch().ssh = {};
        m_sshd.reset();
    }

    void tabsLogInArmTheBridgeAndShareOneMaster()
    {
        TerminalTabView::Sender firstSender;
        auto first = std::make_unique<TerminalTabView>(m_session, test::appTerminalServices(),
                                                       TerminalTabView::Inputs{.isActive = true},
                                                       [&](TerminalTabView::Sender s) { firstSender = std::move(s); });
        first->resize(900, 400);
        first->show();
        PasswordAwareTerminalView *view = first->terminalView();
        QVERIFY(sshScreenText(*view).contains("Verifying reachability of " + m_session.host));
        QTRY_VERIFY_WITH_TIMEOUT(view->isProcessRunning(), 60000);
        QVERIFY(view->terminalSession()->remoteSessionId());
        const QString folder = "$HOME/.obre/sessions/" + *view->terminalSession()->remoteSessionId();
        QVERIFY(waitUntil([&] { return remoteFileExists(folder + "/ready"); }, 60000));
        QVERIFY(remoteFileExists(folder + "/pid"));
        const QString pid = overMaster("cat " + folder + "/pid");
        QVERIFY(QRegularExpression("^[0-9]+$").match(pid).hasMatch());

        // The interactive bash is the operator's shell: typed text runs there.
        firstSender("echo sid=$_OBRE_SID pid=$$\r");
        QTRY_VERIFY_WITH_TIMEOUT(
            sshScreenText(*view).contains("sid=" + *view->terminalSession()->remoteSessionId() + " pid=" + pid), 60000);

        // The master is up on the shared socket.
        const QString socket = TerminalLaunch::controlSocketPath(m_session);
        QCOMPARE(QProcess::execute("/usr/bin/ssh",
                                   {"-o", "ControlPath=" + socket, "-O", "check", "-p", QString::number(m_sshd->port()),
                                    m_sshd->host()}),
                 0);
        QCOMPARE(connectionsTo(m_sshd->port()), 1);

        // A second tab to the same host, port and user: its own session folder, no new connection.
        auto second = std::make_unique<TerminalTabView>(m_session, test::appTerminalServices(),
                                                        TerminalTabView::Inputs{.isActive = false},
                                                        [](TerminalTabView::Sender) {});
        second->resize(900, 400);
        second->show();
        PasswordAwareTerminalView *secondView = second->terminalView();
        QTRY_VERIFY_WITH_TIMEOUT(secondView->isProcessRunning(), 60000);
        QVERIFY(secondView->terminalSession()->remoteSessionId()
                && *secondView->terminalSession()->remoteSessionId() != *view->terminalSession()->remoteSessionId());
        const QString secondFolder = "$HOME/.obre/sessions/" + *secondView->terminalSession()->remoteSessionId();
        QVERIFY(waitUntil([&] { return remoteFileExists(secondFolder + "/ready"); }, 60000));
        QCOMPARE(connectionsTo(m_sshd->port()), 1);

        // Closing the first tab (whose ssh started the master) leaves the second working.
        first.reset();
        QVERIFY(remoteFileExists(secondFolder + "/ready"));
        QCOMPARE(connectionsTo(m_sshd->port()), 1);
        second.reset();
    }

    void refusedDestinationStartsNothing()
    {
        Session bad = m_session;
        bad.id = QUuid::createUuid();
        bad.host = "-oProxyCommand=touch /tmp/obre-pwned";
        PasswordAwareTerminalView view; // straight to the launch, past the gates
        startShellProcess(bad, *view.terminalSession(), test::terminalLaunch());
        QVERIFY(!view.isProcessRunning());
        QCOMPARE(view.terminalSession()->launch(), TerminalSession::Launch::failed);
        QVERIFY(sshScreenText(view).contains("host"));
    }
};

OBRE_TEST(SSHTerminalTest)
#include "SSHTerminalTest.moc"
