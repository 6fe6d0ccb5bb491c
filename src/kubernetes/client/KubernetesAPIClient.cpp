/*
 * Talks to one Kubernetes API server over HTTP and turns what comes back into bodies, open line
 * streams or typed errors. Construction settles anchors, client identity, TLS settings and a
 * possible refusal once, and later calls only read them. A plain request runs through exchange,
 * which gets a token, sends, waits and returns status and body; checkResponse then turns a status
 * outside 200 to 299 into an error. Streams take the same token and request building but leave the
 * body to K8sLineStream. Concurrent requests share one token cache, so a renewal runs once while
 * the others wait for its result.
 */
#include "kubernetes/client/KubernetesAPIClient.h"

#include "core/BackgroundPool.h"
#include "kubernetes/client/ExecCredentialPlugin.h"
#include "kubernetes/client/K8sClientCertificate.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/K8sResponseBody.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QHostAddress>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTimer>

namespace obre {

namespace {

using Level = K8sDebugLog::Level;

// The verification errors of a reply's handshake, kept on the reply until it is answered.
constexpr const char *kSslErrorsProperty = "obreSslErrors";
// Set on a reply that ran out of its whole-transfer time.
constexpr const char *kOutOfTimeProperty = "obreOutOfTime";

void debugLog(const QString &message, Level level = Level::info)
{
    K8sDebugLog::shared().log(message, level);
}

// The "+0000" is fixed text, not a computed offset, so the date has to be converted to UTC before
// it is formatted.
QString logDate(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Encodes everything but letters, digits and "-._~", so the caller can join names and values with
// "=" and "&" without a value breaking the query apart.
QString encodeQueryPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Whether a UTF-8 prefix of the body can be shown; "<binary>" otherwise. Stateless: a cut
// inside a character is an error, not a character left for more bytes.
QString utf8Prefix(const QByteArray &body, qsizetype bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body.left(bytes));
    // A null string is the sign for bytes that cannot be read; callers test isNull and put in
    // their own placeholder.
    return utf8.hasError() ? QString() : text;
}

} // namespace

KubernetesAPIClient::KubernetesAPIClient(KubernetesConnectionParams params, KubernetesClientServices services,
                                         QObject *parent)
    : QObject(parent)
    , m_params(std::move(params))
    , m_services(std::move(services))
    , m_network(new QNetworkAccessManager(this))
    , m_streamNetworks(new K8sStreamNetworks(this))
{
    setUp(std::nullopt);
}

// Takes a client identity prepared beforehand, so that setUp only moves it in. The other
// constructor has setUp resolve the certificate and key on the spot.
KubernetesAPIClient::KubernetesAPIClient(KubernetesConnectionParams params, KubernetesClientServices services,
                                         PreparedClientIdentity identity, QObject *parent)
    : QObject(parent)
    , m_params(std::move(params))
    , m_services(std::move(services))
    , m_network(new QNetworkAccessManager(this))
    , m_streamNetworks(new K8sStreamNetworks(this))
{
    setUp(std::move(identity));
}

KubernetesAPIClient::~KubernetesAPIClient() = default;

// Ends in one of three states: m_refusal is set and nothing may be sent, m_ssl is filled for an
// https server, or neither for plain http that is allowed. It cannot fail the constructor, so the
// senders have to look at m_refusal themselves.
void KubernetesAPIClient::setUp(std::optional<PreparedClientIdentity> prepared)
{
    const KubernetesAuth &auth = m_params.auth;
    // The static token goes in without an expiry, so cacheIsFresh does not count it as cached.
    // With a secret reference set as well, the store is therefore still asked.
    if (const auto *bearer = std::get_if<KubernetesAuth::BearerToken>(&auth.value))
        m_bearerToken = bearer->token;

    // Every certificate of the kubeconfig's CA data is an anchor: a bundle may hold the old
    // and the new CA while a cluster rotates them.
    QList<QSslCertificate> anchors;
    if (m_params.caCertData) {
        const QList<QByteArray> blocks = extractDERCertificates(*m_params.caCertData);
        // What the handshake lines tell of: every block of a bundle, or the one certificate of
        // bare base64; none when nothing converts, so the system roots alone are named.
        if (!blocks.isEmpty()) {
            m_tlsContext.caCertData = *m_params.caCertData;
            m_tlsContext.caBlocks = int(blocks.size());
        }
        // A block that Qt cannot parse is left out of the anchors but stays in caBlocks: three
        // blocks with one unreadable give caBlocks 3 and two anchors.
        for (const QByteArray &block : blocks) {
            const QSslCertificate certificate(block, QSsl::Der);
            if (!certificate.isNull())
                anchors << certificate;
        }
        // Reached when the data holds neither PEM blocks nor DER, which leaves bare base64. The
        // decoded bytes, not the original text, then become the context's CA data.
        if (blocks.isEmpty()) {
            if (const auto der = derData(*m_params.caCertData)) {
                m_tlsContext.caCertData = *der;
                m_tlsContext.caBlocks = 1;
                const QSslCertificate certificate(*der, QSsl::Der);
                if (!certificate.isNull())
                    anchors << certificate;
            }
        }
        // Empty here means that both ways of reading the data failed. Set-up goes on without
        // anchors.
        if (m_tlsContext.caCertData.isEmpty())
            k8sTrace(QStringLiteral("[K8sClient] WARNING: could not convert CA cert to DER"));
    }

    std::optional<K8sClientIdentity> identity;
    const auto *clientCert = std::get_if<KubernetesAuth::ClientCert>(&auth.value);
    // A prepared identity counts only for client certificate auth and is ignored for the other
    // kinds. When it is used, the resolver does not run.
    if (clientCert && prepared) {
        prepared->tellLog();
        identity = std::move(prepared->identity);
    } else if (clientCert) {
        identity = ClientIdentityResolver(m_params.recordId, m_services.identityTools)
                       .resolve(clientCert->certData, clientCert->keyData);
    }

    const QUrl &server = m_params.serverURL;
    const QString host = server.host().isEmpty() ? QStringLiteral("?") : server.host();
    // An address without a port is recorded as 443. The number serves the traces and failure
    // records; requests take their port from the server address itself.
    const int port = server.port(443);
    m_tlsContext.clusterName = host;
    m_tlsContext.host = host;
    m_tlsContext.port = port;
    m_tlsContext.anchors = anchors;
    m_tlsContext.skipTLSVerify = m_params.skipTLSVerify;

    const QString kind = auth.kindName();
    const QString line = QStringLiteral("━━ SETUP ━━  server:%1:%2  auth:%3  hasCA:%4  identity:%5  skipTLS:%6")
                             .arg(host, QString::number(port), kind,
                                  anchors.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"),
                                  identity ? QStringLiteral("true") : QStringLiteral("false"),
                                  m_params.skipTLSVerify ? QStringLiteral("true") : QStringLiteral("false"));
    k8sTrace(QStringLiteral("[K8sClient] ") + line);
    // Decides only the level of the line: "basic" and "none" without an identity are logged as
    // errors, yet set-up goes on for them.
    const bool healthy = identity || kind == QStringLiteral("bearerToken") || kind == QStringLiteral("exec");
    debugLog(line, healthy ? Level::info : Level::error);

    // Without its certificate the client could not log in, so set-up stops before any TLS settings
    // are made. The refusal stored here is what every later request returns.
    if (clientCert && !identity) {
        debugLog(QStringLiteral("[K8sIdentity] FATAL: auth=clientCert but SecIdentity creation failed — URLSession NOT "
                                "created. Connection will not be attempted. See [K8sIdentity] log entries above for "
                                "the exact failure (key format, openssl exit codes, SecPKCS12Import status)."),
                 Level::error);
        m_refusal = KubernetesError::noConnection();
        return;
    }

    // Credentials in clear text may only travel to this machine.
    const bool sendsCredentials = kind != QStringLiteral("none") || usesSecretStore();
    if (server.scheme() == QStringLiteral("http") && sendsCredentials && !isLoopbackHost(server.host())) {
        const QString text = QStringLiteral("refusing to send credentials over plain http to %1 — use an https "
                                            "server address")
                                 .arg(host);
        debugLog(QStringLiteral("[K8sClient] ") + text, Level::error);
        m_refusal = KubernetesError::tlsError(text);
        return;
    }

    if (server.scheme() == QStringLiteral("https"))
        m_ssl = k8sSslConfiguration(anchors, identity, m_params.skipTLSVerify);
}

QDateTime KubernetesAPIClient::now() const
{
    // Storing an expiry and testing it both read this clock, so a replaced one moves both
    // together.
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc();
}

QUrl KubernetesAPIClient::url(const QString &path, const K8sQuery &query) const
{
    QUrl address = m_params.serverURL;
    // Decoded mode takes the path literally, so callers pass it unencoded; a "%" in it is sent as
    // "%25".
    address.setPath(path, QUrl::DecodedMode);
    QStringList items;
    // Order and repeated names are kept. A labelSelector of "app=web" becomes
    // labelSelector=app%3Dweb.
    for (const auto &[name, value] : query)
        items << encodeQueryPart(name) + QLatin1Char('=') + encodeQueryPart(value);
    // Without query items of its own the request keeps the server address's query.
    if (!items.isEmpty())
        address.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    address.setFragment(QString());
    if (!address.isValid()) {
        // The path goes under the server's own path as one more component.
        QUrl fallback = m_params.serverURL;
        const QString base = fallback.path(QUrl::FullyDecoded);
        const bool joined = base.endsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('/'));
        fallback.setPath(base + (joined ? QString() : QStringLiteral("/")) + path, QUrl::DecodedMode);
        if (!items.isEmpty())
            fallback.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
        return fallback;
    }
    return address;
}

