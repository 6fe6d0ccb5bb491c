/*
 * Carries a reviewed run from opening to its end: blast radius, approval, execution or
 * cancellation, each step saved to the change's file and recorded in the audit log. Changes that
 * have not ended live in m_live. A step takes a copy from there with tracked(), alters it and
 * hands it to persist(), which queues the write and puts the copy back, so a step refused earlier
 * leaves the tracked change as it was. The usual order is openChange, computeBlastRadius,
 * requestApproval, approve when some environment needs it, then execute. From there the run's
 * status signals drive the change to its end through handleExecutionStatus. After a restart,
 * restoreOpenChanges loads the open changes again and sends them back to review.
 */
#include "runbooks/execution/RunbookChangeCoordinator.h"

#include "runbooks/execution/RunbookAudit.h"
#include "console/AppLogger.h"
#include "platform/LocalAuthenticator.h"
#include "runbooks/model/RunbookCoding.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace obre {

namespace {

// The one spelling of an id used in messages, in the trail note of a started run and in the name
// of the execution record that endInterrupted opens. It has to match the name the record was saved
// under, also where file names are case-sensitive.
QString upperId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Blank text counts as no text: "  " gives nothing and " ok " gives "ok", so a caller can fall
// back with value_or or leave the field unset.
std::optional<QString> trimmedOrNothing(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// For a runbook "Deploy": one target "db1" gives "Deploy → db1", three targets give "Deploy → 3
// targets", none gives "Deploy". The count is filled into the literal before the project name is
// joined to it, so a "%1" in a project name stays as it is.
QString defaultChangeName(const QString &projectName, const QList<RunbookResolvedTarget> &targets)
{
    if (targets.size() == 1)
        return projectName + QStringLiteral(" → ") + targets.first().displayName;
    if (targets.size() > 1)
        return projectName + QStringLiteral(" → %1 targets").arg(targets.size());
    return projectName;
}

// What the end of a run means for its change: the state to move to, the note for the trail and the
// audit entry to write once the change is saved.
struct Ending {
    RunbookChangeState state;
    std::optional<QString> note;
    void (*audit)(const RunbookChange &, AuditLogStore *);
};

// Maps a run's status to the end of its change, or to nothing while the run is still going. A
// change has no state for warnings, so a run that ended with "warning" makes the change "failed"
// with the note "warning", while finalStatus keeps the warning itself.
std::optional<Ending> endingFor(RunbookRunStatus status)
{
    switch (status) {
    case RunbookRunStatus::completed:
        return Ending{RunbookChangeState::completed, std::nullopt, &RunbookAudit::changeCompleted};
    case RunbookRunStatus::warning:
        return Ending{RunbookChangeState::failed, QStringLiteral("warning"), &RunbookAudit::changeFailed};
    case RunbookRunStatus::failed:
        return Ending{RunbookChangeState::failed, QStringLiteral("failed"), &RunbookAudit::changeFailed};
    case RunbookRunStatus::cancelled:
        return Ending{RunbookChangeState::cancelled, QStringLiteral("executor cancelled"), &RunbookAudit::changeCancelled};
    case RunbookRunStatus::running:
    case RunbookRunStatus::waitingForUser:
        break;
    }
    return std::nullopt;
}

// Ended states. persist() drops a change in one of these from m_live, and restoreOpenChanges
// leaves such files alone.
bool isTerminal(RunbookChangeState state)
{
    return state == RunbookChangeState::completed || state == RunbookChangeState::failed
           || state == RunbookChangeState::cancelled;
}

// One PROD target is enough: a change on two other environments and PROD counts as touching PROD.
// It reads the snapshot taken at opening, not the targets as they stand now.
bool touchesProd(const RunbookChange &change)
{
    return std::ranges::any_of(change.targetSnapshot,
                               [](const RunbookChangeTarget &t) { return t.environment == EnvironmentID::prod; });
}

// Takes the policy stored with the blast radius, so an edit of the runbook's policy after the
// review does not alter what execute() checks. The project's own policy counts only while there is
// no blast radius.
RunbookEnvironmentPolicy policyOf(const RunbookChange &change, const RunbookProject &project)
{
    // The policy the change was reviewed under.
    return change.blastRadius ? change.blastRadius->environmentPolicy : project.metadata.environmentPolicy;
}

QString prodGateReason(const RunbookChange &change)
{
    return QStringLiteral("run the reviewed change \u201C%1\u201D on PROD").arg(change.displayName);
}

} // namespace

// The text shown for an error. Cases that carry a change id name it in capitals; an illegal move
// names its two states instead, and a file error passes on the description of the underlying I/O
// error.
QString RunbookChangeError::description() const
{
    const QString id = upperId(changeId);
    switch (kind) {
    case Case::unknownChange:
        return QStringLiteral("Change ") + id + QStringLiteral(" not tracked.");
    case Case::metadataUnavailable:
        return QStringLiteral("Runbook metadata for change ") + id + QStringLiteral(" is unavailable.");
    case Case::blastRadiusMissing:
        return QStringLiteral("Change ") + id + QStringLiteral(" has no blast radius; compute it first.");
    case Case::invalidTransition:
        return QStringLiteral("Illegal change transition ") + runbookChangeStates.toRaw(from) + QStringLiteral(" → ")
               + runbookChangeStates.toRaw(to) + u'.';
    case Case::notApproved:
        return QStringLiteral("Change ") + id + QStringLiteral(" is not in .approved and can't execute.");
    case Case::executingCancelRequiresExecutor:
        return QStringLiteral("Change ") + id
               + QStringLiteral(" is executing — cancel through the executor, not the coordinator.");
    case Case::blockedByPolicy:
        return QStringLiteral("Change ") + id + QStringLiteral(" targets PROD, which its runbook's policy blocks.");
    case Case::prodAuthenticationRequired:
        return QStringLiteral("Change ") + id + QStringLiteral(" targets PROD and needs PROD authentication to execute.");
    case Case::confirmationRequired:
        return QStringLiteral("Change ") + id + QStringLiteral(" needs your confirmation to execute.");
    case Case::targetUnavailable:
        return QStringLiteral("Target ") + targetName + QStringLiteral(" of change ") + id
               + QStringLiteral(" is no longer available as reviewed.");
    case Case::projectMismatch:
        return QStringLiteral("Change ") + id + QStringLiteral(" belongs to another runbook.");
    case Case::file:
        break;
    }
    return fileError ? fileError->description() : QString();
}

RunbookChangeCoordinator::RunbookChangeCoordinator()
    : RunbookChangeCoordinator(Options{})
{
}

// Fills in what the options leave out. A registry made here is a child of the coordinator and goes
// with it; a writer made here is held by m_ownWriter. A writer passed in stays the caller's and
// has to outlive the coordinator, whose destructor still calls sync() on it.
RunbookChangeCoordinator::RunbookChangeCoordinator(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    if (!m_options.registry)
        m_options.registry = new RunbookExecutionRegistry(RunbookExecutionRegistry::Options{}, this);
    if (!m_options.writer)
        m_ownWriter = std::make_unique<RunbookChangeWriter>();
    m_writer = m_options.writer ? m_options.writer : m_ownWriter.get();
}

RunbookChangeCoordinator::~RunbookChangeCoordinator()
{
    // Every save on disk, and no report of a failed one left to come.
    m_writer->sync();
    // Cut here, while the members still exist: the connected lambdas read m_statusObservers, and
    // QObject's own destructor would disconnect them only after that map is gone.
    for (const Observer &observer : std::as_const(m_statusObservers))
        disconnect(observer.connection);
}

RunbookExecutionRegistry &RunbookChangeCoordinator::registry() const
{
    return *m_options.registry;
}

// The time source for the coordinator's timestamps; the clock option replaces it, for instance
// with a fixed time.
QDateTime RunbookChangeCoordinator::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTimeUtc();
}

