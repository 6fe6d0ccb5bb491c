#include "SshdFixture.h"
#include "TestRegistry.h"
#include "platform/AppPaths.h"
#include "terminal/LeftoverControlMasters.h"
#include "terminal/SSHControlMasters.h"
#include "terminal/TerminalLaunch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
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

// A port nothing listens on yet.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Whether something on 127.0.0.1:port answers with an SSH banner (a forward to the sshd).
bool forwardServes(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(hangDeadlineMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(hangDeadlineMs))
            return false;
    return socket.readLine().startsWith("SSH-");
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
    // Which processes the start-up sweep takes for a connection of the program's: only ssh
    // on a socket named like ours directly inside the program's socket folder.
    void leftoverRecognition_data()
    {
        QTest::addColumn<QStringList>("commandLine");
        QTest::addColumn<QString>("socket");
        const QString ours = "/run/u/obre/obre-ssh-web-22-root-0123456789ab";
        QTest::newRow("master in the background") << QStringList{"ssh: " + ours + " [mux]"} << ours;
        QTest::newRow("master in the foreground")
            << QStringList{"/usr/bin/ssh", "-o", "ControlMaster=auto", "-o", "ControlPath=" + ours, "--", "h", "x"}
            << ours;
        QTest::newRow("given by -S") << QStringList{"ssh", "-S", ours, "-N", "h"} << ours;
        QTest::newRow("files master") << QStringList{"ssh: /run/u/obre/obre-cm-0-db-1 [mux]"}
                                      << "/run/u/obre/obre-cm-0-db-1";
        QTest::newRow("another folder")
            << QStringList{"ssh: /home/u/.ssh/cm/obre-ssh-web [mux]"} << QString();
        QTest::newRow("a subfolder of ours") << QStringList{"ssh: /run/u/obre/x/obre-ssh-web [mux]"} << QString();
        QTest::newRow("the user's own socket in our folder")
            << QStringList{"ssh: /run/u/obre/web.sock [mux]"} << QString();
        QTest::newRow("not ssh") << QStringList{"/usr/bin/rsync", "-o", "ControlPath=" + ours} << QString();
        QTest::newRow("path only in the remote command")
            << QStringList{"ssh", "--", "h", "ControlPath=" + ours} << QString();
        QTest::newRow("relative path") << QStringList{"ssh", "-S", "obre-ssh-web"} << QString();
    }
    void leftoverRecognition()
    {
        QFETCH(QStringList, commandLine);
        QFETCH(QString, socket);
        QCOMPARE(controlSocketOf(commandLine, "/run/u/obre"), socket);
    }

    // A run killed with its terminals open leaves their masters, and a tunnel's forward on one
    // of them, serving. The next start's sweep ends those of the program's folder that no
    // terminal of its own uses, forward and socket with them.
    void sweepEndsTheMastersAnEarlierRunLeft()
    {
        test::SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        QStringList leading = sshd.sshBaseArguments();
        leading.removeLast(); // the command gives its own port
        leading.removeLast();
        leading += sshd.sshKeyArguments();
        leading += {"-o", "PubkeyAuthentication=yes"};
        // "localhost" is a host the fixture's known hosts do not name.
        leading.prepend("StrictHostKeyChecking=no");
        leading.prepend("-o");

        // Two hosts' terminals (the same server under two names), each leaving a master.
        struct Master {
            Session session;
            QString socket;
            qint64 pid = 0;
        };
        QList<Master> masters;
        std::vector<std::unique_ptr<QProcess>> clients;
        const auto stop = qScopeGuard([&] {
            for (auto &client : clients) {
                client->kill();
                client->waitForFinished(hangDeadlineMs);
            }
            for (const Master &m : std::as_const(masters))
                if (alive(m.pid))
                    ::kill(pid_t(m.pid), SIGKILL);
            SSHControlMasters::shared().endAll().waitForFinished();
        });
        for (const QString &host : {sshd.host(), QStringLiteral("localhost")}) {
            Master m;
            m.session.host = host;
            m.session.port = sshd.port();
            m.session.username = sshd.userName();
            const auto command = TerminalLaunch::sshCommand(m.session, TerminalLaunch::newRemoteSessionId(), {},
                                                            {.leadingOptions = leading, .knownHostsPath = {}});
            QVERIFY(command);
            m.socket = TerminalLaunch::controlSocketPath(m.session);
            auto client = std::make_unique<QProcess>();
            client->setProcessEnvironment(command->environment);
            client->start(command->program, command->arguments);
            clients.push_back(std::move(client));
            test::SshdFixture *fixture = &sshd;
            QProcess *started = clients.back().get();
            QVERIFY2(waitUntil([&] { return (m.pid = masterPid(m.socket, *fixture)) > 0; }),
                     started->readAllStandardError().constData());
            masters << m;
        }
        // A tunnel's forward asked of the first master.
        const quint16 port = freePort();
        QCOMPARE(QProcess::execute(TerminalLaunch::sshProgram,
                                   {"-o", "ControlPath=" + masters[0].socket, "-O", "forward", "-L",
                                    QStringLiteral("%1:127.0.0.1:%2").arg(port).arg(sshd.port()), "-p",
                                    QString::number(sshd.port()), "--", sshd.host()}),
                 0);
        QVERIFY(forwardServes(port));

        // The program dies without a word; its terminals' clients with it.
        for (auto &client : clients) {
            ::kill(pid_t(client->processId()), SIGKILL);
            client->waitForFinished(hangDeadlineMs);
        }
        for (const Master &m : std::as_const(masters))
            QVERIFY(alive(m.pid));
        QVERIFY(forwardServes(port));

        // A socket this run's own terminal uses is left alone.
        auto ended = endLeftoverControlMasters(AppPaths::runtimeDirectory(), {masters[0].socket});
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0].pid, masters[1].pid);
        QCOMPARE(ended[0].socket, masters[1].socket);
        QVERIFY(!alive(masters[1].pid));
        QVERIFY(!QFileInfo::exists(masters[1].socket));
        QVERIFY(alive(masters[0].pid));
        QVERIFY(forwardServes(port));

        ended = endLeftoverControlMasters(AppPaths::runtimeDirectory());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0].pid, masters[0].pid);
        QVERIFY(!alive(masters[0].pid));
        QVERIFY(!QFileInfo::exists(masters[0].socket));
        QVERIFY(!forwardServes(port));
        QVERIFY(endLeftoverControlMasters(AppPaths::runtimeDirectory()).isEmpty());
    }
};

OBRE_TEST(SSHControlMastersTest)
#include "SSHControlMastersTest.moc"