// Differs from url only when the query is empty: the server address's own query is then removed
// instead of kept.
QUrl KubernetesAPIClient::streamURL(const QString &path, const K8sQuery &query) const
{
    QUrl address = url(path, query);
    if (query.isEmpty())
        address.setQuery(QString());
    return address;
}

std::optional<QUrl> KubernetesAPIClient::webSocketURL(const QString &path, const K8sQuery &query) const
{
    QUrl address = streamURL(path, query);
    // Changed after the address is built, so path and query follow the same rules as for a stream.
    // Any scheme but https gives ws.
    address.setScheme(m_params.serverURL.scheme() == QStringLiteral("https") ? QStringLiteral("wss")
                                                                             : QStringLiteral("ws"));
    if (!address.isValid())
        return std::nullopt;
    return address;
}

// For log lines only. A secret reference does not show here: the text names the auth kind even
// when the token comes from the store.
QString KubernetesAPIClient::authKindDescription() const
{
    const auto &value = m_params.auth.value;
    if (std::holds_alternative<KubernetesAuth::BearerToken>(value))
        return QStringLiteral("bearerToken(static)");
    if (std::holds_alternative<KubernetesAuth::ClientCert>(value))
        return QStringLiteral("clientCert(TLS-delegate)");
    if (std::holds_alternative<KubernetesAuth::Basic>(value))
        return QStringLiteral("basic");
    if (const auto *exec = std::get_if<KubernetesAuth::Exec>(&value))
        return QStringLiteral("exec(") + exec->command + QStringLiteral(")→freshToken()");
    return QStringLiteral("none");
}

