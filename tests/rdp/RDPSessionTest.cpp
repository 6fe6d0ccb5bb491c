// RDPSession's state machine, metrics and keys over a recording stand-in driver; the value
// types and the engine's failure categories.
#include "FakeRDPDriver.h"
#include "TestRegistry.h"

#include "rdp/bridge/RDPBridge.h"
#include "rdp/session/RDPClipboardEcho.h"
#include "rdp/session/RDPSession.h"

#include <QTest>

#include <algorithm>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

RDPConnectionConfig configFor(const QString &host)
{
    RDPConnectionConfig config;
    config.host = host;
    return config;
}

using S = RDPConnectionState::Case;
using K = RDPSessionEvent::Kind;

using FakeDriver = test::FakeRDPDriver;

struct Rig {
    FakeDriver *driver = nullptr;
    std::unique_ptr<RDPSession> session;

    Rig()
    {
        auto fake = std::make_unique<FakeDriver>();
        driver = fake.get();
        session = std::make_unique<RDPSession>(std::move(fake));
    }
    void event(const RDPSessionEvent &e) { driver->onEvent(e); }
    void toConnected()
    {
        RDPConnectionConfig config;
        config.host = QStringLiteral("rdp01");
        session->connect(config, QString());
        event(RDPSessionEvent::of(K::connected));
    }
};

const RDPError tls = RDPError::of(RDPError::Case::tlsSecurityFailure);

// Brings a fresh session into the named state.
void enter(Rig &rig, S state)
{
    switch (state) {
    case S::idle:
        return;
    case S::connecting:
        rig.session->connect(configFor(QStringLiteral("h")), QString());
        return;
    case S::connected:
        rig.toConnected();
        return;
    case S::reconnecting:
        rig.toConnected();
        rig.event(RDPSessionEvent::reconnectingAt(1, 5));
        return;
    case S::disconnected:
        rig.toConnected();
        rig.event(RDPSessionEvent::of(K::disconnected));
        return;
    case S::failed:
        enter(rig, S::connecting);
        rig.event(RDPSessionEvent::failedWith(tls));
        return;
    }
}

} // namespace

Q_DECLARE_METATYPE(RDPSessionEvent)
using KeyEvents = QList<std::pair<int, int>>;
Q_DECLARE_METATYPE(RDPConnectionConfig)
Q_DECLARE_METATYPE(RDPError)
Q_DECLARE_METATYPE(RDPConnectionState)

class RDPSessionTest : public QObject {
    Q_OBJECT
private slots:
    // The change that writing the remote text causes is not offered back, however often it is
    // reported; once something else was copied here, that text is an ordinary copy again.
    void clipboardEchoEndsWithALocalCopy()
    {
        struct Step {
            const char *what;
            bool remote;
            QString text;
            QStringList files;
            bool echo;
        };
        const QList<Step> steps{
            {"remote text arrives", true, u"abc"_s, {}, false},
            {"its write comes back", false, u"abc"_s, {}, true},
            {"and is reported again", false, u"abc"_s, {}, true},
            {"something else copied here", false, u"xyz"_s, {}, false},
            {"the remote text copied here anew", false, u"abc"_s, {}, false},
            {"more remote text", true, u"q"_s, {}, false},
            {"files are never its echo", false, u"q"_s, {u"/tmp/a"_s}, false},
            {"after the files", false, u"q"_s, {}, false},
        };
        RDPClipboardEcho echo;
        for (const Step &step : steps) {
            if (step.remote) {
                echo.remoteText(step.text);
                continue;
            }
            QVERIFY2(echo.isEcho(step.text, step.files) == step.echo, step.what);
        }
    }

