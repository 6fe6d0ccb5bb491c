/*
 * Runs the Vault lookup code against a local test server and compares the results with literal
 * texts and values. The server is filled once and shared by the tests, and its request log is
 * emptied before each run, so a test can count what it sent itself. Some tests call a client
 * directly with a ready configuration; others go through a rig that adds settings, an in-memory
 * keychain and an audit log, which is the path from a reference text to a password. Coroutines are
 * awaited in place, while audit events come later through the event loop, so checks on them must
 * let that loop run.
 */
#include "security/VaultClient.h"
#include "ConsoleLines.h"
#include "FreePort.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "VaultTestServer.h"
#include "logging/AuditLogStore.h"
#include "model/Session.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "security/VaultSettings.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace obre;
using obre::test::VaultTestServer;

namespace {

// A fresh UUID in the file name gives each call its own settings file under the test home. Without
// it, values saved by one test would be there when the next one starts, and the check that new
// settings write nothing would fail.
std::unique_ptr<UserDefaults> vaultDefaults()
{
    return std::make_unique<UserDefaults>(test::TestHome::current().root() + "/vault-defaults-"
                                          + QUuid::createUuid().toString(QUuid::Id128) + ".conf");
}

// Settings, keychain, audit log and network of one test, pointed at one server.
struct VaultRig {
    // Declaration order matters here: settings and audit take a reference to the defaults, and
    // settings also a pointer to the keychain. Members are built from top to bottom and destroyed
    // in reverse, so both sources have to stay above their users.
    std::unique_ptr<UserDefaults> defaults = vaultDefaults();
    MemoryKeychain keychain;
    VaultSettings settings{*defaults, VaultKeychain(VaultKeychain::defaultService, &keychain)};
    AuditLogStore audit{std::nullopt, *defaults};
    QNetworkAccessManager network;

    // Leaves the rig ready for a successful lookup: switched on, pointed at the server and holding
    // the server's own token. The mount is not set, so lookups without a named mount use the
    // default, "secret".
    explicit VaultRig(const VaultTestServer &server)
    {
        settings.setEnabled(true);
        settings.setServerURLString(server.baseUrl().toString());
        (void)settings.setToken(server.token);
    }
    // The context carries plain pointers to the rig's members, so it must not be used after the
    // rig is gone. Awaiting the lookup while the rig is in scope, as resolve() does, keeps to
    // that.
    VaultContext context(std::chrono::milliseconds timeout = std::chrono::milliseconds(15000))
    {
        return VaultContext{&settings, &audit, &network, timeout};
    }
    VaultResult<VaultSecretValue> resolve(const QString &reference, const QString &host = "db-1",
                                          std::optional<QUuid> id = std::nullopt)
    {
        // waitFor runs an event loop until the coroutine has finished, so the lookup is complete
        // here. A null id, the default, makes a lookup that is tied to no session id.
        auto result = QCoro::waitFor(VaultClient::resolve(reference, host, id, context()));
        QCoreApplication::processEvents(); // the audit event is handed over from the event loop
        return result;
    }
    QList<AuditEvent> events() const { return audit.recentEvents(); }
};

// Skips settings and keychain: the configuration is built by hand, so these tests see the client's
// own handling of mount, path and timeout. The client gets a pointer to the network manager, which
// has to outlive it.
VaultClient clientFor(const VaultTestServer &server, QNetworkAccessManager &network, const QString &mount = "secret",
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(15000))
{
    return VaultClient(VaultConfiguration{server.baseUrl(), server.token, mount}, &network, timeout);
}

// Folds success and failure into one string, so a data row can state either outcome in a single
// column. The secret's content is not part of it; tests that care about fields look at the result
// itself.
QString describeRead(const VaultResult<VaultSecretData> &result)
{
    return result ? QStringLiteral("ok") : result.error().description();
}

} // namespace

// One server and one network manager serve all test functions. What a test adds to the server
// stays there for the later ones, so a new entry needs a path that no other test relies on, as
// "moved" does in the redirect test.
class VaultClientTest : public QObject {
    Q_OBJECT

