#pragma once

#include <QWidget>

class QListWidget;
class QPlainTextEdit;
class QLabel;

namespace obre {

class Navigation;
class RunbookProjectStore;
class RunbookWorkbenchModel;
class RunbookWorkspaceState;

// A plain explorer for the workbench until the full one is available: the runbooks to open,
// the open runbook's steps and "Add Step".
class RunbookPlainExplorer : public QWidget {
    Q_OBJECT
public:
    RunbookPlainExplorer(RunbookWorkbenchModel &model, RunbookWorkspaceState &workspace, Navigation &navigation,
                         RunbookProjectStore &projects, QWidget *parent = nullptr);

    QListWidget *projectList() const { return m_projects; }
    QListWidget *stepList() const { return m_steps; }

private:
    void refresh();

    RunbookWorkbenchModel &m_model;
    RunbookWorkspaceState &m_workspace;
    Navigation &m_navigation;
    RunbookProjectStore &m_store;
    QListWidget *m_projects = nullptr;
    QListWidget *m_steps = nullptr;
};

// A plain script editor for the active step until the full editor tabs are available: edits
// go to the step's draft.
class RunbookPlainStepEditor : public QWidget {
    Q_OBJECT
public:
    RunbookPlainStepEditor(RunbookWorkbenchModel &model, RunbookWorkspaceState &workspace, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }

private:
    void follow();

    RunbookWorkbenchModel &m_model;
    RunbookWorkspaceState &m_workspace;
    QLabel *m_title = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QString m_shownStep;
};

} // namespace obre
