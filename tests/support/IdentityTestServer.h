#pragma once

#include "TestHttpServer.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace obre::test {

// An identity backend on 127.0.0.1 speaking the wire format of a Supabase project: the
// authorize redirect (straight back to the callback with a code; no provider page), the PKCE
// and refresh-token grants with single-use rotating refresh tokens and expiring access
// tokens, the current user, logout, and PostgREST reads of "pellum_users" and "memberships"
// ("eq." filters, "select" with an embedded "organizations(...)", "order"). Row access is
// the signed-in user's own rows, unless a test lets other users' rows through.
class IdentityTestServer : public QObject {
    Q_OBJECT
public:
    struct User {
        QString id;
        QString email;
        std::optional<QString> displayName;
        QString status = QStringLiteral("active");
        bool hasProfileRow = true;
        std::optional<QString> avatarURL;
    };
    struct Organization {
        QString id;
        QString slug;
        QString displayName;
        std::optional<QString> primaryDomain;
        QString status = QStringLiteral("active");
    };
    struct Membership {
        QString id;
        QString organizationId;
        QString userId;
        QString role = QStringLiteral("member");
        QString source = QStringLiteral("invite");
        QString status = QStringLiteral("active");
        QDateTime joinedAt;
        bool embedOrganization = true; // false: the embed comes back null
    };

    explicit IdentityTestServer(QObject *parent = nullptr);

    bool listen(quint16 port = 0);
    bool listenTls(const QSslConfiguration &configuration, quint16 port = 0);
    QUrl baseUrl() const { return m_http.baseUrl(); }
    TestHttpServer &http() { return m_http; }

    // The project's public key; every request must carry it as "apikey".
    QString anonKey = QStringLiteral("test-anon-key");
    // When set, tokens are signed with it (access tokens as HS256 JWTs, as the backend's
    // are), so a server started again with the same key takes the tokens of an earlier run.
    QByteArray signingKey;
    qint64 accessTokenLifetime = 3600;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

    QList<User> users;
    QList<Organization> organizations;
    QList<Membership> memberships;
    // The user the next authorize signs in (the first user when empty).
    QString signInUserId;
    // When set, authorize redirects back with this "error" (and description) instead of a code.
    std::optional<QString> authorizeError;
    std::optional<QString> authorizeErrorDescription;
    // Access rules gone wrong: memberships of every user come back to anyone.
    bool leakOtherUsersMemberships = false;

    // The organisation's shared tables ("ssh_hosts", "k8s_clusters", "tunnels"), rows as
    // stored. A user reads their own rows and the "org_admin_visible" rows of their
    // organisations; upserts ("on_conflict=id", "Prefer: resolution=merge-duplicates") and
    // deletes ("id=eq.") touch the user's own rows only.
    QMap<QString, QList<QJsonObject>> sharedTables;
    // Stores a row, filling created_at and updated_at when it has none.
    void addSharedRow(const QString &table, QJsonObject row);

    // The next request to this path ("/auth/v1/user") is answered with this instead.
    void failNext(const QString &path, const HttpResponse &response);
    // Every access token issued so far is expired from now on.
    void expireAccessTokens();
    // Every session of a user is revoked (refresh tokens and access tokens stop working).
    void revokeSessions(const QString &userId);

    // Counters for tests: answered requests by path, refresh grants accepted, logouts.
    int count(const QString &path) const { return m_counts.value(path); }
    int refreshes() const { return m_refreshes; }
    int logouts() const { return m_logouts; }
    // Logout requests received, refused ones included.
    int logoutRequests() const { return m_logoutRequests; }
    // The last authorize request's query items, as received.
    QUrlQuery lastAuthorizeQuery() const { return m_lastAuthorize; }
    // Whether a token is one this server would still accept.
    bool isAccessTokenValid(const QString &token) const;

    // Fills one local user with one organisation and an owner membership; ids are made up
    // unless given.
    struct LocalUserIds {
        QString user;
        QString organization;
        QString membership;
    };
    LocalUserIds addLocalUser(const QString &email, const QString &displayName, LocalUserIds ids = {});

private:
    struct Code {
        QString userId;
        QString challenge;
        QString method;
        bool used = false;
    };
    struct Session {
        QString userId;
        QString accessToken;
        QDateTime accessExpiresAt;
        QString refreshToken;
        bool revoked = false;
    };

    void install();
    std::optional<HttpResponse> injected(const HttpRequest &request);
    std::optional<HttpResponse> checkApiKey(const HttpRequest &request) const;
    // The session of a request's bearer token, or the 401 to answer.
    std::variant<const Session *, HttpResponse> authenticate(const HttpRequest &request, bool rest);
    // Signed tokens of an earlier run: the session they stand for, taken into this run.
    Session *adoptSigned(const QString &token, bool refresh);
    QString sign(const QJsonObject &claims, const char *prefix) const;
    std::optional<QJsonObject> verify(const QString &token, const char *prefix) const;

    HttpResponse authorize(const HttpRequest &request);
    HttpResponse upsertShared(const HttpRequest &request);
    HttpResponse deleteShared(const HttpRequest &request);
    bool readsSharedRow(const QString &uid, const QJsonObject &row) const;
    HttpResponse token(const HttpRequest &request);
    HttpResponse user(const HttpRequest &request);
    HttpResponse logout(const HttpRequest &request);
    HttpResponse table(const HttpRequest &request);

    QJsonObject authUserJson(const User &user) const;
    HttpResponse issueSession(const QString &userId);
    const User *findUser(const QString &id) const;
    const Organization *findOrganization(const QString &id) const;

    TestHttpServer m_http;
    QHash<QString, Code> m_codes;
    QList<Session> m_sessions;
    QHash<QString, QList<HttpResponse>> m_injected;
    QHash<QString, int> m_counts;
    int m_refreshes = 0;
    int m_logouts = 0;
    int m_logoutRequests = 0;
    QUrlQuery m_lastAuthorize;
    QHash<QString, QDateTime> m_revokedBefore; // by user: signed tokens issued earlier are void
};

// What a browser does with the authorize address in sign-in tests: follows the redirect and
// hands on the callback address it was sent to.
void followAuthorizeRedirect(QNetworkAccessManager &network, const QUrl &address,
                             std::function<void(const QUrl &callback)> deliver);

} // namespace obre::test
