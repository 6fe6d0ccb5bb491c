// How an RDP tab connects a saved session, how the session manager owns, audits and reports its
// engines, and how local input becomes RDP input.
#include "FakeRDPDriver.h"
#include "TestHome.h"
#include "TestRegistry.h"

#include "logging/AuditLogStore.h"
#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "platform/UserDefaults.h"
#include "rdp/RDPAuditEvents.h"
#include "rdp/RDPConnectPlan.h"
#include "rdp/RDPSessionManager.h"
#include "rdp/session/RDPCertificatePrompt.h"
#include "rdp/session/RDPInputMapping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace obre;
using S = RDPConnectionState::Case;
using K = RDPSessionEvent::Kind;
using Dot = ClusterConnectionVisualState;

namespace {

// Checks the rules under the RDP tab without a window or a network. Free functions turn a saved
// session, tunnels, screen sizes and pointer or key input into connection settings and RDP codes,
// and tests hold them to worked values. The manager tests use one rig whose factory hands out
// recording drivers: a test raises events on a driver, the engine passes them to the manager, and
// the rig reads back the audit records and the status dots. Driver events must follow the engine's
// connect, and audit records are read newest first.
Session rdpSession(const QString &host = QStringLiteral("web01"), qint64 port = 3389)
{
    Session s;
    s.name = QStringLiteral("Web 01");
    s.host = host;
    s.port = port;
    s.type = SessionType::rdp;
    return s;
}

TunnelConfig tunnel(const QString &localPort, bool running, const QString &bind = {})
{
    TunnelConfig t;
    t.label = QStringLiteral("jump");
    t.localPort = localPort;
    t.bindAddress = bind;
    t.destinationAddress = QStringLiteral("10.0.0.5");
    t.destinationPort = QStringLiteral("3389");
    t.isRunning = running;
    return t;
}

// The random part of the file name gives each rig settings of its own, so nothing one test stores
// shows up in another.
std::unique_ptr<UserDefaults> freshDefaults()
{
    return std::make_unique<UserDefaults>(test::TestHome::current().root() + QStringLiteral("/rdp-defaults-")
                                          + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".conf"));
}

// A manager over recording drivers, its own audit log and an in-memory trust store.
struct ManagerRig {
    // The order of these members matters. The audit log refers to the defaults, and the manager
    // refers to the log and calls back into the two lists; members are destroyed in reverse order,
    // so the manager goes first while all it uses is still there.
    std::unique_ptr<UserDefaults> defaults = freshDefaults();
    AuditLogStore audit{std::nullopt, *defaults};
    // Raw pointers in the order the engines were made; the list does not own the drivers. The last
    // one belongs to the newest attempt.
    QList<test::FakeRDPDriver *> drivers;
    QList<std::pair<QUuid, std::optional<Dot>>> dots;
    // The factory runs each time the manager needs a new engine, so the number of drivers is the
    // number of engines made. The last option, left empty, keeps the trust store in memory.
    RDPSessionManager manager{RDPSessionManager::Options{
        [this](RDPTrustStore &) {
            auto driver = std::make_unique<test::FakeRDPDriver>();
            drivers.append(driver.get());
            return driver;
        },
        &audit, std::nullopt}};

    ManagerRig()
    {
        // Reports that repeat the last pair are dropped, so the tests compare changes of the dot
        // and do not depend on how often the manager reports the same state.
        manager.setStatusSink([this](const QUuid &id, std::optional<Dot> dot) {
            if (dots.isEmpty() || dots.last() != std::pair{id, dot})
                dots.append({id, dot});
        });
    }
    QStringList actions() const
    {
        // The log lists the newest event first; prepending turns it round, so the tests can write
        // the actions in the order they happened.
        QStringList out;
        for (const AuditEvent &event : audit.recentEvents())
            out.prepend(event.action);
        return out;
    }
};

} // namespace

