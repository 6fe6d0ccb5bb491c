#include "app/update/Updater.h"
#include "ConsoleLines.h"
#include "RunProgram.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"
#include "TestRegistry.h"
#include "app/update/Appcast.h"
#include "app/update/UpdatePreflight.h"
#include "app/ui/MenuBar.h"
#include "app/ui/chrome/UpdateNotices.h"
#include "platform/NotificationCenter.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// An Ed25519 signing key made and used by the real openssl command.
struct SigningKey {
    QString pem;
    QByteArray publicKey; // 32 raw bytes

    static SigningKey make(const QString &folder, const QString &name)
    {
        SigningKey key;
        key.pem = folder + "/" + name + ".pem";
        const ProgramResult made = runProgram("openssl", {"genpkey", "-algorithm", "ed25519", "-out", key.pem});
        if (!made.ok())
            qFatal("openssl genpkey: %s", qPrintable(made.describe()));
        const ProgramResult der = runProgram("openssl", {"pkey", "-in", key.pem, "-pubout", "-outform", "DER"});
        key.publicKey = der.standardOutput.right(32);
        return key;
    }

    QByteArray sign(const QByteArray &message) const
    {
        const QString folder = makeTestFolder("sign");
        QFile in(folder + "/message");
        in.open(QIODevice::WriteOnly);
        in.write(message);
        in.close();
        const ProgramResult signed_ = runProgram(
            "openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", pem, "-in", in.fileName(), "-out", folder + "/sig"});
        if (!signed_.ok())
            qFatal("openssl pkeyutl: %s", qPrintable(signed_.describe()));
        QFile sig(folder + "/sig");
        sig.open(QIODevice::ReadOnly);
        return sig.readAll();
    }
};

AppcastEntry entry(const QString &shortVersion, const QString &build)
{
    AppcastEntry e;
    e.title = "OBRE " + shortVersion;
    e.version = build;
    e.shortVersion = shortVersion;
    e.link = "https://example.com/obre/" + shortVersion;
    e.notes = "Faster tabs.\nFixes a crash.";
    return e;
}

// A genuine entry whose notes hold, one a line, what a forger wants as version and link.
AppcastEntry notesNamingAnotherRelease()
{
    AppcastEntry e = entry("1.1.0", "110");
    e.notes = "Fixes.\n9.0.0\nhttps://evil.example/obre\nMore fixes.";
    return e;
}

// The same texts cut at other line breaks: version, short version and link joined into the
// version, the notes' lines as short version and link. Joined with line breaks they read as
// the genuine entry.
AppcastEntry movedAcrossLineBreaks(const AppcastEntry &genuine)
{
    const QStringList notes = genuine.notes.split('\n');
    AppcastEntry e = genuine;
    e.version = QStringList{genuine.version, genuine.shortVersion, genuine.link, notes[0]}.join('\n');
    e.shortVersion = notes[1];
    e.link = notes[2];
    e.notes = notes[3];
    return e;
}

QByteArray item(const AppcastEntry &e)
{
    QByteArray xml = "<item><title>" + e.title.toUtf8() + "</title><sparkle:version>" + e.version.toUtf8()
        + "</sparkle:version><sparkle:shortVersionString>" + e.shortVersion.toUtf8()
        + "</sparkle:shortVersionString><link>" + e.link.toUtf8() + "</link><description><![CDATA[" + e.notes.toUtf8()
        + "]]></description>";
    if (e.signature)
        xml += "<obre:edSignature>" + e.signature->toBase64() + "</obre:edSignature>";
    return xml + "</item>";
}

QByteArray feed(const QList<AppcastEntry> &entries)
{
    QByteArray xml = "<?xml version=\"1.0\"?><rss version=\"2.0\" "
                     "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\" "
                     "xmlns:obre=\"https://obre.example/appcast\"><channel><title>OBRE</title>";
    for (const AppcastEntry &e : entries)
        xml += item(e);
    return xml + "</channel></rss>";
}

} // namespace

class UpdaterTest : public QObject {
    Q_OBJECT

    std::optional<TestCertificates> m_certs;
    SigningKey m_key;
    SigningKey m_otherKey;

    AppcastEntry signedBy(const SigningKey &key, AppcastEntry e) const
    {
        e.signature = key.sign(e.signedBytes());
        return e;
    }