// A reference made only of spaces and tabs counts as not set. The stripped copy serves this test
// alone; fetchToken passes the reference on as it was written.
bool KubernetesAPIClient::usesSecretStore() const
{
    if (!m_params.secretRef)
        return false;
    QString reference = *m_params.secretRef;
    reference.remove(QLatin1Char(' '));
    reference.remove(QLatin1Char('\t'));
    return !reference.isEmpty();
}

// Needs a token, an expiry and more than refreshMarginSeconds left. A token exactly at the margin
// is already stale, so a request does not set out with one about to run out.
bool KubernetesAPIClient::cacheIsFresh() const
{
    return m_bearerToken && m_tokenExpiry && *m_tokenExpiry > now().addSecs(refreshMarginSeconds);
}

// Token and expiry change together, since cacheIsFresh needs both. The caller sets
// m_expiryFromPlugin itself after this.
void KubernetesAPIClient::storeToken(const QString &token, const QDateTime &expiry)
{
    m_bearerToken = token;
    m_tokenExpiry = expiry;
}

// Two requests may both send token T1 and both get a 401. The first drops T1 and fetches T2; when
// the second arrives here, the cached T2 differs from the T1 it sent and is left alone.
void KubernetesAPIClient::dropCachedToken(const std::optional<QString> &sent)
{
    // A token renewed meanwhile by another request stays.
    if (m_bearerToken == sent) {
        m_bearerToken.reset();
        m_tokenExpiry.reset();
    }
}

// Gives the token for one request: a static or empty one at once, a cached one while it is fresh,
// else one that is fetched. The second member of K8sToken tells exchange whether a 401 is worth a
// renewal.
QCoro::Task<K8sResult<K8sToken>> KubernetesAPIClient::freshToken()
{
    const auto *exec = std::get_if<KubernetesAuth::Exec>(&m_params.auth.value);
    // Nothing here can be renewed, so the flag is false and a 401 is final. Basic and client
    // certificate auth get an empty token; makeRequest adds the Basic header itself.
    if (!usesSecretStore() && !exec) {
        if (const auto *bearer = std::get_if<KubernetesAuth::BearerToken>(&m_params.auth.value))
            co_return K8sToken{bearer->token, false};
        co_return K8sToken{};
    }
    if (cacheIsFresh()) {
        if (exec && !usesSecretStore())
            debugLog(QStringLiteral("[ExecAuth] cache HIT cmd='%1' expiresAt=%2 remainingSec=%3")
                         .arg(exec->command, logDate(*m_tokenExpiry), QString::number(now().secsTo(*m_tokenExpiry))));
        co_return K8sToken{m_bearerToken, true};
    }
    // Requests that find the cache empty while a plug-in or secret read runs wait for it.
    if (m_pendingToken) {
        QFuture<K8sResult<K8sToken>> future = m_pendingToken->future();
        // A failed fetch reaches the waiting requests as the same error; none of them starts a try
        // of its own.
        co_await future;
        co_return future.result();
    }
    auto promise = std::make_shared<QPromise<K8sResult<K8sToken>>>();
    promise->start();
    // No co_await lies between the test of m_pendingToken and this line, so two callers on one
    // thread cannot both start a fetch.
    m_pendingToken = promise;
    K8sResult<K8sToken> result = co_await fetchToken();
    // Cleared before the promise finishes, so a call made by a resumed waiter looks at the cache
    // or starts a new fetch and is not handed this old result. The local pointer keeps the promise
    // alive until then.
    if (m_pendingToken == promise)
        m_pendingToken.reset();
    promise->addResult(result);
    promise->finish();
    co_return result;
}

// The secret store comes before the plug-in: with both set, the plug-in does not run. The caller
// must have made sure that at least one of them is there.
QCoro::Task<K8sResult<K8sToken>> KubernetesAPIClient::fetchToken()
{
    if (usesSecretStore()) {
        if (!m_services.secrets)
            co_return std::unexpected(KubernetesError::tokenSource(QStringLiteral("Vault is not configured")));
        // The store is told which server the secret is for; an address without a host is named by
        // its whole text.
        const QString host =
            m_params.serverURL.host().isEmpty() ? m_params.serverURL.toString() : m_params.serverURL.host();
        const std::expected<QString, QString> secret =
            co_await m_services.secrets->resolveSecret(*m_params.secretRef, host, m_params.recordId);
        if (!secret)
            co_return std::unexpected(KubernetesError::tokenSource(secret.error()));
        if (secret->isEmpty())
            co_return std::unexpected(KubernetesError::tokenSource(QStringLiteral("the Vault secret is empty")));
        // The store's answer carries no expiry, so the default lifetime from now stands in for
        // one.
        storeToken(*secret, now().addSecs(defaultTokenLifetimeSeconds));
        m_expiryFromPlugin = false;
        co_return K8sToken{*secret, true};
    }
    // std::get throws on any other auth kind. freshToken has already returned when there is
    // neither a secret reference nor an exec entry, so exec is what the variant holds here.
    auto awaited = co_await runPlugin(std::get<KubernetesAuth::Exec>(m_params.auth.value));
    co_return awaited;
}

