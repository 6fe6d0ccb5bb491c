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

class IssuesStore;

// The issue-scan step's hook: rebuilds the issue list of the store `issues` gives (now, not
// after the store's quiet period) and counts its active issues whose target is the step's (no
// target id: the issues without one). Nothing while there is no store.
std::function<std::optional<int>(const std::optional<QUuid> &targetId)>
runbookIssueCount(std::function<IssuesStore *()> issues);

} // namespace obre
