#include "TestRegistry.h"

#include "platform/LocalPortAllocator.h"
#include "rdp/bridge/RDPBridgeSession.h"

#include <QList>
#include <QMutex>
#include <QSize>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

struct Event {
    uint32_t kind;
    int32_t a;
};

struct Events {
    QMutex lock;
    QList<Event> list;
    QList<Event> taken()
    {
        QMutexLocker locked(&lock);
        return list;
    }
};

void record(void *user, uint32_t kind, int32_t a, int32_t, const char *, const char *)
{
    auto *events = static_cast<Events *>(user);
    QMutexLocker locked(&events->lock);
    events->list.append({kind, a});
}

void ignore(void *, uint32_t, int32_t, int32_t, const char *, const char *) {}

struct HandleDeleter {
    void operator()(rdp_bridge_session *s) const { rdp_bridge_session_free(s); }
};
using Handle = std::unique_ptr<rdp_bridge_session, HandleDeleter>;
using obre::LocalPortAllocator;

} // namespace

// The bridge handle without a server: what creation refuses, the input ring, resize requests,
// the frame readers and a start whose connect is refused on loopback.
class RDPBridgeHandleTest : public QObject {
    Q_OBJECT
private slots:
    void creationRefusesIncompleteSettings()
    {
        rdp_bridge_config good{};
        good.host = "127.0.0.1";
        good.port = 3389;
        QVERIFY(Handle(rdp_bridge_session_new(&good, ignore, nullptr)));
        QVERIFY(!rdp_bridge_session_new(nullptr, ignore, nullptr));
        QVERIFY(!rdp_bridge_session_new(&good, nullptr, nullptr));
        for (const auto &change : {+[](rdp_bridge_config &c) { c.host = nullptr; },
                                   +[](rdp_bridge_config &c) { c.host = ""; },
                                   +[](rdp_bridge_config &c) { c.port = 0; }}) {
            rdp_bridge_config bad = good;
            change(bad);
            QVERIFY(!rdp_bridge_session_new(&bad, ignore, nullptr));
        }
    }

    // A full ring drops its oldest events: 300 pushed leave the newest 255, in order.
    void ringKeepsTheNewestEvents()
    {
        rdp_bridge_config config{};
        config.host = "127.0.0.1";
        config.port = 3389;
        Handle session(rdp_bridge_session_new(&config, ignore, nullptr));
        QVERIFY(session);
        for (uint16_t x = 0; x < 300; ++x)
            rdp_bridge_send_mouse(session.get(), 0x0800, x, 7);
        QList<uint16_t> queued;
        for (unsigned i = session->readIndex; i != session->writeIndex; i = (i + 1) % 256)
            queued << session->ring[i].b;
        QCOMPARE(queued.size(), 255);
        QCOMPARE(queued.first(), uint16_t(45));
        QCOMPARE(queued.last(), uint16_t(299));
        QVERIFY(std::is_sorted(queued.begin(), queued.end()));

        // A resize with a zero side is ignored; the latest request counts.
        rdp_bridge_request_resize(session.get(), 0, 700);
        QVERIFY(!session->resizePending.load());
        rdp_bridge_request_resize(session.get(), 1024, 768);
        rdp_bridge_request_resize(session.get(), 1001, 700);
        QVERIFY(session->resizePending.load());
        QCOMPARE(session->wantedWidth.load(), 1001u);
        QCOMPARE(session->wantedHeight.load(), 700u);

        // No frame before the first paint; a destination one byte short gets nothing.
        uint32_t width = 0;
        QVERIFY(!rdp_bridge_frame_info(session.get(), &width, nullptr, nullptr, nullptr));
        {
            std::lock_guard lock(session->stateLock);
            session->frame.assign(2 * 8, 0xAB);
            session->frameWidth = 2;
            session->frameHeight = 2;
            session->frameStride = 8;
        }
        QVERIFY(rdp_bridge_frame_info(session.get(), &width, nullptr, nullptr, nullptr));
        QCOMPARE(width, 2u);
        std::vector<uint8_t> target(16);
        session->frameNotifyArmed.store(false); // told of a paint, not yet read
        QCOMPARE(rdp_bridge_copy_frame(session.get(), target.data(), 15, nullptr, nullptr, nullptr), size_t(0));
        QVERIFY(!session->frameNotifyArmed.load());
        QCOMPARE(rdp_bridge_copy_frame(session.get(), target.data(), 16, nullptr, nullptr, nullptr), size_t(16));
        QCOMPARE(target.back(), uint8_t(0xAB));
        // Read in one call, the frame's next paint is told again.
        QVERIFY(session->frameNotifyArmed.load());
    }

