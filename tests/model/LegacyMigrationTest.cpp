#include "ModelTestSupport.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "model/KnownHosts.h"
#include "model/LegacyMigration.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

using namespace obre;
using namespace obre::test;

// Works on the throwaway home's real folders, settings and (where D-Bus runs) keyring.
class LegacyMigrationTest : public QObject {
    Q_OBJECT

    MemoryKeychain *m_keychain = nullptr;

    static QString support() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }
    static QString sshFolder() { return QDir::homePath() + "/.ssh"; }

    static void makeFolder(const QString &name, const QByteArray &content)
    {
        QDir().mkpath(support() + '/' + name + "/runbooks");
        writeFile(support() + '/' + name + "/obre_config.json", content);
        writeFile(support() + '/' + name + "/runbooks/pipeline.json", content + "-nested");
        QFile::link("runbooks", support() + '/' + name + "/latest");
    }

    static void resetDefaults()
    {
        for (UserDefaults *defaults : {&UserDefaults::standard(), &UserDefaults::suite("com.ferrun.kobre"),
                                       &UserDefaults::suite("com.ferrun.pellum")})
            for (const QString &key : defaults->dictionary().keys())
                defaults->remove(key);
    }

private slots:
    void init()
    {
        for (const char *name : {"OBRE", "Pellum", "Kobre"})
            QDir(support() + '/' + name).removeRecursively();
        QDir(sshFolder()).removeRecursively();
        resetDefaults();
        auto keychain = std::make_unique<MemoryKeychain>();
        m_keychain = keychain.get();
        Keychain::setShared(std::move(keychain));
    }

    void cleanup()
    {
        Keychain::setShared(nullptr);
        resetDefaults();
        QDir(support() + "/OBRE").removeRecursively();
    }

    void firstStartCopiesTheEarliestFolderOnce()
    {
        makeFolder("Pellum", "pellum");
        makeFolder("Kobre", "kobre");
        runLegacyProductMigration();
        QCOMPARE(readAll(support() + "/OBRE/obre_config.json"), QByteArray("pellum"));
        QCOMPARE(readAll(support() + "/OBRE/runbooks/pipeline.json"), QByteArray("pellum-nested"));
        QCOMPARE(fileMode(support() + "/OBRE"), 0700);
        QCOMPARE(QFileInfo(support() + "/OBRE/latest").symLinkTarget(), support() + "/OBRE/runbooks");
        QVERIFY(QFileInfo::exists(support() + "/Pellum/obre_config.json"));
        QVERIFY(UserDefaults::standard().boolOr("obre.migration.v1.done", false));
        QVERIFY(QDir(support()).entryList({".OBRE.migrating-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());

        // A second start does nothing, even with new old data about.
        QDir(support() + "/OBRE").removeRecursively();
        runLegacyProductMigration();
        QVERIFY(!QFileInfo::exists(support() + "/OBRE"));
    }

    void onlyKobreIsCopiedWhenAlone()
    {
        makeFolder("Kobre", "kobre");
        migrateApplicationSupportFolder();
        QCOMPARE(readAll(support() + "/OBRE/obre_config.json"), QByteArray("kobre"));
    }

    void existingFolderIsNeverReplacedButTheOtherStepsRun()
    {
        makeFolder("Pellum", "pellum");
        QDir().mkpath(support() + "/OBRE");
        QDir().mkpath(sshFolder());
        writeFile(sshFolder() + "/kobre_known_hosts", "host1 ssh-ed25519 AAAA\n");
        UserDefaults::standard().setValue("kobre.theme", "dark");
        runLegacyProductMigration();
        QVERIFY(!QFileInfo::exists(support() + "/OBRE/obre_config.json"));
        QCOMPARE(readAll(sshFolder() + "/obre_known_hosts"), QByteArray("host1 ssh-ed25519 AAAA\n"));
        QCOMPARE(UserDefaults::standard().stringValue("obre.theme"), std::optional<QString>("dark"));
    }

    void knownHostsPrefersPellumAndNeverOverwrites()
    {
        QDir().mkpath(sshFolder());
        writeFile(sshFolder() + "/pellum_known_hosts", "pellum");
        writeFile(sshFolder() + "/kobre_known_hosts", "kobre");
        ::chmod(QFile::encodeName(sshFolder() + "/pellum_known_hosts").constData(), 0640);
        migrateKnownHostsFile();
        QCOMPARE(readAll(sshFolder() + "/obre_known_hosts"), QByteArray("pellum"));
        QCOMPARE(fileMode(sshFolder() + "/obre_known_hosts"), 0640);
        writeFile(sshFolder() + "/pellum_known_hosts", "changed");
        migrateKnownHostsFile();
        QCOMPARE(readAll(sshFolder() + "/obre_known_hosts"), QByteArray("pellum"));
    }

    void defaultsKeysFirstSourceWins()
    {
        UserDefaults &standard = UserDefaults::standard();
        standard.setValue("pellum.theme", "A");
        UserDefaults::suite("com.ferrun.pellum").setValue("pellum.theme", "B");
        UserDefaults::suite("com.ferrun.kobre").setValue("kobre.font", "kobre-suite");
        UserDefaults::suite("com.ferrun.pellum").setValue("pellum.font", "pellum-suite");
        standard.setValue("obre.size", "C");
        standard.setValue("kobre.size", "D");
        standard.setValue("pellumtheme", "no dot");
        standard.setValue("PELLUM.case", "capitals");
        migrateUserDefaultsKeys();
        QCOMPARE(standard.stringValue("obre.theme"), std::optional<QString>("A"));
        QCOMPARE(standard.stringValue("obre.font"), std::optional<QString>("kobre-suite"));
        QCOMPARE(standard.stringValue("obre.size"), std::optional<QString>("C"));
        QVERIFY(!standard.contains("obretheme") && !standard.contains("obre.case"));
        QVERIFY(standard.contains("pellum.theme")); // old keys stay
    }

    void keychainItemsMoveUnlessTheAccountIsTaken()
    {
        QVERIFY(m_keychain->add("com.pellum.auth", "session", "old-token").has_value());
        QVERIFY(m_keychain->add("com.pellum.auth", "refresh", "old-refresh").has_value());
        QVERIFY(m_keychain->add("com.obre.auth", "session", "new-token").has_value());
        QVERIFY(m_keychain->add("com.ferrun.pellum.sessions", "web-01", "pw").has_value());
        QVERIFY(m_keychain->add("com.kobre.auth", "session", "kobre").has_value());
        // Saved sudo passwords arrive under the name the keyring shows for new ones.
        QVERIFY(m_keychain->add("com.ferrun.pellum.biometric.v1", "sudo:alice@db-01:2222", "s1").has_value());
        QVERIFY(m_keychain->add("com.ferrun.pellum.biometric.v1", "sudo:root@fe80::1:22", "s2").has_value());
        migrateKeychainServices();
        QCOMPARE(m_keychain->read("com.ferrun.obre.biometric.v1", "sudo:alice@db-01:2222").value(), QByteArray("s1"));
        QCOMPARE(m_keychain->label("com.ferrun.obre.biometric.v1", "sudo:alice@db-01:2222"),
                 QString::fromUtf8("sudo Password \u2013 alice@db-01"));
        QCOMPARE(m_keychain->label("com.ferrun.obre.biometric.v1", "sudo:root@fe80::1:22"),
                 QString::fromUtf8("sudo Password \u2013 root@fe80::1"));
        QCOMPARE(m_keychain->read("com.obre.auth", "session").value(), QByteArray("new-token"));
        QCOMPARE(m_keychain->read("com.pellum.auth", "session").value(), QByteArray("old-token"));
        QCOMPARE(m_keychain->read("com.obre.auth", "refresh").value(), QByteArray("old-refresh"));
        QVERIFY(!m_keychain->read("com.pellum.auth", "refresh"));
        QCOMPARE(m_keychain->read("com.ferrun.obre.sessions", "web-01").value(), QByteArray("pw"));
        QCOMPARE(m_keychain->read("com.kobre.auth", "session").value(), QByteArray("kobre"));
    }

    void purgeMarksDoneOnlyWhenTheKeychainAnswered_data()
    {
        QTest::addColumn<bool>("withItems");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("marked");
        QTest::newRow("nothing there") << false << false
                                       << "Activity: Legacy SSH-password keyring entries purged (status=-25300)." << true;
        QTest::newRow("items removed") << true << false
                                       << "Activity: Legacy SSH-password keyring entries purged (status=0)." << true;
        QTest::newRow("keychain unavailable")
            << true << true
            << "Warning: Legacy SSH-password keyring purge failed (status=-25291); will retry on next launch." << false;
    }

    void purgeMarksDoneOnlyWhenTheKeychainAnswered()
    {
        QFETCH(bool, withItems);
        QFETCH(bool, unavailable);
        QFETCH(bool, marked);
        if (withItems) {
            m_keychain->add("com.ferrun.obre.sessions", "a", "1");
            m_keychain->add("com.ferrun.obre.sessions", "b", "2");
        }
        if (unavailable)
            m_keychain->failWith = KeychainError::Unavailable;
        ConsoleCapture console;
        purgeLegacySSHPasswords();
        QTEST(console.lines().value(0), "line");
        QCOMPARE(console.lines().size(), 1);
        QCOMPARE(UserDefaults::standard().boolOr("obre.legacy-ssh-keychain-purged.v1", false), marked);
        m_keychain->failWith.reset();
        if (marked)
            QCOMPARE(m_keychain->accounts("com.ferrun.obre.sessions").value(), QStringList{});

        // Runs again until it has succeeded once, then never.
        ConsoleCapture again;
        purgeLegacySSHPasswords();
        QCOMPARE(again.lines().size(), marked ? 0 : 1);
    }

    void realKeyringMoveAndPurge()
    {
        // Only inside the private keyring of the test runner: the purge empties a real service.
        if (qEnvironmentVariableIsEmpty("OBRE_TEST_SESSION") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no private keyring: run through make test, which starts one");
        Keychain::setShared(std::make_unique<SecretServiceKeychain>());
        Keychain &keychain = Keychain::shared();
        const QString account = "host-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(keychain.add("com.ferrun.pellum.sessions", account, "pw").has_value());
        migrateKeychainServices();
        QVERIFY(!keychain.read("com.ferrun.pellum.sessions", account));
        QCOMPARE(keychain.read("com.ferrun.obre.sessions", account).value(), QByteArray("pw"));

        ConsoleCapture console;
        purgeLegacySSHPasswords();
        QCOMPARE(console.lines(), QStringList{"Activity: Legacy SSH-password keyring entries purged (status=0)."});
        QCOMPARE(keychain.accounts("com.ferrun.obre.sessions").value(), QStringList{});
        // With nothing left the steps are plain look-ups.
        migrateKeychainServices();
    }

    void knownHostsPathMakesFolderAndFile()
    {
        const QString path = appKnownHostsPath();
        QCOMPARE(path, QDir::homePath() + "/.ssh/obre_known_hosts");
        QVERIFY(path.startsWith(TestHome::current().root()));
        QCOMPARE(fileMode(sshFolder()), 0700);
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(readAll(path), QByteArray());
    }

    void knownHostsSeededOnceFromTheDataFolder_data()
    {
        QTest::addColumn<QByteArray>("older");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("real lines") << QByteArray("[h]:2222 ssh-ed25519 AAAA\n") << QByteArray("[h]:2222 ssh-ed25519 AAAA\n");
        QTest::newRow("blank lines") << QByteArray("\n  \n\t\n") << QByteArray();
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe h") << QByteArray();
    }

    void knownHostsSeededOnceFromTheDataFolder()
    {
        QFETCH(QByteArray, older);
        QDir().mkpath(support() + "/OBRE");
        writeFile(support() + "/OBRE/known_hosts", older);
        const QString path = appKnownHostsPath();
        QTEST(readAll(path), "expected");
        QCOMPARE(fileMode(path), 0600);
        writeFile(support() + "/OBRE/known_hosts", "later edit\n");
        appKnownHostsPath();
        QTEST(readAll(path), "expected");
    }

    void existingKnownHostsFileIsNeverChanged()
    {
        QDir().mkpath(sshFolder());
        ::chmod(QFile::encodeName(sshFolder()).constData(), 0755);
        writeFile(sshFolder() + "/obre_known_hosts", "mine\n");
        ::chmod(QFile::encodeName(sshFolder() + "/obre_known_hosts").constData(), 0644);
        QDir().mkpath(support() + "/OBRE");
        writeFile(support() + "/OBRE/known_hosts", "seed\n");
        appKnownHostsPath();
        QCOMPARE(readAll(sshFolder() + "/obre_known_hosts"), QByteArray("mine\n"));
        QCOMPARE(fileMode(sshFolder() + "/obre_known_hosts"), 0644);
        QCOMPARE(fileMode(sshFolder()), 0755);
    }
};

OBRE_TEST(LegacyMigrationTest)
#include "LegacyMigrationTest.moc"
