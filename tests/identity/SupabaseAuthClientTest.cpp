/*
 * Exercises sign-in, token refresh, row reads, sign-out and error reporting by sending real
 * requests and comparing both the client's results and what the server recorded. Each test slot
 * builds its own backend, so spent codes, rotated tokens, a moved clock or a closed server never
 * reach another slot. Within a slot the order matters: a code comes from the authorize redirect,
 * is exchanged for tokens, and those tokens feed the later calls. Canned answers, a fake network
 * and a log capture cover the cases that a normal exchange does not produce.
 */
#include "IdentityBackendFixture.h"
#include "TestRegistry.h"

#include <QTest>

using namespace obre;
using namespace obre::test;

// The client against the identity test server over HTTPS: requests on the wire, answers
// and errors.
class SupabaseAuthClientTest : public QObject {
    Q_OBJECT

    // A code for Ada from the authorize redirect, for the given challenge.
    static QString authorize(IdentityBackendFixture &backend, SupabaseAuthClient &client, const PKCEPair &pkce)
    {
        QNetworkRequest request(client.authorizeURL("google", pkce, std::nullopt));
        request.setSslConfiguration(backend.certificates.clientConfiguration());
        // The code is in the Location header of the redirect itself. Following the redirect would
        // replace that reply with the one from the target.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(backend.network.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // Connecting the spy after the request was sent is fine, since the reply finishes from the
        // event loop, which first runs in wait(). A timeout gives an empty string, the same result
        // as a reply without a code.
        if (!finished.wait())
            return {};
        return QUrlQuery(QUrl::fromEncoded(reply->rawHeader("Location"))).queryItemValue("code");
    }

    // A network whose answers come from no HTTP server: finished, without error or status.
    class NonHTTPReply : public QNetworkReply {
    public:
        NonHTTPReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, QObject *parent)
            : QNetworkReply(parent)
        {
            // The request, URL and operation setters are protected in QNetworkReply, so the reply
            // has to fill them in itself. No status code attribute is set, and that absence is
            // what marks the answer as non-HTTP.
            setRequest(request);
            setUrl(request.url());
            setOperation(operation);
            open(QIODevice::ReadOnly);
            // Queued, so that finished() comes only after the caller has received the reply and
            // connected to it. Emitted straight from the constructor, the signal would have no
            // listener and the caller would wait forever.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Set before the signal, so a slot that asks isFinished() gets true.
                    setFinished(true);
                    emit finished();
                },
                Qt::QueuedConnection);
        }
        void abort() override {}

    protected:
        // There is never a body: -1 tells QIODevice that nothing can be read.
        qint64 readData(char *, qint64) override { return -1; }
    };
    class NonHTTPNetwork : public QNetworkAccessManager {
    protected:
        // QNetworkAccessManager routes get(), post() and its other verbs through this virtual, so
        // overriding it alone keeps every request off the wire. A request body is ignored.
        QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *) override
        {
            // The manager is the parent, so a reply nobody deletes goes away with the network.
            return new NonHTTPReply(operation, request, this);
        }
    };

    // Needs at least one recorded request, and must be called before the next one is sent. The
    // result is a copy, so it stays valid while further requests arrive.
    static HttpRequest last(IdentityBackendFixture &backend) { return backend.server.http().requests().last(); }

    // The client's own log lines while one lives, as "info: text" or "critical: text".
    class LogCapture {
    public:
        LogCapture()
        {
            // The list is static and outlives each capture, so lines from an earlier one have to
            // be dropped here.
            s_lines.clear();
            // The message handler is process-wide and takes no user pointer, hence the static
            // handler and list. Captures must end in the reverse order of their creation for the
            // right handler to be restored.
            m_previous = qInstallMessageHandler(&LogCapture::handle);
        }
        ~LogCapture() { qInstallMessageHandler(m_previous); }
        QStringList lines() const { return s_lines; }

    private:
        static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
        {
            // Messages of other categories are swallowed while a capture lives, not passed on to
            // the previous handler.
            if (QLatin1String(context.category) != QLatin1String("com.obre.app.supabase-auth"))
                return;
            // An unexpected level is kept as "other: ", so it shows up as a mismatch in the
            // comparison instead of disappearing.
            s_lines << (type == QtInfoMsg ? "info: " : type == QtCriticalMsg ? "critical: " : "other: ") + text;
        }
        static inline QStringList s_lines;
        QtMessageHandler m_previous = nullptr;
    };

