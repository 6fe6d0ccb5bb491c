#include "runbooks/legacy/RunbookScheduler.h"

#include "console/AppLogger.h"
#include "model/TunnelsStore.h"
#include "runbooks/legacy/RunbookExecutor.h"
#include "runbooks/legacy/RunbookStore.h"

namespace obre {

RunbookScheduler::RunbookScheduler(RunbookStore &store, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_hooks(std::move(hooks))
{
    m_timer.setInterval(tickIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RunbookScheduler::tick);
}

void RunbookScheduler::setSessions(std::function<QList<Session>()> sessions)
{
    m_hooks.sessions = std::move(sessions);
    if (!m_hooks.sessions)
        m_timer.stop();
}

QDateTime RunbookScheduler::now() const
{
    return m_hooks.clock ? m_hooks.clock() : QDateTime::currentDateTimeUtc();
}

void RunbookScheduler::start()
{
    if (!m_hooks.sessions)
        return;
    m_started = true;
    if (!m_firedOnLaunch) {
        m_firedOnLaunch = true;
        const QDateTime launched = now();
        for (const RunbookSchedule &schedule : QList<RunbookSchedule>(m_store.schedules()))
            if (schedule.isEnabled && schedule.schedule.kind == RunbookScheduleRule::Kind::onAppLaunch)
                fire(schedule, launched);
    }
    // The first pass comes a minute after start: a launch run has the executor to itself first.
    m_timer.start();
}

void RunbookScheduler::tick()
{
    if (!m_started || !m_hooks.sessions)
        return;
    const QDateTime current = now();
    // A copy: firing writes schedules back.
    for (const RunbookSchedule &schedule : QList<RunbookSchedule>(m_store.schedules())) {
        if (!schedule.isEnabled || schedule.schedule.kind == RunbookScheduleRule::Kind::onAppLaunch)
            continue;
        std::optional<QDateTime> due = schedule.nextRunAt;
        if (!due)
            due = schedule.schedule.nextRunDate(schedule.lastRunAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)),
                                                m_hooks.zone);
        if (due && current >= *due)
            fire(schedule, current);
    }
}

// A host or tunnel that is gone leaves the global target.
RunbookExecutionTarget RunbookScheduler::resolveTarget(const RunbookSchedule &schedule) const
{
    if (!schedule.targetId)
        return RunbookExecutionTarget::global();
    if (schedule.targetType == RunbookTargetType::host) {
        const QList<Session> sessions = m_hooks.sessions();
        for (const Session &session : sessions)
            if (session.id == *schedule.targetId)
                return RunbookExecutionTarget::host(session);
    } else if (schedule.targetType == RunbookTargetType::tunnel) {
        const QList<TunnelConfig> tunnels = m_hooks.tunnels ? m_hooks.tunnels() : QList<TunnelConfig>();
        for (const TunnelConfig &tunnel : tunnels)
            if (tunnel.id == *schedule.targetId)
                return RunbookExecutionTarget::tunnel(tunnel);
    }
    return RunbookExecutionTarget::global();
}

void RunbookScheduler::fire(const RunbookSchedule &schedule, const QDateTime &now)
{
    AppLogger &log = AppLogger::shared();
    const auto runbook = m_store.runbook(schedule.runbookId);
    if (!runbook) {
        log.warning(QStringLiteral("Scheduled runbook '%1' not found.").arg(schedule.runbookName), LogSource::runbooks);
        return;
    }
    const bool asks = std::any_of(runbook->steps.cbegin(), runbook->steps.cend(),
                                  [](const RunbookStep &step) { return step.requiresConfirmation; });
    if (runbook->riskLevel == RunbookRiskLevel::destructive || asks) {
        const QString reason = QStringLiteral("Scheduled runbook '%1' skipped: contains destructive/confirmation steps. "
                                              "Manual run required.")
                                   .arg(runbook->name);
        // The schedule's times stay: it stays due, and says so on every pass, until the runbook
        // is changed or the schedule switched off.
        log.warning(reason, LogSource::runbooks);
        return;
    }
    const RunbookExecutionTarget target = resolveTarget(schedule);
    log.activity(QStringLiteral("Scheduled runbook '%1' firing for '%2'").arg(runbook->name, target.displayName()),
                 LogSource::runbooks);
    const bool started = m_hooks.startRun && m_hooks.startRun(*runbook, target, schedule.parameters);
    if (!started) {
        log.warning(QStringLiteral("Scheduled runbook '%1' dropped: another runbook run was in progress.").arg(runbook->name),
                    LogSource::runbooks);
        recordSkipped(schedule, now, QStringLiteral("Dropped: another runbook run was in progress."));
        return;
    }
    advance(schedule, now, std::nullopt);
}

void RunbookScheduler::recordSkipped(const RunbookSchedule &schedule, const QDateTime &now, const QString &reason)
{
    RunbookRun run;
    run.runbookId = schedule.runbookId;
    run.runbookName = schedule.runbookName;
    run.targetType = schedule.targetType;
    run.targetId = schedule.targetId;
    run.targetName = schedule.targetName;
    run.startedAt = now;
    run.endedAt = now;
    run.status = RunbookRunStatus::cancelled;
    run.summary = reason;
    run.parameterValues = schedule.parameters;
    run.triggeredBy = RunbookTrigger::schedule;
    m_store.recordRun(run);
    advance(schedule, now, RunbookRunStatus::cancelled);
}

void RunbookScheduler::advance(RunbookSchedule schedule, const QDateTime &now, std::optional<RunbookRunStatus> status)
{
    // The stored copy may have changed while the run started (a run that ended at once).
    for (const RunbookSchedule &stored : m_store.schedules())
        if (stored.id == schedule.id)
            schedule = stored;
    schedule.lastRunAt = now;
    schedule.nextRunAt = schedule.schedule.nextRunDate(now, m_hooks.zone);
    if (status)
        schedule.lastStatus = status;
    m_store.updateSchedule(schedule);
}

} // namespace obre
