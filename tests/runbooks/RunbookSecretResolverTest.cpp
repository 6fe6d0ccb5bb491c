/*
 * Tests that the secret references of a runbook turn into values fetched from a Vault server, or
 * into a failure with a known text. One test server with a few secrets serves the whole class,
 * while each rig brings its own settings, keychain, audit log and network, and runs the resolver
 * coroutine to its end. The checks look at the returned result, the audit events and the requests
 * the server has seen. Since the server is shared, request counts are compared before and after a
 * call.
 */
#include "TestHome.h"
#include "TestRegistry.h"
#include "VaultTestServer.h"

#include "logging/AuditLogStore.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "runbooks/execution/RunbookSecretResolver.h"
#include "security/VaultSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace obre;
using obre::test::VaultTestServer;

namespace {

// Settings, keychain, audit log and network of one test, pointed at the test server.
struct ResolverRig {
    // Members are initialised in the order of declaration, and settings and audit are built from
    // the defaults and the keychain, so those must stay above them. The random part of the file
    // name keeps two rigs from reading each other's settings.
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(
        test::TestHome::current().root() + QStringLiteral("/rb-vault-") + QUuid::createUuid().toString(QUuid::Id128)
        + QStringLiteral(".conf"));
    MemoryKeychain keychain;
    VaultSettings settings{*defaults, VaultKeychain(VaultKeychain::defaultService, &keychain)};
    AuditLogStore audit{std::nullopt, *defaults};
    QNetworkAccessManager network;
    QUuid projectId = QUuid::createUuid();

    // Leaves the settings complete and enabled. A test that needs another state changes them
    // afterwards, before it calls resolve().
    ResolverRig(const VaultTestServer &server, const QString &token)
    {
        settings.setEnabled(true);
        settings.setServerURLString(server.baseUrl().toString());
        (void)settings.setToken(token);
    }

    // Runs one resolver from start to end. The default for cancelled is an empty function, which
    // would throw if it were called, so the resolver has to check for it first.
    std::expected<RunbookSecrets, RunbookSecretFailure> resolve(const QList<Credential> &credentials,
                                                                std::function<bool()> cancelled = {})
    {
        RunbookVaultSecretResolver resolver(projectId, QStringLiteral("Rotate keys"),
                                            VaultContext{&settings, &audit, &network, std::chrono::milliseconds(15000)});
        // waitFor runs an event loop until the coroutine is done, which the network replies need.
        // The resolver is a local that outlives this wait.
        auto result = QCoro::waitFor(resolver.resolve(credentials, std::move(cancelled)));
        QCoreApplication::processEvents(); // audit events are handed over from the event loop
        return result;
    }
};

// The reference must be one that SecretRef::parse accepts, since the result is dereferenced
// without a check.
Credential credential(const QString &key, const QString &ref, Credential::DeliveryMode delivery = Credential::DeliveryMode::envVar)
{
    Credential c;
    c.key = key;
    c.ref = *SecretRef::parse(ref);
    c.delivery = delivery;
    return c;
}

// Gives "ok" for a success, so a comparison with an expected failure text shows a readable
// difference when the lookup unexpectedly worked.
QString reasonOf(const std::expected<RunbookSecrets, RunbookSecretFailure> &result)
{
    return result ? QStringLiteral("ok") : result.error().error.description();
}

} // namespace

// The runbook Vault resolver against the Vault test server: the token check, a missing
// secret, a missing or empty field, another mount, a path holding "#", audit records without
// values, and a run cancelled between lookups.
class RunbookSecretResolverTest : public QObject {
    Q_OBJECT

