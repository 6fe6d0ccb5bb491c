/*
 * Reads cluster CA data and server certificates, builds the TLS configuration for a connection,
 * and turns the outcome of a handshake into trace lines and a K8sTLSFailureDetail. An accepted
 * handshake goes through traceTrustedHandshake and a refused one through traceRefusedHandshake;
 * both start with traceCommon and take their detail from trustFailureDetail. That detail joins
 * check names mapped from Qt's errors with lifetime limits measured here, and the names are
 * matched as plain strings across several functions. Shared state is limited to constant tables,
 * the system roots loaded once and a flag that tells they were.
 */
#include "kubernetes/client/K8sTlsTrust.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "console/AppLogger.h"

#include <QCryptographicHash>
#include <QHash>
#include <QHostAddress>
#include <QtEndian>
#include <QSslCertificateExtension>
#include <QStringDecoder>

#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace obre {

namespace {

// Tests only the first byte: 0x30 opens a DER SEQUENCE, the outer shape of an X.509 certificate,
// while PEM text opens with a dash. A true result is no proof of a certificate, so traceCommon
// still checks each block with isNull.
bool startsWithSequence(const QByteArray &bytes)
{
    return !bytes.isEmpty() && static_cast<unsigned char>(bytes.front()) == 0x30;
}

QString isoDate(const QDateTime &date)
{
    return date.isValid() ? date.toUTC().toString(Qt::ISODate) : QStringLiteral("?");
}

QString bracketList(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted << QLatin1Char('"') + item + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// An attribute may have several values, and each gets its own part: one CN and two OU values can
// give "CN=a, OU=b, OU=c". A name without attributes gives "?", not an empty text.
QString distinguishedName(const QSslCertificate &certificate, bool issuer)
{
    QStringList parts;
    const QList<QByteArray> attributes =
        issuer ? certificate.issuerInfoAttributes() : certificate.subjectInfoAttributes();
    for (const QByteArray &attribute : attributes) {
        const QStringList values = issuer ? certificate.issuerInfo(attribute) : certificate.subjectInfo(attribute);
        for (const QString &value : values)
            parts << QString::fromLatin1(attribute) + QLatin1Char('=') + value;
    }
    return parts.isEmpty() ? QStringLiteral("?") : parts.join(QStringLiteral(", "));
}

// Takes the first extension of that name and flattens what Qt decoded. A map comes out in key
// order as key=value pairs, so basicConstraints can read "ca=false". "?" means there is no such
// extension, whereas a value without a text form gives an empty string.
QString extensionValue(const QSslCertificate &certificate, const QString &name)
{
    for (const QSslCertificateExtension &extension : certificate.extensions()) {
        if (extension.name() != name)
            continue;
        const QVariant value = extension.value();
        if (value.typeId() == QMetaType::QVariantMap) {
            QStringList parts;
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                parts << it.key() + QLatin1Char('=') + it.value().toString();
            return parts.join(QStringLiteral(", "));
        }
        if (value.typeId() == QMetaType::QStringList)
            return value.toStringList().join(QStringLiteral(", "));
        return value.toString();
    }
    return QStringLiteral("?");
}

// What the peer lines tell of a certificate beyond Qt's reach, read with OpenSSL: Qt decodes
// neither the key usages nor the signature algorithm, and its map of alternative names gives
// the entries of one kind in reverse.
struct CertificateFacts {
    QStringList dnsNames;  // in the certificate's order
    QStringList addresses; // in the certificate's order; a mail address is neither
    QString signatureAlgorithm = QStringLiteral("?");
    // Stays "?" when the certificate has no key usage extension; one that sets none of the known
    // bits gives an empty text instead.
    QString keyUsage = QStringLiteral("?");
    QStringList extendedKeyUsages;
};

// An object's name where OpenSSL knows one, else its dotted form.
QString objectText(const ASN1_OBJECT *object, bool dotted)
{
    char text[128] = {};
    // OBJ_obj2txt returns the length the text needs even when it had to cut it to fit, so a name
    // over 127 characters arrives shortened. Zero or less is a failure.
    return OBJ_obj2txt(text, sizeof text, object, dotted ? 1 : 0) > 0 ? QString::fromLatin1(text) : QString();
}

// Encodes the certificate to DER and parses it again as an OpenSSL object. The parsed certificate
// and the two extension lists belong to this function and are freed before it returns; a
// certificate that does not parse gives the defaults, with nothing to free.
CertificateFacts certificateFacts(const QSslCertificate &certificate)
{
    CertificateFacts facts;
    const QByteArray der = certificate.toDer();
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    X509 *parsed = d2i_X509(nullptr, &bytes, long(der.size()));
    if (!parsed)
        return facts;
    // Null when the extension is missing or cannot be read; the loop condition and
    // GENERAL_NAMES_free both accept that.
    auto *names = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(parsed, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME *name = sk_GENERAL_NAME_value(names, i);
        if (name->type == GEN_DNS) {
            const ASN1_STRING *text = name->d.dNSName;
            facts.dnsNames << QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(text)),
                                                  ASN1_STRING_length(text));
        } else if (name->type == GEN_IPADD) {
            const ASN1_OCTET_STRING *address = name->d.iPAddress;
            const auto *octets = ASN1_STRING_get0_data(address);
            const int length = ASN1_STRING_length(address);
            // Four octets are an IPv4 address, sixteen an IPv6 one; an entry of any other length
            // is left out. The octets are in network order, hence the conversion before
            // QHostAddress takes the number.
            if (length == 4) {
                facts.addresses << QHostAddress(qFromBigEndian<quint32>(octets)).toString();
            } else if (length == 16) {
                Q_IPV6ADDR v6;
                std::copy(octets, octets + 16, v6.c);
                facts.addresses << QHostAddress(v6).toString();
            }
        }
    }
    GENERAL_NAMES_free(names);