// Takes exec by value, so the coroutine's own frame holds it across the waits for confirmation,
// shell lookup and plug-in.
QCoro::Task<K8sResult<K8sToken>> KubernetesAPIClient::runPlugin(KubernetesAuth::Exec exec)
{
    // A token inside the refresh margin also counts as a miss, so the time in this line may still
    // lie a little ahead.
    if (m_bearerToken && m_tokenExpiry)
        debugLog(
            QStringLiteral("[ExecAuth] cache MISS — expired at %1%2 cmd='%3'")
                .arg(logDate(*m_tokenExpiry),
                     m_expiryFromPlugin ? QStringLiteral(" (plugin expiry)") : QStringLiteral(" (hardcoded 3600s)"),
                     exec.command),
            Level::warn);
    else
        debugLog(QStringLiteral("[ExecAuth] cache MISS — no cached token  cmd='%1'").arg(exec.command));

    // Asked once per client: after a yes the flag stays set. A no leaves it unset, so the next
    // request that needs a token asks again. Without a callback the answer is no and the plug-in
    // is not run.
    if (!m_execConfirmed) {
        const bool confirmed =
            m_services.confirmExecPlugin ? co_await m_services.confirmExecPlugin(exec.command, exec.args) : false;
        if (!confirmed) {
            debugLog(QStringLiteral("[ExecAuth] exec plugin '%1' not confirmed — not run").arg(exec.command),
                     Level::error);
            co_return std::unexpected(KubernetesError::authFailed(
                QStringLiteral("the exec plugin '%1' has not been confirmed to run").arg(exec.command)));
        }
        m_execConfirmed = true;
    }

    debugLog(QStringLiteral("[ExecAuth] invoking exec plugin '%1' (%2 argument(s), not logged)")
                 .arg(exec.command, QString::number(exec.args.size())));
    ExecPluginEnvironment environment;
    environment.home = QDir::homePath();
    environment.timeout = m_services.execTimeout;
    environment.failed = m_services.execPluginFailed;
    if (m_services.loginShellPath) {
        // The first lookup starts the user's shell: off the UI thread.
        QFuture<std::optional<QString>> lookup = QtConcurrent::run(backgroundPool(), m_services.loginShellPath);
        co_await lookup;
        environment.loginShellPath = lookup.result();
    }
    const K8sResult<ExecAuthResult> result = co_await runExecAuth(exec, environment);
    if (!result)
        co_return std::unexpected(result.error());

    // The plug-in's own expiry when it gives one; an hour when it does not.
    QDateTime expiry;
    if (result->expirationTimestamp)
        expiry = QDateTime::fromString(*result->expirationTimestamp, Qt::ISODateWithMs);
    // A missing or unreadable timestamp leaves expiry invalid and the default lifetime applies. A
    // readable one in the past is kept as it is: this request still uses the token, but the next
    // one finds the cache stale and runs the plug-in again.
    const bool ownExpiry = expiry.isValid();
    if (!ownExpiry)
        expiry = now().addSecs(defaultTokenLifetimeSeconds);
    storeToken(result->token, expiry.toUTC());
    m_expiryFromPlugin = ownExpiry;
    debugLog(QStringLiteral("[ExecAuth] token stored; cache-expiry=%1; plugin-expirationTimestamp=%2")
                 .arg(ownExpiry ? logDate(expiry) + QStringLiteral(" (plugin)") : QStringLiteral("hardcoded-3600s"),
                      result->expirationTimestamp.value_or(QStringLiteral("<none>"))));
    co_return K8sToken{result->token, true};
}

QByteArray KubernetesAPIClient::userAgent()
{
    // Named as Go names the platform, as kubectl writes it ("kubectl/v1.30.1 (linux/amd64)"), so
    // a cluster's audit log tells this program's requests apart from a browser's.
    static const QByteArray text = [] {
        // Only the names in which Qt and Go differ are mapped: x86_64 becomes amd64 and i386
        // becomes 386, while arm64 is the same in both.
        QString arch = QSysInfo::buildCpuArchitecture();
        if (arch == QStringLiteral("x86_64"))
            arch = QStringLiteral("amd64");
        else if (arch == QStringLiteral("i386"))
            arch = QStringLiteral("386");
        return QStringLiteral("OBRE/%1 (%2/%3)")
            .arg(QStringLiteral(OBRE_VERSION), QSysInfo::kernelType(), arch)
            .toUtf8();
    }();
    return text;
}

