/*
 * Reads one field of a Vault key/value secret over HTTP and turns each outcome into a value or a
 * VaultError. resolvePassword() passes a session's reference to resolve(), which gets the
 * configuration, lets readSecret() fetch the fields and picks the named one; readSecret() relies
 * on secretURL() to build the address or refuse it. Outcomes of resolve() are queued for the audit
 * log, except when Vault isn't configured. The token goes out in a request header and is cut from
 * the server texts put into errors.
 */
#include "VaultClient.h"

#include "VaultSettings.h"
#include "logging/AuditLogStore.h"
#include "model/Session.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace obre {

namespace {

// Characters a path segment keeps as they are; everything else is percent-encoded once.
const QByteArray pathSegmentKeeps = QByteArrayLiteral("!$&'()*+,;=:@");

QString encodeSegment(const QString &segment, const QByteArray &keep = pathSegmentKeeps)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment, keep));
}

// The "errors" texts of an error body joined by "; ", or empty.
QString errorsOf(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {};
    const QJsonValue errors = document.object().value(QStringLiteral("errors"));
    if (!errors.isArray())
        return {};
    QStringList texts;
    for (const QJsonValue &item : errors.toArray()) {
        // One entry that isn't a text discards them all, and the HTTP error then carries no server
        // text.
        if (!item.isString())
            return {};
        texts << item.toString();
    }
    return texts.join(QStringLiteral("; "));
}

// Makes a text of a scalar field, so a port stored as 5432 reads "5432". Null, arrays and objects
// give nullopt; readSecret() leaves such a field out, and resolve() then reports it as missing.
std::optional<QString> fieldText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (number == double(qint64(number)) && std::abs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return std::nullopt;
    }
}

// A server's text must not carry the token back into an error, an audit event or a log.
QString withoutToken(QString text, const QString &token)
{
    // Replacing an empty text would put the marker between all the characters.
    if (!token.isEmpty())
        text.replace(token, QStringLiteral("[redacted]"));
    return text;
}

} // namespace

QNetworkAccessManager *VaultClient::sharedNetwork()
{
    // With the application as its parent, the manager is deleted together with it; the QPointer
    // then turns null instead of dangling.
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

VaultClient::VaultClient(VaultConfiguration configuration, QNetworkAccessManager *network,
                         std::chrono::milliseconds timeout)
    : m_configuration(std::move(configuration))
    , m_network(network)
    , m_timeout(timeout)
{
}

// Builds the address from the configured server, the mount and the path: mount "secret" and path
// "/app/my db/" give "/v1/secret/data/app/my%20db". A path already in the server address is
// replaced.
VaultResult<QUrl> VaultClient::secretURL(const QString &path) const
{
    const QString trimmed = trimmedOf(path, u"/ ");
    if (trimmed.isEmpty())
        return std::unexpected(VaultError::invalidPath());
    QUrl url = m_configuration.serverURL;
    if (!url.isValid() || url.host().isEmpty())
        return std::unexpected(VaultError::invalidPath());
    // Checked before a request exists, so an address the settings refuse is never sent the token.
    if (const auto problem = VaultSettings::addressProblem(url))
        return std::unexpected(*problem);
    QStringList segments;
    for (const QString &segment : trimmed.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments << encodeSegment(segment);
    // Slashes stay as they are here, so a mount of several levels such as "team/kv" keeps its
    // structure.
    const QString mount = encodeSegment(m_configuration.kvMount, pathSegmentKeeps + '/');
    // TolerantMode takes "%20" as already encoded; DecodedMode would turn it into "%2520".
    url.setPath(QStringLiteral("/v1/") + mount + QStringLiteral("/data/") + segments.join(QLatin1Char('/')),
                QUrl::TolerantMode);
    url.setFragment(QString());
    if (!url.isValid())
        return std::unexpected(VaultError::invalidPath());
    return url;
}

QCoro::Task<VaultResult<VaultSecretData>> VaultClient::readSecret(QString path) const
{
    const auto url = secretURL(path);
    if (!url)
        co_return std::unexpected(url.error());
    if (!m_network)
        co_return std::unexpected(VaultError::transport(QStringLiteral("network access is not available")));

    QNetworkRequest request(*url);
    request.setRawHeader("X-Vault-Token", m_configuration.token.toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(int(m_timeout.count()));
    // The token is never carried to another origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    // deleteLater() because the coroutine may be resumed from within the reply's own finished
    // signal, where the reply must not be deleted directly.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply.get();

    const auto networkFailure = [&] {
        // Nothing here aborts a request: a cancelled one ran into the transfer time-out.
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError;
        const QString text = timedOut ? QStringLiteral("The request timed out.") : reply->errorString();
        return VaultError::transport(withoutToken(text, m_configuration.token));
    };
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (reply->error() == QNetworkReply::NoError)
            co_return std::unexpected(VaultError::transport(QStringLiteral("no HTTP response")));
        co_return std::unexpected(networkFailure());
    }
    const int code = status.toInt();
    // A status line does not make a whole reply: one cut off mid-body is a network failure.
    // The errors Qt derives from the status itself (and a redirect not followed) are left to
    // the code below.
    const int error = reply->error();
    // Qt reports a 403 as a content error and a 503 as a server error; both pass here so that the
    // status and the "errors" texts reach the caller.
    const bool aboutTheStatus = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError)
        || error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError;
    if (error != QNetworkReply::NoError && !aboutTheStatus)
        co_return std::unexpected(networkFailure());
    const QByteArray body = reply->readAll();
    if (code == 404)
        co_return std::unexpected(VaultError::notFound());
    // A 403 with {"errors":["permission denied"]} becomes http(403, "permission denied").
    if (code < 200 || code > 299)
        co_return std::unexpected(VaultError::http(code, withoutToken(errorsOf(body), m_configuration.token)));

    // JSON that breaks off was cut on the way (the network does not always say so when a
    // chunked reply ends early), not an answer that the secret is missing. A body that never
    // was JSON (a web page at the address) holds no secret.
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        const QByteArray start = body.trimmed().left(1);
        if (start == "{" || start == "[")
            co_return std::unexpected(VaultError::transport(QStringLiteral("The reply ended before it was whole.")));
        co_return std::unexpected(VaultError::notFound());
    }
    // A key/value version 2 reply wraps the fields twice:
    // {"data":{"data":{"password":"x"},"metadata":{}}}. A missing or null layer counts as not
    // found.
    const QJsonValue outer = document.isObject() ? document.object().value(QStringLiteral("data")) : QJsonValue();
    const QJsonValue inner = outer.isObject() ? outer.toObject().value(QStringLiteral("data")) : QJsonValue();
    if (!inner.isObject())
        co_return std::unexpected(VaultError::notFound());
    VaultSecretData secret;
    const QJsonObject fields = inner.toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (const auto text = fieldText(it.value()))
            secret.fields.insert(it.key(), *text);
    co_return secret;
}

