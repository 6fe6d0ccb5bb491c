/*
 * Sends requests to the Supabase auth and REST endpoints and turns the answers into typed results.
 * The usual path is endpoint() for the URL, request() for the headers, perform() for the transfer
 * and check() for logging and the status, with JSON decoding last. Failures keep their stage: no
 * HTTP answer, a status outside 200 to 299, or a body of the wrong shape. Two calls leave that
 * path: send() returns status and body unjudged, and signOut() judges the status itself without
 * logging.
 */
#include "identity/SupabaseAuthClient.h"

#include "identity/IdentityLog.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace obre {

namespace {
constexpr int kTimeoutMs = 60'000;
// PostgREST returns only the columns named in select, so a field the row type requires must be
// listed here or decoding fails.
const QString kUserSelect = QStringLiteral("id,email,display_name,avatar_url,status,created_at,updated_at");
// The organizations(...) part makes PostgREST nest the related organisation in each membership, so
// one request brings both.
const QString kMembershipSelect = QStringLiteral(
    "id,organization_id,user_id,role,source,status,joined_at,updated_at,"
    "organizations(id,slug,display_name,primary_domain,status,created_at,updated_at)");

// Percent-encodes like a query component: a space becomes %20; ":/,.()" stay as they are.
QString encodeQueryPart(const QString &text)
{
    // The characters that structure a query are not in the kept list, so a value cannot split it:
    // "a&b=1" becomes "a%26b%3D1". A plus becomes %2B, which keeps it from being read as a space.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "-._~:/,()@!$'*;"));
}
} // namespace

SupabaseAuthClient::SupabaseAuthClient(OBREBackendConfiguration configuration, QNetworkAccessManager *network)
    : m_configuration(std::move(configuration)), m_network(network)
{
}

QUrl SupabaseAuthClient::endpoint(const QString &path, const QueryItems &query) const
{
    QUrl url = m_configuration.supabaseURL;
    QString base = url.path();
    // Callers pass paths without a leading slash. An empty base path gives "/auth/v1/user", and a
    // base of "/proxy" gives "/proxy/auth/v1/user".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    url.setPath(base + path);
    // Names and values are encoded one by one before they are joined; strict mode then makes Qt
    // take the finished string without corrections of its own.
    QStringList items;
    for (const auto &[name, value] : query)
        items << encodeQueryPart(name) + QLatin1Char('=') + encodeQueryPart(value);
    // A null string removes the query altogether, while an empty one that is not null would leave
    // a bare "?" at the end.
    if (items.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QUrl SupabaseAuthClient::authorizeURL(const QString &provider, const PKCEPair &pkce,
                                      const std::optional<QStringList> &scopes) const
{
    QueryItems query;
    query.append(std::pair<QString, QString>(QStringLiteral("provider"), provider));
    // Only the challenge goes into the URL that the browser opens. The verifier stays behind until
    // exchangeCode().
    query.append(std::pair<QString, QString>(QStringLiteral("code_challenge"), pkce.challenge));
    query.append(std::pair<QString, QString>(QStringLiteral("code_challenge_method"), pkce.method));
    // The URL is encoded here as a URL and again by endpoint() as a value. A "%20" inside it
    // leaves as "%2520", and the server's single decoding restores "%20".
    query.append(std::pair<QString, QString>(QStringLiteral("redirect_to"), m_configuration.oauthRedirectURL.toString(QUrl::FullyEncoded)));
    // OAuth separates scopes by spaces, so "openid" and "email" leave as "openid%20email". A
    // missing or empty list sends no parameter.
    if (scopes && !scopes->isEmpty())
        query.append(std::pair<QString, QString>(QStringLiteral("scopes"), scopes->join(QLatin1Char(' '))));
    return endpoint(QStringLiteral("auth/v1/authorize"), query);
}

QNetworkRequest SupabaseAuthClient::request(const QUrl &url, const std::optional<QString> &accessToken,
                                            bool jsonBody, const ExtraHeaders &extraHeaders) const
{
    QNetworkRequest request(url);
    // Qt aborts when no bytes move for this long, so a slow but steady transfer may take more than
    // the 60 seconds in total.
    request.setTransferTimeout(kTimeoutMs);
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);
    if (jsonBody)
        request.setRawHeader("Content-Type", "application/json");
    // setRawHeader() replaces a header of the same name, so the order decides who wins: an extra
    // header can override Content-Type above, but not apikey, Accept or a bearer token set below.
    for (const auto &[name, value] : extraHeaders)
        request.setRawHeader(name, value);
    request.setRawHeader("apikey", m_configuration.supabaseAnonKey.toUtf8());
    // The token endpoint is called without a bearer token, as the caller has none yet or is
    // renewing it; apikey goes along either way.
    if (accessToken)
        request.setRawHeader("Authorization", "Bearer " + accessToken->toUtf8());
    request.setRawHeader("Accept", "application/json");
    return request;
}

QCoro::Task<SupabaseAuthClient::Answer> SupabaseAuthClient::perform(QNetworkRequest request, QByteArray verb,
                                                                    QByteArray body)
{
    if (!m_network)
        co_return Answer{SupabaseAuthError::network(QStringLiteral("Network access is not available.")), 0, {}};
    // The coroutine resumes from a signal of the reply itself, so the reply must not be deleted on
    // the spot; deleteLater() leaves that to the event loop.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        m_network->sendCustomRequest(request, verb, body), [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status is looked at before the error, because Qt also sets an error for answers such as
    // 404. Those count as answers and keep their status and body; only without a status has the
    // exchange itself failed.
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            co_return Answer{SupabaseAuthError::network(reply->errorString()), 0, {}};
        // Logged by the caller that judges the answer: sign-out reports it without a line.
        co_return Answer{SupabaseAuthError::invalid(), 0, {}};
    }
    co_return Answer{std::nullopt, status.toInt(), reply->readAll()};
}

