#include "IdentityBackendFixture.h"
#include "TestRegistry.h"
#include "identity/ui/AuthenticatedRoot.h"

#include <QTest>

using namespace obre;
using namespace obre::test;
using Phase = OBREIdentityState::Phase;
using Reason = OBREIdentityState::SignedOutReason;

namespace {
// Every message any logging category writes while a flow runs, as "category: message".
QStringList *capturedLog = nullptr;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (capturedLog)
        capturedLog->append(QString::fromLatin1(context.category ? context.category : "default") + ": " + message);
    previousHandler(type, context, message);
}
// A keychain no Secret Service answers for.
class UnavailableKeychain final : public Keychain {
public:
    std::expected<void, KeychainError> add(const QString &, const QString &, const QByteArray &) override
    {
        return std::unexpected(KeychainError::Unavailable);
    }
    std::expected<void, KeychainError> update(const QString &, const QString &, const QByteArray &) override
    {
        return std::unexpected(KeychainError::Unavailable);
    }
    std::expected<QByteArray, KeychainError> read(const QString &, const QString &) override
    {
        return std::unexpected(KeychainError::Unavailable);
    }
    std::expected<void, KeychainError> remove(const QString &, const QString &) override
    {
        return std::unexpected(KeychainError::Unavailable);
    }
    std::expected<QStringList, KeychainError> accounts(const QString &) override
    {
        return std::unexpected(KeychainError::Unavailable);
    }
};
// The fixture's store, refusing every write: reads and removals pass through.
class WriteRefusingKeychain final : public Keychain {
public:
    explicit WriteRefusingKeychain(Keychain &store)
        : m_store(store)
    {
    }
    std::expected<void, KeychainError> add(const QString &, const QString &, const QByteArray &) override
    {
        return std::unexpected(KeychainError::Unavailable);
    }
    std::expected<void, KeychainError> update(const QString &, const QString &, const QByteArray &) override
    {
        return std::unexpected(KeychainError::Unavailable);
    }
    std::expected<QByteArray, KeychainError> read(const QString &service, const QString &account) override
    {
        return m_store.read(service, account);
    }
    std::expected<void, KeychainError> remove(const QString &service, const QString &account) override
    {
        return m_store.remove(service, account);
    }
    std::expected<QStringList, KeychainError> accounts(const QString &service) override
    {
        return m_store.accounts(service);
    }

private:
    Keychain &m_store;
};
} // namespace

// The whole sign-in against the identity test server: sign-in, restart with the stored
// session, refresh, 401, 5xx, a user without membership, sign-out.
class IdentityFlowTest : public QObject {
    Q_OBJECT

    QStringList m_log;

    static void signIn(OBREIdentityState &state, OBREOAuthProvider provider = OBREOAuthProvider::google)
    {
        IdentityBackendFixture::run(state.signIn(provider));
    }

private slots:
    void init()
    {
        m_log.clear();
        capturedLog = &m_log;
        previousHandler = qInstallMessageHandler(captureMessage);
    }

    void cleanup()
    {
        qInstallMessageHandler(previousHandler);
        capturedLog = nullptr;
    }

    void signInBuildsTheSessionAndKeepsSecretsOut()
    {
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        signIn(*state);

        QCOMPARE(state->phase().kind, Phase::Kind::authenticated);
        const OBREIdentitySession &session = *state->session();
        QCOMPARE(session.user.id.rawValue, backend->userId);
        QCOMPARE(session.user.displayName, QString("Ada Lovelace"));
        QCOMPARE(session.organization->slug, QString("engines"));
        QCOMPARE(session.role(), OBRERole::owner);
        QVERIFY(backend->server.isAccessTokenValid(session.sessionToken));
        QCOMPARE(backend->server.lastAuthorizeQuery().queryItemValue("code_challenge_method"), QString("S256"));
        QVERIFY(!backend->server.lastAuthorizeQuery().hasQueryItem("scopes"));

        const auto stored = backend->stored();
        QVERIFY(stored);
        QCOMPARE(stored->supabaseUserID, backend->userId);
        QCOMPARE(stored->accessToken, session.sessionToken);

        const QStringList steps = [&] {
            QStringList names;
            for (const QString &line : state->diagnostics().split('\n'))
                names << line.section(']', 0, 0).mid(1);
            return names;
        }();
        QCOMPARE(steps, (QStringList{"start", "pkce", "authorize_url", "aswebauth", "callback", "callback_parse", "exchange",
                                     "exchange_ok", "keychain_save", "fetch_obre_users", "fetch_obre_users_ok",
                                     "fetch_memberships", "fetch_memberships_ok", "chosen_membership", "authenticated"}));
        QVERIFY(state->diagnostics().contains("[pkce] verifier_len=128 challenge_len=43 method=S256"));

        // No secret of the flow in the diagnostics or any log line.
        const QString challenge = backend->server.lastAuthorizeQuery().queryItemValue("code_challenge");
        QStringList secrets{stored->accessToken, stored->refreshToken, challenge};
        for (const HttpRequest &request : backend->server.http().requests())
            if (request.path == "/auth/v1/token")
                secrets << request.json().object().value("auth_code").toString()
                        << request.json().object().value("code_verifier").toString();
        const QString everything = state->diagnostics() + '\n' + m_log.join('\n');
        QVERIFY(m_log.size() > 10);
        for (const QString &secret : secrets) {
            QVERIFY(secret.size() > 20);
            QVERIFY2(!everything.contains(secret), "a secret reached the diagnostics or the log");
        }
    }