    // The algorithm and its object point into parsed: they are not freed here and must be read
    // before X509_free.
    const X509_ALGOR *algorithm = nullptr;
    X509_get0_signature(nullptr, &algorithm, parsed);
    const ASN1_OBJECT *algorithmObject = nullptr;
    if (algorithm)
        X509_ALGOR_get0(&algorithmObject, nullptr, nullptr, algorithm);
    if (algorithmObject) {
        // The dotted form comes first and the name follows if OpenSSL has one, as in
        // "Algorithm=1.2.840.113549.1.1.11 (sha256WithRSAEncryption)".
        facts.signatureAlgorithm = QStringLiteral("Algorithm=") + objectText(algorithmObject, true);
        if (OBJ_obj2nid(algorithmObject) != NID_undef)
            facts.signatureAlgorithm += QStringLiteral(" (") + objectText(algorithmObject, false) + QLatin1Char(')');
    }

    // Without the extension X509_get_key_usage returns a value with every bit set, which would
    // list all nine usages, so the flag has to be tested first.
    if (X509_get_extension_flags(parsed) & EXFLAG_KUSAGE) {
        static const std::pair<uint32_t, const char *> usages[] = {
            {KU_DIGITAL_SIGNATURE, "Digital Signature"}, {KU_NON_REPUDIATION, "Non Repudiation"},
            {KU_KEY_ENCIPHERMENT, "Key Encipherment"},   {KU_DATA_ENCIPHERMENT, "Data Encipherment"},
            {KU_KEY_AGREEMENT, "Key Agreement"},         {KU_KEY_CERT_SIGN, "Certificate Sign"},
            {KU_CRL_SIGN, "CRL Sign"},                   {KU_ENCIPHER_ONLY, "Encipher Only"},
            {KU_DECIPHER_ONLY, "Decipher Only"},
        };
        const uint32_t bits = X509_get_key_usage(parsed);
        QStringList named;
        for (const auto &[bit, name] : usages)
            if (bits & bit)
                named << QString::fromLatin1(name);
        facts.keyUsage = named.join(QStringLiteral(", "));
    }

    auto *extended = static_cast<EXTENDED_KEY_USAGE *>(X509_get_ext_d2i(parsed, NID_ext_key_usage, nullptr, nullptr));
    for (int i = 0; extended && i < sk_ASN1_OBJECT_num(extended); ++i)
        facts.extendedKeyUsages << objectText(sk_ASN1_OBJECT_value(extended, i), false);
    EXTENDED_KEY_USAGE_free(extended);
    X509_free(parsed);
    return facts;
}