QCoro::Task<SupabaseResult<SupabaseAuthClient::RawAnswer>>
SupabaseAuthClient::send(QByteArray verb, QUrl url, QString accessToken, QByteArray body, ExtraHeaders extraHeaders)
{
    // A body that is not empty is announced as JSON. The status is not checked, so the caller also
    // gets a 409 or 500 as a RawAnswer and must judge it.
    const Answer answer = co_await perform(request(url, accessToken, !body.isEmpty(), extraHeaders), verb, body);
    if (answer.failure)
        co_return std::unexpected(*answer.failure);
    co_return RawAnswer{answer.status, answer.body};
}

std::optional<SupabaseAuthError> SupabaseAuthClient::check(const Answer &answer, const QByteArray &verb,
                                                            const QUrl &url) const
{
    // Only the path is logged. The query can hold a user's id, as it does in fetchUserRow().
    const QString path = url.path();
    // Failures from perform() carry no status or body to judge, so they are returned as they are;
    // only the invalid-response kind gets a log line here.
    if (answer.failure) {
        if (answer.failure->kind == SupabaseAuthError::Kind::invalidResponse)
            qCCritical(lcSupabaseAuth).noquote()
                << QStringLiteral("supabase %1 %2 — invalid response object").arg(QString::fromLatin1(verb), path);
        return answer.failure;
    }
    qCInfo(lcSupabaseAuth).noquote() << QStringLiteral("supabase %1 %2 status=%3 response_keys=[%4]")
                                            .arg(QString::fromLatin1(verb), path, QString::number(answer.status),
                                                 responseKeySummary(answer.body).join(QLatin1Char(',')));
    // Both ends belong to the range: 204 passes, while 304 and 401 go on to the error body.
    if (answer.status >= 200 && answer.status <= 299)
        return std::nullopt;
    // Code and message may each be missing. The question mark stands in for them in the log only;
    // the returned error keeps them empty.
    const ErrorDetails details = readErrorBody(answer.body);
    qCCritical(lcSupabaseAuth).noquote() << QStringLiteral("supabase HTTP %1 code=%2 msg=%3")
                                                .arg(answer.status)
                                                .arg(details.code.value_or(QStringLiteral("?")),
                                                     details.message.value_or(QStringLiteral("?")));
    return SupabaseAuthError::http(answer.status, details.code, details.message);
}

// Meant for an answer whose status check() has accepted. It logs a summary of the keys, so a
// changed response shape can be recognised without the values.
SupabaseAuthError SupabaseAuthClient::decodingFailed(const Answer &answer, const QUrl &url) const
{
    qCCritical(lcSupabaseAuth).noquote() << QStringLiteral("supabase decoding failed for %1 — response_keys=[%2]")
                                                .arg(url.path(), responseKeySummary(answer.body).join(QLatin1Char(',')));
    return SupabaseAuthError::decoding();
}

// The grant type travels in the query, while the credentials go into the JSON body that token()
// adds.
QNetworkRequest SupabaseAuthClient::makeTokenRequest(const QString &grantType) const
{
    QueryItems query;
    query.append(std::pair<QString, QString>(QStringLiteral("grant_type"), grantType));
    return request(endpoint(QStringLiteral("auth/v1/token"), query), std::nullopt, true);
}

