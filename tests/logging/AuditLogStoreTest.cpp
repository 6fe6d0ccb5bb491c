#include "logging/AuditLogStore.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "console/AppLogger.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <thread>

using namespace obre;

using Settings = QMap<QString, QString>;

// A store on files of its own: a log file and a defaults file in a fresh folder.
struct AuditFixture {
    QTemporaryDir dir{obre::test::TestHome::current().root() + "/audit-XXXXXX"};
    QString logPath = dir.path() + "/audit.log.jsonl";
    UserDefaults defaults{dir.path() + "/defaults.conf"};
    AuditIdentity identity{"alice", "Alice Example", "ws-01"};

    std::unique_ptr<AuditLogStore> open()
    {
        auto store = std::make_unique<AuditLogStore>(logPath, defaults, identity);
        if (!QTest::qWaitFor([&] { return store->isLoaded(); }, 10000))
            qFatal("audit log never loaded");
        return store;
    }

    QList<QByteArray> lines() const
    {
        QFile file(logPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> out = file.readAll().split('\n');
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    void write(const QList<QByteArray> &fileLines) const
    {
        QFile file(logPath);
        file.open(QIODevice::WriteOnly);
        for (const QByteArray &l : fileLines)
            file.write(l + '\n');
    }

    static AuditEvent event(int daysAgo, const QString &action = "session_deleted")
    {
        AuditEvent e;
        e.id = QUuid::createUuid();
        const qint64 secs = QDateTime::currentSecsSinceEpoch() - qint64(daysAgo) * 86400 - 60;
        e.timestamp = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
        e.macUsername = "alice";
        e.category = AuditCategory::session;
        e.action = action;
        e.message = "Session deleted";
        e.result = AuditResult::success;
        return e;
    }
};

static void logSimple(AuditLogStore &store, AuditCategory category, const QString &message = "done",
                      std::optional<QString> error = std::nullopt)
{
    store.log(category, "action", AuditSeverity::info, AuditTargetType::session, std::nullopt, "web01", "prod",
              std::nullopt, std::nullopt, message, {}, AuditResult::success, error);
}

class AuditLogStoreTest : public QObject {
    Q_OBJECT
private slots:
    void switches_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("recorded");
        const Settings allOff{{"audit.terminal", "false"},
                              {"audit.files", "false"},
                              {"audit.tunnels", "false"},
                              {"audit.runbooks", "false"},
                              {"audit.security", "false"}};
        QTest::newRow("defaults, session") << Settings{} << int(AuditCategory::session) << true;
        QTest::newRow("audit off") << Settings{{"audit.enabled", "false"}} << int(AuditCategory::kubernetes) << false;
        QTest::newRow("terminal absent") << Settings{} << int(AuditCategory::terminal) << false;
        QTest::newRow("terminal on") << Settings{{"audit.terminal", "true"}} << int(AuditCategory::terminal) << true;
        QTest::newRow("files off") << Settings{{"audit.files", "false"}} << int(AuditCategory::sftp) << false;
        QTest::newRow("tunnels off") << Settings{{"audit.tunnels", "false"}} << int(AuditCategory::tunnel) << false;
        QTest::newRow("runbooks off") << Settings{{"audit.runbooks", "false"}} << int(AuditCategory::runbook) << false;
        QTest::newRow("security off") << Settings{{"audit.security", "false"}} << int(AuditCategory::security) << false;
        QTest::newRow("kubernetes, switches off") << allOff << int(AuditCategory::kubernetes) << true;
        QTest::newRow("security on") << allOff << int(AuditCategory::rdp) << true;
    }
    void switches()
    {
        QFETCH(Settings, settings);
        QFETCH(int, category);
        QFETCH(bool, recorded);
        AuditFixture f;
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            f.defaults.setValue(it.key(), it.value());
        auto store = f.open();
        int handedOff = 0;
        store->setSiemHandOff({[] { return true; }, [&](const AuditEvent &) { ++handedOff; }});
        logSimple(*store, AuditCategory(category));
        store->waitForWrites();
        QCOMPARE(store->recentEvents().size(), recorded ? 1 : 0);
        QCOMPARE(f.lines().size(), recorded ? 1 : 0);
        QCOMPARE(handedOff, recorded ? 1 : 0);
    }

    // "Log Terminal Submitted Commands" is about what is typed: opening a terminal and an SSH
    // connection are recorded with the switch never set, a submitted command is not.
    void terminalSwitchCoversWhatIsTyped()
    {
        AuditFixture f;
        auto store = f.open();
        for (const char *action : {"terminal_opened", "ssh_connect_started", "terminal_command_submitted"})
            store->log(AuditCategory::terminal, QString::fromLatin1(action), AuditSeverity::info,
                       AuditTargetType::session, std::nullopt, "web01", "DEV", std::nullopt, std::nullopt, "done", {},
                       AuditResult::success);
        store->waitForWrites();
        QStringList actions;
        for (const AuditEvent &event : store->recentEvents())
            actions.prepend(event.action);
        QCOMPARE(actions, (QStringList{"terminal_opened", "ssh_connect_started"}));
        QCOMPARE(f.lines().size(), 2);
    }

    void siemHandOffFollowsExportSwitch()
    {
        AuditFixture f;
        auto store = f.open();
        bool enabled = false;
        QList<AuditEvent> handed;
        store->setSiemHandOff({[&] { return enabled; }, [&](const AuditEvent &e) { handed << e; }});
        logSimple(*store, AuditCategory::session, "first");
        enabled = true;
        logSimple(*store, AuditCategory::session, "second");
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed[0], store->recentEvents().first());
    }

