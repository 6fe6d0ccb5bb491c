#include "ActivityFixture.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "activity/ActivityLog.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace obre;

namespace {

// The checked-in text; OBRE_UPDATE_GOLDEN=1 writes `made` there first (to review by eye).
QByteArray golden(const QString &name, const QByteArray &made)
{
    QFile file(qEnvironmentVariable("OBRE_SOURCE_DIR") + QStringLiteral("/tests/activity/golden/") + name);
    if (qEnvironmentVariableIsSet("OBRE_UPDATE_GOLDEN") && file.open(QIODevice::WriteOnly))
        file.write(made);
    file.close();
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// The activity log over a real audit log file: the whole file, not only the events held in
// memory, and the exports of it.
class ActivityLogTest : public QObject {
    Q_OBJECT

    struct Fixture {
        QTemporaryDir dir{obre::test::TestHome::current().root() + "/activity-XXXXXX"};
        QString logPath = dir.path() + "/audit.log.jsonl";
        UserDefaults defaults{dir.path() + "/defaults.conf"};
        std::unique_ptr<AuditLogStore> store;

        // `count` events a minute apart, oldest first, the third one mentioning a café.
        void writeLog(int count)
        {
            QFile file(logPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < count; ++i) {
                AuditEvent e = obre::test::fixtureEvent(count - i, AuditCategory::session,
                                                        i % 10 == 0 ? AuditResult::failure : AuditResult::success,
                                                        QStringLiteral("session_opened"));
                e.timestamp = QDateTime::currentDateTimeUtc().addSecs(-60LL * (count - i));
                e.timestamp = QDateTime::fromSecsSinceEpoch(e.timestamp.toSecsSinceEpoch(), Qt::UTC);
                e.message = i == 2 ? QString::fromUtf8("Opened the Café tunnel") : QStringLiteral("Opened %1").arg(i);
                file.write(e.toJsonLine() + '\n');
            }
            file.write("not json at all\n");
        }

        void open()
        {
            store = std::make_unique<AuditLogStore>(logPath, defaults, AuditIdentity{"alice", {}, "ws-01"});
            QVERIFY(QTest::qWaitFor([&] { return store->isLoaded(); }, 10000));
        }
    };

    static bool settled(ActivityLog &log, qint64 total)
    {
        return QTest::qWaitFor([&] { return log.coversWholeLog() && !log.isQuerying() && log.result().counts.total == total; },
                               20000);
    }

private slots:
    void coversTheWholeFileAndEventsRecordedSince()
    {
        Fixture f;
        f.writeLog(1500);
        f.open();
        QCOMPARE(f.store->recentEvents().size(), AuditLogStore::maxMemoryEvents);
        ActivityLog log(*f.store);
        QVERIFY(settled(log, 1500));
        QCOMPARE(log.result().counts.failures, 150);
        QCOMPARE(qsizetype(log.result().ordered.size()), 1500);

        f.store->log(AuditCategory::security, "prod_unlocked", AuditSeverity::warning, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, "PROD unlocked", {}, AuditResult::success);
        QVERIFY(settled(log, 1501));
        QCOMPARE(log.result().counts.of(AuditCategory::security), 1);
        QCOMPARE(log.event(log.result().ordered.front())->action, QStringLiteral("prod_unlocked"));

        // A search reaches events older than the held thousand, in any letter case.
        ActivityFilter filter;
        filter.search = QString::fromUtf8("CAFÉ").toLower();
        log.setQuery(filter, ActivitySortColumn::date, true);
        QVERIFY(QTest::qWaitFor([&] { return !log.isQuerying() && log.result().ordered.size() == 1; }, 20000));
        QCOMPARE(log.event(log.result().ordered.front())->message, QString::fromUtf8("Opened the Café tunnel"));
        filter.search = QStringLiteral("opened 1499");
        log.setQuery(filter, ActivitySortColumn::date, true);
        QVERIFY(QTest::qWaitFor([&] { return !log.isQuerying() && log.result().ordered.size() == 1; }, 20000));

        // Exported: everything, newest first, the file's undecodable line left out.
        const QString csv = f.dir.path() + "/all.csv";
        QCOMPARE(exportActivity(*log.source(), ActivityExportFormat::csv, csv), std::nullopt);
        const QList<QByteArray> lines = readAll(csv).split('\n');
        QCOMPARE(lines.size(), 1 + 1501);
        QVERIFY(lines[1].contains("\"prod_unlocked\""));
        QVERIFY(lines.last().contains("\"Opened 0\""));
    }

    // On a machine of two or three cores the index pool has a single thread, and the indexing
    // task runs on it: decoding its pieces must not wait for tasks queued behind it.
    void indexingFinishesOnAPoolOfOneThread()
    {
        Fixture f;
        f.writeLog(300);
        auto *pool = new QThreadPool; // left behind if the indexing hangs
        pool->setMaxThreadCount(1);
        const int fd = ::open(QFile::encodeName(f.logPath).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const qint64 size = QFileInfo(f.logPath).size();
        QFuture<std::shared_ptr<const AuditLogFileIndex>> indexing =
            QtConcurrent::run(pool, [fd, size, pool] { return AuditLogFileIndex::build(fd, size, nullptr, pool); });
        QVERIFY(QTest::qWaitFor([&] { return indexing.isFinished(); }, 20000));
        QVERIFY(indexing.result());
        QCOMPARE(indexing.result()->entries().size(), size_t(300));
        delete pool;
    }

    void clearingStartsAfreshWithTheClearingEvent()
    {
        Fixture f;
        f.writeLog(20);
        f.open();
        ActivityLog log(*f.store);
        QVERIFY(settled(log, 20));
        f.store->clear(20);
        QVERIFY(settled(log, 1));
        const AuditEvent cleared = *log.event(log.result().ordered.front());
        QCOMPARE(cleared.action, QStringLiteral("audit_log_cleared"));
        QCOMPARE(cleared.details.value("clearedEvents"), QStringLiteral("20"));
    }

    void exportsMatchTheirGoldenFiles()
    {
        const ActivitySource source(nullptr, obre::test::goldenEvents());
        QTemporaryDir dir;
        const QString json = dir.path() + "/obre-history.json";
        const QString csv = dir.path() + "/obre-history.csv";
        QCOMPARE(exportActivity(source, ActivityExportFormat::json, json), std::nullopt);
        QCOMPARE(exportActivity(source, ActivityExportFormat::csv, csv), std::nullopt);
        QCOMPARE(readAll(json), golden("obre-history.json", readAll(json)));
        QCOMPARE(readAll(csv), golden("obre-history.csv", readAll(csv)));
        // The same text as the audit log's own export of these events.
        QJsonArray array;
        for (const AuditEvent &e : obre::test::goldenEvents())
            array.append(e.toJson());
        QCOMPARE(readAll(json), QJsonDocument(array).toJson(QJsonDocument::Indented));
        QCOMPARE(activityExportText(source, ActivityExportFormat::json), readAll(json));

        const ActivitySource none(nullptr, {});
        QCOMPARE(activityExportText(none, ActivityExportFormat::json), QByteArray("[\n]\n"));
        QCOMPARE(activityExportText(none, ActivityExportFormat::csv), AuditLogStore::csvHeader().toUtf8() + '\n');
    }

    void aFailedExportSaysSoAndLeavesNothing()
    {
        const ActivitySource source(nullptr, obre::test::goldenEvents());
        QTemporaryDir dir;
        const auto missingFolder = exportActivity(source, ActivityExportFormat::json, dir.path() + "/no/such/x.json");
        QVERIFY(missingFolder && !missingFolder->isEmpty());
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const auto problem = exportActivity(source, ActivityExportFormat::csv, dir.path() + "/out.csv");
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (::geteuid() == 0)
            QSKIP("root writes anywhere");
        QVERIFY(problem.has_value());
        QVERIFY(!problem->isEmpty());
        QVERIFY(!QFile::exists(dir.path() + "/out.csv"));
    }
};

OBRE_TEST(ActivityLogTest)
#include "ActivityLogTest.moc"
