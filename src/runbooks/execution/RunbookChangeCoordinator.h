#pragma once

#include "runbooks/execution/RunbookChange.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"

#include <QMap>
#include <QObject>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace obre {

class AuditLogStore;

// Why a change operation failed; the review views show the description.
struct RunbookChangeError {
    enum class Case {
        unknownChange,
        metadataUnavailable,
        blastRadiusMissing,
        invalidTransition,
        notApproved,
        executingCancelRequiresExecutor,
        file,
    };

    Case kind = Case::unknownChange;
    QUuid changeId;
    RunbookChangeState from = RunbookChangeState::draft;
    RunbookChangeState to = RunbookChangeState::draft;
    std::optional<RunbookIOError> fileError;

    static RunbookChangeError of(Case kind, const QUuid &changeId) { return {kind, changeId, {}, {}, {}}; }
    static RunbookChangeError invalid(RunbookChangeState from, RunbookChangeState to)
    {
        return {Case::invalidTransition, {}, from, to, {}};
    }
    static RunbookChangeError ofFile(RunbookIOError error) { return {Case::file, {}, {}, {}, std::move(error)}; }

    QString description() const;
    bool operator==(const RunbookChangeError &) const = default;
};

template<typename T>
using RunbookChangeResult = std::expected<T, RunbookChangeError>;

// A project's earlier runs that ended completed, for the duration estimate.
using RunbookExecutionHistoryLoader = std::function<QList<RunbookExecution>(const QUuid &projectId)>;

namespace RunbookExecutionHistory {

// The completed runs of the project among the records in `folder` ("executions" under the
// runbooks root when empty). Never fails: what can't be read is left out.
QList<RunbookExecution> loadCompleted(const QUuid &projectId, const QString &folder = {});

} // namespace RunbookExecutionHistory

// Where a change is opened and taken through its review: blast radius, approval, execution
// and the end of its run. Every move is checked against the table of legal moves, recorded in
// the change's trail, saved to its file and audited; a change is live (published) only as of
// its last successful save, and only until it ends. Lives on the UI thread.
class RunbookChangeCoordinator : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString root;                                 // the runbooks root when empty
        RunbookExecutionRegistry *registry = nullptr; // the shared one when none
        AuditLogStore *audit = nullptr;               // the shared audit log when none
    };

    RunbookChangeCoordinator();
    explicit RunbookChangeCoordinator(Options options, QObject *parent = nullptr);
    ~RunbookChangeCoordinator() override;

    static RunbookChangeCoordinator &shared();

    // The changes opened since launch that have not ended, by id.
    const QMap<QUuid, RunbookChange> &liveChanges() const { return m_live; }

    RunbookChangeResult<RunbookChange> openChange(const RunbookProject &project, const RunbookPipeline &pipeline,
                                                  const QList<RunbookResolvedTarget> &targets,
                                                  std::optional<QString> displayName = std::nullopt,
                                                  std::optional<RunbookInitiator> initiator = std::nullopt);
    // `history`: the project's completed runs from the run records when none is given.
    RunbookChangeResult<RunbookChange> computeBlastRadius(const QUuid &changeId,
                                                          RunbookExecutionHistoryLoader history = {});
    // Only from "blastRadius": to "pendingApproval" when an environment needs approval,
    // otherwise straight to "approved".
    RunbookChangeResult<RunbookChange> requestApproval(const QUuid &changeId);
    // Approving one's own change is allowed and recorded as such.
    RunbookChangeResult<RunbookChange> approve(const QUuid &changeId,
                                               std::optional<RunbookInitiator> approver = std::nullopt,
                                               std::optional<QString> reason = std::nullopt);
    // Starts the change's frozen pipeline through the execution registry and follows the run
    // until it ends, which ends the change.
    RunbookChangeResult<std::shared_ptr<RunbookExecutionState>> execute(const QUuid &changeId,
                                                                        const RunbookProject &project,
                                                                        const QList<RunbookResolvedTarget> &targets);
    // A change that is executing is cancelled through its run, not here.
    RunbookChangeResult<RunbookChange> cancel(const QUuid &changeId, std::optional<QString> actor = std::nullopt,
                                              std::optional<QString> note = std::nullopt);

    // Ends an executing change by its run's status; other statuses change nothing. Failures
    // here are not reported: the change stays as it was last saved.
    void handleExecutionStatus(const QUuid &changeId, RunbookRunStatus status);

signals:
    void liveChangesChanged();

private:
    struct Observer {
        std::shared_ptr<RunbookExecutionState> state;
        QMetaObject::Connection connection;
        std::optional<RunbookRunStatus> lastStatus;
    };

    RunbookChangeResult<RunbookChange> tracked(const QUuid &changeId) const;
    RunbookChangeResult<void> persist(const RunbookChange &change);
    RunbookChangeResult<void> transition(RunbookChange &change, RunbookChangeState to,
                                         std::optional<QString> actor = std::nullopt,
                                         std::optional<QString> note = std::nullopt);
    void observeExecution(const QUuid &changeId, std::shared_ptr<RunbookExecutionState> state);
    void deliverStatus(const QUuid &changeId);
    void stopObserving(const QUuid &changeId);
    RunbookExecutionRegistry &registry() const;

    Options m_options;
    QMap<QUuid, RunbookChange> m_live;
    QMap<QUuid, RunbookMetadata> m_lastMetadataById;
    QMap<QUuid, Observer> m_statusObservers;
};

} // namespace obre
