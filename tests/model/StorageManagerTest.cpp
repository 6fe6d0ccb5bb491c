/*
 * Runs StorageManager against real files in a temporary folder and judges each load or save by two
 * things: the value it returns and what is left on disk, down to bytes, file modes and the names
 * of copies. init() gives each test a new temporary root, and manager() builds a new
 * StorageManager for each call, so the tests pass state from one step to the next through the
 * disk. A typical test places a config, starts a ConsoleCapture, loads, and then compares the
 * result variant, the folder and the captured lines. The tests of failed writes lower the
 * file-size limit of the whole process around a single load or save and put it back before they
 * look at the result.
 */
#include "ModelTestSupport.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "model/StorageManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/resource.h>

using namespace obre;
using namespace obre::test;

class StorageManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Only builds the path. The folder itself does not exist until placeConfig(), a load or a save
    // makes it, and folderMissingIsNoFile() depends on that.
    QString folder() const { return m_dir->path() + "/OBRE"; }
    QString configPath() const { return folder() + "/obre_config.json"; }
    // Returns a new object on each call, so a load that follows a save can only see what reached
    // the disk and not something kept in memory.
    StorageManager manager() const { return StorageManager(StorageManager::defaultFileName, folder()); }

    // Makes the folder before the file, because init() leaves nothing but the temporary root.
    void placeConfig(const QByteArray &bytes)
    {
        QDir().mkpath(folder());
        writeFile(configPath(), bytes);
    }

    // The pattern needs an underscore after obre_config, so the live obre_config.json is not
    // listed, while both the "unreadable" and the "schema9" copies are. Sorting by name lets a
    // list taken before a load be compared directly with one taken after it.
    QStringList copiesAside() const
    {
        return QDir(folder()).entryList({"obre_config_*.json"}, QDir::Files, QDir::Name);
    }

    // Fills the sessions, the tunnels and four of the group members, so that a member lost on the
    // way to disk and back makes the comparison with the loaded data fail.
    static AppSavedData sampleData()
    {
        AppSavedData data;
        Session session;
        session.name = "web-01";
        session.host = "10.0.0.1";
        session.secretRef = "kv/web#pw";
        data.sessions << session;
        TunnelConfig tunnel;
        tunnel.label = "grafana";
        tunnel.localPort = "3000";
        // Ties the tunnel to the session by id, which is why the session has to be built first.
        tunnel.targetSessionId = session.id;
        data.tunnels << tunnel;
        data.customSubgroups.insert("PROD", {"edge", "core"});
        data.groupColors.insert("DEV", "#48BB78");
        data.subgroupColors.insert("PROD/edge", "#123456");
        data.groupOrder = {"LOCAL", "DEV", "STAGING", "PROD"};
        return data;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see each other's files. If the check fails, the test that would follow is not run.
    void init()
    {
        // Assigning a new pointer destroys the QTemporaryDir of the previous test, which removes
        // its folder and what was left in it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void defaultFolderIsPrivateAndNamedOBRE()
    {
        // Built without a folder argument, unlike manager(), so that the default location is the
        // one under test.
        const auto directory = StorageManager().configDirectory();
        QVERIFY(directory);
        QCOMPARE(*directory, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/OBRE");
        // The default path has to lie below the test's own home. Otherwise this test would work on
        // the real configuration folder of whoever runs it.
        QVERIFY(directory->startsWith(TestHome::current().root()));
        QCOMPARE(fileMode(*directory), 0700);
    }

    void noFileThenFirstSaveThenRoundTrip()
    {
        ConsoleCapture console;
        // Nothing has been placed yet. The load reports that there is no file, but it still makes
        // the folder, with access for the owner only; it neither writes a config nor prints a
        // line.
        QVERIFY(std::holds_alternative<StorageLoadNoFile>(manager().load()));
        QCOMPARE(fileMode(folder()), 0700);
        QVERIFY(!QFileInfo::exists(configPath()));
        QVERIFY(console.lines().isEmpty());

        const AppSavedData data = sampleData();
        QVERIFY(manager().save(data));
        QCOMPARE(fileMode(configPath()), 0600);
        const QByteArray bytes = readAll(configPath());
        const QJsonObject top = parseObject(bytes);
        // QJsonObject hands out its keys sorted, so this proves which members are present and not
        // their order in the file. The order is checked on the raw bytes below. "customLabels" and
        // "sites" are expected although sampleData() leaves them alone: members that were not
        // filled are written too.
        QCOMPARE(top.keys(), (QStringList{"customLabels", "customSubgroups", "groupColors", "groupOrder", "schemaVersion",
                                          "sessions", "sites", "subgroupColors", "tunnels"}));
        QCOMPARE(top.value("schemaVersion").toInt(), 7);
        // Members come out in key order, pretty-printed.
        QVERIFY(bytes.indexOf("\"customLabels\"") < bytes.indexOf("\"tunnels\""));
        QVERIFY(bytes.indexOf("\"colorHex\"") < bytes.indexOf("\"username\""));
        // A compact writer would put nearly all of this on one line, so the count of line breaks
        // tells the two layouts apart.
        QVERIFY(bytes.count('\n') > 20);

        const auto loaded = manager().load();
        // get_if gives a pointer into the variant, or null when it holds another alternative. The
        // variant therefore has to stay in a named variable for as long as the pointer is used.
        const auto *success = std::get_if<StorageLoadSuccess>(&loaded);
        QVERIFY(success);
        QCOMPARE(success->data, data);
        QVERIFY(!success->migratedFromLegacy);
        QVERIFY(!success->backupPath);
        // A file that loads without loss gets no copy; copies are kept for loads that would lose
        // something.
        QVERIFY(copiesAside().isEmpty());
    }

    void unreadableFileIsCopiedAsideAndReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("atRoot");
        QTest::addColumn<QString>("currentError"); // a pattern; empty: not checked
        // The %1 is filled in per row, and the parentheses around it are escaped because they
        // belong to the message. For zero bytes the pattern ends in "(it is empty). @ <root>", and
        // the anchors make it cover the whole paragraph.
        const QString corrupted = QStringLiteral("^Current schema error:\nData corrupted: The given data was not valid JSON \\(%1\\)\\. @ <root>$");
        QTest::newRow("zero bytes") << QByteArray() << true << corrupted.arg(QStringLiteral("it is empty"));
        // The parser's wording and position are matched loosely: some lower-case words, then "at
        // offset" and digits.
        QTest::newRow("invalid JSON") << modelFixture("truncated.json") << true
                                      << corrupted.arg(QStringLiteral("[a-z][a-z ]+ at offset \\d+"));
        QTest::newRow("top level list") << modelFixture("top_level_list.json") << true << QString();
        // This row is valid JSON whose fault lies deeper, at groupColors.DEV, so atRoot is false
        // and the other branch of the test checks it.
        QTest::newRow("map of numbers") << modelFixture("wrong_shape_map.json") << false << QString();
    }

    void unreadableFileIsCopiedAsideAndReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, atRoot);
        QFETCH(QString, currentError);
        // The file is opened up to 0644 once it is written. The checks for 0600 further down then
        // prove that the copy and the replacement set their own mode and do not take over that of
        // the damaged file.
        placeConfig(content);
        ::chmod(QFile::encodeName(configPath()).constData(), 0644);
        ConsoleCapture console;

        const auto loaded = manager().load();
        const auto *failure = std::get_if<StorageLoadFailure>(&loaded);
        QVERIFY(failure);
        QVERIFY(failure->message.startsWith("Failed to load config from " + configPath()
                                            + "\n\nCurrent schema error:\n"));
        QVERIFY(failure->message.contains("\n\nLegacy schema error:\n"));
        if (atRoot) {
            // The message has paragraphs parted by blank lines: the heading with the path is part
            // 0, the error of the current schema part 1 and that of the legacy schema part 2. Both
            // attempts have to blame the root.
            const QStringList parts = failure->message.split("\n\n");
            QVERIFY(parts[1].endsWith(" @ <root>"));
            QVERIFY(parts[2].endsWith(" @ <root>"));
            if (!currentError.isEmpty())
                QVERIFY2(QRegularExpression(currentError).match(parts[1]).hasMatch(), qPrintable(parts[1]));
        } else {
            QVERIFY2(failure->message.contains("Type mismatch for String: ") && failure->message.contains(" @ groupColors.DEV"),
                     qPrintable(failure->message));
        }

        QVERIFY(failure->backupPath);
        const QString copyName = QFileInfo(*failure->backupPath).fileName();
        // The stamp is a UTC time to the second with dashes for colons, as in
        // obre_config_unreadable_2026-03-01T10-00-00Z.json. There is no "-2" or higher before the
        // extension, because in a new folder the plain name is still free.
        QVERIFY2(QRegularExpression("^obre_config_unreadable_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\dZ\\.json$")
                     .match(copyName)
                     .hasMatch(),
                 qPrintable(copyName));
        QCOMPARE(readAll(*failure->backupPath), content);
        QCOMPARE(fileMode(*failure->backupPath), 0600);

        // The file itself now holds the empty configuration of the current schema.
        QCOMPARE(fileMode(configPath()), 0600);
        // Loading a second time shows that the replacement is a real file of the current schema:
        // it succeeds, equals default data and needs no migration.
        const auto reread = manager().load();
        const auto *success = std::get_if<StorageLoadSuccess>(&reread);
        QVERIFY(success);
        QCOMPARE(success->data, AppSavedData{});
        QVERIFY(!success->migratedFromLegacy);

        const QStringList lines = console.lines();
        QVERIFY(lines.contains("Error: " + failure->message.trimmed()));
        QVERIFY(lines.contains("Warning: Corrupt config backed up to: " + copyName));
    }

    // The file is replaced by the empty configuration only once its copy exists: a copy that
    // stops part-way, or one that finds every name of its second taken by other files, leaves
    // the file as it was.
    void unreadableFileWhoseCopyFailsIsLeftUntouched_data()
    {
        QTest::addColumn<bool>("namesTaken");
        QTest::newRow("copy stops part-way") << false;
        QTest::newRow("every name taken") << true;
    }
    void unreadableFileWhoseCopyFailsIsLeftUntouched()
    {
        QFETCH(bool, namesTaken);
        placeConfig("not json");
        if (namesTaken) {
            // Other files set aside in this second and the next few hold every name.
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // The names carry the second of the load, which comes a little later than this loop.
            // Filling five seconds in a row keeps the row valid when the clock moves on in
            // between.
            for (int s = 0; s < 5; ++s) {
                const QString stem = folder() + "/obre_config_unreadable_"
                                     + now.addSecs(s).toString(Qt::ISODate).replace(':', '-');
                // n = 1 gives the plain name without a number, and 2 to 100 give "-2" to "-100".
                // That makes 100 names for each second and 500 files in all.
                for (int n = 1; n <= 100; ++n)
                    writeFile(stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + ".json", "another file");
            }
        }
        // Taken after the names are filled, so it is empty in one row and holds the 500 names in
        // the other; the load must not change it in either.
        const QStringList copiesBefore = copiesAside();
        ConsoleCapture console;
        // A file-size limit below the content makes the copy stop part-way (EFBIG).
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process when a write passes the limit. While it is ignored,
        // the write fails with EFBIG instead and the code under test gets to handle it.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (!namesTaken) {
            rlimit limited = saved;
            // The content "not json" is 8 bytes long, so the copy stops half-way. Only the soft
            // limit is lowered; with the hard limit unchanged, the process may raise it again
            // afterwards.
            limited.rlim_cur = 4;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        // The limit and the signal handler belong to the whole process. Both are put back before
        // the result is checked, because a failing QVERIFY returns from the function at once and
        // would leave them set for the tests that follow.
        const auto loaded = manager().load();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        const auto *failure = std::get_if<StorageLoadFailure>(&loaded);
        QVERIFY(failure);
        QVERIFY(!failure->backupPath);
        QCOMPARE(readAll(configPath()), QByteArray("not json"));
        // The copy that stopped after 4 bytes must not stay behind, or a later reader could take
        // it for a full one.
        QCOMPARE(copiesAside(), copiesBefore);
        QVERIFY(console.texts().filter("Failed to create backup for unreadable config: ").size() == 1);
        QVERIFY(console.texts().filter("Corrupt config backed up").isEmpty());
    }

    // A second start within the second finds the copy of its file already made; a copy of
    // another file under that name is kept and this one takes a free name.
    void damagedFileLoadedAgainWithinTheSecond_data()
    {
        QTest::addColumn<bool>("sameContent");
        QTest::newRow("its own copy") << true;
        QTest::newRow("another file's copy") << false;
    }
    void damagedFileLoadedAgainWithinTheSecond()
    {
        QFETCH(bool, sameContent);
        // A file with some skipped records loads successfully and is not replaced, so the same
        // bytes can be loaded twice below. A file that is not JSON would be gone after the first
        // load.
        const QByteArray original = modelFixture("schema7_skipped_sessions.json");
        placeConfig(original);
        // Again five seconds are covered, so that the load finds a copy waiting under whichever
        // second it picks.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int s = 0; s < 5; ++s)
            writeFile(folder() + "/obre_config_unreadable_" + now.addSecs(s).toString(Qt::ISODate).replace(':', '-')
                          + ".json",
                      sameContent ? original : QByteArray("another file"));
        const QStringList before = copiesAside();

        // In both rows and on both loads, the path handed back has to lead to the original bytes,
        // whether an existing copy was reused or a new one was made under a free name.
        for (int load = 0; load < 2; ++load) {
            const auto loaded = manager().load();
            const auto *success = std::get_if<StorageLoadSuccess>(&loaded);
            QVERIFY(success);
            QCOMPARE(success->data.sessions.size(), 1);
            QVERIFY(success->backupPath);
            QCOMPARE(readAll(*success->backupPath), original);
        }
        // Only checked for the file's own copy, where two loads must add nothing. In the other row
        // the list has to grow, because "another file" holds the plain name.
        if (sameContent)
            QCOMPARE(copiesAside(), before);
        // Files that were there before keep their content in both rows: a copy is never written
        // over an existing name.
        for (const QString &name : before)
            QCOMPARE(readAll(folder() + '/' + name), sameContent ? original : QByteArray("another file"));
    }

    // The copy is made but the empty configuration cannot take the file's place: the file
    // stays as it was, beside its copy, and the warning says why.
    void replacementThatCannotBeWrittenLeavesTheFile()
    {
        placeConfig("not json");
        ConsoleCapture console;
        // Room for the copy of the 8 bytes, not for the empty configuration (EFBIG).
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // A limit of 16 lets the first write, the copy of 8 bytes, finish and stops the one after
        // it. The limit of 4 used for the failing copy would end the load one step earlier.
        limited.rlim_cur = 16;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const auto loaded = manager().load();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        const auto *failure = std::get_if<StorageLoadFailure>(&loaded);
        QVERIFY(failure);
        QVERIFY(failure->backupPath);
        QCOMPARE(readAll(*failure->backupPath), QByteArray("not json"));
        QCOMPARE(readAll(configPath()), QByteArray("not json"));
        // The anchored pattern leaves out the "Error: " line, so the two entries are the report of
        // the copy and then that of the failed replacement, in the order of the steps.
        const QStringList warnings = console.lines().filter(QRegularExpression("^Warning: "));
        QCOMPARE(warnings.size(), 2);
        QCOMPARE(warnings[0], "Warning: Corrupt config backed up to: " + QFileInfo(*failure->backupPath).fileName());
        QVERIFY2(warnings[1].startsWith("Warning: Could not write replacement empty config: "), qPrintable(warnings[1]));
    }

    // A configuration that exists but cannot be read (here a folder under its name) is neither
    // copied nor replaced: the failure says why, and nothing on disk changes.
    void fileThatCannotBeReadIsLeftAlone()
    {
        // mkpath() makes a folder under the config's own name, so the name exists but cannot be
        // read as a file.
        QVERIFY(QDir().mkpath(configPath()));
        ConsoleCapture console;
        const auto loaded = manager().load();
        const auto *failure = std::get_if<StorageLoadFailure>(&loaded);
        QVERIFY(failure);
        // The fixed prefix is 28 characters long, so a longer message means that a reason follows
        // it.
        QVERIFY2(failure->message.startsWith("Failed to read config file: ") && failure->message.size() > 28,
                 qPrintable(failure->message));
        QVERIFY(!failure->backupPath);
        // Comparing the whole list also rules out a warning about a backup.
        QCOMPARE(console.lines(), QStringList{"Error: " + failure->message});
        QVERIFY(QFileInfo(configPath()).isDir());
        QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"obre_config.json"});
    }

    // init() makes the temporary root only, so the first load meets a folder that does not exist.
    // That counts as having no file yet and not as a failure, and the load makes the folder.
    void folderMissingIsNoFile()
    {
        QVERIFY(!QFileInfo::exists(folder()));
        QVERIFY(std::holds_alternative<StorageLoadNoFile>(manager().load()));
        QVERIFY(QFileInfo(folder()).isDir());
    }

    void unreadableSessionElementsAreSkipped()
    {
        placeConfig(modelFixture("schema7_skipped_sessions.json"));
        ConsoleCapture console;
        const auto loaded = manager().load();
        const auto *success = std::get_if<StorageLoadSuccess>(&loaded);
        QVERIFY(success);
        // Session records are read one by one: two that cannot be read are dropped and counted,
        // and the one that can is kept.
        QCOMPARE(success->data.sessions.size(), 1);
        QCOMPARE(success->data.sessions[0].name, "web-01");
        QVERIFY(console.lines().contains("Warning: Skipped 2 unreadable session record(s) during load."));
        // What the next save drops stays in a copy.
        QVERIFY(success->backupPath);
        QCOMPARE(readAll(*success->backupPath), modelFixture("schema7_skipped_sessions.json"));
    }

    void oneBadTunnelOrSiteKeepsTheRest()
    {
        const QByteArray original = modelFixture("schema7_bad_tunnel_and_site.json");
        placeConfig(original);
        ConsoleCapture console;
        const auto loaded = manager().load();
        const auto *success = std::get_if<StorageLoadSuccess>(&loaded);
        QVERIFY(success);
        QCOMPARE(success->data.sessions.size(), 1);
        // The skipped tunnel leaves no gap: the two good ones follow each other as entries 0 and
        // 1. Sites are treated the same way, with a count and a warning of their own.
        QCOMPARE(success->data.tunnels.size(), 2);
        QCOMPARE(success->data.tunnels[0].label, "grafana");
        QCOMPARE(success->data.tunnels[1].type, TunnelForwardingType::dynamic);
        QCOMPARE(success->data.sites.size(), 1);
        QCOMPARE(success->data.sites[0].name, "Paris");
        // The group order still arrives, so a bad record does not end the reading of the other
        // members.
        QCOMPARE(success->data.groupOrder.size(), 4);

        const QStringList lines = console.lines();
        QVERIFY(lines.contains("Warning: Skipped 1 unreadable tunnel record(s) during load."));
        QVERIFY(lines.contains("Warning: Skipped 1 unreadable site record(s) during load."));
        QVERIFY(success->backupPath);
        QVERIFY(QFileInfo(*success->backupPath).fileName().startsWith("obre_config_unreadable_"));
        QCOMPARE(readAll(*success->backupPath), original);
        // The copy's name starts like that of a wholly unreadable file, but the console wording
        // differs, because here the load succeeded.
        QVERIFY(lines.contains("Warning: Config with unreadable records backed up to: "
                               + QFileInfo(*success->backupPath).fileName()));
        // Loading writes nothing over the file itself.
        QCOMPARE(readAll(configPath()), original);
    }

    // Loading a newer schema succeeds, but the data knows only the members of schema 7. The copy
    // has to be made at load time, since the next save writes the file without the rest.
    void newerSchemaIsCopiedAsideBeforeItIsOverwritten()
    {
        const QByteArray original = modelFixture("schema9.json");
        placeConfig(original);
        ConsoleCapture console;
        const auto loaded = manager().load();
        const auto *success = std::get_if<StorageLoadSuccess>(&loaded);
        QVERIFY(success);
        QCOMPARE(success->data.schemaVersion, 7);
        QVERIFY(!success->migratedFromLegacy);
        QCOMPARE(success->data.sessions.size(), 1);
        QCOMPARE(success->data.sessions[0].group, "Tools"); // no migration step ran
        QVERIFY(success->backupPath);
        QVERIFY(QFileInfo(*success->backupPath).fileName().startsWith("obre_config_schema9_"));
        QCOMPARE(readAll(*success->backupPath), original);
        QVERIFY(console.texts().filter("Config migrated").isEmpty());

        // The save drops "futureKey" from the live file, and from then on the copy is the only
        // place that still has it.
        QVERIFY(manager().save(success->data));
        QVERIFY(!readAll(configPath()).contains("futureKey"));
        QVERIFY(readAll(*success->backupPath).contains("futureKey"));
    }

    void failedSaveLeavesTheOldFileIntact()
    {
        const AppSavedData old = sampleData();
        QVERIFY(manager().save(old));
        const QByteArray before = readAll(configPath());

        AppSavedData bigger = old;
        for (int i = 0; i < 200; ++i) {
            Session session;
            session.name = QString("host-%1").arg(i);
            bigger.sessions << session;
        }
        // A file-size limit below the new content makes the write stop part-way (EFBIG).
        ConsoleCapture console;
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // 100 bytes above the old size leaves room for the old content but not for 200 more
        // sessions, so the write starts and then fails on the way.
        limited.rlim_cur = rlim_t(before.size() + 100);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool written = manager().save(bigger);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(!written);
        QCOMPARE(readAll(configPath()), before);
        // The temporary files have names that start with a dot, so without QDir::Hidden one left
        // behind would not be listed.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"obre_config.json"});
        QCOMPARE(console.texts().filter("Config save failed: ").size(), 1);

        // The next save goes through.
        QVERIFY(manager().save(bigger));
        // The one session of sampleData() and the 200 added ones make 201. This also shows that
        // the failed save left nothing that blocks the next one.
        QCOMPARE(std::get<StorageLoadSuccess>(manager().load()).data.sessions.size(), 201);
    }

    // A save cut short leaves its temporary copy behind; the next load removes the copies
    // of processes that are gone, and only those.
    void loadRemovesTemporaryCopiesOfEndedSaves()
    {
        QVERIFY(manager().save(sampleData()));
        QProcess ended;
        ended.start("/bin/true");
        QVERIFY(ended.waitForStarted(120000));
        // The id has to be read while QProcess still counts the program as running; after it has
        // finished, processId() returns 0.
        const qint64 endedPid = ended.processId();
        // Waiting for the end also collects the process, so its id no longer belongs to a living
        // one.
        QVERIFY(ended.waitForFinished(120000));
        const QString prefix = folder() + "/.obre_config.json.tmp-";
        const QString gone = prefix + QString::number(endedPid);
        // Four names that must survive: process 1, which is running; this process itself; "12x",
        // which is not a process number; and a temporary file of another config, even though its
        // process has ended.
        const QStringList kept = {prefix + "1", prefix + QString::number(QCoreApplication::applicationPid()),
                                  prefix + "12x", folder() + "/.other.json.tmp-" + QString::number(endedPid)};
        for (const QString &path : kept + QStringList{gone})
            writeFile(path, "half a file");

        QVERIFY(std::holds_alternative<StorageLoadSuccess>(manager().load()));
        QVERIFY(!QFileInfo::exists(gone));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }

    void saveTightensTheModeAndReplacesALeftoverTemporaryFile()
    {
        QVERIFY(manager().save(sampleData()));
        ::chmod(QFile::encodeName(configPath()).constData(), 0644);
        // The name carries the id of this process, which a load leaves alone as still running. The
        // save itself therefore has to cope with the file and leave none behind.
        const QString leftover = folder() + "/.obre_config.json.tmp-" + QString::number(QCoreApplication::applicationPid());
        writeFile(leftover, "half a file");
        ::chmod(QFile::encodeName(leftover).constData(), 0644);

        QVERIFY(manager().save(sampleData()));
        QCOMPARE(fileMode(configPath()), 0600);
        QVERIFY(!QFileInfo::exists(leftover));
    }

    // The file is written by our own streaming writer: it must read back exactly and keep
    // every object's members in key order, as a sorted-keys JSON writer would.
    void encodedFileRoundTripsWithSortedKeys()
    {
        AppSavedData data = sampleData();
        // The note mixes characters that JSON must escape, such as quotes, backslashes and control
        // characters, with UTF-8 sequences of two, three and four bytes.
        data.sessions[0].notes = QString::fromUtf8("quote \" backslash \\ line\nfeed\ttab \x01 Zürich 🚀 ✓");
        data.customSubgroups.insert(QString::fromUtf8("Zürich \"HQ\""), {"a/b"});
        data.groupColors.insert("", "#000000");
        const QByteArray bytes = data.encode();
        QCOMPARE(AppSavedData::decode(bytes).value(), data);

        // Removes the layout from the bytes but leaves strings as they are, by tracking whether
        // the current character lies inside quotes. Blanks and line breaks are dropped outside
        // strings only.
        QByteArray compact;
        bool inString = false;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (inString) {
                compact += c;
                // The character after a backslash is copied without a look. In "a \" b" the middle
                // quote therefore does not end the string, and the blank behind it is kept.
                if (c == '\\')
                    compact += bytes[++i];
                else if (c == '"')
                    inString = false;
            } else if (c != ' ' && c != '\n') {
                compact += c;
                inString = c == '"';
            }
        }
        // QJsonDocument writes the members of an object in sorted order, so equal text proves both
        // the key order and the escaping at each level of nesting.
        QCOMPARE(compact + '\n', QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Compact) + '\n');
    }

    // Values the program cannot use are still the user's: a load and a save write them back
    // as they were stored.
    void unusableStoredValuesRoundTrip()
    {
        // Each entry is raw JSON text for a port. 4294967318 is 2^32 + 22 and would turn into port
        // 22 if it were cut to 32 bits; 1e+30 is beyond 64-bit integers as well.
        const QByteArray ports[] = {"\"22 -oX\"",      "22.5",     "4294967318", "true", "1e+30",
                                    "{\n\"a\" : 1\n}", "\" 2222\""};
        QByteArray sessions;
        for (const QByteArray &port : ports)
            sessions += QByteArray(sessions.isEmpty() ? "" : ",") + "{\"name\":\"s\",\"port\":" + port + "}";
        placeConfig("{\"schemaVersion\":7,\"sessions\":[" + sessions
                    + "],\"tunnels\":[],\"customSubgroups\":{\"\\ud800 lone\":[\"a\\udc00b\"]}}");
        // Read back from the file and not from the literal, so that both sides of the comparison
        // went through the same parser.
        const QJsonObject before = QJsonDocument::fromJson(readAll(configPath())).object();

        const auto loaded = manager().load();
        const auto *success = std::get_if<StorageLoadSuccess>(&loaded);
        QVERIFY(success);
        QVERIFY(manager().save(success->data));

        const QByteArray saved = readAll(configPath());
        const QJsonObject after = QJsonDocument::fromJson(saved).object();
        QCOMPARE(after.value("customSubgroups"), before.value("customSubgroups"));
        // A lone surrogate has no valid UTF-8 form. It survives only if the writer puts it out as
        // an escape, so the raw bytes are searched for that escape.
        QVERIFY(saved.contains("\"\\ud800 lone\""));
        QVERIFY(saved.contains("\"a\\udc00b\""));
        const QJsonArray written = after.value("sessions").toArray();
        // Equal counts show that no session was skipped because of its port. The loop then
        // compares the ports by position.
        QCOMPARE(written.size(), std::size(ports));
        for (qsizetype i = 0; i < written.size(); ++i)
            QCOMPARE(written.at(i).toObject().value("port"),
                     before.value("sessions").toArray().at(i).toObject().value("port"));
    }

    void emptyObjectIsASchemaOneFile()
    {
        placeConfig(modelFixture("empty_object.json"));
        const auto loaded = manager().load();
        const auto *success = std::get_if<StorageLoadSuccess>(&loaded);
        QVERIFY(success);
        AppSavedData expected;
        // A file without a schemaVersion is taken as schema 1 and migrated. The migration adds the
        // three groups with empty lists; the other members equal the defaults.
        expected.customSubgroups = {{"DEV", {}}, {"STAGING", {}}, {"PROD", {}}};
        QCOMPARE(success->data, expected);
        QVERIFY(success->migratedFromLegacy);
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output has
// to be included here, after the class is complete.
OBRE_TEST(StorageManagerTest)
#include "StorageManagerTest.moc"
