#pragma once

#include "runbooks/execution/RunbookBlastRadiusCalculator.h"
#include "runbooks/execution/RunbookChange.h"
#include "runbooks/execution/RunbookChangeWriter.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"

#include <QMap>
#include <QObject>
#include <QUuid>

#include <QCoro/QCoroTask>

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
        // The runbook's environment policy refuses this run as it stands.
        blockedByPolicy,
        prodAuthenticationRequired,
        confirmationRequired,
        // A reviewed target can no longer be run as it was reviewed.
        targetUnavailable,
        projectMismatch,
    };

    Case kind = Case::unknownChange;
    QUuid changeId;
    RunbookChangeState from = RunbookChangeState::draft;
    RunbookChangeState to = RunbookChangeState::draft;
    std::optional<RunbookIOError> fileError;
    QString targetName; // targetUnavailable

    static RunbookChangeError of(Case kind, const QUuid &changeId) { return {kind, changeId, {}, {}, {}, {}}; }
    static RunbookChangeError invalid(RunbookChangeState from, RunbookChangeState to)
    {
        return {Case::invalidTransition, {}, from, to, {}, {}};
    }
    static RunbookChangeError ofFile(RunbookIOError error) { return {Case::file, {}, {}, {}, std::move(error), {}}; }
    static RunbookChangeError missingTarget(const QUuid &changeId, QString name)
    {
        return {Case::targetUnavailable, changeId, {}, {}, {}, std::move(name)};
    }

    QString description() const;
    bool operator==(const RunbookChangeError &) const = default;
};

template<typename T>
using RunbookChangeResult = std::expected<T, RunbookChangeError>;

// Who reviews: the signed-in identity (its e-mail as the account name) with its role in the
// organisation, or this computer's user when nobody is signed in.
struct RunbookReviewer {
    RunbookInitiator person;
    std::optional<QString> role;
};

// What the operator gave for a run beyond the approval itself.
struct RunbookExecutionConsent {
    bool confirmed = false;         // the review's explicit confirmation
    bool prodAuthenticated = false; // the PROD gate was passed for this run
};