class RDPTabRulesTest : public QObject {
    Q_OBJECT

private slots:
    void portsAndDesktopSizes()
    {
        // Port 0 means no port was saved and gives the RDP default. Anything else is clamped into
        // 1 to 65535 and not wrapped: 70000 cut to 16 bits would give 4464, another port
        // altogether.
        QCOMPARE(rdpPort(0), quint16(3389));
        QCOMPARE(rdpPort(70000), quint16(65535));
        QCOMPARE(rdpPort(-5), quint16(1));
        QCOMPARE(rdpPort(3390), quint16(3390));
        // Each side is bounded on its own and the shape is not kept: 720 rises to 768 while the
        // width stays 1280, and 5120 falls to 4096 while the height stays 2880. A half pixel
        // rounds up, and an unknown screen gives 1920 by 1080.
        QCOMPARE(rdpDesktopSize(QSizeF(1280, 720)), QSize(1280, 768));
        QCOMPARE(rdpDesktopSize(QSizeF(5120, 2880)), QSize(4096, 2880));
        QCOMPARE(rdpDesktopSize(QSizeF(1024.5, 800)), QSize(1025, 800));
        QCOMPARE(rdpDesktopSize(std::nullopt), QSize(1920, 1080));
    }

    // The shared folder lies in Documents, is made on first use and kept; a folder that cannot
    // be made still gives its path, so the connection goes on.
    void shareFolderIsMadeOnceUnderDocuments()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The test removes a folder below, so it first makes sure that Documents lies in the
        // test's own home and not in the user's.
        QVERIFY(documents.startsWith(test::TestHome::current().root()));
        const QString expected = QDir(documents).filePath(QStringLiteral("OBRE RDP Share"));
        QDir(expected).removeRecursively();
        QCOMPARE(rdpShareFolder(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        // The file shows that the second call leaves the folder alone: were it made anew, the file
        // would be gone.
        QFile kept(QDir(expected).filePath(QStringLiteral("kept.txt")));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        QCOMPARE(rdpShareFolder(), expected);
        QVERIFY(kept.exists());

        QVERIFY(QDir(expected).removeRecursively());
        // A plain file of the same name stands where the folder should be, so the folder cannot be
        // made.
        QFile blocker(expected);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(rdpShareFolder(), expected);
        QVERIFY(blocker.remove());
    }

    void tunnelledConnections_data()
    {
        QTest::addColumn<QString>("localPort");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("pinHost");
        // The port is text and is read leniently: blanks around it and a leading plus sign are
        // accepted. Zero or letters make the tunnel unusable, and the session then goes straight
        // to its own host.
        QTest::newRow("running tunnel, blanks around the port") << " 13389 " << true << true << "127.0.0.1" << 13389 << "10.0.0.5";
        QTest::newRow("signed port") << "+13390" << true << true << "127.0.0.1" << 13390 << "10.0.0.5";
        QTest::newRow("port 0: direct") << "0" << true << true << "web01" << 3389 << "web01";
        QTest::newRow("port of letters: direct") << "abc" << true << true << "web01" << 3389 << "web01";
        QTest::newRow("no such tunnel: direct") << "13389" << true << false << "web01" << 3389 << "web01";
        // Whether the tunnel runs is not asked: a stopped one shows as a refused connection.
        QTest::newRow("tunnel stopped: still through it") << "13389" << false << true << "127.0.0.1" << 13389 << "10.0.0.5";
    }

    // Through a tunnel the certificate is pinned by the server behind it: the loopback end is
    // shared by every tunnelled server.
    void tunnelledConnections()
    {
        QFETCH(QString, localPort);
        QFETCH(bool, running);
        QFETCH(bool, matches);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, pinHost);
        Session session = rdpSession();
        const TunnelConfig t = tunnel(localPort, running);
        // A random id matches no tunnel in the list, which is how a session looks whose tunnel has
        // been deleted.
        session.tunnelId = matches ? t.id : QUuid::createUuid();
        const RDPConnectionConfig config = rdpConnectionConfig(session, {t}, QSize(1920, 1080), std::nullopt);
        QCOMPARE(config.host, host);
        QCOMPARE(int(config.port), port);
        QCOMPARE(config.pinHost(), pinHost);
        QCOMPARE(int(config.pinPort()), 3389);
    }

