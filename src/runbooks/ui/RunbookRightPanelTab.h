#pragma once

#include "model/Session.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace obre {

class WindowModel;
class RunbookChangeCoordinator;
class RunbookExecutionRegistry;
class RunbookExecutionState;
class RunbookExecutor;
class RunbookStore;
class RunbookWorkspaceState;
struct Runbook;

// The "Runbooks" tab beside a host: the published runbooks that can run on it, the built-in
// diagnostics, the runs in flight there and a way into the library. Run opens the change
// review for the runbook on this host in the workbench, as every other start does; a built-in
// (read-only checks) starts at once and its run comes to the front.
class RunbookRightPanelTab : public QWidget {
    Q_OBJECT
public:
    struct Services {
        WindowModel *appState = nullptr;                    // required
        RunbookWorkspaceState *workspace = nullptr;      // required
        RunbookProjectStore *projects = nullptr;         // required
        RunbookExecutionRegistry *registry = nullptr;    // required
        RunbookChangeCoordinator *coordinator = nullptr; // required
        // The first-generation runbooks and their executor; without them no built-in is offered.
        const RunbookStore *firstGenerationStore = nullptr;
        RunbookExecutor *firstGeneration = nullptr;
    };

    RunbookRightPanelTab(Session host, Services services, QWidget *parent = nullptr);

    void runAgainstTarget(const RunbookProject &project);
    void runFirstGeneration(const Runbook &runbook);
    void openProject(const QUuid &projectId);
    void openLibrary();
    QLabel *errorLabel() const { return m_error; }

private:
    void rebuild();
    void followLiveRuns();
    void followInFlight();
    QList<std::shared_ptr<RunbookExecutionState>> inFlightRuns() const;
    QWidget *projectRow(const RunbookProject &project);
    QWidget *firstGenerationRow(const Runbook &runbook);

    Session m_host;
    Services m_services;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_error = nullptr;
    QList<QUuid> m_shownInFlight;
};

} // namespace obre
