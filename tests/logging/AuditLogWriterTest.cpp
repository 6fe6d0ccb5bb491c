#include "logging/AuditLogWriter.h"
#include "TestHome.h"
#include "TestRegistry.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <unistd.h>

using namespace obre;

namespace {

AuditEvent numbered(int n)
{
    AuditEvent e;
    e.id = QUuid::createUuid();
    e.timestamp = QDateTime(QDate(2025, 3, 4), QTime(9, 15, n % 60), Qt::UTC);
    e.macUsername = "alice";
    e.category = AuditCategory::session;
    e.action = "session_deleted";
    e.message = QStringLiteral("event %1").arg(n);
    e.result = AuditResult::success;
    return e;
}

// The file layer with one failure ready to happen.
struct FaultyFile {
    enum Fault { partWayWrite, failedSync };
    std::atomic<bool> armed{false};
    Fault fault = partWayWrite;

    AuditLogFileOps ops()
    {
        AuditLogFileOps ops;
        ops.write = [this](int fd, const char *data, size_t size) -> ssize_t {
            if (fault == partWayWrite && armed.exchange(false)) {
                // A third of the bytes reach the file (part of a line), then the device fails.
                const ssize_t n = ::write(fd, data, size / 3);
                if (n > 0)
                    m_failNext = true;
                return n;
            }
            if (m_failNext) {
                m_failNext = false;
                errno = EIO;
                return -1;
            }
            return ::write(fd, data, size);
        };
        ops.fdatasync = [this](int fd) {
            if (fault == failedSync && armed.exchange(false)) {
                errno = EIO;
                return -1;
            }
            return ::fdatasync(fd);
        };
        return ops;
    }

private:
    bool m_failNext = false; // writer thread only
};

} // namespace

class AuditLogWriterTest : public QObject {
    Q_OBJECT
private slots:
    void retriesWriteOnlyWhatIsNotOnDisk_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("write fails part-way") << int(FaultyFile::partWayWrite);
        QTest::newRow("sync fails after a whole write") << int(FaultyFile::failedSync);
    }
    void retriesWriteOnlyWhatIsNotOnDisk()
    {
        QFETCH(int, fault);
        QTemporaryDir dir(test::TestHome::current().root() + "/writer-XXXXXX");
        const QString path = dir.path() + "/audit.log.jsonl";
        FaultyFile file;
        file.fault = FaultyFile::Fault(fault);
        QMutex mutex;
        QStringList problems;
        AuditLogWriter writer(
            path,
            [&](const QString &problem) {
                QMutexLocker lock(&mutex);
                problems << problem;
            },
            file.ops());

        QList<AuditEvent> events;
        for (int i = 0; i < 3; ++i)
            events << numbered(i);
        writer.append(events[0]);
        writer.sync();
        file.armed = true;
        writer.append(events[1]);
        writer.append(events[2]);
        writer.sync();
        QVERIFY(!file.armed);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems[0].startsWith("Audit log could not be written: "), qPrintable(problems[0]));

        // The next write finishes the held lines without repeating any.
        events << numbered(3);
        writer.append(events[3]);
        writer.sync();
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QVERIFY(bytes.endsWith('\n'));
        const QList<QByteArray> lines = bytes.chopped(1).split('\n');
        QStringList messages;
        for (const QByteArray &line : lines) {
            const auto event = AuditEvent::fromJsonLine(line);
            QVERIFY2(event, line.constData());
            messages << event->message;
        }
        QCOMPARE(messages, (QStringList{"event 0", "event 1", "event 2", "event 3"}));
        QCOMPARE(problems.size(), 1);
    }
};

OBRE_TEST(AuditLogWriterTest)
#include "AuditLogWriterTest.moc"
