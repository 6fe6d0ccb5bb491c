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
    return QStringLiteral("%1: %2").arg(classWord(), reason);
}

K8sTransportFailure K8sTransportFailure::classify(const KubernetesError &error, int networkError)
{
    using K = KubernetesError::Kind;
    const QString text = error.description();
    switch (error.kind) {
    case K::tlsError:
        return {Kind::tls, text};
    case K::authFailed:
    case K::forbidden:
    case K::execFailed:
    case K::tokenSource:
        return {Kind::auth, text};
    case K::decodingFailed:
        return {Kind::decode, text};
    case K::httpError:
    case K::notFound:
        return {Kind::http, text};
    case K::noConnection:
    case K::transport:
        break;
    }
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::HostNotFoundError:
        return {Kind::dns, text};
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return {Kind::timeout, text};
    case QNetworkReply::SslHandshakeFailedError:
        return {Kind::tls, text};
    default:
        return {Kind::tcp, text};
    }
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
        QStringLiteral("Policy-only: %1").arg(d.isApplePolicyOnly ? QStringLiteral("true") : QStringLiteral("false")),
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