QNetworkRequest KubernetesAPIClient::makeRequest(const QUrl &url, const QByteArray &accept, const K8sToken &token,
                                                 int timeoutMs) const
{
    QNetworkRequest request(url);
    // This limit is on silence, not on the whole transfer: Qt starts it again whenever bytes move.
    // exchange adds a timer of its own for the total.
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Redirects are not followed, so the Authorization header does not travel on to another host.
    // A 301 comes back as a plain status, which checkResponse turns into an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (url.scheme() == QStringLiteral("https"))
        request.setSslConfiguration(m_ssl);
    request.setRawHeader("Accept", accept);
    request.setRawHeader("User-Agent", userAgent());
    // A token wins over basic auth, which matters when a secret reference is set beside a user
    // name and password.
    if (token.token) {
        request.setRawHeader("Authorization", "Bearer " + token.token->toUtf8());
    } else if (const auto *basic = std::get_if<KubernetesAuth::Basic>(&m_params.auth.value)) {
        // User "a" with password "b" makes "a:b", sent as "Basic YTpi".
        const QByteArray pair = (basic->username + QLatin1Char(':') + basic->password).toUtf8();
        request.setRawHeader("Authorization", "Basic " + pair.toBase64());
    }
    return request;
}

QNetworkRequest KubernetesAPIClient::webSocketRequest(const QUrl &url, const K8sToken &token) const
{
    // Zero switches the transfer timeout off, since a WebSocket may rightly stay silent for long.
    QNetworkRequest request = makeRequest(url, "*/*", token, 0);
    // makeRequest sets the TLS settings for https only. Without this line a wss connection would
    // miss the cluster's CA certificates, the client identity and the skip setting.
    if (url.scheme() == QStringLiteral("wss"))
        request.setSslConfiguration(m_ssl);
    return request;
}

// Has to run before control returns to the event loop after sending, or the handshake signals
// could pass unseen.
void KubernetesAPIClient::watchReply(QNetworkReply *reply)
{
    // Without peer verification Qt still reports what it found (a name mismatch above all);
    // the kubeconfig asked to accept any certificate, so none of it may fail the transfer later.
    const bool skipVerify = m_params.skipTLSVerify;
    // Without a skip the errors are only recorded, not ignored, so Qt goes on to fail the
    // transfer. transferError later finds them on the reply and can name the failed checks.
    connect(reply, &QNetworkReply::sslErrors, reply, [reply, skipVerify](const QList<QSslError> &errors) {
        if (skipVerify)
            reply->ignoreSslErrors(errors);
        else
            reply->setProperty(kSslErrorsProperty, QVariant::fromValue(errors));
    });
    // The client is the context object because the slot reads m_tlsContext: once the client is
    // destroyed, Qt drops the connection.
    connect(reply, &QNetworkReply::encrypted, this,
            [this, reply] { traceTrustedHandshake(m_tlsContext, reply->sslConfiguration().peerCertificateChain()); });
}

// Looks for the most telling cause first: recorded certificate errors, then another handshake
// failure, then the two time limits, then Qt's own text. It also keeps the network error code and
// the TLS record as the client's latest.
KubernetesError KubernetesAPIClient::transferError(QNetworkReply *reply)
{
    m_lastNetworkError = int(reply->error());
    const auto errors = reply->property(kSslErrorsProperty).value<QList<QSslError>>();
    if (!errors.isEmpty()) {
        // When the reply holds no chain, one is gathered from the certificates that the errors
        // name. One certificate can have several errors, so duplicates are skipped. The order is
        // that of the errors, not surely leaf first.
        QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
        if (chain.isEmpty())
            for (const QSslError &error : errors)
                if (!error.certificate().isNull() && !chain.contains(error.certificate()))
                    chain << error.certificate();
        const K8sTLSFailureDetail detail = traceRefusedHandshake(m_tlsContext, chain, errors);
        m_lastTlsFailure = detail;
        return KubernetesError::tlsError(describeTrustFailure(detail, errors));
    }
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return KubernetesError::tlsError(reply->errorString());
    // Must come before the test for a cancelled reply: the whole-transfer timer ends the reply
    // through abort, which sets that same error code, and only the mark tells the two limits
    // apart.
    if (reply->property(kOutOfTimeProperty).toBool())
        return KubernetesError::transport(QStringLiteral("The request did not finish within %1 s")
                                              .arg(m_services.resourceTimeout.count() / 1000.0));
    // Nothing here aborts a request: a cancelled one ran out of its transfer time.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return KubernetesError::transport(QStringLiteral("The request timed out after %1 s without an answer")
                                              .arg(reply->request().transferTimeout() / 1000));
    return KubernetesError::transport(reply->errorString());
}

