/*
 * Writes one wrong password to both the console and the audit log with the same message.
 */
#include "security/WrongPasswordAudit.h"

#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"

namespace obre {

void recordWrongLocalPassword(AuditLogStore &audit, const QString &reason)
{
    const QString message = QStringLiteral("Incorrect password for: %1").arg(reason);
    AppLogger::shared().warning(message, LogSource::security);
    // The PROD mark is taken from the reason's own text, matching case: "PROD-db" sets it,
    // "prod-db" leaves it empty.
    audit.log(AuditCategory::security, QStringLiteral("local_auth_failed"), AuditSeverity::warning, std::nullopt,
              std::nullopt, std::nullopt, reason.contains(QLatin1StringView("PROD")) ? std::optional<QString>(QStringLiteral("PROD")) : std::nullopt,
              std::nullopt, std::nullopt, message, {{QStringLiteral("reason"), reason}}, AuditResult::denied);
}

} // namespace obre
