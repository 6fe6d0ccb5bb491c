// The engine against a real RDP server (FreeRDP's shadow server over Xvfb) on loopback.
#include "TestRegistry.h"

#include "RdpServerFixture.h"
#include "RunProgram.h"
#include "TestExpected.h"
#include "TestHome.h"

#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "rdp/RDPTrustStore.h"
#include "rdp/session/LiveRDPSessionDriver.h"
#include "rdp/session/RDPSession.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTcpServer>
#include <QTest>

#include <sys/stat.h>

using namespace obre;
using test::RdpServerFixture;
using test::errorText;

namespace {

constexpr int connectDeadlineMs = 60000; // only catches a hang

struct Attempt {
    std::unique_ptr<RDPSession> session;
    LiveRDPSessionDriver *driver = nullptr;
    QList<RDPConnectionState> states;

    Attempt(std::optional<QString> pin, QString downloadParent = {})
    {
        LiveRDPSessionDriver::Options options;
        options.pinLookup = [pin](const QString &, int) { return pin; };
        options.downloadParent = std::move(downloadParent);
        auto live = std::make_unique<LiveRDPSessionDriver>(std::move(options));
        driver = live.get();
        session = std::make_unique<RDPSession>(std::move(live));
        QObject::connect(session.get(), &RDPSession::changed, [this] {
            if (states.isEmpty() || !(states.last() == session->state()))
                states.append(session->state());
        });
    }
    ~Attempt()
    {
        session->stopMetrics(true);
        driver->teardown();
    }

    void connect(const RdpServerFixture &server, const QString &user = {}, const QString &password = {})
    {
        RDPConnectionConfig config;
        config.host = server.host();
        config.port = server.port();
        if (!user.isEmpty())
            config.username = user;
        config.width = 1920;
        config.height = 1080;
        session->connect(config, password);
    }
    RDPConnectionState::Case state() const { return session->state().state; }
    bool ended() const
    {
        return state() == RDPConnectionState::Case::failed || state() == RDPConnectionState::Case::disconnected;
    }
};

QString describe(const RDPConnectionState &state)
{
    return QStringLiteral("state %1 %2").arg(int(state.state)).arg(state.error.description());
}

QString consoleText()
{
    QStringList lines;
    for (const LogMessage &message : AppLogger::shared().logs())
        lines << message.text;
    return lines.join(u'\n');
}

} // namespace

class RDPLiveSessionTest : public QObject {
    Q_OBJECT
private slots:
    // The engine refuses a session without a host; a torn-down driver starts nothing and keeps quiet.
    void aRefusedSessionFailsAndATornDownDriverStaysInert()
    {
        LiveRDPSessionDriver driver{LiveRDPSessionDriver::Options{}};
        QList<RDPSessionEvent> events;
        const auto record = [&events](const RDPSessionEvent &event) { events.append(event); };
        driver.onEvent = record;
        RDPConnectionConfig config;
        config.port = 3389;
        driver.connect(config, {});
        const auto refused =
            RDPSessionEvent::failedWith(RDPError::invalidConfiguration(QStringLiteral("Engine failed to create session")));
        QCOMPARE(events, QList<RDPSessionEvent>{refused});

        driver.teardown();
        driver.onEvent = record;
        driver.connect(config, {});
        QCOMPARE(events.size(), 1);
        QVERIFY(!driver.frameSnapshot());
        QVERIFY(!driver.certificateInfo());
        QCOMPARE(driver.sendPointer(0, -5, 70000), quint64(0));
        driver.teardown();
    }

    // Standard RDP security alone, not allowed: the engine has no protocol left and refuses to
    // start; the driver reports it rather than leaving the session waiting.
    void aSessionTheEngineCannotStartFails()
    {
        LiveRDPSessionDriver driver{LiveRDPSessionDriver::Options{}};
        QList<RDPSessionEvent> events;
        driver.onEvent = [&events](const RDPSessionEvent &event) { events.append(event); };
        RDPConnectionConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = 3389;
        config.securityMode = 3;
        config.allowStandardSecurity = false;
        driver.connect(config, {});
        QCOMPARE(events, QList<RDPSessionEvent>{RDPSessionEvent::failedWith(
                             RDPError::invalidConfiguration(QStringLiteral("Engine failed to start (rc=-3)")))});
        driver.teardown();
    }

