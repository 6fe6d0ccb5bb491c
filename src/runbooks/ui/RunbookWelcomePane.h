#pragma once

#include <QWidget>

namespace obre {

class RunbookWorkspaceState;

// The workbench's page while no runbook is open: says so, offers "New Runbook" and shows the
// command palette's shortcut.
class RunbookWelcomePane : public QWidget {
    Q_OBJECT
public:
    explicit RunbookWelcomePane(RunbookWorkspaceState &workspace, QWidget *parent = nullptr);

    static QWidget *keycap(const QString &text, QWidget *parent = nullptr);
    void openNewRunbookPage();

private:
    RunbookWorkspaceState &m_workspace;
};

} // namespace obre
