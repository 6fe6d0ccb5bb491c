#pragma once

#include "runbooks/execution/RunbookExecutorV2.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

class RunbookExecutor;
struct Runbook;
struct RunbookExecutionTarget;

// Where second-generation runs start and end: it keeps each live run's state and executor
// while the run goes on, forgets them when it ends, and writes every finished run that was
// not a dry run to "executions/<ID>.json" under the runbooks root, off the UI thread. A write
// that fails is tried again and, failing still, reported and kept to be written later.
class RunbookExecutionRegistry : public QObject {
    Q_OBJECT
public:
    struct Options {
        const RunbookDriverRegistry *drivers = nullptr; // nothing: its own, with the built-in drivers
        RunbookExecutorV2::Settings executorSettings;
        // The folder of the run records; empty: "executions" under the runbooks root.
        QString executionsFolder;
        // The resolver of a run started without one (the project's id and name given). When
        // empty, the project's secrets are read from Vault through `vault`.
        std::function<std::shared_ptr<RunbookSecretResolver>(const RunbookProject &)> defaultResolver;
        // Where they are read; none: Vault counts as not configured.
        std::function<VaultContext()> vault;
        // Waits between tries of a record write.
        QList<std::chrono::milliseconds> writeRetryDelays{std::chrono::milliseconds(200), std::chrono::milliseconds(1000)};
    };

    RunbookExecutionRegistry();
    explicit RunbookExecutionRegistry(Options options, QObject *parent = nullptr);
    ~RunbookExecutionRegistry() override;

    // Starts the run and answers its live state at once. A pipeline with a step no driver
    // serves on one of the targets runs no step: the run ends failed, naming what is missing.
    std::shared_ptr<RunbookExecutionState> start(const RunbookProject &project, const RunbookPipeline &pipeline,
                                                 const QList<RunbookResolvedTarget> &targets,
                                                 const QMap<QString, QString> &inputValues,
                                                 std::optional<RunbookInitiator> initiator = std::nullopt,
                                                 std::shared_ptr<RunbookSecretResolver> resolver = nullptr,
                                                 bool dryRun = false,
                                                 RunbookTrigger trigger = RunbookTrigger::manual);
    // Runs a first-generation runbook on `executor` and follows it here as a run of its own:
    // its steps' results stream into its live state as they end, and the finished run is
    // kept and recorded like the others. Nothing while the executor runs another.
    std::shared_ptr<RunbookExecutionState> startFirstGeneration(RunbookExecutor &executor, const Runbook &runbook,
                                                                const RunbookExecutionTarget &target,
                                                                const QMap<QString, QString> &parameterValues,
                                                                RunbookTrigger trigger = RunbookTrigger::manual);
    // Stops a live run: every running step is cancelled, waiting confirmations too, and
    // nothing further starts.
    void cancel(const QUuid &executionId);
    // The operator's answer to the run's shown confirmation; false when it was refused (no
    // such request, or the typed phrase differs).
    bool resolveConfirmation(const QUuid &executionId, const QUuid &requestId, bool approved,
                             const QString &typedPhrase = {});

    const QMap<QUuid, std::shared_ptr<RunbookExecutionState>> &liveExecutions() const { return m_live; }
    // The last runs that ended in this launch (dry runs too), as they were when they ended, so
    // their output can still be shown; at most `endedKept`.
    const QMap<QUuid, std::shared_ptr<RunbookExecutionState>> &endedExecutions() const { return m_ended; }
    static constexpr qsizetype endedKept = 20;
    bool hasExecutor(const QUuid &executionId) const { return m_executors.contains(executionId); }
    // Records whose every write failed so far; the next finished run tries them again.
    QList<QUuid> unsavedRecords() const { return m_unsaved.keys(); }
    QString executionsFolder() const;
    // Tries the unsaved records again.
    QCoro::Task<> writeUnsavedRecords();
    // The program is ending: every run still going is recorded at once as failed, interrupted
    // (its steps' ends were never seen), records not yet written are written, and nothing
    // those runs report afterwards reaches a record. Blocks; for the last moments only.
    void recordInterruptedRuns();
    static inline const QString interruptedSummary =
        QStringLiteral("Interrupted: OBRE ended before the run finished");

signals:
    void liveExecutionsChanged();
    void executionFinished(const QUuid &executionId, obre::RunbookRunStatus status);
    void recordWritten(const QUuid &executionId, const QString &path);
    void recordWriteFailed(const QUuid &executionId, const QString &reason);

private:
    QCoro::Task<> drive(QUuid id, RunbookRunRequest request, std::shared_ptr<RunbookExecutionState> state);
    void finishExecution(const RunbookExecution &execution, bool dryRun);
    QCoro::Task<> persist(RunbookExecution execution);

    Options m_options;
    std::unique_ptr<RunbookDriverRegistry> m_ownDrivers;
    QMap<QUuid, std::shared_ptr<RunbookExecutionState>> m_live;
    QMap<QUuid, std::shared_ptr<RunbookExecutionState>> m_ended;
    QMap<QUuid, RunbookExecutorV2 *> m_executors;
    QMap<QUuid, RunbookExecution> m_unsaved;
    QMap<QUuid, RunbookExecution> m_started; // what a live run's record holds from its start
    QMap<QUuid, QPointer<RunbookExecutor>> m_firstGeneration; // live first-generation runs
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace obre
