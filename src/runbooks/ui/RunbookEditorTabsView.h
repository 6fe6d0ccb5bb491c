#pragma once

#include "files/editor/EditorLanguage.h"
#include "platform/CoalescedCall.h"
#include "runbooks/explorer/RunbookExplorerModel.h"

#include <QWidget>

#include <functional>

class QStackedWidget;

namespace obre {

class MonacoHostStore;
class PersistentMonacoView;

// The workbench's centre: a breadcrumb of the active step and its script in the code editor
// (the open steps' tabs stand in the window's title bar). Every edit is kept as the step's draft in the workbench state;
// the pipeline itself is not written here.
class RunbookEditorTabsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString hostKey = QStringLiteral("runbook-pipeline-step");

    RunbookEditorTabsView(RunbookExplorerModel &model, MonacoHostStore &editors, QWidget *parent = nullptr);

    PersistentMonacoView *editor() const { return m_editor; }
    QWidget *breadcrumb() const { return m_breadcrumb; }

    static EditorLanguage editorLanguage(RunbookRuntime runtime);
    static QString documentUri(const QUuid &stepId);

private:
    void refresh();
    void rebuildBreadcrumb(const RunbookPipelineStep &step);
    void keepWhatTheLeavingStepHolds(const QUuid &stepId);
    const RunbookPipelineStep *activeStep() const;

    RunbookExplorerModel &m_model;
    RunbookWorkspaceState &m_workspace;
    QWidget *m_breadcrumb = nullptr;
    QStackedWidget *m_area = nullptr;
    QWidget *m_placeholder = nullptr;
    PersistentMonacoView *m_editor = nullptr;
    std::optional<QUuid> m_shownStep;
    // What the breadcrumb names (runbook, language, title): built again only when that moves,
    // not at every change of the workspace (a run's output among them).
    QStringList m_breadcrumbNames;
    CoalescedCall m_refresh{nullptr, [this] { refresh(); }};
};

} // namespace obre
