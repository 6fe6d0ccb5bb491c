/*
 * Sends one GET for the server's version and turns however it ends into an outcome: the version,
 * or a typed transport failure. The request is built with a TLS configuration of its own, and the
 * reply's signal handlers then note certificate findings in a shared ProbeTrust while the
 * coroutine waits. Once the wait is over the cause is picked in a fixed order: refused
 * certificate, transfer error, HTTP answer, and last an end without any HTTP status.
 */
#include "kubernetes/runtime/K8sTransportProbe.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace obre {

namespace {

// Counted in bytes of the raw body, before it is decoded to text.
constexpr qsizetype kPrefixBytes = 240;

// What the probe's certificate check saw. Qt reports certificate errors on the reply's own
// thread, the one the probe resumes on, so the fields need no lock.
struct ProbeTrust {
    K8sHandshakeContext context;
    QString clusterName;
    // Also set for findings that were let through, so it alone does not mean a refusal;
    // didCancelForTrust tells the two apart.
    std::optional<K8sTLSFailureDetail> lastTrustFailure;
    bool didCancelForTrust = false;
};

QUrl versionAddress(const QUrl &server)
{
    QUrl address = server;
    QString path = address.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    address.setPath(path + QStringLiteral("version"));
    return address;
}

// Also fills trust.context, which the certificate handlers read later, so it has to run before the
// request is sent. For a plain http address it is not called and the context keeps its defaults.
QSslConfiguration probeSslConfiguration(const KubernetesConnectionParams &params, ProbeTrust &trust)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    trust.context.skipTLSVerify = params.skipTLSVerify;
    if (params.skipTLSVerify) {
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        return configuration;
    }
    if (params.caCertData) {
        // When derData gives nothing the anchors stay empty and only the system's roots count.
        if (const std::optional<QByteArray> der = derData(*params.caCertData)) {
            trust.context.caCertData = *der;
            // The data may hold several certificates in a row; a block Qt cannot read as one is
            // skipped and the rest still count.
            for (const QByteArray &block : extractDERCertificates(*der)) {
                const QSslCertificate certificate(block, QSsl::Der);
                if (!certificate.isNull())
                    trust.context.anchors << certificate;
            }
        }
    }
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The cluster's anchors beside the system's own, never instead of them.
    configuration.setCaCertificates(k8sSystemRoots() + trust.context.anchors);
    return configuration;
}

// A 2xx status is not enough: the body must be a JSON object with a string "gitVersion". A 200
// that carries an HTML page therefore ends as decode, with the start of the page as its body, and
// a 503 ends as http.
K8sTransportProbe::Outcome classifyAnswer(int status, const QByteArray &body)
{
    K8sTransportFailure failure;
    failure.body = K8sTransportProbe::bodyPrefix(body);
    if (status >= 200 && status <= 299) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        // For a body that is not a JSON object, object() is empty and the lookup finds nothing, so
        // it may stand before the test.
        const QJsonValue version = document.object().value(QStringLiteral("gitVersion"));
        if (document.isObject() && version.isString())
            return K8sTransportProbe::Reached{version.toString(), status};
        failure.kind = K8sTransportFailure::Kind::decode;
        return failure;
    }
    failure.status = status;
    if (status == 401 || status == 403) {
        failure.kind = K8sTransportFailure::Kind::auth;
        // An auth failure is told by its status alone; the body belongs to http and decode.
        failure.body.clear();
    } else {
        failure.kind = K8sTransportFailure::Kind::http;
    }
    return failure;
}

// Qt also sets an error for complete HTTP answers: a 404 is ContentNotFoundError, 203, which is
// not below ContentAccessDenied's 201. Such answers must go on to classifyAnswer, or their status
// would be lost.
bool isTransferLayerError(QNetworkReply::NetworkError error)
{
    // Connection and proxy errors (below 200): the request never got a whole answer.
    return error != QNetworkReply::NoError && int(error) < int(QNetworkReply::ContentAccessDenied);
}

} // namespace

// The size in the binary label is that of the whole body, not of the prefix: 5000 bytes that do
// not decode give "<binary 5000B>".
QString K8sTransportProbe::bodyPrefix(const QByteArray &body)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body.left(kPrefixBytes));
    if (utf8.hasError())
        return QStringLiteral("<binary %1B>").arg(body.size());
    text.replace(u'\n', u' ');
    return text;
}

