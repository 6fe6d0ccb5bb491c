/*
 * Keeps the open runbook's pipeline in memory and passes step edits through a copy: a method
 * changes the copy, commit() writes it to the store, and only a successful write replaces
 * m_pipeline. A failed write reads the store again instead, and pipelineChanged is emitted either
 * way. While m_loadError is set, commits are refused; m_error holds the failure to show. Run
 * history takes a separate path, read on the background pool and handed back through a future
 * watcher.
 */
#include "runbooks/explorer/RunbookExplorerModel.h"

#include "core/BackgroundPool.h"
#include "core/BlankText.h"
#include "core/LocalizedSearch.h"

#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/execution/RunbookExecutionState.h"
#include "runbooks/model/RunbookRuntimeTraits.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace obre {

QString RunbookExplorerError::message() const
{
    switch (kind) {
    case Case::saveFailed:
        return QStringLiteral("The runbook could not be saved: %1. It shows what is on disk again.").arg(reason);
    case Case::loadFailed:
        return QStringLiteral("The runbook could not be read: %1").arg(reason);
    case Case::changeInFlight:
        return QStringLiteral("This runbook has a change in flight. Finish or cancel the change before deleting it.");
    case Case::runInProgress:
        return QStringLiteral("This runbook is running. Wait for the run to end or stop it before deleting it.");
    case Case::deleteFailed:
        return QStringLiteral("The runbook could not be deleted: %1").arg(reason);
    }
    // Each enumerator returns above, so this serves only a value outside the enum.
    return {};
}

RunbookExplorerModel::RunbookExplorerModel(RunbookProjectStore &store, RunbookWorkspaceState &workspace,
                                           LiveWorkProbe liveWork, QObject *parent)
    : QObject(parent), m_store(store), m_workspace(workspace), m_liveWork(std::move(liveWork))
{
    // The watcher signals on the model's own thread, so m_recentExecutions is replaced there and
    // not from the pool.
    connect(&m_executionsWatcher, &QFutureWatcher<QList<RunbookExecution>>::finished, this, [this] {
        m_recentExecutions = m_executionsWatcher.result();
        emit recentExecutionsChanged();
    });
}

RunbookExplorerModel::~RunbookExplorerModel()
{
    // Blocks while a watched read is still going on; without one it returns at once.
    m_executionsWatcher.waitForFinished();
}

RunbookExplorerModel::LiveWorkProbe RunbookExplorerModel::liveWorkOf(const RunbookChangeCoordinator &coordinator,
                                                                     const RunbookExecutionRegistry &registry)
{
    // Both objects are captured by reference and must outlive the probe, and so the model holding
    // it. Changes are looked at first: a runbook with a live change and a live run answers change,
    // which decides the message deleteProject() shows.
    return [&coordinator, &registry](const QUuid &projectId) {
        for (const RunbookChange &change : coordinator.liveChanges())
            if (change.projectId == projectId)
                return LiveWork::change;
        for (const auto &state : registry.liveExecutions())
            if (state && state->projectId == projectId)
                return LiveWork::run;
        return LiveWork::none;
    };
}

void RunbookExplorerModel::setActiveProject(const std::optional<QUuid> &projectId)
{
    // An id the store does not know ends like no id at all: nothing is open and the pipeline is
    // empty.
    m_activeProject = projectId ? m_store.project(*projectId) : std::nullopt;
    // Emptied before the read, so a failed load does not leave the previous runbook's steps
    // standing under the new one.
    m_pipeline = RunbookPipeline::empty();
    m_loadError.reset();
    if (m_activeProject) {
        if (auto loaded = m_store.loadPipeline(*m_activeProject)) {
            m_pipeline = *loaded;
        } else {
            m_loadError = loaded.error().description();
            setError(RunbookExplorerError{RunbookExplorerError::Case::loadFailed, *m_loadError});
        }
    }
    emit pipelineChanged();
}

