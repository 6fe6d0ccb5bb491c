/*
 * Checks how a probe of a session's ssh port turns into a verdict, from parsing the saved host and
 * port to the coordinator's failure count. Some tests call the verifier directly through probe(),
 * others register it with a ReachabilityCoordinator, which decides when to probe and keeps the
 * state. Most connections go to loopback, against a real sshd, a plain QTcpServer or a port nobody
 * listens on. Results arrive through the event loop, so the tests wait for them while letting
 * events run.
 */
#include "FreePort.h"
#include "ReachabilityTestSupport.h"
#include "SshdFixture.h"
#include "TestExpected.h"
#include "TestRegistry.h"

#include "model/Session.h"
#include "terminal/SSHReachabilityVerifier.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

using namespace obre;
using namespace obre::test;

class SSHReachabilityTest : public QObject {
    Q_OBJECT

    static QString outcomeText(const ProbeOutcome &outcome)
    {
        return outcome ? QStringLiteral("reached") : outcome.error().reasonText();
    }

    // Runs one probe to its end; a stop request goes out right after the start when asked.
    static QString probe(ReachabilityVerifier &verifier, bool stopAtOnce = false)
    {
        std::stop_source stop;
        std::optional<ProbeOutcome> outcome;
        // The flag stays true until verify() has returned; the callback copies it, which shows
        // whether the answer came during the call or later.
        bool inside = true;
        bool calledInside = false;
        verifier.verify(stop.get_token(), [&](ProbeOutcome result) {
            outcome = result;
            calledInside = inside;
        });
        inside = false;
        if (stopAtOnce)
            stop.request_stop();
        // No events run between the start and the stop request, so an outcome delivered by the
        // event loop cannot get ahead of the stop.
        if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 15000))
            return QStringLiteral("no outcome");
        // An answer from within verify() is reported in place of its outcome. No row expects that
        // text, so a synchronous answer fails the test even when the outcome itself is right.
        return calledInside ? QStringLiteral("answered inside verify()") : outcomeText(*outcome);
    }

    static ReachabilityCoordinator::Environment realEnvironment()
    {
        // Only the console note is replaced, by one that does nothing; the other members keep
        // their defaults.
        ReachabilityCoordinator::Environment environment;
        environment.consoleNote = [](const QString &) {};
        return environment;
    }