// Who is acting when a caller names nobody: the identity from the reviewer option if it yields
// one, otherwise the current initiator without a role.
RunbookReviewer RunbookChangeCoordinator::reviewer() const
{
    if (m_options.reviewer) {
        if (auto signedIn = m_options.reviewer())
            return *signedIn;
    }
    return {RunbookInitiator::current(), std::nullopt};
}

// Brings back the changes that had not ended and answers how many are tracked afterwards. Those
// already in m_live are skipped, so calling it again does not overwrite newer state with the file.
// When loading fails, it answers the present count and changes nothing.
int RunbookChangeCoordinator::restoreOpenChanges()
{
    // Loading reads the files, so versions still queued in the writer have to be on disk first.
    m_writer->sync();
    const auto changes = RunbookChangeFiles::loadAll(m_options.root);
    if (!changes)
        return int(m_live.size());
    const auto findProject = m_options.findProject ? m_options.findProject : [](const QUuid &) {
        return std::optional<RunbookProject>();
    };
    QList<RunbookChange> interrupted;
    for (const RunbookChange &stored : *changes) {
        if (isTerminal(stored.state) || m_live.contains(stored.id))
            continue;
        // The metadata feeds the blast radius. When the project can't be found the change still
        // comes back, but computeBlastRadius then answers metadataUnavailable.
        if (!m_lastMetadataById.contains(stored.id)) {
            if (const auto project = findProject(stored.projectId))
                m_lastMetadataById.insert(stored.id, project->metadata);
        }
        // Tracked as "executing" first, because handleExecutionStatus only acts on a change it
        // finds in m_live in that state. Ending it waits until the loop is over and the list has
        // been announced.
        if (stored.state == RunbookChangeState::executing) {
            m_live.insert(stored.id, stored);
            interrupted << stored;
            continue;
        }
        // A file can be edited between two launches, so nothing a review decided before the
        // restart is taken on trust: the change comes back to the start of its review, its
        // frozen pipeline and targets kept (and shown) as stored, its blast radius computed
        // again from the runbook as it is now and its approval asked for again.
        RunbookChange change = stored;
        // A stored "approved" change comes back as "draft" with one more trail entry. A draft has
        // no move to make, so it gets no entry and only loses a blast radius or approval found in
        // its file.
        if (change.state != RunbookChangeState::draft)
            change.reopen(now(), QStringLiteral("reopened after a restart: review again"));
        change.blastRadius.reset();
        change.approval.reset();
        // An untouched draft equals its file and is tracked without a write; anything altered goes
        // through persist(), which tracks it as well.
        if (change == stored)
            m_live.insert(change.id, change);
        else
            (void)persist(change); // a change that can't be saved back stays out
    }
    emit liveChangesChanged();
    for (const RunbookChange &change : std::as_const(interrupted))
        endInterrupted(change);
    return int(m_live.size());
}

