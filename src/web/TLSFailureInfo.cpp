#include "web/TLSFailureInfo.h"
#include "web/X509NameEntries.h"

#include <QCryptographicHash>
#include <QHostAddress>

#include <initializer_list>

namespace obre::WebTLSChallenge {

namespace {

bool containsAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts)
        if (text.contains(QLatin1StringView(part)))
            return true;
    return false;
}

// A DNS name of the certificate matches the host exactly or, as "*.example.org", by one label.
bool nameMatches(const QString &pattern, const QString &host)
{
    const QString name = pattern.toLower();
    if (name == host)
        return true;
    if (!name.startsWith(QLatin1StringView("*.")))
        return false;
    const qsizetype dot = host.indexOf(QLatin1Char('.'));
    return dot > 0 && host.mid(dot) == name.mid(1);
}

bool certificateNamesHost(const QSslCertificate &leaf, const QString &host)
{
    const QString wanted = host.toLower();
    const QHostAddress address(wanted);
    const auto names = leaf.subjectAlternativeNames();
    if (names.isEmpty()) {
        for (const QString &cn : leaf.subjectInfo(QSslCertificate::CommonName))
            if (address.isNull() ? nameMatches(cn, wanted) : QHostAddress(cn) == address)
                return true;
        return false;
    }
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (address.isNull() && it.key() == QSsl::DnsEntry && nameMatches(it.value(), wanted))
            return true;
        if (!address.isNull() && it.key() == QSsl::IpAddressEntry && QHostAddress(it.value()) == address)
            return true;
    }
    return false;
}

} // namespace

std::optional<TLSFailureCategory> leafProblem(const QList<QSslCertificate> &chain, const QString &host,
                                              const QDateTime &now)
{
    if (chain.isEmpty() || chain.first().isNull())
        return std::nullopt;
    const QSslCertificate &leaf = chain.first();
    if (leaf.expiryDate().isValid() && leaf.expiryDate() < now)
        return TLSFailureCategory::expired;
    if (leaf.effectiveDate().isValid() && leaf.effectiveDate() > now)
        return TLSFailureCategory::notYetValid;
    if (!host.isEmpty() && !certificateNamesHost(leaf, host))
        return TLSFailureCategory::hostnameMismatch;
    return std::nullopt;
}

TLSFailureCategory classify(const std::optional<QString> &errorText, const QList<QSslCertificate> &chain)
{
    if (errorText) {
        const QString text = errorText->toLower();
        if (containsAny(text, {"expired", "not valid after"}))
            return TLSFailureCategory::expired;
        if (containsAny(text, {"not yet valid", "not valid before"}))
            return TLSFailureCategory::notYetValid;
        if (containsAny(text, {"hostname", "host name", "does not match"}))
            return TLSFailureCategory::hostnameMismatch;
        if (containsAny(text, {"revoked", "revocation"}))
            return TLSFailureCategory::revoked;
        if (text.contains(QLatin1StringView("self")) && text.contains(QLatin1StringView("signed")))
            return TLSFailureCategory::selfSigned;
        if (containsAny(text, {"anchor", "root", "untrusted"}))
            return TLSFailureCategory::unknownAuthority;
    }
    const std::optional<QString> subject = subjectSummary(chain);
    const std::optional<QString> issuer = issuerCommonName(chain);
    return subject && issuer && *subject == *issuer ? TLSFailureCategory::selfSigned : TLSFailureCategory::other;
}

QString urlString(const QString &protocol, const QString &host, int port)
{
    const QString scheme =
        !protocol.isEmpty() ? protocol : (port == 443 ? QStringLiteral("https") : QStringLiteral("http"));
    const bool defaultPort = (scheme == QLatin1StringView("https") && port == 443)
                             || (scheme == QLatin1StringView("http") && port == 80);
    return scheme + QStringLiteral("://") + host + (defaultPort ? QString() : QLatin1Char(':') + QString::number(port));
}

std::optional<QString> subjectSummary(const QList<QSslCertificate> &chain)
{
    if (chain.isEmpty() || chain.first().isNull())
        return std::nullopt;
    const QSslCertificate &leaf = chain.first();
    // The common name is the summary a person recognises; the whole name when there is none.
    QString summary = leaf.subjectInfo(QSslCertificate::CommonName).join(QStringLiteral(", ")).trimmed();
    if (summary.isEmpty())
        summary = leaf.subjectDisplayName().trimmed();
    if (summary.isEmpty())
        return std::nullopt;
    return summary;
}

std::optional<QString> issuerCommonName(const QList<QSslCertificate> &chain)
{
    if (chain.isEmpty() || chain.first().isNull())
        return std::nullopt;
    // Read from the certificate's own bytes: Qt's issuer map orders its entries by attribute
    // name, and a name's first entry is the one the certificate writes first.
    const std::optional<QList<X509NameEntry>> entries = x509IssuerEntries(chain.first().toDer());
    if (!entries)
        return std::nullopt;
    for (const X509NameEntry &entry : *entries)
        if (entry.oid == QLatin1StringView("2.5.4.3") && entry.text)
            return entry.text;
    for (const X509NameEntry &entry : *entries)
        if (entry.text)
            return entry.text;
    return std::nullopt;
}

QString sha256Fingerprint(const QSslCertificate &certificate)
{
    const QByteArray digest = QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

std::optional<QString> sha256Fingerprint(const QList<QSslCertificate> &chain)
{
    if (chain.isEmpty() || chain.first().isNull())
        return std::nullopt;
    return sha256Fingerprint(chain.first());
}

TLSFailureInfo failure(const QString &protocol, const QString &host, int port, const QList<QSslCertificate> &chain,
                       const std::optional<QString> &errorText)
{
    TLSFailureInfo info;
    info.id = QUuid::createUuid();
    info.host = host;
    info.port = port;
    info.urlString = urlString(protocol, host, port);
    info.category = classify(errorText, chain);
    info.reasonText = tlsFailureCategories.toRaw(info.category);
    info.subjectCN = subjectSummary(chain);
    info.issuerCN = issuerCommonName(chain);
    info.sha256Fingerprint = sha256Fingerprint(chain);
    if (errorText && !errorText->isEmpty())
        info.underlying = errorText;
    return info;
}

std::optional<AbortedHandshake> abortedHandshake(int networkErrorCode)
{
    switch (networkErrorCode) {
    case -107: // SSL protocol error
    case -112: // no TLS version enabled
    case -113: // no common version or cipher
    case -148: // handshake not completed
        return AbortedHandshake{TLSFailureCategory::other, QStringLiteral("TLS handshake refused by WebKit's network process")};
    default:
        return std::nullopt;
    }
}

std::optional<TLSFailureInfo> abortedHandshakeFailure(const QUrl &address, int networkErrorCode,
                                                      const AbortedHandshake &handshake)
{
    if (address.host().isEmpty() || address.scheme().isEmpty())
        return std::nullopt;
    TLSFailureInfo info;
    info.id = QUuid::createUuid();
    info.host = address.host();
    info.port = address.port(address.scheme() == QLatin1StringView("https") ? 443 : 80);
    info.urlString = address.toString(QUrl::FullyEncoded);
    info.category = handshake.category;
    info.reasonText = handshake.reasonText;
    info.underlying = QStringLiteral("WebKit aborted TLS handshake before challenge delegation (code %1). Trust & "
                                     "Continue will route this tab through OBRE's localhost TLS proxy.")
                          .arg(networkErrorCode);
    return info;
}

} // namespace obre::WebTLSChallenge
