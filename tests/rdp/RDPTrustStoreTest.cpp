/*
 * Runs the RDP certificate pin store against real JSON files, each in a folder of its own, so no
 * case sees another's pins. A case opens a store on such a path, pins or checks fingerprints
 * through it, then reads the file back as raw text or parsed JSON to judge what was saved. The
 * audit store is the one state the cases share: records can arrive there after the call that
 * caused them, so the cases wait for them and compare counts with a baseline taken beforehand.
 */
#include "TestRegistry.h"
#include "rdp/RDPTrustStore.h"

#include "TestHome.h"
#include "logging/AuditLogStore.h"
#include "rdp/RDPAuditEvents.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

using namespace obre;

namespace {

// Makes the folder but not the file, so a store opened on the path starts without pins and a case
// can tell whether anything was written.
QString freshPinsFile()
{
    const QString dir = test::TestHome::current().root() + "/rdp-" + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(dir);
    return dir + "/rdp_trusted_certs.json";
}

// QVERIFY returns from this helper alone: a failed open marks the test as failed, but the calling
// case still runs on. The file is closed when the helper returns, so the bytes are on disk before
// a store opens it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// QVERIFY can't stand in a function that returns a value, so a file that can't be opened reads as
// empty bytes and the caller's comparison has to catch it.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds all four fields of a pin. The damaged entries in the cases below are built around it, so a
// failure there comes from the damage and not from this part.
const QByteArray goodEntry = R"({"commonName":"rdp1","fingerprint":"aabb","issuer":"CA","trustedAt":"2026-01-02T03:04:05Z"})";

} // namespace

class RDPTrustStoreTest : public QObject {
    Q_OBJECT
private slots:
    void normalize_data()
    {
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("colons, upper case") << "AB:CD:0F" << "abcd0f";
        QTest::newRow("spaces") << " ab cd\t0f " << "abcd0f";
        // Nothing is left once the separators go. This is the input behind the refused trust() and
        // the noFingerprint verdict in pinsAndChecks().
        QTest::newRow("only separators") << " : : " << "";
    }
    void normalize()
    {
        QFETCH(QString, fingerprint);
        QFETCH(QString, normalized);
        QCOMPARE(RDPTrustStore::normalizeFingerprint(fingerprint), normalized);
    }

    void pinsAndChecks()
    {
        const QString path = freshPinsFile();
        RDPTrustStore store(path);
        QCOMPARE(store.check("RDP1.example", 3389, "AB:CD"), RDPTrustStore::Verdict::unknown);
        // A fingerprint of separators alone must not be pinned, and the refusal must come before
        // any write, so the file still doesn't exist.
        QVERIFY(!store.trust("rdp1", 3389, " : ", "cn", "ca"));
        QVERIFY(!QFile::exists(path));

        // Host and fingerprint go in with mixed case and colons; the checks that follow find the
        // pin as rdp1.example:3389 with abcd.
        QVERIFY(store.trust("RDP1.example", 3389, "AB:CD", "rdp1", "Corp CA"));
        QCOMPARE(store.check("rdp1.EXAMPLE", 3389, "abcd"), RDPTrustStore::Verdict::trusted);
        // A pin belongs to host and port together: the same host on 3390 is unknown, not changed.
        QCOMPARE(store.check("rdp1.example", 3390, "abcd"), RDPTrustStore::Verdict::unknown);
        QCOMPARE(store.check("rdp1.example", 3389, "ab:ce"), RDPTrustStore::Verdict::changed);
        // A missing fingerprint has a verdict of its own, so it isn't mistaken for a changed
        // certificate although a pin exists.
        QCOMPARE(store.check("rdp1.example", 3389, " "), RDPTrustStore::Verdict::noFingerprint);
        QCOMPARE(store.entry("rdp1.example", 3389), std::optional<QString>("abcd"));

        // The mask drops the file type bits from st_mode; what remains must be read and write for
        // the owner alone.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        const QByteArray text = readFile(path);
        // Field order is checked in the raw text because QJsonObject sorts its keys, which would
        // hide the order in the file.
        QVERIFY(text.indexOf("\"commonName\"") < text.indexOf("\"fingerprint\""));
        QVERIFY(text.indexOf("\"fingerprint\"") < text.indexOf("\"issuer\""));
        QVERIFY(text.indexOf("\"issuer\"") < text.indexOf("\"trustedAt\""));
        QVERIFY(text.contains('\n'));
        const QJsonObject saved = QJsonDocument::fromJson(text).object();
        QCOMPARE(saved.keys(), QStringList{"rdp1.example:3389"});
        // A dot would mean fractions of a second; the time is saved in whole seconds, as in
        // 2026-01-02T03:04:05Z.
        QVERIFY(!saved.value("rdp1.example:3389").toObject().value("trustedAt").toString().contains('.'));

        // First pin, refresh, change: two audit records, the refresh writes none.
        auto &audit = AuditLogStore::shared();
        QTRY_VERIFY(!audit.recentEvents().isEmpty());
        QCOMPARE(audit.recentEvents().first().action, QString("rdp_certificate_trusted"));
        QCOMPARE(audit.recentEvents().first().details.value("fingerprint"), QString("abcd"));
        // Taken before the refresh, so the later before + 1 covers both trust() calls: a record
        // written for the refresh would make it before + 2.
        const auto before = audit.recentEvents().size();
        QVERIFY(store.trust("rdp1.example", 3389, "abcd", "rdp1-renewed", "Corp CA 2"));
        // A refresh takes the names the operator saw this time.
        QCOMPARE(store.entries().value("rdp1.example:3389").commonName, QString("rdp1-renewed"));
        QCOMPARE(store.entries().value("rdp1.example:3389").issuer, QString("Corp CA 2"));
        QVERIFY(store.trust("rdp1.example", 3389, "ab:ce", "rdp1", "Other CA"));
        QTRY_COMPARE(audit.recentEvents().size(), before + 1);
        QCOMPARE(audit.recentEvents().first().action, QString("rdp_certificate_changed"));
        QCOMPARE(audit.recentEvents().first().severity, AuditSeverity::warning);
        QCOMPARE(audit.recentEvents().first().message,
                 QString("RDP server certificate CHANGED for rdp1.example:3389 — re-trusted by operator"));
        QCOMPARE(audit.recentEvents().first().result, AuditResult::success);
        QCOMPARE(store.check("rdp1.example", 3389, "abce"), RDPTrustStore::Verdict::trusted);

        // A second store reads back what the first wrote.
        RDPTrustStore reloaded(path);
        QCOMPARE(reloaded.entries(), store.entries());
    }