    void configCarriesUserAndStandardSecurityPermission()
    {
        Session session = rdpSession();
        session.username = QStringLiteral("bob");
        session.domain = QStringLiteral("CORP");
        auto config = rdpConnectionConfig(session, {}, QSize(1280, 800), QStringLiteral("/tmp/share"));
        QCOMPARE(config.username, std::optional(QStringLiteral("bob")));
        QCOMPARE(config.domain, std::optional(QStringLiteral("CORP")));
        QCOMPARE(config.driveName, std::optional(QStringLiteral("OBRE")));
        // The older security must stay off unless the saved session asks for it; the second half
        // of the test sets the flag and sees it carried over.
        QVERIFY(!config.allowStandardSecurity);
        session.allowStandardRDPSecurity = true;
        session.username.clear();
        config = rdpConnectionConfig(session, {}, QSize(1280, 800), std::nullopt);
        QVERIFY(config.allowStandardSecurity);
        // An empty user name becomes no value at all, not an empty string, and without a folder no
        // drive is offered.
        QVERIFY(!config.username && !config.drivePath);
    }

    void certificatePromptOnlyForUntrustedCertificates()
    {
        RDPTrustStore trust(std::nullopt);
        const RDPCertificateInfo presented{QStringLiteral("web01"), 3389, QStringLiteral("web01"), QStringLiteral("CN=ca"),
                                           QStringLiteral("aa:bb"), std::nullopt, std::nullopt};
        const RDPError tls = RDPError::of(RDPError::Case::tlsSecurityFailure);
        // An empty trust store makes this a first connection. The question needs both a failure
        // that concerns the certificate and a certificate to show, as the next two checks take
        // away one each.
        QCOMPARE(rdpCertificatePrompt(tls, presented, trust)->kind, RDPCertificatePrompt::Kind::firstConnection);
        QCOMPARE(rdpCertificatePrompt(RDPError::of(RDPError::Case::tcpConnectionFailure), presented, trust), std::nullopt);
        QCOMPARE(rdpCertificatePrompt(tls, std::nullopt, trust), std::nullopt);
        // The pin is stored without colons while the server's print has them, and they still count
        // as the same. With the certificate already trusted the failure has another cause, so
        // nothing is asked.
        trust.trust(QStringLiteral("web01"), 3389, QStringLiteral("aabb"), {}, {});
        QCOMPARE(rdpCertificatePrompt(tls, presented, trust), std::nullopt);
        // Trusting again replaces the pin for that host and port. The presented print no longer
        // matches it, so the question becomes one about a changed certificate.
        trust.trust(QStringLiteral("web01"), 3389, QStringLiteral("ccdd"), {}, {});
        QCOMPARE(rdpCertificatePrompt(RDPError::of(RDPError::Case::certificateRejected), presented, trust)->kind,
                 RDPCertificatePrompt::Kind::changed);
    }

    void managerKeepsOneEnginePerAttempt()
    {
        ManagerRig rig;
        const QUuid tab = QUuid::createUuid();
        const Session session = rdpSession();
        RDPSession &first = rig.manager.engine(tab, session, 0);
        // Asking again with the same tab and attempt number gives back the engine already made. A
        // view can therefore be built anew without dropping its connection; a new attempt number
        // is what replaces the engine and tears the old driver down.
        QCOMPARE(&rig.manager.engine(tab, session, 0), &first);
        QCOMPARE(rig.drivers.size(), 1);
        QCOMPARE(rig.manager.attemptOf(tab), 0);
        RDPSession &second = rig.manager.engine(tab, session, 1);
        QVERIFY(&second != &first);
        QCOMPARE(rig.drivers.size(), 2);
        QCOMPARE(rig.drivers.first()->teardowns, 1);
        QCOMPARE(rig.manager.engineOf(tab), &second);
        QCOMPARE(rig.manager.attemptOf(tab), 1);
    }

