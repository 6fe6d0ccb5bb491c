/*
 * Puts one scripted sequence of keychain calls, exercise(), through the Keychain interface, so
 * whatever is expected there must hold for every implementation passed to it. Each step relies on
 * the entries left by the steps before it, so their order matters.
 */
#include "platform/Keychain.h"
#include "TestRegistry.h"

#include <QTest>
#include <QUuid>

using namespace obre;

// The same behaviour is asked of the in-memory double and of the real Secret Service.
class KeychainTest : public QObject {
    Q_OBJECT

    void exercise(Keychain &keychain)
    {
        // A fresh name per run, as an entry left under a fixed one would break the NotFound and
        // Duplicate checks.
        const QString service = "com.obre.test." + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString renamed = service + ".renamed";
        QCOMPARE(keychain.read(service, "alice").error(), KeychainError::NotFound);
        QVERIFY(keychain.add(service, "alice", "s3cret").has_value());
        // A refused add leaves the first value in place, which the next read proves.
        QCOMPARE(keychain.add(service, "alice", "again").error(), KeychainError::Duplicate);
        QCOMPARE(keychain.read(service, "alice").value(), QByteArray("s3cret"));
        QVERIFY(keychain.update(service, "alice", QByteArray("bin\x00ary", 7)).has_value());
        QCOMPARE(keychain.read(service, "alice").value(), QByteArray("bin\x00ary", 7));
        QCOMPARE(keychain.update(service, "bob", "x").error(), KeychainError::NotFound);
        // Unlike update(), which has just refused the unknown account, set() creates it.
        QVERIFY(keychain.set(service, "bob", "b").has_value());

        auto accounts = keychain.accounts(service).value();
        // Sorted because the listing order isn't part of what is checked.
        accounts.sort();
        QCOMPARE(accounts, (QStringList{"alice", "bob"}));

        QVERIFY(keychain.renameService(service, renamed).has_value());
        // An emptied service lists no accounts and is not an error.
        QCOMPARE(keychain.accounts(service).value(), QStringList{});
        QCOMPARE(keychain.read(renamed, "bob").value(), QByteArray("b"));

        QVERIFY(keychain.remove(renamed, "bob").has_value());
        QCOMPARE(keychain.remove(renamed, "bob").error(), KeychainError::NotFound);
        // Only alice is left by now.
        QVERIFY(keychain.removeAll(renamed).has_value());
        QCOMPARE(keychain.accounts(renamed).value(), QStringList{});
    }

private slots:
    void memoryDouble()
    {
        MemoryKeychain keychain;
        exercise(keychain);
        keychain.failWith = KeychainError::Unavailable;
        // Nothing was stored under this pair, so the injected error wins over NotFound.
        QCOMPARE(keychain.read("s", "a").error(), KeychainError::Unavailable);
    }

    void realSecretService()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no D-Bus session: run through make test, which starts one with an unlocked keyring");
        SecretServiceKeychain keychain;
        exercise(keychain);
    }
};

OBRE_TEST(KeychainTest)
#include "KeychainTest.moc"
