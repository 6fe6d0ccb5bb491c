#pragma once

#include "core/EnumTable.h"

#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace obre {

// What kind of certificate failure a web tab met; the raw values are the reason texts.
enum class TLSFailureCategory { selfSigned, unknownAuthority, expired, notYetValid, hostnameMismatch, revoked, other };

inline constexpr EnumTable tlsFailureCategories{std::array{
    EnumEntry{TLSFailureCategory::selfSigned, "Self-signed certificate"},
    EnumEntry{TLSFailureCategory::unknownAuthority, "Issuer is not a recognised certificate authority"},
    EnumEntry{TLSFailureCategory::expired, "Certificate has expired"},
    EnumEntry{TLSFailureCategory::notYetValid, "Certificate is not yet valid"},
    EnumEntry{TLSFailureCategory::hostnameMismatch, "Hostname does not match the certificate"},
    EnumEntry{TLSFailureCategory::revoked, "Certificate has been revoked"},
    EnumEntry{TLSFailureCategory::other, "Certificate could not be verified"},
}};

// One refused server certificate, as the warning shows it.
struct TLSFailureInfo {
    QUuid id;
    QString host;
    int port = 0;
    QString urlString;
    TLSFailureCategory category = TLSFailureCategory::other;
    QString reasonText;
    std::optional<QString> subjectCN;
    std::optional<QString> issuerCN;
    std::optional<QString> sha256Fingerprint;
    std::optional<QString> underlying;

    bool operator==(const TLSFailureInfo &) const = default;
};

namespace WebTLSChallenge {

// The category of a failure from the engine's error text (first matching rule), else from
// the leaf certificate: subject and issuer equal is self-signed, anything else "other".
TLSFailureCategory classify(const std::optional<QString> &errorText, const QList<QSslCertificate> &chain);

// What the leaf certificate itself shows is wrong for the host at that time, in the order of
// the categories: expired, not yet valid, another host's name. None when none of these holds.
std::optional<TLSFailureCategory> leafProblem(const QList<QSslCertificate> &chain, const QString &host,
                                              const QDateTime &now);

// "https://host" or "scheme://host:port"; without a protocol, https for 443 and http otherwise.
QString urlString(const QString &protocol, const QString &host, int port);

// The leaf certificate's subject, trimmed; none when empty or absent.
std::optional<QString> subjectSummary(const QList<QSslCertificate> &chain);
// The leaf's issuer common name, else its first issuer entry with a value.
std::optional<QString> issuerCommonName(const QList<QSslCertificate> &chain);
// The leaf's SHA-256 over its DER bytes: 32 upper-case hex pairs joined by colons.
std::optional<QString> sha256Fingerprint(const QList<QSslCertificate> &chain);
QString sha256Fingerprint(const QSslCertificate &certificate);

// A failure made from what the engine reported, with a new id.
TLSFailureInfo failure(const QString &protocol, const QString &host, int port, const QList<QSslCertificate> &chain,
                       const std::optional<QString> &errorText);

// A TLS handshake the engine gave up on by itself, before any certificate reached the tab to
// be decided on (its network error numbers): the warning's category and reason; none for any
// other failure. Certificate errors are not among them: those are always asked about first.
struct AbortedHandshake {
    TLSFailureCategory category = TLSFailureCategory::other;
    QString reasonText;
};
std::optional<AbortedHandshake> abortedHandshake(int networkErrorCode);

// The warning for such a handshake on `address` (a new id, no certificate fields, and a text
// announcing the route through the local proxy); none for an address without host or scheme.
std::optional<TLSFailureInfo> abortedHandshakeFailure(const QUrl &address, int networkErrorCode,
                                                      const AbortedHandshake &handshake);

} // namespace WebTLSChallenge

} // namespace obre
