#include "RDPAuditEvents.h"

#include "logging/AuditLogStore.h"

namespace obre::RDPAuditEvents {

namespace {

void certificateEvent(const QString &action, AuditSeverity severity, const QString &message, const QString &host,
                      int port, const QString &fingerprint, const QString &commonName, const QString &issuer)
{
    QMap<QString, QString> details{{QStringLiteral("host"), host}};
    if (port > 0)
        details.insert(QStringLiteral("port"), QString::number(port));
    if (!fingerprint.isEmpty())
        details.insert(QStringLiteral("fingerprint"), fingerprint);
    if (!commonName.isEmpty())
        details.insert(QStringLiteral("commonName"), commonName);
    if (!issuer.isEmpty())
        details.insert(QStringLiteral("issuer"), issuer);
    AuditLogStore::shared().log(AuditCategory::rdp, action, severity, AuditTargetType::host, std::nullopt,
                                host.isEmpty() ? std::nullopt : std::optional(host), std::nullopt, std::nullopt,
                                std::nullopt, message, details, AuditResult::success);
}

} // namespace

void certificateTrusted(const QString &host, int port, const QString &fingerprint, const QString &commonName,
                        const QString &issuer)
{
    certificateEvent(QStringLiteral("rdp_certificate_trusted"), AuditSeverity::info,
                     QLatin1String("RDP server certificate trusted for ") + host + QLatin1String(":")
                         + QString::number(port),
                     host, port, fingerprint, commonName, issuer);
}

void certificateChanged(const QString &host, int port, const QString &fingerprint, const QString &commonName,
                        const QString &issuer)
{
    certificateEvent(QStringLiteral("rdp_certificate_changed"), AuditSeverity::warning,
                     QLatin1String("RDP server certificate CHANGED for ") + host + QLatin1String(":")
                         + QString::number(port) + QStringLiteral(" — re-trusted by operator"),
                     host, port, fingerprint, commonName, issuer);
}

} // namespace obre::RDPAuditEvents