// The run of an executing change did not outlive the launch that started it: its record
// tells how it ended; without one it ended with that launch.
void RunbookChangeCoordinator::endInterrupted(const RunbookChange &change)
{
    std::optional<RunbookRunStatus> status;
    if (change.executionId) {
        QFile file(registry().executionsFolder() + u'/' + upperId(*change.executionId) + QStringLiteral(".json"));
        if (file.open(QIODevice::ReadOnly)) {
            if (const auto record = RunbookExecution::decode(file.readAll()))
                status = record->status;
        }
    }
    // A record that still says "running" or "waitingForUser" has no ending and is treated like a
    // missing one: the change becomes "failed" with the note "interrupted".
    if (status && endingFor(*status)) {
        handleExecutionStatus(change.id, *status);
        return;
    }
    RunbookChange ended = change;
    if (!transition(ended, RunbookChangeState::failed, std::nullopt, QStringLiteral("interrupted")))
        return;
    // transition() has already saved the new state, so finalStatus needs a second save to reach
    // the file.
    ended.finalStatus = RunbookRunStatus::failed;
    if (persist(ended))
        RunbookAudit::changeFailed(ended, m_options.audit);
}

// Turns the frozen targets back into ones that can be run, in the order of the snapshot. The
// targets kept since openChange come first; after a restart there are none, and the resolveTarget
// option is asked instead. One target that is missing or differs fails the whole list, so a change
// never runs on only part of what was reviewed.
RunbookChangeResult<QList<RunbookResolvedTarget>> RunbookChangeCoordinator::frozenTargets(const RunbookChange &change) const
{
    const QList<RunbookResolvedTarget> opened = m_openedTargets.value(change.id);
    QList<RunbookResolvedTarget> targets;
    for (const RunbookChangeTarget &frozen : change.targetSnapshot) {
        std::optional<RunbookResolvedTarget> target;
        for (const RunbookResolvedTarget &candidate : opened) {
            if (candidate.id == frozen.targetId)
                target = candidate;
        }
        if (!target && m_options.resolveTarget)
            target = m_options.resolveTarget(frozen);
        // A target that now stands elsewhere (another kind, another environment) is not the
        // one that was reviewed.
        if (!target || RunbookChangeTarget::of(*target).targetKind != frozen.targetKind
            || std::optional(target->environment) != frozen.environment)
            return std::unexpected(RunbookChangeError::missingTarget(change.id, frozen.displayName));
        targets << *target;
    }
    return targets;
}