RunbookPipeline RunbookExplorerModel::withDrafts(RunbookPipeline pipeline, const QHash<QUuid, QString> &drafts)
{
    // Works on its own copy of the pipeline. A step without a draft keeps its saved script, and a
    // draft whose id matches no step is ignored.
    for (RunbookPipelineStep &step : pipeline.steps)
        if (const auto draft = drafts.constFind(step.id); draft != drafts.cend())
            step.script = *draft;
    return pipeline;
}

void RunbookExplorerModel::setPendingEdits(QObject *owner, std::function<void(std::function<void()>)> catchUp)
{
    m_pendingEditsOwner = owner;
    m_catchUpPendingEdits = std::move(catchUp);
}

void RunbookExplorerModel::afterPendingEdits(std::function<void()> then)
{
    // The owner is a QPointer and turns null when the editor is destroyed, so a callback left
    // behind by a closed editor is not called.
    if (!m_pendingEditsOwner || !m_catchUpPendingEdits) {
        then();
        return;
    }
    // From here the editor's callback decides when `then` runs; callers must not count on it
    // having run when this returns.
    m_catchUpPendingEdits(std::move(then));
}

bool RunbookExplorerModel::saveDrafts()
{
    if (!m_activeProject)
        return false;
    // The drafts are only read here; the workspace still holds them after the save.
    return commit(withDrafts(m_pipeline, m_workspace.stepDrafts()));
}

bool RunbookExplorerModel::appendStep(const RunbookPipelineStep &step)
{
    if (!m_activeProject)
        return false;
    RunbookPipeline edited = m_pipeline;
    edited.steps.append(step);
    if (!commit(std::move(edited)))
        return false;
    // Opened only after the save went through, so the workspace is not pointed at a step the
    // pipeline lacks.
    m_workspace.openStep(step.id);
    return true;
}

QList<RunbookProject> RunbookExplorerModel::filteredProjects(const QString &filter) const
{
    // "  web " searches for "web", while a filter of blanks alone counts as empty and lists
    // everything.
    const QString text = trimSpacesAndTabs(filter);
    if (text.isEmpty())
        return m_store.projects();
    QList<RunbookProject> shown;
    for (const RunbookProject &project : m_store.projects())
        if (localizedCaseInsensitiveContains(project.metadata.name, text) ||
            localizedCaseInsensitiveContains(project.metadata.description, text))
            shown << project;
    return shown;
}

QString RunbookExplorerModel::emptyListText(const QString &filter)
{
    return filter.isEmpty() ? QStringLiteral("No runbooks yet — use + to create one.")
                            : QStringLiteral("No runbooks match the filter.");
}

RunbookPipelineStep *RunbookExplorerModel::findStep(RunbookPipeline &pipeline, const QUuid &id) const
{
    // The pointer reaches into the pipeline passed in and lasts only until its step list changes.
    // Searching the non-const list detaches it from the shared data, so writing through the
    // pointer leaves m_pipeline alone when a copy was passed.
    const auto it = std::ranges::find(pipeline.steps, id, &RunbookPipelineStep::id);
    return it == pipeline.steps.end() ? nullptr : &*it;
}

void RunbookExplorerModel::renameStep(const QUuid &stepId, const QString &title)
{
    const QString trimmed = title.trimmed();
    RunbookPipeline edited = m_pipeline;
    RunbookPipelineStep *step = findStep(edited, stepId);
    // A blank title, an unknown step or no open runbook leaves everything as it was, with no error
    // and no signal.
    if (trimmed.isEmpty() || !step || !m_activeProject)
        return;
    step->title = trimmed;
    commit(std::move(edited));
}