// The parameters are taken by value because the coroutine outlives the call: references could
// dangle once it is suspended.
QCoro::Task<K8sTransportProbe::Result> K8sTransportProbe::run(KubernetesConnectionParams params, double timeoutSeconds)
{
    QElapsedTimer started;
    started.start();
    // The first eight characters of a UUID come before its first dash, so they are all hexadecimal
    // digits.
    const QString sessionID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    const QUrl address = versionAddress(params.serverURL);
    const int timeoutMs = int(timeoutSeconds * 1000);

    // Shared with the signal handlers, which each hold a reference of their own.
    auto trust = std::make_shared<ProbeTrust>();
    trust->context.host = address.host().isEmpty() ? QStringLiteral("?") : address.host();
    trust->context.port = address.port(address.scheme() == QStringLiteral("https") ? 443 : 80);
    trust->clusterName = trust->context.host;

    // A network session of its own: nothing is shared with the cluster's client or kept after.
    const auto later = [](QObject *object) { object->deleteLater(); };
    // Declared before the reply, so that on any way out the reply's deleter runs before the
    // manager's.
    std::unique_ptr<QNetworkAccessManager, decltype(later)> network(new QNetworkAccessManager, later);
    network->setCache(nullptr);
    network->setTransferTimeout(timeoutMs);

    QNetworkRequest request(address);
    // The answer has to come from this server now, not from a cache, and no cookies go along or
    // are kept.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(timeoutMs);
    if (address.scheme() == QStringLiteral("https"))
        request.setSslConfiguration(probeSslConfiguration(params, *trust));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", "OBRE-K8sTransportProbe/" + sessionID.toUtf8());
    if (const auto *bearer = std::get_if<KubernetesAuth::BearerToken>(&params.auth.value); bearer && !bearer->token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer->token.toUtf8());

    // The handlers below are connected before the first co_await, so the event loop has not run
    // yet and no signal of the exchange is missed.
    std::unique_ptr<QNetworkReply, decltype(later)> reply(network->get(request), later);
    QNetworkReply *raw = reply.get();
    QObject::connect(raw, &QNetworkReply::sslErrors, raw, [raw, trust](const QList<QSslError> &errors) {
        // Qt still checks the name without peer verification; the kubeconfig said accept any.
        if (trust->context.skipTLSVerify) {
            raw->ignoreSslErrors(errors);
            return;
        }
        // The chain can still be empty when the errors arrive; it is then put together from the
        // certificates the errors name, each once.
        QList<QSslCertificate> chain = raw->sslConfiguration().peerCertificateChain();
        if (chain.isEmpty())
            for (const QSslError &error : errors)
                if (!error.certificate().isNull() && !chain.contains(error.certificate()))
                    chain << error.certificate();
        const K8sTLSFailureDetail detail = trustFailureDetail(trust->context, chain, errors);
        trust->lastTrustFailure = detail;
        // A finding of this sort is logged and the handshake goes on, yet it stays in
        // lastTrustFailure and so reaches the result.
        if (detail.isApplePolicyOnly) {
            logTLSBypass(trust->clusterName, detail);
            raw->ignoreSslErrors(errors);
            return;
        }
        // Not ignored: Qt ends the handshake and the reply fails.
        trust->didCancelForTrust = true;
    });
    // A chain OpenSSL accepts may still break the lifetime limits: let through, and told.
    QObject::connect(raw, &QNetworkReply::encrypted, raw, [raw, trust] {
        // Runs after the handshake has succeeded and replaces an earlier finding only when there
        // is a new one.
        if (const auto detail = lifetimePolicyDetail(trust->context, raw->sslConfiguration().peerCertificateChain())) {
            trust->lastTrustFailure = detail;
            logTLSBypass(trust->clusterName, *detail);
        }
    });
    // The whole exchange is bounded too, not only each wait for the next bytes.
    bool outOfTime = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // Aborting finishes the reply, which resumes the coroutine. The flag is set first, because the
    // abort by itself would look like a cancelled operation and not like a timeout.
    QObject::connect(&deadline, &QTimer::timeout, raw, [raw, &outOfTime] {
        outOfTime = true;
        raw->abort();
    });
    deadline.start(timeoutMs);
    co_await raw;
    deadline.stop();

    // An aborted reply is closed and has nothing to read.
    const QByteArray body = raw->isOpen() ? raw->readAll() : QByteArray();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = outOfTime ? QNetworkReply::TimeoutError : raw->error();
    const Outcome outcome = [&]() -> Outcome {
        // Must come first: a refused certificate also ends as a transfer error, and the next test
        // would report it without the certificate's detail.
        if (trust->didCancelForTrust && trust->lastTrustFailure)
            return K8sTransportFailure::fromTransferError(int(error), raw->errorString(), address, timeoutSeconds,
                                                          trust->lastTrustFailure);
        // The second half catches errors numbered 201 and up that came without a status, such as
        // an unsupported scheme.
        if (isTransferLayerError(error) || (!status.isValid() && error != QNetworkReply::NoError))
            return K8sTransportFailure::fromTransferError(int(error), raw->errorString(), address, timeoutSeconds);
        if (status.isValid())
            return classifyAnswer(status.toInt(), body);
        // No HTTP answer at all.
        K8sTransportFailure notHttp;
        notHttp.kind = K8sTransportFailure::Kind::decode;
        notHttp.body = bodyPrefix(body);
        return notHttp;
    }();

    // The certificate finding goes along even when the server was reached.
    Result result{address, outcome, started.elapsed(), sessionID, trust->lastTrustFailure};
    reply.reset();
    network.reset();
    co_return result;
}

QString probeAuthModeText(const KubernetesAuth &auth)
{
    // The last branch takes every mode not named before it, so a mode added to the variant would
    // read "none" until it gets a branch here.
    return std::visit(
        [](const auto &mode) -> QString {
            using T = std::decay_t<decltype(mode)>;
            if constexpr (std::is_same_v<T, KubernetesAuth::BearerToken>)
                return QStringLiteral("bearerToken(static)");
            else if constexpr (std::is_same_v<T, KubernetesAuth::ClientCert>)
                return QStringLiteral("clientCert→NO-CERT-IN-PROBE");
            else if constexpr (std::is_same_v<T, KubernetesAuth::Basic>)
                return QStringLiteral("basic→NO-HEADER-IN-PROBE");
            else if constexpr (std::is_same_v<T, KubernetesAuth::Exec>)
                return QStringLiteral("exec(%1)→NO-TOKEN-IN-PROBE").arg(mode.command);
            else
                return QStringLiteral("none");
        },
        auth.value);
}

} // namespace obre