    void stateMachine_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<RDPSessionEvent>("event");
        QTest::addColumn<RDPConnectionState>("to");
        QTest::addColumn<bool>("metrics");
        const auto stage = RDPSessionEvent::stageOf(RDPConnectionStage::authenticating);
        const auto reconnect2 = RDPSessionEvent::reconnectingAt(2, 5);
        const auto up = RDPSessionEvent::of(K::connected);
        const auto down = RDPSessionEvent::of(K::disconnected);
        const auto failed = RDPSessionEvent::failedWith(tls);
        const auto st = [](S s) { return RDPConnectionState::of(s); };
        struct Row {
            const char *name;
            S from;
            RDPSessionEvent event;
            RDPConnectionState to;
            bool metrics;
        };
        const Row rows[] = {
            {"connecting + stage", S::connecting, stage, st(S::connecting), false},
            {"connecting + connected", S::connecting, up, st(S::connected), true},
            {"connecting + failed", S::connecting, failed, RDPConnectionState::failed(tls), false},
            {"connecting + disconnected", S::connecting, down, st(S::disconnected), false},
            {"connecting + reconnecting ignored", S::connecting, reconnect2, st(S::connecting), false},
            {"connecting + connecting ignored", S::connecting, RDPSessionEvent::of(K::connecting), st(S::connecting), false},
            {"connected + reconnecting", S::connected, reconnect2, RDPConnectionState::reconnecting(2, 5), false},
            {"connected + stage ignored", S::connected, stage, st(S::connected), true},
            {"connected + disconnected", S::connected, down, st(S::disconnected), false},
            {"connected + failed", S::connected, failed, RDPConnectionState::failed(tls), false},
            {"reconnecting + next attempt", S::reconnecting, reconnect2, RDPConnectionState::reconnecting(2, 5), false},
            {"reconnecting + connected", S::reconnecting, up, st(S::connected), true},
            {"reconnecting + failed", S::reconnecting, failed, RDPConnectionState::failed(tls), false},
            {"reconnecting + disconnected", S::reconnecting, down, st(S::disconnected), false},
            {"idle ignores", S::idle, up, st(S::idle), false},
            {"disconnected ignores connected", S::disconnected, up, st(S::disconnected), false},
            {"disconnected ignores reconnecting", S::disconnected, reconnect2, st(S::disconnected), false},
            {"failed ignores connected", S::failed, up, RDPConnectionState::failed(tls), false},
            {"failed ignores disconnected", S::failed, down, RDPConnectionState::failed(tls), false},
        };
        for (const Row &row : rows)
            QTest::newRow(row.name) << int(row.from) << row.event << row.to << row.metrics;
    }
    void stateMachine()
    {
        QFETCH(int, from);
        QFETCH(RDPSessionEvent, event);
        QFETCH(RDPConnectionState, to);
        QFETCH(bool, metrics);
        Rig rig;
        enter(rig, S(from));
        rig.event(event);
        QCOMPARE(rig.session->state(), to);
        QCOMPARE(rig.session->metricsRunning(), metrics);
    }

    void stagesReconnectsAndConnectedAt()
    {
        Rig rig;
        rig.session->connect(configFor(QStringLiteral("h")), QString());
        for (auto stage : {RDPConnectionStage::negotiating, RDPConnectionStage::authenticating,
                           RDPConnectionStage::startingDesktop})
            rig.event(RDPSessionEvent::stageOf(stage));
        rig.event(RDPSessionEvent::of(K::connected));
        QCOMPARE(rig.session->stage(), RDPConnectionStage::startingDesktop);
        const auto connectedAt = rig.session->connectedAt();
        QVERIFY(connectedAt);

        rig.driver->rtt = 42;
        for (int i = 0; i < 25; ++i)
            rig.driver->onFrame();
        rig.session->metricsTick();
        QCOMPARE(rig.session->fps(), 25);
        QCOMPARE(rig.session->connectionQuality(), RDPConnectionQuality::good);

        rig.event(RDPSessionEvent::reconnectingAt(1, 5));
        QCOMPARE(rig.session->stage(), RDPConnectionStage::connecting);
        QCOMPARE(rig.session->fps(), 0);
        QCOMPARE(rig.session->networkRTTms(), std::nullopt);
        QCOMPARE(rig.session->connectedAt(), connectedAt);
        const quint64 frames = rig.session->frameGeneration();
        rig.driver->onFrame(); // not counted while reconnecting
        QCOMPARE(rig.session->frameGeneration(), frames);
        rig.event(RDPSessionEvent::of(K::connected));
        QCOMPARE(rig.session->connectedAt(), connectedAt);
        rig.event(RDPSessionEvent::failedWith(tls));
        QCOMPARE(rig.session->connectedAt(), std::nullopt);
    }

    void qualityGrades_data()
    {
        QTest::addColumn<quint32>("rtt");
        QTest::addColumn<RDPConnectionQuality>("grade");
        using Q = RDPConnectionQuality;
        const std::pair<quint32, Q> rows[] = {{39, Q::excellent}, {40, Q::good},     {99, Q::good},
                                              {100, Q::degraded}, {199, Q::degraded}, {200, Q::poor}};
        for (const auto &[rtt, grade] : rows)
            QTest::addRow("%u ms", rtt) << rtt << grade;
    }
    void qualityGrades()
    {
        QFETCH(quint32, rtt);
        QFETCH(RDPConnectionQuality, grade);
        Rig rig;
        rig.toConnected();
        QCOMPARE(rig.session->connectionQuality(), std::nullopt);
        rig.driver->rtt = rtt;
        rig.session->metricsTick();
        QCOMPARE(rig.session->connectionQuality(), grade);
    }

    void eventsAfterTeardownAreDropped()
    {
        // The session going away first: a late delivery finds nothing to call.
        auto fake = std::make_unique<FakeDriver>();
        FakeDriver *driver = fake.get();
        auto session = std::make_unique<RDPSession>(std::move(fake));
        auto onEvent = driver->onEvent;
        session.reset();
        onEvent(RDPSessionEvent::of(K::connected)); // must not touch the freed session
    }

    void connectValidates_data()
    {
        QTest::addColumn<RDPConnectionConfig>("config");
        QTest::addColumn<QString>("reason");
        RDPConnectionConfig blank = configFor(QStringLiteral("  \n"));
        blank.port = 0;
        RDPConnectionConfig noPort = configFor(QStringLiteral("h"));
        noPort.port = 0;
        RDPConnectionConfig standard = configFor(QStringLiteral("h"));
        standard.securityMode = 3;
        RDPConnectionConfig allowed = standard;
        allowed.allowStandardSecurity = true;
        QTest::newRow("blank host before port") << blank << "Host is empty";
        QTest::newRow("port 0") << noPort << "Port must be 1...65535";
        QTest::newRow("standard security not allowed") << standard << "Standard RDP security is not allowed for this host";
        QTest::newRow("standard security allowed") << allowed << QString();
    }
    void connectValidates()
    {
        QFETCH(RDPConnectionConfig, config);
        QFETCH(QString, reason);
        Rig rig;
        rig.session->connect(config, QString());
        if (reason.isEmpty()) {
            QCOMPARE(rig.session->state().state, S::connecting);
            QCOMPARE(rig.driver->connects, 1);
        } else {
            QCOMPARE(rig.session->state(), RDPConnectionState::failed(RDPError::invalidConfiguration(reason)));
            QCOMPARE(rig.driver->connects, 0);
        }
        rig.session->connect(config, QString()); // only from idle
        QCOMPARE(rig.driver->connects, reason.isEmpty() ? 1 : 0);
    }

    void keysAndResizesOnlyWhileConnected()
    {
        Rig rig;
        rig.session->sendCtrlAltDel();
        rig.session->requestResize(800, 600);
        QVERIFY(rig.driver->keys.isEmpty());
        rig.toConnected();
        rig.session->sendCtrlAltDel();
        QCOMPARE(rig.driver->keys, (QList<std::pair<int, int>>{{0, 0x1D}, {0, 0x38}, {0x0100, 0x53}, {0x8100, 0x53},
                                                                {0x8000, 0x38}, {0x8000, 0x1D}}));
        rig.driver->keys.clear();
        rig.session->sendWindowsShortcut(0x26);
        QCOMPARE(rig.driver->keys, (QList<std::pair<int, int>>{{0x0100, 0x5B}, {0, 0x26}, {0x8000, 0x26}, {0x8100, 0x5B}}));
        rig.session->requestResize(800, 600);
        rig.session->requestResize(800, 600);
        rig.session->requestResize(0, 600);
        QCOMPARE(rig.driver->resizes, (QList<std::pair<int, int>>{{800, 600}}));
        QCOMPARE(rig.session->resolutionText(), QStringLiteral("1920x1080"));
        rig.event(RDPSessionEvent::reconnectingAt(1, 5));
        rig.driver->keys.clear();
        rig.session->sendCtrlAltDel();
        QVERIFY(rig.driver->keys.isEmpty());
    }

    // The remaining special keys, as the engine receives them while connected.
    void specialKeys_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<KeyEvents>("keys");
        using Keys = KeyEvents;
        QTest::newRow("task manager") << 0
                                      << Keys{{0, 0x1D}, {0, 0x2A}, {0, 0x01}, {0x8000, 0x01}, {0x8000, 0x2A}, {0x8000, 0x1D}};
        QTest::newRow("windows key") << 1 << Keys{{0x0100, 0x5B}, {0x8100, 0x5B}};
        QTest::newRow("alt tab") << 2 << Keys{{0, 0x38}, {0, 0x0F}, {0x8000, 0x0F}, {0x8000, 0x38}};
        QTest::newRow("escape") << 3 << Keys{{0, 0x01}, {0x8000, 0x01}};
    }

    void specialKeys()
    {
        QFETCH(int, operation);
        QFETCH(KeyEvents, keys);
        Rig rig;
        const std::function<void()> send[] = {[&] { rig.session->openTaskManager(); },
                                              [&] { rig.session->sendWindowsKey(); },
                                              [&] { rig.session->sendAltTab(); },
                                              [&] { rig.session->sendEscape(); }};
        send[operation]();
        QVERIFY(rig.driver->keys.isEmpty());
        rig.toConnected();
        send[operation]();
        QCOMPARE(rig.driver->keys, keys);
    }

    void runCommandReportsOnlyDeliveredInput()
    {
        Rig rig;
        std::optional<bool> result;
        QVERIFY(!rig.session->runCommand(QStringLiteral("x"), [&](bool ok) { result = ok; }));
        QCOMPARE(result, false);

        rig.toConnected();
        result.reset();
        QVERIFY(rig.session->runCommand(QStringLiteral("a😀b"), [&](bool ok) { result = ok; }));
        QVERIFY(!result); // nothing is reported before the keys are out
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, true);
        QCOMPARE(rig.driver->unicode, (QList<std::pair<int, int>>{{0, 'a'}, {0x8000, 'a'}, {0, 'b'}, {0x8000, 'b'}}));
        QCOMPARE(rig.driver->keys.last(), (std::pair{0x8000, 0x1C}));

        rig.driver->outcome = RDPInputOutcome::lost;
        result.reset();
        rig.session->runCommand(QStringLiteral("a"), [&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, false);

        // A drop between the Run box and the typing.
        rig.driver->outcome = RDPInputOutcome::delivered;
        result.reset();
        rig.session->runCommand(QStringLiteral("a"), [&](bool ok) { result = ok; });
        rig.event(RDPSessionEvent::reconnectingAt(1, 5));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, false);
    }

    void valueTypes()
    {
        QCOMPARE(RDPError::unknownCode(131079, std::nullopt).description(), QStringLiteral("RDP error (code 131079)"));
        QCOMPARE(RDPError::unknownCode(131079, QStringLiteral("ERRCONNECT_MCS_CONNECT_INITIAL_ERROR")).description(),
                 QStringLiteral("RDP error (ERRCONNECT_MCS_CONNECT_INITIAL_ERROR)"));
        QVERIFY(!(RDPConnectionState::failed(RDPError::unknownCode(1, QStringLiteral("N")))
                  == RDPConnectionState::failed(RDPError::unknownCode(1, std::nullopt))));
        QCOMPARE(RDPFileTransferEvent::phaseFromRaw(QStringLiteral("complete")), std::nullopt);
        QCOMPARE(RDPFileTransferEvent::toRaw(RDPFileTransferEvent::Phase::completed), QStringLiteral("completed"));

        const auto credentials = [](const char *user, const char *domain) {
            RDPConnectionConfig config;
            config.username = QString::fromUtf8(user);
            if (domain)
                config.domain = QString::fromUtf8(domain);
            return config.effectiveCredentials();
        };
        QCOMPARE(credentials("CORP\\alice", nullptr), std::pair(QStringLiteral("alice"), QStringLiteral("CORP")));
        QCOMPARE(credentials("CORP\\alice", "LAB"), std::pair(QStringLiteral("alice"), QStringLiteral("LAB")));
        QCOMPARE(credentials("\\alice", nullptr), std::pair(QStringLiteral("\\alice"), QString()));

        RDPFrameSnapshot frame{2, 2, 8, QByteArray(16, '\0'), {}};
        QVERIFY(frame.isValid());
        frame.bytesPerRow = 7;
        frame.pixels.resize(14);
        QVERIFY(!frame.isValid());
    }

    // The view draws straight from the frame's buffer: a copy that fails, as when the remote
    // desktop changes size between asking its size and copying, must leave that buffer alive.
    void aFailedFrameCopyKeepsTheBufferTheViewDraws()
    {
        RDPFrameSnapshot frame{2, 2, 8, QByteArray(16, 'a'), {}};
        const char *drawn = frame.pixels.constData();
        QVERIFY(!frame.copyPixels(32, [](char *, qsizetype) { return qsizetype(0); }));
        QCOMPARE(frame.pixels.constData(), drawn);
        QCOMPARE(frame.pixels, QByteArray(16, 'a'));
        QVERIFY(!frame.copyPixels(32, [](char *, qsizetype capacity) { return capacity / 2; }));
        QCOMPARE(frame.pixels.constData(), drawn);

        QVERIFY(frame.copyPixels(16, [](char *into, qsizetype capacity) {
            std::fill_n(into, capacity, 'b');
            return capacity;
        }));
        QCOMPARE(frame.pixels.constData(), drawn); // the same size is copied in place
        QCOMPARE(frame.pixels, QByteArray(16, 'b'));
        QVERIFY(frame.copyPixels(32, [](char *into, qsizetype capacity) {
            std::fill_n(into, capacity, 'c');
            return capacity;
        }));
        QCOMPARE(frame.pixels, QByteArray(32, 'c'));
    }

    // The engine's failure categories: 2 to 9 name their error, any other keeps the engine's
    // code and, when it has one, its name.
    void engineFailureCategories_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<RDPError>("error");
        using C = RDPError::Case;
        const std::pair<int, C> named[] = {{2, C::dnsResolutionFailure}, {3, C::tcpConnectionFailure},
                                           {4, C::authenticationFailure}, {5, C::tlsSecurityFailure},
                                           {6, C::certificateRejected},  {7, C::protocolFailure},
                                           {8, C::remoteDisconnect},     {9, C::localCancellation}};
        for (const auto &[category, kind] : named)
            QTest::addRow("category %d", category) << category << std::optional<QString>() << RDPError::of(kind);
        QTest::newRow("category 10, no name") << 10 << std::optional<QString>()
                                              << RDPError::unknownCode(131072, std::nullopt);
        QTest::newRow("category 1, named") << 1 << std::optional(QStringLiteral("ERRCONNECT_MCS_CONNECT_INITIAL_ERROR"))
                                           << RDPError::unknownCode(131072, QStringLiteral("ERRCONNECT_MCS_CONNECT_INITIAL_ERROR"));
    }
    void engineFailureCategories()
    {
        QFETCH(int, category);
        QFETCH(std::optional<QString>, name);
        QFETCH(RDPError, error);
        QCOMPARE(rdpErrorFromEngine(category, 131072, name), error);
    }

    void bridgeEventsAndFailureCategories_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<RDPError>("error");
        using C = RDPError::Case;
        QTest::newRow("DNS") << 0x20005u << RDPError::of(C::dnsResolutionFailure);
        QTest::newRow("TCP") << 0x2000Du << RDPError::of(C::tcpConnectionFailure);
        QTest::newRow("TLS") << 0x20008u << RDPError::of(C::tlsSecurityFailure);
        QTest::newRow("logon failure") << 0x20014u << RDPError::of(C::authenticationFailure);
        QTest::newRow("wrong password") << 0x20015u << RDPError::of(C::authenticationFailure);
        QTest::newRow("account locked") << 0x20018u << RDPError::of(C::authenticationFailure);
        QTest::newRow("cancelled") << 0x2000Bu << RDPError::of(C::localCancellation);
        QTest::newRow("post-connect") << 0x20003u << RDPError::of(C::protocolFailure);
        QTest::newRow("MCS: unknown with its name") << 0x20007u
                                                    << RDPError::unknownCode(0x20007, QStringLiteral("NAME"));
        QTest::newRow("outside the table") << 0x2001Au << RDPError::unknownCode(0x2001A, QStringLiteral("NAME"));
        QTest::newRow("DNS error") << 0x20004u << RDPError::of(C::dnsResolutionFailure);
        QTest::newRow("connect failed") << 0x20006u << RDPError::of(C::tcpConnectionFailure);
        QTest::newRow("security negotiation") << 0x2000Cu << RDPError::of(C::tlsSecurityFailure);
        for (const quint32 code : {0x20009u, 0x20012u, 0x20016u, 0x20017u, 0x20019u})
            QTest::newRow(qPrintable(QString::number(code, 16))) << code << RDPError::of(C::authenticationFailure);
        // Connect codes the table leaves to the caller: privileges, expired or revoked accounts,
        // an unreachable KDC, a password to change.
        for (const quint32 code : {0x2000Au, 0x2000Eu, 0x2000Fu, 0x20010u, 0x20011u, 0x20013u})
            QTest::newRow(qPrintable(QString::number(code, 16)))
                << code << RDPError::unknownCode(int(code), QStringLiteral("NAME"));
    }
    void bridgeEventsAndFailureCategories()
    {
        QFETCH(quint32, code);
        QFETCH(RDPError, error);
        const auto event = rdpSessionEventFromBridge(4, rdp_bridge_failure_category(code), int(code), QStringLiteral("NAME"));
        QCOMPARE(event, RDPSessionEvent::failedWith(error));
    }

    void bridgeEventCodes()
    {
        QCOMPARE(rdpSessionEventFromBridge(8, 5, 2, std::nullopt), RDPSessionEvent::reconnectingAt(2, 5));
        QCOMPARE(rdpSessionEventFromBridge(4, 6, 0x20008, std::nullopt),
                 RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::certificateRejected)));
        QCOMPARE(rdpSessionEventFromBridge(7, 0, 0, std::nullopt),
                 RDPSessionEvent::stageOf(RDPConnectionStage::startingDesktop));
        for (quint32 code : {0u, 9u, 77u})
            QCOMPARE(rdpSessionEventFromBridge(code, 0, 0, std::nullopt), std::nullopt);
    }

    // The monitor layout sent for a wanted size: each side within 200…8192, the width even.
    void resizeLayouts_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("sent");
        QTest::newRow("150 by 9000") << QSize(150, 9000) << QSize(200, 8192);
        QTest::newRow("odd width") << QSize(1001, 700) << QSize(1000, 700);
        QTest::newRow("just below the floor") << QSize(199, 199) << QSize(200, 200);
        QTest::newRow("the floor") << QSize(200, 200) << QSize(200, 200);
        QTest::newRow("far below the floor") << QSize(1, 100) << QSize(200, 200);
        QTest::newRow("just above the ceiling") << QSize(8193, 8193) << QSize(8192, 8192);
    }
    void resizeLayouts()
    {
        QFETCH(QSize, wanted);
        QFETCH(QSize, sent);
        uint32_t width = 0, height = 0;
        rdp_bridge_monitor_layout_size(uint32_t(wanted.width()), uint32_t(wanted.height()), &width, &height);
        QCOMPARE(QSize(int(width), int(height)), sent);
    }

    void fingerprintsNormalise()
    {
        char out[300];
        rdp_bridge_normalize_fingerprint("AB:CD:EF 01", out, sizeof out);
        QCOMPARE(QByteArray(out), QByteArray("abcdef01"));
        rdp_bridge_normalize_fingerprint(QByteArray(300, 'A').constData(), out, sizeof out);
        QCOMPARE(qstrlen(out), 255u);
    }
};

OBRE_TEST(RDPSessionTest)

#include "RDPSessionTest.moc"