    // The stand-in that `make run` starts: one local user, owner of a local organisation.
    void localStandInUserSignsIn()
    {
        auto backend = IdentityBackendFixture::create();
        backend->server.addLocalUser("me@localhost", "Me");
        backend->server.signInUserId = backend->server.users.last().id;
        auto state = backend->state();
        signIn(*state);
        QCOMPARE(state->phase().kind, Phase::Kind::authenticated);
        QCOMPARE(state->session()->user.displayName, QString("Me"));
        QCOMPARE(state->session()->organization->displayName, QString("Local Organization"));
        QCOMPARE(state->session()->role(), OBRERole::owner);
    }

    void microsoftAsksForScopes()
    {
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        signIn(*state, OBREOAuthProvider::microsoft);
        QCOMPARE(state->phase().kind, Phase::Kind::authenticated);
        QCOMPARE(backend->server.lastAuthorizeQuery().queryItemValue("provider"), QString("azure"));
        QCOMPARE(backend->server.lastAuthorizeQuery().queryItemValue("scopes", QUrl::FullyDecoded),
                 QString("openid email profile"));
    }

    void restartWithTheStoredSession_data()
    {
        QTest::addColumn<int>("secondsLeft");  // of the stored access token at restart
        QTest::addColumn<QString>("serverFault"); // "", "revoked", "user401", "rows503", "badStatus"
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("keptInKeychain");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("fresh token used as is") << 3600 << "" << int(Phase::Kind::authenticated) << true << 0;
        QTest::newRow("31 seconds left: no refresh") << 31 << "" << int(Phase::Kind::authenticated) << true << 0;
        QTest::newRow("30 seconds left: refreshed") << 30 << "" << int(Phase::Kind::authenticated) << true << 1;
        QTest::newRow("expired yesterday: refreshed") << -86400 << "" << int(Phase::Kind::authenticated) << true << 1;
        QTest::newRow("refresh refused") << -10 << "revoked" << int(Phase::Kind::signedOut) << false << 0;
        QTest::newRow("user read 401") << 3600 << "user401" << int(Phase::Kind::signedOut) << false << 0;
        QTest::newRow("profile read 503 keeps the session") << 3600 << "rows503" << int(Phase::Kind::failed) << true << 0;
        QTest::newRow("unknown user status drops the session") << 3600 << "badStatus" << int(Phase::Kind::signedOut)
                                                               << false << 0;
    }

