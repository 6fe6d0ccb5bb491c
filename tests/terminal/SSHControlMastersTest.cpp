#include "SshdFixture.h"
#include "TestRegistry.h"
#include "terminal/SSHControlMasters.h"
#include "terminal/TerminalLaunch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

using namespace obre;

namespace {

constexpr int hangDeadlineMs = 120000;

// The pid `ssh -O check` reports for the master on the socket; 0 when none answers.
qint64 masterPid(const QString &socket, const test::SshdFixture &sshd)
{
    QProcess check;
    check.start(TerminalLaunch::sshProgram, {"-o", "ControlPath=" + socket, "-O", "check", "-p",
                                             QString::number(sshd.port()), "--", sshd.host()});
    check.waitForFinished(hangDeadlineMs);
    const auto match = QRegularExpression("pid=(\\d+)").match(QString::fromUtf8(check.readAllStandardError()));
    return check.exitCode() == 0 && match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// Running, and not just a zombie waiting for whoever reaps it.
bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName >= 0 && line.mid(afterName + 2, 1) != "Z";
}

bool waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > hangDeadlineMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}

} // namespace

// The masters the program's ssh commands leave behind (ControlPersist) end with the teardown
// that sign-out and quit run, against a real sshd on loopback.
class SSHControlMastersTest : public QObject {
    Q_OBJECT
private slots:
    void teardownEndsTheMastersTheProgramMade()
    {
        test::SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));

        Session session;
        session.host = sshd.host();
        session.port = sshd.port();
        session.username = sshd.userName();
        QStringList leading = sshd.sshBaseArguments();
        leading.removeLast(); // the command gives its own port
        leading.removeLast();
        leading += sshd.sshKeyArguments();
        leading += {"-o", "PubkeyAuthentication=yes"};
        const auto command = TerminalLaunch::sshCommand(session, TerminalLaunch::newRemoteSessionId(), {},
                                                        {.leadingOptions = leading, .knownHostsPath = {}});
        QVERIFY(command);
        const QString socket = TerminalLaunch::controlSocketPath(session);
        QVERIFY(SSHControlMasters::shared().sockets().contains(socket));

        // The terminal's ssh: it starts the master, which stays once the client is gone.
        QProcess client;
        client.setProcessEnvironment(command->environment);
        client.start(command->program, command->arguments);
        const auto stopClient = qScopeGuard([&] {
            client.kill();
            client.waitForFinished(hangDeadlineMs);
        });
        qint64 master = 0;
        QVERIFY(waitUntil([&] { return (master = masterPid(socket, sshd)) > 0; }));
        const auto stopMaster = qScopeGuard([&] {
            if (alive(master))
                ::kill(pid_t(master), SIGTERM);
        });
        client.kill();
        client.waitForFinished(hangDeadlineMs);
        QVERIFY(alive(master));
        QCOMPARE(masterPid(socket, sshd), master);

        SSHControlMasters::shared().endAll().waitForFinished();
        QVERIFY(waitUntil([&] { return !alive(master); }));
        QVERIFY(!QFileInfo::exists(socket));
        QVERIFY(SSHControlMasters::shared().sockets().isEmpty());

        // Nothing is left to end: a second teardown has no work.
        SSHControlMasters::shared().endAll().waitForFinished();
    }
};

OBRE_TEST(SSHControlMastersTest)
#include "SSHControlMastersTest.moc"
