#pragma once

#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QWidget>

class QScrollArea;

namespace obre {

// The workbench's problems, one row each with its severity, title and step; display only.
class ProblemsPane : public QWidget {
    Q_OBJECT
public:
    explicit ProblemsPane(RunbookWorkspaceState &workspace, QWidget *parent = nullptr);

    static QString severitySymbol(RunbookWorkspaceState::Problem::Severity severity);
    static QString severityColor(RunbookWorkspaceState::Problem::Severity severity);

private:
    void rebuild();

    RunbookWorkspaceState &m_workspace;
    QList<RunbookWorkspaceState::Problem> m_shown;
    QWidget *m_content = nullptr;
};

} // namespace obre