    void restartWithTheStoredSession()
    {
        QFETCH(int, secondsLeft);
        QFETCH(QString, serverFault);
        QFETCH(int, phase);
        QFETCH(bool, keptInKeychain);
        QFETCH(int, refreshes);
        auto backend = IdentityBackendFixture::create();
        {
            auto first = backend->state();
            signIn(*first);
            QCOMPARE(first->phase().kind, Phase::Kind::authenticated);
        }
        const auto before = *backend->stored();
        backend->now = before.expiresAt.addSecs(-secondsLeft);
        if (serverFault == "revoked")
            backend->server.revokeSessions(backend->userId);
        if (serverFault == "user401")
            backend->server.expireAccessTokens();
        if (serverFault == "rows503")
            backend->server.failNext("/rest/v1/pellum_users", HttpResponse::text("upstream down", 503));
        if (serverFault == "badStatus")
            backend->server.users.first().status = "banned";

        auto restarted = backend->state(Phase::checking());
        IdentityBackendFixture::run(restarted->restoreSession());
        QCOMPARE(int(restarted->phase().kind), phase);
        QCOMPARE(backend->stored().has_value(), keptInKeychain);
        QCOMPARE(backend->server.refreshes(), refreshes);
        if (phase == int(Phase::Kind::signedOut))
            QCOMPARE(restarted->phase().reason, Reason::sessionRefreshFailed);
        if (phase == int(Phase::Kind::failed))
            QCOMPARE(restarted->phase().failure.description(),
                     QString("Authentication failed: Authentication server returned HTTP 503 [unknown]: (no message)"));
        if (refreshes > 0) {
            QVERIFY(backend->stored()->refreshToken != before.refreshToken);
            QVERIFY(backend->server.isAccessTokenValid(restarted->session()->sessionToken));
        }
    }

    // Trouble with the keychain or the logout never holds the operator at the splash or in a
    // session: an unreadable store is no session, a store that cannot delete still signs out,
    // a refused logout is passed over. Each is said in the log of the state that met it, which
    // for a state made for tests is a category of its own, as are its sign-in steps.
    void keychainAndLogoutTroubleIsLoggedAndPassedOver()
    {
        auto backend = IdentityBackendFixture::create();
        UnavailableKeychain unavailable;
        OBREIdentityState locked(backend->client(), OBREAuthSessionKeychain("com.obre.auth", &unavailable), nullptr,
                                 [&] { return backend->now; }, Phase::checking());
        IdentityBackendFixture::run(locked.restoreSession());
        QCOMPARE(locked.phase().kind, Phase::Kind::signedOut);
        QCOMPARE(locked.phase().reason, Reason::coldStart);
        QVERIFY2(m_log.contains("com.obre.app.identity.test: keychain load failed on restore; treating as no session"),
                 qPrintable(m_log.join('\n')));
        IdentityBackendFixture::run(locked.signOut());
        QCOMPARE(locked.phase().reason, Reason::userSignedOut);
        QCOMPARE(backend->server.logoutRequests(), 0);
        QVERIFY(m_log.contains(
            "com.obre.app.identity.test: keychain delete failed on sign-out (session was purged from memory)"));

        auto state = backend->state();
        signIn(*state);
        QVERIFY(m_log.contains("com.obre.app.identity.test: [oauth/google] start \u2014 provider=google displayName=Google"));
        backend->server.failNext("/auth/v1/logout", HttpResponse::text("down", 500));
        IdentityBackendFixture::run(state->signOut());
        QCOMPARE(state->phase().reason, Reason::userSignedOut);
        QVERIFY(m_log.contains("com.obre.app.identity.test: supabase logout failed; purging local session anyway"));
        QVERIFY(!backend->stored());
        QVERIFY(!m_log.join('\n').contains("com.obre.app.identity: "));
    }

    // Without backend settings the program's state says why from the start, never checks for
    // a stored session, and every sign-in fails at once without changing that.
    void withoutSettingsNothingIsChecked()
    {
        const QByteArray url = qgetenv("OBRESupabaseURL");
        qunsetenv("OBRESupabaseURL");
        OBREIdentityState state;
        if (!url.isNull())
            qputenv("OBRESupabaseURL", url);
        using ConfigurationError = OBREBackendConfiguration::ConfigurationError;
        QCOMPARE(state.phase().kind, Phase::Kind::notConfigured);
        QCOMPARE(state.phase().message, (ConfigurationError{ConfigurationError::Kind::missingSupabaseURL, {}}).description());
        QVERIFY(!state.authClient());
        QSignalSpy changes(&state, &OBREIdentityState::phaseChanged);
        QTest::qWait(50);
        QCOMPARE(changes.count(), 0);
        IdentityBackendFixture::run(state.signIn(OBREOAuthProvider::microsoft));
        QCOMPARE(state.phase().kind, Phase::Kind::failed);
        QCOMPARE(state.phase().failure.description(), QString("Sign-in failed: Supabase is not configured."));
        QCOMPARE(state.diagnostics(), QString());
        QVERIFY(!state.isBusy());
        QVERIFY(!m_log.join('\n').contains("[oauth/"));
    }

