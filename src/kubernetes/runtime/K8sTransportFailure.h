#pragma once

#include "kubernetes/client/K8sTlsTrust.h"
#include "kubernetes/client/KubernetesError.h"

#include <QString>

#include <optional>

namespace obre {

// Why a request to the API server failed, told from the failure itself.
struct K8sTransportFailure {
    enum class Kind { dns, tcp, timeout, tls, auth, http, decode };

    Kind kind = Kind::tcp;
    QString reason;

    // "DNS", "TCP", "TIMEOUT", "TLS", "AUTH", "HTTP", "DECODE".
    QString classWord() const;
    QString summary() const;
    bool operator==(const K8sTransportFailure &) const = default;

    // `networkError` is the transfer's QNetworkReply::NetworkError (0 when it had none).
    static K8sTransportFailure classify(const KubernetesError &error, int networkError);
};

// The TLS event's message and remediation for a refused server certificate.
struct K8sTlsEventText {
    QString message;
    QString remediation;
};
K8sTlsEventText tlsEventText(const std::optional<K8sTLSFailureDetail> &detail, const QString &reason);

} // namespace obre
