/*
 * Runs HostInventoryService against a real cache file in a fresh test folder and checks what it
 * stores, what it accepts back and when it probes a host again. The helpers build one fixed
 * inventory and reach the file directly, so that stored JSON and bytes are checked apart from the
 * service's own view. The service loads the file when it is constructed, so a test prepares the
 * file first, through another service or by hand, and then builds the service on the same path.
 * Setting or copying an inventory changes memory only, while a forget saves, which is why tests
 * forget a random id.
 */
#include "ConsoleLines.h"
#include "DiagnosticCapture.h"
#include "FreePort.h"
#include "RunProgram.h"
#include "TestRegistry.h"
#include "monitoring/HostInventoryService.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/stat.h>

using namespace obre;

namespace {

// A whole second in UTC, so it survives being stored as a count of seconds. The ages in weekRule
// are offsets from it through the service's clock, which keeps them independent of the real date.
const QDateTime cachedAt = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);

// The id is part of the value, so a copy under another key still shows whose inventory it was.
// 15.5 is exact in binary, which lets the round trip be compared with plain equality.
HostInventory inventory(const QUuid &id)
{
    HostInventory inv;
    inv.id = id;
    inv.osFamily = HostOSFamily::linux;
    inv.distro = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    inv.cpuCores = 4;
    inv.ramGB = 15.5;
    inv.probedAt = cachedAt;
    return inv;
}

// A file that cannot be opened or parsed gives an empty object and no failure here, so callers
// have to assert on the contents.
QJsonObject readCache(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The QFile closes on return, so the bytes are in the file before the caller constructs a service
// on it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// Points at the loopback address. With a port that nothing listens on, a probe ends in a refused
// connection without leaving the machine.
Session sshSession(const QUuid &id, quint16 port)
{
    Session s;
    s.id = id;
    s.name = QStringLiteral("db1");
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.username = QStringLiteral("ops");
    s.type = SessionType::ssh;
    return s;
}

} // namespace

