/*
 * Checks how SIEMKeychain stores a PKCS#12 file with its pass phrase as one keychain item, and how
 * load() and identity() read it back. Each test builds its own in-memory keychain and hands the
 * store a pointer to it, so the shared keychain plays no part and no clean-up is needed between
 * tests. load() has three outcomes: an error, an empty optional for no usable record, or the
 * record; identity() goes further and opens the file.
 */
#include "SiemCertificates.h"
#include "TestRegistry.h"
#include "logging/SIEMKeychain.h"
#include "platform/Keychain.h"

#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;
using obre::test::SiemCertificates;

class SIEMKeychainTest : public QObject {
    Q_OBJECT

    SiemCertificates m_certs;

private slots:
    void initTestCase()
    {
        auto certs = SiemCertificates::shared();
        QVERIFY2(certs, qPrintable(certs.error()));
        m_certs = *certs;
    }

    void keepsOneRecordPerService()
    {
        MemoryKeychain keychain;
        // The store holds a pointer, so the keychain is declared first and thereby destroyed last.
        SIEMKeychain store("com.obre.siem", &keychain);
        QCOMPARE(store.load().value(), std::optional<StoredSIEMIdentity>());
        store.remove(); // silent on an empty keychain

        QVERIFY(store.save("first", "one").has_value());
        // The length is given because the bytes end in a zero, which a plain literal would lose.
        // This second save must overwrite the first: one account is left below, and an empty pass
        // phrase comes back as empty, not as missing.
        QVERIFY(store.save(QByteArray("\x30\x82\x00", 3), "").has_value());
        QCOMPARE(keychain.accounts("com.obre.siem").value(), QStringList{"clientIdentity"});
        QCOMPARE(store.load().value(), std::optional(StoredSIEMIdentity{QByteArray("\x30\x82\x00", 3), ""}));
        // The item is JSON with the file as standard Base64.
        QCOMPARE(keychain.read("com.obre.siem", "clientIdentity").value(),
                 QByteArray(R"({"passphrase":"","pkcs12":"MIIA"})"));

        store.remove();
        QVERIFY(!store.hasStoredIdentity());
    }

    void unreadableRecordsCountAsNone_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("not JSON") << QByteArray("not json at all");
        // This is valid JSON with both keys, but a number where the Base64 text belongs; it must
        // be refused like text that is no JSON.
        QTest::newRow("wrong types") << QByteArray(R"({"pkcs12":1,"passphrase":"x"})");
    }

    void unreadableRecordsCountAsNone()
    {
        QFETCH(QByteArray, item);
        MemoryKeychain keychain;
        QVERIFY(keychain.add("com.obre.siem", "clientIdentity", item).has_value());
        SIEMKeychain store("com.obre.siem", &keychain);
        auto loaded = store.load();
        // The outer value is present since reading the keychain worked; the inner optional is
        // empty because the content was unusable. Keeping the two apart lets a caller tell a
        // damaged record from a failing keychain.
        QVERIFY(loaded.has_value());
        QVERIFY(!loaded->has_value());
        QVERIFY(!store.identity());
    }

    void keychainFailuresAreReported()
    {
        MemoryKeychain keychain;
        keychain.failWith = KeychainError::Unavailable;
        SIEMKeychain store("com.obre.siem", &keychain);
        auto saved = store.save("x", "y");
        QVERIFY(!saved);
        QCOMPARE(saved.error().description(), QString("SIEM identity save failed (OSStatus -25291)."));
        // load() passes the failure on, while hasStoredIdentity() has just a yes or no to give and
        // answers no.
        QCOMPARE(store.load().error().kind, SIEMKeychainError::Kind::loadFailed);
        QVERIFY(!store.hasStoredIdentity());
    }

    // An item that turns up between the update (nothing there) and the add is replaced.
    void saveReplacesAnItemAddedMeanwhile()
    {
        // Wraps a MemoryKeychain and records the writing calls in order, so the test can check the
        // path save() takes and not just its result.
        struct Racing final : Keychain {
            MemoryKeychain items;
            QStringList calls;
            std::expected<void, KeychainError> add(const QString &s, const QString &a, const QByteArray &v) override
            {
                calls << u"add"_s;
                return items.add(s, a, v);
            }
            std::expected<void, KeychainError> update(const QString &, const QString &, const QByteArray &) override
            {
                calls << u"update"_s;
                // Answers NotFound even though the item exists, which imitates an item that
                // appears right after the update was tried.
                return std::unexpected(KeychainError::NotFound);
            }
            std::expected<QByteArray, KeychainError> read(const QString &s, const QString &a) override
            {
                return items.read(s, a);
            }
            std::expected<void, KeychainError> remove(const QString &s, const QString &a) override
            {
                calls << u"delete"_s;
                return items.remove(s, a);
            }
            std::expected<QStringList, KeychainError> accounts(const QString &s) override { return items.accounts(s); }
        } keychain;
        QVERIFY(keychain.items.add("com.obre.siem", "clientIdentity", "earlier").has_value());
        SIEMKeychain store("com.obre.siem", &keychain);
        QVERIFY(store.save("new", "phrase").has_value());
        // The update finds nothing, the first add meets the "earlier" item, the delete clears it
        // and the second add succeeds. Stopping after the first add would leave the old identity
        // in place.
        QCOMPARE(keychain.calls, (QStringList{u"update"_s, u"add"_s, u"delete"_s, u"add"_s}));
        QCOMPARE(store.load().value(), std::optional(StoredSIEMIdentity{"new", "phrase"}));
    }

    void identityOpensOnlyWithTheRightPassphraseAndAKey_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right pass phrase") << m_certs.clientP12() << m_certs.p12Passphrase() << true;
        QTest::newRow("wrong pass phrase") << m_certs.clientP12() << "wrong" << false;
        QTest::newRow("empty pass phrase") << m_certs.clientP12() << "" << false;
        QTest::newRow("made with an empty pass phrase") << m_certs.emptyPassphraseP12() << "" << true;
        // The pass phrase is right here, but without a private key the file cannot serve as a
        // client identity.
        QTest::newRow("certificate only") << m_certs.certOnlyP12() << m_certs.p12Passphrase() << false;
    }

    void identityOpensOnlyWithTheRightPassphraseAndAKey()
    {
        QFETCH(QString, file);
        QFETCH(QString, passphrase);
        QFETCH(bool, opens);
        MemoryKeychain keychain;
        SIEMKeychain store("com.obre.siem", &keychain);
        // Saving succeeds for each row, wrong pass phrase included: save() does not try the file,
        // so a mismatch first shows in identity().
        QVERIFY(store.save(m_certs.read(file), passphrase).has_value());
        const std::optional<SIEMClientIdentity> identity = store.identity();
        QCOMPARE(identity.has_value(), opens);
        if (opens) {
            QCOMPARE(identity->certificate.subjectInfo(QSslCertificate::CommonName), m_certs.pki.clientCertificate().subjectInfo(QSslCertificate::CommonName));
            QVERIFY(!identity->privateKey.isNull());
            // The client file carries one further certificate, which must arrive in the chain,
            // apart from the client's own.
            QCOMPARE(identity->chain.size(), 1);
        }
    }
};

OBRE_TEST(SIEMKeychainTest)
#include "SIEMKeychainTest.moc"
