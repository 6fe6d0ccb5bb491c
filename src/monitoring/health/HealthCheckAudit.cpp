/*
 * Writes the start and end entries of a host's health check to the audit log, both carrying the
 * session's id, name and sidebar group.
 */
#include "monitoring/health/HealthCheckAudit.h"

#include "logging/AuditLogStore.h"

namespace obre {

using namespace Qt::StringLiterals;

void auditHealthCheckStarted(AuditLogStore &audit, const Session &session)
{
    audit.log(AuditCategory::healthCheck, u"health_check_started"_s, AuditSeverity::info, AuditTargetType::host,
              session.id, session.name, session.sidebarGroupName(), std::nullopt, std::nullopt,
              u"Health check started for '%1'"_s.arg(session.name), {}, AuditResult::started);
}

void auditHealthCheckCompleted(AuditLogStore &audit, const Session &session, HealthStatus status)
{
    const QString raw = healthStatuses.toRaw(status);
    // Healthy and unknown both end up as info, so only a critical or warning status raises the
    // severity.
    const AuditSeverity severity = status == HealthStatus::critical ? AuditSeverity::critical
        : status == HealthStatus::warning                           ? AuditSeverity::warning
                                                                    : AuditSeverity::info;
    // A warning already counts as a failure. Unknown does not: a check that could determine
    // nothing is logged as info with the result success.
    const bool failed = status == HealthStatus::critical || status == HealthStatus::warning;
    audit.log(AuditCategory::healthCheck, u"health_check_completed"_s, severity, AuditTargetType::host, session.id,
              session.name, session.sidebarGroupName(), std::nullopt, std::nullopt,
              u"Health check completed: %1 for '%2'"_s.arg(raw, session.name), {{u"status"_s, raw}},
              failed ? AuditResult::failure : AuditResult::success);
}

} // namespace obre