void logPeerCertificate(const QSslCertificate &certificate, const QString &label, const QString &host)
{
    const QString prefix = QStringLiteral("[K8S-TLS] ") + label;
    const QStringList cn = certificate.subjectInfo(QSslCertificate::CommonName);
    k8sTrace(prefix + QStringLiteral(" host=") + host + QStringLiteral(" cn=")
             + (cn.isEmpty() ? QStringLiteral("?") : cn.first()));
    k8sTrace(prefix + QStringLiteral(" subject=") + distinguishedName(certificate, false));
    k8sTrace(prefix + QStringLiteral(" issuer=") + distinguishedName(certificate, true));
    const CertificateFacts facts = certificateFacts(certificate);
    k8sTrace(prefix + QStringLiteral(" sanDNS=") + bracketList(facts.dnsNames) + QStringLiteral(" sanIP=")
             + bracketList(facts.addresses));
    // Wrapped in a list of one so that this certificate counts as the leaf; given the whole chain,
    // each peer line would show the dates of the first certificate.
    const K8sPeerCertificateSummary summary = peerCertificateSummary({certificate});
    k8sTrace(prefix + QStringLiteral(" notBefore=") + summary.notBefore + QStringLiteral(" notAfter=")
             + summary.notAfter + QStringLiteral(" lifetimeDays=") + QString::number(summary.lifetimeDays));
    k8sTrace(prefix + QStringLiteral(" sigAlg=") + facts.signatureAlgorithm + QStringLiteral(" keyUsage=")
             + facts.keyUsage + QStringLiteral(" eku=") + bracketList(facts.extendedKeyUsages)
             + QStringLiteral(" basicConstraints=") + extensionValue(certificate, QStringLiteral("basicConstraints")));
}

// Writes the opening lines shared by accepted and refused handshakes. With skipTLSVerify it stops
// after two lines, so neither the CA blocks nor the peer chain is traced.
void traceCommon(const K8sHandshakeContext &context, const QList<QSslCertificate> &peerChain)
{
    k8sTrace(QStringLiteral("[K8sTLS] challenge from %1:%2 skipTLS=%3")
                 .arg(context.host, QString::number(context.port),
                      context.skipTLSVerify ? QStringLiteral("true") : QStringLiteral("false")));
    if (context.skipTLSVerify) {
        k8sTrace(QStringLiteral("[K8sTLS] skipTLS=true — bypassing validation per kubeconfig"));
        return;
    }
    if (context.caCertData.isEmpty()) {
        k8sTrace(QStringLiteral("[K8sTLS] no CA cert data — using system trust roots"));
    } else {
        k8sTrace(QStringLiteral("[K8sTLS] CA data: %1B raw → %2 cert(s) extracted")
                     .arg(context.caCertData.size())
                     .arg(context.caBlocks));
        const QList<QByteArray> blocks = extractDERCertificates(context.caCertData);
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const QSslCertificate certificate(blocks[i], QSsl::Der);
            if (certificate.isNull()) {
                // The block is skipped; the other blocks still serve as anchors.
                k8sTrace(QStringLiteral("[K8sTLS] CA[%1] SecCertificateCreateWithData FAILED — DER %2B, first bytes: %3")
                             .arg(i)
                             .arg(blocks[i].size())
                             .arg(QString::fromLatin1(blocks[i].first(std::min<qsizetype>(4, blocks[i].size())).toHex())));
                continue;
            }
            const QStringList cn = certificate.subjectInfo(QSslCertificate::CommonName);
            k8sTrace(QStringLiteral("[K8sTLS] CA[%1] loaded OK — subject: %2")
                         .arg(i)
                         .arg(cn.isEmpty() ? QStringLiteral("?") : cn.first()));
        }
    }
    for (qsizetype i = 0; i < peerChain.size(); ++i)
        logPeerCertificate(peerChain[i], QStringLiteral("peer[%1]").arg(i), context.host);
    if (peerChain.isEmpty())
        k8sTrace(QStringLiteral("[K8S-TLS] host=%1 chain=EMPTY (no peer cert in trust)").arg(context.host));
}

} // namespace

