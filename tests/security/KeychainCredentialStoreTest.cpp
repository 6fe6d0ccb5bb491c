#include "security/KeychainCredentialStore.h"
#include "ConsoleLines.h"
#include "TestRegistry.h"

#include "TestHome.h"
#include "console/AppLogger.h"
#include "platform/Keychain.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace obre;

namespace {

using Kind = KeychainCredentialError::Kind;
const QString &credentialService = KeychainCredentialStore::service;

std::unique_ptr<UserDefaults> freshDefaults()
{
    return std::make_unique<UserDefaults>(test::TestHome::current().root() + "/defaults-"
                                          + QUuid::createUuid().toString(QUuid::Id128) + ".conf");
}

std::expected<StoredPassword, KeychainCredentialError> loadNow(KeychainCredentialStore &store, const QString &host,
                                                               qint64 port, const QString &user)
{
    return QCoro::waitFor(store.load(host, port, user, CredentialType::sudo, "Fill in the sudo password"));
}

QJsonArray storedIndex(UserDefaults &defaults)
{
    return QJsonDocument::fromJson(defaults.dataValue(KeychainCredentialStore::metaDefaultsKey).value_or("")).array();
}

} // namespace

class KeychainCredentialStoreTest : public QObject {
    Q_OBJECT

    void saveLoadDelete(Keychain &keychain)
    {
        auto defaults = freshDefaults();
        FakeLocalAuthenticator gate;
        KeychainCredentialStore store(keychain, *defaults, gate);
        const QString secret = "s3cr3t-" + QUuid::createUuid().toString(QUuid::Id128);
        const QString host = "db-" + QUuid::createUuid().toString(QUuid::Id128);

        QVERIFY(!store.exists(host, 22, "alice"));
        QVERIFY(store.save(host, 22, "alice", "first").has_value());
        QVERIFY(store.save(host, 22, "alice", secret).has_value());
        QVERIFY(store.exists(host, 22, "alice"));
        QCOMPARE(store.credentials().size(), 1);
        QCOMPARE(keychain.read(credentialService, "sudo:alice@" + host + ":22").value(), secret.toUtf8());

        const auto loaded = loadNow(store, host, 22, "alice");
        QVERIFY(loaded.has_value());
        QCOMPARE(loaded->value, secret);
        QCOMPARE(gate.reasons, QStringList{"Fill in the sudo password"});
        QVERIFY(!test::consoleMentions(secret));

        QVERIFY(store.remove(store.credentials().first()).has_value());
        QVERIFY(store.credentials().isEmpty());
        QCOMPARE(loadNow(store, host, 22, "alice").error().kind, Kind::itemNotFound);
    }

private slots:
    void savesReplacesAndIndexes()
    {
        MemoryKeychain keychain;
        auto defaults = freshDefaults();
        FakeLocalAuthenticator gate;
        KeychainCredentialStore store(keychain, *defaults, gate);
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC);
        QDateTime now = created;
        store.setClock([&now] { return now; });

        QVERIFY(store.save("db1", 22, "alice", "one").has_value());
        QCOMPARE(store.credentials().first().createdAt, created);
        QVERIFY(!store.credentials().first().lastUsedAt);
        now = created.addSecs(3600);
        QVERIFY(store.save("db1", 22, "alice", "two").has_value());
        QVERIFY(store.save("db1", 2222, "alice", "three").has_value());

        QCOMPARE(store.credentials().size(), 2);
        const CredentialMetadata first = store.credentials().first();
        QCOMPARE(first.id, QString("sudo:alice@db1:22"));
        QCOMPARE(first.createdAt, created); // a re-save keeps the first date
        QCOMPARE(first.lastUsedAt, std::optional(now));
        QCOMPARE(store.credentials().last().createdAt, now);
        QCOMPARE(first.displayHost(), QString("db1"));
        QCOMPARE(store.credentials().last().id, QString("sudo:alice@db1:2222"));
        QCOMPARE(store.credentials().last().displayHost(), QString("db1:2222"));
        QCOMPARE(keychain.read(credentialService, "sudo:alice@db1:22").value(), QByteArray("two"));
        // The keyring names both items alike: the port is not in the name.
        for (const char *key : {"sudo:alice@db1:22", "sudo:alice@db1:2222"})
            QCOMPARE(keychain.label(credentialService, key), QStringLiteral("sudo Password \u2013 alice@db1"));