    VaultTestServer m_server;

private slots:
    // Runs once, before the first test. The tests only read these secrets, so they do not depend
    // on each other's order.
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        m_server.addMount(QStringLiteral("secret"), VaultTestServer::KvVersion::v2);
        m_server.addMount(QStringLiteral("team"), VaultTestServer::KvVersion::v2);
        // The field "empty" exists but has no text; one of the failure rows needs exactly this
        // difference from a field that is absent.
        m_server.putSecret(QStringLiteral("secret"), QStringLiteral("db/prod"),
                           {{QStringLiteral("password"), QStringLiteral("pw-1")}, {QStringLiteral("empty"), QString()}});
        m_server.putSecret(QStringLiteral("secret"), QStringLiteral("db/other"), {{QStringLiteral("password"), QStringLiteral("pw-2")}});
        m_server.putSecret(QStringLiteral("team"), QStringLiteral("api"), {{QStringLiteral("token"), QStringLiteral("tk-9")}});
        // The path itself contains the character that separates path and field.
        m_server.putSecret(QStringLiteral("secret"), QStringLiteral("a#b"), {{QStringLiteral("f"), QStringLiteral("hash-path")}});
    }

    void resolvesByKey()
    {
        ResolverRig rig(m_server, m_server.token);
        // Two credentials share the key DB. The second names its mount in full, and its value pw-2
        // replaces pw-1 from the first. In "a#b#f" the last "#" is the separator, which gives the
        // path "a#b" and the field "f".
        const auto result = rig.resolve({credential(QStringLiteral("DB"), QStringLiteral("db/prod#password")),
                                         credential(QStringLiteral("DB"), QStringLiteral("vault://secret/db/other#password")),
                                         credential(QStringLiteral("API"), QStringLiteral("vault://team/api#token"),
                                                    Credential::DeliveryMode::sshAskpass),
                                         credential(QStringLiteral("H"), QStringLiteral("a#b#f"))});
        QVERIFY2(result, qPrintable(reasonOf(result)));
        QCOMPARE(result->value(QStringLiteral("DB")).value, QStringLiteral("pw-2"));
        // Comparing the whole struct also shows that the delivery mode is carried through from the
        // credential.
        QCOMPARE(result->value(QStringLiteral("API")),
                 (ResolvedCredential{QStringLiteral("API"), Credential::DeliveryMode::sshAskpass, QStringLiteral("tk-9")}));
        QCOMPARE(result->value(QStringLiteral("H")).value, QStringLiteral("hash-path"));
        // Four events for three keys: the DB value that was replaced had been looked up and
        // recorded as well.
        QTRY_COMPARE(rig.audit.recentEvents().size(), 4);
        // The configured mount, written out or not, leaves the path alone; another one leads it.
        QStringList paths;
        // Path and mount are joined by a bar, so "db/prod|" means that the mount detail is empty.
        // It is empty for the other mount too, whose name leads the path instead, as in
        // "team/api|".
        for (const AuditEvent &event : rig.audit.recentEvents())
            paths << event.details.value(QStringLiteral("vaultPath")) + u'|' + event.details.value(QStringLiteral("vaultMount"));
        paths.sort();
        QCOMPARE(paths, (QStringList{QStringLiteral("a#b|"), QStringLiteral("db/other|"), QStringLiteral("db/prod|"),
                                     QStringLiteral("team/api|")}));
        for (const AuditEvent &event : rig.audit.recentEvents()) {
            // The event is searched in its JSON form, so a secret value would be found in
            // whichever written field it turned up.
            const QString written = QString::fromUtf8(QJsonDocument(event.toJson()).toJson());
            QVERIFY2(written.contains(QStringLiteral("runbook:Rotate keys")), qPrintable(written));
            for (const QString &value : {QStringLiteral("pw-1"), QStringLiteral("pw-2"), QStringLiteral("tk-9")})
                QVERIFY(!written.contains(value));
        }
    }

    // The reason column holds what the caller gets after the common prefix, and audited what the
    // log records for the same lookup. The two can differ in wording.
    void failures_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("audited"); // the failed lookup's recorded reason
        const QString forbidden = QStringLiteral("Vault returned HTTP 403: permission denied.");
        const QString notFound = QStringLiteral("No secret was found at that Vault path.");
        QTest::newRow("wrong token") << QStringLiteral("hvs.wrong") << QStringLiteral("db/prod#password")
                                     << QStringLiteral("vault fetch failed for 'K': ") + forbidden << forbidden;
        QTest::newRow("404") << m_server.token << QStringLiteral("db/none#password")
                             << QStringLiteral("vault fetch failed for 'K': ") + notFound << notFound;
        // On the configured mount, written out or not, the client's own lookup words it.
        QTest::newRow("missing field") << m_server.token << QStringLiteral("db/prod#user")
                                       << QStringLiteral("vault fetch failed for 'K': The Vault secret has no field named “user”.")
                                       << QStringLiteral("field 'user' missing");
        // A field without text is treated like a missing one, so a step does not get an empty
        // value.
        QTest::newRow("empty field") << m_server.token << QStringLiteral("db/prod#empty")
                                     << QStringLiteral("vault fetch failed for 'K': The Vault secret has no field named “empty”.")
                                     << QStringLiteral("field 'empty' missing");
        QTest::newRow("configured mount written out, missing field")
            << m_server.token << QStringLiteral("vault://secret/db/prod#user")
            << QStringLiteral("vault fetch failed for 'K': The Vault secret has no field named “user”.")
            << QStringLiteral("field 'user' missing");
        // On another mount the log records the same sentence as the caller's text, not the short
        // "field ... missing" form.
        QTest::newRow("other mount, missing field")
            << m_server.token << QStringLiteral("vault://team/api#password")
            << QStringLiteral("vault fetch failed for 'K': The Vault secret has no field named “password”.")
            << QStringLiteral("The Vault secret has no field named “password”.");
    }

    void failures()
    {
        QFETCH(QString, token);
        QFETCH(QString, ref);
        QFETCH(QString, reason);
        QFETCH(QString, audited);
        ResolverRig rig(m_server, token);
        // The reference of L would resolve with the right token, so it can show that the resolver
        // stops at the first failure.
        const auto result = rig.resolve({credential(QStringLiteral("K"), ref), credential(QStringLiteral("L"), QStringLiteral("db/prod#password"))});
        QVERIFY(!result);
        // Tells a real failure from a stop asked for by the caller, which uses the same error
        // type.
        QCOMPARE(result.error().cancelled, false);
        QCOMPARE(result.error().error.description(), QStringLiteral("Session unavailable: ") + reason);
        QTRY_COMPARE(rig.audit.recentEvents().size(), 1); // the second lookup never ran
        QCOMPARE(rig.audit.recentEvents().first().errorMessage, std::optional(audited));
    }

    void notConfiguredAndEmpty()
    {
        ResolverRig rig(m_server, m_server.token);
        rig.settings.setEnabled(false);
        // With nothing to resolve the call succeeds even though Vault is switched off, so runbooks
        // without secrets do not depend on the settings.
        QCOMPARE(rig.resolve({}), RunbookSecrets{});
        const int before = int(m_server.requests().size());
        const auto result = rig.resolve({credential(QStringLiteral("K"), QStringLiteral("db/prod#password"))});
        // This text names no key, unlike the fetch failures: the missing configuration is reported
        // before any credential is tried.
        QCOMPARE(reasonOf(result),
                 QStringLiteral("Session unavailable: Vault is not configured (set the server URL and token in Settings)."));
        QCOMPARE(int(m_server.requests().size()), before);
    }

    void plainHttpElsewhereIsRefused()
    {
        ResolverRig rig(m_server, m_server.token);
        // The last argument gives the resolver its own configuration, while the rig's settings
        // still point at the test server. The refusal therefore has to come from the address
        // passed here.
        RunbookVaultSecretResolver resolver(rig.projectId, QStringLiteral("r"),
                                            VaultContext{&rig.settings, &rig.audit, &rig.network, std::chrono::milliseconds(15000)},
                                            VaultConfiguration{QUrl(QStringLiteral("http://vault.example:8200")), m_server.token,
                                                               QStringLiteral("secret")});
        // The credential list is a temporary that lives until the end of the full expression,
        // which includes the whole wait. Storing the task and waiting in a later statement would
        // end its life too early for a coroutine that keeps a reference.
        const auto result = QCoro::waitFor(resolver.resolve({credential(QStringLiteral("K"), QStringLiteral("db/prod#password"))}, {}));
        QVERIFY(!result);
        QVERIFY(result.error().error.description().contains(QStringLiteral("must use https")));
    }

    // Settings with a plain-http server elsewhere are filled in, not missing: the step fails
    // with the refusal and the lookup is audited, without a request.
    void plainHttpInTheSettingsIsAFetchFailure()
    {
        ResolverRig rig(m_server, m_server.token);
        // Overrides the address set by the rig's constructor; token and enabled flag stay, so the
        // settings are complete.
        rig.settings.setServerURLString(QStringLiteral("http://vault.example:8200"));
        const int before = int(m_server.requests().size());
        const auto result = rig.resolve({credential(QStringLiteral("K"), QStringLiteral("db/prod#password")),
                                         credential(QStringLiteral("L"), QStringLiteral("db/prod#password"))});
        // Taken from VaultError, so the test follows a change of wording and only requires that
        // caller and log get the same text.
        const QString refusal = VaultError::insecureAddress().description();
        QCOMPARE(reasonOf(result), QStringLiteral("Session unavailable: vault fetch failed for 'K': ") + refusal);
        // One event for two credentials: K was recorded as failed and L was not tried.
        QTRY_COMPARE(rig.audit.recentEvents().size(), 1);
        QCOMPARE(rig.audit.recentEvents().first().errorMessage, std::optional(refusal));
        QCOMPARE(int(m_server.requests().size()), before);
    }

    void cancelledBetweenLookups()
    {
        ResolverRig rig(m_server, m_server.token);
        int asked = 0;
        // The function is asked before each lookup. The first call makes asked 1 and lets A
        // through; the second makes it 2 and stops the run before B.
        const auto result = rig.resolve({credential(QStringLiteral("A"), QStringLiteral("db/prod#password")),
                                         credential(QStringLiteral("B"), QStringLiteral("db/prod#password")),
                                         credential(QStringLiteral("C"), QStringLiteral("db/prod#password"))},
                                        [&] { return ++asked > 1; });
        // The value already fetched for A is not handed out: a cancelled run gives an error and no
        // partial result.
        QVERIFY(!result);
        QVERIFY(result.error().cancelled);
        // The one event belongs to A, so the cancelled lookups leave no record.
        QTRY_COMPARE(rig.audit.recentEvents().size(), 1);
    }
};

OBRE_TEST(RunbookSecretResolverTest)

#include "RunbookSecretResolverTest.moc"