// Accepts PEM text with any number of blocks, or one raw DER certificate. Bytes that are not valid
// UTF-8 are not searched for PEM but taken whole or not at all. Otherwise each BEGIN to END pair
// is decoded on its own, and a block that does not decode to a SEQUENCE is dropped without
// stopping the rest. An empty list means that nothing was found.
QList<QByteArray> extractDERCertificates(const QByteArray &data)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    if (utf8.hasError())
        return startsWithSequence(data) ? QList<QByteArray>{data} : QList<QByteArray>{};
    QList<QByteArray> blocks;
    bool inBlock = false;
    QByteArray collected;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        QString line = raw;
        while (!line.isEmpty() && (line.front() == QLatin1Char(' ') || line.front() == QLatin1Char('\t')))
            line.remove(0, 1);
        while (!line.isEmpty() && (line.back() == QLatin1Char(' ') || line.back() == QLatin1Char('\t')))
            line.chop(1);
        if (line.startsWith(QStringLiteral("-----BEGIN "))) {
            // A BEGIN inside an open block starts over, so a block whose END is missing is dropped
            // and its text does not run into the next one.
            collected.clear();
            inBlock = true;
        } else if (line.startsWith(QStringLiteral("-----END "))) {
            if (inBlock) {
                // By default fromBase64 ignores characters outside its alphabet, so the carriage
                // return that CRLF line ends leave on each line does no harm.
                const QByteArray der = QByteArray::fromBase64(collected);
                if (startsWithSequence(der))
                    blocks.append(der);
            }
            inBlock = false;
        } else if (inBlock && !line.isEmpty()) {
            collected += line.toLatin1();
        }
    }
    // DER whose bytes happen to be valid UTF-8 gets past the first test and has no BEGIN line; it
    // is caught here.
    if (blocks.isEmpty() && startsWithSequence(data))
        blocks.append(data);
    return blocks;
}

// Tries three forms in turn: a PEM block, raw DER, then base64 without BEGIN and END lines. Of
// several PEM blocks only the first is returned. In the last form a text starting "MIIB" decodes
// to bytes starting 0x30 0x82, which startsWithSequence accepts.
std::optional<QByteArray> derData(const QByteArray &data)
{
    const QList<QByteArray> blocks = extractDERCertificates(data);
    // extractDERCertificates returns raw DER unchanged, so a first block equal to the input means
    // there was no PEM; the next test then deals with it.
    if (!blocks.isEmpty() && blocks.first() != data)
        return blocks.first();
    if (startsWithSequence(data))
        return data;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data); // the decoder reads only when its result is taken
    if (utf8.hasError())
        return std::nullopt;
    const QByteArray decoded = QByteArray::fromBase64(data.trimmed());
    if (startsWithSequence(decoded))
        return decoded;
    return std::nullopt;
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The checks of the original trust engine and the TLS errors that stand for them here. The
// certificate-lifetime policies ("OtherTrustValidityPeriod", "ValidityPeriodMaximums",
// "SystemTrustValidityPeriod") and the key and hash grey/black lists ("GrayListedKey",
// "BlackListedLeaf", …) exist only in that engine: OpenSSL reports no such failures, so they
// never appear here and the lifetime-only bypass never applies. They are not reported as
// passed either: a check without a counterpart is simply not part of the result.
QString trustCheckName(QSslError::SslError error)
{
    static const QHash<QSslError::SslError, QString> table{
        {QSslError::HostNameMismatch, QStringLiteral("Hostname")},
        {QSslError::UnableToGetIssuerCertificate, QStringLiteral("AnchorTrusted")},
        {QSslError::UnableToGetLocalIssuerCertificate, QStringLiteral("AnchorTrusted")},
        {QSslError::UnableToVerifyFirstCertificate, QStringLiteral("AnchorTrusted")},
        {QSslError::SelfSignedCertificate, QStringLiteral("AnchorTrusted")},
        {QSslError::SelfSignedCertificateInChain, QStringLiteral("AnchorTrusted")},
        {QSslError::CertificateUntrusted, QStringLiteral("AnchorTrusted")},
        {QSslError::CertificateRejected, QStringLiteral("AnchorTrusted")},
        {QSslError::CertificateSignatureFailed, QStringLiteral("IdLinkage")},
        {QSslError::UnableToDecryptCertificateSignature, QStringLiteral("IdLinkage")},
        {QSslError::SubjectIssuerMismatch, QStringLiteral("IdLinkage")},
        {QSslError::AuthorityIssuerSerialNumberMismatch, QStringLiteral("IdLinkage")},
        {QSslError::UnableToDecodeIssuerPublicKey, QStringLiteral("WeakKey")},
        {QSslError::CertificateExpired, QStringLiteral("TemporalValidity")},
        {QSslError::InvalidNotAfterField, QStringLiteral("TemporalValidity")},
        {QSslError::CertificateNotYetValid, QStringLiteral("NotValidBefore")},
        {QSslError::InvalidNotBeforeField, QStringLiteral("NotValidBefore")},
        {QSslError::InvalidCaCertificate, QStringLiteral("BasicConstraints")},
        {QSslError::PathLengthExceeded, QStringLiteral("ChainLength")},
        {QSslError::InvalidPurpose, QStringLiteral("ExtendedKeyUsage")},
        {QSslError::CertificateRevoked, QStringLiteral("BlackListedLeaf")},
        {QSslError::CertificateBlacklisted, QStringLiteral("BlackListedLeaf")},
        {QSslError::NoPeerCertificate, QStringLiteral("NonEmptySubject")},
    };
    // Every other verification error is the engine's overall verdict.
    return table.value(error, QStringLiteral("CSSMTrustResult"));
}