// Checks the policy against the change's targets and the consent given for this run. blockProd and
// requireProdAuth matter only when a target is PROD: under requireProdAuth a change with no PROD
// target passes without authentication. requireConfirmation asks for the confirmation whatever the
// targets are.
RunbookChangeResult<void> RunbookChangeCoordinator::checkPolicy(const RunbookChange &change,
                                                                RunbookEnvironmentPolicy policy,
                                                                RunbookExecutionConsent consent) const
{
    using Case = RunbookChangeError::Case;
    switch (policy) {
    case RunbookEnvironmentPolicy::allowedEverywhere:
        break;
    case RunbookEnvironmentPolicy::blockProd:
        if (touchesProd(change))
            return std::unexpected(RunbookChangeError::of(Case::blockedByPolicy, change.id));
        break;
    case RunbookEnvironmentPolicy::requireProdAuth:
        if (touchesProd(change) && !consent.prodAuthenticated)
            return std::unexpected(RunbookChangeError::of(Case::prodAuthenticationRequired, change.id));
        break;
    case RunbookEnvironmentPolicy::requireConfirmation:
        if (!consent.confirmed)
            return std::unexpected(RunbookChangeError::of(Case::confirmationRequired, change.id));
        break;
    }
    return {};
}

// Hands out a copy, so edits don't count until persist() stores them. A change that has ended is
// no longer in m_live and answers unknownChange, the same as an id never seen.
RunbookChangeResult<RunbookChange> RunbookChangeCoordinator::tracked(const QUuid &changeId) const
{
    const auto it = m_live.constFind(changeId);
    if (it == m_live.cend())
        return std::unexpected(RunbookChangeError::of(RunbookChangeError::Case::unknownChange, changeId));
    return *it;
}

