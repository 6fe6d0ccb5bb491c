#include "console/AppLogger.h"
#include "TestHome.h"
#include "TestRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QThread>

#include <thread>
#include <vector>

using namespace obre;

class AppLoggerTest : public QObject {
    Q_OBJECT
private:
    static void settle() { QCoreApplication::processEvents(); }

private slots:
    void trimsAndDropsBlankTexts()
    {
        AppLogger logger;
        logger.info("  tunnel up \n", LogSource::tunnels);
        logger.warning(" \t\n ", LogSource::tunnels);
        logger.append(LogMessage("", LogCategory::error, LogSource::system)); // direct path: no empty check
        settle();
        QCOMPARE(logger.logs().size(), 2);
        QCOMPARE(logger.logs()[0].text, QStringLiteral("tunnel up"));
        QCOMPARE(logger.logs()[0].category, LogCategory::info);
        QCOMPARE(logger.logs()[1].text, QString());
    }

    void redactsBeforeStoring()
    {
        AppLogger logger;
        logger.error("sync to https://bob:hunter2@git.example.com failed, password=abc", LogSource::storage);
        settle();
        QCOMPARE(logger.logs().at(0).text,
                 QStringLiteral("sync to https://[redacted]@git.example.com failed, password=[redacted]"));
        // The address goes first; the password rule then finds nothing of it and the host stays.
        QCOMPARE(AppLogger::redact("clone https://ci:password=x1@git.example.com/repo"),
                 QStringLiteral("clone https://[redacted]@git.example.com/repo"));
    }

    void keepsNewest1500()
    {
        AppLogger logger;
        for (int i = 0; i < 1501; ++i)
            logger.info(QString::number(i), LogSource::system);
        settle();
        QCOMPARE(logger.logs().size(), 1500);
        QCOMPARE(logger.logs().first().text, QStringLiteral("1"));
        QCOMPARE(logger.logs().last().text, QStringLiteral("1500"));
    }

    void filters()
    {
        AppLogger logger;
        logger.warning("a", LogSource::security);
        logger.warning("b", LogSource::tunnels);
        logger.error("c", LogSource::security);
        logger.info("d", LogSource::system);
        settle();
        logger.setActiveFilter(LogCategory::warning);
        QCOMPARE(logger.filteredLogs().size(), 2);
        logger.setSecurityFilterActive(true);
        QCOMPARE(logger.filteredLogs().size(), 1);
        QCOMPARE(logger.filteredLogs()[0].text, QStringLiteral("a"));
        // The security export ignores the filters.
        QCOMPARE(logger.securityLogs().size(), 2);
    }

    void workerThreadsLandOnUiThreadInOrder()
    {
        AppLogger logger;
        QThread *const ui = QThread::currentThread();
        bool offThread = false;
        connect(&logger, &AppLogger::logsChanged, this,
                [&] { offThread = offThread || QThread::currentThread() != ui; });
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([&logger, t] {
                for (int i = 0; i < 300; ++i)
                    logger.activity(QStringLiteral("%1:%2").arg(t).arg(i), LogSource::runbooks);
            });
        for (auto &w : workers)
            w.join();
        settle();
        QVERIFY(!offThread);
        QCOMPARE(logger.logs().size(), 1200);
        int last[4] = {-1, -1, -1, -1};
        for (const LogMessage &m : logger.logs()) {
            const QStringList parts = m.text.split(':');
            const int t = parts[0].toInt(), i = parts[1].toInt();
            QVERIFY(i > last[t]);
            last[t] = i;
        }
    }

    void clearKeepsLaterLines()
    {
        AppLogger logger;
        logger.info("before", LogSource::system);
        logger.clear();
        logger.info("after", LogSource::system);
        settle();
        QCOMPARE(logger.logs().size(), 1);
        QCOMPARE(logger.logs()[0].text, QStringLiteral("after"));
    }

    void lineAndExportFormat()
    {
        LogMessage warning("tunnel db dropped", LogCategory::warning, LogSource::tunnels);
        warning.timestamp = QDateTime(QDate(2025, 1, 31), QTime(14, 2, 3));
        LogMessage error("watch failed", LogCategory::error, LogSource::kubernetes);
        error.timestamp = QDateTime(QDate(2025, 1, 31), QTime(14, 2, 4));
        QCOMPARE(AppLogger::formatLine(warning, AppLogger::exportTimeFormat()),
                 QStringLiteral("2025-01-31 14:02:03  [WARNING]  [Tunnels]  tunnel db dropped"));
        QCOMPARE(AppLogger::formatLine(warning, AppLogger::rowTimeFormat()).left(8), QStringLiteral("14:02:03"));
        QCOMPARE(AppLogger::exportText({warning, error}),
                 QStringLiteral("2025-01-31 14:02:03  [WARNING]  [Tunnels]  tunnel db dropped\n"
                                "2025-01-31 14:02:04  [ERROR]  [Kubernetes]  watch failed"));
        QCOMPARE(AppLogger::exportFileName("obre-security-", QDateTime(QDate(2025, 1, 31), QTime(14, 2, 3))),
                 QStringLiteral("obre-security-20250131-140203.log"));

        const QString path = test::TestHome::current().root() + "/export.log";
        QCOMPARE(AppLogger::writeExport(path, QStringLiteral("ä line")), std::nullopt);
        QVERIFY(AppLogger::writeExport(test::TestHome::current().root() + "/missing/export.log", "x"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("ä line"));
    }

    void rawValues()
    {
        QCOMPARE(logSourceFromRaw("Kubernetes"), LogSource::kubernetes);
        QCOMPARE(logSourceFromRaw("kubernetes"), std::nullopt);
        QCOMPARE(logCategoryFromRaw("Activity"), LogCategory::activity);
        QCOMPARE(allLogSources().size(), 10);
        QCOMPARE(allLogCategories().last(), LogCategory::error);
    }
};

OBRE_TEST(AppLoggerTest)
#include "AppLoggerTest.moc"