    // The desktop asked for at start: an initial size outside 640…8192 by 480…8192 gives
    // 1280 by 800, one inside keeps its height and an even width. A second start is refused;
    // a refused first connect ends with a failure and no disconnected event after it.
    void startSizesTheDesktopAndRunsOnce_data()
    {
        QTest::addColumn<QSize>("initial");
        QTest::addColumn<QSize>("desktop");
        QTest::newRow("too narrow") << QSize(639, 480) << QSize(1280, 800);
        QTest::newRow("too tall") << QSize(640, 8193) << QSize(1280, 800);
        QTest::newRow("odd width") << QSize(1001, 700) << QSize(1000, 700);
    }
    void startSizesTheDesktopAndRunsOnce()
    {
        QFETCH(QSize, initial);
        QFETCH(QSize, desktop);
        int port = LocalPortAllocator::firstPort;
        while (!LocalPortAllocator::canBind(port))
            ++port;
        rdp_bridge_config config{};
        config.host = "127.0.0.1";
        config.port = uint16_t(port); // nothing listens there
        config.width = uint32_t(initial.width());
        config.height = uint32_t(initial.height());
        Events events;
        Handle session(rdp_bridge_session_new(&config, record, &events));
        QVERIFY(session);
        QCOMPARE(rdp_bridge_session_start(session.get(), nullptr), 0);
        QCOMPARE(rdp_bridge_session_start(session.get(), nullptr), -2);
        const auto failed = [&] {
            const QList<Event> list = events.taken();
            return std::any_of(list.begin(), list.end(), [](const Event &e) { return e.kind == OBRE_RDP_FAILED; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(failed(), 60000);
        rdpSettings *settings = session->instance->settings;
        QCOMPARE(QSize(int(freerdp_settings_get_uint32(settings, FreeRDP_DesktopWidth)),
                       int(freerdp_settings_get_uint32(settings, FreeRDP_DesktopHeight))),
                 desktop);
        // The failure's diagnostics say that no certificate was seen.
        char diagnostics[512];
        QVERIFY(rdp_bridge_cert_diagnostics(session.get(), diagnostics, sizeof diagnostics) > 0);
        QCOMPARE(QString::fromUtf8(diagnostics),
                 QString("certCallbackInvoked=0 host= port=0 commonName= subject= issuer= fingerprint= flags=0x00000000 "
                         "authExInvoked=0 authExReason=0 postConnectInvoked=0"));
        session.reset(); // joins the worker
        const QList<Event> list = events.taken();
        QVERIFY(std::none_of(list.begin(), list.end(), [](const Event &e) { return e.kind == OBRE_RDP_DISCONNECTED; }));
        const auto failure = std::find_if(list.begin(), list.end(), [](const Event &e) { return e.kind == OBRE_RDP_FAILED; });
        QCOMPARE(failure->a, int32_t(OBRE_RDP_FAIL_TCP));
    }

    // The round trip shown for a connection is the socket's measured one: a socket that has
    // measured nothing yet reads 0, not the kernel's initial guess.
    void roundTripIsTheSocketsMeasuredOne()
    {
        const int unconnected = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(unconnected >= 0);
        const uint32_t unmeasured = rdp_bridge_tcp_rtt_ms(unconnected);
        ::close(unconnected);
        QCOMPARE(unmeasured, 0u);

        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        QCOMPARE(rdp_bridge_tcp_rtt_ms(pipeEnds[0]), 0u);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(client.waitForConnected(30000));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 30000);
        std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
        client.write("ping");
        QVERIFY(client.waitForBytesWritten(30000));
        QTRY_VERIFY_WITH_TIMEOUT(accepted->bytesAvailable() == 4, 30000);
        // Loopback answers within a millisecond, which still counts as one.
        QVERIFY(rdp_bridge_tcp_rtt_ms(int(client.socketDescriptor())) >= 1);
    }
};

OBRE_TEST(RDPBridgeHandleTest)

#include "RDPBridgeHandleTest.moc"