// Queues the change for writing and brings m_live in line with it. Success means the path was
// available, the file may be replaced and the write was handed over; a failure of the write itself
// comes later through saveFailed. On an error returned here neither m_live nor the file has been
// touched.
RunbookChangeResult<void> RunbookChangeCoordinator::persist(const RunbookChange &change)
{
    const auto path = RunbookChangeFiles::fileURL(change.id, m_options.root);
    if (!path)
        return std::unexpected(RunbookChangeError::ofFile(path.error()));
    if (auto writable = RunbookProjectIO::checkReplaceable(*path); !writable)
        return std::unexpected(RunbookChangeError::ofFile(writable.error()));
    const QUuid id = change.id;
    // The change is encoded now, so later edits don't leak into this version. The error callback
    // posts to the coordinator's own thread, because writeFailed logs and emits a signal and the
    // writer need not call back on that thread.
    m_writer->write(
        *path, change.encode(),
        [this, id](const RunbookIOError &error) {
            QMetaObject::invokeMethod(
                this, [this, id, error] { writeFailed(id, error); }, Qt::QueuedConnection);
        },
        m_options.writeFile);
    // An ended change leaves m_live with its first save in that state. Callers that still have to
    // set finalStatus therefore go on with their own copy and save it again.
    if (isTerminal(change.state))
        m_live.remove(change.id);
    else
        m_live.insert(change.id, change);
    emit liveChangesChanged();
    return {};
}

void RunbookChangeCoordinator::writeFailed(const QUuid &changeId, const RunbookIOError &error)
{
    const QString description = RunbookChangeError::ofFile(error).description();
    AppLogger::shared().error(QStringLiteral("RunbookChangeCoordinator: change %1 was not saved: %2")
                                  .arg(upperId(changeId), description),
                              LogSource::storage);
    emit saveFailed(changeId, description);
}

// Moves the change and saves it in one step. When the move is illegal, `change` stays as it was;
// when saving fails, the caller's copy has moved but the tracked one has not, so the caller has to
// give its copy up.
RunbookChangeResult<void> RunbookChangeCoordinator::transition(RunbookChange &change, RunbookChangeState to,
                                                               std::optional<QString> actor,
                                                               std::optional<QString> note)
{
    // Read before the move, since the error has to name the state the change came from.
    const RunbookChangeState from = change.state;
    if (!change.moveTo(to, now(), std::move(actor), std::move(note)))
        return std::unexpected(RunbookChangeError::invalid(from, to));
    return persist(change);
}

// Freezes pipeline and targets into a new draft and saves it. A missing or blank name is replaced
// by the default one, and without an initiator the current reviewer is taken. The full targets are
// kept in memory only, for frozenTargets; the file holds just their snapshot.
RunbookChangeResult<RunbookChange>
RunbookChangeCoordinator::openChange(const RunbookProject &project, const RunbookPipeline &pipeline,
                                     const QList<RunbookResolvedTarget> &targets, std::optional<QString> displayName,
                                     std::optional<RunbookInitiator> initiator)
{
    const QString name = trimmedOrNothing(displayName).value_or(defaultChangeName(project.metadata.name, targets));
    RunbookChange change = RunbookChange::open(name, project, pipeline, targets,
                                               initiator.value_or(reviewer().person), now());
    m_lastMetadataById.insert(change.id, project.metadata);
    if (auto saved = persist(change); !saved)
        return std::unexpected(saved.error());
    m_openedTargets.insert(change.id, targets);
    RunbookAudit::changeCreated(change, change.targetSnapshot.size(), change.pipelineSnapshot.steps.size(),
                                m_options.audit);
    return change;
}

// Computes the blast radius from the frozen change, the metadata held since it was opened or
// restored, and the execution history; an empty loader is replaced by the default one. For a draft
// this is also the move to "blastRadius" that requestApproval waits for.
RunbookChangeResult<RunbookChange> RunbookChangeCoordinator::computeBlastRadius(const QUuid &changeId,
                                                                               RunbookExecutionHistoryLoader history)
{
    auto change = tracked(changeId);
    if (!change)
        return change;
    const auto metadata = m_lastMetadataById.constFind(changeId);
    if (metadata == m_lastMetadataById.cend())
        return std::unexpected(RunbookChangeError::of(RunbookChangeError::Case::metadataUnavailable, changeId));
    if (!history)
        history = DefaultHistoryLoader{};
    const QDateTime at = now();
    change->blastRadius = RunbookBlastRadiusCalculator::compute(*change, *metadata, history, at);
    // A recomputation saves the new radius without a move.
    RunbookChangeResult<void> saved;
    if (change->state == RunbookChangeState::draft) {
        saved = transition(*change, RunbookChangeState::blastRadius);
    } else {
        change->updatedAt = runbookjson::wholeSeconds(at);
        saved = persist(*change);
    }
    if (!saved)
        return std::unexpected(saved.error());
    RunbookAudit::blastRadiusComputed(*change, *change->blastRadius, m_options.audit);
    return change;
}

