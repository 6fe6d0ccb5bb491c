#include "kubernetes/runtime/K8sTransportFailure.h"

#include <QNetworkReply>

namespace obre {

QString K8sTransportFailure::classWord() const
{
    switch (kind) {
    case Kind::dns:
        return QStringLiteral("DNS");
    case Kind::tcp:
        return QStringLiteral("TCP");
    case Kind::timeout:
        return QStringLiteral("TIMEOUT");
    case Kind::tls:
        return QStringLiteral("TLS");
    case Kind::auth:
        return QStringLiteral("AUTH");
    case Kind::http:
        return QStringLiteral("HTTP");
    case Kind::decode:
        return QStringLiteral("DECODE");
    }
    return {};
}

QString K8sTransportFailure::summary() const
{
    switch (kind) {
    case Kind::dns:
        return QStringLiteral("DNS lookup failed for ") + host;
    case Kind::tcp:
        return QStringLiteral("TCP connect failed to %1:%2").arg(host, QString::number(port));
    case Kind::timeout:
        return QStringLiteral("Timed out after %1s").arg(qint64(seconds));
    case Kind::tls:
        return QStringLiteral("TLS failed: ") + reason;
    case Kind::auth:
        return status > 0 ? QStringLiteral("Auth rejected (HTTP %1)").arg(status) : reason;
    case Kind::http:
        return QStringLiteral("Server returned HTTP %1").arg(status);
    case Kind::decode:
        return QStringLiteral("Response decode failed");
    }
    return {};
}

bool K8sTransportFailure::operator==(const K8sTransportFailure &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::dns:
        return host == other.host;
    case Kind::tcp:
        return host == other.host && port == other.port && code == other.code;
    case Kind::timeout:
        return seconds == other.seconds;
    case Kind::tls:
        return reason == other.reason && code == other.code;
    case Kind::auth:
        // Credentials that failed before any request have no status: their words tell them apart.
        return status == other.status && (status > 0 || reason == other.reason);
    case Kind::http:
        return status == other.status && body == other.body;
    case Kind::decode:
        return body == other.body;
    }
    return false;
}

namespace {

K8sTransportFailure aimedAt(const QUrl &server)
{
    K8sTransportFailure failure;
    failure.host = server.host().isEmpty() ? QStringLiteral("?") : server.host();
    failure.port = server.port(server.scheme() == QStringLiteral("https") ? 443 : 80);
    return failure;
}

QString refusedCheck(const K8sTLSFailureDetail &refused)
{
    return (refused.failedChecks.isEmpty() ? QStringLiteral("TrustEvaluation") : refused.failedChecks.first())
           + QStringLiteral(" (errCode=%1)").arg(refused.errCode);
}

} // namespace

K8sTransportFailure K8sTransportFailure::fromTransferError(int networkError, const QString &errorText,
                                                           const QUrl &server, double timeoutSeconds,
                                                           const std::optional<K8sTLSFailureDetail> &refused)
{
    K8sTransportFailure failure = aimedAt(server);
    failure.reason = errorText;
    failure.code = networkError;
    if (refused) {
        failure.kind = Kind::tls;
        failure.reason = refusedCheck(*refused);
        failure.code = refused->errCode;
        return failure;
    }
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::HostNotFoundError:
        failure.kind = Kind::dns;
        failure.code = 0;
        break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer's time limit aborts it
        failure.kind = Kind::timeout;
        failure.seconds = timeoutSeconds;
        failure.code = 0;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        failure.kind = Kind::tls;
        break;
    default:
        failure.kind = Kind::tcp;
        break;
    }
    return failure;
}

K8sTransportFailure K8sTransportFailure::classify(const KubernetesError &error, int networkError, const QUrl &server,
                                                  double timeoutSeconds, const std::optional<K8sTLSFailureDetail> &tls)
{
    using K = KubernetesError::Kind;
    K8sTransportFailure failure = aimedAt(server);
    failure.reason = error.description();
    const auto as = [&failure](Kind kind) {
        failure.kind = kind;
        return failure;
    };
    switch (error.kind) {
    case K::tlsError:
        if (tls) {
            failure.reason = refusedCheck(*tls);
            failure.code = tls->errCode;
        } else {
            failure.reason = error.text;
        }
        return as(Kind::tls);
    case K::authFailed:
    case K::forbidden:
        // 401 and 403 answers carry their status; a plug-in that failed has none.
        failure.status = error.status;
        return as(Kind::auth);
    case K::execFailed:
    case K::tokenSource:
        return as(Kind::auth);
    case K::decodingFailed:
    case K::encodingFailed:
        return as(Kind::decode);
    case K::httpError:
        failure.status = error.status;
        return as(Kind::http);
    case K::notFound:
        failure.status = 404;
        return as(Kind::http);
    case K::noConnection:
    case K::transport:
        break;
    }
    K8sTransportFailure transfer = fromTransferError(networkError, error.text, server, timeoutSeconds);
    if (transfer.kind != Kind::tls)
        transfer.reason = error.description();
    return transfer;
}

K8sTlsEventText tlsEventText(const std::optional<K8sTLSFailureDetail> &detail, const QString &reason)
{
    const QString generic = QStringLiteral("Verify certificate-authority-data in your kubeconfig matches the cluster's "
                                           "current CA.");
    if (!detail)
        return {QStringLiteral("Cluster certificate validation failed: %1").arg(reason), generic};
    const K8sTLSFailureDetail &d = *detail;
    const QStringList lines{
        QStringLiteral("Cluster certificate validation failed."),
        QStringLiteral("Rule:        %1")
            .arg(d.failedChecks.isEmpty() ? QStringLiteral("TrustEvaluation") : d.failedChecks.first()),
        QStringLiteral("Certificate: %1").arg(d.subject),
        QStringLiteral("Issuer:      %1").arg(d.issuer),
        QStringLiteral("Host:        %1:%2").arg(d.host).arg(d.port),
        QStringLiteral("Validity:    %1 → %2 (%3 days)").arg(d.notBefore, d.notAfter).arg(d.lifetimeDays),
        QStringLiteral("Apple policy-only: %1").arg(d.isApplePolicyOnly ? QStringLiteral("true") : QStringLiteral("false")),
    };
    QString remediation = generic;
    if (d.failedChecks.contains(QStringLiteral("Hostname")))
        remediation = QStringLiteral("The server certificate's SAN doesn't include the address you're connecting to. "
                                     "Reissue the cert with the correct DNS name or IP in SAN.");
    else if (d.failedChecks.contains(QStringLiteral("AnchorTrusted")))
        remediation = QStringLiteral("The chain doesn't reach the kubeconfig CA. Verify certificate-authority-data is "
                                     "current and was not rotated.");
    else if (d.failedChecks.contains(QStringLiteral("TemporalValidity"))
             || d.failedChecks.contains(QStringLiteral("NotValidBefore")))
        remediation = QStringLiteral("The server certificate is expired or not yet valid. Rotate the cluster cert.");
    return {lines.join(QLatin1Char('\n')), remediation};
}

} // namespace obre