// The inventory cache on disk and the week-long reuse of an inventory.
class InventoryCacheTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip()
    {
        const QUuid id = QUuid::createUuid();
        const QString path = test::makeTestFolder(QStringLiteral("cache")) + QStringLiteral("/inventory_cache.json");
        {
            // The inner scope destroys this service before the second one is built, so what the
            // second one knows can only come from the file.
            HostInventoryService service(path);
            service.setInventory(id, inventory(id));
            service.forget(QUuid::createUuid()); // a forget writes the cache
        }
        const QJsonObject stored = readCache(path);
        // Cache keys are upper-case UUIDs without braces. QUuid::toString gives lower case, hence
        // the toUpper here and in the other tests.
        const QString key = id.toString(QUuid::WithoutBraces).toUpper();
        QCOMPARE(stored.keys(), QStringList{key});
        // The time is stored as seconds from a reference date and not from the Unix epoch:
        // cachedAt is 1772359200 in Unix time, and the file holds that less
        // referenceDateOffsetSeconds.
        QCOMPARE(stored.value(key).toObject().value(QStringLiteral("probedAt")).toDouble(),
                 double(cachedAt.toSecsSinceEpoch() - referenceDateOffsetSeconds));
        // The helper sets no kernel, and an unset field is left out of the entry, not written as
        // null.
        QVERIFY(!stored.value(key).toObject().contains(QStringLiteral("kernel")));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type bits, leaving the permissions: read and write for the
        // owner, nothing for group and others.
        QCOMPARE(info.st_mode & 0777, 0600u);

        HostInventoryService reloaded(path);
        QCOMPARE(reloaded.inventories().value(id), inventory(id));
        QCOMPARE(reloaded.state(id), InventoryProbeState::available(inventory(id)));
    }

    // One bad entry is skipped and kept as it was; the rest load, and a save loses nothing.
    void badEntry()
    {
        const QUuid good = QUuid::createUuid();
        const QUuid bad = QUuid::createUuid();
        const QString path = test::makeTestFolder(QStringLiteral("cache")) + QStringLiteral("/inventory_cache.json");
        QJsonObject root;
        root.insert(good.toString(QUuid::WithoutBraces).toUpper(), inventory(good).toJson());
        QJsonObject broken = inventory(bad).toJson();
        // The family text is the one difference from a valid entry, so it alone must cause the
        // rejection. The entry below is the reverse case, a valid value under a key that is no
        // UUID.
        broken.insert(QStringLiteral("osFamily"), QStringLiteral("plan9"));
        root.insert(bad.toString(QUuid::WithoutBraces).toUpper(), broken);
        root.insert(QStringLiteral("not-a-uuid"), inventory(good).toJson());
        writeFile(path, QJsonDocument(root).toJson());

        HostInventoryService service(path);
        QCOMPARE(service.inventories().keys(), QList<QUuid>{good});
        // Removes the entry that loaded and saves. Of the three entries in the file, the two that
        // were not loaded must remain.
        service.forget(good);
        const QJsonObject after = readCache(path);
        QCOMPARE(after.size(), 2);
        QCOMPARE(after.value(bad.toString(QUuid::WithoutBraces).toUpper()), QJsonValue(broken));
        QVERIFY(after.contains(QStringLiteral("not-a-uuid")));
    }

    // The file stores the display texts "Linux" and "Server"; an entry an earlier version wrote
    // in lower case still loads, and is written anew in today's texts.
    void familyAndKindTexts()
    {
        const QUuid id = QUuid::createUuid();
        QCOMPARE(inventory(id).toJson().value(QStringLiteral("osFamily")).toString(), QStringLiteral("Linux"));
        QCOMPARE(inventory(id).toJson().value(QStringLiteral("deviceKind")).toString(), QStringLiteral("Server"));
        const QString path = test::makeTestFolder(QStringLiteral("cache")) + QStringLiteral("/inventory_cache.json");
        // Starts from today's JSON and lowers just these two texts, so a load that fails can only
        // be due to their case.
        QJsonObject old = inventory(id).toJson();
        old.insert(QStringLiteral("osFamily"), QStringLiteral("linux"));
        old.insert(QStringLiteral("deviceKind"), QStringLiteral("server"));
        QJsonObject root;
        root.insert(id.toString(QUuid::WithoutBraces).toUpper(), old);
        writeFile(path, QJsonDocument(root).toJson());
        HostInventoryService service(path);
        QCOMPARE(service.inventories().value(id), inventory(id));
        service.forget(QUuid::createUuid()); // saves the file
        const QJsonObject saved = readCache(path).value(id.toString(QUuid::WithoutBraces).toUpper()).toObject();
        QCOMPARE(saved.value(QStringLiteral("osFamily")).toString(), QStringLiteral("Linux"));
        QCOMPARE(saved.value(QStringLiteral("deviceKind")).toString(), QStringLiteral("Server"));
    }

    // Content that is no JSON leaves the service empty and is moved to a file with the suffix
    // .unreadable, byte for byte, so a later save under the usual name does not overwrite it.
    void unreadableFile()
    {
        const QString path = test::makeTestFolder(QStringLiteral("cache")) + QStringLiteral("/inventory_cache.json");
        writeFile(path, "{ not json");
        HostInventoryService service(path);
        QVERIFY(service.inventories().isEmpty());
        QVERIFY(!QFile::exists(path));
        QFile aside(path + QStringLiteral(".unreadable"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("{ not json"));
    }

    // Younger than a week: no probe. A week old: cachedAt again; a failed probe keeps the
    // inventory and leaves the file alone.
    void weekRule()
    {
        const QUuid id = QUuid::createUuid();
        const QString path = test::makeTestFolder(QStringLiteral("cache")) + QStringLiteral("/inventory_cache.json");
        {
            HostInventoryService seed(path);
            seed.setInventory(id, inventory(id));
            seed.forget(QUuid::createUuid());
        }
        // Read before the second service exists, so that a write by its load, by a probe or by the
        // failure would show in the comparison further down.
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        HostInventoryService service(path);
        QStringList audit;
        const test::TaggedLineCapture auditing(u"probe-audit", audit);
        const Session session = sshSession(id, test::freeLoopbackPort());
        // One hour short of the limit: with a week of 604800 seconds the age is 601200, so the
        // probe request returns without starting a run.
        service.setClock([] { return cachedAt.addSecs(HostInventoryService::maxAgeSeconds - 3600); });
        service.probe(session);
        QVERIFY(!service.isProbing(id));

        // Another host's RDP session (its own id, so this host's state keeps its inventory and
        // the boundary below is judged by the week rule).
        Session rdp = session;
        rdp.id = QUuid::createUuid();
        rdp.type = SessionType::rdp;
        service.probe(rdp);
        // An RDP session is marked unavailable within the call itself, with no run to wait for.
        QVERIFY(service.state(rdp.id).is(InventoryProbeState::Plain::unavailable));
        QVERIFY(service.state(id).inventory());

        // An age exactly equal to the limit already counts as old, so this request does start a
        // run.
        service.setClock([] { return cachedAt.addSecs(HostInventoryService::maxAgeSeconds); });
        service.probe(session);
        QVERIFY(service.isProbing(id));
        QVERIFY(service.state(id).is(InventoryProbeState::Plain::probing));
        service.probe(session); // one run serves both
        QCOMPARE(service.runningProbes(), 1);
        // Every request is written, also those that start nothing, with who made it.
        QCOMPARE(audit.size(), 4);
        // The audit line names the session by the first eight digits of its id, in upper case.
        // Only the start is compared, as the call stack follows it.
        const QString entry = QStringLiteral("[probe-audit] entry session.name='db1' session.host='127.0.0.1' session.id=")
            + id.toString(QUuid::WithoutBraces).toUpper().left(8) + QStringLiteral(" stack=");
        QVERIFY2(audit.last().startsWith(entry), qPrintable(audit.last()));
        QCOMPARE(audit.last().count(QStringLiteral(" \u21D0 ")), 5);
        // The run finishes through the event loop, so the test keeps events turning until the
        // state holds a failure.
        QTRY_VERIFY_WITH_TIMEOUT(service.state(id).failure().has_value(), 60000);
        QVERIFY2(service.state(id).failure()->startsWith(QStringLiteral("Connection refused")),
                 qPrintable(*service.state(id).failure()));
        // The failure replaces the state but not the stored inventory, which stays readable
        // through inventories().
        QCOMPARE(service.inventories().value(id), inventory(id));
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QCOMPARE(f.readAll(), before);
        // The failure is a warning of the system's, with the message the state keeps.
        const QString warning = QStringLiteral("Host probe failed for 'db1': ") + *service.state(id).failure();
        // Lets events that are still queued run before the log is searched.
        QCoreApplication::processEvents();
        const QList<LogMessage> logs = AppLogger::shared().logs();
        // Searches by the exact text. The check that follows returns from the test when nothing
        // matched, so the end iterator is not dereferenced below.
        const auto line = std::ranges::find(logs, warning, &LogMessage::text);
        QVERIFY2(line != logs.end(), qPrintable(test::consoleTexts().join(u'\n')));
        QCOMPARE(line->category, LogCategory::warning);
        QCOMPARE(line->source, LogSource::system);
    }

    // A duplicated tab's session takes what is known of the original, inventory and state, or
    // loses its own when the original has none; the file is left alone.
    void copyState()
    {
        const QString path = test::makeTestFolder(QStringLiteral("copy")) + QStringLiteral("/inventory_cache.json");
        HostInventoryService service(path);
        const QUuid from = QUuid::createUuid();
        const QUuid to = QUuid::createUuid();
        service.setInventory(from, inventory(from));
        service.copyState(from, to);
        QCOMPARE(service.inventories().value(to), inventory(from)); // keeps its own id
        // The state may hold no inventory. The default value then makes the comparison fail
        // instead of dereferencing an empty result.
        QCOMPARE(service.state(to).inventory() ? *service.state(to).inventory() : HostInventory(), inventory(from));
        // Copying from an id the service does not know clears the target, so both maps must lose
        // the entry that the first copy made.
        service.copyState(QUuid::createUuid(), to);
        QVERIFY(!service.inventories().contains(to));
        QVERIFY(!service.probeStates().contains(to));
        QVERIFY(!QFile::exists(path));
    }
};

OBRE_TEST(InventoryCacheTest)
#include "InventoryCacheTest.moc"