        // The index in the defaults holds no secret and reads back the same.
        const QJsonArray index = storedIndex(*defaults);
        QCOMPARE(index.size(), 2);
        QCOMPARE(index[0].toObject().value("type").toString(), QString("sudo"));
        QVERIFY(index[0].toObject().value("createdAt").isDouble());
        QVERIFY(!index[1].toObject().contains("lastUsedAt"));
        QVERIFY(!QJsonDocument(index).toJson().contains("two"));
        KeychainCredentialStore reopened(keychain, *defaults, gate);
        QCOMPARE(reopened.credentials().size(), 2);
        QCOMPARE(reopened.credentials().first().id, first.id);
        QCOMPARE(reopened.credentials().first().createdAt, created);
        QCOMPARE(reopened.credentials().first().lastUsedAt, std::optional(now));
    }

    void gateDecidesBeforeAnyRead_data()
    {
        QTest::addColumn<LocalAuthResult>("answer");
        QTest::addColumn<int>("kind");
        QTest::newRow("cancelled") << LocalAuthResult::Cancelled << int(Kind::authenticationCancelled);
        QTest::newRow("refused") << LocalAuthResult::Refused << int(Kind::authenticationFailed);
    }
    void gateDecidesBeforeAnyRead()
    {
        QFETCH(LocalAuthResult, answer);
        QFETCH(int, kind);
        MemoryKeychain keychain;
        auto defaults = freshDefaults();
        FakeLocalAuthenticator gate(answer);
        KeychainCredentialStore store(keychain, *defaults, gate);
        QVERIFY(store.save("db1", 22, "alice", "pw").has_value());
        const auto before = store.credentials();
        keychain.failWith = KeychainError::Failure; // a read would show as loadFailed

        const auto loaded = loadNow(store, "db1", 22, "alice");
        QVERIFY(!loaded.has_value());
        QCOMPARE(int(loaded.error().kind), kind);
        QCOMPARE(store.credentials(), before);
    }

    void loadErrors()
    {
        MemoryKeychain keychain;
        auto defaults = freshDefaults();
        FakeLocalAuthenticator gate;
        KeychainCredentialStore store(keychain, *defaults, gate);

        // An item without an index record is handed out and no record is made.
        QVERIFY(keychain.add(credentialService, "sudo:bob@db2:22", "pw").has_value());
        QCOMPARE(loadNow(store, "db2", 22, "bob")->value, QString("pw"));
        QVERIFY(store.credentials().isEmpty());

        QVERIFY(keychain.add(credentialService, "sudo:bob@db3:22", QByteArray("\xff\xfe", 2)).has_value());
        const auto undecodable = loadNow(store, "db3", 22, "bob");
        QCOMPARE(undecodable.error(), (KeychainCredentialError{Kind::loadFailed, -26275}));
        QCOMPARE(undecodable.error().description(), QString("Keyring load failed (status -26275)."));

        keychain.failWith = KeychainError::Unavailable;
        QCOMPARE(loadNow(store, "db2", 22, "bob").error().kind, Kind::loadFailed);
        const auto saved = store.save("db4", 22, "bob", "pw");
        QCOMPARE(saved.error().kind, Kind::saveFailed);
        QVERIFY(store.credentials().isEmpty());
        QCOMPARE(QString::fromUtf8(QByteArray("Your password / biometric authentication failed.")),
                 KeychainCredentialError{Kind::authenticationFailed}.description());
    }

    // A load that hands the password out stamps the use on the first record of that user, host
    // and port, and writes it; other records and their dates stay.
    void loadStampsTheUse()
    {
        MemoryKeychain keychain;
        auto defaults = freshDefaults();
        FakeLocalAuthenticator gate;
        KeychainCredentialStore store(keychain, *defaults, gate);
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        QDateTime now = created;
        store.setClock([&now] { return now; });
        QVERIFY(!store.exists("db1", 22, "alice"));
        QVERIFY(test::consoleMentions("[Credential] exists: key=sudo:alice@db1:22 status=-25300 found=false"));
        QVERIFY(store.save("db1", 22, "alice", "pw").has_value());
        QVERIFY(store.save("db1", 2222, "alice", "pw2").has_value());
        QVERIFY(store.exists("db1", 2222, "alice"));
        QVERIFY(test::consoleMentions("[Credential] exists: key=sudo:alice@db1:2222 status=0 found=true"));
        QVERIFY(gate.reasons.isEmpty()); // no authentication to ask whether one is stored

        now = created.addSecs(90);
        QCOMPARE(loadNow(store, "db1", 2222, "alice")->value, QString("pw2"));
        QVERIFY(!store.credentials().first().lastUsedAt);
        QCOMPARE(store.credentials().last().lastUsedAt, std::optional(now));
        QCOMPARE(store.credentials().last().createdAt, created);
        const QJsonArray index = storedIndex(*defaults);
        QVERIFY(!index[0].toObject().contains("lastUsedAt"));
        QCOMPARE(index[1].toObject().value("lastUsedAt").toDouble(), double(now.toSecsSinceEpoch() - 978307200));
    }

    // A keyring that refuses the delete keeps the record listed and stored.
    void failedDeleteKeepsTheRecord()
    {
        MemoryKeychain keychain;
        auto defaults = freshDefaults();
        FakeLocalAuthenticator gate;
        KeychainCredentialStore store(keychain, *defaults, gate);
        QVERIFY(store.save("db1", 22, "alice", "pw").has_value());
        keychain.failWith = KeychainError::Unavailable;
        const auto removed = store.remove(store.credentials().first());
        QCOMPARE(removed.error(), (KeychainCredentialError{Kind::deleteFailed, KeychainStatus::notAvailable}));
        QCOMPARE(store.credentials().size(), 1);
        QCOMPARE(storedIndex(*defaults).size(), 1);
        QVERIFY(test::consoleMentions("[Credential] delete: failed status=-25291 key=sudo:alice@db1:22"));
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("save") << int(Kind::saveFailed) << "Keyring save failed (status -25291).";
        QTest::newRow("load") << int(Kind::loadFailed) << "Keyring load failed (status -25291).";
        QTest::newRow("delete") << int(Kind::deleteFailed) << "Keyring delete failed (status -25291).";
        QTest::newRow("encoding") << int(Kind::encodingFailed) << "Password encoding error.";
        QTest::newRow("not found") << int(Kind::itemNotFound) << "No stored credential found.";
        QTest::newRow("cancelled") << int(Kind::authenticationCancelled) << "Authentication cancelled.";
    }
    void errorTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QCOMPARE((KeychainCredentialError{Kind(kind), KeychainStatus::notAvailable}.description()), text);
    }

    void deleteOfAGoneItemCleansTheIndex()
    {
        MemoryKeychain keychain;
        auto defaults = freshDefaults();
        FakeLocalAuthenticator gate;
        KeychainCredentialStore store(keychain, *defaults, gate);
        QVERIFY(store.save("db1", 22, "alice", "pw").has_value());
        QVERIFY(keychain.remove(credentialService, "sudo:alice@db1:22").has_value());
        QVERIFY(store.remove(store.credentials().first()).has_value());
        QVERIFY(store.credentials().isEmpty());
        QCOMPARE(storedIndex(*defaults).size(), 0);
    }

    void staleRecordsArePrunedAtStartButNotWhenTheKeychainIsAway()
    {
        MemoryKeychain keychain;
        auto defaults = freshDefaults();
        FakeLocalAuthenticator gate;
        {
            KeychainCredentialStore store(keychain, *defaults, gate);
            QVERIFY(store.save("a", 22, "u", "1").has_value());
            QVERIFY(store.save("b", 22, "u", "2").has_value());
        }
        QVERIFY(keychain.remove(credentialService, "sudo:u@a:22").has_value());

        keychain.failWith = KeychainError::Unavailable;
        {
            KeychainCredentialStore locked(keychain, *defaults, gate);
            QCOMPARE(locked.credentials().size(), 2);
            QCOMPARE(storedIndex(*defaults).size(), 2);
        }
        keychain.failWith.reset();
        KeychainCredentialStore store(keychain, *defaults, gate);
        QCOMPARE(store.credentials().size(), 1);
        QCOMPARE(store.credentials().first().id, QString("sudo:u@b:22"));
        QCOMPARE(storedIndex(*defaults).size(), 1);
        QVERIFY(test::consoleMentions("[Credential] loadIndex: pruning stale entry key=sudo:u@a:22 status=-25300"));
    }

    void legacySshPasswordsArePurgedOnce()
    {
        MemoryKeychain keychain;
        auto defaults = freshDefaults();
        FakeLocalAuthenticator gate;
        const auto entry = [](const QString &id, const QString &type) {
            return QJsonObject{{"id", id},        {"host", "h"},  {"port", 22},
                               {"username", "u"}, {"type", type}, {"createdAt", 700000000.0}};
        };
        defaults->setValue(
            KeychainCredentialStore::metaDefaultsKey,
            QJsonDocument(QJsonArray{entry("ssh:u@h:22", "ssh"), entry("sudo:u@h:22", "sudo")}).toJson());
        QVERIFY(keychain.add(credentialService, "ssh:u@h:22", "login").has_value());
        QVERIFY(keychain.add(credentialService, "ssh:other@h:22", "login").has_value());
        QVERIFY(keychain.add(credentialService, "sudo:u@h:22", "sudo").has_value());

        KeychainCredentialStore store(keychain, *defaults, gate);
        QCOMPARE(keychain.accounts(credentialService).value(), QStringList{"sudo:u@h:22"});
        QCOMPARE(store.credentials().size(), 1);
        QCOMPARE(store.credentials().first().createdAt, QDateTime::fromSecsSinceEpoch(978307200 + 700000000, Qt::UTC));
        QVERIFY(defaults->boolOr(KeychainCredentialStore::sshPurgeFlagKey, false));
        QVERIFY(test::consoleMentions("[Credential] Legacy biometric SSH entries purged (2 removed)."));

        // Once only: a later "ssh:" item stays.
        QVERIFY(keychain.add(credentialService, "ssh:late@h:22", "login").has_value());
        KeychainCredentialStore again(keychain, *defaults, gate);
        QVERIFY(keychain.accounts(credentialService).value().contains("ssh:late@h:22"));
    }

    // A legacy index that does not decode (a last use that is no date, a port that is no whole
    // number) is left as it is, and the "ssh" entry it lists keeps its item; the keyring scan
    // and the marker still run.
    void undecodableLegacyIndexIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::newRow("last use no date") << QByteArray(R"([{"id":"legacy-login","host":"h","port":22,"username":"u",)"
                                                        R"("type":"ssh","createdAt":1,"lastUsedAt":"yesterday"}])");
        QTest::newRow("fractional port") << QByteArray(R"([{"id":"legacy-login","host":"h","port":22.5,"username":"u",)"
                                                       R"("type":"ssh","createdAt":1}])");
    }
    void undecodableLegacyIndexIsLeftAlone()
    {
        QFETCH(QByteArray, index);
        MemoryKeychain keychain;
        auto defaults = freshDefaults();
        FakeLocalAuthenticator gate;
        defaults->setValue(KeychainCredentialStore::metaDefaultsKey, index);
        QVERIFY(keychain.add(credentialService, "legacy-login", "login").has_value());
        QVERIFY(keychain.add(credentialService, "ssh:u@h:22", "login").has_value());

        KeychainCredentialStore store(keychain, *defaults, gate);
        QCOMPARE(keychain.accounts(credentialService).value(), QStringList{"legacy-login"});
        QCOMPARE(defaults->dataValue(KeychainCredentialStore::metaDefaultsKey).value(), index);
        QVERIFY(defaults->boolOr(KeychainCredentialStore::sshPurgeFlagKey, false));
        QVERIFY(test::consoleMentions("[Credential] Legacy biometric SSH entries purged (1 removed)."));
    }

    void unknownTypeLeavesTheIndexUntouched()
    {
        MemoryKeychain keychain;
        auto defaults = freshDefaults();
        FakeLocalAuthenticator gate;
        defaults->setValue(KeychainCredentialStore::sshPurgeFlagKey, true);
        const QByteArray index = R"([{"id":"x","host":"h","port":22,"username":"u","type":"token","createdAt":1}])";
        defaults->setValue(KeychainCredentialStore::metaDefaultsKey, index);
        KeychainCredentialStore store(keychain, *defaults, gate);
        QVERIFY(store.credentials().isEmpty());
        QCOMPARE(defaults->dataValue(KeychainCredentialStore::metaDefaultsKey).value(), index);
    }

    void memoryDouble()
    {
        MemoryKeychain keychain;
        saveLoadDelete(keychain);
    }

    void realSecretService()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no D-Bus session: run through make test, which starts one with an unlocked keyring");
        SecretServiceKeychain keychain;
        saveLoadDelete(keychain);
    }
};

OBRE_TEST(KeychainCredentialStoreTest)
#include "KeychainCredentialStoreTest.moc"
