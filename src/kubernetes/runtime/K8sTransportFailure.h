#pragma once

#include "kubernetes/client/K8sTlsTrust.h"
#include "kubernetes/client/KubernetesError.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace obre {

// Why a request to the API server failed, told from the failure itself.
struct K8sTransportFailure {
    enum class Kind { dns, tcp, timeout, tls, auth, http, decode };

    Kind kind = Kind::tcp;
    QString host;        // dns, tcp: the server's host, "?" when it has none
    int port = 0;        // tcp: the server's explicit port, else 443 for https and 80 otherwise
    int code = 0;        // tcp: the transfer's QNetworkReply::NetworkError; tls: the trust error code
    double seconds = 0;  // timeout: the request's time limit
    int status = 0;      // auth: 401 or 403 (0: the credentials failed before any request); http
    QString reason;      // tls: what failed; the underlying error's text for every kind
    QString body;        // http, decode: the answer's first 240 bytes as one line

    // "DNS", "TCP", "TIMEOUT", "TLS", "AUTH", "HTTP", "DECODE".
    QString classWord() const;
    // "DNS lookup failed for <host>", "TCP connect failed to <host>:<port>", "Timed out after
    // <n>s", "TLS failed: <reason>", "Auth rejected (HTTP <n>)", "Server returned HTTP <n>",
    // "Response decode failed". Credentials that failed before any request (an exec plug-in,
    // the secret store) say so in their own words.
    QString summary() const;
    // Equal when of one kind with equal values of that kind (the fields above it uses); the
    // underlying error's text only counts where it is the failure's own words.
    bool operator==(const K8sTransportFailure &other) const;

    // A transfer that ended without an answer, by its QNetworkReply::NetworkError: `errorText`
    // is the reply's own text; `refused`, when given, is the server certificate the client
    // refused, which names the first failed check.
    static K8sTransportFailure fromTransferError(int networkError, const QString &errorText, const QUrl &server,
                                                 double timeoutSeconds,
                                                 const std::optional<K8sTLSFailureDetail> &refused = std::nullopt);
    // `networkError` is the transfer's QNetworkReply::NetworkError (0 when it had none);
    // `server` and `timeoutSeconds` are those of the request; `tls` the refused handshake, if any.
    static K8sTransportFailure classify(const KubernetesError &error, int networkError, const QUrl &server,
                                        double timeoutSeconds,
                                        const std::optional<K8sTLSFailureDetail> &tls = std::nullopt);
};

// The TLS event's message and remediation for a refused server certificate.
struct K8sTlsEventText {
    QString message;
    QString remediation;
};
K8sTlsEventText tlsEventText(const std::optional<K8sTLSFailureDetail> &detail, const QString &reason);

} // namespace obre