// Names each kind of failure once, in sorted order. A self-signed certificate in the chain, an
// untrusted certificate and a host mismatch become AnchorTrusted and Hostname, as the first two
// share a name. NoError has to be left out, since trustCheckName would turn it into
// CSSMTrustResult like any error missing from its table.
QStringList failedTrustChecks(const QList<QSslError> &errors)
{
    QStringList names;
    for (const QSslError &error : errors)
        if (error.error() != QSslError::NoError)
            names << trustCheckName(error.error());
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    return names;
}

// These strings must match the ones lifetimePolicyFailures adds; a name changed in one place alone
// would make isApplePolicyOnlyFailure return false.
const QSet<QString> &lifetimePolicyChecks()
{
    static const QSet<QString> checks{QStringLiteral("OtherTrustValidityPeriod"),
                                      QStringLiteral("ValidityPeriodMaximums"),
                                      QStringLiteral("SystemTrustValidityPeriod")};
    return checks;
}

// Has no name in common with lifetimePolicyChecks. A name in neither set blocks as well, because
// isApplePolicyOnlyFailure asks for membership of the lifetime set first.
const QSet<QString> &blockingTrustChecks()
{
    static const QSet<QString> checks = [] {
        QSet<QString> names;
        for (const char *name :
             {"Hostname", "AnchorTrusted", "TemporalValidity", "NotValidBefore", "BasicConstraints", "KeyUsage",
              "ExtendedKeyUsage", "MissingIntermediate", "WeakKey", "WeakKeySize", "WeakSignature", "WeakHash",
              "WeakLeaf", "WeakIntermediates", "BlackListedKey", "BlackListedLeaf", "GrayListedKey", "GrayListedLeaf",
              "NonEmptySubject", "IssuerCommonName", "SignatureHashAlgorithms", "ChainLength", "CriticalExtensions",
              "UnparseableExtension", "IdLinkage", "CSSMTrustResult"})
            names.insert(QString::fromLatin1(name));
        return names;
    }();
    return checks;
}

// True when at least one check failed and each of them is a lifetime limit: ValidityPeriodMaximums
// alone gives true, together with Hostname it gives false. An empty set gives false, so a failure
// without named checks does not count as one of lifetime alone.
bool isApplePolicyOnlyFailure(const QSet<QString> &failedChecks)
{
    if (failedChecks.isEmpty())
        return false;
    for (const QString &check : failedChecks)
        if (!lifetimePolicyChecks().contains(check) || blockingTrustChecks().contains(check))
            return false;
    return true;
}

namespace {

// The leaf's validity in whole seconds and where it starts; none without both dates.
struct Validity {
    QDateTime from;
    qint64 seconds = 0;
};
std::optional<Validity> leafValidity(const QList<QSslCertificate> &chain)
{
    if (chain.isEmpty())
        return std::nullopt;
    const QDateTime from = chain.first().effectiveDate();
    const QDateTime until = chain.first().expiryDate();
    if (!from.isValid() || !until.isValid())
        return std::nullopt;
    // An end before the start gives negative seconds, which exceed no limit.
    return Validity{from, from.secsTo(until)};
}

// The caller owns the result and frees it with X509_free; it is null when OpenSSL cannot parse the
// certificate.
X509 *parsedCertificate(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    return d2i_X509(nullptr, &bytes, long(der.size()));
}

// Whether the chain ends at one of the anchors: it holds one, or its last certificate was
// issued by one (name and key identifier).
bool endsAtAnchor(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &anchors)
{
    for (const QSslCertificate &certificate : chain)
        if (anchors.contains(certificate))
            return true;
    // last() needs a chain that is not empty; lifetimePolicyFailures calls this only after
    // leafValidity has found a leaf.
    X509 *last = parsedCertificate(chain.last());
    if (!last)
        return false;
    bool issued = false;
    for (const QSslCertificate &anchor : anchors) {
        X509 *issuer = parsedCertificate(anchor);
        // The answer decides only which of two policy names is reported, not whether a limit was
        // broken.
        issued = issuer && X509_check_issued(issuer, last) == X509_V_OK;
        X509_free(issuer);
        if (issued)
            break;
    }
    X509_free(last);
    return issued;
}

constexpr qint64 daySeconds = 86400;

} // namespace