    void oneBadPinDoesNotWipeTheOthers()
    {
        const QString path = freshPinsFile();
        // The text is valid JSON as a whole; only the second entry is incomplete, as it has no
        // issuer.
        writeFile(path, "{\"good:3389\":" + goodEntry
                            + ",\"bad:3389\":{\"fingerprint\":\"ff\",\"commonName\":\"x\",\"trustedAt\":\"2026-01-02T03:04:05Z\"}}");
        RDPTrustStore store(path);
        QCOMPARE(store.entry("good", 3389), std::optional<QString>("aabb"));
        QCOMPARE(store.entry("bad", 3389), std::nullopt);

        // Pinning another host makes the store write the file anew, the moment at which an entry
        // it couldn't decode would be lost.
        QVERIFY(store.trust("new", 3389, "cc", "", ""));
        const QJsonObject saved = QJsonDocument::fromJson(readFile(path)).object();
        // QJsonObject gives its keys sorted, so this order says nothing about the order of
        // pinning.
        QCOMPARE(saved.keys(), (QStringList{"bad:3389", "good:3389", "new:3389"}));
        // The pin that didn't decode goes back exactly as it was.
        QCOMPARE(saved.value("bad:3389").toObject().value("fingerprint").toString(), QString("ff"));
        QVERIFY(!saved.value("bad:3389").toObject().contains("issuer"));
    }

    void unreadableFileIsKeptAsideNotOverwritten()
    {
        const QString path = freshPinsFile();
        // The text breaks off inside a key, so the document doesn't parse, and the complete first
        // entry isn't salvaged either.
        const QByteArray damaged = "{\"good:3389\":" + goodEntry + ",\"cut";
        writeFile(path, damaged);
        RDPTrustStore store(path);
        QVERIFY(store.entries().isEmpty());
        QVERIFY(store.trust("new", 3389, "cc", "", ""));

        // The pattern leaves the end of the name open. Exactly one copy must exist, holding the
        // damaged bytes unchanged, while the usual path holds the new pin alone.
        const QStringList aside = QFileInfo(path).dir().entryList({"rdp_trusted_certs.json.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(QFileInfo(path).dir().filePath(aside.first())), damaged);
        QCOMPARE(QJsonDocument::fromJson(readFile(path)).object().keys(), QStringList{"new:3389"});
    }

    // A certificate record names only what it was given: no host detail or target for an empty
    // host, no port detail for port 0 (the message still shows it as given).
    void certificateRecordsLeaveOutWhatIsMissing()
    {
        auto &audit = AuditLogStore::shared();
        // Earlier cases may have left records in the shared store, so the growth is compared and
        // not the total.
        const auto before = audit.recentEvents().size();
        RDPAuditEvents::certificateTrusted(QString(), 0, "ab", QString(), "Corp CA");
        QTRY_COMPARE(audit.recentEvents().size(), before + 1);
        const AuditEvent &event = audit.recentEvents().first();
        QCOMPARE(event.message, QString("RDP server certificate trusted for :0"));
        QCOMPARE(event.details, (QMap<QString, QString>{{"fingerprint", "ab"}, {"issuer", "Corp CA"}}));
        QCOMPARE(event.targetName, std::nullopt);
        QCOMPARE(event.targetId, std::nullopt);
    }

    void memoryOnlyWithoutAFile()
    {
        // Without a path the pins live in the object alone, and check() still compares normalized
        // fingerprints: AB matches the pinned ab.
        RDPTrustStore store(std::nullopt);
        QVERIFY(store.trust("h", 1, "ab", "", ""));
        QCOMPARE(store.check("h", 1, "AB"), RDPTrustStore::Verdict::trusted);
    }
};

OBRE_TEST(RDPTrustStoreTest)
#include "RDPTrustStoreTest.moc"
