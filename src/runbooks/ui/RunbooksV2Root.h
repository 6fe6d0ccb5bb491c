#pragma once

#include "runbooks/ui/RunbookLiveRunView.h"

#include "runbooks/execution/RunbookExecution.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace obre {

class RunbookExecutionState;

// The runbooks section's page: the workbench, or one run full size while it is focused. A run
// is brought to the front by the workbench's launch or by a focus request any view leaves in
// the window's navigation; dismissing the run returns to the workbench.
class RunbooksV2Root : public QWidget {
    Q_OBJECT
public:
    using LaunchCallback = std::function<void(std::shared_ptr<RunbookExecutionState>)>;
    // Makes the workbench; it calls the callback with a run it started.
    using WorkbenchFactory = std::function<QWidget *(LaunchCallback onLaunch, QWidget *parent)>;

    RunbooksV2Root(RunbookLiveRunView::Services services, WorkbenchFactory makeWorkbench, QWidget *parent = nullptr);

    const std::shared_ptr<RunbookExecutionState> &focusedExecution() const { return m_focused; }
    RunbookLiveRunView *liveRunView() const { return m_liveRun; }
    QWidget *workbench() const { return m_workbench; }

    void focus(std::shared_ptr<RunbookExecutionState> run);
    void dismiss();
    // Serves a waiting focus request: a live run, or one that ended in this launch, is focused;
    // any other run is opened from its record (read off the UI thread); an unknown id is dropped.
    void consumePendingLiveRunFocus();

signals:
    void recordOpened(const QUuid &executionId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    RunbookLiveRunView::Services m_services;
    std::shared_ptr<RunbookExecutionState> m_focused;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_workbench = nullptr;
    QPointer<RunbookLiveRunView> m_liveRun;
    QFutureWatcher<std::optional<RunbookExecution>> m_record;
};

} // namespace obre