std::optional<QUuid> RunbookExplorerModel::duplicateStep(const QUuid &stepId)
{
    RunbookPipeline edited = m_pipeline;
    const RunbookPipelineStep *step = findStep(edited, stepId);
    if (!step || !m_activeProject)
        return std::nullopt;
    // Copied by value before the append below, which may move the list's storage and leave `step`
    // dangling. The script is the last saved one, not an unsaved draft.
    RunbookPipelineStep copy = *step;
    // Steps are found and drafts are keyed by id, so the copy needs its own to be told apart from
    // the original.
    copy.id = QUuid::createUuid();
    copy.title += QStringLiteral(" copy");
    // The copy goes to the end of the pipeline, not next to its original.
    edited.steps.append(copy);
    if (!commit(std::move(edited)))
        return std::nullopt;
    m_workspace.openStep(copy.id);
    return copy.id;
}

void RunbookExplorerModel::changeStepLanguage(const QUuid &stepId, RunbookRuntime runtime)
{
    RunbookPipeline edited = m_pipeline;
    RunbookPipelineStep *step = findStep(edited, stepId);
    if (!step || !m_activeProject)
        return;
    // Taken before the new runtime is set, since the check below compares the script with the
    // former language's starter, ignoring whitespace at both ends.
    const RunbookRuntime old = step->runtime;
    step->runtime = runtime;
    // A script nobody touched follows the language; an edited one is the user's and stays.
    if (step->script.trimmed() == starterScript(old).trimmed())
        step->script = starterScript(runtime);
    commit(std::move(edited));
}

std::optional<QUuid> RunbookExplorerModel::addScriptStep(RunbookRuntime runtime)
{
    // The id exists before the append, so the one answered is the one saved and opened.
    const RunbookPipelineStep step = RunbookPipelineStep::make({}, runtime, starterScript(runtime));
    if (!appendStep(step))
        return std::nullopt;
    return step.id;
}

std::optional<QUuid> RunbookExplorerModel::applyPickedLanguage(RunbookRuntime runtime)
{
    const std::optional<QUuid> target = m_workspace.languagePickerTargetStepId();
    std::optional<QUuid> added;
    // The target may name a step that the open pipeline does not hold, for example one deleted
    // since; the pick then adds a new step.
    if (target && m_pipeline.step(*target))
        changeStepLanguage(*target, runtime);
    else
        added = addScriptStep(runtime);
    // Cleared on both paths, so the next pick does not change the same step again.
    m_workspace.setLanguagePickerTargetStepId(std::nullopt);
    return added;
}

void RunbookExplorerModel::deleteStep(const QUuid &stepId)
{
    if (!m_activeProject)
        return;
    RunbookPipeline edited = m_pipeline;
    // An id that matches nothing removes nothing, and the unchanged pipeline is still saved.
    edited.steps.removeIf([&](const RunbookPipelineStep &step) { return step.id == stepId; });
    commit(std::move(edited));
    // Pruned against m_pipeline, which lacks the step only if the save succeeded; the local copy
    // has been moved from by now.
    m_workspace.pruneMissingSteps(m_pipeline);
}

bool RunbookExplorerModel::deleteProject(const RunbookProject &project)
{
    // Asked before the store is touched, so a refused deletion changes nothing but the error.
    switch (liveWork(project.id)) {
    case LiveWork::change:
        setError(RunbookExplorerError{RunbookExplorerError::Case::changeInFlight, {}});
        return false;
    case LiveWork::run:
        setError(RunbookExplorerError{RunbookExplorerError::Case::runInProgress, {}});
        return false;
    case LiveWork::none:
        break;
    }
    if (auto removed = m_store.deleteProject(project); !removed) {
        setError(RunbookExplorerError{RunbookExplorerError::Case::deleteFailed, removed.error().description()});
        // The store is read again because the failed removal may have left its list out of step
        // with the disk.
        m_store.reload();
        return false;
    }
    setError(std::nullopt);
    // Deleting some other runbook leaves the open one and its pipeline alone.
    if (m_activeProject && m_activeProject->id == project.id)
        setActiveProject(std::nullopt);
    return true;
}

QString RunbookExplorerModel::deleteRunbookMessage(const RunbookProject &project)
{
    return QStringLiteral("The runbook \"") + project.metadata.name +
           QStringLiteral("\" and all of its steps will be permanently removed. Past execution history is preserved.");
}