// Uses the blast radius to decide whether anybody has to approve. With no environment in
// requiresApprovalFor the change goes straight to "approved" with the decision "notRequired"; with
// PROD in it, say, it goes to "pendingApproval" and PROD is recorded in matchedEnvironments.
RunbookChangeResult<RunbookChange> RunbookChangeCoordinator::requestApproval(const QUuid &changeId)
{
    auto change = tracked(changeId);
    if (!change)
        return change;
    if (!change->blastRadius)
        return std::unexpected(RunbookChangeError::of(RunbookChangeError::Case::blastRadiusMissing, changeId));
    const EnumSet<EnvironmentID> needed = change->blastRadius->requiresApprovalFor;
    // Asked of a change in another state, the move is refused rather than recorded as one
    // from "blastRadius".
    const RunbookChangeState to = needed.isEmpty() ? RunbookChangeState::approved : RunbookChangeState::pendingApproval;
    if (change->state != RunbookChangeState::blastRadius)
        return std::unexpected(RunbookChangeError::invalid(change->state, to));
    RunbookChangeApproval approval;
    approval.decision = needed.isEmpty() ? RunbookChangeApproval::Decision::notRequired
                                         : RunbookChangeApproval::Decision::pending;
    approval.matchedEnvironments = needed;
    // Set before the move, so that the state and the approval it rests on are saved in the same
    // version of the file.
    change->approval = approval;
    const std::optional<QString> note =
        needed.isEmpty() ? std::optional(QStringLiteral("no envs required approval")) : std::nullopt;
    if (auto saved = transition(*change, to, std::nullopt, note); !saved)
        return std::unexpected(saved.error());
    if (needed.isEmpty())
        RunbookAudit::changeApproved(*change, m_options.audit);
    else
        RunbookAudit::changePendingApproval(*change, m_options.audit);
    return change;
}

// Records the decision on a change in "pendingApproval"; in any other state it is refused as an
// illegal move.
RunbookChangeResult<RunbookChange> RunbookChangeCoordinator::approve(const QUuid &changeId,
                                                                    std::optional<RunbookInitiator> approver,
                                                                    std::optional<QString> reason)
{
    auto change = tracked(changeId);
    if (!change)
        return change;
    if (change->state != RunbookChangeState::pendingApproval)
        return std::unexpected(RunbookChangeError::invalid(change->state, RunbookChangeState::approved));
    // The approver on record is the signed-in identity with its role, unless one is given.
    const RunbookReviewer signedIn = reviewer();
    const RunbookInitiator who = approver.value_or(signedIn.person);
    RunbookChangeApproval approval;
    approval.decision = RunbookChangeApproval::Decision::approved;
    // The new approval replaces the pending one as a whole, so the environments it was asked for
    // have to be carried over.
    if (change->approval)
        approval.matchedEnvironments = change->approval->matchedEnvironments;
    approval.approverMacUsername = who.macUsername;
    approval.approverDisplayName = who.displayName;
    // The role belongs to the signed-in identity, so it is left out when the caller names someone
    // else.
    if (!approver)
        approval.approverRole = signedIn.role;
    approval.approvedAt = runbookjson::wholeSeconds(now());
    // Compared by user name: a change opened and approved by "sam" is approved all the same, but
    // marked as self-approved here and in the trail.
    approval.selfApproved = who.macUsername == change->initiator.macUsername;
    approval.reason = trimmedOrNothing(reason);
    change->approval = approval;
    const QString note = approval.selfApproved ? QStringLiteral("self-approved") : QStringLiteral("approved");
    if (auto saved = transition(*change, RunbookChangeState::approved, who.macUsername, note); !saved)
        return std::unexpected(saved.error());
    RunbookAudit::changeApproved(*change, m_options.audit);
    return change;
}