// Measures the leaf against two limits, each applying only to certificates that start on or after
// its date. With both in force, 900 days breaks both, 500 days only the shorter and exactly 398
// days neither. Without anchors, or without both dates, nothing is measured and the list is empty.
QStringList lifetimePolicyFailures(const QList<QSslCertificate> &peerChain, const QList<QSslCertificate> &anchors)
{
    const std::optional<Validity> validity = leafValidity(peerChain);
    if (anchors.isEmpty() || !validity)
        return {};
    static const QDateTime longLimitFrom(QDate(2019, 7, 1), QTime(0, 0), Qt::UTC);
    static const QDateTime shortLimitFrom(QDate(2020, 9, 1), QTime(0, 0), Qt::UTC);
    QStringList failed;
    if (validity->from >= longLimitFrom && validity->seconds > 825 * daySeconds)
        failed << QStringLiteral("ValidityPeriodMaximums");
    // Seconds are compared, not days: 398 days and one second is over the limit, though
    // peerCertificateSummary would still show 398.
    if (validity->from >= shortLimitFrom && validity->seconds > 398 * daySeconds)
        failed << (endsAtAnchor(peerChain, anchors) ? QStringLiteral("OtherTrustValidityPeriod")
                                                    : QStringLiteral("SystemTrustValidityPeriod"));
    std::sort(failed.begin(), failed.end());
    return failed;
}

// The code here passes 1, 5 or 6, from traceTrustedHandshake and trustResultCode. A number without
// a case, such as 2, keeps its value in the text: "unknown(2)".
QString trustResultName(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("invalid");
    case 1:
        return QStringLiteral("proceed");
    case 3:
        return QStringLiteral("deny");
    case 4:
        return QStringLiteral("unspecified");
    case 5:
        return QStringLiteral("recoverableTrustFailure");
    case 6:
        return QStringLiteral("fatalTrustFailure");
    case 7:
        return QStringLiteral("otherError");
    default:
        return QStringLiteral("unknown(%1)").arg(code);
    }
}

// Covers the first anchor alone, so a change to a later one does not show. The hash is cut to 32
// hex digits, the first 16 of its 32 bytes.
std::optional<QString> caCertificateFingerprint(const QList<QSslCertificate> &anchors)
{
    if (anchors.isEmpty())
        return std::nullopt;
    return QStringLiteral("sha256:") + sha256Hex(anchors.first().toDer()).left(32);
}

// Describes the first certificate, taken as the leaf; an empty chain leaves the struct's defaults.
K8sPeerCertificateSummary peerCertificateSummary(const QList<QSslCertificate> &chain)
{
    K8sPeerCertificateSummary summary;
    if (chain.isEmpty())
        return summary;
    const QSslCertificate &leaf = chain.first();
    summary.subject = distinguishedName(leaf, false);
    summary.issuer = distinguishedName(leaf, true);
    const QDateTime from = leaf.effectiveDate();
    const QDateTime until = leaf.expiryDate();
    if (from.isValid()) {
        summary.notBefore = isoDate(from);
        if (until.isValid()) {
            summary.notAfter = isoDate(until);
            // Whole days, with the rest cut off: one second short of 365 days gives 364.
            summary.lifetimeDays = int(from.secsTo(until) / 86400);
        }
    }
    return summary;
}

namespace {
// Atomic, so that one thread may ask while another loads the roots.
std::atomic_bool systemRootsRead = false;
}

// The first call reads the system store and later ones return the same list, so certificates added
// to the system meanwhile are not seen. Threads arriving during that first call wait for it. The
// flag is set only once the list is complete.
const QList<QSslCertificate> &k8sSystemRoots()
{
    static const QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
    systemRootsRead = true;
    return roots;
}