private slots:
    void tokensOnTheWire()
    {
        auto backend = IdentityBackendFixture::create();
        auto client = backend->client();
        const PKCEPair pkce = PKCEPair::generate().value();
        const QString code = authorize(*backend, *client, pkce);
        QVERIFY(!code.isEmpty());

        // Another verifier than the one whose challenge was sent is refused.
        const auto wrong = IdentityBackendFixture::run(client->exchangeCode(code, PKCEPair::generate().value().verifier));
        QVERIFY(!wrong);
        // The description joins the HTTP status, the error code in brackets and the server's
        // message.
        QCOMPARE(wrong.error().description(), QString("Authentication server returned HTTP 400 [invalid_grant]: "
                                                      "code challenge does not match previously saved code verifier"));

        // A new code for the same challenge, so this exchange does not depend on whether the
        // refused attempt used up the first one.
        const QString code2 = authorize(*backend, *client, pkce);
        const auto tokens = IdentityBackendFixture::run(client->exchangeCode(code2, pkce.verifier));
        QVERIFY(tokens);
        QCOMPARE(tokens->user.id, backend->userId);
        QCOMPARE(tokens->expires_in, 3600);
        // Copied now, because the refresh below becomes the last request.
        const HttpRequest exchange = last(*backend);
        QCOMPARE(exchange.target, QByteArray("/auth/v1/token?grant_type=pkce"));
        QCOMPARE(exchange.header("content-type"), QByteArray("application/json"));
        QCOMPARE(exchange.header("apikey"), backend->server.anonKey.toUtf8());
        QCOMPARE(exchange.header("accept"), QByteArray("application/json"));
        // No user token exists yet at this point, so the request is identified by the apikey
        // header alone.
        QVERIFY(exchange.header("authorization").isEmpty());
        // QJsonObject returns its keys sorted, so the comparison ignores the order on the wire and
        // also fails on any extra field.
        QCOMPARE(exchange.json().object().keys(), (QStringList{"auth_code", "code_verifier"}));

        // Refresh tokens rotate: the spent one is refused.
        const auto refreshed = IdentityBackendFixture::run(client->refreshSession(tokens->refresh_token));
        // Testing the result first keeps a failed refresh from being dereferenced.
        QVERIFY(refreshed && refreshed->refresh_token != tokens->refresh_token);
        const auto reused = IdentityBackendFixture::run(client->refreshSession(tokens->refresh_token));
        QCOMPARE(reused.error().description(),
                 QString("Authentication server returned HTTP 400 [invalid_grant]: Invalid Refresh Token: Already Used"));

        const auto user = IdentityBackendFixture::run(client->fetchCurrentUser(refreshed->access_token));
        QVERIFY(user);
        QCOMPARE(user->email, QString("ada@example.org"));
        QCOMPARE(last(*backend).header("authorization"), "Bearer " + refreshed->access_token.toUtf8());

        QVERIFY(IdentityBackendFixture::run(client->signOut(refreshed->access_token)));
        const auto again = IdentityBackendFixture::run(client->signOut(refreshed->access_token));
        // Sign-out reports the refusal as invalidResponse, while the fetch below, with the same
        // token, keeps the 401 in its status.
        QCOMPARE(again.error().kind, SupabaseAuthError::Kind::invalidResponse); // 401 after logout
        const auto gone = IdentityBackendFixture::run(client->fetchCurrentUser(refreshed->access_token));
        QCOMPARE(gone.error().status, 401);
    }

    void restReads()
    {
        auto backend = IdentityBackendFixture::create();
        auto client = backend->client();
        const PKCEPair pkce = PKCEPair::generate().value();
        const auto tokens = IdentityBackendFixture::run(client->exchangeCode(authorize(*backend, *client, pkce), pkce.verifier));
        QVERIFY(tokens);

        const auto row = IdentityBackendFixture::run(client->fetchUserRow(tokens->access_token, backend->userId));
        // Two layers: the outer result says whether the request worked, the inner optional whether
        // a row was found.
        QVERIFY(row && row->has_value());
        QCOMPARE((*row)->display_name, QString("Ada Lovelace"));
        QCOMPARE(last(*backend).target,
                 "/rest/v1/pellum_users?id=eq." + backend->userId.toUtf8() +
                     "&select=id,email,display_name,avatar_url,status,created_at,updated_at");

        const auto memberships = IdentityBackendFixture::run(client->fetchActiveMemberships(tokens->access_token));
        QVERIFY(memberships);
        QCOMPARE(memberships->size(), 1);
        QCOMPARE(memberships->first().organizations->slug, QString("engines"));
        // The query holds no user id; it filters on the active status only and asks for the oldest
        // membership first.
        QCOMPARE(last(*backend).target,
                 QByteArray("/rest/v1/memberships?status=eq.active&select=id,organization_id,user_id,role,source,status,"
                            "joined_at,updated_at,organizations(id,slug,display_name,primary_domain,status,created_at,"
                            "updated_at)&order=joined_at.asc"));

        const auto noRow = IdentityBackendFixture::run(client->fetchUserRow(tokens->access_token, "someone-else"));
        // An unknown id is a success with an empty optional, not an error.
        QVERIFY(noRow && !noRow->has_value());

        // A canned answer for the next request to this path. The body is valid JSON, but an array
        // where the client needs an object, so decoding fails despite the 200 status.
        backend->server.failNext("/auth/v1/user", HttpResponse::json(QJsonArray{1, 2}));
        const auto array = IdentityBackendFixture::run(client->fetchCurrentUser(tokens->access_token));
        QCOMPARE(array.error().description(), QString("Authentication response could not be decoded."));

        // The token lasts 3600 seconds, so 3601 puts the clock one second past its end. This comes
        // last because the token is of no use afterwards.
        backend->now = backend->now.addSecs(3601);
        const auto expired = IdentityBackendFixture::run(client->fetchActiveMemberships(tokens->access_token));
        // The client passes the 401 on without refreshing by itself, and fills in "(no message)"
        // when the answer has none.
        QCOMPARE(expired.error().description(), QString("Authentication server returned HTTP 401 [PGRST301]: (no message)"));
    }

    // Each answer is logged by its status and the names of its top-level keys, never its values
    // or the query; failures add the error's code and message, or the decoding failure.
    void answersAreLoggedByTheirKeys()
    {
        auto backend = IdentityBackendFixture::create();
        auto client = backend->client();
        // Must exist before the first call, since the full list of lines is compared below.
        LogCapture log;

        backend->server.failNext("/auth/v1/token",
                                 HttpResponse::json(QJsonObject{{"error", "invalid_grant"},
                                                                {"error_description", "Refresh Token Not Found"}},
                                                    400));
        const auto refused = IdentityBackendFixture::run(client->refreshSession("r-1"));
        QCOMPARE(refused.error().description(),
                 QString("Authentication server returned HTTP 400 [invalid_grant]: Refresh Token Not Found"));

        backend->server.failNext("/auth/v1/user", HttpResponse::text("<html>Bad gateway</html>", 502, "text/html"));
        const auto gateway = IdentityBackendFixture::run(client->fetchCurrentUser("a-1"));
        // The status decides the kind: an unreadable body on a 502 is still an httpError, only
        // without code and message.
        QCOMPARE(gateway.error().kind, SupabaseAuthError::Kind::httpError);
        QCOMPARE(gateway.error().status, 502);
        QVERIFY(!gateway.error().code && !gateway.error().message);

        backend->server.failNext("/auth/v1/user", HttpResponse::json(QJsonArray{1, 2}));
        const auto array = IdentityBackendFixture::run(client->fetchCurrentUser("a-1"));
        QCOMPARE(array.error().kind, SupabaseAuthError::Kind::decodingFailure);

        // A token answer without its refresh token does not decode; its keys come sorted.
        backend->server.failNext("/auth/v1/token", HttpResponse::json(QJsonObject{{"user", QJsonObject{{"id", "u-1"}}},
                                                                                  {"token_type", "bearer"},
                                                                                  {"expires_in", 60},
                                                                                  {"access_token", "SECRET-ACCESS"}}));
        const auto partial = IdentityBackendFixture::run(client->exchangeCode("c-1", "v-1"));
        QCOMPARE(partial.error().description(), QString("Authentication response could not be decoded."));

        // Four calls give two lines each: the answer, then its failure. Exact equality also proves
        // that neither the SECRET-ACCESS value nor the grant_type query reaches the log.
        QCOMPARE(log.lines(),
                 (QStringList{
                     "info: supabase POST /auth/v1/token status=400 response_keys=[error,error_description]",
                     "critical: supabase HTTP 400 code=invalid_grant msg=Refresh Token Not Found",
                     "info: supabase GET /auth/v1/user status=502 response_keys=[<not-json>]",
                     "critical: supabase HTTP 502 code=? msg=?",
                     "info: supabase GET /auth/v1/user status=200 response_keys=[<array>]",
                     QString("critical: supabase decoding failed for /auth/v1/user \u2014 response_keys=[<array>]"),
                     "info: supabase POST /auth/v1/token status=200 response_keys=[access_token,expires_in,token_type,"
                     "user]",
                     QString("critical: supabase decoding failed for /auth/v1/token \u2014 "
                             "response_keys=[access_token,expires_in,token_type,user]"),
                 }));

        // Sign-out reads no body and logs nothing; a refused one is an unexpected response.
        backend->server.failNext("/auth/v1/logout", HttpResponse::json(QJsonObject{{"msg", "nope"}}, 401));
        const auto signOut = IdentityBackendFixture::run(client->signOut("a-1"));
        QCOMPARE(signOut.error().description(), QString("Unexpected response from authentication server."));
        // Still the eight lines from the four calls above.
        QCOMPARE(log.lines().size(), 8);
    }

    // A non-HTTP answer is an unexpected response; only the calls that read a body log it.
    void nonHTTPAnswers()
    {
        auto backend = IdentityBackendFixture::create();
        // Declared before the client, which holds a pointer to it, so it is destroyed after the
        // client.
        NonHTTPNetwork network;
        SupabaseAuthClient client(backend->configuration(), &network);
        LogCapture log;
        const auto user = IdentityBackendFixture::run(client.fetchCurrentUser("a-1"));
        QCOMPARE(user.error().kind, SupabaseAuthError::Kind::invalidResponse);
        const auto signOut = IdentityBackendFixture::run(client.signOut("a-1"));
        QCOMPARE(signOut.error().kind, SupabaseAuthError::Kind::invalidResponse);
        // Two calls but one line: the fetch logs, the sign-out stays silent.
        QCOMPARE(log.lines(), QStringList{QString("critical: supabase GET /auth/v1/user \u2014 invalid response object")});
    }

    void transportFailures()
    {
        auto backend = IdentityBackendFixture::create();
        // A client that does not trust the test CA.
        SupabaseAuthClient untrusting(backend->configuration(), &backend->network);
        // The TLS handshake fails before any HTTP answer exists, so the error is a transport one
        // and has no status to report.
        const auto tls = IdentityBackendFixture::run(untrusting.fetchCurrentUser("x"));
        QCOMPARE(tls.error().kind, SupabaseAuthError::Kind::transport);
        QCOMPARE(tls.error().typeName(), QString("NetworkError"));

        // This client comes from the fixture and accepts its certificate, so the next failure can
        // only come from the closed server.
        auto client = backend->client();
        backend->server.http().close();
        const auto refused = IdentityBackendFixture::run(client->refreshSession("r"));
        QCOMPARE(refused.error().kind, SupabaseAuthError::Kind::transport);
        // The text comes from the network layer and may vary by platform, so it only has to be
        // non-empty.
        QVERIFY(!refused.error().description().isEmpty());
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included below,
// after the full definition.
OBRE_TEST(SupabaseAuthClientTest)
#include "SupabaseAuthClientTest.moc"