// Starts the run of an approved change and follows it. State, project, policy and targets are
// checked before the registry is called, so a refusal there starts nothing. The given project has
// to be the one the change was opened for, yet the steps come from the snapshot, not from the
// project's present pipeline.
RunbookChangeResult<std::shared_ptr<RunbookExecutionState>>
RunbookChangeCoordinator::execute(const QUuid &changeId, const RunbookProject &project, RunbookExecutionConsent consent,
                                  const QMap<QString, QString> &inputValues)
{
    auto change = tracked(changeId);
    if (!change)
        return std::unexpected(change.error());
    if (change->state != RunbookChangeState::approved)
        return std::unexpected(RunbookChangeError::of(RunbookChangeError::Case::notApproved, changeId));
    if (project.id != change->projectId)
        return std::unexpected(RunbookChangeError::of(RunbookChangeError::Case::projectMismatch, changeId));
    if (auto allowed = checkPolicy(*change, policyOf(*change, project), consent); !allowed)
        return std::unexpected(allowed.error());
    // What runs is what was reviewed: the frozen pipeline on the frozen targets.
    const auto targets = frozenTargets(*change);
    if (!targets)
        return std::unexpected(targets.error());
    auto state = registry().start(project, change->pipelineSnapshot, *targets, inputValues, change->initiator);
    // Set before the move, so that the saved "executing" version already names its run; after a
    // restart endInterrupted finds the record by this id.
    change->executionId = state->executionId;
    if (auto saved = transition(*change, RunbookChangeState::executing, std::nullopt, upperId(state->executionId)); !saved) {
        // A run nobody follows would end unrecorded in the change: it is stopped instead.
        registry().cancel(state->executionId);
        return std::unexpected(saved.error());
    }
    RunbookAudit::changeExecuting(*change, state->executionId, m_options.audit);
    observeExecution(changeId, state);
    return state;
}

// Asks for PROD authentication where the policy demands it, then calls execute(). The arguments
// are taken by value because the coroutine may be suspended while the prompt is open, longer than
// a caller's references might last. The prompt is shown only for a change that could run
// otherwise; in the other cases execute() gives the error without bothering the user.
QCoro::Task<RunbookChangeCoordinator::GatedExecution>
RunbookChangeCoordinator::executeThroughGate(QUuid changeId, RunbookProject project, bool confirmed,
                                             QMap<QString, QString> inputValues)
{
    RunbookExecutionConsent consent{confirmed, false};
    const auto change = tracked(changeId);
    if (change && change->state == RunbookChangeState::approved && project.id == change->projectId
        && policyOf(*change, project) == RunbookEnvironmentPolicy::requireProdAuth && touchesProd(*change)) {
        QPointer<RunbookChangeCoordinator> alive(this);
        auto gate = m_options.prodGate ? m_options.prodGate : [](QString reason) -> QCoro::Task<bool> {
            auto awaited = co_await LocalAuthenticator::shared().authenticate(std::move(reason)) == LocalAuthResult::Allowed;
            co_return awaited;
        };
        // A refusal needs no branch of its own: prodAuthenticated stays false and checkPolicy
        // answers prodAuthenticationRequired.
        consent.prodAuthenticated = co_await gate(prodGateReason(*change));
        // The coordinator may have been destroyed while the prompt was open; from here on no
        // member may be touched unless it is still there.
        if (!alive)
            co_return GatedExecution{std::unexpected(RunbookChangeError::of(RunbookChangeError::Case::unknownChange, changeId))};
    }
    // execute() looks the change up again and repeats its checks, so a change cancelled during the
    // prompt does not run.
    co_return GatedExecution{execute(changeId, project, consent, inputValues)};
}

