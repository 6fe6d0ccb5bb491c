/*
 * Checks the host guess made from a session's type, name and host, the service that caches it per
 * session id, and the symbol name picked from both. The data table of guess() feeds
 * inferFingerprint directly, so those rows involve no cache. The cache tests share one
 * SessionFingerprintService per test and tell a cached guess from a new one by renaming the
 * session between calls. The thread test depends on the main thread's event loop: a guess made on
 * another thread reaches the store only once that loop runs.
 */
#include "TestRegistry.h"
#include "model/Session.h"
#include "monitoring/SessionFingerprintService.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace obre;

namespace {

// Only the three arguments are set and the other fields keep their defaults, so a wrong guess can
// only come from the type, the name or the host.
Session named(const QString &name, const QString &host = {}, SessionType type = SessionType::ssh)
{
    Session session;
    session.name = name;
    session.host = host;
    session.type = type;
    return session;
}

} // namespace

class SessionFingerprintTest : public QObject {
    Q_OBJECT
private slots:
    // The two enums travel through the table as int and are cast back in guess(), so the columns
    // need only types that Qt Test already knows.
    void guess_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("os");
        QTest::addColumn<int>("kind");
        QTest::addColumn<float>("confidence");
        const int ssh = int(SessionType::ssh);
        const auto row = [&](const char *tag, int type, const QString &name, const QString &host, DetectedOS os,
                             DetectedDeviceKind kind, float confidence) {
            QTest::newRow(tag) << type << name << host << int(os) << int(kind) << confidence;
        };
        // The name holds a vendor word that would give a network appliance for an ssh session.
        // Expecting a workstation at 1.0 shows that the local type is settled before the words are
        // read.
        row("local decides before words", int(SessionType::local), "cisco lab", "", DetectedOS::macos,
            DetectedDeviceKind::workstation, 1.0f);
        row("nothing to read", ssh, "", "", DetectedOS::linux, DetectedDeviceKind::linuxServer, 0.5f);
        row("vendor, lower-cased", ssh, "MikroTik hAP", "", DetectedOS::networkOS, DetectedDeviceKind::networkAppliance,
            0.9f);
        row("switch", ssh, "core-sw1", "", DetectedOS::networkOS, DetectedDeviceKind::networkSwitch, 0.83f);
        row("router", ssh, "edge", "gw.example.net", DetectedOS::networkOS, DetectedDeviceKind::router, 0.83f);
        // Both fields carry a known word: "db" in the name stands for a server role and "fw" in
        // the host for a firewall. The firewall has to win although the name comes first.
        row("firewall in host before server role", ssh, "db-primary", "fw01", DetectedOS::networkOS,
            DetectedDeviceKind::firewall, 0.88f);
        row("windows", ssh, "AD-01", "", DetectedOS::windows, DetectedDeviceKind::windowsServer, 0.72f);
        row("mac", ssh, "build mac", "", DetectedOS::macos, DetectedDeviceKind::macServer, 0.7f);
        // "darwin" contains "win", so a substring search for Windows would claim it.
        row("darwin is a mac, not windows", ssh, "darwin-ci", "", DetectedOS::macos, DetectedDeviceKind::macServer,
            0.7f);
        row("server role", ssh, "web-01", "", DetectedOS::linux, DetectedDeviceKind::linuxServer, 0.75f);
        // A word with a digit inside it must match as it stands, because "k8s" cut at its digit
        // would no longer be the listed word.
        row("token with a digit", ssh, "k8s-master", "", DetectedOS::linux, DetectedDeviceKind::linuxServer, 0.75f);
        row("no list", ssh, "Grafana", "10.0.0.9", DetectedOS::linux, DetectedDeviceKind::linuxServer, 0.5f);
        // Whole words only: these read as other kinds under a substring test.
        row("load-balancer is no windows", ssh, "load-balancer", "", DetectedOS::linux, DetectedDeviceKind::linuxServer,
            0.5f);
        row("machine is no mac", ssh, "machine", "", DetectedOS::linux, DetectedDeviceKind::linuxServer, 0.5f);
        row("swarm is no switch", ssh, "swarm-manager", "", DetectedOS::linux, DetectedDeviceKind::linuxServer, 0.5f);
        row("showcase is no windows", ssh, "showcase", "", DetectedOS::linux, DetectedDeviceKind::linuxServer, 0.5f);
        row("telnet reads words too", int(SessionType::telnet), "asa-edge", "", DetectedOS::networkOS,
            DetectedDeviceKind::firewall, 0.88f);
    }
    void guess()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, host);
        QFETCH(int, os);
        QFETCH(int, kind);
        QFETCH(float, confidence);
        const Session session = named(name, host, SessionType(type));
        const SessionFingerprint fingerprint = inferFingerprint(session);
        QCOMPARE(fingerprint.sessionId, session.id);
        QCOMPARE(toRaw(fingerprint.os), toRaw(DetectedOS(os)));
        QCOMPARE(toRaw(fingerprint.deviceKind), toRaw(DetectedDeviceKind(kind)));
        // QCOMPARE on floats is a fuzzy comparison, so the confidences in the table need not match
        // to the last bit.
        QCOMPARE(fingerprint.confidence, confidence);
        QVERIFY(!fingerprint.isProbed);
    }

    // Words are lower-cased and split at dashes, dots and underscores. A word ending in digits is
    // also listed without them, after the plain words: "fw01_dmz" gives "fw01", "dmz", then "fw".
    // The bare number "01" adds no such extra, and an empty string gives an empty list.
    void words()
    {
        QCOMPARE(fingerprintWords("Web-01.Prod"), QStringList({"web", "01", "prod"}));
        QCOMPARE(fingerprintWords("fw01_dmz"), QStringList({"fw01", "dmz", "fw"}));
        QCOMPARE(fingerprintWords(""), QStringList());
    }

    void cacheKeepsGuessUntilRemoved()
    {
        SessionFingerprintService service;
        QSignalSpy changed(&service, &SessionFingerprintService::fingerprintsChanged);
        Session session = named("web-01");
        const SessionFingerprint first = service.fingerprint(session);
        QCOMPARE(changed.size(), 1);
        // The id stays the same while the new name would now read as a firewall. An unchanged
        // detectedAt and the old linuxServer kind prove that the second call came from the cache.
        session.name = "fw-01";
        const SessionFingerprint again = service.fingerprint(session);
        QCOMPARE(again.detectedAt, first.detectedAt);
        QCOMPARE(again.deviceKind, DetectedDeviceKind::linuxServer);
        service.removeFingerprint(session.id);
        QCOMPARE(service.fingerprint(session).deviceKind, DetectedDeviceKind::firewall);
    }

    void otherThreadStoresOnMainQueue()
    {
        SessionFingerprintService service;
        const Session session = named("rtr-1");
        SessionFingerprint fromThread;
        QThread *thread = QThread::create([&] { fromThread = service.fingerprint(session); });
        thread->start();
        // wait() blocks the main thread without running its event loop, so a store queued by the
        // worker cannot have happened when contains() is first checked. QTRY_VERIFY then runs the
        // loop and lets it through.
        QVERIFY(thread->wait(120000));
        delete thread;
        QCOMPARE(fromThread.deviceKind, DetectedDeviceKind::router);
        QVERIFY(!service.fingerprints().contains(session.id));
        QTRY_VERIFY_WITH_TIMEOUT(service.fingerprints().contains(session.id), 120000);
    }

    void symbols()
    {
        const SessionFingerprint windows{{}, DetectedOS::windows, DetectedDeviceKind::windowsServer, 0.72f, {}, false};
        QCOMPARE(sessionSymbolName(named("x"), nullptr), QString("terminal.fill"));
        QCOMPARE(sessionSymbolName(named("x", {}, SessionType::rdp), nullptr), QString("display"));
        QCOMPARE(sessionSymbolName(named("x", {}, SessionType::telnet), nullptr), QString("network"));
        // A web session keeps its globe even with a Windows fingerprint at hand, while the ssh
        // session on the next line changes from "terminal.fill" to "pc" because of it.
        QCOMPARE(sessionSymbolName(named("x", {}, SessionType::web), &windows), QString("globe"));
        QCOMPARE(sessionSymbolName(named("x"), &windows), QString("pc"));
    }
};

OBRE_TEST(SessionFingerprintTest)
#include "SessionFingerprintTest.moc"
