#pragma once

#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/execution/RunbookAudit.h"
#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/execution/RunbookExecutionState.h"
#include "runbooks/execution/RunbookPreflightLint.h"
#include "runbooks/execution/RunbookSecretResolver.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <coroutine>
#include <vector>
#include <functional>
#include <memory>

namespace obre {

// Everything one run is started with.
struct RunbookRunRequest {
    RunbookProject project;
    RunbookPipeline pipeline;
    QList<RunbookResolvedTarget> targets;
    QMap<QString, QString> inputValues;
    RunbookInitiator initiator;
    std::shared_ptr<RunbookSecretResolver> resolver;
    bool dryRun = false;
    RunbookTrigger trigger = RunbookTrigger::manual;
};

// Runs one pipeline on its targets: one after the other, several at once (a sliding window)
// or in rolling batches that pause between them and stop after too many failures. On each
// target the steps run in order with their conditions, confirmations, retries and captured
// outputs, and a failed target runs the pipeline's rollback steps when it asks for that.
// Output is masked before anyone sees or keeps it. Lives on the UI thread; drivers work off
// it and their events are carried back to it.
class RunbookExecutorV2 : public QObject {
    Q_OBJECT
public:
    enum class ConfirmationOutcome { approved, cancelled };

    struct Settings {
        qsizetype streamingLineCap = 200;
        // The most output lines a step publishes in one pass of the event loop; a backlog (a
        // burst, or a loop that was kept away) goes out over several, so views keep drawing.
        qsizetype streamingLinesPerTurn = 500;
        qsizetype stdoutHeadCap = 5120;
        qsizetype stderrHeadCap = 2048;
        RunbookPreflightLint::Checkers checkers;
        // An unanswered confirmation counts as cancelled after this long: a question nobody
        // answers would otherwise hold the run, and the targets it has reached, for ever.
        std::chrono::milliseconds confirmationTimeLimit = std::chrono::minutes(30);
        // Where run and step events go; nothing: the shared audit log.
        std::function<void(const AuditEventInput &)> audit;
    };

    RunbookExecutorV2(const RunbookDriverRegistry &drivers, Settings settings, QObject *parent = nullptr);

    // Never fails: what goes wrong ends up in the record and the state.
    QCoro::Task<RunbookExecution> run(RunbookRunRequest request, std::shared_ptr<RunbookExecutionState> state);
    // Stops every running step and waiting confirmation; nothing further starts.
    void cancel();
    // The operator's answer to a request shown in the live state. Refused (false) when no such
    // request waits, or when it asks for a typed phrase and an approval brings another text.
    bool resolveConfirmation(const QUuid &requestId, bool approved, const QString &typedPhrase = {});

    // The results of a step that never reached a driver's stream: stopped (its stdout head
    // "cancelled") or refused with a message (its stderr head, counted in UTF-8 bytes). Both
    // end now.
    static RunbookStepResultV2 cancelledStepResult(const RunbookPipelineStep &step, const QDateTime &startedAt,
                                                   qint64 retriesUsed);
    static RunbookStepResultV2 failedStepResult(const RunbookPipelineStep &step, const QDateTime &startedAt,
                                                const QString &message, qint64 retriesUsed);

private:
    // Suspends until the next pass of notify(); the caller checks its condition again.
    struct WakeAwaiter {
        RunbookExecutorV2 *executor;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { executor->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    WakeAwaiter nextWake() { return WakeAwaiter{this}; }
    void resumeWaiters();

    struct StepOutput {
        QByteArray stdoutCapture;
        QString lastStdoutLine;
    };
    struct Schedule {
        QList<RunbookTargetResult> results;
        qsizetype finished = 0;
    };
    // One target's shared driver sessions and the steps already sent ahead on them.
    struct Lane;

    QCoro::Task<> runTargetInto(const RunbookRunRequest &request, RunbookResolvedTarget target,
                                std::shared_ptr<RunbookExecutionState> state, std::shared_ptr<Schedule> schedule);
    QCoro::Task<RunbookTargetResult> runTarget(const RunbookRunRequest &request, const RunbookResolvedTarget &target,
                                               RunbookExecutionState &state);
    QCoro::Task<RunbookStepResultV2> runStep(const RunbookRunRequest &request, const RunbookResolvedTarget &target,
                                           const RunbookPipelineStep &step, qsizetype index,
                                           const QMap<QString, QString> &outputs, RunbookExecutionState &state,
                                           StepOutput &output, Lane &lane);
    QCoro::Task<RunbookStepResultV2> runAttempt(const RunbookRunRequest &request, const RunbookResolvedTarget &target,
                                              const RunbookPipelineStep &step, const QMap<QString, QString> &outputs,
                                              RunbookExecutionState &state, StepOutput &output, Lane &lane);
    // The driver request of a step, its placeholders filled; why it can't be made otherwise.
    std::expected<RunbookDriverRequest, QString> driverRequestFor(const RunbookRunRequest &request,
                                                                  const RunbookResolvedTarget &target,
                                                                  const RunbookPipelineStep &step,
                                                                  const QMap<QString, QString> &outputs) const;
    // Opens the logins of the `starting` targets that start first, where the first step needs
    // no decision before it is sent, while the preflight runs; no step goes down them before
    // it has passed.
    void openLoginsEarly(const RunbookRunRequest &request, qsizetype starting);
    // Sends the steps after the lane's current one that need nothing from its end (no
    // confirmation, condition, retry, secret or output between them) ahead on its session.
    void sendAhead(const RunbookRunRequest &request, const RunbookResolvedTarget &target,
                   const QMap<QString, QString> &outputs, Lane &lane);
    QCoro::Task<ConfirmationOutcome> requestConfirmation(const RunbookPipelineStep &step,
                                                         const RunbookResolvedTarget &target,
                                                         RunbookExecutionState &state);
    // Takes a request off the screen and out of the queue, and frees the slot for the next.
    void withdrawConfirmation(const QUuid &requestId, RunbookExecutionState &state);
    // Waits, or less when the run is cancelled.
    QCoro::Task<> pause(std::chrono::milliseconds duration);
    // Something a waiting run, target, pause or confirmation checks for has changed: every
    // waiter is resumed once, from the event loop.
    void notify();
    void report(const AuditEventInput &input) const;
    AuditEventInput runEvent(const QString &action) const;

    struct PendingConfirmation {
        RunbookConfirmationRequest request;
        std::optional<bool> answer;
    };

    const RunbookDriverRegistry &m_driverRegistry;
    Settings m_settings;
    bool m_cancelled = false;
    QList<std::shared_ptr<RunbookDriverRun>> m_running;
    std::vector<std::coroutine_handle<>> m_waiters;
    bool m_wakeQueued = false;
    // Each request on screen with its one-shot answer, which its waiter wakes to.
    QMap<QUuid, PendingConfirmation> m_pendingConfirmationContinuations;
    QList<QUuid> m_confirmationQueue;
    bool m_confirmationInFlight = false;
    // What every audit event of the run carries.
    AuditEventInput m_runFrame;
    QStringList m_secretInputValues;
    struct EarlyLogin {
        RunbookRuntime runtime = RunbookRuntime::bash;
        std::shared_ptr<RunbookDriverSession> session;
    };
    QMap<QUuid, EarlyLogin> m_earlyLogins; // by target id, until the target's lane takes it
};

} // namespace obre