bool k8sSystemRootsRead()
{
    return systemRootsRead;
}

// Works on a copy of Qt's default configuration, so the default itself stays as it is. With
// skipTLSVerify the system roots are not touched, which spares the first caller the load. The
// client identity is set in either mode, as it proves the client to the server, not the reverse.
QSslConfiguration k8sSslConfiguration(const QList<QSslCertificate> &clusterCAs,
                                      const std::optional<K8sClientIdentity> &identity, bool skipTLSVerify)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (skipTLSVerify) {
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    } else {
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // The cluster's own CA beside the system roots, never instead of them.
        configuration.setCaCertificates(k8sSystemRoots() + clusterCAs);
    }
    if (identity) {
        configuration.setLocalCertificateChain(identity->chain);
        configuration.setPrivateKey(identity->key);
    }
    return configuration;
}

namespace {

// A failed evaluation with no TLS error of its own: only the lifetime limits were broken.
const QString lifetimeOnlyReason =
    QStringLiteral("the certificate is valid for longer than the certificate-lifetime limits allow");

// Revocation makes the failure final; any other is one the user could act on.
int trustResultCode(const QList<QSslError> &errors)
{
    for (const QSslError &error : errors)
        if (error.error() == QSslError::CertificateRevoked || error.error() == QSslError::CertificateBlacklisted)
            return 6;
    // An empty error list ends here too, so a lifetime-only failure is reported as
    // recoverableTrustFailure.
    return 5;
}

void traceEvaluation(const K8sHandshakeContext &context, const K8sTLSFailureDetail &detail, const QString &domain,
                     const QString &reason)
{
    const QString anchors = QString::number(context.anchors.size());
    // One arg call with all seven values fills the markers in a single pass; chained calls would
    // read a "%1" inside an error text as a marker of their own.
    k8sTrace(QStringLiteral("[K8S-TLS] host=%1 trustResult=%2 trusted=false errCode=%3 errDomain=%4 trustError=%5 "
                            "anchors=%6 failedChecks=%7")
                 .arg(context.host, detail.trustResult, QString::number(detail.errCode), domain, reason, anchors,
                      bracketList(detail.failedChecks)));
    k8sTrace(QStringLiteral("[K8sTLS] SecTrustEvaluateWithError → trusted=false error=%1 anchors=%2").arg(reason, anchors));
}

} // namespace

// For a handshake without TLS errors. When a lifetime limit is broken, the detail has errCode 0,
// trustResult recoverableTrustFailure and only lifetime names in failedChecks, so
// isApplePolicyOnly is true; the anchors cannot be empty then, as lifetimePolicyFailures would
// have found nothing.
std::optional<K8sTLSFailureDetail> lifetimePolicyDetail(const K8sHandshakeContext &context,
                                                        const QList<QSslCertificate> &peerChain)
{
    if (context.skipTLSVerify || lifetimePolicyFailures(peerChain, context.anchors).isEmpty())
        return std::nullopt;
    return trustFailureDetail(context, peerChain, {});
}

// Returns a detail only when a lifetime limit was broken, and then writes a bypass line too.
// nullopt covers both a chain with no failure and skipTLSVerify, where traceCommon has already
// noted that validation was passed over.
std::optional<K8sTLSFailureDetail> traceTrustedHandshake(const K8sHandshakeContext &context,
                                                         const QList<QSslCertificate> &peerChain)
{
    traceCommon(context, peerChain);
    if (context.skipTLSVerify)
        return std::nullopt;
    if (const std::optional<K8sTLSFailureDetail> detail = lifetimePolicyDetail(context, peerChain)) {
        traceEvaluation(context, *detail, QStringLiteral("CertificateLifetime"), lifetimeOnlyReason);
        logTLSBypass(context.clusterName, *detail);
        return detail;
    }
    k8sTrace(QStringLiteral("[K8S-TLS] host=%1 trustResult=%2 trusted=true errCode=0 errDomain=- trustError=<nil> "
                            "anchors=%3 failedChecks=[]")
                 .arg(context.host, trustResultName(1), QString::number(context.anchors.size())));
    k8sTrace(
        QStringLiteral("[K8sTLS] SecTrustEvaluateWithError → trusted=true error=<nil> anchors=%1").arg(context.anchors.size()));
    return std::nullopt;
}

