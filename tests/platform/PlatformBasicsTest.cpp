/*
 * Checks the settings store, the notification center and the choice of the app's folders. The
 * settings tests write real files and judge them by a second reader or by their permissions, and
 * the notification tests record what the handlers receive. The folder tests point XDG_RUNTIME_DIR
 * at a temporary folder that is unusable in some way and look at what is chosen instead. Standard
 * settings, named suites and the environment are shared beyond a single test, so suites get names
 * of their own and the variable is put back.
 */
#include "DiagnosticCapture.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "platform/AppPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qplatformdefs.h>
#include <unistd.h>

using namespace obre;

class UserDefaultsTest : public QObject {
    Q_OBJECT
private slots:
    void typedValuesRoundTripThroughTheFile()
    {
        const QString path = test::TestHome::current().root() + "/defaults-roundtrip.conf";
        {
            // The writer lives in a block of its own and is gone before the file is opened again,
            // so the values below come from disk and not from its memory.
            UserDefaults defaults(path);
            QSignalSpy changed(&defaults, &UserDefaults::changed);
            defaults.setValue("secpol.requireTouchID", true);
            defaults.setValue("audit.retentionDays", 30);
            defaults.setValue("terminal.fontSize", 13.5);
            defaults.setValue("name/with/slashes", "value");
            // The length is given because the data starts with a zero byte, at which a plain C
            // string would end.
            defaults.setValue("blob", QByteArray("\x00\x01\xff", 3));
            QCOMPARE(changed.count(), 5);
            QCOMPARE(changed.first().first().toString(), "secpol.requireTouchID");
            defaults.sync();
        }
        UserDefaults reread(path);
        QCOMPARE(reread.boolValue("secpol.requireTouchID"), std::optional<bool>(true));
        QCOMPARE(reread.intValue("audit.retentionDays"), std::optional<qint64>(30));
        QCOMPARE(reread.doubleValue("terminal.fontSize"), std::optional<double>(13.5));
        QCOMPARE(reread.stringValue("name/with/slashes"), std::optional<QString>("value"));
        QCOMPARE(reread.dataValue("blob"), std::optional<QByteArray>(QByteArray("\x00\x01\xff", 3)));
        // The readers answer an optional, so a missing key can be told from a stored false or 0;
        // intOr() puts its second argument in the place of a missing value.
        QVERIFY(!reread.boolValue("missing").has_value());
        QCOMPARE(reread.intOr("missing", 7), 7);
        QVERIFY(reread.dictionary().contains("name/with/slashes"));

        reread.remove("blob");
        QVERIFY(!reread.contains("blob"));
    }

    // The settings hold the credential index: the folder and every settings file in it are the
    // user's alone, also those an earlier version left readable to others.
    void settingsFilesArePrivate()
    {
        const QString folder = QFileInfo(UserDefaults::standard().filePath()).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        const QString leftOpen = folder + "/com.obre.test-left-open.conf";
        const QString other = folder + "/com.obre.test-not-opened.conf";
        // Both files start as 0644 and the folder, further down, as 0755, so the checks at the end
        // can only pass if the store itself takes rights away.
        for (const QString &path : {leftOpen, other}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nk=v\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        QVERIFY(QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));

        // Only one of the two prepared files is opened. The other must become private as well,
        // merely because it lies in the same folder.
        UserDefaults &opened = UserDefaults::suite("com.obre.test-left-open");
        QCOMPARE(opened.stringValue("k"), std::optional<QString>("v"));
        UserDefaults &fresh = UserDefaults::suite("com.obre.test-new");
        fresh.setValue("k", "new");
        fresh.sync();
        UserDefaults::standard().setValue("k", "standard");
        UserDefaults::standard().sync();

        // Every right of group and others. Masking with it leaves out the owner's bits, which may
        // be set, so the result must be empty.
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
        for (const QString &path : {leftOpen, other, fresh.filePath(), UserDefaults::standard().filePath()}) {
            // Existence comes first: a missing file reports no permissions at all and would pass
            // the next check.
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            QVERIFY2((QFileInfo(path).permissions() & others) == QFileDevice::Permissions(), qPrintable(path));
        }
    }

    void suitesAreSeparateFiles()
    {
        // Both stores use the same key, and the standard one is written last. If they shared a
        // file, the suite would read back "standard" instead of "suite".
        UserDefaults &a = UserDefaults::suite("com.obre.test-suite");
        a.setValue("k", "suite");
        UserDefaults::standard().setValue("k", "standard");
        QCOMPARE(&UserDefaults::suite("com.obre.test-suite"), &a);
        QVERIFY(a.filePath() != UserDefaults::standard().filePath());
        QVERIFY(a.filePath().startsWith(test::TestHome::current().root()));
        QCOMPARE(a.stringValue("k"), std::optional<QString>("suite"));
        QCOMPARE(UserDefaults::standard().stringValue("k"), std::optional<QString>("standard"));
    }
};

class NotificationCenterTest : public QObject {
    Q_OBJECT
private slots:
    void deliversByNameUntilTheOwnerGoes()
    {
        NotificationCenter center;
        QStringList seen;
        // The owner only lends its lifetime: deleting it must end both of its observers, so the
        // post after that adds nothing to the list.
        auto *owner = new QObject;
        center.observe("com.ferrun.obre.newSessionRequested", owner,
                       [&](const QVariantMap &info) { seen << info.value("who").toString(); });
        center.observe("other", owner, [&](const QVariantMap &) { seen << "other"; });

        center.post("com.ferrun.obre.newSessionRequested", {{"who", "menu"}});
        QCOMPARE(seen, QStringList{"menu"});
        delete owner;
        center.post("com.ferrun.obre.newSessionRequested", {{"who", "late"}});
        QCOMPARE(seen, QStringList{"menu"});
    }