    // The keychain refuses to keep the refreshed tokens: this run signs in with them all the
    // same, and the keychain keeps the session it had.
    void refreshedSessionIsUsedWhenTheKeychainRefusesIt()
    {
        auto backend = IdentityBackendFixture::create();
        {
            auto first = backend->state();
            signIn(*first);
        }
        const StoredAuthSession before = *backend->stored();
        backend->now = before.expiresAt.addSecs(-5);
        WriteRefusingKeychain refusing(backend->store);
        OBREIdentityState restarted(backend->client(), OBREAuthSessionKeychain("com.obre.auth", &refusing), nullptr,
                                    [&] { return backend->now; }, Phase::checking());
        IdentityBackendFixture::run(restarted.restoreSession());
        QCOMPARE(restarted.phase().kind, Phase::Kind::authenticated);
        QCOMPARE(backend->server.refreshes(), 1);
        QVERIFY(restarted.session()->sessionToken != before.accessToken);
        QVERIFY(backend->server.isAccessTokenValid(restarted.session()->sessionToken));
        QCOMPARE(backend->stored()->refreshToken, before.refreshToken);
    }

    void noStoredSessionIsAColdStart()
    {
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state(Phase::checking());
        IdentityBackendFixture::run(state->restoreSession());
        QCOMPARE(state->phase().kind, Phase::Kind::signedOut);
        QCOMPARE(state->phase().reason, Reason::coldStart);
    }

    // The access token runs out while the program runs: the next call gets a fresh one, and
    // two calls at once spend the single-use refresh token once.
    void expiredTokenIsRefreshedBeforeTheNextCall()
    {
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        signIn(*state);
        const QString first = state->session()->sessionToken;
        QCOMPARE(IdentityBackendFixture::run(state->validAccessToken()), first);
        QCOMPARE(backend->server.refreshes(), 0);

        backend->now = backend->now.addSecs(3590);
        auto a = state->validAccessToken();
        auto b = state->validAccessToken();
        const auto tokenA = IdentityBackendFixture::run(std::move(a));
        const auto tokenB = IdentityBackendFixture::run(std::move(b));
        QVERIFY(tokenA && tokenB);
        QCOMPARE(*tokenA, *tokenB);
        QVERIFY(*tokenA != first);
        QCOMPARE(backend->server.refreshes(), 1);
        QVERIFY(backend->server.isAccessTokenValid(*tokenA));
        QCOMPARE(state->session()->sessionToken, *tokenA);
        QCOMPARE(backend->stored()->accessToken, *tokenA);
        QCOMPARE(state->phase().kind, Phase::Kind::authenticated);
    }

    // Handing out the token leaves it in place for the next call.
    void theTokenIsHandedOutAgain()
    {
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        signIn(*state);
        const auto first = IdentityBackendFixture::run(state->validAccessToken());
        const auto second = IdentityBackendFixture::run(state->validAccessToken());
        QVERIFY(first && !first->isEmpty());
        QCOMPARE(second, first);
    }

    void rejectedTokenIsRefreshedOnce()
    {
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        signIn(*state);
        backend->server.expireAccessTokens();
        const auto token = IdentityBackendFixture::run(state->accessTokenRejected());
        QVERIFY(token && backend->server.isAccessTokenValid(*token));
        QCOMPARE(state->phase().kind, Phase::Kind::authenticated);
    }

    void failedRefreshReturnsToSignInWithTheReason()
    {
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        signIn(*state);
        QSignalSpy ending(state.get(), &OBREIdentityState::sessionEnding);
        backend->server.revokeSessions(backend->userId);
        backend->now = backend->now.addSecs(7200);
        QCOMPARE(IdentityBackendFixture::run(state->validAccessToken()), std::nullopt);
        QCOMPARE(state->phase().kind, Phase::Kind::signedOut);
        QCOMPARE(state->phase().reason, Reason::sessionRefreshFailed);
        QCOMPARE(OBREIdentityState::describe(state->phase().reason), QString("Your session expired. Please sign in again."));
        QCOMPARE(ending.count(), 1);
        QVERIFY(!backend->stored());
    }

