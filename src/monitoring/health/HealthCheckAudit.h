#pragma once

#include "model/Session.h"
#include "monitoring/AppIssue.h"

namespace obre {

class AuditLogStore;

// A host's health check in the audit log: "health_check_started" when it begins and
// "health_check_completed" with the overall status when its report is there. The host
// dashboard's check records both.
void auditHealthCheckStarted(AuditLogStore &audit, const Session &session);
void auditHealthCheckCompleted(AuditLogStore &audit, const Session &session, HealthStatus status);

} // namespace obre
