#pragma once

#include "model/WorkspaceTab.h"
#include "monitoring/health/HealthCheckService.h"
#include "runbooks/legacy/RunbookExecutor.h"

#include <functional>

namespace obre {

// A health check service's report as a first-generation runbook's health-check step records it.
RunbookHealthReport runbookHealthReport(const HealthCheckReport &report);

// The health-check step's hook: a host target gets the session report (with the open tabs
// `activeTabs` gives), a tunnel target the tunnel report. The service must outlive the hook.
std::function<void(const RunbookExecutionTarget &target, RunbookExecutorServices::HealthDone done)>
runbookHealthCheck(const HealthCheckService &service, std::function<QList<WorkspaceTab>()> activeTabs);

} // namespace obre