// Where a change is opened and taken through its review: blast radius, approval, execution
// and the end of its run. Every move is checked against the table of legal moves, recorded in
// the change's trail, saved to its file and audited; a change is live (published) only as of
// its last save, and only until it ends. Lives on the UI thread; the saves are checked there
// and written, in order, by the change writer's thread, so no move waits on the disk.
class RunbookChangeCoordinator : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString root;                                 // the runbooks root when empty
        RunbookExecutionRegistry *registry = nullptr; // its own when none
        AuditLogStore *audit = nullptr;               // the shared audit log when none
        std::function<QDateTime()> clock;             // the system clock when none
        // The signed-in reviewer; none (or nothing answered): this computer's user.
        std::function<std::optional<RunbookReviewer>()> reviewer;
        // The PROD gate: the operator's local authentication with the reason shown; none: the
        // shared authenticator.
        std::function<QCoro::Task<bool>(QString reason)> prodGate;
        // A reviewed target as it is now, for changes reopened after a restart (the targets of a
        // change opened in this launch are kept as they were given).
        std::function<std::optional<RunbookResolvedTarget>(const RunbookChangeTarget &)> resolveTarget;
        // A project by id, for changes reopened after a restart; none: no project is found.
        std::function<std::optional<RunbookProject>(const QUuid &)> findProject;
        // How the change writer puts a version on disk: the protected write when none.
        RunbookChangeWriter::Write writeFile;
        // The writer of the change files, for coordinators that share them; its own when none.
        RunbookChangeWriter *writer = nullptr;
    };

    RunbookChangeCoordinator();
    explicit RunbookChangeCoordinator(Options options, QObject *parent = nullptr);
    ~RunbookChangeCoordinator() override;

    // The program names the signed-in reviewer once its identity state exists.
    void setReviewerSource(std::function<std::optional<RunbookReviewer>()> source)
    {
        m_options.reviewer = std::move(source);
    }
    // Returns once every save taken so far is on disk or has failed, for a reader of the change
    // files; callable from any thread.
    void waitForSaves() { m_writer->sync(); }

    // The program resolves the targets of changes reopened from an earlier launch once it has
    // its inventory.
    void setTargetResolver(std::function<std::optional<RunbookResolvedTarget>(const RunbookChangeTarget &)> resolver)
    {
        m_options.resolveTarget = std::move(resolver);
    }

    // The changes that have not ended, by id: opened since launch or reopened from disk.
    const QMap<QUuid, RunbookChange> &liveChanges() const { return m_live; }

    // Takes up the changes an earlier launch left open. A change that was executing has lost
    // its run with that launch: it ends as its run's record says, or as failed ("interrupted").
    // Any other comes back in "draft" without its blast radius and approval (a record of the
    // reopening in its trail), so it runs only after a review made in this launch: a stored
    // approval or radius is never trusted. Answers how many changes are live again.
    int restoreOpenChanges();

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
    // Starts the change's frozen pipeline on its frozen targets through the execution registry
    // and follows the run until it ends, which ends the change. The runbook's environment
    // policy holds: "blockProd" refuses a change touching PROD, "requireProdAuth" needs the PROD
    // gate passed for one, "requireConfirmation" needs the operator's confirmation.
    // `inputValues`: the run's input values, as the operator gave them for this run; they
    // are never stored with the change.
    RunbookChangeResult<std::shared_ptr<RunbookExecutionState>> execute(const QUuid &changeId,
                                                                        const RunbookProject &project,
                                                                        RunbookExecutionConsent consent = {},
                                                                        const QMap<QString, QString> &inputValues = {});
    // execute(), passing the PROD gate first when the policy asks for it.
    struct GatedExecution {
        RunbookChangeResult<std::shared_ptr<RunbookExecutionState>> result;
    };
    QCoro::Task<GatedExecution> executeThroughGate(QUuid changeId, RunbookProject project, bool confirmed,
                                                   QMap<QString, QString> inputValues = {});
    // A change that is executing is cancelled through its run, not here.
    RunbookChangeResult<RunbookChange> cancel(const QUuid &changeId, std::optional<QString> actor = std::nullopt,
                                              std::optional<QString> note = std::nullopt);

    // Ends an executing change by its run's status; other statuses change nothing. Failures
    // here are not reported: the change stays as it was last saved.
    void handleExecutionStatus(const QUuid &changeId, RunbookRunStatus status);

signals:
    void liveChangesChanged();
    // A version of the change that its save had taken could not be written after all (the disk
    // full, say): the file keeps what it had; the change's next save writes it whole again.
    void saveFailed(const QUuid &changeId, const QString &description);

private:
    struct Observer {
        std::shared_ptr<RunbookExecutionState> state;
        QMetaObject::Connection connection;
        std::optional<RunbookRunStatus> lastStatus;
    };

    RunbookChangeResult<RunbookChange> tracked(const QUuid &changeId) const;
    RunbookChangeResult<void> persist(const RunbookChange &change);
    void writeFailed(const QUuid &changeId, const RunbookIOError &error);
    RunbookChangeResult<void> transition(RunbookChange &change, RunbookChangeState to,
                                         std::optional<QString> actor = std::nullopt,
                                         std::optional<QString> note = std::nullopt);
    void observeExecution(const QUuid &changeId, std::shared_ptr<RunbookExecutionState> state);
    void deliverStatus(const QUuid &changeId);
    void stopObserving(const QUuid &changeId);
    RunbookExecutionRegistry &registry() const;
    QDateTime now() const;
    RunbookReviewer reviewer() const;
    RunbookChangeResult<QList<RunbookResolvedTarget>> frozenTargets(const RunbookChange &change) const;
    RunbookChangeResult<void> checkPolicy(const RunbookChange &change, RunbookEnvironmentPolicy policy,
                                          RunbookExecutionConsent consent) const;
    void endInterrupted(const RunbookChange &change);

    Options m_options;
    QMap<QUuid, RunbookChange> m_live;
    QMap<QUuid, RunbookMetadata> m_lastMetadataById;
    QMap<QUuid, QList<RunbookResolvedTarget>> m_openedTargets;
    QMap<QUuid, Observer> m_statusObservers;
    // Last, so that its own writer ends (writing what it holds) before the rest goes.
    std::unique_ptr<RunbookChangeWriter> m_ownWriter;
    RunbookChangeWriter *m_writer = nullptr;
};

} // namespace obre
