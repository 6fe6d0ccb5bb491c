#pragma once

#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/explorer/RunbookExplorerModel.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace obre {

class RunbookExecutionRegistry;
class RunbookExecutionState;

// What the review footer's main button offers for a change in a given state.
struct RunbookReviewButton {
    QString title;
    QString symbol;
    bool enabled = false;
    bool operator==(const RunbookReviewButton &) const = default;
};

// The workbench's logic: the open project's pipeline (one copy, kept by the explorer model the
// explorer and the editor tabs work on too), the targets a review was opened with, and the road
// from Run through a reviewed change to a running pipeline, beside the dry run that opens no
// change. Lives on the UI thread; holds no widgets.
class RunbookWorkbenchModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        RunbookWorkspaceState *workspace = nullptr;    // required
        RunbookDrawerLayoutState *layout = nullptr;    // required
        RunbookProjectStore *projects = nullptr;       // required
        RunbookExecutionRegistry *registry = nullptr;  // required
        RunbookChangeCoordinator *coordinator = nullptr; // required
        std::function<std::optional<QUuid>()> selectedProjectId;
        // The run targets of the workbench's selection, in the target picker's order.
        std::function<QList<RunbookResolvedTarget>(const QSet<TargetIdent> &)> resolveTargets;
    };

    explicit RunbookWorkbenchModel(Services services, QObject *parent = nullptr);

    std::optional<RunbookProject> selectedProject() const;
    RunbookExplorerModel &explorer() { return m_explorer; }
    // The open project's pipeline as saved; the step drafts are written into it on review, run
    // and save.
    const RunbookPipeline &pipeline() const { return m_explorer.pipeline(); }
    std::optional<QUuid> pipelineLoadedForProjectId() const { return m_loadedFor; }
    const QList<RunbookResolvedTarget> &pendingReviewTargets() const { return m_pendingReviewTargets; }

    // Loads the selected project's pipeline unless it is the one already held (unsaved edits
    // stay); no project empties the working copy.
    void loadPipelineIfNeeded();
    void flushStepDrafts();
    bool canReview() const;
    static QList<RunbookResolvedTarget> filterCompatibleTargets(const QList<RunbookResolvedTarget> &targets,
                                                                RunbookCapabilities required);
    // A pipeline that declares inputs asks for their values first (`inputsRequested`); the
    // values given then come back here and go with the run, never into the change's file.
    void openChangeReview(std::optional<QMap<QString, QString>> inputValues = std::nullopt);
    // The open project's newest live run that is not a dry run, if any.
    std::shared_ptr<RunbookExecutionState> liveRun() const;
    // Stops that run: its running step is cancelled (a step in a terminal gets Ctrl+C there)
    // and no further step starts; the run ends "cancelled".
    void stopLiveRun();
    RunbookExecutionRegistry &registry() const { return *m_services.registry; }
    void startDryRun(std::optional<QMap<QString, QString>> inputValues = std::nullopt);
    const QMap<QString, QString> &pendingInputValues() const { return m_pendingInputValues; }
    // The values last given in this launch, by input key (secrets not kept).
    const QMap<QString, QString> &lastInputValues() const { return m_lastInputValues; }
    void advanceReview(const QUuid &changeId);
    void executeApprovedChange(const RunbookChange &change);
    void cancelReview(const QUuid &changeId);
    RunbookReviewButton reviewButton(const QUuid &changeId) const;

    // Writes the drafts into the pipeline of the selected project and saves it; a failed save
    // shows in the explorer, which reads the disk again.
    void saveNow();
    void closeActiveStep();
    // Appends a ready-to-run bash step, opens it and saves the pipeline.
    void addStep();
    // Carries out a command palette entry by its id; unknown ids do nothing.
    void handlePaletteCommand(const QString &id);
    void openBottomPanelOn(RunbookWorkspaceState::BottomTab tab);
    // The language picker for the active step; nothing without one.
    void pickLanguageOfActiveStep();

signals:
    void pipelineChanged();
    // The open pipeline declares inputs: their values are wanted before a review (or a dry
    // run) starts.
    void inputsRequested(bool dryRun);
    // A run started from the workbench (a dry run or an executed change).
    void runStarted(std::shared_ptr<RunbookExecutionState> run);

private:
    struct Resolved {
        QList<RunbookResolvedTarget> all;
        QList<RunbookResolvedTarget> compatible;
    };
    // Judged by the steps that will run: after a failed save the explorer holds what the disk
    // reads back, which may be another pipeline or none.
    Resolved resolveRunTargets(const RunbookPipeline &toRun) const;
    // Review, dry run and save work from the drafts once the editor has brought in what it
    // holds and has not told of yet.
    void reviewWithLatestEdits(const std::optional<QMap<QString, QString>> &inputValues);
    void dryRunWithLatestEdits(const std::optional<QMap<QString, QString>> &inputValues);
    // Saves the drafts; answers the pipeline to run, drafts included even when the save failed.
    RunbookPipeline flushAndSave();
    void followCommit(const RunbookProject &project);
    void appendProblem(RunbookWorkspaceState::Problem::Severity severity, QString title);
    void rememberInputs(const QMap<QString, QString> &values);
    // A run's output lines go to the TERMINAL tab as they come, in batches of at most a tenth
    // of a second (a flood of output redraws the workbench ten times a second, not per line).
    void followRunOutput(const std::shared_ptr<RunbookExecutionState> &run);
    void flushTerminalLines();

    Services m_services;
    RunbookExplorerModel m_explorer;
    std::optional<QUuid> m_loadedFor;
    QList<RunbookResolvedTarget> m_pendingReviewTargets;
    QMap<QString, QString> m_pendingInputValues;
    QMap<QString, QString> m_lastInputValues;
    QList<RunbookWorkspaceState::TerminalLine> m_pendingTerminalLines;
    QTimer m_terminalFlush;
};

} // namespace obre