    void handlerMayRemoveObserversWhileDelivering()
    {
        NotificationCenter center;
        int first = 0, second = 0;
        // Declared before the first handler, which captures it by reference. It gets its real
        // value when the second observer is registered, still ahead of the first post.
        int secondToken = 0;
        center.observe("n", nullptr, [&](const QVariantMap &) {
            ++first;
            center.removeObserver(secondToken);
        });
        secondToken = center.observe("n", nullptr, [&](const QVariantMap &) { ++second; });
        // In the first post the first handler removes the second before its turn, so second stays
        // 0 although it was registered when delivery began. In the second post the token is
        // already gone; removing it again must do no harm, and first reaches 2.
        center.post("n");
        center.post("n");
        QCOMPARE(first, 2);
        QCOMPARE(second, 0);
    }
};

class AppPathsTest : public QObject {
    Q_OBJECT
private slots:
    void foldersArePrivate()
    {
        const QString data = AppPaths::dataDirectory();
        QVERIFY(data.startsWith(test::TestHome::current().root()));
        QVERIFY(data.endsWith("/OBRE"));
        // Qt keeps one hex digit for each class of user: owner, current user, group, others. A
        // 0700 folder of our own reads as 0x7700, and 0x7700 & 0x0077 is 0; a group read right
        // would leave 0x0040.
        QCOMPARE(QFileInfo(data).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(AppPaths::dataFile("obre_config.json"), data + "/obre_config.json");
        const QString runtime = AppPaths::runtimeDirectory();
        QCOMPARE(runtime, qEnvironmentVariable("XDG_RUNTIME_DIR") + "/obre");
        QCOMPARE(QFileInfo(runtime).permissions() & 0x0077, QFileDevice::Permissions());
    }

    // A folder someone else owns is never taken as ours, not even by root (whose chmod would
    // succeed on it): that user could replace what we keep there.
    void foldersOfAnotherUserAreRefused()
    {
        QTemporaryDir runtime;
        const QString taken = runtime.path() + "/obre";
        QVERIFY(QDir().mkpath(taken));
        // Giving a folder away takes privileges, so an ordinary run stops here as skipped, before
        // the environment is touched.
        if (::chown(QFile::encodeName(taken).constData(), 65534, 65534) != 0)
            QSKIP("giving a folder to another user needs root");
        QVERIFY(!AppPaths::ensurePrivateDirectory(taken));

        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // A failing check returns from the function at once. The guard puts the variable back on
        // that way out too, so later tests do not inherit the temporary folder.
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString chosen = AppPaths::runtimeDirectory();
        QVERIFY(chosen != taken);
        QT_STATBUF info;
        QCOMPARE(QT_STAT(QFile::encodeName(chosen).constData(), &info), 0);
        QCOMPARE(info.st_uid, ::geteuid());
        // The mask drops the file type bits from st_mode and leaves the access rights: the folder
        // chosen instead must be open to its owner alone.
        QCOMPARE(info.st_mode & 0777, 0700u);
        QVERIFY(!AppPaths::controlSocketPath("obre-ssh", {"x"}).startsWith(taken));
    }

    // A runtime folder that cannot be made is passed over, and said so on the diagnostics path.
    void anUnusableRuntimeFolderIsTold()
    {
        QTemporaryDir runtime;
        // A plain file takes the name the folder would need, so the folder cannot be created,
        // whoever runs the test.
        QFile blocker(runtime.path() + "/obre");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QStringList lines;
        test::TaggedLineCapture capture(u"AppPaths", lines);
        QVERIFY(AppPaths::runtimeDirectory() != blocker.fileName());
        // The list is compared whole, so the message must appear exactly once and with no other
        // line beside it.
        QCOMPARE(lines,
                 QStringList{"[AppPaths] " + blocker.fileName() + " is not a private folder of this user; not used"});
    }

    void controlSocketNamesAreSanitised()
    {
        const QString path = AppPaths::controlSocketPath("obre-ctl", {"root@db 1:22/../x"});
        // In "root@db 1:22/../x" the at sign, space, colon and slashes each become an underscore
        // while the dots stay, which gives "root_db_1_22_.._x". Without its slashes the ".." is
        // plain text in a file name and leads to no other folder. Twelve hex digits close the
        // name.
        QVERIFY2(QRegularExpression("^obre-ctl-root_db_1_22_\\.\\._x-[0-9a-f]{12}$")
                     .match(QFileInfo(path).fileName())
                     .hasMatch(),
                 qPrintable(path));
        QCOMPARE(QFileInfo(path).absolutePath(), AppPaths::runtimeDirectory());
        // Fields that read alike once sanitised or joined still get sockets of their own.
        QVERIFY(AppPaths::controlSocketPath("obre-ctl", {"root@db_1:22/../x"}) != path);
        // Both field lists join to "a-b-c", so only the hex digits at the end can keep the two
        // paths apart.
        QVERIFY(AppPaths::controlSocketPath("obre-ctl", {"a-b", "c"}) != AppPaths::controlSocketPath("obre-ctl", {"a", "b-c"}));
    }
};

OBRE_TEST(UserDefaultsTest)
OBRE_TEST(NotificationCenterTest)
OBRE_TEST(AppPathsTest)
#include "PlatformBasicsTest.moc"
