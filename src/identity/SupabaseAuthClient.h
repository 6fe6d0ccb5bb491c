#pragma once

#include "identity/IdentityVocabulary.h"
#include "identity/PKCEPair.h"
#include "identity/SupabaseRows.h"

#include <QCoroTask>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

#include <expected>
#include <optional>

class QNetworkAccessManager;

namespace obre {

template <class T>
using SupabaseResult = std::expected<T, SupabaseAuthError>;

// The one client of the identity backend's authentication service and REST reads. It keeps
// no session: every call takes the token it needs. It never retries and never refreshes on
// its own. Calls run on the network manager's thread (the UI thread) without blocking it.
class SupabaseAuthClient {
public:
    SupabaseAuthClient(OBREBackendConfiguration configuration, QNetworkAccessManager *network);

    const OBREBackendConfiguration &configuration() const { return m_configuration; }
    // TLS settings for every request (the backend's CA where it is not a public one).
    void setSslConfiguration(const QSslConfiguration &configuration) { m_ssl = configuration; }

    QUrl authorizeURL(const QString &provider, const PKCEPair &pkce, const std::optional<QStringList> &scopes) const;

    QCoro::Task<SupabaseResult<SupabaseTokenResponse>> exchangeCode(QString authCode, QString codeVerifier);
    QCoro::Task<SupabaseResult<SupabaseTokenResponse>> refreshSession(QString refreshToken);
    QCoro::Task<SupabaseResult<SupabaseAuthUser>> fetchCurrentUser(QString accessToken);
    QCoro::Task<SupabaseResult<std::monostate>> signOut(QString accessToken);

    // The profile row of a user, or nothing when the backend has none yet.
    QCoro::Task<SupabaseResult<std::optional<OBREUserRow>>> fetchUserRow(QString accessToken, QString userID);
    // The active memberships the token may see, oldest joined first.
    QCoro::Task<SupabaseResult<QList<MembershipWithOrgRow>>> fetchActiveMemberships(QString accessToken);

    // A backend path appended to the base address as path components.
    using QueryItems = QList<std::pair<QString, QString>>;
    QUrl endpoint(const QString &path, const QueryItems &query = {}) const;

    // One REST call with the project key and the bearer token; the status is the caller's to
    // judge. Fails only when no HTTP answer came back. Writes no log.
    struct RawAnswer {
        int status = 0;
        QByteArray body;
    };
    using ExtraHeaders = QList<std::pair<QByteArray, QByteArray>>;
    QCoro::Task<SupabaseResult<RawAnswer>> send(QByteArray verb, QUrl url, QString accessToken, QByteArray body,
                                                ExtraHeaders extraHeaders);

private:
    struct Answer {
        std::optional<SupabaseAuthError> failure;
        int status = 0;
        QByteArray body;
    };

    // Headers in the order the backend's conventions list them: the body's type and any extra
    // headers, the key, the token, then what is accepted.
    QNetworkRequest request(const QUrl &url, const std::optional<QString> &accessToken, bool jsonBody,
                            const ExtraHeaders &extraHeaders = {}) const;
    QCoro::Task<Answer> perform(QNetworkRequest request, QByteArray verb, QByteArray body);
    // Logs the answer and turns a non-2xx status into an error; on success the body is JSON.
    std::optional<SupabaseAuthError> check(const Answer &answer, const QByteArray &verb, const QUrl &url) const;
    SupabaseAuthError decodingFailed(const Answer &answer, const QUrl &url) const;
    // The POST of both token grants: the grant in the query, no bearer token.
    QNetworkRequest makeTokenRequest(const QString &grantType) const;
    // Sends a token request with the grant's JSON body and decodes the token answer.
    QCoro::Task<SupabaseResult<SupabaseTokenResponse>> token(QString grantType, QJsonObject body);

    OBREBackendConfiguration m_configuration;
    QPointer<QNetworkAccessManager> m_network;
    std::optional<QSslConfiguration> m_ssl;
};

} // namespace obre