QString RunbookExplorerModel::deleteStepMessage(const RunbookPipelineStep &step)
{
    // An untitled step is named by a bare word, so the text carries no empty quotes.
    const QString name = step.title.isEmpty() ? QStringLiteral("step") : u'"' + step.title + u'"';
    return QStringLiteral("The step ") + name + QStringLiteral(" will be removed from this runbook. This cannot be undone.");
}

// Needs an open runbook: m_activeProject is dereferenced without a check, so each caller tests it
// first and a new one must too.
bool RunbookExplorerModel::commit(RunbookPipeline edited)
{
    // A pipeline file that could not be read is never written over: it may still be mended by
    // hand, and what is shown in its place is not what it held.
    if (m_loadError) {
        setError(RunbookExplorerError{RunbookExplorerError::Case::loadFailed, *m_loadError});
        return false;
    }
    if (auto saved = m_store.savePipeline(edited, *m_activeProject); !saved) {
        // Set before the disk is read again; reread() does not touch m_error, so the save failure
        // stays on show.
        setError(RunbookExplorerError{RunbookExplorerError::Case::saveFailed, saved.error().description()});
        reread();
        return false;
    }
    // Replaced before either signal goes out, so a slot that asks for pipeline() gets the new
    // state.
    m_pipeline = std::move(edited);
    setError(std::nullopt);
    emit pipelineChanged();
    return true;
}

void RunbookExplorerModel::reread()
{
    m_store.reload();
    // Looked up again by id, because the reload may have brought other metadata or dropped the
    // runbook; if it is gone, the model ends up with nothing open and an empty pipeline.
    if (m_activeProject)
        m_activeProject = m_store.project(m_activeProject->id);
    if (m_activeProject) {
        if (auto loaded = m_store.loadPipeline(*m_activeProject))
            m_pipeline = *loaded;
    } else {
        m_pipeline = RunbookPipeline::empty();
    }
    emit pipelineChanged();
}

void RunbookExplorerModel::setError(std::optional<RunbookExplorerError> error)
{
    // The same failure twice in a row signals once, as the view already shows it.
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void RunbookExplorerModel::clearError()
{
    setError(std::nullopt);
}

void RunbookExplorerModel::loadRecentExecutions(const QString &executionsFolder)
{
    // The first call settles it: later ones return here even for another folder, until
    // reloadRecentExecutions() lowers the flag.
    if (m_executionsRequested)
        return;
    m_executionsRequested = true;
    // The folder is captured by value since the read runs on a pool thread after this call has
    // returned; the static reader touches no member.
    m_executionsWatcher.setFuture(
        QtConcurrent::run(backgroundPool(), [executionsFolder] { return readExecutions(executionsFolder); }));
}

void RunbookExplorerModel::reloadRecentExecutions(const QString &executionsFolder)
{
    // Lowering the flag lets the call below start a new read, and the watcher then follows that
    // one, so an older read still going on no longer delivers its list.
    m_executionsRequested = false;
    loadRecentExecutions(executionsFolder);
}

QList<RunbookExecution> RunbookExplorerModel::readExecutions(const QString &folder)
{
    QList<RunbookExecution> runs;
    // QDir takes an empty path as the current directory, so without this check unrelated JSON
    // files there would be read.
    if (folder.isEmpty())
        return runs;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix().toLower() != u"json")
            continue;
        QFile file(entry.filePath());
        // A file that cannot be opened or decoded is passed over, so one bad record does not hide
        // the others.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (auto run = RunbookExecution::decode(file.readAll()))
            runs << *run;
    }
    // Stable, so runs with the same start time keep the order in which they were read.
    std::ranges::stable_sort(runs, std::ranges::greater{}, &RunbookExecution::startedAt);
    return runs;
}

} // namespace obre

#include "moc_RunbookExplorerModel.cpp"
