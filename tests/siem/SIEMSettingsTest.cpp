/*
 * Checks that the settings object reads the siem. entries of UserDefaults, writes changes straight
 * back and makes a running exporter follow them. Each test starts with those entries cleared and
 * makes its exporter before the settings that refer to it. The exporter gets no configuration
 * provider, so what the setters store is what steers it. The last test plays the collector with a
 * local TCP server and judges by the bytes and connections that arrive.
 */
#include "TestRegistry.h"
#include "logging/SIEMKeychain.h"
#include "logging/SIEMSettings.h"
#include "logging/SyslogExporter.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace obre;

class SIEMSettingsTest : public QObject {
    Q_OBJECT

    static void clearSiemDefaults()
    {
        // keys() hands back a list of its own, so removing entries inside the loop does not
        // disturb the iteration.
        for (const QString &key : UserDefaults::standard().dictionary().keys())
            if (key.startsWith("siem."))
                UserDefaults::standard().remove(key);
    }

    static QStringList siemKeys()
    {
        QStringList keys;
        for (const QString &key : UserDefaults::standard().dictionary().keys())
            if (key.startsWith("siem."))
                keys << key;
        return keys;
    }

    static AuditEvent event()
    {
        AuditEvent e;
        e.id = QUuid::createUuid();
        e.timestamp = QDateTime::currentDateTimeUtc();
        e.macUsername = "alice";
        e.action = "app_launched";
        e.message = "launched";
        return e;
    }

private slots:
    // Identities saved by these tests stay in memory; flagsAreTakenWhenMade also needs exactly
    // this type for its cast.
    void initTestCase() { Keychain::setShared(std::make_unique<MemoryKeychain>()); }
    void init() { clearSiemDefaults(); }

    void madeOnEmptyDefaultsWritesNothing()
    {
        SyslogExporter exporter(SyslogExporter::Options{});
        SIEMSettings settings(UserDefaults::standard(), exporter);
        // Comes before the getters, so it covers construction alone: the values below are
        // fallbacks, not stored entries.
        QCOMPARE(siemKeys(), QStringList{});
        QCOMPARE(settings.port(), qint64(6514));
        QCOMPARE(settings.transport(), SIEMTransportKind::tls);
        QCOMPARE(settings.appName(), QString("OBRE"));
        QVERIFY(!settings.hasCustomCA() && !settings.hasClientIdentity());
    }

    // Both flags are taken once, when the settings are made: a stored identity counts, a
    // keychain that fails counts as none, and a CA file that appears later waits for the next
    // start while the next snapshot already carries it.
    void flagsAreTakenWhenMade()
    {
        SyslogExporter exporter(SyslogExporter::Options{});
        SIEMSettings::removeCustomCA();
        // These bytes are no PKCS#12 file and the save must still succeed, so the flag tells that
        // something is stored, not that it can be opened.
        QVERIFY(SIEMKeychain().save("not-really-pkcs12", "pw").has_value());
        {
            SIEMSettings settings(UserDefaults::standard(), exporter);
            QVERIFY(settings.hasClientIdentity());
            QVERIFY(!settings.hasCustomCA());
            QVERIFY(SIEMSettings::installCustomCA("-----BEGIN CERTIFICATE-----\n").has_value());
            QVERIFY(!settings.hasCustomCA());
            QCOMPARE(SIEMSettings::loadConfig().caCertPath, std::optional(SIEMSettings::customCAURL()));
        }
        auto &keychain = static_cast<MemoryKeychain &>(Keychain::shared());
        keychain.failWith = KeychainError::Unavailable;
        SIEMSettings failing(UserDefaults::standard(), exporter);
        // The failure spans only the constructor. The identity is readable again before the flag
        // is checked, so a getter that asked the keychain anew would return true and fail the
        // test.
        keychain.failWith.reset();
        QVERIFY(!failing.hasClientIdentity());
        QVERIFY(failing.hasCustomCA());
        // init() clears only the defaults, so the CA file and the identity must go here or later
        // tests would find them.
        SIEMSettings::removeCustomCA();
        SIEMKeychain().remove();
    }

    void assignmentsWriteThroughAndConnectionFieldsReconnect()
    {
        QTcpServer collector;
        QVERIFY(collector.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> connections;
        connect(&collector, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = collector.nextPendingConnection())
                connections << socket;
        });
        // peek() leaves the bytes in the socket, so each poll sees everything since the connection
        // opened, up to 65536 bytes; an index with no connection yet gives an empty array.
        auto received = [&](int index) { return connections.value(index) ? connections[index]->peek(1 << 16) : QByteArray(); };

        SyslogExporter exporter(SyslogExporter::Options{});
        SIEMSettings settings(UserDefaults::standard(), exporter);
        settings.setEnabled(true);
        settings.setHost("127.0.0.1");
        settings.setPort(collector.serverPort());
        settings.setTransport(SIEMTransportKind::tcp);
        settings.setMinSeverity(AuditSeverity::debug);
        settings.setOrganization("Acme");
        QCOMPARE(UserDefaults::standard().value("siem.transport").toString(), QString("tcp"));
        QCOMPARE(UserDefaults::standard().value("siem.minSeverity").toString(), QString("debug"));
        QCOMPARE(SIEMSettings::loadConfig().port, qint64(collector.serverPort()));
        QCOMPARE(SIEMSettings::loadConfig().organization, QString("Acme"));

        exporter.enqueue(event());
        // Syslog priority is facility * 8 + severity: 16 * 8 + 6 (informational) = 134.
        QTRY_VERIFY(received(0).contains(" <134>1 "));

        // Message fields take effect on the open connection.
        settings.setFacility(17);
        settings.setAppName("Ops");
        exporter.enqueue(event());
        // Facility 17 gives 17 * 8 + 6 = 142. The first message is still among the peeked bytes.
        QTRY_VERIFY(received(0).contains("<142>1 ") && received(0).contains(" Ops "));
        QCOMPARE(connections.size(), 1);

        // Assigning the same host still stores it and makes the next event reconnect.
        QSignalSpy hostChanged(&settings, &SIEMSettings::hostChanged);
        settings.setHost("127.0.0.1");
        QCOMPARE(hostChanged.count(), 0);
        exporter.enqueue(event());
        QTRY_COMPARE(connections.size(), 2);
        QTRY_VERIFY(received(1).contains("<142>1 "));
    }
};

OBRE_TEST(SIEMSettingsTest)
#include "SIEMSettingsTest.moc"
