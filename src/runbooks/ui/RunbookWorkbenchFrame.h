#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>

namespace obre {

class Navigation;
class RunbookExecutionRegistry;
class RunbookProjectStore;
class RunbookQuickOpen;
class RunbookStatusBar;
class RunbookWorkspaceState;

// The workbench's frame: its content above the status bar of the open project, and the
// go-to-step palette over both, toggled with Ctrl+P.
class RunbookWorkbenchFrame : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RunbookWorkspaceState *workspace = nullptr;
        Navigation *navigation = nullptr;
        RunbookProjectStore *projects = nullptr;
        RunbookExecutionRegistry *registry = nullptr;
    };

    RunbookWorkbenchFrame(QWidget *content, Services services, QWidget *parent = nullptr);

    RunbookStatusBar *statusBar() const { return m_statusBar; }
    RunbookQuickOpen *quickOpen() const { return m_quickOpen; }

private:
    void followProject();

    Services m_services;
    RunbookStatusBar *m_statusBar = nullptr;
    RunbookQuickOpen *m_quickOpen = nullptr;
    std::optional<QUuid> m_shownProjectId; // the project the status bar counts the steps of
};

} // namespace obre
