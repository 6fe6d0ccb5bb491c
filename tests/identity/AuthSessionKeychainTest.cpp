/*
 * Checks how a login session is stored as one item in a credential store: saving, replacing,
 * loading and removing it, and what happens when the store fails or the item can't be read. One
 * shared routine runs the full cycle against the in-memory store and against the desktop's Secret
 * Service, so both must behave alike. A third store, wrapped around the in-memory one, forces the
 * case where another writer gets in between update and add.
 */
#include "TestRegistry.h"
#include "identity/AuthSessionKeychain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

using namespace obre;

namespace {
// Another writer adds the item between our update and add.
class RacingKeychain final : public Keychain {
public:
    MemoryKeychain inner;
    // Counts down on each add. With 1, the first call stores the other writer's data and reports
    // Duplicate, and the second goes through to inner.
    int addsRefused = 1;
    std::expected<void, KeychainError> add(const QString &s, const QString &a, const QByteArray &d) override
    {
        if (addsRefused-- > 0) {
            (void)inner.add(s, a, "someone else's");
            return std::unexpected(KeychainError::Duplicate);
        }
        return inner.add(s, a, d);
    }
    // Reports NotFound even when inner holds the item, so a save can't get its data in by
    // updating. The only way into inner is a further add.
    std::expected<void, KeychainError> update(const QString &, const QString &, const QByteArray &) override
    {
        return std::unexpected(KeychainError::NotFound);
    }
    std::expected<QByteArray, KeychainError> read(const QString &s, const QString &a) override { return inner.read(s, a); }
    std::expected<void, KeychainError> remove(const QString &s, const QString &a) override { return inner.remove(s, a); }
    std::expected<QStringList, KeychainError> accounts(const QString &s) override { return inner.accounts(s); }
};
} // namespace

class AuthSessionKeychainTest : public QObject {
    Q_OBJECT

    static StoredAuthSession sample()
    {
        // The 750 milliseconds are there on purpose: exercise() expects them to be gone after
        // loading.
        return {"user-1", "access-1", "refresh-1",
                QDateTime(QDate(2026, 5, 1), QTime(9, 30, 15, 750), Qt::UTC)};
    }

    // Expects no item under the service at the start and leaves none when it passes. Both the
    // wrapper and the bare store are used, so the stored form is checked as well as what load()
    // returns.
    void exercise(Keychain &store, const QString &service)
    {
        OBREAuthSessionKeychain keychain(service, &store);
        // A missing item is a successful load without a session, not an error; value() relies on
        // that.
        QCOMPARE(keychain.load().value(), std::nullopt);
        QVERIFY(keychain.remove().has_value()); // nothing there is still success
        QVERIFY(keychain.save(sample()).has_value());
        StoredAuthSession next = sample();
        next.accessToken = "access-2";
        QVERIFY(keychain.save(next).has_value());
        // Two saves must leave a single account, which shows that the second replaced the first
        // and did not add another.
        QCOMPARE(store.accounts(service).value(), QStringList{"session"});

        const auto loaded = keychain.load().value();
        QVERIFY(loaded);
        QCOMPARE(loaded->accessToken, QString("access-2"));
        // The fraction of a second is dropped on the way through the item.
        QCOMPARE(loaded->expiresAt, QDateTime(QDate(2026, 5, 1), QTime(9, 30, 15), Qt::UTC));
        const QJsonObject json = QJsonDocument::fromJson(store.read(service, "session").value()).object();
        // QJsonObject keeps its keys sorted, so this order doesn't depend on the order in which
        // they were written.
        QCOMPARE(json.keys(), (QStringList{"accessToken", "expiresAt", "refreshToken", "supabaseUserID"}));
        QCOMPARE(json.value("expiresAt").toString(), QString("2026-05-01T09:30:15Z"));
        QVERIFY(keychain.remove().has_value());
        QCOMPARE(keychain.load().value(), std::nullopt);
    }

private slots:
    void memoryStore()
    {
        MemoryKeychain store;
        exercise(store, "com.obre.auth");
        // Set only after the full cycle has passed. From here the same failure reaches save, load
        // and remove, and each must name its own operation in the text.
        store.failWith = KeychainError::Unavailable;
        OBREAuthSessionKeychain keychain("com.obre.auth", &store);
        // The status is written as the number the credential store's texts use for it.
        QCOMPARE(keychain.save(sample()).error().description(), QString("Keyring save failed (status -25291)."));
        QCOMPARE(keychain.load().error().description(), QString("Keyring load failed (status -25291)."));
        QCOMPARE(keychain.remove().error().description(), QString("Keyring delete failed (status -25291)."));
        // Built by hand because save() deals with a Duplicate itself, as duplicateOnAddIsReplaced
        // shows, so it is not a handy source for this text.
        QCOMPARE((OBREAuthSessionKeychainError{OBREAuthSessionKeychainError::Kind::saveFailed, KeychainError::Duplicate})
                     .description(),
                 QString("Keyring save failed (status -25299)."));
    }

    void realSecretService()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no D-Bus session: run through make test, which starts one with an unlocked keyring");
        SecretServiceKeychain store;
        // A fresh service name for each run keeps the test away from real sessions in the keyring
        // and from items left by a run that stopped halfway.
        exercise(store, "com.obre.auth.test." + QUuid::createUuid().toString(QUuid::WithoutBraces));
    }

    void duplicateOnAddIsReplaced()
    {
        RacingKeychain store;
        OBREAuthSessionKeychain keychain("com.obre.auth", &store);
        QVERIFY(keychain.save(sample()).has_value());
        // Reading "access-1" proves that the other writer's data was replaced; it is not JSON and
        // could not have been loaded as a session.
        QCOMPARE(keychain.load().value()->accessToken, QString("access-1"));
    }

    void unreadableItemIsRemoved_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("missing key") << QByteArray(R"({"supabaseUserID":"u","accessToken":"a","expiresAt":"2026-05-01T09:30:15Z"})");
        QTest::newRow("wrong type") << QByteArray(R"({"supabaseUserID":1,"accessToken":"a","refreshToken":"r","expiresAt":"2026-05-01T09:30:15Z"})");
        // Well-formed JSON with all four keys, refused only for the ".5": the stored form has
        // whole seconds, and load() accepts no other.
        QTest::newRow("fractional expiry") << QByteArray(R"({"supabaseUserID":"u","accessToken":"a","refreshToken":"r","expiresAt":"2026-05-01T09:30:15.5Z"})");
        QTest::newRow("not json") << QByteArray("garbage");
    }

    void unreadableItemIsRemoved()
    {
        QFETCH(QByteArray, data);
        MemoryKeychain store;
        // Put in through the store itself, since save() would write only the proper form.
        QVERIFY(store.add("com.obre.auth", "session", data).has_value());
        OBREAuthSessionKeychain keychain("com.obre.auth", &store);
        QCOMPARE(keychain.load().value(), std::nullopt);
        // load() must also delete what it can't read, so the caller sees a plain signed-out state
        // and the bad item is not met again.
        QCOMPARE(store.read("com.obre.auth", "session").error(), KeychainError::NotFound);
    }
};

OBRE_TEST(AuthSessionKeychainTest)
#include "AuthSessionKeychainTest.moc"