    void stampsAndWritesEvents()
    {
        AuditFixture f;
        auto store = f.open();
        const QUuid target = QUuid::createUuid();
        store->log(AuditCategory::kubernetes, "pod_deleted", AuditSeverity::warning, AuditTargetType::host, target,
                   "pod-1", "staging", "k8s", "Clusters", "Pod deleted", {{"namespace", "web"}}, AuditResult::success,
                   std::nullopt);
        store->waitForWrites();
        const AuditEvent e = store->recentEvents().first();
        QCOMPARE(e.macUsername, QStringLiteral("alice"));
        QCOMPARE(e.fullUserName, QStringLiteral("Alice Example"));
        QCOMPARE(e.machineName, QStringLiteral("ws-01"));
        QCOMPARE(e.targetId, target);
        QVERIFY(qAbs(e.timestamp.secsTo(QDateTime::currentDateTimeUtc())) < 5);
        QCOMPARE(f.lines().size(), 1);
        QCOMPARE(AuditEvent::fromJsonLine(f.lines()[0]), std::optional<AuditEvent>(e));

        struct stat st { };
        QCOMPARE(::stat(QFile::encodeName(f.logPath).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
    }

    void emptyFullNameIsLeftOut()
    {
        AuditFixture f;
        f.identity.fullUserName.clear();
        auto store = f.open();
        logSimple(*store, AuditCategory::system);
        store->waitForWrites();
        QVERIFY(!f.lines()[0].contains("fullUserName"));
        QVERIFY(!store->recentEvents().first().fullUserName);
    }

    void redactsMessageDetailsAndError()
    {
        AuditFixture f;
        auto store = f.open();
        logSimple(*store, AuditCategory::session, "Opened rtsp://cam:secret@10.0.0.9/live");
        const AuditEvent first = store->recentEvents().first();
        QCOMPARE(first.message, QStringLiteral("Opened rtsp://cam:[REDACTED]@10.0.0.9/live"));
        QVERIFY(first.redacted);

        logSimple(*store, AuditCategory::session, "Open failed", QStringLiteral("rtsp://cam:secret@10.0.0.9 refused"));
        const AuditEvent second = store->recentEvents().first();
        QCOMPARE(second.errorMessage, QStringLiteral("rtsp://cam:[REDACTED]@10.0.0.9 refused"));
        QVERIFY(!second.redacted);

        store->log(AuditCategory::session, "x", AuditSeverity::info, std::nullopt, std::nullopt, std::nullopt,
                   std::nullopt, std::nullopt, std::nullopt, "clean", {{"sshPassword", "pw"}}, AuditResult::success,
                   std::nullopt);
        QCOMPARE(store->recentEvents().first().details.value("sshPassword"), QStringLiteral("[REDACTED]"));
        QVERIFY(store->recentEvents().first().redacted);
        store->waitForWrites();
        QVERIFY(!f.lines().join('\n').contains("secret"));
    }

    void keepsNewest1000InMemoryAndAllOnDisk()
    {
        AuditFixture f;
        auto store = f.open();
        for (int i = 0; i < 1001; ++i)
            logSimple(*store, AuditCategory::session, QString::number(i));
        store->waitForWrites();
        QCOMPARE(store->recentEvents().size(), 1000);
        QCOMPARE(store->recentEvents().first().message, QStringLiteral("1000"));
        QCOMPARE(store->recentEvents().last().message, QStringLiteral("1"));
        QCOMPARE(f.lines().size(), 1001);
    }

    void loadsNewestFirstSkippingGarbage()
    {
        AuditFixture f;
        QList<QByteArray> lines;
        QList<AuditEvent> events;
        for (int i = 0; i < 1500; ++i) {
            events << AuditFixture::event(1);
            lines << events.last().toJsonLine();
        }
        lines.insert(1200, "{not json");
        f.write(lines);
        auto store = f.open();
        QCOMPARE(store->recentEvents().size(), 1000);
        QCOMPARE(store->recentEvents().first(), events.last());
        QCOMPARE(store->recentEvents().last(), events[500]);
        QCOMPARE(f.lines().size(), 1501); // nothing old: not rewritten, garbage stays
    }

    void linesAcrossReadChunks()
    {
        // Long lines straddle the reader's chunks; one line is longer than its whole buffer.
        AuditFixture f;
        QList<QByteArray> lines{QByteArray(9 << 20, 'x')};
        QList<AuditEvent> all, recent;
        for (int i = 0; i < 1300; ++i) {
            AuditEvent e = AuditFixture::event(i % 2 ? 1 : 200);
            e.message = QString(1000 + i, QChar('m'));
            all << e;
            if (i % 2)
                recent << e;
            lines << e.toJsonLine();
        }
        f.write(lines);
        auto store = f.open();
        store->waitForWrites();
        // The list is read before retention and so still holds old events.
        QCOMPARE(store->recentEvents().size(), 1000);
        QCOMPARE(store->recentEvents().first(), all.last());
        QCOMPARE(store->recentEvents().last(), all[300]);
        const QList<QByteArray> after = f.lines();
        QCOMPARE(after.size(), 651);
        QCOMPARE(after.first().size(), qsizetype(9 << 20));
        QCOMPARE(AuditEvent::fromJsonLine(after.last()), std::optional<AuditEvent>(recent.last()));
    }

    void eventsRecordedDuringLoadComeFirst()
    {
        AuditFixture f;
        const AuditEvent old = AuditFixture::event(2);
        f.write({old.toJsonLine()});
        auto store = std::make_unique<AuditLogStore>(f.logPath, f.defaults, f.identity);
        logSimple(*store, AuditCategory::session, "new");
        QVERIFY(QTest::qWaitFor([&] { return store->isLoaded(); }));
        QCOMPARE(store->recentEvents().size(), 2);
        QCOMPARE(store->recentEvents()[0].message, QStringLiteral("new"));
        QCOMPARE(store->recentEvents()[1], old);
        store->waitForWrites();
        QCOMPARE(f.lines().size(), 2);
    }

    void retention_data()
    {
        QTest::addColumn<QString>("stored"); // empty: absent
        QTest::addColumn<QList<int>>("keptAges");
        const QList<int> ages{1, 29, 31, 89, 91, 400};
        QTest::newRow("absent: 90 days") << QString() << QList<int>{1, 29, 31, 89};
        QTest::newRow("negative: 90 days") << "-5" << QList<int>{1, 29, 31, 89};
        QTest::newRow("30 days") << "30" << QList<int>{1, 29};
        QTest::newRow("forever") << "0" << ages;
    }
    void retention()
    {
        QFETCH(QString, stored);
        QFETCH(QList<int>, keptAges);
        AuditFixture f;
        if (!stored.isEmpty())
            f.defaults.setValue("audit.retentionDays", stored.toInt());
        QList<QByteArray> lines;
        QList<QByteArray> expected;
        for (int age : {1, 29, 31, 89, 91, 400}) {
            lines << AuditFixture::event(age).toJsonLine();
            if (keptAges.contains(age))
                expected << lines.last();
        }
        lines.insert(3, "garbage line");
        expected.insert(keptAges.size() >= 3 ? 3 : keptAges.size(), "garbage line");
        // An old event whose details hold a "timestamp" key must not pass as new.
        AuditEvent disguised = AuditFixture::event(400);
        disguised.details.insert("timestamp", "2099-01-01T00:00:00Z");
        lines << disguised.toJsonLine();
        if (keptAges.contains(400))
            expected << lines.last();
        // The same, with the event's own key written with an escape.
        AuditEvent escaped = AuditFixture::event(400);
        escaped.details.insert("timestamp", "2099-01-01T00:00:00Z");
        lines << escaped.toJsonLine().replace(
            "\"timestamp\":\"" + AuditEvent::formatTimestamp(escaped.timestamp).toLatin1(),
            "\"time\\u0073tamp\":\"" + AuditEvent::formatTimestamp(escaped.timestamp).toLatin1());
        QVERIFY(lines.last().contains("time\\u0073tamp"));
        if (keptAges.contains(400))
            expected << lines.last();
        f.write(lines);
        auto store = f.open();
        store->waitForWrites();
        QCOMPARE(f.lines(), expected);
        if (expected.size() < lines.size()) { // rewritten
            struct stat st { };
            QCOMPARE(::stat(QFile::encodeName(f.logPath).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0600u);
        }
        QVERIFY(!QDir(f.dir.path()).entryList(QDir::Hidden | QDir::Files).join(' ').contains(".tmp-"));
    }

    void fileWithNothingToRemoveIsNotRewritten()
    {
        AuditFixture f;
        f.write({AuditFixture::event(1).toJsonLine(), AuditFixture::event(2).toJsonLine()});
        struct stat before { };
        ::stat(QFile::encodeName(f.logPath).constData(), &before);
        auto store = f.open();
        store->waitForWrites();
        struct stat after { };
        ::stat(QFile::encodeName(f.logPath).constData(), &after);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    void retentionDaysSetting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("days"); // -1: forever
        QTest::newRow("absent") << QVariant() << 90;
        QTest::newRow("zero is forever") << QVariant(0) << -1;
        QTest::newRow("negative") << QVariant(-3) << 90;
        QTest::newRow("thirty") << QVariant(30) << 30;
        QTest::newRow("text") << QVariant("abc") << 90;
    }
    void retentionDaysSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, days);
        AuditFixture f;
        if (stored.isValid())
            f.defaults.setValue("audit.retentionDays", stored);
        QCOMPARE(AuditLogStore::retentionDays(f.defaults).value_or(-1), days);
    }

    void clearLeavesOnlyTheClearingEvent()
    {
        AuditFixture f;
        f.write({AuditFixture::event(1).toJsonLine()});
        auto store = std::make_unique<AuditLogStore>(f.logPath, f.defaults, f.identity);
        logSimple(*store, AuditCategory::session, "before");
        store->clear(); // possibly before the start-up load is published: it must not come back
        QVERIFY(QTest::qWaitFor([&] { return store->isLoaded(); }));
        store->waitForWrites();
        QCOMPARE(store->recentEvents().size(), 1);
        const AuditEvent cleared = store->recentEvents().first();
        QCOMPARE(cleared.action, QStringLiteral("audit_log_cleared"));
        QVERIFY(cleared.message.contains("Alice Example (alice)"));
        QCOMPARE(f.lines().size(), 1);
        QCOMPARE(AuditEvent::fromJsonLine(f.lines()[0]), std::optional<AuditEvent>(cleared));
        logSimple(*store, AuditCategory::session, "after");
        store->waitForWrites();
        QCOMPARE(f.lines().size(), 2);
    }

    void writeFailureWarnsAndRetries()
    {
        AuditFixture f;
        // The log's folder is a plain file: nothing can be created in it.
        const QString blocked = f.dir.path() + "/blocked";
        QFile(blocked).open(QIODevice::WriteOnly);
        const QString path = blocked + "/audit.log.jsonl";
        AuditLogStore store(path, f.defaults, f.identity);
        QVERIFY(QTest::qWaitFor([&] { return store.isLoaded(); }));
        logSimple(store, AuditCategory::session, "kept");
        store.waitForWrites();
        QCOMPARE(store.recentEvents().size(), 1);
        QVERIFY(QTest::qWaitFor([] {
            const auto logs = AppLogger::shared().logs();
            return std::any_of(logs.begin(), logs.end(), [](const LogMessage &m) {
                return m.category == LogCategory::warning && m.text.startsWith("Audit log could not be opened");
            });
        }));
        // Once the folder can be made, the held line is written with the next one.
        QFile::remove(blocked);
        logSimple(store, AuditCategory::session, "next");
        store.waitForWrites();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(AuditEvent::fromJsonLine(lines[0])->message, QStringLiteral("kept"));
    }

    void tornLastLineStaysApart()
    {
        AuditFixture f;
        QFile file(f.logPath);
        file.open(QIODevice::WriteOnly);
        file.write("{\"id\":\"torn");
        file.close();
        auto store = f.open();
        logSimple(*store, AuditCategory::session, "whole");
        store->waitForWrites();
        QCOMPARE(f.lines().size(), 2);
        QCOMPARE(AuditEvent::fromJsonLine(f.lines()[1])->message, QStringLiteral("whole"));
    }

    void logFromWorkerThread()
    {
        AuditFixture f;
        auto store = f.open();
        std::thread worker([&] { logSimple(*store, AuditCategory::session, "from worker"); });
        worker.join();
        QVERIFY(QTest::qWaitFor([&] { return store->recentEvents().size() == 1; }));
        QCOMPARE(store->recentEvents().first().message, QStringLiteral("from worker"));
    }

    void noFileStillKeepsEvents()
    {
        AuditFixture f;
        AuditLogStore store(std::nullopt, f.defaults, f.identity);
        QVERIFY(store.isLoaded());
        logSimple(store, AuditCategory::session);
        QCOMPARE(store.recentEvents().size(), 1);
        QVERIFY(!store.logFileURL());
    }
};

OBRE_TEST(AuditLogStoreTest)
#include "AuditLogStoreTest.moc"