// Carries one request from token to joined body and repeats it at most once. Any HTTP status
// counts as an answer here, 404 and 500 included; an error means no token, a refusal, a failed
// transfer or a body that could not be joined. Callers therefore run checkResponse on the result.
QCoro::Task<K8sResult<KubernetesAPIClient::Answer>>
KubernetesAPIClient::exchange(QByteArray method, QString path, K8sQuery query, QByteArray body, QByteArray contentType,
                              QByteArray accept, QString requestLine, std::optional<int> timeoutMs,
                              K8sRedaction redact, QByteArray userAgent, std::optional<K8sToken> firstToken,
                              bool logsAnswer)
{
    for (int attempt = 0;; ++attempt) {
        // A token handed in serves the first try only. The repeat after a 401 has to ask
        // freshToken, or it would send the rejected token again.
        K8sResult<K8sToken> token = K8sToken{};
        if (attempt == 0 && firstToken)
            token = *firstToken;
        else
            token = co_await freshToken();
        if (!token)
            co_return std::unexpected(token.error());
        const QUrl address = url(path, query);
        QNetworkRequest request = makeRequest(address, accept, *token, timeoutMs.value_or(m_params.requestTimeoutMs));
        if (!userAgent.isEmpty())
            request.setRawHeader("User-Agent", userAgent);
        // The three writing methods name a content type even with an empty body; another method,
        // such as DELETE, does so only when it has one.
        if (!body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH")
            request.setRawHeader("Content-Type", contentType);
        debugLog(requestLine.isEmpty() ? QStringLiteral("→ %1 %2").arg(QString::fromLatin1(method), address.toString())
                                       : requestLine);
        // Comes after the token and the request line, so a token failure is told before a refusal
        // and the log still shows what was asked for.
        if (m_refusal)
            co_return std::unexpected(*m_refusal);

        // Asking for gzip ourselves keeps Qt from inflating on this thread; the body is taken in
        // the pieces it arrives in and put together (and inflated) on a worker thread.
        request.setRawHeader("Accept-Encoding", "gzip");
        // The coroutine is resumed by the reply's own finished signal. Deleting the reply directly
        // there could destroy it while it is still emitting, so the deleter leaves that to the
        // event loop.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            m_network->sendCustomRequest(request, method, body), [](QNetworkReply *r) { r->deleteLater(); });
        watchReply(reply.get());
        // Shared, because the readyRead slot keeps its hold until the reply is really destroyed,
        // which is later than the reset below.
        auto pieces = std::make_shared<K8sResponseBody>();
        QNetworkReply *raw = reply.get();
        connect(raw, &QNetworkReply::readyRead, raw, [raw, pieces] { pieces->append(raw->readAll()); });
        // Bounds the whole transfer. A server that sends a few bytes now and then keeps restarting
        // the silence limit and would not be stopped by it. The timer belongs to one try, so a
        // repeat gets the full time again.
        QTimer outOfTime;
        outOfTime.setSingleShot(true);
        connect(&outOfTime, &QTimer::timeout, raw, [raw] {
            // Marked before abort, since abort finishes the reply and transferError then reads the
            // mark.
            raw->setProperty(kOutOfTimeProperty, true);
            raw->abort();
        });
        outOfTime.start(m_services.resourceTimeout);
        co_await reply.get();
        outOfTime.stop();
        // Qt also sets reply->error() for statuses such as 404, so an error alone does not mean
        // that there is no answer. What counts is whether a status came and whether the reply was
        // cancelled.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An answer cut off after its head (out of time, or silent too long) is no answer.
        if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError)
            co_return std::unexpected(transferError(reply.get()));
        // Takes what is left in the reply after the last readyRead.
        pieces->append(reply->readAll());
        // Read before the reply is given up below. Qt leaves the body compressed because the
        // request set Accept-Encoding by hand, so this flag is what tells join to inflate it.
        pieces->gzip = reply->rawHeader("Content-Encoding").trimmed().compare("gzip", Qt::CaseInsensitive) == 0;
        reply.reset();
        K8sResponseBody::Joined joined;
        if (pieces->isWorthAThread()) {
            // The pieces move into the task, so pieces is empty in this function from here on.
            QFuture<K8sResponseBody::Joined> joining =
                QtConcurrent::run(backgroundPool(), [pieces = std::move(pieces)] { return pieces->join(); });
            co_await joining;
            joined = joining.takeResult();
        } else {
            joined = pieces->join();
        }
        if (joined.error)
            co_return std::unexpected(KubernetesError::decodingFailed(path + QStringLiteral(": ") + *joined.error));
        Answer answer{status.toInt(), std::move(joined.data)};
        if (logsAnswer)
            logResponse(answer.status, answer.body, path, redact);
        // For a renewable token, a first 401 drops it and goes round again, which makes freshToken
        // fetch a new one. A second 401 drops that one too, and the 401 goes to the caller. With a
        // static token the first 401 is already the answer.
        if (answer.status == 401 && token->renewable) {
            dropCachedToken(token->token);
            if (attempt == 0) {
                debugLog(QStringLiteral("[ExecAuth] HTTP 401 — cached token dropped; trying once more with a new one"),
                         Level::warn);
                continue;
            }
        }
        co_return answer;
    }
}

// Tells the size of every answer but the text only of a failed one, so the content of successful
// answers stays out of this log.
void KubernetesAPIClient::logResponse(int status, const QByteArray &body, const QString &path,
                                      const K8sRedaction &redact) const
{
    const bool ok = status >= 200 && status <= 299;
    // The path goes in last: a "%1" inside it would be taken for a placeholder by a later arg
    // call. "%2B" is the size followed by the letter B, as in "512B".
    debugLog(QStringLiteral("← HTTP %1  %2B  %3").arg(status).arg(body.size()).arg(path),
             ok ? Level::info : Level::error);
    if (!ok) {
        // Masked whole before it is cut, so that no value is cut in two.
        QString prefix = utf8Prefix(body, redact ? body.size() : 800);
        if (redact && !prefix.isNull())
            prefix = redact(prefix).left(800);
        debugLog(QStringLiteral("   body: ") + (prefix.isNull() ? QStringLiteral("<binary>") : prefix), Level::error);
    }
}

