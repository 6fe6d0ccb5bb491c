/*
 * Drives the runbook workbench: it loads the selected project's pipeline, takes a change through
 * review to a run, starts dry runs and carries out palette commands. Reviews and dry runs first
 * wait for pending edits, then ask for inputs if needed, save the drafts and resolve the targets.
 * Both end in runStarted, which also ties a real run's output to the terminal through a short
 * buffer. The workspace state holds what the views show, while this object keeps the loaded
 * project, the pending review's targets and values, and the last inputs that are not secret.
 */
#include "runbooks/workbench/RunbookWorkbenchModel.h"

#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/execution/RunbookExecutionState.h"
#include "runbooks/execution/RunbookGitRevisionProbe.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <utility>

using namespace Qt::StringLiterals;

namespace obre {

using Severity = RunbookWorkspaceState::Problem::Severity;
using BottomTab = RunbookWorkspaceState::BottomTab;

// The explorer is built from m_services, so m_services must be initialised before it; members
// follow their order of declaration, not the order written here. The projects, workspace,
// coordinator and registry pointers are dereferenced at once and must not be null.
RunbookWorkbenchModel::RunbookWorkbenchModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_explorer(*m_services.projects, *m_services.workspace,
                 RunbookExplorerModel::liveWorkOf(*m_services.coordinator, *m_services.registry))
{
    connect(&m_explorer, &RunbookExplorerModel::pipelineChanged, this, &RunbookWorkbenchModel::pipelineChanged);
    // Output is handed over in batches: the first line starts the timer, and lines arriving in the
    // next 100 ms join the same append, which spares the workspace one update per line.
    m_terminalFlush.setSingleShot(true);
    m_terminalFlush.setInterval(100);
    connect(&m_terminalFlush, &QTimer::timeout, this, &RunbookWorkbenchModel::flushTerminalLines);
    // Listening to its own signal gives every run announced by runStarted the same treatment,
    // whether it came from a review or from a dry run.
    connect(this, &RunbookWorkbenchModel::runStarted, this, &RunbookWorkbenchModel::followRunOutput);
    connect(m_services.coordinator, &RunbookChangeCoordinator::saveFailed, this,
            [this](const QUuid &, const QString &description) {
                appendProblem(Severity::error, u"Failed to save change: "_s + description);
            });
}

void RunbookWorkbenchModel::followRunOutput(const std::shared_ptr<RunbookExecutionState> &run)
{
    // A dry run contacts no target: its plan is OUTPUT's alone.
    if (!run || run->isDryRun())
        return;
    // The slot captures the plain pointer, because a shared one held by the run's own connection
    // would keep the run alive. It is valid whenever the slot runs, as the run is the sender.
    RunbookExecutionState *state = run.get();
    connect(state, &RunbookExecutionState::lineAppended, this,
            [this, state](const QUuid &targetId, const RunbookStreamLine &line) {
                // The target's name goes in front to tell mixed output apart, as in "[web-1]
                // done". A target without a name leaves the line as it is.
                const QString target = state->perTargetState().value(targetId).targetName;
                m_pendingTerminalLines << RunbookWorkspaceState::TerminalLine{
                    line.id, line.timestamp, target.isEmpty() ? line.line : u"["_s + target + u"] "_s + line.line,
                    line.stream == RunbookStreamLine::Stream::stdErr};
                // A running timer is left alone: restarting it on each line would put off the
                // flush for as long as lines came faster than every 100 ms.
                if (!m_terminalFlush.isActive())
                    m_terminalFlush.start();
            });
}

void RunbookWorkbenchModel::flushTerminalLines()
{
    // The buffer is emptied before the workspace receives the lines, so a line added during that
    // call waits for the next batch and is not lost.
    m_services.workspace->appendTerminalLines(std::exchange(m_pendingTerminalLines, {}));
}

std::optional<RunbookProject> RunbookWorkbenchModel::selectedProject() const
{
    // The selection callback may be unset, which counts as no selection. An id that matches no
    // stored project gives none as well.
    const std::optional<QUuid> id = m_services.selectedProjectId ? m_services.selectedProjectId() : std::nullopt;
    if (!id)
        return std::nullopt;
    for (const RunbookProject &project : m_services.projects->projects())
        if (project.id == *id)
            return project;
    return std::nullopt;
}

void RunbookWorkbenchModel::appendProblem(Severity severity, QString title)
{
    m_services.workspace->appendProblem({QUuid::createUuid(), severity, std::move(title), std::nullopt, std::nullopt});
}

// Brings explorer, commit and open steps in line with the selection. Repeated calls are cheap:
// m_loadedFor remembers the project already set up, so open steps are not reset while the
// selection stays the same.
void RunbookWorkbenchModel::loadPipelineIfNeeded()
{
    RunbookWorkspaceState &workspace = *m_services.workspace;
    const std::optional<RunbookProject> project = selectedProject();
    if (!project) {
        // Forgetting the loaded project makes a later selection of the same one load afresh, and
        // it also makes followCommit drop an answer still on its way.
        m_loadedFor.reset();
        workspace.setGitCommitShort(std::nullopt);
        workspace.setOpenStepIds({});
        workspace.setActiveStepId(std::nullopt);
        if (m_explorer.activeProject())
            m_explorer.setActiveProject(std::nullopt);
        return;
    }
    if (m_loadedFor == project->id)
        return;
    // The explorer may have opened the project already (it follows the same selection).
    const auto &open = m_explorer.activeProject();
    // A project that is open but failed to load is opened again, so a later call retries it.
    if (!open || open->id != project->id || m_explorer.loadError())
        m_explorer.setActiveProject(project->id);
    // Returns before m_loadedFor takes the new id; otherwise the next call would treat the failed
    // project as loaded.
    if (const auto &error = m_explorer.loadError()) {
        appendProblem(Severity::error, u"Failed to load pipeline: "_s + *error);
        return;
    }
    // Set before followCommit, whose answer is accepted only while m_loadedFor matches the project
    // asked about.
    m_loadedFor = project->id;
    followCommit(*project);
    // Step ids belong to one pipeline, so the former project's tabs are cleared before the first
    // step of this one opens.
    workspace.setOpenStepIds({});
    workspace.setActiveStepId(std::nullopt);
    if (!pipeline().steps.isEmpty())
        workspace.openStep(pipeline().steps.first().id);
}

void RunbookWorkbenchModel::followCommit(const RunbookProject &project)
{
    // The status bar shows the project's commit once git answers, never another project's.
    m_services.workspace->setGitCommitShort(std::nullopt);
    // The id is captured by value for the check on arrival: if the operator moves from project A
    // to B while git is working, A's late answer is dropped.
    QCoro::connect(RunbookGitRevisionProbe::commit(project), this,
                   [this, id = project.id](const std::optional<QString> &commit) {
                       if (m_loadedFor == id)
                           m_services.workspace->setGitCommitShort(commit);
                   });
}

void RunbookWorkbenchModel::flushStepDrafts()
{
    (void)m_explorer.saveDrafts();
}

// Looks only at whether targets are chosen, not at whether they suit the pipeline;
// reviewWithLatestEdits finds that out and can still stop.
bool RunbookWorkbenchModel::canReview() const
{
    return selectedProject() && !pipeline().steps.isEmpty() && !m_services.workspace->selectedTargets().isEmpty();
}

// A target stays when it shares at least one required capability; it need not offer all of them.
// An empty requirement keeps the whole list.
QList<RunbookResolvedTarget> RunbookWorkbenchModel::filterCompatibleTargets(const QList<RunbookResolvedTarget> &targets,
                                                                            RunbookCapabilities required)
{
    if (required.isEmpty())
        return targets;
    QList<RunbookResolvedTarget> out;
    for (const RunbookResolvedTarget &target : targets)
        if (!(target.capabilities & required).isEmpty())
            out << target;
    return out;
}

RunbookWorkbenchModel::Resolved RunbookWorkbenchModel::resolveRunTargets(const RunbookPipeline &toRun) const
{
    Resolved resolved;
    if (m_services.resolveTargets)
        resolved.all = m_services.resolveTargets(m_services.workspace->selectedTargets());
    RunbookCapabilities required;
    // The needs of all steps are joined into one set: a bash step and a cluster step together
    // accept targets of either kind. Both lists are returned so that the caller can count what was
    // dropped.
    for (const RunbookPipelineStep &step : toRun.steps)
        required |= runnableCapabilities(step.runtime);
    resolved.compatible = filterCompatibleTargets(resolved.all, required);
    return resolved;
}

// The drafted copy is made before saving, because afterwards the explorer may hold the disk's
// version. A successful save returns the stored pipeline; a failed one returns the copy.
RunbookPipeline RunbookWorkbenchModel::flushAndSave()
{
    // A failed save reads the disk again; the run still takes what the operator sees.
    RunbookPipeline shown = RunbookExplorerModel::withDrafts(pipeline(), m_services.workspace->stepDrafts());
    // With no draft that changes a step the file already holds what runs: writing it again
    // would only tell every view of the runbook that it changed.
    if (shown == pipeline())
        return shown;
    if (m_explorer.saveDrafts())
        return pipeline();
    return shown;
}

void RunbookWorkbenchModel::rememberInputs(const QMap<QString, QString> &values)
{
    // Goes by the pipeline's declared inputs, so values with unknown keys are ignored and secrets
    // are never remembered. An input missing from the given values keeps its earlier one.
    for (const RunbookInputVar &input : pipeline().inputs) {
        if (input.kind != RunbookInputVar::Kind::secret && values.contains(input.key))
            m_lastInputValues.insert(input.key, values.value(input.key));
    }
}

void RunbookWorkbenchModel::openChangeReview(std::optional<QMap<QString, QString>> inputValues)
{
    // The callback may run after this object is gone, hence the guarded pointer instead of a bare
    // `this`. The values move into the callback because the argument does not outlive this call.
    QPointer<RunbookWorkbenchModel> self(this);
    m_explorer.afterPendingEdits([self, inputValues = std::move(inputValues)] {
        if (self)
            self->reviewWithLatestEdits(inputValues);
    });
}

void RunbookWorkbenchModel::reviewWithLatestEdits(const std::optional<QMap<QString, QString>> &inputValues)
{
    const std::optional<RunbookProject> project = selectedProject();
    if (!project)
        return;
    // No values means the operator has not been asked yet: the signal asks, and the review begins
    // again when openChangeReview is called with the answers. An empty map counts as an answer, so
    // it does not ask twice. The flag is false for a review and true for a dry run.
    if (!inputValues && !pipeline().inputs.isEmpty()) {
        emit inputsRequested(false);
        return;
    }
    const RunbookPipeline toRun = flushAndSave();
    const Resolved targets = resolveRunTargets(toRun);
    // With five targets chosen and three compatible, the warning says two were skipped. It comes
    // before the check for an empty list, so it is given even when nothing is left to run.
    if (targets.compatible.size() < targets.all.size())
        appendProblem(Severity::warning, QString::number(targets.all.size() - targets.compatible.size())
                                             + u" target(s) skipped — runtime not supported by their kind"_s);
    if (targets.compatible.isEmpty() || toRun.steps.isEmpty())
        return;
    // Kept past this call because execution comes several button presses later: the targets then
    // set the SSH pane and the values go to the coordinator.
    m_pendingReviewTargets = targets.compatible;
    m_pendingInputValues = inputValues.value_or(QMap<QString, QString>());
    rememberInputs(m_pendingInputValues);
    m_services.workspace->resetReview();
    auto change = m_services.coordinator->openChange(*project, toRun, targets.compatible);
    // On failure no overlay opens, and the error appears among the problems instead.
    if (!change) {
        appendProblem(Severity::error, u"Failed to open change: "_s + change.error().description());
        return;
    }
    m_services.workspace->setWorkbenchOverlay(RunbookWorkspaceState::WorkbenchOverlay::changeReview(change->id,
                                                                                                    project->id));
}

// Finds the selected project's latest real run. Dry runs are passed over, and of two runs with
// equal start times the first one met is kept.
std::shared_ptr<RunbookExecutionState> RunbookWorkbenchModel::liveRun() const
{
    const std::optional<RunbookProject> project = selectedProject();
    if (!project)
        return nullptr;
    std::shared_ptr<RunbookExecutionState> newest;
    for (const auto &state : m_services.registry->liveExecutions()) {
        if (state->projectId == project->id && !state->isDryRun()
            && (!newest || state->startedAt > newest->startedAt))
            newest = state;
    }
    return newest;
}

// Cancels one run per call, the newest; dry runs are out of its reach because liveRun skips them.
void RunbookWorkbenchModel::stopLiveRun()
{
    if (const auto run = liveRun())
        m_services.registry->cancel(run->executionId);
}

// Waits for pending edits as openChangeReview does, so that the rehearsal covers what is on
// screen.
void RunbookWorkbenchModel::startDryRun(std::optional<QMap<QString, QString>> inputValues)
{
    QPointer<RunbookWorkbenchModel> self(this);
    m_explorer.afterPendingEdits([self, inputValues = std::move(inputValues)] {
        if (self)
            self->dryRunWithLatestEdits(inputValues);
    });
}

void RunbookWorkbenchModel::dryRunWithLatestEdits(const std::optional<QMap<QString, QString>> &inputValues)
{
    const std::optional<RunbookProject> project = selectedProject();
    if (!project)
        return;
    // A rehearsal checks the values a real run would get, so it asks for them too.
    if (!inputValues && !pipeline().inputs.isEmpty()) {
        emit inputsRequested(true);
        return;
    }
    const RunbookPipeline toRun = flushAndSave();
    const Resolved targets = resolveRunTargets(toRun);
    if (targets.compatible.isEmpty() || toRun.steps.isEmpty())
        return;
    const QMap<QString, QString> values = inputValues.value_or(QMap<QString, QString>());
    rememberInputs(values);
    // Goes straight to the registry: a rehearsal opens no change and passes through no approval.
    auto run = m_services.registry->start(*project, toRun, targets.compatible, values, std::nullopt, nullptr, true);
    m_services.workspace->syncActiveSSHTarget(targets.compatible);
    // The plan is the dry run's result: it shows in OUTPUT.
    openBottomPanelOn(BottomTab::output);
    emit runStarted(std::move(run));
}

// One press of the review button moves the change on by one stage, chosen by its state: draft
// computes the impact, the next press submits, and an approval leads directly to execution. Errors
// from these steps go to the review itself and leave the overlay open. An id that is no longer
// live does nothing.
void RunbookWorkbenchModel::advanceReview(const QUuid &changeId)
{
    RunbookChangeCoordinator &coordinator = *m_services.coordinator;
    RunbookWorkspaceState &workspace = *m_services.workspace;
    const auto live = coordinator.liveChanges().constFind(changeId);
    if (live == coordinator.liveChanges().cend())
        return;
    const auto fail = [&](const RunbookChangeError &error) { workspace.setReviewErrorMessage(error.description()); };
    switch (live->state) {
    case RunbookChangeState::draft:
        // Stops here even on success, so the operator sees the impact before the next press
        // submits it.
        if (auto radius = coordinator.computeBlastRadius(changeId); !radius)
            fail(radius.error());
        return;
    // A change that needs nobody's approval comes back already approved and runs in the same
    // press. Otherwise it waits for the pendingApproval case.
    case RunbookChangeState::blastRadius: {
        auto submitted = coordinator.requestApproval(changeId);
        if (!submitted)
            fail(submitted.error());
        else if (submitted->state == RunbookChangeState::approved)
            executeApprovedChange(*submitted);
        return;
    }
    case RunbookChangeState::pendingApproval: {
        const QString reason = workspace.reviewApprovalReason();
        // An empty reason is passed as none, which keeps "not given" distinct from a text.
        auto approved = coordinator.approve(changeId, std::nullopt,
                                            reason.isEmpty() ? std::nullopt : std::optional<QString>(reason));
        if (!approved)
            fail(approved.error());
        else
            executeApprovedChange(*approved);
        return;
    }
    // Reached when an earlier press approved the change but it did not start; pressing again tries
    // the execution alone.
    case RunbookChangeState::approved:
        executeApprovedChange(*live);
        return;
    case RunbookChangeState::executing:
    case RunbookChangeState::completed:
    case RunbookChangeState::failed:
    case RunbookChangeState::cancelled:
        return;
    }
}

void RunbookWorkbenchModel::executeApprovedChange(const RunbookChange &change)
{
    const std::optional<RunbookProject> project = selectedProject();
    if (!project)
        return;
    // The coordinator runs the targets frozen in the change, never the workbench's current
    // selection, so a rebuilt workbench still runs what was reviewed. Pressing the footer's
    // button after looking over the review is the operator's confirmation.
    QCoro::connect(m_services.coordinator->executeThroughGate(change.id, *project, true, m_pendingInputValues), this,
                   [this](const RunbookChangeCoordinator::GatedExecution &gated) {
                       RunbookWorkspaceState &workspace = *m_services.workspace;
                       // A refused execution keeps the overlay, the targets and the values, so the
                       // operator can read the message and try again.
                       if (!gated.result) {
                           workspace.setReviewErrorMessage(gated.result.error().description());
                           return;
                       }
                       m_services.layout->setBottomPanelOpen(true);
                       // These targets only set the SSH pane; what runs was fixed when the change
                       // was opened.
                       workspace.syncActiveSSHTarget(m_pendingReviewTargets);
                       workspace.setWorkbenchOverlay(std::nullopt);
                       workspace.resetReview();
                       // Sent last, when the review is already closed and reset, so listeners find
                       // the workspace ready for the run. followRunOutput is among them.
                       emit runStarted(*gated.result);
                   });
}

void RunbookWorkbenchModel::cancelReview(const QUuid &changeId)
{
    // The values, secrets among them, are kept no longer than the review they were given for.
    m_pendingInputValues.clear();
    RunbookChangeCoordinator &coordinator = *m_services.coordinator;
    const auto live = coordinator.liveChanges().constFind(changeId);
    if (live != coordinator.liveChanges().cend()) {
        // Only a change that has not started is cancelled. For one that is executing or finished,
        // closing the review leaves the run and its record alone.
        switch (live->state) {
        case RunbookChangeState::draft:
        case RunbookChangeState::blastRadius:
        case RunbookChangeState::pendingApproval:
        case RunbookChangeState::approved:
            (void)coordinator.cancel(changeId, std::nullopt, u"review cancelled"_s);
            break;
        default:
            break;
        }
    }
    // Done even when the change is no longer live, so the overlay can always be closed.
    m_services.workspace->setWorkbenchOverlay(std::nullopt);
    m_services.workspace->resetReview();
}

// Gives the button's text, symbol and flag for the step advanceReview would take next; a state
// added to one switch needs its counterpart in the other.
RunbookReviewButton RunbookWorkbenchModel::reviewButton(const QUuid &changeId) const
{
    const auto &live = m_services.coordinator->liveChanges();
    const auto change = live.constFind(changeId);
    if (change == live.cend())
        return {u"…"_s, u"hourglass"_s, false};
    switch (change->state) {
    case RunbookChangeState::draft:
        return {u"Compute Impact"_s, u"gauge.medium"_s, true};
    case RunbookChangeState::blastRadius:
        // The label tells ahead whether a press will submit or run: with any entry in
        // requiresApprovalFor it reads "Submit for Approval", with none "Execute".
        if (change->blastRadius && !change->blastRadius->requiresApprovalFor.isEmpty())
            return {u"Submit for Approval"_s, u"hand.raised.fill"_s, true};
        return {u"Execute"_s, u"play.fill"_s, true};
    case RunbookChangeState::pendingApproval:
        // The flag follows the self-approval confirmation held by the workspace.
        return {u"Approve & Execute"_s, u"checkmark.seal.fill"_s, m_services.workspace->reviewSelfApproveConfirmed()};
    case RunbookChangeState::approved:
        return {u"Execute"_s, u"play.fill"_s, true};
    case RunbookChangeState::executing:
    case RunbookChangeState::completed:
    case RunbookChangeState::failed:
    case RunbookChangeState::cancelled:
        break;
    }
    return {u"Close"_s, u"xmark"_s, false};
}

// Saves after pending edits are in, as the review and the dry run do; saving at once could miss
// the latest typing.
void RunbookWorkbenchModel::saveNow()
{
    QPointer<RunbookWorkbenchModel> self(this);
    m_explorer.afterPendingEdits([self] {
        if (self)
            self->flushStepDrafts();
    });
}

void RunbookWorkbenchModel::closeActiveStep()
{
    if (const std::optional<QUuid> active = m_services.workspace->activeStepId())
        m_services.workspace->closeStep(*active);
}

// The starter script's `set -euo pipefail` makes bash stop at a failing command, an unset variable
// or a failure inside a pipe. Without a project there is no pipeline to add to.
void RunbookWorkbenchModel::addStep()
{
    if (!selectedProject())
        return;
    (void)m_explorer.appendStep(RunbookPipelineStep::make(u"New step"_s, RunbookRuntime::bash,
                                                          u"#!/usr/bin/env bash\nset -euo pipefail\necho hello\n"_s));
}

void RunbookWorkbenchModel::pickLanguageOfActiveStep()
{
    RunbookWorkspaceState &workspace = *m_services.workspace;
    const std::optional<QUuid> active = workspace.activeStepId();
    // The active id can name a step the pipeline no longer has, so it is looked up before the
    // picker is pointed at it.
    if (!active || !pipeline().step(*active))
        return;
    // The step is set before the picker is shown, so the picker never appears without its target.
    workspace.setLanguagePickerTargetStepId(active);
    workspace.setLanguagePickerVisible(true);
}

void RunbookWorkbenchModel::openBottomPanelOn(BottomTab tab)
{
    m_services.layout->setBottomPanelOpen(true);
    m_services.workspace->setBottomPanelTab(tab);
}

// Maps a command id to its action. Some actions answer to two ids, such as "run" and "runbookRun",
// and an unknown id does nothing.
void RunbookWorkbenchModel::handlePaletteCommand(const QString &id)
{
    RunbookWorkspaceState &workspace = *m_services.workspace;
    RunbookDrawerLayoutState &layout = *m_services.layout;
    using Section = RunbookWorkspaceState::ExplorerSection;
    // Works on a copy of the collapsed set and writes it back through the setter, leaving the
    // other sections as they were.
    const auto expand = [&](Section section) {
        auto sections = workspace.collapsedExplorerSections();
        sections.remove(section);
        workspace.setCollapsedExplorerSections(sections);
        layout.setExplorerShown(true); // folded in a narrow workbench: it unfolds
    };
    // Commands that only open a bottom tab live in this table, so a new one needs a row here and
    // no branch below.
    static const QList<std::pair<QString, BottomTab>> tabs{
        {u"openProblems"_s, BottomTab::problems}, {u"openOutput"_s, BottomTab::output},
        {u"openTerminal"_s, BottomTab::terminal}, {u"openSSH"_s, BottomTab::ssh},
        {u"openRDP"_s, BottomTab::rdp},           {u"openAudit"_s, BottomTab::audit},
        {u"openTimeline"_s, BottomTab::timeline}, {u"openRuns"_s, BottomTab::runs},
        {u"openPipeline"_s, BottomTab::diagram},
    };
    if (id == u"runbookCreate")
        workspace.setWorkbenchOverlay(RunbookWorkspaceState::WorkbenchOverlay::newRunbook());
    else if (id == u"runbookRun" || id == u"run")
        openChangeReview();
    else if (id == u"runbookAddStep" || id == u"addStep")
        addStep();
    else if (id == u"runbookLanguage")
        pickLanguageOfActiveStep();
    else if (id == u"quickOpen")
        workspace.setQuickOpenVisible(true);
    else if (id == u"globalSearch")
        workspace.setGlobalSearchVisible(true);
    else if (id == u"openExplorer")
        expand(Section::runbooks);
    else if (id == u"openChanges")
        expand(Section::changes);
    else if (id == u"openHistory")
        expand(Section::history);
    else if (id == u"togglePanel")
        layout.setBottomPanelOpen(!layout.isBottomPanelOpen());
    else if (id == u"toggleTargets")
        layout.setTargetsPanelOpen(!layout.isTargetsPanelOpen());
    else if (id == u"clearTerminal") {
        // Lines still waiting for the timer are dropped too; otherwise the next flush would bring
        // back output from before the clearing.
        m_pendingTerminalLines.clear();
        workspace.setTerminalLines({});
    } else if (id == u"closeTab")
        closeActiveStep();
    else if (id == u"reopenTab")
        workspace.reopenLastClosed();
    else if (id == u"saveAll")
        saveNow();
    else
        for (const auto &[command, tab] : tabs)
            if (id == command)
                openBottomPanelOn(tab);
}

} // namespace obre