    VaultTestServer m_server;
    QNetworkAccessManager m_network;

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase makes Qt Test skip the test functions, so a server that
        // cannot listen shows up as one failure here and not as a long row of unreachable-server
        // errors.
        QVERIFY(m_server.listen());
        m_server.addMount("kv", VaultTestServer::KvVersion::v2);
        m_server.addMount("legacy", VaultTestServer::KvVersion::v1);
        // The user value is deliberately unlike any other text, because the audit test searches
        // log lines and console output for it. A common word could turn up there by chance and
        // fail the test for no reason.
        m_server.putSecret("secret", "app/db", {{"password", "pw-0001"}, {"user", "svc-user-93f1"}});
        m_server.putSecret("secret", "app/my db", {{"password", "spaced"}});
        // The password is present but empty. The audit test expects such a field to be reported
        // like an absent one, so that an empty password is not handed on as if it had been
        // resolved.
        m_server.putSecret("secret", "app/empty", {{"password", ""}, {"user", "bob"}});
        m_server.putSecret("secret", "app/none", {});
        // One field for each JSON type. The first four have an obvious text form and are kept as
        // strings; the object, the list and the null have none and are expected to be dropped
        // without failing the read.
        m_server.putSecret("secret", "mixed",
                           {{"text", "t"},
                            {"count", 5},
                            {"ratio", 2.5},
                            {"on", true},
                            {"nested", QJsonObject{{"a", 1}}},
                            {"list", QJsonArray{1}},
                            {"nothing", QJsonValue::Null}});
        // Same path as in "secret" but a different password, so the value that comes back shows
        // which mount was read.
        m_server.putSecret("kv", "app/db", {{"password", "from-kv"}});
        // The client asks for <mount>/data/<path>. On a version 1 mount "data" is just part of the
        // path, so storing the secret at data/app/db makes the request for app/db hit something.
        // The answer then has one "data" level where version 2 has two, and that must end as "not
        // found", not as a half-read secret.
        m_server.putSecret("legacy", "data/app/db", {{"password", "v1"}});
        // The secret is stored before it is denied, so the 403 comes from the refusal and not from
        // a path that does not exist.
        m_server.putSecret("secret", "denied", {{"password", "x"}});
        m_server.denySecret("secret", "denied", {"permission denied"});
        m_server.putSecret("secret", "denied-twice", {{"password", "x"}});
        m_server.denySecret("secret", "denied-twice", {"permission denied", "token expired"});
        m_server.breakSecret("secret", "broken");
        m_server.putSecret("secret", "web-page", {{"password", "x"}});
        m_server.pageSecret("secret", "web-page");
        m_server.putSecret("secret", "slow", {{"password", "late"}});
        // The delay is ten times the 300 ms limit used in the timeout test, so a slow machine does
        // not turn the timeout into a success.
        m_server.delaySecret("secret", "slow", 3000);
        m_server.putSecret("secret", "cut", {{"password", "never-whole"}});
        m_server.cutSecret("secret", "cut");
    }

    // Qt Test calls init before each test function and again before each data row. Tests that
    // expect exactly two requests, or none, depend on starting with an empty log.
    void init() { m_server.http().clearRequests(); }

    void parsesReferences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mount");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        // Outer blanks and tabs are trimmed. Without a "#" the mount stays empty, which leaves the
        // choice to the configuration, and the field falls back to "password".
        QTest::newRow("blanks around, no field") << " \tapp/db  "
                                                 << ""
                                                 << "app/db"
                                                 << "password";
        QTest::newRow("empty field") << "app/db#"
                                     << ""
                                     << "app/db"
                                     << "password";
        QTest::newRow("named field") << "app/db#user"
                                     << ""
                                     << "app/db"
                                     << "user";
        // The split is at the first "#": "app#user#2" gives path "app" and field "user#2".
        // Splitting at the last one would give path "app#user" and field "2".
        QTest::newRow("second # belongs to the field") << "app#user#2"
                                                       << ""
                                                       << "app"
                                                       << "user#2";
        // Trimming covers the ends of the whole text, not the parts after the split, so the path
        // keeps its trailing blank and "app/db " stays a different path from "app/db".
        QTest::newRow("blank next to # is kept") << "app/db #user"
                                                 << ""
                                                 << "app/db "
                                                 << "user";
        QTest::newRow("mount form") << "vault://secret/app/db#password"
                                    << "secret"
                                    << "app/db"
                                    << "password";
        // The scheme is matched without regard to case, and slashes in front of the mount, between
        // mount and path and at the end of the path are taken off. The first name left, "kv", is
        // the mount and the rest is the path.
        QTest::newRow("mount form, any case, extra slashes") << "VAULT:///kv//app/db/#user"
                                                             << "kv"
                                                             << "app/db"
                                                             << "user";
        QTest::newRow("mount form without field") << "vault://kv/app/db"
                                                  << "kv"
                                                  << "app/db"
                                                  << "password";
        // Parsing has no error result: a mount without a path simply gives an empty path. Refusing
        // it is left to the read, which answers a path without any component with "The Vault
        // secret path is invalid."
        QTest::newRow("mount without path") << "vault://secret#password"
                                            << "secret"
                                            << ""
                                            << "password";
    }
    void parsesReferences()
    {
        QFETCH(QString, text);
        QFETCH(QString, mount);
        QFETCH(QString, path);
        QFETCH(QString, field);
        const SecretReference ref = VaultClient::parseReference(text);
        QCOMPARE(ref.mount, mount);
        QCOMPARE(ref.path, path);
        QCOMPARE(ref.field, field);
    }

    void bothReferenceFormsReadTheSameSecret()
    {
        VaultRig rig(m_server);
        const auto plain = rig.resolve("app/db#password");
        const auto mounted = rig.resolve("vault://secret/app/db#password");
        // Both results have to hold a value before the lines below may use "->" on them.
        QVERIFY(plain && mounted);
        QCOMPARE(mounted->value, plain->value);
        QCOMPARE(m_server.requests().size(), 2);
        // Equal values alone could come from two different places. Equal request targets show that
        // both forms end at the same address on the server.
        QCOMPARE(m_server.requests()[0].target, m_server.requests()[1].target);
        // A named mount wins over the configured one.
        const auto other = rig.resolve("vault://kv/app/db#password");
        QVERIFY(other);
        QCOMPARE(other->value, QString("from-kv"));
    }

    void readsSecretsAndReportsServerAnswers_data()
    {
        QTest::addColumn<QString>("mount");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("v2 secret") << "secret"
                                   << "app/db"
                                   << "ok";
        QTest::newRow("unknown path: 404") << "secret"
                                           << "app/missing"
                                           << "No secret was found at that Vault path.";
        // The request does reach the secret stored at data/app/db, but the version 1 answer lacks
        // the inner "data" object, so the outcome is the same text as for a 404.
        QTest::newRow("v1 layout") << "legacy"
                                   << "app/db"
                                   << "No secret was found at that Vault path.";
        QTest::newRow("403 with errors") << "secret"
                                         << "denied"
                                         << "Vault returned HTTP 403: permission denied.";
        QTest::newRow("403 with two errors") << "secret"
                                             << "denied-twice"
                                             << "Vault returned HTTP 403: permission denied; token expired.";
        // A success status is not enough: a body that is no Vault JSON, such as a login page put
        // in front of the server, must not count as a secret.
        QTest::newRow("200 HTML page") << "secret"
                                       << "web-page"
                                       << "No secret was found at that Vault path.";
        // The status is still reported when the body cannot be read as Vault errors; the message
        // then ends after the number, without a colon or any of the page's text.
        QTest::newRow("500 HTML page") << "secret"
                                       << "broken"
                                       << "Vault returned HTTP 500.";
        // Blanks and slashes leave no path component. Sending such a request would address the
        // mount's data root and not a secret, so the client answers with an error of its own.
        QTest::newRow("only slashes") << "secret"
                                      << " // "
                                      << "The Vault secret path is invalid.";
    }
    void readsSecretsAndReportsServerAnswers()
    {
        QFETCH(QString, mount);
        QFETCH(QString, path);
        QFETCH(QString, outcome);
        const VaultClient client = clientFor(m_server, m_network, mount);
        QCOMPARE(describeRead(QCoro::waitFor(client.readSecret(path))), outcome);
    }

    void sendsTokenAndEncodedPath()
    {
        // The path is taken apart at its slashes and put together again: "/app//my db/" gives the
        // parts "app" and "my db", and the blank is percent-encoded only after that. Encoding the
        // whole text at once would keep the doubled and the outer slashes.
        QVERIFY(QCoro::waitFor(clientFor(m_server, m_network).readSecret("/app//my db/")));
        QCOMPARE(m_server.requests().last().target, QByteArray("/v1/secret/data/app/my%20db"));
        QCOMPARE(m_server.requests().last().header("X-Vault-Token"), m_server.token.toUtf8());
        QCOMPARE(m_server.requests().last().header("Accept"), QByteArray("application/json"));

        // The address's own path is replaced; its query is kept.
        VaultClient withPath(
            VaultConfiguration{m_server.baseUrl().resolved(QUrl("/ui/vault?ns=team")), m_server.token, "secret"},
            &m_network);
        // "/ui/vault" is what an address copied from the browser may hold. The API path has to
        // replace it, while the query "ns=team" must survive on the request.
        QVERIFY(QCoro::waitFor(withPath.readSecret("app/db")));
        QCOMPARE(m_server.requests().last().target, QByteArray("/v1/secret/data/app/db?ns=team"));

        // Without the right token the server refuses.
        VaultClient wrongToken(VaultConfiguration{m_server.baseUrl(), "hvs.other", "secret"}, &m_network);
        QCOMPARE(describeRead(QCoro::waitFor(wrongToken.readSecret("app/db"))),
                 QString("Vault returned HTTP 403: permission denied."));
    }

    void tokenNeverFollowsARedirectElsewhere()
    {
        VaultTestServer elsewhere;
        QVERIFY(elsewhere.listen());
        // The other server holds a secret at exactly the redirect's target, so a client that
        // followed the 307 would find something there to ask for. The empty request log at the end
        // is the real proof; the status text shows that the redirect is reported as a failed
        // answer.
        elsewhere.putSecret("secret", "app/db", {{"password", "pw"}});
        m_server.redirectSecret("secret", "moved", elsewhere.baseUrl().resolved(QUrl("/v1/secret/data/app/db")));
        const auto moved = QCoro::waitFor(clientFor(m_server, m_network).readSecret("moved"));
        QCOMPARE(describeRead(moved), QString("Vault returned HTTP 307."));
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void convertsFieldValues()
    {
        const auto secret = QCoro::waitFor(clientFor(m_server, m_network).readSecret("mixed"));
        QVERIFY(secret);
        // Numbers arrive as JSON doubles, yet 5 has to become "5" and 2.5 "2.5". The map is
        // compared whole, so a leftover "nested", "list" or "nothing" entry would fail the test
        // too.
        const QMap<QString, QString> expected{{"text", "t"}, {"count", "5"}, {"ratio", "2.5"}, {"on", "true"}};
        QCOMPARE(secret->fields, expected);
    }

    void transportFailuresAndTimeouts()
    {
        // The limit passed to the client is 300 ms and the server waits 3000 ms. The timeout has a
        // text of its own, so the user can tell it from a refused connection.
        const auto slow =
            QCoro::waitFor(clientFor(m_server, m_network, "secret", std::chrono::milliseconds(300)).readSecret("slow"));
        QVERIFY(!slow);
        QCOMPARE(slow.error().description(), QString("Could not reach Vault: The request timed out."));

        // This object has to live until the read from "refused" is done, since the test relies on
        // its port turning connections away.
        const test::RefusingLoopbackPort closed;
        QVERIFY(closed.port() != 0);
        VaultClient refused(VaultConfiguration{QUrl(QString("http://127.0.0.1:%1").arg(closed.port())),
                                               m_server.token, "secret"},
                            &m_network);
        // The connection ends before the body is complete. That must be a transport error: reading
        // what did arrive could give a damaged secret or a misleading "not found".
        const auto cut = QCoro::waitFor(clientFor(m_server, m_network).readSecret("cut"));
        for (const auto &failed : {QCoro::waitFor(refused.readSecret("app/db")), cut}) {
            QVERIFY(!failed);
            QCOMPARE(failed.error().kind, VaultError::Kind::transport);
            // Only the start of the text is fixed, because what follows comes from the network
            // layer and differs between a refused and a cut connection.
            QVERIFY2(failed.error().description().startsWith("Could not reach Vault: "),
                     qPrintable(failed.error().description()));
        }
    }

    void configurationRules_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mount");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("outcome"); // the mount used, or the error
        const QString notConfigured = "Vault is not configured (set the server URL and token in Settings).";
        // Taken from VaultError, so these rows check which error is chosen and not its wording.
        // The text for missing configuration is spelled out above and is pinned word for word.
        const QString insecure = VaultError::insecureAddress().description();
        QTest::newRow("https") << true << " https://vault.example.com:8200\t"
                               << "secret"
                               << "t"
                               << "secret";
        QTest::newRow("mount with blanks and slashes") << true << "https://v.example"
                                                       << " /kv/ "
                                                       << "t"
                                                       << "kv";
        // Once the slash is stripped nothing is left, and an empty mount falls back to "secret".
        // Without the fallback the request path would lack its mount.
        QTest::newRow("mount of only a slash") << true << "https://v.example"
                                               << "/"
                                               << "t"
                                               << "secret";
        QTest::newRow("http to loopback") << true << "http://127.0.0.1:8200"
                                          << "secret"
                                          << "t"
                                          << "secret";
        QTest::newRow("http to localhost") << true << "http://localhost:8200"
                                           << "secret"
                                           << "t"
                                           << "secret";
        QTest::newRow("http to ::1") << true << "http://[::1]:8200"
                                     << "secret"
                                     << "t"
                                     << "secret";
        QTest::newRow("http elsewhere refused") << true << "http://vault.example.com"
                                                << "secret"
                                                << "t" << insecure;
        // The host begins with a loopback address but is an ordinary name that can lead to another
        // machine. Comparing only the start of the host would send the token there unencrypted.
        QTest::newRow("http to 127.0.0.1.example refused") << true << "http://127.0.0.1.example.com"
                                                           << "secret"
                                                           << "t" << insecure;
        QTest::newRow("other scheme refused") << true << "ftp://vault.example.com"
                                              << "secret"
                                              << "t" << insecure;
        QTest::newRow("switched off") << false << "https://v.example"
                                      << "secret"
                                      << "t" << notConfigured;
        // Without a scheme there is no usable server address, so this counts as missing
        // configuration and not as an insecure address.
        QTest::newRow("no scheme") << true << "vault.example.com"
                                   << "secret"
                                   << "t" << notConfigured;
        QTest::newRow("empty address") << true << ""
                                       << "secret"
                                       << "t" << notConfigured;
        QTest::newRow("no token") << true << "https://v.example"
                                  << "secret"
                                  << "" << notConfigured;
    }
    void configurationRules()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, address);
        QFETCH(QString, mount);
        QFETCH(QString, token);
        QFETCH(QString, outcome);
        auto defaults = vaultDefaults();
        MemoryKeychain keychain;
        VaultSettings settings(*defaults, VaultKeychain(VaultKeychain::defaultService, &keychain));
        settings.setEnabled(enabled);
        settings.setServerURLString(address);
        settings.setKvMount(mount);
        // In the "no token" row this call stores an empty text, which means removing the token.
        // That has to succeed even though the new keychain holds nothing to remove.
        QVERIFY(settings.setToken(token));
        const auto config = QCoro::waitFor(settings.currentConfiguration());
        // Success and failure share the outcome column: the normalised mount if there is a
        // configuration, the error text if not. The address itself is not compared, only whether
        // it was accepted.
        QCOMPARE(config ? config->kvMount : config.error().description(), outcome);
    }

    void settingsPersistAndTokenStaysInTheKeychain()
    {
        auto defaults = vaultDefaults();
        MemoryKeychain keychain;
        {
            // The inner scope ends this object before a second one is made from the same defaults,
            // so the values read at the end must come from the store and not from memory.
            VaultSettings settings(*defaults, VaultKeychain(VaultKeychain::defaultService, &keychain));
            QVERIFY(defaults->dictionary().isEmpty()); // made without writing
            QCOMPARE(settings.kvMount(), QString("secret"));
            QSignalSpy tokenChanged(&settings, &VaultSettings::tokenChanged);
            settings.setEnabled(true);
            settings.setServerURLString("https://vault.example.com:8200");
            QVERIFY(settings.setToken("  hvs.abc\n"));
            // The service and item names are written out here on purpose: changing either would
            // leave tokens that users have already stored out of reach. The bytes also show that
            // the blanks and the newline around the token are gone.
            QCOMPARE(keychain.read("com.obre.vault", "vaultToken").value(), QByteArray("hvs.abc"));
            // One call to setToken gives one signal; switching Vault on and setting the address
            // give none.
            QCOMPARE(tokenChanged.size(), 1);
            for (const QVariant &value : defaults->dictionary())
                QVERIFY(!value.toString().contains("hvs.abc"));

            // Only blanks remove the stored token.
            QVERIFY(settings.setToken(" \t "));
            QVERIFY(!settings.hasStoredToken());

            // An item whose bytes are not UTF-8 is no token: the settings are not usable.
            QVERIFY(keychain.add("com.obre.vault", "vaultToken", QByteArray("hvs.\xff\xfe", 6)));
            QVERIFY(!settings.keychain().loadToken());
            QVERIFY(!settings.hasStoredToken());
            const auto undecodable = QCoro::waitFor(settings.currentConfiguration());
            QVERIFY(!undecodable);
            QCOMPARE(undecodable.error().kind, VaultError::Kind::notConfigured);
            // Clearing works on the undecodable item as well, so a user can get out of this state
            // by emptying the token.
            QVERIFY(settings.setToken(" \t "));

            // A keychain that refuses is reported.
            keychain.failWith = KeychainError::Unavailable;
            const auto failed = settings.setToken("hvs.new");
            QVERIFY(!failed);
            QVERIFY(failed.error().description().startsWith("Could not store the Vault token in the keyring"));
            keychain.failWith.reset();
        }
        VaultSettings again(*defaults, VaultKeychain(VaultKeychain::defaultService, &keychain));
        QVERIFY(again.isEnabled());
        QCOMPARE(again.serverURLString(), QString("https://vault.example.com:8200"));
    }

    void lookupsAreAuditedWithoutTheValue()
    {
        VaultRig rig(m_server);
        const QUuid id = QUuid::createUuid();
        const auto value = rig.resolve("app/db#user", "db-1.example", id);
        QVERIFY(value);
        QCOMPARE(value->value, QString("svc-user-93f1"));
        // The event reaches the store through the event loop, so the check is retried until it
        // arrives or the time is up. A plain compare might run too early.
        QTRY_COMPARE(rig.events().size(), 1);
        const AuditEvent resolved = rig.events().first();
        QCOMPARE(resolved.category, AuditCategory::security);
        QCOMPARE(resolved.action, QString("vault_secret_resolved"));
        QCOMPARE(resolved.severity, AuditSeverity::info);
        QCOMPARE(resolved.targetId, std::optional<QUuid>(id));
        QCOMPARE(resolved.targetName, std::optional<QString>("db-1.example"));
        QCOMPARE(resolved.message, QString("Resolved secret from Vault (app/db#user) for db-1.example"));
        // The field is left out of the details: the path is "app/db", while the message above
        // names the full reference "app/db#user".
        const QMap<QString, QString> details{{"host", "db-1.example"}, {"vaultPath", "app/db"}};
        QCOMPARE(resolved.details, details);
        QCOMPARE(resolved.result, AuditResult::success);

        const auto empty = rig.resolve("app/empty", "db-2");
        QCOMPARE(empty.error().description(), QString("The Vault secret has no field named “password”."));
        const auto missing = rig.resolve("app/db#nope", "db-3");
        QCOMPARE(missing.error(), VaultError::fieldMissing("nope"));
        const auto denied = rig.resolve("denied", "db-4");
        QCOMPARE(denied.error().status, 403);
        // One success and three failures. A field that is empty or missing is recorded as a
        // failure although the server answered with 200.
        QTRY_COMPARE(rig.events().size(), 4);
        const AuditEvent failed = rig.events().at(1); // newest first: db-3
        QCOMPARE(failed.action, QString("vault_secret_resolve_failed"));
        QCOMPARE(failed.severity, AuditSeverity::warning);
        QCOMPARE(failed.result, AuditResult::failure);
        QCOMPARE(failed.message, QString("Failed to resolve secret from Vault (app/db) for db-3"));
        QCOMPARE(failed.errorMessage, std::optional<QString>("field 'nope' missing"));
        QCOMPARE(rig.events().first().errorMessage,
                 std::optional<QString>("Vault returned HTTP 403: permission denied."));

        for (const AuditEvent &event : rig.events()) {
            // The search runs over the JSON line as it would be stored, so a value or token in any
            // part of the event is found, including parts that the compares above do not look at.
            const QString stored = QString::fromUtf8(event.toJsonLine());
            QVERIFY2(!stored.contains("svc-user-93f1") && !stored.contains(m_server.token), qPrintable(stored));
        }
        QVERIFY(!test::consoleMentions("svc-user-93f1") && !test::consoleMentions(m_server.token));
    }

    void switchedOffOrWithoutReferenceSendsNothing()
    {
        VaultRig rig(m_server);
        rig.settings.setEnabled(false);
        const auto off = rig.resolve("app/db");
        QCOMPARE(off.error().description(),
                 QString("Vault is not configured (set the server URL and token in Settings)."));

        Session session;
        session.host = "db-1";
        session.secretRef = " \t";
        // A reference made of blanks counts the same as no reference at all: there is nothing to
        // resolve, and so nothing to record either.
        QVERIFY(!QCoro::waitFor(VaultClient::resolvePassword(session, rig.context())));
        session.secretRef.reset();
        QVERIFY(!QCoro::waitFor(VaultClient::resolvePassword(session, rig.context())));
        // Lets a pending audit event arrive before the log is checked. Without this the log could
        // look empty just because the event was still waiting. The switched-off lookup above must
        // not have left one either.
        QCoreApplication::processEvents();
        QVERIFY(rig.events().isEmpty());
        QVERIFY(m_server.requests().isEmpty());

        // A plain http address elsewhere is refused before any request, and the refusal is recorded.
        rig.settings.setEnabled(true);
        rig.settings.setServerURLString("http://vault.example.com:8200");
        QCOMPARE(rig.resolve("app/db").error().kind, VaultError::Kind::insecureAddress);
        QTRY_COMPARE(rig.events().size(), 1);
        QVERIFY(m_server.requests().isEmpty());

        rig.settings.setServerURLString(m_server.baseUrl().toString());
        session.secretRef = "app/db";
        const auto password = QCoro::waitFor(VaultClient::resolvePassword(session, rig.context()));
        // The answer has two layers, one for whether there was a reference to resolve and one for
        // whether the lookup worked. Both have to hold before the value may be read.
        QVERIFY(password && *password);
        QCOMPARE((*password)->value, QString("pw-0001"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc has to be included after the
// class definition; without it the meta-object code is missing and the test does not link.
OBRE_TEST(VaultClientTest)

#include "VaultClientTest.moc"