// Nothing returned means that the status was accepted. Every other status is logged once and
// becomes an error that carries the path.
std::optional<KubernetesError> KubernetesAPIClient::checkResponse(int status, const QByteArray &body,
                                                                  const QString &path, const K8sRedaction &redact) const
{
    if (status >= 200 && status <= 299)
        return std::nullopt;
    // The whole body goes into the texts, without a length limit.
    const std::optional<QString> text = errorBodyText(body, redact);
    // The errors for 404 and 401 leave the server's own text out; 403 and the default case put it
    // after the path.
    switch (status) {
    case 404:
        debugLog(QStringLiteral("NOT FOUND 404 — ") + path, Level::warn);
        return KubernetesError::notFound(path);
    case 403: {
        // A refusal without readable text says nothing after the path.
        const QString reason = text.value_or(QString());
        debugLog(QStringLiteral("FORBIDDEN 403 — %1: %2").arg(path, reason), Level::error);
        return KubernetesError{KubernetesError::Kind::forbidden, 403, path + QStringLiteral(": ") + reason};
    }
    // For requests sent through exchange, the one renewal has been used up by now, or the token
    // could not be renewed.
    case 401:
        debugLog(QStringLiteral("AUTH FAILED 401 — ") + path, Level::error);
        return KubernetesError{KubernetesError::Kind::authFailed, 401, QStringLiteral("HTTP 401 Unauthorized — ") + path};
    // Also takes the 3xx answers, since redirects are not followed.
    default: {
        const QString shown = text.value_or(QString(noBodyText));
        debugLog(QStringLiteral("HTTP %1 — %2: %3").arg(status).arg(path, shown), Level::error);
        return KubernetesError::httpError(status, path + QStringLiteral(": ") + shown);
    }
    }
}

// Logs the failure and returns the error for the caller to pass on; the body preview goes to the
// logs, not into that error. bodySize lets a caller hand in only part of a body and still have the
// full size told.
KubernetesError KubernetesAPIClient::reportDecodeFailure(const QString &path, const QString &typeName,
                                                         const QString &error, const QByteArray &body,
                                                         std::optional<qsizetype> bodySize) const
{
    QString preview;
    if (typeName != QStringLiteral("KubeList<Secret>")) { // secrets' values stay out of every log
        const QString prefix = utf8Prefix(body, decodePreviewBytes);
        preview = prefix.isNull() ? QStringLiteral("<non-UTF8, %1 bytes>").arg(bodySize.value_or(body.size())) : prefix;
    }
    debugLog(QStringLiteral("✗ DECODE FAILED  %1\n  type   : %2\n  error  : %3\n  json↓\n%4")
                 .arg(path, typeName, error, preview),
             Level::error);
    // One write, so the four lines stay together when other threads trace.
    k8sTrace(QStringLiteral("[K8sDebug][DECODE-FAIL] ") + path + QStringLiteral("\n  Type   : ") + typeName
             + QStringLiteral("\n  Error  : ") + error + QStringLiteral("\n  JSON   : ") + preview);
    return KubernetesError::decodingFailed(path + QStringLiteral(": ") + error);
}

// Hands the body back unparsed, so an answer of 200 with broken JSON still succeeds here and fails
// only when it is decoded.
QCoro::Task<K8sResult<K8sBody>> KubernetesAPIClient::getJson(QString path, K8sQuery query)
{
    const K8sResult<Answer> answer = co_await exchange("GET", path, query, {}, {}, "application/json");
    if (!answer)
        co_return std::unexpected(answer.error());
    if (auto failure = checkResponse(answer->status, answer->body, path))
        co_return std::unexpected(*failure);
    co_return K8sBody{answer->body};
}

QCoro::Task<K8sResult<K8sBody>> KubernetesAPIClient::proxyGet(QString path, K8sQuery query)
{
    // The token comes first: when it cannot be had, that is the failure told, whatever the
    // address. A server address without a scheme and host, or one that gives no absolute URL
    // for the proxy path, gives no address to send to: nothing is sent.
    const K8sResult<K8sToken> token = co_await freshToken();
    if (!token)
        co_return std::unexpected(token.error());
    const QUrl &server = m_params.serverURL;
    // Built here for the check and the log line; exchange builds the same address again from the
    // same path and query.
    const QUrl address = url(path, query);
    if (!server.isValid() || server.scheme().isEmpty() || server.host().isEmpty() || !address.isValid()
        || address.isRelative() || address.host().isEmpty())
        co_return std::unexpected(KubernetesError::httpError(0, QStringLiteral("bad proxy URL: ") + path));
    const QString requestLine = QStringLiteral("→ PROXY ") + address.toString();
    // Passing the token on saves a second lookup. The last argument turns off exchange's own
    // answer lines, which the ones below replace.
    const K8sResult<Answer> answer =
        co_await exchange("GET", path, query, {}, {}, "application/json", requestLine, proxyTimeoutMs, {}, {}, *token,
                          false);
    if (!answer)
        co_return std::unexpected(answer.error());
    // Its own status and body lines stand for the answer: a range answer's body is never
    // written at more length than these.
    const Level level = answer->status >= 400 ? Level::error : Level::info;
    debugLog(QStringLiteral("← PROXY HTTP %1  %2B  %3").arg(answer->status).arg(answer->body.size()).arg(path), level);
    // Only answers to metric queries get an excerpt, and it is cut at 400 characters.
    if (path.contains(QStringLiteral("/proxy/api/v1/query")))
        debugLog(QStringLiteral("← PROXY body[%1B]: %2").arg(answer->body.size()).arg(bodyExcerpt(answer->body, 400)),
                 level);
    if (auto failure = checkResponse(answer->status, answer->body, path))
        co_return std::unexpected(*failure);
    co_return K8sBody{answer->body};
}

