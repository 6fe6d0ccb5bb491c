#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslKey>
#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

// Splits certificate data into DER certificates: every PEM block whose bytes start an ASN.1
// sequence, in order; DER input is its own one block; anything else gives nothing.
QList<QByteArray> extractDERCertificates(const QByteArray &data);
// One DER value from PEM, DER or bare base64: the first certificate of a PEM bundle wins.
std::optional<QByteArray> derData(const QByteArray &data);
// Lower-case hexadecimal SHA-256 of the bytes.
QString sha256Hex(const QByteArray &bytes);

// The client certificate presented in the TLS handshake, read in memory.
struct K8sClientIdentity {
    QList<QSslCertificate> chain; // leaf first
    QSslKey key;
};

// Why the trust evaluation of one server failed.
struct K8sTLSFailureDetail {
    QString host;
    int port = 0;
    QString subject;
    QString issuer;
    QString notBefore; // ISO 8601 UTC, or "?"
    QString notAfter;
    int lifetimeDays = -1;
    QStringList failedChecks; // sorted, no duplicates
    int errCode = 0;
    QString trustResult;
    std::optional<QString> caFingerprint;
    bool isApplePolicyOnly = false;

    bool operator==(const K8sTLSFailureDetail &) const = default;
};

struct K8sPeerCertificateSummary {
    QString subject = QStringLiteral("?");
    QString issuer = QStringLiteral("?");
    QString notBefore = QStringLiteral("?");
    QString notAfter = QStringLiteral("?");
    int lifetimeDays = -1;
};

// The named trust checks that a TLS error stands for. One table maps Qt's (OpenSSL's)
// verification errors to the check names the diagnostics use; see the .cpp for the checks
// that have no counterpart here.
QString trustCheckName(QSslError::SslError error);
QStringList failedTrustChecks(const QList<QSslError> &errors);
// The platform's limits on how long a server certificate may be valid (3 names), and the checks
// whose failure always refuses the server (26 names).
const QSet<QString> &lifetimePolicyChecks();
const QSet<QString> &blockingTrustChecks();
// A failure made only of certificate-lifetime policy checks (never one of the blocking checks).
bool isApplePolicyOnlyFailure(const QSet<QString> &failedChecks);
// The limits on how long a server certificate may be valid, for a peer chain that OpenSSL
// judges on its own terms: "ValidityPeriodMaximums" for a leaf issued from 2019-07-01 and
// valid for more than 825 days; for one issued from 2020-09-01 and valid for more than 398
// days, "OtherTrustValidityPeriod" when the chain ends at one of the kubeconfig's anchors,
// else "SystemTrustValidityPeriod". Checked only where the kubeconfig names anchors: without
// them the system store alone decides, and here it holds the administrator's own roots,
// which these limits leave alone. Sorted.
QStringList lifetimePolicyFailures(const QList<QSslCertificate> &peerChain, const QList<QSslCertificate> &anchors);
// The trust result's name: "invalid", "proceed", "deny", "unspecified",
// "recoverableTrustFailure", "fatalTrustFailure", "otherError", else "unknown(<code>)".
QString trustResultName(int code);
// "sha256:" and the first 32 hexadecimal digits of the first anchor's digest; none without anchors.
std::optional<QString> caCertificateFingerprint(const QList<QSslCertificate> &anchors);
K8sPeerCertificateSummary peerCertificateSummary(const QList<QSslCertificate> &chain);

// The system's trusted roots, read once per process: reading them parses every certificate
// of the system store, a quarter of a second or more. The first call does the reading; call
// it off the UI thread first (`k8sSystemRootsRead` tells whether that is still to come).
const QList<QSslCertificate> &k8sSystemRoots();
bool k8sSystemRootsRead();

// The TLS settings of one client: the system roots plus the cluster's CA certificates, peer
// verification unless the kubeconfig skips it, and the client identity when there is one.
QSslConfiguration k8sSslConfiguration(const QList<QSslCertificate> &clusterCAs,
                                      const std::optional<K8sClientIdentity> &identity, bool skipTLSVerify);

// The diagnostics of one TLS handshake of a client's connection (standard output; a refused
// server also reaches the console log). Returns the failure record for a refused server.
struct K8sHandshakeContext {
    QString clusterName; // what the bypass line names
    QString host;
    int port = 0;
    QList<QSslCertificate> anchors;
    bool skipTLSVerify = false;
    QByteArray caCertData;
    int caBlocks = 0;
};
// The failure record of a refused handshake, without any trace.
K8sTLSFailureDetail trustFailureDetail(const K8sHandshakeContext &context, const QList<QSslCertificate> &peerChain,
                                       const QList<QSslError> &errors);
// The record of an accepted chain that breaks only the lifetime limits; none for any other.
std::optional<K8sTLSFailureDetail> lifetimePolicyDetail(const K8sHandshakeContext &context,
                                                        const QList<QSslCertificate> &peerChain);
// The line of a refused certificate let through because only lifetime policies failed.
void logTLSBypass(const QString &clusterName, const K8sTLSFailureDetail &detail);
// A handshake that OpenSSL accepted. A chain that only breaks the lifetime limits is told as a
// failed evaluation let through (its bypass line included), and its record is returned.
std::optional<K8sTLSFailureDetail> traceTrustedHandshake(const K8sHandshakeContext &context,
                                                         const QList<QSslCertificate> &peerChain);
K8sTLSFailureDetail traceRefusedHandshake(const K8sHandshakeContext &context, const QList<QSslCertificate> &peerChain,
                                          const QList<QSslError> &errors);
// The user-facing text of a refused handshake.
QString describeTrustFailure(const K8sTLSFailureDetail &detail, const QList<QSslError> &errors);

} // namespace obre
