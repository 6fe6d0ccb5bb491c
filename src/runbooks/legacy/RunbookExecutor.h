#pragma once

#include "runbooks/legacy/RunbookRemoteCommand.h"
#include "runbooks/legacy/RunbookSchedule.h"

#include "logging/AuditEvent.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

class AuditLogStore;
class RunbookStore;

// One health report as the health-check step shows it.
struct RunbookHealthReport {
    enum class Status { healthy, warning, critical, unknown };
    struct Item {
        Status status = Status::unknown;
        QString title;
        QString message;
    };
    QList<Item> checks;
    Status overallStatus = Status::unknown;
    QString summary;
};

// What the executor reaches outside the runbooks: the window's views, the health checks and
// the issues. Each is optional; a step whose service is missing is skipped with a reason.
struct RunbookExecutorServices {
    using HealthDone = std::function<void(RunbookHealthReport)>;
    std::function<void(const RunbookExecutionTarget &target, HealthDone done)> healthCheck;
    // Rebuilds the issue list and counts the active issues of a target id (none: no target);
    // nothing when there is no issue list to count.
    std::function<std::optional<int>(const std::optional<QUuid> &targetId)> countActiveIssues;
    std::function<void(RunbookAppAction action, const RunbookExecutionTarget &target)> performAppAction;
    // Shows a question to the operator, who answers through answerConfirmation(). Without it
    // no run can ask anyone.
    std::function<void()> confirmationRequested;
};

// Runs one first-generation runbook at a time against one target, step after step, keeping
// the live run, recording every finished run and updating the schedules that fired it. A run
// nobody watches never waits for an answer: a step that needs a person stops it.
class RunbookExecutor : public QObject {
    Q_OBJECT
public:
    struct ConfirmationRequest {
        QUuid id = QUuid::createUuid();
        QString title;
        QString body;
    };


    RunbookExecutor(RunbookStore &store, std::shared_ptr<RunbookRemoteCommandTransport> transport,
                    AuditLogStore *audit = nullptr, QObject *parent = nullptr);
    ~RunbookExecutor() override;

    void setServices(RunbookExecutorServices services) { m_services = std::move(services); }
    const RunbookExecutorServices &services() const { return m_services; }

    // Starts the run and returns at once; false, with nothing done, while another run is in
    // progress.
    bool run(const Runbook &runbook, const RunbookExecutionTarget &target, const QMap<QString, QString> &parameterValues,
             RunbookTrigger trigger);
    // Stops the run in progress before its next step; a running command is ended.
    void cancel();

    bool isRunning() const { return m_running; }
    const std::optional<RunbookRun> &activeRun() const { return m_activeRun; }
    const std::optional<ConfirmationRequest> &pendingConfirmation() const { return m_pending; }
    // The answer to the pending question; another id (an old question) is ignored.
    void answerConfirmation(const QUuid &requestId, bool confirmed);

    // "✅ Uptime", "⚠️ …", "❌ …", "⬜ …".
    static QString commandResultLine(const RunbookCommandResult &result);
    // "4 steps · 3 passed · 1 failed".
    static QString summaryText(const RunbookRun &run);

    // The time limit of a remote command step, in seconds, whatever the step says.
    static constexpr qint64 remoteCommandTimeLimit = 30;

    // The texts a stopped step and run carry.
    static inline const QString needsAPerson = QStringLiteral("needs a person");

signals:
    void activeRunChanged();
    void runningChanged(bool running);
    void confirmationChanged();
    void runFinished(const obre::RunbookRun &run);

private:
    struct Current;
    using StepDone = std::function<void(RunbookStepResult)>;

    void nextStep();
    void stepFinished(RunbookStepResult result);
    void finish(std::optional<RunbookRunStatus> stoppedAs, const QString &stopSummary);
    void stopBeforeSteps(RunbookRunStatus status, const QString &summary);
    void publish();

    bool unattended() const;
    std::optional<QString> refusal(bool &asksFirst, QString &question) const;
    void ask(const QString &title, const QString &body, std::function<void(bool)> answered);

    void runManual(const RunbookStep &step, StepDone done);
    void runConfirmation(const RunbookStep &step, StepDone done);
    void runAppAction(const RunbookStep &step, StepDone done);
    void runRemoteCommand(const RunbookStep &step, StepDone done);
    void runPipeline(const RunbookStep &step, StepDone done);
    void runPipelineCommand(std::shared_ptr<struct PipelineState> state);
    void runHealthCheck(const RunbookStep &step, StepDone done);
    void runIssueScan(const RunbookStep &step, StepDone done);
    // Runs a command; `done` is called on this object's thread unless the run went away.
    void remote(const Session &session, const QString &command, qint64 timeoutSeconds,
                std::function<void(RunbookRemoteOutcome)> done);

    void audit(const QString &action, const QString &message, const QMap<QString, QString> &details,
               AuditResult result);

    RunbookStore &m_store;
    std::shared_ptr<RunbookRemoteCommandTransport> m_transport;
    AuditLogStore *m_auditStore;
    RunbookExecutorServices m_services;

    bool m_running = false;
    std::optional<RunbookRun> m_activeRun;
    std::optional<ConfirmationRequest> m_pending;
    std::function<void(bool)> m_pendingAnswer;
    std::unique_ptr<Current> m_current;
};

} // namespace obre