private slots:
    void verdictFollowsTheServerStoppingAndStarting()
    {
        SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, errorText(started));

        QStringList lines;
        const TaggedLineCapture reach(u"Reach", lines);
        ReachabilityCoordinator coordinator(realEnvironment());
        Session session;
        session.host = " " + sshd.host() + "\n"; // probed trimmed
        session.port = sshd.port();
        QObject tab;
        coordinator.registerVerifier(SSHReachabilityVerifier::forSession(session), &tab);

        // Asks for a fresh verdict and waits for it. The verdict holds an optional reason: none
        // means reachable, otherwise the text says why the host was not reached.
        const auto verdictNow = [&] {
            auto verdict = capture(coordinator.verdict(session.id, 4));
            if (!QTest::qWaitFor([&verdict] { return verdict->has_value(); }, 10000))
                return QStringLiteral("no verdict");
            return verdict->value().value_or(QStringLiteral("reachable"));
        };

        QCOMPARE(verdictNow(), QStringLiteral("reachable"));
        sshd.stop();
        QCOMPARE(verdictNow(), QStringLiteral("Connection refused"));
        // The earlier success left no failures behind, so this one refused probe brings the count
        // to exactly 1.
        QCOMPARE(coordinator.state(session.id)->consecutiveFailures, 1);
        // The verifier was made with the port read before the stop, so the fixture has to come
        // back on that same port for the next verdict to be reachable.
        const auto restarted = sshd.start();
        QVERIFY2(restarted, errorText(restarted));
        QCOMPARE(verdictNow(), QStringLiteral("reachable"));
        QCOMPARE(coordinator.visualState(session.id), ClusterConnectionVisualState::healthy);
        QVERIFY(!lines.filter("→ reachable elapsed=").isEmpty());
    }

    // Sessions go in as saved; the verifier parses each once.
    void verifierOutcomes_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<bool>("stopAtOnce");
        QTest::addColumn<QString>("expected");

        // Picked once and shared by two rows: left alone the probe is refused, stopped at once it
        // must report the cancellation instead.
        const qint64 closedPort = freeLoopbackPort();
        QTest::newRow("closed port") << "127.0.0.1" << closedPort << false << "Connection refused";
        QTest::newRow("unresolvable name")
            << "no-such-host.invalid" << qint64(22) << false << "DNS lookup failed (no-such-host.invalid)";
        // The message quotes the trimmed host, so an empty and a blank one both leave the
        // parentheses empty.
        QTest::newRow("empty host") << "" << qint64(22) << false << "DNS lookup failed ()";
        QTest::newRow("blank host") << "   " << qint64(22) << false << "DNS lookup failed ()";
        QTest::newRow("option as host")
            << "-oProxyCommand=x" << qint64(22) << false << "DNS lookup failed (-oProxyCommand=x)";
        // A port out of range is reported as a failed lookup although the address itself is fine.
        // The column is qint64 so that -1 and 65536 reach the verifier; as quint16 they would wrap
        // to 65535 and 0.
        QTest::newRow("port -1") << "127.0.0.1" << qint64(-1) << false << "DNS lookup failed (127.0.0.1)";
        QTest::newRow("port 65536") << "127.0.0.1" << qint64(65536) << false << "DNS lookup failed (127.0.0.1)";
        // The system refuses these before any packet leaves: the probe reports its own code.
        QTest::newRow("multicast address") << "224.0.0.1" << qint64(22) << false << "Host unreachable";
        if (const int v6 = ::socket(AF_INET6, SOCK_STREAM, 0); v6 >= 0) { // a machine without IPv6 has no such row
            ::close(v6);
            // A link-local address is ambiguous without an interface, so connect fails with
            // EINVAL. The expected text is taken from strerror because its wording depends on the
            // system.
            QTest::newRow("link-local address without its interface")
                << "fe80::1" << qint64(22) << false << QString::fromLocal8Bit(strerror(EINVAL));
        }
        QTest::newRow("stopped while connecting") << "127.0.0.1" << closedPort << true << "Probe cancelled";
    }

    void verifierOutcomes()
    {
        QFETCH(QString, host);
        QFETCH(qint64, port);
        QFETCH(bool, stopAtOnce);
        QFETCH(QString, expected);
        Session session;
        session.host = host;
        session.port = port;
        // The verifier is a temporary that lives until the end of this full expression, long
        // enough for probe() to wait for its outcome.
        QCOMPARE(probe(*SSHReachabilityVerifier::forSession(session), stopAtOnce), expected);
    }

    // A failed connect reads as the system's error code says.
    void connectFailureByErrorCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        using K = ReachabilityError::Kind;
        QTest::newRow("network unreachable") << ENETUNREACH << int(K::hostUnreachable) << "Host unreachable";
        QTest::newRow("host unreachable") << EHOSTUNREACH << int(K::hostUnreachable) << "Host unreachable";
        QTest::newRow("timed out") << ETIMEDOUT << int(K::timeout) << "Connection timed out";
        QTest::newRow("refused") << ECONNREFUSED << int(K::connectionRefused) << "Connection refused";
        // EACCES has no kind of its own, so the error carries the raw code and reads as the
        // system's text for it.
        QTest::newRow("other code keeps it") << EACCES << int(K::posix) << QString::fromLocal8Bit(strerror(EACCES));
    }

    void connectFailureByErrorCode()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const ReachabilityError error = SSHReachabilityVerifier::errorForConnectFailure(code);
        QCOMPARE(int(error.kind), kind);
        QCOMPARE(error.reasonText(), text);
        // The code is compared only for this kind, since the others are told apart by kind alone.
        if (error.kind == ReachabilityError::Kind::posix)
            QCOMPARE(error.code, code);
    }

    void listeningPortIsReachedAndTheConnectionClosed()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        SSHReachabilityVerifier verifier(QUuid::createUuid(), *HostName::parse("127.0.0.1"),
                                         *PortNumber::of(server.serverPort()));
        QCOMPARE(probe(verifier), QStringLiteral("reached"));
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *accepted = server.nextPendingConnection();
        QVERIFY(accepted);
        // The verifier is still in scope here, so the connection must be closed by the finished
        // probe and not by the verifier's destruction.
        QTRY_COMPARE(accepted->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(accepted->readAll(), QByteArray()); // nothing was sent
    }

    // The handshake is done by the time the probe's deadline comes, but the event loop has not
    // seen it yet (a busy machine): the host counts as reached, not as timed out.
    void handshakeDoneAtTheDeadlineCountsAsReached()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        ManualReachability r;
        const QUuid id = QUuid::createUuid();
        QObject tab;
        // Registering is enough to start a probe: nothing else asks for one before the connection
        // awaited below.
        r.coordinator->registerVerifier(
            std::make_shared<SSHReachabilityVerifier>(id, *HostName::parse("127.0.0.1"),
                                                      *PortNumber::of(server.serverPort())),
            &tab);
        QVERIFY(server.waitForNewConnection(15000)); // blocks: the probe's socket is not looked at
        // The clock is moved by hand to exactly the timeout, so the deadline falls due while the
        // finished handshake is still unnoticed. The QTRY below then runs the event loop, where
        // both are handled.
        r.time.advance(ReachabilityCoordinator::T_TIMEOUT);
        QTRY_VERIFY(!r.coordinator->state(id)->probeInFlight);
        QVERIFY2(r.coordinator->state(id)->lastSuccess, qPrintable(r.lines.join('\n')));
        QCOMPARE(r.coordinator->state(id)->consecutiveFailures, 0);
    }

    // -1 stands for no port: the verifier never connects.
    void sessionEndpoint_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("expectedHost");
        QTest::addColumn<int>("expectedPort");

        QTest::newRow("port 0 means ssh's 22") << "db.example" << qint64(0) << "db.example" << 22;
        QTest::newRow("host trimmed") << "  db.example  " << qint64(2222) << "db.example" << 2222;
        QTest::newRow("port 65535") << "db.example" << qint64(65535) << "db.example" << 65535;
        QTest::newRow("port 65536") << "db.example" << qint64(65536) << "db.example" << -1;
        // The marker for a port that could not be read must not fall back to 22 as 0 does.
        QTest::newRow("unreadable port") << "db.example" << Session::unreadablePortNumber << "db.example" << -1;
        // The host is still given back as saved, but without a port, even though 22 is valid in
        // itself.
        QTest::newRow("option as host") << "-oProxyCommand=x" << qint64(22) << "-oProxyCommand=x" << -1;
    }

    void sessionEndpoint()
    {
        QFETCH(QString, host);
        QFETCH(qint64, port);
        QFETCH(QString, expectedHost);
        QFETCH(int, expectedPort);
        Session session;
        session.host = host;
        session.port = port;
        const auto verifier = SSHReachabilityVerifier::forSession(session);
        QCOMPARE(verifier->host(), expectedHost);
        QCOMPARE(verifier->port().value_or(-1), expectedPort);
        // The coordinator is asked for state by session id, so the verifier must carry that id
        // even when its endpoint is unusable.
        QCOMPARE(verifier->targetId(), session.id);
    }
};

OBRE_TEST(SSHReachabilityTest)
#include "SSHReachabilityTest.moc"
