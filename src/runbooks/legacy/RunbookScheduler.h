#pragma once

#include "runbooks/legacy/RunbookSchedule.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace obre {

class RunbookStore;

// Fires the first-generation schedules without anyone at the keyboard: the launch schedules
// once per process, and every due schedule every minute from a minute after start. Runbooks that are
// destructive or stop to ask are never started: the console says so on every pass while the
// schedule stays due. A schedule whose host or tunnel is gone runs on the global target. A run
// the busy executor could not take is written to the history with its reason.
class RunbookScheduler : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Starts a run with the trigger "schedule"; false when the executor is busy.
        std::function<bool(const Runbook &, const RunbookExecutionTarget &, const QMap<QString, QString> &)> startRun;
        std::function<QList<Session>()> sessions;
        std::function<QList<TunnelConfig>()> tunnels;
        std::function<QDateTime()> clock; // the current time (UTC) by default
        QTimeZone zone = QTimeZone::systemTimeZone();
    };

    static constexpr int tickIntervalMs = 60'000;

    RunbookScheduler(RunbookStore &store, Hooks hooks, QObject *parent = nullptr);

    // The window's saved sessions; none (when the window's content goes) pauses the scheduler
    // until the next start, so no schedule is judged against an empty inventory.
    void setSessions(std::function<QList<Session>()> sessions);

    // Fires the launch schedules on the first call and starts the minute timer, whose first
    // tick comes a minute later; a later call restarts the timer only.
    void start();
    // One pass over the schedules.
    void tick();

    bool hasStarted() const { return m_started; }

private:
    void fire(const RunbookSchedule &schedule, const QDateTime &now);
    // The run that never started, kept in the history with why, and the schedule moved on.
    void recordSkipped(const RunbookSchedule &schedule, const QDateTime &now, const QString &reason);
    void advance(RunbookSchedule schedule, const QDateTime &now, std::optional<RunbookRunStatus> status);
    RunbookExecutionTarget resolveTarget(const RunbookSchedule &schedule) const;
    QDateTime now() const;

    RunbookStore &m_store;
    Hooks m_hooks;
    QTimer m_timer;
    bool m_started = false;
    bool m_firedOnLaunch = false;
};

} // namespace obre