// Builds the detail for refused and lifetime-only failures alike. errors may be empty, and so may
// the chain, in which case the certificate fields keep the summary's defaults.
K8sTLSFailureDetail trustFailureDetail(const K8sHandshakeContext &context, const QList<QSslCertificate> &peerChain,
                                       const QList<QSslError> &errors)
{
    // Each list is sorted, but their concatenation need not be: TemporalValidity followed by
    // OtherTrustValidityPeriod has to be put in order again.
    QStringList checks = failedTrustChecks(errors) + lifetimePolicyFailures(peerChain, context.anchors);
    checks.removeDuplicates();
    std::sort(checks.begin(), checks.end());
    K8sTLSFailureDetail detail;
    detail.host = context.host;
    detail.port = context.port;
    const K8sPeerCertificateSummary summary = peerCertificateSummary(peerChain);
    detail.subject = summary.subject;
    detail.issuer = summary.issuer;
    detail.notBefore = summary.notBefore;
    detail.notAfter = summary.notAfter;
    detail.lifetimeDays = summary.lifetimeDays;
    detail.failedChecks = checks;
    // errCode reflects the first error alone, while trustResult looks through all of them: a
    // revocation in second place gives fatalTrustFailure beside the code of the first.
    detail.errCode = errors.isEmpty() ? 0 : int(errors.first().error());
    detail.trustResult = trustResultName(trustResultCode(errors));
    detail.caFingerprint = caCertificateFingerprint(context.anchors);
    detail.isApplePolicyOnly =
        !context.anchors.isEmpty() && isApplePolicyOnlyFailure(QSet<QString>(checks.begin(), checks.end()));
    return detail;
}

void logTLSBypass(const QString &clusterName, const K8sTLSFailureDetail &detail)
{
    const QString line = QStringLiteral("[K8S-TLS-BYPASS] cluster=%1 host=%2 subject=%3 issuer=%4 rule=%5 lifetimeDays=%6 "
                                        "caFingerprint=%7 reason=ApplePolicyOnly")
                             .arg(clusterName, detail.host, detail.subject, detail.issuer,
                                  detail.failedChecks.join(QLatin1Char(',')), QString::number(detail.lifetimeDays),
                                  detail.caFingerprint.value_or(QStringLiteral("-")));
    k8sTrace(line);
    AppLogger::shared().info(line, LogSource::kubernetes);
}

// With an empty error list the trace shows "-" as the domain and "<nil>" as the reason, and
// errCode is 0. The returned detail is the one just logged, so a caller need not work it out
// again.
K8sTLSFailureDetail traceRefusedHandshake(const K8sHandshakeContext &context, const QList<QSslCertificate> &peerChain,
                                          const QList<QSslError> &errors)
{
    traceCommon(context, peerChain);
    const K8sTLSFailureDetail detail = trustFailureDetail(context, peerChain, errors);
    const QString reason = errors.isEmpty() ? QStringLiteral("<nil>") : errors.first().errorString();
    const int code = detail.errCode;
    const QString list = bracketList(detail.failedChecks);
    traceEvaluation(context, detail, errors.isEmpty() ? QStringLiteral("-") : QStringLiteral("QSslError"), reason);
    k8sTrace(QStringLiteral("[K8sTLS] FAIL — trust evaluation failed: %1. failedChecks=%2").arg(reason, list));
    AppLogger::shared().info(
        QStringLiteral("[K8sTLS] TLS trust evaluation failed for %1 — rule(s)=%2 errCode=%3 reason=%4. "
                       "Ensure certificate-authority-data in your kubeconfig is current and matches the server "
                       "certificate's CA.")
            .arg(context.host, list, QString::number(code), reason),
        LogSource::kubernetes);
    return detail;
}

// Several certificates of a chain can fail with the same text, so repeats are dropped. With no
// errors and no failed checks for a host h the result reads "the certificate of h is not trusted
// (handshake failed; checks: )".
QString describeTrustFailure(const K8sTLSFailureDetail &detail, const QList<QSslError> &errors)
{
    QStringList reasons;
    for (const QSslError &error : errors)
        reasons << error.errorString();
    reasons.removeDuplicates();
    return QStringLiteral("the certificate of %1 is not trusted (%2; checks: %3)")
        .arg(detail.host, reasons.isEmpty() ? QStringLiteral("handshake failed") : reasons.join(QStringLiteral("; ")),
             detail.failedChecks.join(QLatin1Char(',')));
}

} // namespace obre