QCoro::Task<SupabaseResult<SupabaseTokenResponse>> SupabaseAuthClient::token(QString grantType, QJsonObject body)
{
    const QNetworkRequest tokenRequest = makeTokenRequest(grantType);
    const QUrl url = tokenRequest.url();
    const Answer answer =
        co_await perform(tokenRequest, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (auto failure = check(answer, "POST", url))
        co_return std::unexpected(*failure);
    const auto response = SupabaseTokenResponse::fromJson(QJsonDocument::fromJson(answer.body).object());
    // object() turns invalid JSON or an array into an empty object, so the shape needs a test of
    // its own.
    if (!response || !QJsonDocument::fromJson(answer.body).isObject())
        co_return std::unexpected(decodingFailed(answer, url));
    co_return *response;
}

QCoro::Task<SupabaseResult<SupabaseTokenResponse>> SupabaseAuthClient::exchangeCode(QString authCode,
                                                                                    QString codeVerifier)
{
    // The server hashes the verifier and compares it with the challenge from authorizeURL(), so
    // both must come from the same PKCEPair.
    QJsonObject body;
    body.insert(QStringLiteral("auth_code"), authCode);
    body.insert(QStringLiteral("code_verifier"), codeVerifier);
    auto awaited = co_await token(QStringLiteral("pkce"), body);
    co_return awaited;
}

QCoro::Task<SupabaseResult<SupabaseTokenResponse>> SupabaseAuthClient::refreshSession(QString refreshToken)
{
    QJsonObject body;
    body.insert(QStringLiteral("refresh_token"), refreshToken);
    // The answer has the same form as the one to a code exchange, so token() decodes both.
    auto awaited = co_await token(QStringLiteral("refresh_token"), body);
    co_return awaited;
}

QCoro::Task<SupabaseResult<SupabaseAuthUser>> SupabaseAuthClient::fetchCurrentUser(QString accessToken)
{
    const QUrl url = endpoint(QStringLiteral("auth/v1/user"));
    const Answer answer = co_await perform(request(url, accessToken, false), "GET", {});
    if (auto failure = check(answer, "GET", url))
        co_return std::unexpected(*failure);
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    // A body that is not an object and an object that does not decode both end as an empty user,
    // and so as one decoding error.
    const auto user = document.isObject() ? SupabaseAuthUser::fromJson(document.object()) : std::nullopt;
    if (!user)
        co_return std::unexpected(decodingFailed(answer, url));
    co_return *user;
}

QCoro::Task<SupabaseResult<std::monostate>> SupabaseAuthClient::signOut(QString accessToken)
{
    const QUrl url = endpoint(QStringLiteral("auth/v1/logout"));
    const Answer answer = co_await perform(request(url, accessToken, false), "POST", {});
    // A transport failure keeps its own text. What remains, such as a 401 or 500, becomes the
    // plain invalid error below, so the caller does not learn the status.
    if (answer.failure && answer.failure->kind == SupabaseAuthError::Kind::transport)
        co_return std::unexpected(*answer.failure);
    if (answer.failure || answer.status < 200 || answer.status > 299)
        co_return std::unexpected(SupabaseAuthError::invalid());
    // g++ 12 never resumes the awaiting coroutine after `co_return std::monostate{}`.
    SupabaseResult<std::monostate> done;
    co_return done;
}

QCoro::Task<SupabaseResult<std::optional<OBREUserRow>>> SupabaseAuthClient::fetchUserRow(QString accessToken,
                                                                                        QString userID)
{
    QueryItems query;
    // PostgREST writes a filter as column=operator.value, so "eq." in front of the id asks for an
    // exact match.
    query.append(std::pair<QString, QString>(QStringLiteral("id"), QStringLiteral("eq.") + userID));
    query.append(std::pair<QString, QString>(QStringLiteral("select"), kUserSelect));
    const QUrl url = endpoint(QStringLiteral("rest/v1/pellum_users"), query);
    const Answer answer = co_await perform(request(url, accessToken, false), "GET", {});
    if (auto failure = check(answer, "GET", url))
        co_return std::unexpected(*failure);
    const auto rows = decodeRows<OBREUserRow>(QJsonDocument::fromJson(answer.body).array());
    // array() gives an empty array for anything that is not one. Without this test an answer of {}
    // would look like a user without a row instead of a decoding error.
    if (!rows || !QJsonDocument::fromJson(answer.body).isArray())
        co_return std::unexpected(decodingFailed(answer, url));
    // No row is a success with an empty optional, so callers must test the result and then its
    // value.
    co_return rows->isEmpty() ? std::optional<OBREUserRow>() : std::optional(rows->first());
}

QCoro::Task<SupabaseResult<QList<MembershipWithOrgRow>>> SupabaseAuthClient::fetchActiveMemberships(QString accessToken)
{
    QueryItems query;
    query.append(std::pair<QString, QString>(QStringLiteral("status"), QStringLiteral("eq.active")));
    query.append(std::pair<QString, QString>(QStringLiteral("select"), kMembershipSelect));
    // Oldest membership first, so the order of the returned list does not depend on how the
    // database stores the rows.
    query.append(std::pair<QString, QString>(QStringLiteral("order"), QStringLiteral("joined_at.asc")));
    const QUrl url = endpoint(QStringLiteral("rest/v1/memberships"), query);
    const Answer answer = co_await perform(request(url, accessToken, false), "GET", {});
    if (auto failure = check(answer, "GET", url))
        co_return std::unexpected(*failure);
    const auto rows = decodeRows<MembershipWithOrgRow>(QJsonDocument::fromJson(answer.body).array());
    // As with the user row, a body that is not an array must not pass for an empty list, which
    // here means a user without active memberships.
    if (!rows || !QJsonDocument::fromJson(answer.body).isArray())
        co_return std::unexpected(decodingFailed(answer, url));
    co_return *rows;
}

} // namespace obre