    void backendFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("text");
        QTest::newRow("token 502 html") << "/auth/v1/token" << 502 << QByteArray("<html>Bad Gateway</html>")
                                        << int(Phase::Kind::failed)
                                        << "Authentication failed: Authentication server returned HTTP 502 [unknown]: (no message)";
        QTest::newRow("token 400 grant error") << "/auth/v1/token" << 400
                                               << QByteArray(R"({"error":"invalid_grant","error_description":"Code expired"})")
                                               << int(Phase::Kind::failed)
                                               << "Authentication failed: Authentication server returned HTTP 400 [invalid_grant]: Code expired";
        QTest::newRow("profile 503 after the session was stored")
            << "/rest/v1/pellum_users" << 503 << QByteArray("upstream down") << int(Phase::Kind::failed)
            << "Authentication failed: Authentication server returned HTTP 503 [unknown]: (no message)";
        QTest::newRow("memberships 500: individual") << "/rest/v1/memberships" << 500 << QByteArray("{}")
                                                     << int(Phase::Kind::authenticated) << "";
    }

    void backendFailures()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, phase);
        QFETCH(QString, text);
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        // An earlier session is in the keychain; a failed exchange removes it.
        (void)OBREAuthSessionKeychain("com.obre.auth", &backend->store)
            .save({"old", "old-access", "old-refresh", backend->now.addDays(1)});
        backend->server.failNext(path, HttpResponse::text(body, status, "text/html"));
        signIn(*state);
        QCOMPARE(int(state->phase().kind), phase);
        if (phase == int(Phase::Kind::failed)) {
            QCOMPARE(state->phase().failure.description(), text);
            QVERIFY(!backend->stored());
            if (path == "/auth/v1/token")
                QVERIFY(state->diagnostics().contains("[exchange_or_materialize_error] SupabaseAuthError \u2014 "));
            else
                QVERIFY2(state->diagnostics().endsWith("\n[fetch_obre_users_fail] SupabaseAuthError \u2014 "
                                                       "Authentication server returned HTTP 503 [unknown]: (no message)"),
                         qPrintable(state->diagnostics()));
        } else {
            QVERIFY(!state->session()->organization && !state->session()->membership);
            QVERIFY2(state->diagnostics().contains(
                         "[fetch_memberships_soft_fail] SupabaseAuthError \u2014 Authentication server returned HTTP 500 "
                         "[unknown]: (no message) (proceeding as individual)\n[individual_mode] no active membership "
                         "\u2014 authenticated as individual user\n"),
                     qPrintable(state->diagnostics()));
        }
    }

    // A keychain that refuses the new session ends the attempt there: no profile is read, the
    // failure names the keychain's error, and the steps say which write failed.
    void keychainRefusalEndsTheAttempt()
    {
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        backend->store.failWith = KeychainError::Unavailable;
        signIn(*state);
        const QString summary =
            OBREAuthSessionKeychainError{OBREAuthSessionKeychainError::Kind::saveFailed, KeychainError::Unavailable}
                .description();
        QCOMPARE(state->phase().kind, Phase::Kind::failed);
        QCOMPARE(state->phase().failure.kind, OBREIdentityState::AuthenticationFailure::Kind::backendError);
        QCOMPARE(state->phase().failure.description(), "Authentication failed: " + summary);
        QVERIFY(!state->session());
        const QStringList lines = state->diagnostics().split('\n');
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines.mid(lines.size() - 2),
                 (QStringList{"[keychain_save] FAIL " + summary,
                              "[exchange_or_materialize_error] OBREAuthSessionKeychainError \u2014 " + summary}));
        for (const HttpRequest &request : backend->server.http().requests())
            QVERIFY2(!request.path.contains("obre_users"), qPrintable(request.path));
    }

    void userWithoutMembershipSignsInAsIndividual()
    {
        auto backend = IdentityBackendFixture::create();
        backend->server.signInUserId = backend->server.users.at(1).id; // Bob has no membership
        auto state = backend->state();
        signIn(*state);
        QCOMPARE(state->phase().kind, Phase::Kind::authenticated);
        QCOMPARE(state->session()->user.email, QString("bob@example.org"));
        QVERIFY(!state->session()->organization);
        QVERIFY(!state->session()->role());
        QVERIFY(state->diagnostics().contains("[fetch_memberships_ok] count=0 with_org=0 roles=[]"));
    }

    // The oldest membership that carries its organisation is the session's, whatever its role:
    // an older row without one is passed over, and the diagnostics count both.
    void theOldestMembershipWithItsOrganisationIsChosen()
    {
        auto backend = IdentityBackendFixture::create();
        auto &rows = backend->server.memberships;
        const QString other = backend->server.organizations.at(1).id;
        rows.prepend({"m-b", other, backend->userId, "viewer", "directory_sync", "active", backend->now.addDays(-20), true});
        rows.prepend({"m-a", backend->organizationId, backend->userId, "admin", "invite", "active",
                      backend->now.addDays(-30), false});
        auto state = backend->state();
        signIn(*state);
        QCOMPARE(state->phase().kind, Phase::Kind::authenticated);
        QCOMPARE(state->session()->organization->slug, QString("other"));
        QCOMPARE(state->session()->membership->id.rawValue, QString("m-b"));
        QCOMPARE(state->session()->membership->source, OBREMembership::Source::directorySync);
        QVERIFY(state->diagnostics().contains("[fetch_memberships_ok] count=3 with_org=2 roles=[admin,viewer,owner]"));
        QVERIFY(state->diagnostics().contains("[chosen_membership] role=viewer org_slug=other"));
    }

    // A membership the program cannot read (role, source or organisation status) makes an
    // individual user, never a failed sign-in; a user status it cannot read fails the build.
    void unreadableTextsOfTheRows_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("organizationStatus");
        QTest::addColumn<QString>("userStatus");
        QTest::addColumn<bool>("member");
        QTest::newRow("all known, suspended user") << "owner" << "sso_jit" << "suspended" << "suspended" << true;
        QTest::newRow("unknown role") << "superuser" << "invite" << "active" << "active" << false;
        QTest::newRow("unknown source") << "owner" << "scim" << "active" << "active" << false;
        QTest::newRow("unknown organisation status") << "owner" << "invite" << "archived" << "active" << false;
        QTest::newRow("unknown user status") << "owner" << "invite" << "active" << "banned" << false;
    }
    void unreadableTextsOfTheRows()
    {
        QFETCH(QString, role);
        QFETCH(QString, source);
        QFETCH(QString, organizationStatus);
        QFETCH(QString, userStatus);
        QFETCH(bool, member);
        auto backend = IdentityBackendFixture::create();
        backend->server.memberships.first().role = role;
        backend->server.memberships.first().source = source;
        backend->server.organizations.first().status = organizationStatus;
        backend->server.users.first().status = userStatus;
        auto state = backend->state();
        signIn(*state);
        QVERIFY(state->diagnostics().contains("[chosen_membership] role=" + role + " org_slug=engines"));
        if (userStatus == "banned") {
            QCOMPARE(state->phase().kind, Phase::Kind::failed);
            QCOMPARE(state->phase().failure.kind, OBREIdentityState::AuthenticationFailure::Kind::internalError);
            QVERIFY(state->phase().failure.description().contains("Server returned unknown user status."));
            QVERIFY(state->diagnostics().contains("[session_build_fail] Server returned unknown user status."));
            QVERIFY(!backend->stored());
            return;
        }
        QCOMPARE(state->phase().kind, Phase::Kind::authenticated);
        QCOMPARE(bool(state->session()->membership), member);
        QCOMPARE(bool(state->session()->organization), member);
    }

    // Without a profile row yet the token's address stands in for the name, the moment of
    // sign-in for both dates; an avatar address that is no URL is left out, not refused.
    void profileRowFallbacks()
    {
        auto backend = IdentityBackendFixture::create();
        backend->server.users.first().hasProfileRow = false;
        auto state = backend->state();
        signIn(*state);
        QCOMPARE(state->phase().kind, Phase::Kind::authenticated);
        QCOMPARE(state->session()->user.displayName, QString("ada@example.org"));
        QCOMPARE(state->session()->user.createdAt, backend->now);
        QCOMPARE(state->session()->user.updatedAt, backend->now);
        QVERIFY(state->diagnostics().contains("[fetch_obre_users] GET /rest/v1/pellum_users id=eq.7d0c8a51\u2026\n"));
        QVERIFY(state->diagnostics().contains("[fetch_obre_users_ok] row_present=false"));
        QVERIFY(state->diagnostics().contains(
            "[materialise] no obre_users row yet \u2014 proceeding with JWT-derived profile (trigger will backfill)"));

        auto second = IdentityBackendFixture::create();
        second->server.users.first().displayName.reset();
        second->server.users.first().avatarURL = QString("::not a url::");
        auto other = second->state();
        signIn(*other);
        QCOMPARE(other->phase().kind, Phase::Kind::authenticated);
        QCOMPARE(other->session()->user.displayName, QString("ada@example.org"));
        QVERIFY(!other->session()->user.avatarURL);
    }

    // Access rules that let another user's rows through never give this user their role.
    void membershipOfAnotherUserIsNeverTaken()
    {
        auto backend = IdentityBackendFixture::create();
        backend->server.leakOtherUsersMemberships = true;
        backend->server.memberships.prepend({"m-bob", backend->server.organizations.at(1).id, backend->server.users.at(1).id,
                                             "admin", "invite", "active", backend->now.addDays(-100), true});
        auto state = backend->state();
        signIn(*state);
        QCOMPARE(state->phase().kind, Phase::Kind::authenticated);
        QCOMPARE(state->session()->organization->slug, QString("engines"));
        QCOMPARE(state->session()->role(), OBRERole::owner);
        QCOMPARE(state->session()->membership->userID.rawValue, backend->userId);
        QVERIFY(state->diagnostics().contains("[memberships_foreign] ignored=1"));
    }

    void signOutEndsTheSessionEverywhere_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("backendDown");
        QTest::newRow("backend answers") << true << false;
        QTest::newRow("logout refused") << true << true;
        QTest::newRow("nothing stored: no backend call") << false << false;
    }

    void signOutEndsTheSessionEverywhere()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, backendDown);
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        if (signedIn)
            signIn(*state);
        const QString token = signedIn ? state->session()->sessionToken : QString();
        QSignalSpy ending(state.get(), &OBREIdentityState::sessionEnding);
        if (backendDown)
            backend->server.failNext("/auth/v1/logout", HttpResponse::text("down", 500));
        IdentityBackendFixture::run(state->signOut());
        QCOMPARE(state->phase().kind, Phase::Kind::signedOut);
        QCOMPARE(state->phase().reason, Reason::userSignedOut);
        QCOMPARE(ending.count(), signedIn ? 1 : 0);
        QVERIFY(!backend->stored());
        QCOMPARE(backend->server.logouts(), signedIn && !backendDown ? 1 : 0);
        if (!signedIn)
            QCOMPARE(backend->server.logoutRequests(), 0);
        if (signedIn)
            QCOMPARE(backend->server.isAccessTokenValid(token), backendDown);
    }

    // Sign-out deletes the main window (stopping what it started) before the welcome screen
    // shows; signing in again starts one new window, not a second one.
    void signOutAndInAgainStartsTheWindowOnce()
    {
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        int running = 0, started = 0, runningWhenEnding = -1;
        AuthenticatedRoot root(*state, [&](OBREIdentityState &, QWidget *parent) {
            auto *window = new QWidget(parent);
            ++running;
            ++started;
            QObject::connect(window, &QObject::destroyed, [&] { --running; });
            return window;
        });
        connect(state.get(), &OBREIdentityState::sessionEnding, this, [&] { runningWhenEnding = running; });
        signIn(*state);
        QCOMPARE(root.shown(), AuthenticatedRoot::Shown::mainWindow);
        IdentityBackendFixture::run(state->signOut());
        QCOMPARE(runningWhenEnding, 1);
        QCOMPARE(root.shown(), AuthenticatedRoot::Shown::welcome);
        QTRY_COMPARE(running, 0);
        signIn(*state);
        QCOMPARE(root.shown(), AuthenticatedRoot::Shown::mainWindow);
        QCOMPARE(running, 1);
        QCOMPARE(started, 2);
    }

    // No secure random bytes, no proof key: the attempt fails before any browser opens, and the
    // next attempt with bytes signs in.
    void signInWithoutRandomBytesStopsBeforeTheBrowser()
    {
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        state->setRandomSource([](std::span<char>) { return false; });
        signIn(*state);
        QCOMPARE(state->phase().kind, Phase::Kind::failed);
        QCOMPARE(state->phase().failure.kind, OBREIdentityState::AuthenticationFailure::Kind::internalError);
        QCOMPARE(state->phase().failure.description(),
                 QString("Sign-in failed: This computer's secure random generator is unavailable."));
        QCOMPARE(backend->browserOpens, 0);
        QVERIFY(state->diagnostics().contains("[pkce] error=no secure random bytes"));
        QVERIFY(!backend->stored());

        state->setRandomSource(PKCEPair::systemRandom);
        signIn(*state);
        QCOMPARE(state->phase().kind, Phase::Kind::authenticated);
        QCOMPARE(backend->browserOpens, 1);
    }

    // A callback without a usable code ends the attempt with what the callback said: the last
    // step names its kind, the failure its text, and the stored session stays.
    void callbackWithoutCode_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("callback");
        QTest::addColumn<QString>("lastStep");
        QTest::addColumn<QString>("failure");
        QTest::newRow("neither code nor error")
            << int(OBREOAuthProvider::google) << "obre://auth/callback?state=s&code="
            << "[callback_parse] kind=malformed (no code and no error param)"
            << "Authentication failed: The sign-in service returned a callback we could not parse. See diagnostics.";
        QTest::newRow("error alone") << int(OBREOAuthProvider::google) << "obre://auth/callback?error=access_denied"
                                     << "[callback_parse] kind=error code=access_denied description=<none>"
                                     << "Authentication failed: Google sign-in failed: access_denied";
        QTest::newRow("error with an error code, in the fragment")
            << int(OBREOAuthProvider::microsoft) << "obre://auth/callback#error=invalid_request&error_code=bad_oauth_state"
            << "[callback_parse] kind=error code=invalid_request description=error_code=bad_oauth_state"
            << "Authentication failed: Microsoft sign-in failed: error_code=bad_oauth_state [invalid_request]";
    }

    void callbackWithoutCode()
    {
        QFETCH(int, provider);
        QFETCH(QString, callback);
        QFETCH(QString, lastStep);
        QFETCH(QString, failure);
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        (void)OBREAuthSessionKeychain("com.obre.auth", &backend->store)
            .save({"old", "old-access", "old-refresh", backend->now.addDays(1)});
        backend->browserDeliversCallback = false;
        auto attempt = state->signIn(OBREOAuthProvider(provider));
        QTRY_VERIFY(state->broker().isWaiting());
        QVERIFY(state->handleCallbackURL(QUrl(callback)));
        IdentityBackendFixture::run(std::move(attempt));
        QCOMPARE(state->phase().kind, Phase::Kind::failed);
        QCOMPARE(state->phase().failure.kind, OBREIdentityState::AuthenticationFailure::Kind::backendError);
        QCOMPARE(state->phase().failure.description(), failure);
        QCOMPARE(state->diagnostics().split('\n').last(), lastStep);
        QCOMPARE(backend->stored()->accessToken, QString("old-access"));
        for (const HttpRequest &request : backend->server.http().requests())
            QVERIFY2(request.path != "/auth/v1/token", "no code exchange without a code");
    }

    void cancelAndCallbackErrors()
    {
        auto backend = IdentityBackendFixture::create();
        auto state = backend->state();
        (void)OBREAuthSessionKeychain("com.obre.auth", &backend->store)
            .save({"old", "old-access", "old-refresh", backend->now.addDays(1)});

        // A callback nobody waits for is refused.
        QVERIFY(!state->handleCallbackURL(QUrl("obre://auth/callback?code=forged")));

        backend->browserDeliversCallback = false;
        auto attempt = state->signIn(OBREOAuthProvider::google);
        QTRY_VERIFY(state->broker().isWaiting());
        QCOMPARE(state->phase().kind, Phase::Kind::authenticating);
        IdentityBackendFixture::run(state->signIn(OBREOAuthProvider::google)); // a second press does nothing
        QCOMPARE(backend->browserOpens, 1);
        state->cancelSignIn();
        IdentityBackendFixture::run(std::move(attempt));
        QCOMPARE(state->phase().kind, Phase::Kind::signedOut);
        QCOMPARE(state->phase().reason, Reason::userCancelled);
        QVERIFY(backend->stored()); // cancelling leaves the stored session alone

        backend->browserDeliversCallback = true;
        backend->server.authorizeError = "access_denied";
        backend->server.authorizeErrorDescription = "User denied access";
        signIn(*state);
        QCOMPARE(state->phase().failure.description(),
                 QString("Authentication failed: Google sign-in failed: User denied access [access_denied]"));
    }
};

OBRE_TEST(IdentityFlowTest)
#include "IdentityFlowTest.moc"
