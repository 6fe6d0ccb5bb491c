/*
 * Checks how stored SIEM settings come back: the tests write defaults, a custom CA file or a
 * keychain item, let SIEMSettings::loadConfig() build a SIEMConfig snapshot, and compare its
 * fields. Certificate parsing and the step from snapshot to formatter options are checked beside
 * it. Defaults, shared keychain and CA file outlive a single test, so initTestCase() puts a
 * MemoryKeychain in place first and init() then empties all three before each test or data row.
 */
#include "SiemCertificates.h"
#include "StoredNames.h"
#include "TestRegistry.h"
#include "logging/SIEMKeychain.h"
#include "logging/SIEMSettings.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QTest>

using namespace obre;
using obre::test::SiemCertificates;

class SIEMConfigTest : public QObject {
    Q_OBJECT

    SiemCertificates m_certs;

    static void clearSiemDefaults()
    {
        // The list from keys() is separate from the store, so removing entries inside the loop
        // does not disturb the iteration. Keys without the prefix are left alone.
        for (const QString &key : UserDefaults::standard().dictionary().keys())
            if (key.startsWith("siem."))
                UserDefaults::standard().remove(key);
    }

private slots:
    void initTestCase()
    {
        // This has to precede the first init(), whose SIEMKeychain().remove() works on the shared
        // keychain; without it the tests would touch whichever keychain was shared before.
        Keychain::setShared(std::make_unique<MemoryKeychain>());
        auto certs = SiemCertificates::shared();
        QVERIFY2(certs, qPrintable(certs.error()));
        m_certs = *certs;
    }

    void init()
    {
        clearSiemDefaults();
        SIEMSettings::removeCustomCA();
        SIEMKeychain().remove();
    }

    void emptyDefaultsGiveTheDefaultSnapshot()
    {
        // With no siem. key stored, each value below is the fallback of its key. A missing CA
        // shows as an empty optional, not as an empty path.
        const SIEMConfig config = SIEMSettings::loadConfig();
        QCOMPARE(config.enabled, false);
        QCOMPARE(config.host, QString());
        QCOMPARE(config.port, qint64(6514));
        QCOMPARE(config.transport, SIEMTransportKind::tls);
        QCOMPARE(config.tlsVerify, true);
        QCOMPARE(config.facility, qint64(16));
        QCOMPARE(config.minSeverity, AuditSeverity::info);
        QCOMPARE(config.appName, QString("OBRE"));
        QCOMPARE(config.enterpriseId, QString());
        QCOMPARE(config.organization, QString());
        QVERIFY(!config.caCertPath);
        QVERIFY(!config.hasClientIdentity);
        QVERIFY(!SIEMSettings::isExportEnabled());
    }

