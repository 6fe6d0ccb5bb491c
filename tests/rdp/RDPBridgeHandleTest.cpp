#include "TestRegistry.h"

#include "platform/LocalPortAllocator.h"
#include "rdp/bridge/RDPBridgeSession.h"

#include <freerdp/gdi/gdi.h>

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QSize>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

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

// What the engine was handed, one text a call.
QStringList sentInput;
BOOL sentMouse(rdpInput *, UINT16 flags, UINT16 x, UINT16 y)
{
    sentInput << QString::asprintf("mouse %04x %u %u", flags, x, y);
    return TRUE;
}
BOOL sentExtendedMouse(rdpInput *, UINT16 flags, UINT16 x, UINT16 y)
{
    sentInput << QString::asprintf("extended %04x %u %u", flags, x, y);
    return TRUE;
}
BOOL sentKey(rdpInput *, UINT16 flags, UINT16 code)
{
    sentInput << QString::asprintf("key %04x %02x", flags, code);
    return TRUE;
}
BOOL sentUnicode(rdpInput *, UINT16 flags, UINT16 code)
{
    sentInput << QString::asprintf("unicode %04x %04x", flags, code);
    return TRUE;
}
QStringList sentLayouts;
UINT sentLayout(DispClientContext *, UINT32 count, DISPLAY_CONTROL_MONITOR_LAYOUT *monitors)
{
    for (UINT32 i = 0; i < count; ++i) {
        const DISPLAY_CONTROL_MONITOR_LAYOUT &m = monitors[i];
        sentLayouts << QString::asprintf("flags %u at %d,%d %ux%u physical %ux%u orientation %u scale %u/%u", m.Flags,
                                         m.Left, m.Top, m.Width, m.Height, m.PhysicalWidth, m.PhysicalHeight,
                                         m.Orientation, m.DesktopScaleFactor, m.DeviceScaleFactor);
    }
    return CHANNEL_RC_OK;
}
BOOL sentFocusIn(rdpInput *, UINT16 toggleStates)
{
    sentInput << QString::asprintf("focus %u", toggleStates);
    return TRUE;
}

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

    // Each kind reaches the engine as its own call, in the order pushed: a key with the low
    // byte of its scancode alone (the extended flag comes in the flags), focus-in with no
    // toggle states; a kind the ring does not know is dropped.
    void drainSendsEachKindInOrder()
    {
        rdp_bridge_config config{};
        config.host = "127.0.0.1";
        config.port = 3389;
        Handle session(rdp_bridge_session_new(&config, ignore, nullptr));
        QVERIFY(session);
        rdpInput *input = session->instance->context->input;
        QVERIFY(input);
        input->MouseEvent = sentMouse;
        input->ExtendedMouseEvent = sentExtendedMouse;
        input->KeyboardEvent = sentKey;
        input->UnicodeKeyboardEvent = sentUnicode;
        input->FocusInEvent = sentFocusIn;
        sentInput.clear();
        rdp_bridge_send_focus_in(session.get());
        rdp_bridge_send_key(session.get(), 0x0100, 0x15B);
        rdp_bridge_push_input(session.get(), 9, 1, 2, 3);
        rdp_bridge_send_mouse(session.get(), 0x0800, 10, 20);
        rdp_bridge_send_extended_mouse(session.get(), 0x1000, 30, 40);
        rdp_bridge_send_unicode_key(session.get(), 0x8000, 0x20AC);
        rdpbridge::drainInput(session.get());
        QCOMPARE(sentInput, (QStringList{"focus 0", "key 0100 5b", "mouse 0800 10 20", "extended 1000 30 40",
                                         "unicode 8000 20ac"}));
        QCOMPARE(session->readIndex, session->writeIndex);
    }

    // A resize asked for before the display-control channel is there waits for it, and only
    // the latest counts: one primary monitor, each side within 200…8192, the width even.
    void resizeWaitsForTheDisplayChannel()
    {
        rdp_bridge_config config{};
        config.host = "127.0.0.1";
        config.port = 3389;
        Handle session(rdp_bridge_session_new(&config, ignore, nullptr));
        QVERIFY(session);
        sentLayouts.clear();
        rdp_bridge_request_resize(session.get(), 800, 600);
        rdp_bridge_request_resize(session.get(), 150, 9000);
        rdpbridge::sendResize(session.get());
        QVERIFY(session->resizePending.load());
        DispClientContext disp{};
        disp.SendMonitorLayout = sentLayout;
        // Only the display-control channel's own name, with its interface, is taken for it.
        const auto connected = [&](const char *name, void *channel) {
            ChannelConnectedEventArgs e{};
            e.name = name;
            e.pInterface = channel;
            rdpbridge::onChannelConnected(session->instance->context, &e);
        };
        connected("rdpsnd", &disp);
        connected(DISP_DVC_CHANNEL_NAME, nullptr);
        connected(nullptr, &disp);
        rdpbridge::sendResize(session.get());
        QVERIFY(session->resizePending.load());
        connected("Microsoft::Windows::RDS::DisplayControl", &disp);
        QCOMPARE(session->disp.load(), &disp);
        rdpbridge::sendResize(session.get());
        rdpbridge::sendResize(session.get());
        QCOMPARE(sentLayouts,
                 QStringList{"flags 1 at 0,0 200x8192 physical 0x0 orientation 0 scale 100/100"});
        QVERIFY(!session->resizePending.load());
        rdp_bridge_request_resize(session.get(), 1001, 700);
        rdpbridge::sendResize(session.get());
        QCOMPARE(sentLayouts.last(), "flags 1 at 0,0 1000x700 physical 0x0 orientation 0 scale 100/100");
        session->disp.store(nullptr);
    }

    // Post-connect starts the desktop (7, then 2) on a BGRA renderer and hooks its paint and
    // resize once, however often it runs. A server resize to the renderer's own size leaves
    // the renderer alone and still copies the frame and tells of it; another size resizes it.
    void postConnectHooksTheRendererOnce()
    {
        rdp_bridge_config config{};
        config.host = "127.0.0.1";
        config.port = 3389;
        config.width = 1024;
        config.height = 768;
        Events events;
        Handle session(rdp_bridge_session_new(&config, record, &events));
        QVERIFY(session);
        int frames = 0;
        rdp_bridge_set_event_callback(session.get(), [](void *user) { ++*static_cast<int *>(user); }, &frames);
        freerdp *instance = session->instance;
        QVERIFY(instance->PostConnect(instance));
        QVERIFY(instance->PostConnect(instance));
        QList<uint32_t> kinds;
        for (const Event &e : events.taken())
            kinds << e.kind;
        QCOMPARE(kinds, (QList<uint32_t>{OBRE_RDP_STARTING_DESKTOP, OBRE_RDP_CONNECTED, OBRE_RDP_STARTING_DESKTOP,
                                         OBRE_RDP_CONNECTED}));
        rdpGdi *gdi = instance->context->gdi;
        QVERIFY(gdi);
        QCOMPARE(gdi->dstFormat, uint32_t(PIXEL_FORMAT_BGRA32));
        // Hooked once: the saved handlers are the engine's, never the bridge's own.
        QVERIFY(instance->update->EndPaint != session->savedEndPaint);
        QVERIFY(instance->update->DesktopResize != session->savedDesktopResize);
        QVERIFY(!rdp_bridge_frame_info(session.get(), nullptr, nullptr, nullptr, nullptr));

        QVERIFY(instance->update->DesktopResize(instance->context));
        QCOMPARE(instance->context->gdi, gdi);
        uint32_t width = 0, height = 0, stride = 0;
        uint64_t counter = 0;
        QVERIFY(rdp_bridge_frame_info(session.get(), &width, &height, &stride, &counter));
        QCOMPARE(QSize(int(width), int(height)), QSize(1024, 768));
        QCOMPARE(stride, 1024u * 4);
        QCOMPARE(counter, 1u);
        QCOMPARE(frames, 1);

        freerdp_settings_set_uint32(instance->settings, FreeRDP_DesktopWidth, 800);
        freerdp_settings_set_uint32(instance->settings, FreeRDP_DesktopHeight, 600);
        QVERIFY(instance->update->DesktopResize(instance->context));
        QCOMPARE(QSize(gdi->width, gdi->height), QSize(800, 600));
        QVERIFY(rdp_bridge_frame_info(session.get(), &width, &height, nullptr, &counter));
        QCOMPARE(QSize(int(width), int(height)), QSize(800, 600));
        QCOMPARE(counter, 2u);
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

    // Queued input wakes the worker's wait once; the next wait lasts its 250 ms again rather
    // than returning at once for ever (a worker spinning on a wake that stays set).
    void aWakeEndsOneWaitOnly()
    {
        rdp_bridge_config config{};
        config.host = "127.0.0.1";
        config.port = 3389;
        Handle session(rdp_bridge_session_new(&config, ignore, nullptr));
        QVERIFY(session);
        HANDLE handles[1];
        rdp_bridge_send_mouse(session.get(), 0x0800, 1, 1);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(rdpbridge::waitForWork(session.get(), handles, 0), DWORD(WAIT_OBJECT_0));
        QVERIFY(clock.elapsed() < 200);
        clock.restart();
        QCOMPARE(rdpbridge::waitForWork(session.get(), handles, 0), DWORD(WAIT_TIMEOUT));
        QVERIFY(clock.elapsed() >= 200);
        rdp_bridge_request_resize(session.get(), 1024, 768);
        QCOMPARE(rdpbridge::waitForWork(session.get(), handles, 0), DWORD(WAIT_OBJECT_0));
    }

    // The security mode picks the protocols the engine may negotiate (standard security allowed
    // here); a value past the table offers all three.
    void securityModeChoosesTheProtocols_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("nla");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("rdp");
        QTest::newRow("any") << 0u << true << true << true;
        QTest::newRow("NLA only") << 1u << true << false << false;
        QTest::newRow("TLS only") << 2u << false << true << false;
        QTest::newRow("standard only") << 3u << false << false << true;
        QTest::newRow("past the table") << 7u << true << true << true;
    }
    void securityModeChoosesTheProtocols()
    {
        QFETCH(uint, mode);
        QFETCH(bool, nla);
        QFETCH(bool, tls);
        QFETCH(bool, rdp);
        int port = LocalPortAllocator::firstPort;
        while (!LocalPortAllocator::canBind(port))
            ++port;
        rdp_bridge_config config{};
        config.host = "127.0.0.1";
        config.port = uint16_t(port); // nothing listens there
        config.security_mode = mode;
        config.allow_rdp_security = 1;
        Events events;
        Handle session(rdp_bridge_session_new(&config, record, &events));
        QVERIFY(session);
        QCOMPARE(rdp_bridge_session_start(session.get(), nullptr), 0);
        // Read once the refused connect has ended, so the engine no longer touches them.
        QTRY_VERIFY_WITH_TIMEOUT(!events.taken().isEmpty() && events.taken().last().kind == OBRE_RDP_FAILED, 60000);
        rdpSettings *settings = session->instance->settings;
        QCOMPARE(bool(freerdp_settings_get_bool(settings, FreeRDP_NlaSecurity)), nla);
        QCOMPARE(bool(freerdp_settings_get_bool(settings, FreeRDP_TlsSecurity)), tls);
        QCOMPARE(bool(freerdp_settings_get_bool(settings, FreeRDP_RdpSecurity)), rdp);
    }

    // A start the settings refuse (standard security only, which this host was not allowed)
    // returns -3 and leaves the handle unstarted: no worker, and freeing it joins nothing.
    void aRefusedStartLeavesTheHandleUnstarted()
    {
        rdp_bridge_config config{};
        config.host = "127.0.0.1";
        config.port = 3389;
        config.security_mode = 3;
        Events events;
        Handle session(rdp_bridge_session_new(&config, record, &events));
        QVERIFY(session);
        QCOMPARE(rdp_bridge_session_start(session.get(), nullptr), -3);
        QVERIFY(!session->started.load());
        QVERIFY(!session->worker.joinable());
        QCOMPARE(rdp_bridge_session_start(session.get(), nullptr), -3); // not -2: still unstarted
        session.reset();
        QVERIFY(events.taken().isEmpty());
    }

    // Freed while its connect waits on a server that never answers, a handle ends that connect:
    // the worker says disconnected, not failed, before the free returns.
    void freeingDuringTheConnectEndsItDisconnected()
    {
        QTcpServer silent; // accepts in the kernel's backlog and never speaks
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        rdp_bridge_config config{};
        config.host = "127.0.0.1";
        config.port = silent.serverPort();
        // Shared with the thread that frees: should the free hang, both outlive this test.
        const auto events = std::make_shared<Events>();
        rdp_bridge_session *session = rdp_bridge_session_new(&config, record, events.get());
        QVERIFY(session);
        QCOMPARE(rdp_bridge_session_start(session, nullptr), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!events->taken().isEmpty(), 30000); // negotiating
        QTest::qWait(300);
        const auto freed = std::make_shared<std::atomic<bool>>(false);
        std::thread([session, events, freed] {
            rdp_bridge_session_free(session);
            freed->store(true);
        }).detach();
        QVERIFY(QTest::qWaitFor([&] { return freed->load(); }, 10000));
        QList<uint32_t> kinds;
        for (const Event &e : events->taken())
            kinds << e.kind;
        QCOMPARE(kinds, (QList<uint32_t>{OBRE_RDP_NEGOTIATING, OBRE_RDP_DISCONNECTED}));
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