    // Files copied on the remote side land in a folder only this user can enter: without a
    // folder given, the app's private runtime folder, never the shared temporary one.
    void remoteFilesLandInAPrivateFolder()
    {
        const QString parent = LiveRDPSessionDriver(LiveRDPSessionDriver::Options{}).downloadParent();
        QVERIFY(!parent.isEmpty());
        QVERIFY(QDir(parent).canonicalPath() != QDir(QDir::tempPath()).canonicalPath());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(parent).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        QCOMPARE(info.st_uid, ::getuid());

        LiveRDPSessionDriver::Options given;
        given.downloadParent = obre::test::makeTestFolder(QStringLiteral("rdp-parent"));
        QCOMPARE(LiveRDPSessionDriver(given).downloadParent(), given.downloadParent);
    }

    void firstConnectNamesTheCertificateAndThePinConnects()
    {
        RdpServerFixture server;
        auto started = server.start();
        QVERIFY2(started, errorText(started).constData());

        Attempt first(std::nullopt);
        first.connect(server);
        QTRY_VERIFY_WITH_TIMEOUT(first.ended(), connectDeadlineMs);
        QCOMPARE(first.session->state(),
                 RDPConnectionState::failed(RDPError::of(RDPError::Case::certificateRejected)));
        const auto cert = first.driver->certificateInfo();
        QVERIFY(cert);
        QCOMPARE(cert->host, server.host());
        QCOMPARE(cert->port, int(server.port()));
        QCOMPARE(RDPTrustStore::normalizeFingerprint(cert->fingerprint),
                 RDPTrustStore::normalizeFingerprint(server.fingerprint()));
        QVERIFY(cert->fingerprint.contains(u':'));

        Attempt second(cert->fingerprint);
        second.connect(server);
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == RDPConnectionState::Case::connected || second.ended(),
                                 connectDeadlineMs);
        QCOMPARE(second.session->state().state, RDPConnectionState::Case::connected);
        QCOMPARE(second.session->stage(), RDPConnectionStage::startingDesktop);
        QVERIFY(second.session->connectedAt());

        // A picture of the server's screen arrives, whole the first time.
        RDPFrameSnapshot frame;
        QTRY_VERIFY_WITH_TIMEOUT(second.session->frameGeneration() >= 1, connectDeadlineMs);
        QVERIFY(second.driver->updateFrame(frame));
        QVERIFY(frame.isValid());
        QCOMPARE(frame.width, 1920);
        QCOMPARE(frame.height, 1080);
        QCOMPARE(frame.damage, QList<QRect>{QRect(0, 0, 1920, 1080)});
        QVERIFY(second.session->frameGeneration() >= 1);

        // The engine kept no certificate of its own anywhere under the home.
        QDirIterator files(test::TestHome::current().root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QVERIFY2(!path.contains(QStringLiteral("known_hosts")) && !path.endsWith(QStringLiteral(".pem")),
                     qPrintable(path));
        }