    void managerAuditsTransitionsAndFollowsTheDot()
    {
        ManagerRig rig;
        const QUuid tab = QUuid::createUuid();
        const Session session = rdpSession();
        RDPSession &engine = rig.manager.engine(tab, session, 0);
        test::FakeRDPDriver &driver = *rig.drivers.first();
        // Set before the connected event, because the size the driver reports at that moment goes
        // into the audit record as the resolution.
        driver.size = std::pair{1280, 800};
        RDPConnectionConfig config;
        config.host = session.host;
        engine.connect(config, QString());
        driver.onEvent(RDPSessionEvent::of(K::connected));
        driver.onEvent(RDPSessionEvent::reconnectingAt(1, 5));
        driver.onEvent(RDPSessionEvent::of(K::connected));
        driver.onEvent(RDPSessionEvent::of(K::disconnected));
        // The same connected event is recorded under two names: it is a first connection after the
        // start and a reconnection after a drop.
        QCOMPARE(rig.actions(), (QStringList{"rdp_session_connect_started", "rdp_session_connected",
                                             "rdp_session_reconnecting", "rdp_session_reconnected",
                                             "rdp_session_disconnected"}));
        // Five records, newest first: index 2 is the reconnecting one and index 3 the first
        // connected one.
        const AuditEvent &reconnecting = rig.audit.recentEvents().at(2);
        QCOMPARE(reconnecting.message, QStringLiteral("RDP reconnecting to web01:3389 (attempt 1 of 5)"));
        QCOMPARE(reconnecting.severity, AuditSeverity::warning);
        QCOMPARE(reconnecting.result, AuditResult::success);
        QCOMPARE(rig.audit.recentEvents().at(3).severity, AuditSeverity::info);
        QCOMPARE(rig.audit.recentEvents().at(3).details.value(QStringLiteral("resolution")), QStringLiteral("1280x800"));
        QList<std::optional<Dot>> dots;
        for (const auto &[id, dot] : rig.dots) {
            QCOMPARE(id, session.id);
            dots.append(dot);
        }
        // One dot for each change: made, connecting, connected, dropped, connected again, ended.
        // The orderly end goes back to unknown, whereas the failure further down gives
        // disconnected.
        QCOMPARE(dots, (QList<std::optional<Dot>>{Dot::unknown, Dot::connecting, Dot::healthy, Dot::connecting,
                                                  Dot::healthy, Dot::unknown}));

        // A failure is audited with its description; closing the tab removes the dot and
        // audits no disconnect.
        RDPSession &retry = rig.manager.engine(tab, session, 1);
        retry.connect(config, QString());
        rig.drivers.last()->onEvent(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::tcpConnectionFailure)));
        QCOMPARE(rig.audit.recentEvents().first().action, QStringLiteral("rdp_session_connect_failed"));
        // The retry's engine starts from idle: its connect is audited as a new start.
        QCOMPARE(rig.audit.recentEvents().at(1).action, QStringLiteral("rdp_session_connect_started"));
        QCOMPARE(rig.actions().count(QStringLiteral("rdp_session_connect_started")), 2);
        QCOMPARE(rig.audit.recentEvents().first().errorMessage, std::optional(QStringLiteral("TCP connection failed")));
        QCOMPARE(rig.dots.last().second, std::optional(Dot::disconnected));
        // Closing a tab tears the driver down but must not look like a session that ended by
        // itself, so the number of records has to stay as it is.
        const qsizetype before = rig.audit.recentEvents().size();
        rig.manager.closeSession(tab);
        QCOMPARE(rig.audit.recentEvents().size(), before);
        QCOMPARE(rig.dots.last().second, std::nullopt);
        QCOMPARE(rig.manager.engineOf(tab), nullptr);
        QCOMPARE(rig.drivers.last()->teardowns, 1);
    }

    // Two engines of one saved session (a duplicated tab): closing one leaves the dot to the
    // other, and it goes only with the last.
    void closingOneOfTwoEnginesKeepsTheSessionsDot()
    {
        ManagerRig rig;
        const Session session = rdpSession();
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        RDPConnectionConfig config;
        config.host = session.host;
        rig.manager.engine(first, session, 0).connect(config, QString());
        rig.drivers.last()->onEvent(RDPSessionEvent::of(K::connected));
        // Both tabs report under the same saved session's id, so the later failure covers the
        // healthy dot of the first tab until the failed tab is closed.
        rig.manager.engine(second, session, 0).connect(config, QString());
        rig.drivers.last()->onEvent(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::tcpConnectionFailure)));
        QCOMPARE(rig.dots.last().second, std::optional(Dot::disconnected));

        rig.manager.closeSession(second);
        QCOMPARE(rig.dots.last(), (std::pair{session.id, std::optional(Dot::healthy)}));
        rig.manager.closeSession(first);
        QCOMPARE(rig.dots.last(), (std::pair{session.id, std::optional<Dot>()}));
    }

    void managerAuditsFileTransfersOfOpenTabsOnly()
    {
        ManagerRig rig;
        const QUuid tab = QUuid::createUuid();
        RDPSession &engine = rig.manager.engine(tab, rdpSession(), 0);
        engine.onFileTransfer({RDPFileTransferEvent::Phase::failed, RDPFileTransferEvent::Direction::download,
                               QStringLiteral("/tmp/x/report.pdf"), 42, QStringLiteral("file too large")});
        const AuditEvent &event = rig.audit.recentEvents().first();
        QCOMPARE(event.action, QStringLiteral("rdp_remote_file_download_failed"));
        // The detail holds the last part of the path, so report.pdf stands for /tmp/x/report.pdf.
        QCOMPARE(event.details.value(QStringLiteral("filename")), QStringLiteral("report.pdf"));
        QCOMPARE(event.result, AuditResult::failure);
    }

    void auditDetailsKeepOnlyWhatIsThere()
    {
        ManagerRig rig;
        Session session = rdpSession();
        session.port = -1;
        RDPAuditEvents::connectStarted(rig.audit, session);
        const AuditEvent started = rig.audit.recentEvents().first();
        // A port that cannot be one is left out of the details, while the message still shows the
        // saved value. Port 0 further down is written as 3389 in the details.
        QVERIFY(!started.details.contains(QStringLiteral("port")));
        QVERIFY(started.message.endsWith(QStringLiteral(":-1")));

        // A folder's name ends in a slash; its last component is still its name.
        session.port = 0;
        RDPAuditEvents::fileTransfer(rig.audit, session,
                                     {RDPFileTransferEvent::Phase::started, RDPFileTransferEvent::Direction::upload,
                                      QStringLiteral("C:/drop/reports/"), std::nullopt, std::nullopt});
        const AuditEvent file = rig.audit.recentEvents().first();
        QCOMPARE(file.details.value(QStringLiteral("filename")), QStringLiteral("reports"));
        QCOMPARE(file.message, QStringLiteral("RDP file upload started: C:/drop/reports/"));
        QCOMPARE(file.details.value(QStringLiteral("port")), QStringLiteral("3389"));
        QVERIFY(!file.details.contains(QStringLiteral("size")));
        QCOMPARE(file.result, AuditResult::started);
    }

    // The remote account goes on the session records only, and only when the session has one;
    // an empty host names no target.
    void auditNamesTheAccountAndHostOnlyWhenKnown()
    {
        ManagerRig rig;
        Session session = rdpSession(QStringLiteral("rdp01"), 0);
        session.username = QStringLiteral("alice");
        session.domain = QStringLiteral("CORP");
        RDPAuditEvents::connected(rig.audit, session, QStringLiteral("1920x1080"));
        const AuditEvent connected = rig.audit.recentEvents().first();
        QCOMPARE(connected.message, QStringLiteral("RDP session connected to rdp01:3389"));
        // The whole map is compared, so a detail added by mistake fails here as well as a missing
        // one. In the transfer record below, the account's name and domain must be absent.
        QCOMPARE(connected.details, (QMap<QString, QString>{{"host", "rdp01"},
                                                            {"port", "3389"},
                                                            {"remoteUser", "alice"},
                                                            {"domain", "CORP"},
                                                            {"resolution", "1920x1080"}}));
        QCOMPARE(connected.targetId, std::optional(session.id));
        QCOMPARE(connected.targetName, std::optional(QStringLiteral("rdp01")));

        RDPAuditEvents::fileTransfer(rig.audit, session,
                                     {RDPFileTransferEvent::Phase::completed, RDPFileTransferEvent::Direction::download,
                                      QStringLiteral("notes.txt"), 12, std::nullopt});
        const AuditEvent file = rig.audit.recentEvents().first();
        QCOMPARE(file.details, (QMap<QString, QString>{{"host", "rdp01"},
                                                       {"port", "3389"},
                                                       {"direction", "download"},
                                                       {"filename", "notes.txt"},
                                                       {"size", "12"}}));

        Session bare = rdpSession(QString(), 3390);
        RDPAuditEvents::disconnected(rig.audit, bare);
        const AuditEvent ended = rig.audit.recentEvents().first();
        QCOMPARE(ended.details, (QMap<QString, QString>{{"port", "3390"}}));
        QCOMPARE(ended.targetName, std::nullopt);
        QCOMPARE(ended.message, QStringLiteral("RDP session disconnected from :3390"));
    }

    void remotePoints()
    {
        const QSize frame(1280, 800);
        // A 1280 by 800 frame in a 640 by 800 view is drawn at half size, 640 by 400, with a bar
        // of 200 above and below. The point (320, 400) is therefore 320 and 200 into the picture,
        // which doubled gives (640, 400).
        QCOMPARE(rdpRemotePoint(QPointF(320, 400), QSizeF(640, 800), frame), std::optional(QPoint(640, 400)));
        // The second point lies in the upper bar, 150 above the picture, and is held at row 0. The
        // third is past both edges and is held at the last pixel, 1279 by 799, not at the frame's
        // size.
        QCOMPARE(rdpRemotePoint(QPointF(10, 50), QSizeF(640, 800), frame), std::optional(QPoint(20, 0)));
        QCOMPARE(rdpRemotePoint(QPointF(700, 900), QSizeF(640, 800), frame), std::optional(QPoint(1279, 799)));
        // With an empty frame or an empty view there is no scale to compute, so there is no point
        // either.
        QCOMPARE(rdpRemotePoint(QPointF(1, 1), QSizeF(640, 800), QSize()), std::nullopt);
        QCOMPARE(rdpRemotePoint(QPointF(1, 1), QSizeF(0, 0), frame), std::nullopt);
    }

    void wheelTurns_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("flags");
        // The low nine bits hold the turn as a signed number. Up 120 is 0x078 and with 0x0200
        // gives 0x0278; down 120 is 512 - 120 = 0x188 and gives 0x0388.
        QTest::newRow("one notch up") << 120 << false << 0x0278;
        QTest::newRow("one notch down") << -120 << false << 0x0388;
        // The turn is clamped to what nine signed bits can hold, -256 to 255: 360 becomes 0x0FF
        // and -480 becomes 0x100. Cut off instead of clamped, 360 would read as -152, a turn the
        // other way.
        QTest::newRow("three notches clamp") << 360 << false << 0x02FF;
        QTest::newRow("far down clamps at -256") << -480 << false << 0x0300;
        QTest::newRow("fine turn") << 1 << false << 0x0201;
        // A sideways turn carries 0x0400 in place of 0x0200: -60 is 0x1C4 in nine bits, which
        // gives 0x05C4.
        QTest::newRow("horizontal") << -60 << true << 0x05C4;
    }

    void wheelTurns()
    {
        QFETCH(int, delta);
        QFETCH(bool, horizontal);
        QFETCH(int, flags);
        QCOMPARE(rdpWheelFlags(delta, horizontal), std::optional(flags));
        QCOMPARE(rdpWheelFlags(0, horizontal), std::nullopt);
    }

    void x11KeyCodesBecomeScancodes_data()
    {
        QTest::addColumn<int>("keycode");
        QTest::addColumn<int>("scancode");
        QTest::addColumn<bool>("extended");
        QTest::newRow("a") << 38 << 0x1E << false;
        QTest::newRow("Return") << 36 << 0x1C << false;
        QTest::newRow("Escape") << 9 << 0x01 << false;
        QTest::newRow("Left") << 113 << 0x4B << true;
        QTest::newRow("Right Control") << 105 << 0x1D << true;
        QTest::newRow("Super") << 133 << 0x5B << true;
        // The keypad's Enter and Return share scancode 0x1C and differ in the extended mark alone,
        // so losing the mark would turn one key into the other.
        QTest::newRow("keypad Enter") << 104 << 0x1C << true;
        QTest::newRow("F11") << 95 << 0x57 << false;
    }

    void x11KeyCodesBecomeScancodes()
    {
        QFETCH(int, keycode);
        QFETCH(int, scancode);
        QFETCH(bool, extended);
        QCOMPARE(rdpScancodeForX11(quint32(keycode)), std::optional(RDPScancode{scancode, extended}));
        // Key code 0 names no key. The missing result lets a caller tell such a key apart and send
        // its text instead.
        QCOMPARE(rdpScancodeForX11(0), std::nullopt);
    }
};

OBRE_TEST(RDPTabRulesTest)

#include "RDPTabRulesTest.moc"
