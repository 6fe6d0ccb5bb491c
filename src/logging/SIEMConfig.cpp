// The stored SIEM configuration: the "siem." defaults, the custom CA file and the
// snapshot built from them.
#include "SIEMConfig.h"

#include "SIEMKeychain.h"
#include "SIEMSettings.h"
#include "core/EnumTable.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace obre {

namespace {
// Each entry pairs the enum value with its stored text and its display text. The stored text is
// what existing settings hold, so changing it would make them fall back to TLS.
constexpr EnumTable transportKinds{std::array{
    EnumEntry{SIEMTransportKind::tls, "tls", "TLS"},
    EnumEntry{SIEMTransportKind::tcp, "tcp", "TCP"},
}};
} // namespace

QString toRaw(SIEMTransportKind kind)
{
    return transportKinds.toRaw(kind);
}

QString displayName(SIEMTransportKind kind)
{
    return transportKinds.displayName(kind);
}

// A setting that was never stored arrives as empty text and so also ends up as TLS.
SIEMTransportKind siemTransportKindFromStored(const QString &text)
{
    return transportKinds.fromRaw(text).value_or(SIEMTransportKind::tls);
}

SyslogFormatter::Options SIEMConfig::formatterOptions() const
{
    SyslogFormatter::Options options;
    options.appName = appName;
    options.facility = facility;
    options.enterpriseId = enterpriseId;
    // An empty organization leaves the option at the formatter's own default instead of overriding
    // it with empty text.
    if (!organization.isEmpty())
        options.organization = organization;
    options.includeBOM = true;
    return options;
}

// Joins what identifies a connection, for example "tls|logs.example.org|6514|true". Settings that
// shape just the message, such as facility or app name, stay out, so changing them doesn't alter
// the key.
QString SIEMConfig::transportKey() const
{
    return toRaw(transport) + u'|' + host + u'|' + QString::number(port) + u'|'
        + (tlsVerify ? QStringLiteral("true") : QStringLiteral("false"));
}

SIEMConfig SIEMSettings::loadConfig()
{
    return loadConfig(UserDefaults::standard());
}

// The fallbacks repeat the member defaults in SIEMConfig; keep the two in step. Besides the
// defaults store, each call checks the CA file and reads the keychain, so it costs more than
// isExportEnabled().
SIEMConfig SIEMSettings::loadConfig(UserDefaults &ud)
{
    SIEMConfig config;
    config.enabled = ud.boolOr(QStringLiteral("siem.enabled"), false);
    config.host = ud.stringOr(QStringLiteral("siem.host"), QString());
    config.port = ud.intOr(QStringLiteral("siem.port"), 6514);
    config.transport = siemTransportKindFromStored(ud.stringOr(QStringLiteral("siem.transport"), QString()));
    config.tlsVerify = ud.boolOr(QStringLiteral("siem.tlsVerify"), true);
    config.facility = ud.intOr(QStringLiteral("siem.facility"), 16);
    // Missing or unrecognized severity text becomes info.
    config.minSeverity =
        auditSeverityFromRaw(ud.stringOr(QStringLiteral("siem.minSeverity"), QString())).value_or(AuditSeverity::info);
    config.appName = ud.stringOr(QStringLiteral("siem.appName"), QStringLiteral("OBRE"));
    config.enterpriseId = ud.stringOr(QStringLiteral("siem.enterpriseId"), QString());
    config.organization = ud.stringOr(QStringLiteral("siem.organization"), QString());
    // The path is set only while the file exists, so has_value() doubles as "a custom CA is
    // installed"; the SIEMSettings constructor relies on that.
    if (customCAInstalled())
        config.caCertPath = customCAURL();
    config.hasClientIdentity = SIEMKeychain().hasStoredIdentity();
    return config;
}

// Reads the single flag, without the file and keychain access of loadConfig().
bool SIEMSettings::isExportEnabled()
{
    return UserDefaults::standard().boolOr(QStringLiteral("siem.enabled"), false);
}

QString SIEMSettings::customCAURL()
{
    return AppPaths::dataFile(QStringLiteral("siem_ca.pem"));
}

// Tells that a regular file is there, not that it holds a usable certificate.
bool SIEMSettings::customCAInstalled()
{
    return QFileInfo(customCAURL()).isFile();
}

std::expected<void, QString> SIEMSettings::installCustomCA(const QByteArray &bytes)
{
    const QString path = customCAURL();
    // The folder has to exist before the atomic replace can write into it.
    if (!AppPaths::ensurePrivateDirectory(QFileInfo(path).absolutePath()))
        return std::unexpected(QStringLiteral("Could not create the folder for %1.").arg(path));
    return AtomicFile::replace(path, bytes);
}

void SIEMSettings::removeCustomCA()
{
    QFile::remove(customCAURL());
}

// Accepts PEM text with any number of certificates, or the bytes of one DER certificate. Input
// that is neither gives an empty list.
QList<QSslCertificate> SIEMSettings::parseCertificates(const QByteArray &bytes)
{
    static const QString begin = QStringLiteral("-----BEGIN CERTIFICATE-----");
    static const QString end = QStringLiteral("-----END CERTIFICATE-----");
    QList<QSslCertificate> certificates;
    const QString text = QString::fromUtf8(bytes);
    // Bytes that aren't valid UTF-8 change on the way through QString and back, which tells binary
    // DER from text.
    const bool isText = text.toUtf8() == bytes;
    if (isText && text.contains(QLatin1String("BEGIN CERTIFICATE"))) {
        qsizetype from = 0;
        while (true) {
            // Each round handles one BEGIN/END pair, and a BEGIN without an END finishes the scan.
            // Text around the pairs is ignored.
            const qsizetype start = text.indexOf(begin, from);
            if (start < 0)
                break;
            const qsizetype stop = text.indexOf(end, start + begin.size());
            if (stop < 0)
                break;
            // Every white-space and line-break character goes, not only ASCII's (a PEM pasted
            // through a document can carry no-break spaces).
            QString body = text.mid(start + begin.size(), stop - start - begin.size());
            body.removeIf([](QChar c) { return c.isSpace(); });
            // Decoding is strict: a block with a stray character is skipped as a whole, and the
            // blocks after it are still read.
            if (auto der = QByteArray::fromBase64Encoding(body.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
                der && !(*der).isEmpty()) {
                QSslCertificate certificate(*der, QSsl::Der);
                if (!certificate.isNull())
                    certificates << certificate;
            }
            from = stop + end.size();
        }
        // Text with a certificate header is never retried as DER, even when no block could be
        // read.
        return certificates;
    }
    QSslCertificate certificate(bytes, QSsl::Der);
    if (!certificate.isNull())
        certificates << certificate;
    return certificates;
}

// Goes through parseCertificates(), so a PEM file and a DER file both come out as DER. A missing
// or unreadable file gives an empty list.
QList<QByteArray> SIEMSettings::customCACertificateData()
{
    QFile file(customCAURL());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> ders;
    for (const QSslCertificate &certificate : parseCertificates(file.readAll()))
        ders << certificate.toDer();
    return ders;
}

} // namespace obre
