#pragma once

#include "files/editor/EditorLanguage.h"
#include "runbooks/explorer/RunbookExplorerModel.h"

#include <QWidget>

#include <functional>

class QStackedWidget;

namespace obre {

class MonacoHostStore;
class PersistentMonacoView;

// The workbench's centre: a breadcrumb of the active step and its script in the code editor
// (the open steps' tabs stand in the window's title bar). Every edit is kept as the step's draft in the workbench state;
// the pipeline itself is not written here. Closing a tab with an unsaved draft asks first.
class RunbookEditorTabsView : public QWidget {
    Q_OBJECT
public:
    enum class CloseAnswer { keepDraft, discardDraft, cancel };
    // Asked before a tab with an unsaved draft closes; a message box by default.
    using AskClose = std::function<CloseAnswer(const RunbookPipelineStep &step)>;

    static inline const QString hostKey = QStringLiteral("runbook-pipeline-step");

    RunbookEditorTabsView(RunbookExplorerModel &model, MonacoHostStore &editors, QWidget *parent = nullptr);

    // The question by default: keep the draft, discard it, or cancel.
    static CloseAnswer askCloseInDialog(const RunbookPipelineStep &step, QWidget *parent);
    // Closes an open step's tab; one with an unsaved draft only as the answer to `ask` says.
    static void closeStepAsking(RunbookWorkspaceState &workspace, const RunbookPipeline &pipeline,
                                const QUuid &stepId, const AskClose &ask);

    void setAskClose(AskClose ask) { m_askClose = std::move(ask); }

    PersistentMonacoView *editor() const { return m_editor; }
    QWidget *breadcrumb() const { return m_breadcrumb; }
    // Closes an open step's tab, asking first when it has an unsaved draft.
    void closeTab(const QUuid &stepId);

    static EditorLanguage editorLanguage(RunbookRuntime runtime);
    static QString documentUri(const QUuid &stepId);

private:
    void refresh();
    void rebuildBreadcrumb(const RunbookPipelineStep &step);
    const RunbookPipelineStep *activeStep() const;

    RunbookExplorerModel &m_model;
    RunbookWorkspaceState &m_workspace;
    AskClose m_askClose;
    QWidget *m_breadcrumb = nullptr;
    QWidget *m_breadcrumbRule = nullptr;
    QStackedWidget *m_area = nullptr;
    QWidget *m_placeholder = nullptr;
    PersistentMonacoView *m_editor = nullptr;
    std::optional<QUuid> m_shownStep;
    // What the breadcrumb names (runbook, language, title): built again only when that moves,
    // not at every change of the workspace (a run's output among them).
    QStringList m_breadcrumbNames;
    bool m_refreshQueued = false;
};

} // namespace obre
