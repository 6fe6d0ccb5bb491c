#pragma once

#include "files/editor/EditorLanguage.h"
#include "runbooks/explorer/RunbookExplorerModel.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QStackedWidget;

namespace obre {

class MonacoHostStore;
class PersistentMonacoView;
class RunbookEditorTabChip;

// The workbench's centre: the open steps as tabs, a breadcrumb of the active step, and its
// script in the code editor. Every edit is kept as the step's draft in the workbench state;
// the pipeline itself is not written here. Closing a tab with an unsaved draft asks first.
class RunbookEditorTabsView : public QWidget {
    Q_OBJECT
public:
    enum class CloseAnswer { keepDraft, discardDraft, cancel };
    // Asked before a tab with an unsaved draft closes; a message box by default.
    using AskClose = std::function<CloseAnswer(const RunbookPipelineStep &step)>;

    static inline const QString hostKey = QStringLiteral("runbook-pipeline-step");

    RunbookEditorTabsView(RunbookExplorerModel &model, MonacoHostStore &editors, QWidget *parent = nullptr);

    void setAskClose(AskClose ask) { m_askClose = std::move(ask); }

    QList<RunbookEditorTabChip *> chips() const { return m_chips; }
    PersistentMonacoView *editor() const { return m_editor; }
    QWidget *breadcrumb() const { return m_breadcrumb; }
    // The tab's close control, middle click and menu all come here.
    void closeTab(const QUuid &stepId);

    static EditorLanguage editorLanguage(RunbookRuntime runtime);
    static QString documentUri(const QUuid &stepId);

private:
    void refresh();
    void rebuildChips();
    void rebuildBreadcrumb(const RunbookPipelineStep &step);
    const RunbookPipelineStep *activeStep() const;

    RunbookExplorerModel &m_model;
    RunbookWorkspaceState &m_workspace;
    AskClose m_askClose;
    QWidget *m_strip = nullptr;
    QHBoxLayout *m_stripRow = nullptr;
    QWidget *m_breadcrumb = nullptr;
    QWidget *m_breadcrumbRule = nullptr;
    QStackedWidget *m_area = nullptr;
    QWidget *m_placeholder = nullptr;
    PersistentMonacoView *m_editor = nullptr;
    QList<RunbookEditorTabChip *> m_chips;
    std::optional<QUuid> m_shownStep;
    bool m_refreshQueued = false;
};

} // namespace obre