    void storedTextsAreReadStrictly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Each row stores one value under key and names the snapshot field to look at. Matching is
        // exact: "TCP" in capitals is unknown, and an unknown transport becomes tls, so a bad
        // value never selects plaintext. An unknown severity becomes info, and a port or switch of
        // the wrong type gets its default.
        QTest::newRow("tcp") << "siem.transport" << QVariant("tcp") << "transport" << "tcp";
        QTest::newRow("udp means tls") << "siem.transport" << QVariant("udp") << "transport" << "tls";
        QTest::newRow("TCP means tls") << "siem.transport" << QVariant("TCP") << "transport" << "tls";
        QTest::newRow("TLS means tls") << "siem.transport" << QVariant("TLS") << "transport" << "tls";
        QTest::newRow("critical") << "siem.minSeverity" << QVariant("critical") << "minSeverity" << "critical";
        QTest::newRow("error means info") << "siem.minSeverity" << QVariant("error") << "minSeverity" << "info";
        QTest::newRow("Debug means info") << "siem.minSeverity" << QVariant("Debug") << "minSeverity" << "info";
        QTest::newRow("port not a number") << "siem.port" << QVariant("syslog") << "port" << "6514";
        QTest::newRow("port") << "siem.port" << QVariant(514) << "port" << "514";
        QTest::newRow("enabled not a boolean") << "siem.enabled" << QVariant("maybe") << "enabled" << "false";
    }

    void storedTextsAreReadStrictly()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        UserDefaults::standard().setValue(key, stored);
        const SIEMConfig config = SIEMSettings::loadConfig();
        // The fields differ in type, so the one under test is turned into text to fit the single
        // expected column; a field name not matched here is taken as enabled.
        const QString actual = field == "transport"     ? toRaw(config.transport)
                               : field == "minSeverity" ? toRaw(config.minSeverity)
                               : field == "port"        ? QString::number(config.port)
                                                        : (config.enabled ? "true" : "false");
        QCOMPARE(actual, expected);
    }

    void transportStoredNamesStayAsWritten()
    {
        using K = SIEMTransportKind;
        // The stored words are pinned because a renamed one would make existing settings fall back
        // to tls. siemTransportKindFromStored() returns a kind for unknown text too, hence the
        // wrapping in std::optional to suit the helper.
        test::verifyStoredNames<K>(
            std::array{K::tls, K::tcp}, {{K::tls, "tls"}, {K::tcp, "tcp"}}, [](K kind) { return toRaw(kind); },
            [](const QString &text) { return std::optional(siemTransportKindFromStored(text)); });
        QCOMPARE(displayName(K::tls), QStringLiteral("TLS"));
        QCOMPARE(displayName(K::tcp), QStringLiteral("TCP"));
    }

    // Qt Test calls this after initTestCase(), so m_certs is already filled when the rows are
    // built.
    void parsesCertificateFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("commonNames");
        const QByteArray ca = m_certs.read(m_certs.caPem());
        const QByteArray other = m_certs.read(m_certs.serverPem());
        QByteArray damaged = ca;
        // The BEGIN line is 27 characters long, so a search from 30 passes its line break and
        // finds the end of the first Base64 line. The four "!" therefore land inside the second
        // line, leaving the BEGIN and END markers whole.
        damaged.replace(damaged.indexOf('\n', 30) + 5, 4, "!!!!");
        const QString caName = QSslCertificate(ca).subjectInfo(QSslCertificate::CommonName).join(',');
        // Takes just the Base64 between the two marker lines: from after the first line break up
        // to "-----END".
        const QByteArray body = ca.mid(ca.indexOf('\n') + 1, ca.indexOf("-----END") - ca.indexOf('\n') - 1);

        QByteArray unicodeSpaces = ca;
        // A replaced length of 0 inserts the two Unicode spaces without dropping any Base64, so
        // the certificate must still parse once they are ignored.
        unicodeSpaces.replace(unicodeSpaces.indexOf('\n', 30) + 8, 0, "\u00a0\u2028");
        QTest::newRow("no-break space and line separator in a block") << unicodeSpaces << QStringList{caName};
        QTest::newRow("two blocks in file order") << ca + "\n" + other << QStringList{caName, "localhost"};
        QTest::newRow("damaged block skipped") << damaged + other << QStringList{"localhost"};
        QTest::newRow("BEGIN without END") << ca.left(ca.indexOf("-----END")) << QStringList{};
        QTest::newRow("DER") << QSslCertificate(ca).toDer() << QStringList{caName};
        QTest::newRow("bare base64") << body << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }

    void parsesCertificateFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, commonNames);
        QStringList names;
        for (const QSslCertificate &c : SIEMSettings::parseCertificates(bytes))
            names << c.subjectInfo(QSslCertificate::CommonName).join(',');
        QCOMPARE(names, commonNames);
    }

    void installedCustomCAIsPrivateAndReachesTheSnapshot()
    {
        // Two certificates in one file show that the bytes are kept as given and that both are
        // found again below.
        const QByteArray pem = m_certs.read(m_certs.caPem()) + m_certs.read(m_certs.serverPem());
        QVERIFY(SIEMSettings::installCustomCA(pem).has_value());
        QVERIFY(SIEMSettings::customCAInstalled());
        // Qt reports the owner's rights twice, as Owner and as User, so both pairs are expected:
        // 0x4000 + 0x2000 + 0x0400 + 0x0200 = 0x6600. The mask keeps the group and other digits in
        // the comparison, so any right given to them fails it.
        QCOMPARE(QFile::permissions(SIEMSettings::customCAURL()) & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QFile file(SIEMSettings::customCAURL());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), pem);
        QCOMPARE(SIEMSettings::loadConfig().caCertPath, std::optional(SIEMSettings::customCAURL()));
        QCOMPARE(SIEMSettings::customCACertificateData().size(), 2);

        SIEMSettings::removeCustomCA();
        QVERIFY(!SIEMSettings::loadConfig().caCertPath);
        QVERIFY(SIEMSettings::customCACertificateData().isEmpty());
        SIEMSettings::removeCustomCA(); // silent when gone
    }

    void snapshotSeesAStoredClientIdentity()
    {
        QVERIFY(!SIEMSettings::loadConfig().hasClientIdentity);
        QVERIFY(SIEMKeychain().save("p12", "").has_value());
        QVERIFY(SIEMSettings::loadConfig().hasClientIdentity);
        // A keychain that cannot be read counts as having no identity, although the item saved
        // above is still in it.
        static_cast<MemoryKeychain &>(Keychain::shared()).failWith = KeychainError::Unavailable;
        QVERIFY(!SIEMSettings::loadConfig().hasClientIdentity);
        // The shared keychain stays in place for the following tests, so the failure has to be
        // lifted again.
        static_cast<MemoryKeychain &>(Keychain::shared()).failWith.reset();
    }

    void formatterOptionsFollowTheSnapshot()
    {
        SIEMConfig config;
        config.appName = "Ops";
        config.facility = 20;
        config.enterpriseId = "32473";
        SyslogFormatter::Options options = config.formatterOptions();
        QCOMPARE(options.appName, QString("Ops"));
        QCOMPARE(options.facility, qint64(20));
        QCOMPARE(options.enterpriseId, QString("32473"));
        // The empty organization of the config becomes an unset option rather than an empty text;
        // a filled one is passed on below with its blanks untrimmed.
        QVERIFY(!options.organization && !options.hostname && !options.procId);
        QVERIFY(options.includeBOM);
        config.organization = " Acme ";
        QCOMPARE(config.formatterOptions().organization, std::optional<QString>(" Acme "));
    }
};

// Q_OBJECT in a .cpp file needs the moc output included after the class, as the next line does;
// the class does not link without it.
OBRE_TEST(SIEMConfigTest)
#include "SIEMConfigTest.moc"