// One invalid byte anywhere makes the whole text "<non-utf8>". The limit counts QString's UTF-16
// units, not bytes: 400 two-byte letters stand for 800 bytes of body.
QString KubernetesAPIClient::bodyExcerpt(const QByteArray &body, qsizetype characters)
{
    // Read whole, not cut at a byte count first: a cut through a character would make a
    // readable answer look unreadable.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    return utf8.hasError() ? QStringLiteral("<non-utf8>") : text.left(characters);
}

QCoro::Task<K8sResult<K8sBody>> KubernetesAPIClient::send(QByteArray method, QString path, QByteArray body,
                                                          QByteArray contentType, QByteArray accept, K8sQuery query)
{
    const K8sResult<Answer> answer = co_await exchange(method, path, query, body, contentType, accept);
    if (!answer)
        co_return std::unexpected(answer.error());
    if (auto failure = checkResponse(answer->status, answer->body, path))
        co_return std::unexpected(*failure);
    co_return K8sBody{answer->body};
}

QCoro::Task<K8sResult<QString>> KubernetesAPIClient::serverVersion()
{
    debugLog(QStringLiteral("[K8sProbe] serverVersion() authKind=%1 sessionReady=%2")
                 .arg(authKindDescription(), hasSession() ? QStringLiteral("true") : QStringLiteral("false")));
    const QString path = QStringLiteral("/version");
    const K8sResult<Answer> answer = co_await exchange("GET", path, {}, {}, {}, "application/json");
    if (!answer)
        co_return std::unexpected(answer.error());
    if (auto failure = checkResponse(answer->status, answer->body, path))
        co_return std::unexpected(*failure);
    // Broken JSON gives a null document, so the one test below covers both unparsable text and
    // valid JSON of another shape, such as an array.
    const QJsonDocument document = QJsonDocument::fromJson(answer->body);
    if (!document.isObject())
        co_return std::unexpected(reportDecodeFailure(path, QStringLiteral("VersionResponse"),
                                                      QStringLiteral("the answer is not a JSON object"), answer->body));
    // {"gitVersion":"v1.30.1"} gives "v1.30.1", {} gives "unknown", and {"gitVersion":5} is
    // reported as a decode failure.
    const QJsonValue version = document.object().value(QStringLiteral("gitVersion"));
    // Absent or null: no version told; any other value than text is no version answer.
    if (!version.isString() && !version.isUndefined() && !version.isNull())
        co_return std::unexpected(reportDecodeFailure(path, QStringLiteral("VersionResponse"),
                                                      QStringLiteral("gitVersion is not a string"), answer->body));
    co_return version.isString() ? version.toString() : QStringLiteral("unknown");
}

// Opens a long-lived answer and returns once its head has arrived. It does not go through
// exchange, so it checks the refusal itself and has no limit on the whole transfer; idleTimeoutMs
// bounds only the silence.
QCoro::Task<K8sResult<K8sOpenStream>> KubernetesAPIClient::streamLines(QString path, K8sQuery query, int idleTimeoutMs)
{
    const K8sResult<K8sToken> token = co_await freshToken();
    if (!token)
        co_return std::unexpected(token.error());
    if (m_refusal)
        co_return std::unexpected(*m_refusal);
    const QNetworkRequest request = makeRequest(streamURL(path, query), "application/json", *token, idleTimeoutMs);
    auto stream = std::make_unique<K8sLineStream>(
        request, [this](QNetworkReply *reply) { watchReply(reply); },
        // A stream may outlive its client.
        [client = QPointer<KubernetesAPIClient>(this)](QNetworkReply *reply) {
            return client ? client->transferError(reply) : KubernetesError::transport(reply->errorString());
        },
        m_streamNetworks);
    if (const std::optional<KubernetesError> failure = co_await stream->waitForHead())
        co_return std::unexpected(*failure);
    // A 401 is not retried here: the token is dropped so that the next call fetches a new one, and
    // the stream is still returned. An HTTP failure status is thus no error from this method, and
    // the caller has to look at status().
    if (stream->status() == 401 && token->renewable)
        dropCachedToken(token->token);
    // Ownership of the stream passes to the caller.
    co_return K8sOpenStream{std::move(stream)};
}

// The numbers are positions in the auth variant, so its alternatives and these cases must stay in
// the same order. setUp compares the returned texts to judge health and to decide whether
// credentials are sent, so their spelling matters beyond the log.
QString KubernetesAuth::kindName() const
{
    switch (value.index()) {
    case 0:
        return QStringLiteral("bearerToken");
    case 1:
        return QStringLiteral("clientCert");
    case 2:
        return QStringLiteral("basic");
    case 3:
        return QStringLiteral("exec");
    default:
        return QStringLiteral("none");
    }
}

} // namespace obre

#include "moc_KubernetesAPIClient.cpp"