// Ends a change that is not running. An executing one is refused: its run has to be cancelled in
// the registry, and the status that follows ends the change through handleExecutionStatus.
RunbookChangeResult<RunbookChange> RunbookChangeCoordinator::cancel(const QUuid &changeId,
                                                                   std::optional<QString> actor,
                                                                   std::optional<QString> note)
{
    auto change = tracked(changeId);
    if (!change)
        return change;
    if (change->state == RunbookChangeState::executing)
        return std::unexpected(
            RunbookChangeError::of(RunbookChangeError::Case::executingCancelRequiresExecutor, changeId));
    const QString who = actor.value_or(reviewer().person.macUsername);
    if (auto saved = transition(*change, RunbookChangeState::cancelled, who, note); !saved)
        return std::unexpected(saved.error());
    // The move has been saved and the change is out of m_live by now; this second save adds
    // finalStatus to the file.
    change->finalStatus = RunbookRunStatus::cancelled;
    if (auto saved = persist(*change); !saved)
        return std::unexpected(saved.error());
    RunbookAudit::changeCancelled(*change, m_options.audit);
    return change;
}

// Follows a run for one change and replaces an earlier observer of the same change. The observer
// holds a share of the state, which keeps it alive while it is watched.
void RunbookChangeCoordinator::observeExecution(const QUuid &changeId, std::shared_ptr<RunbookExecutionState> state)
{
    stopObserving(changeId);
    Observer &observer = m_statusObservers[changeId];
    observer.state = state;
    // The state signals every change (lines too); only a new status is handed on.
    observer.connection = connect(state.get(), &RunbookExecutionState::changed, this,
                                  [this, changeId] { deliverStatus(changeId); });
    // The run may have moved on, or even ended, before the connection was made; reading the status
    // once here catches what no further signal would report.
    deliverStatus(changeId);
}

void RunbookChangeCoordinator::deliverStatus(const QUuid &changeId)
{
    auto it = m_statusObservers.find(changeId);
    if (it == m_statusObservers.end())
        return;
    const RunbookRunStatus status = it->state->status();
    // Ten new output lines during "running" give ten signals but a single hand-over.
    if (it->lastStatus == status)
        return;
    it->lastStatus = status;
    // Handled after the status change has been delivered, never inside it.
    QMetaObject::invokeMethod(
        this, [this, changeId, status] { handleExecutionStatus(changeId, status); }, Qt::QueuedConnection);
}

void RunbookChangeCoordinator::stopObserving(const QUuid &changeId)
{
    const auto it = m_statusObservers.find(changeId);
    if (it == m_statusObservers.end())
        return;
    disconnect(it->connection);
    m_statusObservers.erase(it);
}

// Ends the change when its run has ended. Statuses of a run still going are ignored, and so is one
// arriving after the change has left "executing", so an ending is not recorded twice.
void RunbookChangeCoordinator::handleExecutionStatus(const QUuid &changeId, RunbookRunStatus status)
{
    auto change = tracked(changeId);
    if (!change || change->state != RunbookChangeState::executing)
        return;
    const std::optional<Ending> ending = endingFor(status);
    if (!ending)
        return;
    if (!transition(*change, ending->state, std::nullopt, ending->note))
        return;
    // Keeps the run's own status next to the change's state: a run that ended with warnings leaves
    // state "failed" and finalStatus "warning".
    change->finalStatus = status;
    if (!persist(*change))
        return;
    ending->audit(*change, m_options.audit);
    m_live.remove(changeId);
    // Removes the observer, and with it the coordinator's share of the execution state.
    stopObserving(changeId);
}

} // namespace obre

#include "moc_RunbookChangeCoordinator.cpp"
