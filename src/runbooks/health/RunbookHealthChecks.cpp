/*
 * Adapts the app's health check service and issue store to the hooks that a runbook's health-check
 * and issue-scan steps call. Both factories return closures that do their work on each call, so
 * tabs and issues are as current as the step. The health hook passes its report through
 * runbookHealthReport() to `done` before it returns.
 */
#include "runbooks/health/RunbookHealthChecks.h"

#include "monitoring/IssuesStore.h"

#include <algorithm>

namespace obre {

namespace {

RunbookHealthReport::Status stepStatus(HealthStatus status)
{
    switch (status) {
    case HealthStatus::healthy:
        return RunbookHealthReport::Status::healthy;
    case HealthStatus::warning:
        return RunbookHealthReport::Status::warning;
    case HealthStatus::critical:
        return RunbookHealthReport::Status::critical;
    case HealthStatus::unknown:
        break;
    }
    // Reached for unknown and for a value outside the enum, so an unrecognised status never reads
    // as healthy.
    return RunbookHealthReport::Status::unknown;
}

} // namespace

RunbookHealthReport runbookHealthReport(const HealthCheckReport &report)
{
    RunbookHealthReport out;
    for (const HealthCheckItem &item : report.checks)
        out.checks << RunbookHealthReport::Item{stepStatus(item.status), item.title, item.message};
    out.overallStatus = stepStatus(report.overallStatus);
    out.summary = report.summary;
    return out;
}

std::function<void(const RunbookExecutionTarget &target, RunbookExecutorServices::HealthDone done)>
runbookHealthCheck(const HealthCheckService &service, std::function<QList<WorkspaceTab>()> activeTabs)
{
    return [&service, activeTabs = std::move(activeTabs)](const RunbookExecutionTarget &target,
                                                          const RunbookExecutorServices::HealthDone &done) {
        // The session is tried first, and each branch returns, so `done` is called exactly once.
        // An empty `activeTabs` function counts as no open tabs.
        if (const Session *session = target.session()) {
            done(runbookHealthReport(service.checkSession(*session, activeTabs ? activeTabs() : QList<WorkspaceTab>{})));
            return;
        }
        if (const TunnelConfig *tunnel = target.tunnelConfig()) {
            done(runbookHealthReport(service.checkTunnel(*tunnel)));
            return;
        }
        // The executor skips a global target before asking.
        done({});
    };
}

std::function<std::optional<int>(const std::optional<QUuid> &targetId)>
runbookIssueCount(std::function<IssuesStore *()> issues)
{
    return [issues = std::move(issues)](const std::optional<QUuid> &targetId) -> std::optional<int> {
        // Asked for on each call, so a store that appears later is picked up. No store gives
        // nullopt, while a store without matching issues gives 0.
        IssuesStore *store = issues ? issues() : nullptr;
        if (!store)
            return std::nullopt;
        store->merge();
        const QList<AppIssue> active = store->activeIssues();
        return int(std::ranges::count_if(active, [&](const AppIssue &issue) { return issue.targetId == targetId; }));
    };
}

} // namespace obre
