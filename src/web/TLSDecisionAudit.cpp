#include "web/TLSDecisionAudit.h"

#include "logging/AuditLogStore.h"

namespace obre {

void auditTLSDecision(AuditLogStore &audit, TLSDecision decision, const TLSFailureInfo &failure,
                      const std::optional<QUuid> &tabId, const std::optional<QString> &environment)
{
    const QString target = failure.host + QLatin1Char(':') + QString::number(failure.port);
    QString action;
    QString message;
    AuditSeverity severity = AuditSeverity::info;
    AuditResult result = AuditResult::success;
    switch (decision) {
    case TLSDecision::trusted:
        action = QStringLiteral("web.certificate_trusted");
        message = QStringLiteral("Trusted the certificate of %1 for this session").arg(target);
        severity = AuditSeverity::warning;
        break;
    case TLSDecision::cancelled:
        action = QStringLiteral("web.certificate_refused");
        message = QStringLiteral("Refused the certificate of %1").arg(target);
        result = AuditResult::cancelled;
        break;
    case TLSDecision::openedExternally:
        action = QStringLiteral("web.certificate_opened_externally");
        message = QStringLiteral("Opened %1 in the default browser after a certificate warning").arg(failure.urlString);
        break;
    case TLSDecision::refusedByProdGate:
        action = QStringLiteral("web.certificate_trust_denied");
        message = QStringLiteral("Trusting the certificate of %1 was not authorised").arg(target);
        severity = AuditSeverity::warning;
        result = AuditResult::denied;
        break;
    }
    QMap<QString, QString> details{{QStringLiteral("host"), failure.host},
                                   {QStringLiteral("port"), QString::number(failure.port)},
                                   {QStringLiteral("reason"), failure.reasonText}};
    if (failure.sha256Fingerprint)
        details.insert(QStringLiteral("sha256"), *failure.sha256Fingerprint);
    audit.log(AuditCategory::web, action, severity, AuditTargetType::webTab, tabId, target, environment, QStringLiteral("web"),
              std::nullopt, message, details, result);
}

} // namespace obre
