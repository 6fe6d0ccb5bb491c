/*
 * Plays a sign-in service and a table service for tests, in the forms of GoTrue and PostgREST,
 * with its state held in memory. A routed request is counted, may be given a queued answer, has
 * its API key checked and then reaches its handler. Sign-in runs from authorize(), which stores a
 * code, to token(), which trades the code for a session; the user, logout and table handlers then
 * find that session through authenticate(). Refresh, expiry and logout change the entries of one
 * session list. With a signing key set, tokens carry their own claims, and a server that has not
 * listed a token can still adopt it.
 */
#include "IdentityTestServer.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>

namespace obre::test {

namespace {

// 32 random bytes become 43 base64url characters after the prefix, as the single "=" of padding is
// left out. That alphabet holds no dot, so verify() finds one part in such a token instead of
// three and refuses it.
QString randomToken(const char *prefix)
{
    // The size has to stay a multiple of four, because the buffer is filled as quint32 words: 32
    // bytes are eight words.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + bytes.size()));
    return QString::fromLatin1(prefix)
        + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The backend's own timestamp form: microseconds and a "+00:00" zone.
QString pgTimestamp(const QDateTime &when)
{
    // QDateTime gives milliseconds only, so three fixed digits make up the six: a fraction of .250
    // is written .250123. The change to UTC must come first, since the zone is added as plain
    // text.
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("123+00:00");
}

// An absent text still leaves its key in the row, as null. project() and the filters in table()
// look for the key, so leaving it out would turn an empty column into an unknown one.
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The status goes into the body as well as the response, so the two agree.
HttpResponse goTrueError(int status, const QString &errorCode, const QString &message)
{
    // GoTrue's form: a numeric "code", "error_code" and "msg".
    return HttpResponse::json(QJsonObject{{"code", status}, {"error_code", errorCode}, {"msg", message}}, status);
}

// The token endpoint refuses a grant in the OAuth form, with other keys than goTrueError() and a
// fixed status of 400.
HttpResponse grantError(const QString &description)
{
    return HttpResponse::json(QJsonObject{{"error", "invalid_grant"}, {"error_description", description}}, 400);
}

// UUID texts compare without regard to case, as the backend's uuid columns do.
bool sameId(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The tables that may be written through upsertShared(). table() reads these too, and answers with
// an empty list while they have no rows.
const QStringList &sharedTableNames()
{
    static const QStringList names{"ssh_hosts", "k8s_clusters", "tunnels"};
    return names;
}

// Here "code" is a text, an SQLSTATE such as 42P01 or a PGRST code, and is independent of the HTTP
// status.
HttpResponse postgrestError(int status, const QString &code, const QString &message)
{
    return HttpResponse::json(
        QJsonObject{{"code", code}, {"details", QJsonValue::Null}, {"hint", QJsonValue::Null}, {"message", message}},
        status);
}

// Splits a PostgREST select list at top-level commas: "a,b,organizations(x,y)".
QStringList splitSelect(const QString &select)
{
    QStringList parts;
    int depth = 0;
    QString current;
    for (QChar c : select) {
        if (c == '(')
            ++depth;
        if (c == ')')
            --depth;
        // Only a comma outside parentheses ends a part: "id,organizations(id,slug)" gives "id" and
        // "organizations(id,slug)".
        if (c == ',' && depth == 0) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last part has no comma after it, so it is added here. An empty list gives no parts.
    if (!current.isEmpty())
        parts << current;
    return parts;
}

// Cuts a row down to the select list, calling itself for the columns inside parentheses. No value
// means that the list names a column the row lacks, which table() answers with 400.
std::optional<QJsonObject> project(const QJsonObject &row, const QString &select)
{
    // This holds for the inner list as well, so "organizations(*)" embeds the whole object.
    if (select.isEmpty() || select == "*")
        return row;
    QJsonObject out;
    for (const QString &part : splitSelect(select)) {
        const int open = part.indexOf('(');
        if (open < 0) {
            if (!row.contains(part))
                return std::nullopt;
            out.insert(part, row.value(part));
            continue;
        }
        const QString name = part.left(open);
        if (!row.contains(name))
            return std::nullopt;
        const QJsonValue embedded = row.value(name);
        // A null embedded object stays null, and the column names inside the parentheses are not
        // checked for that row.
        if (embedded.isNull()) {
            out.insert(name, QJsonValue::Null);
            continue;
        }
        // Takes the text between the parentheses. For "organizations(x,y)" open is 13 and the size
        // 18, so mid(14, 3) gives "x,y". The part is expected to end with its closing parenthesis.
        const auto inner = project(embedded.toObject(), part.mid(open + 1, part.size() - open - 2));
        if (!inner)
            return std::nullopt;
        out.insert(name, *inner);
    }
    return out;
}

} // namespace

IdentityTestServer::IdentityTestServer(QObject *parent)
    : QObject(parent)
{
    // The routes are in place before either listen call can let a request in.
    install();
}

bool IdentityTestServer::listen(quint16 port)
{
    return m_http.listen(port);
}

bool IdentityTestServer::listenTls(const QSslConfiguration &configuration, quint16 port)
{
    return m_http.listenTls(configuration, port);
}

void IdentityTestServer::install()
{
    // Turns a member function into a route handler with the common steps in front, so a new route
    // needs wrap() to be counted, to take queued answers and to check the key.
    auto wrap = [this](HttpResponse (IdentityTestServer::*handler)(const HttpRequest &)) {
        return [this, handler](const HttpRequest &request) {
            // Counted before anything can answer, so requests met by a queued answer or refused
            // for their key are included.
            m_counts[request.path] += 1;
            // A queued answer goes out even when the request has no valid key, and the handler
            // does not run, so the request leaves codes, sessions and rows as they were.
            if (auto answer = injected(request))
                return *answer;
            if (auto refused = checkApiKey(request))
                return *refused;
            return (this->*handler)(request);
        };
    };
    m_http.route("GET", "/auth/v1/authorize", wrap(&IdentityTestServer::authorize));
    m_http.route("POST", "/auth/v1/token", wrap(&IdentityTestServer::token));
    m_http.route("GET", "/auth/v1/user", wrap(&IdentityTestServer::user));
    m_http.route("POST", "/auth/v1/logout", wrap(&IdentityTestServer::logout));
    m_http.route("GET", "/rest/v1/{table}", wrap(&IdentityTestServer::table));
    m_http.route("POST", "/rest/v1/{table}", wrap(&IdentityTestServer::upsertShared));
    m_http.route("DELETE", "/rest/v1/{table}", wrap(&IdentityTestServer::deleteShared));
}

// Answers queue up per exact path and are used once each, in order: after two calls the next two
// requests to the path get them and the third reaches its handler.
void IdentityTestServer::failNext(const QString &path, const HttpResponse &response)
{
    m_injected[path].append(response);
}

std::optional<HttpResponse> IdentityTestServer::injected(const HttpRequest &request)
{
    auto it = m_injected.find(request.path);
    // A used-up queue stays in the hash as an empty list, so finding the path is not enough.
    if (it == m_injected.end() || it->isEmpty())
        return std::nullopt;
    return it->takeFirst();
}

std::optional<HttpResponse> IdentityTestServer::checkApiKey(const HttpRequest &request) const
{
    if (request.path == "/auth/v1/authorize")
        return std::nullopt; // a browser opens it, with no headers of ours
    // A missing key and a wrong one both give 401, but with different messages.
    const QByteArray key = request.header("apikey");
    if (key.isEmpty())
        return HttpResponse::json(QJsonObject{{"message", "No API key found in request"}}, 401);
    if (key != anonKey.toUtf8())
        return HttpResponse::json(QJsonObject{{"message", "Invalid API key"}}, 401);
    return std::nullopt;
}

// Puts the end of each listed session one second in the past without revoking it, so its refresh
// token still works. A signed token keeps its later "exp" claim, but authenticate() looks in the
// list first and goes by the time set here.
void IdentityTestServer::expireAccessTokens()
{
    for (Session &session : m_sessions)
        session.accessExpiresAt = clock().addSecs(-1);
}

// Ends the user's listed sessions and notes the time. The note is for signed tokens that are not
// in the list: adoptSigned() refuses those issued up to that moment.
void IdentityTestServer::revokeSessions(const QString &userId)
{
    for (Session &session : m_sessions)
        if (session.userId == userId)
            session.revoked = true;
    m_revokedBefore[userId] = clock();
}

namespace {
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
} // namespace

// "<prefix>" + header.payload.signature, the payload being the claims.
QString IdentityTestServer::sign(const QJsonObject &claims, const char *prefix) const
{
    const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray payload = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    // The signature covers the two encoded parts and the dot between them, but not the prefix.
    // verify() must hash exactly the same bytes.
    const QByteArray signature =
        QMessageAuthenticationCode::hash(header + '.' + payload, signingKey, QCryptographicHash::Sha256);
    return QString::fromLatin1(prefix) + QString::fromLatin1(header + '.' + payload + '.' + base64Url(signature));
}

// Gives the claims of a token whose prefix, form and signature are right. It does not look at
// times or users; that is left to adoptSigned() and authenticate().
std::optional<QJsonObject> IdentityTestServer::verify(const QString &token, const char *prefix) const
{
    if (signingKey.isEmpty() || !token.startsWith(QLatin1String(prefix)))
        return std::nullopt;
    // The prefix has to go before the split, as "rt." brings a dot of its own. A refresh token
    // checked with the empty prefix therefore has four parts and is refused as an access token.
    const QList<QByteArray> parts = token.mid(int(qstrlen(prefix))).toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const QByteArray expected =
        base64Url(QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], signingKey, QCryptographicHash::Sha256));
    if (expected != parts[2])
        return std::nullopt;
    // Without the abort option the decoder would skip characters outside the alphabet instead of
    // failing.
    const auto payload = QByteArray::fromBase64Encoding(
        parts[1], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return std::nullopt;
    const QJsonDocument claims = QJsonDocument::fromJson(*payload);
    if (!claims.isObject())
        return std::nullopt;
    return claims.object();
}

// Makes a session out of a signed token that is not in the list, such as one signed by another
// server object with the same key. Returns null when the token does not verify, its user is
// unknown or it was revoked. The pointer leads into m_sessions and holds only until that list next
// changes size.
IdentityTestServer::Session *IdentityTestServer::adoptSigned(const QString &token, bool refresh)
{
    const auto claims = verify(token, refresh ? "rt." : "");
    if (!claims)
        return nullptr;
    const QString userId = claims->value("sub").toString();
    const QDateTime issued = QDateTime::fromSecsSinceEpoch(qint64(claims->value("iat").toDouble()), Qt::UTC);
    // "iat" counts whole seconds. With a revocation at 10:00:05.400, a token issued at
    // 10:00:05.900 carries 10:00:05 and is refused too.
    if (!findUser(userId) || (m_revokedBefore.contains(userId) && issued <= m_revokedBefore.value(userId)))
        return nullptr;
    // One token tells nothing of its partner, so the other one stays empty here. This is why
    // lookups must turn away an empty token before they compare.
    Session session{userId, {}, {}, {}, false};
    if (refresh) {
        session.refreshToken = token;
    } else {
        session.accessToken = token;
        session.accessExpiresAt = QDateTime::fromSecsSinceEpoch(qint64(claims->value("exp").toDouble()), Qt::UTC);
    }
    m_sessions.append(session);
    return &m_sessions.last();
}

// Asks the list only: a signed token that has not been adopted yet counts as not valid. A token is
// no longer valid at the very second it expires.
bool IdentityTestServer::isAccessTokenValid(const QString &token) const
{
    for (const Session &session : m_sessions)
        if (session.accessToken == token)
            return !session.revoked && session.accessExpiresAt > clock();
    return false;
}

// The pointer leads into users, so it must not be kept across a change to that list. Ids are
// compared exactly, with regard to case, unlike in sameId().
const IdentityTestServer::User *IdentityTestServer::findUser(const QString &id) const
{
    for (const User &user : users)
        if (user.id == id)
            return &user;
    return nullptr;
}

const IdentityTestServer::Organization *IdentityTestServer::findOrganization(const QString &id) const
{
    for (const Organization &organization : organizations)
        if (organization.id == id)
            return &organization;
    return nullptr;
}

IdentityTestServer::LocalUserIds IdentityTestServer::addLocalUser(const QString &email, const QString &displayName,
                                                                  LocalUserIds ids)
{
    // Only ids left empty are made up. Giving the same ids to a second server lets it know the
    // same user, without which adoptSigned() refuses that user's tokens.
    for (QString *id : {&ids.user, &ids.organization, &ids.membership})
        if (id->isEmpty())
            *id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    users.append({ids.user, email, displayName, QStringLiteral("active"), true, std::nullopt});
    organizations.append({ids.organization, QStringLiteral("local"), QStringLiteral("Local Organization"), std::nullopt,
                          QStringLiteral("active")});
    memberships.append({ids.membership, ids.organization, ids.user, QStringLiteral("owner"), QStringLiteral("invite"),
                        QStringLiteral("active"), clock(), true});
    return ids;
}

// Gives either the live session of the request or the finished refusal, which the caller returns
// as it is. The session pointer leads into m_sessions, so callers use it before anything is
// appended there.
std::variant<const IdentityTestServer::Session *, HttpResponse>
IdentityTestServer::authenticate(const HttpRequest &request, bool rest)
{
    const QByteArray authorization = request.header("authorization");
    // "Bearer " is seven characters long. With another scheme or no header the token stays empty,
    // which ends in a refusal.
    const QString token = authorization.startsWith("Bearer ") ? QString::fromUtf8(authorization.mid(7)) : QString();
    const auto known = std::find_if(m_sessions.cbegin(), m_sessions.cend(), [&](const Session &session) {
        // A session adopted from a refresh token has an empty access token, which a request
        // without a token would otherwise match.
        return !token.isEmpty() && session.accessToken == token;
    });
    // Adopting is tried only for tokens not in the list, so a session revoked or expired there
    // cannot come back through its claims.
    const Session *session = known != m_sessions.cend() ? &*known : adoptSigned(token, false);
    if (session && !session->revoked && session->accessExpiresAt > clock())
        return session;
    // Unknown, revoked and expired tokens get the same answer; just its form depends on the
    // service asked.
    if (rest)
        return postgrestError(401, "PGRST301", "JWT expired");
    return goTrueError(401, "bad_jwt",
                       "invalid JWT: unable to parse or verify signature, token has invalid claims: token is expired");
}

HttpResponse IdentityTestServer::authorize(const HttpRequest &request)
{
    // Stored before the checks, so the query of a refused request can be looked at as well.
    m_lastAuthorize = request.query;
    const QString provider = request.query.queryItemValue("provider", QUrl::FullyDecoded);
    const QString challenge = request.query.queryItemValue("code_challenge", QUrl::FullyDecoded);
    const QString method = request.query.queryItemValue("code_challenge_method", QUrl::FullyDecoded);
    const QString redirect = request.query.queryItemValue("redirect_to", QUrl::FullyDecoded);
    if (provider != "google" && provider != "azure")
        return goTrueError(400, "validation_failed", "Unsupported provider: provider is not enabled");
    if (challenge.isEmpty() || method.compare("s256", Qt::CaseInsensitive) != 0)
        return goTrueError(400, "validation_failed", "PKCE flow requires code_challenge and code_challenge_method");
    QUrl target(redirect);
    QUrlQuery back;
    // A set error travels back in the redirect, as a refusal at the provider would, and no code is
    // stored.
    if (authorizeError) {
        back.addQueryItem("error", *authorizeError);
        // Spaces are written as "+", as in form encoding: "Access denied" is sent as
        // "Access+denied".
        if (authorizeErrorDescription)
            back.addQueryItem("error_description", QString(*authorizeErrorDescription).replace(' ', '+'));
    } else {
        // With no user chosen, the first one signs in. If there are no users, a code is still
        // given out, and issueSession() refuses it later.
        const QString userId = signInUserId.isEmpty() && !users.isEmpty() ? users.first().id : signInUserId;
        const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The challenge is kept with the code so that token() can hold the verifier against it.
        m_codes.insert(code, {userId, challenge, method, false});
        back.addQueryItem("code", code);
    }
    // Takes the place of any query the redirect address already had.
    target.setQuery(back);
    return HttpResponse::text({}, 302).withHeader("Location", target.toEncoded());
}

// A missing name is sent as an empty text, not as null, and the provider data is the same
// whichever provider authorize() was asked for.
QJsonObject IdentityTestServer::authUserJson(const User &user) const
{
    return QJsonObject{
        {"id", user.id},
        {"aud", "authenticated"},
        {"role", "authenticated"},
        {"email", user.email},
        {"phone", ""},
        {"app_metadata", QJsonObject{{"provider", "google"}, {"providers", QJsonArray{"google"}}}},
        {"user_metadata", QJsonObject{{"full_name", user.displayName.value_or(QString())}, {"email_verified", true}}},
        {"created_at", pgTimestamp(clock())}};
}

// Adds a new session for the user and answers with its tokens. Both the code grant and the refresh
// grant end here.
HttpResponse IdentityTestServer::issueSession(const QString &userId)
{
    const User *user = findUser(userId);
    if (!user)
        return grantError("User not found");
    // These random tokens stay only when there is no signing key; otherwise both are replaced
    // below by signed ones.
    Session session{userId, randomToken("at-"), clock().addSecs(accessTokenLifetime), randomToken("rt-"), false};
    if (!signingKey.isEmpty()) {
        const QString sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const qint64 issued = clock().toSecsSinceEpoch();
        session.accessToken = sign({{"sub", userId},
                                    {"sid", sessionId},
                                    {"aud", "authenticated"},
                                    {"role", "authenticated"},
                                    {"iat", issued},
                                    {"exp", session.accessExpiresAt.toSecsSinceEpoch()}},
                                   "");
        // It carries no "exp", so a refresh token ends by being used or revoked, not by time.
        session.refreshToken =
            sign({{"sub", userId}, {"sid", sessionId}, {"iat", issued}, {"n", randomToken("")}}, "rt.");
    }
    // userId may refer to a session inside this list, as on a refresh. Appending can move the
    // sessions, so userId must not be read after this line.
    m_sessions.append(session);
    return HttpResponse::json(QJsonObject{{"access_token", session.accessToken},
                                          {"token_type", "bearer"},
                                          {"expires_in", accessTokenLifetime},
                                          {"expires_at", session.accessExpiresAt.toSecsSinceEpoch()},
                                          {"refresh_token", session.refreshToken},
                                          {"user", authUserJson(*user)}});
}

HttpResponse IdentityTestServer::token(const HttpRequest &request)
{
    const QString grant = request.query.queryItemValue("grant_type", QUrl::FullyDecoded);
    const QJsonObject body = request.json().object();
    if (grant == "pkce") {
        const QString code = body.value("auth_code").toString();
        const QString verifier = body.value("code_verifier").toString();
        auto it = m_codes.find(code);
        // An unknown code and a used one get the same answer.
        if (code.isEmpty() || verifier.isEmpty() || it == m_codes.end() || it->used)
            return grantError("invalid flow state, no valid flow state found");
        // The S256 rule of PKCE: the challenge is the base64url form of the verifier's SHA-256
        // hash, without padding.
        const QString challenge =
            QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        // The code is spent before the comparison, so a wrong verifier uses it up too and a second
        // try with the right one fails.
        it->used = true;
        if (challenge != it->challenge)
            return grantError("code challenge does not match previously saved code verifier");
        return issueSession(it->userId);
    }
    if (grant == "refresh_token") {
        const QString refresh = body.value("refresh_token").toString();
        // An unlisted refresh token may be a signed one. If it is adopted, it joins the list and
        // the loop below finds it; if not, the loop ends in "Not Found".
        if (!refresh.isEmpty() && std::none_of(m_sessions.cbegin(), m_sessions.cend(), [&](const Session &session) {
                return session.refreshToken == refresh;
            }))
            adoptSigned(refresh, true);
        for (Session &session : m_sessions) {
            if (refresh.isEmpty() || session.refreshToken != refresh)
                continue;
            // Spent sessions stay in the list, which lets a second use be told from a token that
            // was never known.
            if (session.revoked)
                return grantError("Invalid Refresh Token: Already Used");
            // Rotation: the old refresh token is spent with its session.
            session.revoked = true;
            ++m_refreshes;
            // issueSession() appends to the list this loop walks, so the loop must end here and
            // session must not be used again.
            return issueSession(session.userId);
        }
        return grantError("Invalid Refresh Token: Refresh Token Not Found");
    }
    return goTrueError(400, "validation_failed", "unsupported_grant_type");
}

HttpResponse IdentityTestServer::user(const HttpRequest &request)
{
    const auto session = authenticate(request, false);
    if (auto *refused = std::get_if<HttpResponse>(&session))
        return *refused;
    // A listed session does not prove that its user is still in users, so that case has an answer
    // of its own.
    const User *found = findUser(std::get<const Session *>(session)->userId);
    if (!found)
        return goTrueError(404, "user_not_found", "User from sub claim in JWT does not exist");
    return HttpResponse::json(authUserJson(*found));
}

HttpResponse IdentityTestServer::logout(const HttpRequest &request)
{
    // Counts each logout that reaches the handler, while m_logouts counts only those with a live
    // session.
    ++m_logoutRequests;
    const auto session = authenticate(request, false);
    if (auto *refused = std::get_if<HttpResponse>(&session))
        return *refused;
    // Ends the user's other sessions too, not just the one that asked.
    revokeSessions(std::get<const Session *>(session)->userId);
    ++m_logouts;
    return HttpResponse::text({}, 204, {});
}

// Collects the rows the user may see, then filters, sorts and cuts them to the selected columns,
// in that order.
HttpResponse IdentityTestServer::table(const HttpRequest &request)
{
    const auto authenticated = authenticate(request, true);
    if (auto *refused = std::get_if<HttpResponse>(&authenticated))
        return *refused;
    const QString uid = std::get<const Session *>(authenticated)->userId;
    const QString name = request.pathParameters.value("table");

    QList<QJsonObject> rows;
    if (name == "pellum_users") {
        for (const User &user : users)
            if (user.hasProfileRow && user.id == uid)
                rows.append(QJsonObject{{"id", user.id},
                                        {"email", user.email},
                                        {"display_name", optionalText(user.displayName)},
                                        {"avatar_url", optionalText(user.avatarURL)},
                                        {"status", user.status},
                                        {"created_at", pgTimestamp(clock().addDays(-30))},
                                        {"updated_at", pgTimestamp(clock().addDays(-1))}});
    } else if (name == "memberships") {
        for (const Membership &membership : memberships) {
            // The switch lets other users' memberships through, so a test can see how a client
            // deals with rows that are not its own.
            if (membership.userId != uid && !leakOtherUsersMemberships)
                continue;
            QJsonValue organization = QJsonValue::Null;
            if (const Organization *org = findOrganization(membership.organizationId);
                org && membership.embedOrganization)
                organization = QJsonObject{{"id", org->id},
                                           {"slug", org->slug},
                                           {"display_name", org->displayName},
                                           {"primary_domain", optionalText(org->primaryDomain)},
                                           {"status", org->status},
                                           {"created_at", pgTimestamp(clock().addDays(-90))},
                                           {"updated_at", pgTimestamp(clock().addDays(-2))}};
            rows.append(QJsonObject{{"id", membership.id},
                                    {"organization_id", membership.organizationId},
                                    {"user_id", membership.userId},
                                    {"role", membership.role},
                                    {"source", membership.source},
                                    {"status", membership.status},
                                    {"joined_at", pgTimestamp(membership.joinedAt)},
                                    {"updated_at", pgTimestamp(membership.joinedAt)},
                                    {"organizations", organization}});
        }
    } else if (sharedTables.contains(name) || sharedTableNames().contains(name)) {
        // A table added to sharedTables under another name can be read here too, though
        // upsertShared() does not write to it.
        for (const QJsonObject &row : sharedTables.value(name))
            if (readsSharedRow(uid, row))
                rows.append(row);
    } else {
        return postgrestError(404, "42P01", QStringLiteral("relation \"public.%1\" does not exist").arg(name));
    }

    QString select = QStringLiteral("*");
    QString order;
    // Filters take effect as they are met, while select and order wait until after the loop. Their
    // place in the query does not matter, and a filter or order may use a column that select
    // leaves out.
    for (const auto &[key, value] : request.query.queryItems(QUrl::FullyDecoded)) {
        if (key == "select") {
            select = value;
            continue;
        }
        if (key == "order") {
            order = value;
            continue;
        }
        if (!value.startsWith("eq."))
            return postgrestError(400, "PGRST100", QStringLiteral("failed to parse filter (%1)").arg(value));
        // Columns are checked against the first row still left, so with no rows an unknown column
        // gives an empty list and no error.
        if (!rows.isEmpty() && !rows.first().contains(key))
            return postgrestError(400, "42703", QStringLiteral("column %1.%2 does not exist").arg(name, key));
        const QString wanted = value.mid(3);
        // Values are compared as texts; a null, a number or a boolean reads as an empty text here.
        rows.removeIf([&](const QJsonObject &row) { return row.value(key).toString() != wanted; });
    }
    if (!order.isEmpty()) {
        const QStringList parts = order.split('.');
        // "created_at.desc" sorts downwards, while "created_at" alone has no second part and sorts
        // upwards.
        const bool descending = parts.value(1) == "desc";
        // Timestamps from pgTimestamp() have a fixed width and one zone, so comparing them as
        // texts puts them in time order. Rows with equal values keep the order they were stored
        // in.
        std::stable_sort(rows.begin(), rows.end(), [&](const QJsonObject &a, const QJsonObject &b) {
            const QString left = a.value(parts.first()).toString();
            const QString right = b.value(parts.first()).toString();
            return descending ? right < left : left < right;
        });
    }
    QJsonArray answer;
    for (const QJsonObject &row : rows) {
        // One row without a selected column fails the whole request.
        const auto projected = project(row, select);
        if (!projected)
            return postgrestError(400, "42703", QStringLiteral("column of %1 in select does not exist").arg(name));
        answer.append(*projected);
    }
    return HttpResponse::json(answer);
}

// The owner sees the row whatever its sharing value. Others need the shared value and an active
// membership in the row's organization; the role in that membership is not looked at.
bool IdentityTestServer::readsSharedRow(const QString &uid, const QJsonObject &row) const
{
    if (sameId(row.value("owner_user_id").toString(), uid))
        return true;
    if (row.value("sharing").toString() != "org_admin_visible")
        return false;
    for (const Membership &membership : memberships)
        if (sameId(membership.userId, uid) && membership.status == "active"
            && sameId(membership.organizationId, row.value("organization_id").toString()))
            return true;
    return false;
}

// Puts a row in directly, without the owner checks of upsertShared(), so a test can store rows of
// other users.
void IdentityTestServer::addSharedRow(const QString &table, QJsonObject row)
{
    if (!row.contains("created_at"))
        row.insert("created_at", pgTimestamp(clock()));
    // Has to follow the step above: a row given no times, or only a creation time, then looks
    // unchanged since it was made.
    if (!row.contains("updated_at"))
        row.insert("updated_at", row.value("created_at"));
    sharedTables[table].append(row);
}

HttpResponse IdentityTestServer::upsertShared(const HttpRequest &request)
{
    const auto authenticated = authenticate(request, true);
    if (auto *refused = std::get_if<HttpResponse>(&authenticated))
        return *refused;
    const QString uid = std::get<const Session *>(authenticated)->userId;
    const QString name = request.pathParameters.value("table");
    if (!sharedTableNames().contains(name))
        return postgrestError(404, "42P01", QStringLiteral("relation \"public.%1\" does not exist").arg(name));
    // Both parts of an upsert request are required. Without them the answer is a conflict, even
    // when no row has this id.
    if (request.query.queryItemValue("on_conflict") != "id"
        || !request.header("Prefer").contains("resolution=merge-duplicates"))
        return postgrestError(409, "23505", "duplicate key value violates unique constraint");
    // A body that is not a single JSON object, such as an array of rows, reads as empty and is
    // refused.
    const QJsonObject sent = request.json().object();
    if (sent.isEmpty())
        return postgrestError(400, "PGRST102", "Empty or invalid json");
    // Row-level security: a user writes rows they own, and only in their own organisation.
    if (!sameId(sent.value("owner_user_id").toString(), uid))
        return postgrestError(403, "42501", "new row violates row-level security policy");
    QList<QJsonObject> &rows = sharedTables[name];
    QJsonObject stored;
    auto existing = std::find_if(rows.begin(), rows.end(), [&](const QJsonObject &row) {
        return sameId(row.value("id").toString(), sent.value("id").toString());
    });
    if (existing != rows.end()) {
        // Naming oneself as owner in the sent row is not enough, as the id may belong to another
        // user's row.
        if (!sameId(existing->value("owner_user_id").toString(), uid))
            return postgrestError(403, "42501", "new row violates row-level security policy");
        // Merges column by column: a stored row with name and port, sent only a new port, keeps
        // its name.
        for (auto it = sent.begin(); it != sent.end(); ++it)
            existing->insert(it.key(), it.value());
        // Set after the merge, so an "updated_at" sent by the client does not last.
        existing->insert("updated_at", pgTimestamp(clock()));
        stored = *existing;
    } else {
        stored = sent;
        // New ids are stored in lower case, the way PostgreSQL writes a uuid, so the answer may
        // differ in case from what was sent.
        stored.insert("id", sent.value("id").toString().toLower());
        stored.insert("created_at", pgTimestamp(clock()));
        stored.insert("updated_at", pgTimestamp(clock()));
        rows.append(stored);
    }
    // An update gets 201 as well as an insert, and the stored row comes back inside an array.
    return HttpResponse::json(QJsonArray{stored}, 201);
}

HttpResponse IdentityTestServer::deleteShared(const HttpRequest &request)
{
    const auto authenticated = authenticate(request, true);
    if (auto *refused = std::get_if<HttpResponse>(&authenticated))
        return *refused;
    const QString uid = std::get<const Session *>(authenticated)->userId;
    const QString name = request.pathParameters.value("table");
    const QString filter = request.query.queryItemValue("id");
    // Without this check a request with no id would go on as if it had named one.
    if (!filter.startsWith("eq."))
        return postgrestError(400, "PGRST100", "DELETE requires a filter");
    // An unknown id or another user's row is left alone without an error: the answer is 204 either
    // way.
    sharedTables[name].removeIf([&](const QJsonObject &row) {
        return sameId(row.value("id").toString(), filter.mid(3)) && sameId(row.value("owner_user_id").toString(), uid);
    });
    HttpResponse response;
    response.status = 204;
    return response;
}

// Stands in for the browser in the sign-in: asks for the authorize address and hands the redirect
// target to deliver instead of opening it.
void followAuthorizeRedirect(QNetworkAccessManager &network, const QUrl &address,
                             std::function<void(const QUrl &callback)> deliver)
{
    QNetworkRequest request(address);
    // Qt 6 follows redirects by default. It would then request the callback address itself, and
    // the Location header with the code would be lost.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, deliver = std::move(deliver)] {
        // The deletion waits for the event loop, so the reply can still be read on the next line.
        reply->deleteLater();
        // A reply without a Location header, such as a 400 or a failed connection, gives deliver
        // an empty address.
        deliver(QUrl::fromEncoded(reply->rawHeader("Location")));
    });
}

} // namespace obre::test

#include "moc_IdentityTestServer.cpp"