    // Serves one appcast over TLS and runs one user check against it.
    struct Check {
        QStringList newLines;
        std::optional<AppcastEntry> found;
        QString status;
        bool failed = false;
    };
    void check(const QByteArray &appcast, Check &result)
    {
        TestHttpServer server;
        server.route("GET", "/appcast",
                     [&](const HttpRequest &) { return HttpResponse::text(appcast, 200, "application/rss+xml"); });
        QVERIFY(server.listenTls(m_certs->serverConfiguration()));
        Updater::Environment env;
        env.currentVersion = "1.2.0";
        env.tls = m_certs->clientConfiguration();
        const int before = consoleTexts().size();
        Updater updater({QString::fromLatin1(m_key.publicKey.toBase64()), server.url("/appcast").toString()}, env);
        QSignalSpy found(&updater, &Updater::updateFound);
        QSignalSpy none(&updater, &Updater::noUpdateFound);
        QSignalSpy failed(&updater, &Updater::checkFailed);
        updater.checkForUpdates();
        QVERIFY(!updater.canCheckForUpdates()); // one check at a time
        QTRY_VERIFY_WITH_TIMEOUT(found.size() + none.size() + failed.size() == 1, 120000);
        if (!found.isEmpty())
            result.found = found.first().first().value<AppcastEntry>();
        result.failed = !failed.isEmpty();
        result.status = updater.lastStatus();
        result.newLines = consoleTexts().mid(before);
        QVERIFY(updater.canCheckForUpdates());
    }

private slots:
    void initTestCase()
    {
        auto certs = TestCertificates::create();
        QVERIFY2(certs, qPrintable(certs ? QString() : certs.error()));
        m_certs = *certs;
        const QString folder = makeTestFolder("update-keys");
        m_key = SigningKey::make(folder, "release");
        m_otherKey = SigningKey::make(folder, "other");
        QCOMPARE(m_key.publicKey.size(), 32);
    }

    // The updater goes while its check is under way (the window closing): the answer that
    // comes later is still logged.
    void aResultAfterTheUpdaterIsGoneIsLogged()
    {
        TestHttpServer server;
        std::unique_ptr<Updater> updater;
        server.route("GET", "/appcast", [&](const HttpRequest &) {
            updater.reset();
            return HttpResponse::text(feed({}), 200, "application/rss+xml");
        });
        QVERIFY(server.listenTls(m_certs->serverConfiguration()));
        Updater::Environment env;
        env.currentVersion = "1.2.0";
        env.tls = m_certs->clientConfiguration();
        updater = std::make_unique<Updater>(
            Updater::Settings{QString::fromLatin1(m_key.publicKey.toBase64()), server.url("/appcast").toString()}, env);
        const int before = consoleTexts().size();
        updater->checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(consoleTexts().mid(before).contains(
                                     QStringLiteral("[Updater] No update available — OBRE is up to date")),
                                 120000);
        QVERIFY(!updater);
    }

