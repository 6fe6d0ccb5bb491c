#include "ModelTestSupport.h"
#include "TestRegistry.h"
#include "model/StorageManager.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

class ConfigMigrationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    StorageManager manager() const { return StorageManager(StorageManager::defaultFileName, m_dir->path()); }

    StorageLoadSuccess loadBytes(const QByteArray &bytes, QStringList *lines = nullptr)
    {
        writeFile(m_dir->path() + "/obre_config.json", bytes);
        ConsoleCapture console;
        auto loaded = manager().load();
        if (lines)
            *lines = console.lines();
        if (!std::holds_alternative<StorageLoadSuccess>(loaded))
            qWarning() << std::get<StorageLoadFailure>(loaded).message;
        return std::get<StorageLoadSuccess>(loaded);
    }

    static const Session &byName(const AppSavedData &data, const QString &name)
    {
        for (const Session &session : data.sessions)
            if (session.name == name)
                return session;
        static const Session none;
        return none;
    }

    static QByteArray withVersion(const QByteArray &fixture, int version)
    {
        QJsonObject object = parseObject(fixture);
        object.insert("schemaVersion", version);
        return QJsonDocument(object).toJson();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void chainLogsOneLinePerStep_data()
    {
        const QString v3 = "Info: Config migrated to schema v3.";
        const QString v4 = "Info: Config migrated to schema v4.";
        const QString v5 = "Info: Config migrated to schema v5.";
        const QString v6 = "Info: Config migrated to schema v6.";
        const QString v7 = "Info: Config migrated to schema v7 (local sessions → LOCAL group).";
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("migrated");
        QTest::newRow("first layout") << modelFixture("schema1.json") << QStringList{v3, v4, v5, v6, v7} << true;
        QTest::newRow("empty object") << modelFixture("empty_object.json") << QStringList{v3, v4, v5, v6, v7} << true;
        QTest::newRow("version 0") << withVersion(modelFixture("schema2.json"), 0) << QStringList{v3, v4, v5, v6, v7} << true;
        QTest::newRow("version 2") << modelFixture("schema2.json") << QStringList{v3, v4, v5, v6, v7} << true;
        QTest::newRow("version 3") << withVersion(modelFixture("schema4.json"), 3) << QStringList{v4, v5, v6, v7} << true;
        QTest::newRow("version 4") << modelFixture("schema4.json") << QStringList{v5, v6, v7} << true;
        QTest::newRow("version 5") << withVersion(modelFixture("schema4.json"), 5) << QStringList{v6, v7} << true;
        QTest::newRow("version 6") << modelFixture("schema6.json") << QStringList{v7} << true;
        QTest::newRow("version 7") << withVersion(modelFixture("schema6.json"), 7) << QStringList{} << false;
    }

    void chainLogsOneLinePerStep()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        QFETCH(bool, migrated);
        QStringList logged;
        const auto loaded = loadBytes(file, &logged);
        QCOMPARE(logged, lines);
        QCOMPARE(loaded.migratedFromLegacy, migrated);
        QCOMPARE(loaded.data.schemaVersion, 7);
    }

    void firstLayoutSessionsAreRegroupedAndLoseTheirPasswords()
    {
        const auto loaded = loadBytes(modelFixture("schema1.json"));
        const Session &web = byName(loaded.data, "web-01");
        QCOMPARE(web.group, "DEV");
        QCOMPARE(web.subgroup, "Web Servers");
        QVERIFY(web.isFavorite);
        const Session &db = byName(loaded.data, "db-production-01");
        QCOMPARE(db.environment, EnvironmentID::prod);
        QCOMPARE(db.group, "PROD");
        QCOMPARE(db.subgroup, "");
        QCOMPARE(db.port, 5432);
        QCOMPARE(loaded.data.customLabels, QStringList{});
        QCOMPARE(loaded.data.customSubgroups.value("DEV"), QStringList{"edge"});

        QVERIFY(manager().save(loaded.data));
        const QByteArray written = readAll(m_dir->path() + "/obre_config.json");
        QVERIFY(!written.contains("password"));
        QVERIFY(!written.contains("legacy"));
    }

    void firstLayoutReadWhenTheCurrentReadingRefusesTheFile()
    {
        QStringList logged;
        const auto loaded = loadBytes(modelFixture("schema1_refused_by_current_reading.json"), &logged);
        QCOMPARE(logged, QStringList{"Info: Migrated legacy config to schema v7."});
        QVERIFY(loaded.migratedFromLegacy);
        QCOMPARE(loaded.data.sessions.size(), 2);
        QCOMPARE(byName(loaded.data, "web-01").group, "DEV");
        QCOMPARE(byName(loaded.data, "web-01").subgroup, "Web Servers");
        QCOMPARE(byName(loaded.data, "db-production-01").group, "PROD");
        QVERIFY(loaded.data.tunnels.isEmpty());
        QVERIFY(loaded.data.groupColors.isEmpty());
        QVERIFY(loaded.data.customLabels.isEmpty());
    }

    void versionTwoGroupsSubgroupsAndColours()
    {
        const auto loaded = loadBytes(modelFixture("schema2.json"));
        const AppSavedData &data = loaded.data;

        QCOMPARE(byName(data, "web-01").group, "PROD");
        QCOMPARE(byName(data, "web-01").subgroup, "Web Servers");
        QCOMPARE(byName(data, "misc").group, "PROD");
        QCOMPARE(byName(data, "misc").subgroup, "");
        QCOMPARE(byName(data, "Terminal").group, "LOCAL");
        QCOMPARE(byName(data, "Terminal").subgroup, "x");
        QCOMPARE(byName(data, "api").group, "STAGING");
        QCOMPARE(byName(data, "api").subgroup, "api");
        QCOMPARE(byName(data, "db").group, "DEV");
        QCOMPARE(byName(data, "web-02").group, "DEV");
        QCOMPARE(data.tunnels.size(), 1);

        // "Web Servers" goes where its first session (environment PROD) went.
        QMap<QString, QStringList> subgroups{{"DEV", {"b", "c"}}, {"STAGING", {"api"}}, {"PROD", {"a", "b"}}};
        QCOMPARE(data.customSubgroups, subgroups);
        QMap<QString, QString> subgroupColors{
            {"DEV/db", "#111111"}, {"PROD/db", "#222222"}, {"STAGING/api/v2", "#333333"}};
        QCOMPARE(data.subgroupColors, subgroupColors);
        QMap<QString, QString> groupColors{{"DEV", "#48BB78"}, {"PROD", "#E74C3C"}};
        QCOMPARE(data.groupColors, groupColors);
        QVERIFY(data.customLabels.isEmpty());
        QCOMPARE(data.groupOrder, (QStringList{"DEV", "Web Servers"}));
    }

    void subgroupsOfAnUnknownGroupJoinDevInOrder()
    {
        AppSavedData data;
        data.schemaVersion = 2;
        Session dev;
        dev.group = "Web Servers";
        dev.environment = EnvironmentID::dev;
        data.sessions << dev;
        data.customSubgroups = {{"DEV", {"b", "c"}}, {"Web Servers", {"a", "b"}}, {"Orphans", {"z"}}};
        const AppSavedData migrated = StorageManager::migrateToV3(data);
        QCOMPARE(migrated.customSubgroups.value("DEV"), (QStringList{"b", "c", "z", "a"}));
        QCOMPARE(migrated.customSubgroups.keys(), (QStringList{"DEV", "PROD", "STAGING"}));
        QCOMPARE(migrated.schemaVersion, 3);
    }

    void laterVersionsKeepGroupsButLocal()
    {
        const auto four = loadBytes(modelFixture("schema4.json"));
        QCOMPARE(byName(four.data, "web-01").group, "Web Servers");
        QCOMPARE(byName(four.data, "Terminal").group, "LOCAL");
        const auto six = loadBytes(modelFixture("schema6.json"));
        QCOMPARE(six.data.sessions[0].group, "LOCAL");
        QCOMPARE(six.data.sessions[0].subgroup, "shell");
    }
};

OBRE_TEST(ConfigMigrationTest)
#include "ConfigMigrationTest.moc"