// The arguments are copies held by the coroutine, since they are used after it was suspended; the
// settings and the audit log that the context points to must stay alive meanwhile.
QCoro::Task<VaultResult<VaultSecretValue>> VaultClient::resolve(QString reference, QString host,
                                                                std::optional<QUuid> sessionId, VaultContext context)
{
    auto config = co_await context.settings->currentConfiguration();
    // Vault not being set up is returned without an audit event; other configuration errors are
    // recorded below, which needs the parsed reference first.
    if (!config && config.error().kind == VaultError::Kind::notConfigured)
        co_return std::unexpected(config.error());
    const SecretReference parsed = parseReference(reference);
    if (!config) {
        recordResolution(*context.audit, host, sessionId, parsed, config.error().description());
        co_return std::unexpected(config.error());
    }
    // A mount in the reference wins over the configured one, for this read only, because config is
    // local to the call.
    config->kvMount = parsed.mountOr(config->kvMount);

    // Held in the coroutine frame, so the client outlives the read awaited next.
    const VaultClient client(*config, context.network, context.timeout);
    const auto secret = co_await client.readSecret(parsed.path);
    if (!secret) {
        recordResolution(*context.audit, host, sessionId, parsed, secret.error().description());
        co_return std::unexpected(secret.error());
    }
    // value() gives an empty text for an absent field, so a field that is stored empty is reported
    // as missing too.
    const QString value = secret->fields.value(parsed.field);
    if (value.isEmpty()) {
        recordResolution(*context.audit, host, sessionId, parsed, missingFieldReason(parsed.field));
        co_return std::unexpected(VaultError::fieldMissing(parsed.field));
    }
    recordResolution(*context.audit, host, sessionId, parsed, std::nullopt);
    co_return VaultSecretValue{value};
}

// nullopt means the session names no secret, which a caller can tell from a lookup that was tried
// and failed.
QCoro::Task<std::optional<VaultResult<VaultSecretValue>>> VaultClient::resolvePassword(Session session,
                                                                                       VaultContext context)
{
    if (!session.secretRef || trimmedOf(*session.secretRef, u" \t").isEmpty())
        co_return std::nullopt;
    auto awaited = co_await resolve(*session.secretRef, session.host, session.id, context);
    co_return std::optional<VaultResult<VaultSecretValue>>(std::move(awaited));
}

QString VaultClient::missingFieldReason(const QString &field)
{
    return QStringLiteral("field '%1' missing").arg(field);
}

// Records where the secret was looked up and how that went; the secret's value is not passed in.
// No error text means success.
void VaultClient::recordResolution(AuditLogStore &audit, const QString &host, std::optional<QUuid> id,
                                   const SecretReference &reference, std::optional<QString> errorText)
{
    const bool resolved = !errorText;
    QMap<QString, QString> details{{QStringLiteral("host"), host}, {QStringLiteral("vaultPath"), reference.path}};
    // Present only when the reference names a mount, so its absence stands for the configured one.
    if (!reference.mount.isEmpty())
        details.insert(QStringLiteral("vaultMount"), reference.mount);
    const QString message = resolved
        ? QStringLiteral("Resolved secret from Vault (%1#%2) for %3").arg(reference.path, reference.field, host)
        : QStringLiteral("Failed to resolve secret from Vault (%1) for %2").arg(reference.path, host);
    // Handed over from the event loop; the caller does not wait for it.
    QMetaObject::invokeMethod(
        &audit,
        [&audit, resolved, host, id, details, message, errorText] {
            // Runs later on the audit object's thread, so apart from the audit object itself the
            // lambda works on copies.
            audit.log(AuditCategory::security,
                      resolved ? QStringLiteral("vault_secret_resolved")
                               : QStringLiteral("vault_secret_resolve_failed"),
                      resolved ? AuditSeverity::info : AuditSeverity::warning, AuditTargetType::host, id, host,
                      std::nullopt, std::nullopt, std::nullopt, message, details,
                      resolved ? AuditResult::success : AuditResult::failure, errorText);
        },
        Qt::QueuedConnection);
}

} // namespace obre