    void preflight_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("expected");
        const QString good = QByteArray(32, 'k').toBase64();
        const QString feed = "https://updates.example.com/appcast";
        QTest::newRow("surrounding blanks pass") << " " + good + "\n"
                                                 << "  " + feed + "\n"
                                                 << "ok updates.example.com";
        QTest::newRow("capital scheme passes") << good << "HTTPS://updates.example.com/a"
                                               << "ok updates.example.com";
        QTest::newRow("no key") << "" << feed << "OBREUpdatePublicEDKey is missing from OBRE.conf";
        QTest::newRow("placeholder key") << "REPLACE_ME" << feed << "OBREUpdatePublicEDKey is still the placeholder";
        QTest::newRow("lower-case replace is no placeholder")
            << "replaceme123" << feed
            << "OBREUpdatePublicEDKey base64-decodes to 9 bytes; OBRE Updater requires exactly 32";
        QTest::newRow("inner line break")
            << good.left(10) + "\n" + good.mid(10) << feed << "OBREUpdatePublicEDKey is not valid base64";
        QTest::newRow("padding left off")
            << good.chopped(1) << feed << "OBREUpdatePublicEDKey is not valid base64";
        QTest::newRow("padding inside")
            << "AAAA=AAA" << feed << "OBREUpdatePublicEDKey is not valid base64";
        QTest::newRow("31 bytes")
            << QString(QByteArray(31, 'k').toBase64()) << feed
            << "OBREUpdatePublicEDKey base64-decodes to 31 bytes; OBRE Updater requires exactly 32";
        QTest::newRow("33 bytes")
            << QString(QByteArray(33, 'k').toBase64()) << feed
            << "OBREUpdatePublicEDKey base64-decodes to 33 bytes; OBRE Updater requires exactly 32";
        QTest::newRow("no feed") << good << ""
                                 << "OBREUpdateFeedURL is missing from OBRE.conf";
        QTest::newRow("placeholder feed") << good << "https://REPLACE.example"
                                          << "OBREUpdateFeedURL is still the placeholder";
        QTest::newRow("http feed")
            << good << "http://updates.example.com/a"
            << "OBREUpdateFeedURL is not a valid https URL with hostname (value=http://updates.example.com/a)";
        QTest::newRow("no host") << good << "https:///appcast"
                                 << "OBREUpdateFeedURL is not a valid https URL with hostname (value=https:///appcast)";
        QTest::newRow("key is tested first") << ""
                                             << ""
                                             << "OBREUpdatePublicEDKey is missing from OBRE.conf";
    }

    void preflight()
    {
        QFETCH(QString, key);
        QFETCH(QString, feed);
        QFETCH(QString, expected);
        const auto result = updatePreflight(key, feed);
        QCOMPARE(result ? "ok " + *result : result.error().reason, expected);
    }

    void disabledUpdaterNeverChecks()
    {
        const int before = consoleTexts().size();
        Updater updater({std::nullopt, std::nullopt}, {});
        QVERIFY(!updater.isRunning());
        QVERIFY(!updater.canCheckForUpdates());
        QCOMPARE(*updater.configurationError(), "OBREUpdatePublicEDKey is missing from OBRE.conf");
        updater.checkForUpdates();
        QCOMPARE(updater.lastStatus(), QString());
        const QStringList lines = consoleTexts().mid(before);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("[Updater] DISABLED — OBREUpdatePublicEDKey is missing from OBRE.conf. Action: Run "
                                    "scripts/appcast-keys"));
        QCOMPARE(lines[1],
                 "[Updater] checkForUpdates() called but OBRE Updater is not running "
                 "(OBREUpdatePublicEDKey is missing from OBRE.conf)");
    }

    void goodFeedOffersTheNewestSignedEntry()
    {
        Check result;
        check(feed({signedBy(m_key, entry("1.1.0", "110")), signedBy(m_key, entry("1.4.0", "140")),
                    signedBy(m_key, entry("1.3.0", "130"))}),
              result);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(result.found);
        QCOMPARE(result.found->shortVersion, "1.4.0");
        QCOMPARE(result.found->notes, "Faster tabs.\nFixes a crash.");
        QCOMPARE(result.found->link, "https://example.com/obre/1.4.0");
        QCOMPARE(result.status, "Update available: 1.4.0");
        QVERIFY(result.newLines.contains("[Updater] Update available: OBRE 1.4.0 (build 140)"));
    }

    void nothingNewerIsUpToDate()
    {
        Check result;
        check(feed({signedBy(m_key, entry("1.2.0", "120"))}), result);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!result.found);
        QVERIFY(!result.failed);
        QCOMPARE(result.status, "OBRE is up to date.");
        QVERIFY(result.newLines.contains("[Updater] No update available — OBRE is up to date"));
    }

    void forgedAndUnsignedEntriesAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("warning");
        QTest::newRow("signed by another key")
            << 0 << "[Updater] Refused appcast entry OBRE 2.0.0 (build 200): its signature does not verify";
        QTest::newRow("notes changed after signing")
            << 1 << "[Updater] Refused appcast entry OBRE 2.0.0 (build 200): its signature does not verify";
        QTest::newRow("unsigned") << 2 << "[Updater] Refused appcast entry OBRE 2.0.0 (build 200): it is not signed";
        QTest::newRow("signed texts moved across line breaks")
            << 3 << "[Updater] Refused an appcast entry: its version holds a line break or another control character";
    }

    void forgedAndUnsignedEntriesAreRefused()
    {
        QFETCH(int, kind);
        QFETCH(QString, warning);
        AppcastEntry bad = entry("2.0.0", "200");
        if (kind == 0)
            bad = signedBy(m_otherKey, bad);
        if (kind == 1) {
            bad = signedBy(m_key, bad);
            bad.link = "https://evil.example/obre";
        }
        if (kind == 3)
            bad = movedAcrossLineBreaks(signedBy(m_key, notesNamingAnotherRelease()));
        Check result;
        check(feed({bad, signedBy(m_key, entry("1.1.0", "110"))}), result);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!result.found);
        QCOMPARE(result.status, "OBRE is up to date.");
        QVERIFY2(result.newLines.contains(warning), qPrintable(result.newLines.join('\n')));
    }

    // The signed text tells its fields apart whatever they hold, and the signing script signs
    // exactly what the program checks.
    void signedTextKeepsFieldsApart()
    {
        const AppcastEntry genuine = notesNamingAnotherRelease();
        const AppcastEntry moved = movedAcrossLineBreaks(genuine);
        QVERIFY(moved.version != genuine.version);
        QVERIFY(moved.signedBytes() != genuine.signedBytes());
        QCOMPARE(moved.controlCharacterField().value_or(QString()), "version");
        QVERIFY(!genuine.controlCharacterField());
        AppcastEntry emptyFields;
        emptyFields.notes = "1:x\n";
        AppcastEntry shifted;
        shifted.link = "1:x\n"; // the same characters in another field
        QVERIFY(emptyFields.signedBytes() != shifted.signedBytes());
    }

    void signingScriptSignsWhatTheProgramChecks()
    {
        AppcastEntry e = entry("1.4.0", "140");
        e.link = "https://example.com/obre/ü?a=1&b=2";
        e.notes = "Faster tabs — ü.\n\n* Fixes a crash.";
        const QString notes = makeTestFolder("notes") + "/notes.md";
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\n  " + e.notes.toUtf8() + "\n\n");
        file.close();
        const QString script = QStringLiteral(OBRE_SCRIPTS_DIR "/appcast-keys");
        const ProgramResult signed_ = runProgram(script, {"sign", m_key.pem, e.version, e.shortVersion, e.link, notes});
        QVERIFY2(signed_.ok(), qPrintable(signed_.describe()));
        const QByteArray signature = QByteArray::fromBase64(signed_.standardOutput.trimmed());
        QVERIFY(verifyEd25519(m_key.publicKey, e.signedBytes(), signature));

        const ProgramResult refused =
            runProgram(script, {"sign", m_key.pem, "140\n1.4.0", e.shortVersion, e.link, notes});
        QVERIFY(!refused.ok());
        QVERIFY2(refused.standardError.contains("the version holds a line break"), refused.standardError.constData());
        QVERIFY(refused.standardOutput.isEmpty());
    }

    void malformedFeedFailsTheCheck()
    {
        Check result;
        check("<rss><channel><item><title>OBRE</item></channel>", result);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(result.failed);
        QVERIFY(!result.found);
        QVERIFY(result.status.startsWith("Update check failed: The appcast is not valid: line"));
        QVERIFY(std::any_of(result.newLines.cbegin(), result.newLines.cend(), [](const QString &line) {
            return line.startsWith(
                "[Updater] Update check failed — domain=Appcast code=1 reason=The appcast is not valid");
        }));
    }

    // "Check for Updates…" follows the About item of the application menu, has no shortcut, and
    // is enabled exactly while a check may start: never for an updater that is off, and not
    // while a check (the quiet one at start, or the user's) is under way.
    void menuItemFollowsTheUpdater()
    {
        // The window's own application menu with the item put in; the item, when it stands
        // right after "About OBRE".
        const auto install = [](QMainWindow &window, Updater &updater) -> QAction * {
            buildMenuBar(*window.menuBar(), NotificationCenter::shared(), [] {}, [] {});
            installUpdater(window, updater);
            const QList<QAction *> items = window.menuBar()->actions().first()->menu()->actions();
            if (items.size() < 2 || items[0]->text() != "About OBRE" || items[1]->text() != "Check for Updates…")
                return nullptr;
            return items[1];
        };

        QMainWindow off;
        Updater disabled({QStringLiteral("REPLACE_ME"), std::nullopt}, {});
        QAction *offItem = install(off, disabled);
        QVERIFY(offItem);
        QVERIFY(!offItem->isEnabled());
        QVERIFY(offItem->shortcut().isEmpty());

        TestHttpServer server;
        server.route("GET", "/appcast", [&](const HttpRequest &) { return HttpResponse::text(feed({}), 200); });
        QVERIFY(server.listenTls(m_certs->serverConfiguration()));
        Updater::Environment env;
        env.currentVersion = "1.2.0";
        env.tls = m_certs->clientConfiguration();
        Updater running({QString::fromLatin1(m_key.publicKey.toBase64()), server.url("/appcast").toString()}, env);
        QMainWindow on;
        QAction *item = install(on, running);
        QVERIFY(item);
        QVERIFY(!item->isEnabled()); // the quiet check at start is under way
        QTRY_VERIFY_WITH_TIMEOUT(item->isEnabled(), 120000);
        QVERIFY(!on.findChild<QMessageBox *>()); // a quiet check tells nothing when there is nothing new
        item->trigger();
        QVERIFY(!item->isEnabled());
        QCOMPARE(running.lastStatus(), "Checking for updates…");
        QTRY_VERIFY_WITH_TIMEOUT(item->isEnabled(), 120000);
        QCOMPARE(running.lastStatus(), "OBRE is up to date.");
        auto *told = on.findChild<QMessageBox *>();
        QVERIFY(told);
        QCOMPARE(told->text(), "OBRE is up to date.");
    }

    void statusClearsAfterItsLife()
    {
        Updater::Environment env;
        env.currentVersion = "1.0";
        env.statusLifeMs = 50;
        env.tls = m_certs->clientConfiguration();
        TestHttpServer server;
        server.route("GET", "/appcast", [&](const HttpRequest &) { return HttpResponse::text(feed({}), 200); });
        QVERIFY(server.listenTls(m_certs->serverConfiguration()));
        Updater updater({QString::fromLatin1(m_key.publicKey.toBase64()), server.url("/appcast").toString()}, env);
        // Each status as it is set: the answer's lives 50 ms, shorter than a loaded machine may
        // take to look.
        QStringList statuses;
        connect(&updater, &Updater::lastStatusChanged, this, [&] { statuses << updater.lastStatus(); });
        updater.checkForUpdates();
        QCOMPARE(updater.lastStatus(), "Checking for updates…");
        QTRY_COMPARE_WITH_TIMEOUT(statuses.size(), 3, 120000);
        QCOMPARE(statuses, (QStringList{"Checking for updates…", "OBRE is up to date.", QString()}));
        QCOMPARE(updater.lastStatus(), QString());
    }

    // A check started while the last result still shows keeps "Checking for updates…" until its
    // own answer: the earlier result's clear never blanks it.
    void newCheckOutlivesTheEarlierClear()
    {
        Updater::Environment env;
        env.currentVersion = "1.0";
        env.statusLifeMs = 200;
        env.tls = m_certs->clientConfiguration();
        TestHttpServer server;
        int requests = 0;
        QPointer<HttpResponder> held;
        server.routeAsync("GET", "/appcast", [&](const HttpRequest &, HttpResponder *responder) {
            if (++requests == 1)
                responder->respond(HttpResponse::text(feed({}), 200));
            else
                held = responder;
        });
        QVERIFY(server.listenTls(m_certs->serverConfiguration()));
        Updater updater({QString::fromLatin1(m_key.publicKey.toBase64()), server.url("/appcast").toString()}, env);
        // The second check starts the moment the first answer shows, well within its life.
        connect(&updater, &Updater::lastStatusChanged, this, [&] {
            if (updater.lastStatus() == "OBRE is up to date." && requests == 1)
                QMetaObject::invokeMethod(this, [&updater] { updater.checkForUpdates(); }, Qt::QueuedConnection);
        });
        updater.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(held, 120000);
        QTest::qWait(3 * env.statusLifeMs);
        QCOMPARE(updater.lastStatus(), "Checking for updates…");
        held->respond(HttpResponse::text(feed({}), 200));
        QTRY_COMPARE_WITH_TIMEOUT(updater.lastStatus(), "OBRE is up to date.", 120000);
    }
};

OBRE_TEST(UpdaterTest)
#include "UpdaterTest.moc"
