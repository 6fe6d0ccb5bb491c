#pragma once

#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace obre {

// The workbench's problems, one row each with its severity, title and step; display only.
class ProblemsPane : public QWidget {
    Q_OBJECT
public:
    explicit ProblemsPane(RunbookWorkspaceState &workspace, QWidget *parent = nullptr);

    static QString severitySymbol(RunbookWorkspaceState::Problem::Severity severity);
    static QString severityColor(RunbookWorkspaceState::Problem::Severity severity);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    // Makes the rows not made yet down to a page below what the list shows.
    void buildVisibleRows();
    static QWidget *makeRow(const RunbookWorkspaceState::Problem &problem, QWidget *list);

    RunbookWorkspaceState &m_workspace;
    QList<RunbookWorkspaceState::Problem> m_shown;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    qsizetype m_built = 0; // the rows made, from the top
    int m_builtHeight = 0; // their height, as their hints tell it
};

} // namespace obre
