#pragma once

#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace obre {

class RunbookChangeCoordinator;
class RunbookExecutionRegistry;

// What the explorer could not do, with the text it shows.
struct RunbookExplorerError {
    enum class Case {
        saveFailed,       // reason: the store's text; the disk was read again
        loadFailed,       // reason: why the open runbook's pipeline could not be read
        changeInFlight,   // a runbook with a live change is not deleted
        runInProgress,    // a runbook with a live run is not deleted
        deleteFailed,     // reason
    };
    Case kind = Case::saveFailed;
    QString reason;

    QString message() const;
    bool operator==(const RunbookExplorerError &) const = default;
};

// The explorer's work behind its rows: the open runbook's pipeline and the edits of its steps
// (rename, duplicate, language, new script step, delete), deleting runbooks, and the recent
// runs. Every edit is saved at once; when a save fails the error is kept for the view and the
// pipeline is read again from disk, so what is shown is what is stored. Lives on the UI thread.
class RunbookExplorerModel : public QObject {
    Q_OBJECT
public:
    enum class LiveWork { none, change, run };
    using LiveWorkProbe = std::function<LiveWork(const QUuid &projectId)>;

    static constexpr int historyRowLimit = 8;

    // `liveWork`: whether a runbook has a change or run going on (`liveWorkOf` the program's
    // coordinator and execution registry).
    RunbookExplorerModel(RunbookProjectStore &store, RunbookWorkspaceState &workspace, LiveWorkProbe liveWork,
                         QObject *parent = nullptr);
    ~RunbookExplorerModel() override;

    static LiveWorkProbe liveWorkOf(const RunbookChangeCoordinator &coordinator,
                                    const RunbookExecutionRegistry &registry);

    RunbookProjectStore &store() const { return m_store; }
    RunbookWorkspaceState &workspace() const { return m_workspace; }

    // The open runbook and its pipeline as last saved or read.
    const std::optional<RunbookProject> &activeProject() const { return m_activeProject; }
    const RunbookPipeline &pipeline() const { return m_pipeline; }
    // Opens the runbook (reads its pipeline) or closes it (none).
    void setActiveProject(const std::optional<QUuid> &projectId);
    // Why the open runbook's pipeline could not be read; none when it was.
    const std::optional<QString> &loadError() const { return m_loadError; }

    // The pipeline with the workbench's step drafts in place of the saved scripts.
    static RunbookPipeline withDrafts(RunbookPipeline pipeline, const QHash<QUuid, QString> &drafts);
    // Writes the step drafts into the open runbook's pipeline and saves it.
    bool saveDrafts();
    // The editor on show, which may hold keystrokes it has not told of yet: set by the editor
    // view while it lives (`owner`). `afterPendingEdits` lets it bring them into the drafts,
    // then runs `then`; with no editor on show it runs `then` at once.
    void setPendingEdits(QObject *owner, std::function<void(std::function<void()>)> catchUp);
    void afterPendingEdits(std::function<void()> then);
    // Appends the step, saves the pipeline and opens the step.
    bool appendStep(const RunbookPipelineStep &step);

    // The runbooks whose name, else description, holds the filter (spaces and tabs around it
    // ignored, any case); all of them for an empty filter.
    QList<RunbookProject> filteredProjects(const QString &filter) const;
    static QString emptyListText(const QString &filter);

    void renameStep(const QUuid &stepId, const QString &title);
    std::optional<QUuid> duplicateStep(const QUuid &stepId);
    void changeStepLanguage(const QUuid &stepId, RunbookRuntime runtime);
    // Appends an untitled step with the runtime's starter script and opens it.
    std::optional<QUuid> addScriptStep(RunbookRuntime runtime);
    // A pick of the language quick pick: the target step's language, or a new step.
    // Answers the new step's id when one was added.
    std::optional<QUuid> applyPickedLanguage(RunbookRuntime runtime);
    void deleteStep(const QUuid &stepId);
    // Refused while a change or run of it is live; the store records the deletion.
    bool deleteProject(const RunbookProject &project);
    LiveWork liveWork(const QUuid &projectId) const { return m_liveWork ? m_liveWork(projectId) : LiveWork::none; }

    // "The runbook "…" and all of its steps will be permanently removed. …"
    static QString deleteRunbookMessage(const RunbookProject &project);
    static QString deleteStepMessage(const RunbookPipelineStep &step);

    // The last failure, until the next edit succeeds or it is cleared.
    const std::optional<RunbookExplorerError> &error() const { return m_error; }
    void clearError();

    // The runs recorded in the folder, newest first, read once off the UI thread.
    void loadRecentExecutions(const QString &executionsFolder);
    // Reads them again (a run was saved since).
    void reloadRecentExecutions(const QString &executionsFolder);
    const QList<RunbookExecution> &recentExecutions() const { return m_recentExecutions; }
    // Blocking: call it off the UI thread.
    static QList<RunbookExecution> readExecutions(const QString &folder);

signals:
    void pipelineChanged();
    void errorChanged();
    void recentExecutionsChanged();

private:
    // Saves the edited pipeline; on failure keeps the error and reads the disk again.
    bool commit(RunbookPipeline edited);
    void reread();
    void setError(std::optional<RunbookExplorerError> error);
    RunbookPipelineStep *findStep(RunbookPipeline &pipeline, const QUuid &id) const;

    RunbookProjectStore &m_store;
    RunbookWorkspaceState &m_workspace;
    LiveWorkProbe m_liveWork;
    std::optional<RunbookProject> m_activeProject;
    RunbookPipeline m_pipeline;
    std::optional<QString> m_loadError;
    std::optional<RunbookExplorerError> m_error;
    QList<RunbookExecution> m_recentExecutions;
    bool m_executionsRequested = false;
    QFutureWatcher<QList<RunbookExecution>> m_executionsWatcher;
    QPointer<QObject> m_pendingEditsOwner;
    std::function<void(std::function<void()>)> m_catchUpPendingEdits;
};

} // namespace obre
