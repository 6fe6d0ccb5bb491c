#pragma once

#include "kubernetes/client/K8sTlsTrust.h"
#include "kubernetes/client/KubernetesConnectionParams.h"
#include "kubernetes/runtime/K8sTransportFailure.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace obre {

// One raw "GET /version" to a cluster's API server after a connection failed, on a network
// session of its own with its own certificate check, to tell where on the way it breaks.
// Only a static bearer token is sent: client certificates, basic credentials and exec plug-ins
// are left out, so that the answer speaks for the transport alone. Never fails: every failure
// is a K8sTransportFailure in the result.
// The probe reached the server and it told its version.
struct K8sTransportProbeReached {
    QString version;
    int httpStatus = 0;
    bool operator==(const K8sTransportProbeReached &) const = default;
};

class K8sTransportProbe {
public:
    using Reached = K8sTransportProbeReached;
    using Outcome = std::variant<Reached, K8sTransportFailure>;

    struct Result {
        QUrl serverURL; // the server's address with "version" appended
        Outcome outcome;
        qint64 durationMs = 0;
        QString sessionID; // 8 upper-case hexadecimal digits, also in the request's User-Agent
        // The last certificate refusal seen, whatever the outcome.
        std::optional<K8sTLSFailureDetail> tlsDetail;

        const K8sTransportFailure *failure() const { return std::get_if<K8sTransportFailure>(&outcome); }
    };

    static QCoro::Task<Result> run(KubernetesConnectionParams params, double timeoutSeconds);

    // The first 240 bytes of a body as one line of UTF-8 text; "<binary <n>B>" when they are not.
    static QString bodyPrefix(const QByteArray &body);

    K8sTransportProbe() = delete;
};

// How the probe's request authenticates, for the log: "bearerToken(static)",
// "clientCert→NO-CERT-IN-PROBE", "basic→NO-HEADER-IN-PROBE", "exec(<command>)→NO-TOKEN-IN-PROBE", "none".
QString probeAuthModeText(const KubernetesAuth &auth);

} // namespace obre