        second.session->connect({}, {}); // a connected session connects once
        QCOMPARE(second.session->state().state, RDPConnectionState::Case::connected);
        second.driver->disconnect();
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), RDPConnectionState::Case::disconnected, connectDeadlineMs);
        QVERIFY(!second.session->connectedAt());
    }

    void keysReachAnXClientAndRunCommandReportsDelivery()
    {
        RdpServerFixture server;
        auto started = server.start();
        QVERIFY2(started, errorText(started).constData());
        auto reader = server.startLineReader();
        QVERIFY2(reader, errorText(reader).constData());
        const QString out = *reader;

        Attempt attempt(server.fingerprint());
        attempt.connect(server);
        QTRY_VERIFY_WITH_TIMEOUT(attempt.state() == RDPConnectionState::Case::connected || attempt.ended(),
                                 connectDeadlineMs);
        QCOMPARE(attempt.state(), RDPConnectionState::Case::connected);
        QTRY_VERIFY_WITH_TIMEOUT(attempt.session->frameGeneration() >= 1, connectDeadlineMs);

        // Keyboard focus follows the pointer: over the terminal, type "ok" and Enter.
        auto &driver = attempt.session->driver();
        driver.sendPointer(0x0800, 100, 100);
        quint64 last = 0;
        for (int scancode : {0x18, 0x25, 0x1C}) {
            driver.sendKey(0, scancode);
            last = driver.sendKey(0x8000, scancode);
        }
        QTRY_COMPARE_WITH_TIMEOUT(driver.inputOutcome(1, last), RDPInputOutcome::delivered, connectDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), connectDeadlineMs);
        QTRY_COMPARE_WITH_TIMEOUT(RdpServerFixture::linesRead(out), QByteArray("ok"), connectDeadlineMs);

        // A pointer off the desktop is sent at the nearest edge of the 16-bit range, not cut to
        // 16 bits: it ends where (0, 65535) puts it.
        test::ProgramOptions onDisplay;
        onDisplay.environment = QProcessEnvironment::systemEnvironment();
        onDisplay.environment.insert(QStringLiteral("DISPLAY"), server.display());
        const auto position = [&onDisplay] {
            const QByteArray where =
                test::runProgram(QStringLiteral("/usr/bin/xdotool"), {QStringLiteral("getmouselocation")}, onDisplay)
                    .standardOutput;
            return where.left(where.indexOf(" screen:"));
        };
        // A loaded shadow server may drop a move that comes while it settles: each is sent
        // again until the pointer is seen where it went.
        const auto moveUntil = [&](int x, int y, const std::function<bool(const QByteArray &)> &arrived) -> bool {
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < connectDeadlineMs) {
                const quint64 moved = driver.sendPointer(0x0800, x, y);
                if (!QTest::qWaitFor([&] { return driver.inputOutcome(moved, moved) == RDPInputOutcome::delivered; },
                                     connectDeadlineMs))
                    return false;
                QTest::qWait(200);
                if (arrived(position()))
                    return true;
            }
            return false;
        };
        const QByteArray inside("x:50 y:60");
        const auto at = [](const QByteArray &where) { return [where](const QByteArray &p) { return p == where; }; };
        QVERIFY2(moveUntil(50, 60, at(inside)), position().constData());
        QVERIFY2(moveUntil(0, 65535, [&](const QByteArray &p) { return p != inside; }), position().constData());
        const QByteArray edge = position();
        QVERIFY2(moveUntil(50, 60, at(inside)), position().constData());
        QVERIFY2(moveUntil(-5, 70000, at(edge)), position().constData());

        // The command counts as run only when every key reached the engine: this server takes
        // no Unicode key events, so a command with text is reported as not run.
        std::optional<bool> delivered;
        QVERIFY(attempt.session->runCommand(QString(), [&](bool ok) { delivered = ok; }));
        QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), connectDeadlineMs);
        QVERIFY(*delivered);
        delivered.reset();
        QVERIFY(attempt.session->runCommand(QStringLiteral("echo hi"), [&](bool ok) { delivered = ok; }));
        QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), connectDeadlineMs);
        QVERIFY(!*delivered);

        // Nor when the session drops on the way.
        delivered.reset();
        QVERIFY(attempt.session->runCommand(QString(), [&](bool ok) { delivered = ok; }));
        attempt.driver->disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), connectDeadlineMs);
        QVERIFY(!*delivered);
        QVERIFY(!attempt.session->runCommand(QStringLiteral("echo hi")));
    }

    void aRefusedPasswordFailsAndIsNeverLogged()
    {
        const QString marker = QStringLiteral("Marker-7f3a9c-Secret");
        RdpServerFixture server(RdpServerFixture::Options{QStringLiteral("obre"), QStringLiteral("right-password")});
        auto started = server.start();
        QVERIFY2(started, errorText(started).constData());

        Attempt probe(std::nullopt);
        probe.connect(server, QStringLiteral("obre"), marker);
        QTRY_VERIFY_WITH_TIMEOUT(probe.ended(), connectDeadlineMs);
        const auto cert = probe.driver->certificateInfo();
        QVERIFY(cert);
        Attempt right(cert->fingerprint);
        right.connect(server, QStringLiteral("obre"), QStringLiteral("right-password"));
        QTRY_VERIFY_WITH_TIMEOUT(right.ended() || right.state() == RDPConnectionState::Case::connected,
                                 connectDeadlineMs);
        QCOMPARE(right.state(), RDPConnectionState::Case::connected);
        Attempt wrong(cert->fingerprint);
        wrong.connect(server, QStringLiteral("obre"), marker);
        QTRY_VERIFY_WITH_TIMEOUT(wrong.ended() || wrong.state() == RDPConnectionState::Case::connected,
                                 connectDeadlineMs);
        // FreeRDP 2's shadow server drops a client whose password it refused without a logon
        // error, so the engine sees the transport end; servers that report the logon failure
        // give the authentication category (the category table test).
        QVERIFY2(wrong.state() == RDPConnectionState::Case::failed, qPrintable(describe(wrong.session->state())));
        QVERIFY(!wrong.session->connectedAt());
        QTest::qWait(200); // engine lines are queued to the console
        const QString console = consoleText();
        // The server showed its certificate before it refused: the line says so.
        QVERIFY2(console.contains(QStringLiteral("RDP connect to 127.0.0.1:%1 failed at/after the TLS certificate "
                                                 "stage \u2014 code=")
                                      .arg(server.port())),
                 qPrintable(console));
        QVERIFY2(!console.contains(marker), qPrintable(console));

    }

    // Nobody answers on the port: the connect fails before any certificate, and the warning
    // names that stage with the engine's code, name and detail.
    void aPortNobodyAnswersFailsBeforeTheCertificateStage()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        LiveRDPSessionDriver driver{LiveRDPSessionDriver::Options{}};
        std::optional<RDPSessionEvent> failed;
        driver.onEvent = [&failed](const RDPSessionEvent &event) {
            if (event.kind == RDPSessionEvent::Kind::failed)
                failed = event;
        };
        RDPConnectionConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = port;
        driver.connect(config, {});
        QTRY_VERIFY_WITH_TIMEOUT(failed.has_value(), connectDeadlineMs);
        QVERIFY(!driver.certificateInfo());
        const QString console = consoleText();
        const QString head = QStringLiteral("RDP connect to 127.0.0.1:%1 failed before the certificate stage "
                                            "(transport/TLS negotiation) \u2014 code=")
                                 .arg(port);
        QVERIFY2(console.contains(head), qPrintable(console));
        const QString line = console.mid(console.indexOf(head)).section(u'\n', 0, 0);
        QVERIFY2(line.contains(QStringLiteral(" name=")) && line.contains(QStringLiteral(" detail=")), qPrintable(line));
        // The bridge's certificate record follows: no certificate was shown.
        const QString diagnostics = console.mid(console.indexOf(head)).section(u'\n', 1, 1);
        QVERIFY2(diagnostics.startsWith(QStringLiteral("RDP cert diagnostics \u2014 certCallbackInvoked=0 ")),
                 qPrintable(diagnostics));
        driver.teardown();
    }

    void aDroppedServerIsReconnected()
    {
        RdpServerFixture server;
        auto started = server.start();
        QVERIFY2(started, errorText(started).constData());
        Attempt attempt(server.fingerprint());
        attempt.connect(server);
        QTRY_VERIFY_WITH_TIMEOUT(attempt.state() == RDPConnectionState::Case::connected || attempt.ended(),
                                 connectDeadlineMs);
        QCOMPARE(attempt.state(), RDPConnectionState::Case::connected);
        const auto connectedAt = attempt.session->connectedAt();

        const qsizetype before = attempt.states.size();
        server.stopServer();
        // The first attempt may be over by the time this thread looks (a stop that takes a
        // while on a loaded machine): the states as they were set tell it started at one.
        QTRY_COMPARE_WITH_TIMEOUT(attempt.state(), RDPConnectionState::Case::reconnecting, connectDeadlineMs);
        QCOMPARE(attempt.states.value(before), RDPConnectionState::reconnecting(1, 5));
        QVERIFY(!attempt.session->metricsRunning());
        started = server.start();
        QVERIFY2(started, errorText(started).constData());
        attempt.session->driver().reconnectNow();
        QTRY_COMPARE_WITH_TIMEOUT(attempt.state(), RDPConnectionState::Case::connected, connectDeadlineMs);
        QCOMPARE(attempt.session->connectedAt(), connectedAt);
        QVERIFY(attempt.session->metricsRunning());
    }
};

OBRE_TEST(RDPLiveSessionTest)

#include "RDPLiveSessionTest.moc"
