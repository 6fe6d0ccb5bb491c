/*
 * Keeps the workbench and at most one run's view in a stack and switches between them. A run
 * reaches the screen through focus(): the workbench's launch callback calls it directly, while a
 * request waiting in the navigation is picked up when the page is shown or, if it is already
 * visible, as soon as the request is made. consumePendingLiveRunFocus() looks among the live runs,
 * then the ended ones, and last on disk through m_record, whose finished handler calls focus() as
 * well.
 */
#include "runbooks/ui/RunbooksV2Root.h"

#include "core/BackgroundPool.h"
#include "platform/ui/FilledBackground.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookRecordRun.h"
#include "window/Navigation.h"

#include <QStackedLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

RunbooksV2Root::RunbooksV2Root(RunbookLiveRunView::Services services, WorkbenchFactory makeWorkbench, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("RunbooksV2Root"));
    fillBackground(this, WorkbenchPalette::background);
    m_stack = new QStackedLayout(this);
    m_workbench = makeWorkbench([this](std::shared_ptr<RunbookExecutionState> run) { focus(std::move(run)); }, this);
    m_stack->addWidget(m_workbench);
    connect(&m_record, &QFutureWatcher<std::optional<RunbookExecution>>::finished, this, [this] {
        const std::optional<RunbookExecution> record = m_record.result();
        if (!record)
            return;
        focus(runStateFromRecord(*record));
        emit recordOpened(record->id);
    });
    if (m_services.navigation)
        connect(m_services.navigation, &Navigation::requested, this, [this] {
            // A hidden page leaves the request waiting; showEvent() picks it up later.
            if (isVisible())
                consumePendingLiveRunFocus();
        });
}

void RunbooksV2Root::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    consumePendingLiveRunFocus();
}

void RunbooksV2Root::consumePendingLiveRunFocus()
{
    // Without a registry there is nothing to look a run up in, so the request is left untaken.
    if (!m_services.navigation || !m_services.registry)
        return;
    const std::optional<RunbookLiveRunFocus> request = m_services.navigation->take<RunbookLiveRunFocus>();
    if (!request)
        return;
    // The run on screen stays as it is, also one the registry no longer keeps.
    if (m_focused && m_focused->executionId == request->runId)
        return;
    if (const auto run = m_services.registry->liveExecutions().value(request->runId)) {
        focus(run);
        return;
    }
    if (const auto run = m_services.registry->endedExecutions().value(request->runId)) {
        focus(run);
        return;
    }
    // Setting a new future also drops an earlier read still under way: of two quick requests, only
    // the later one's record reaches the finished handler.
    m_record.setFuture(
        QtConcurrent::run(backgroundPool(), readRunRecord, m_services.registry->executionsFolder(), request->runId));
}

void RunbooksV2Root::focus(std::shared_ptr<RunbookExecutionState> run)
{
    if (!run || run == m_focused)
        return;
    if (m_liveRun) {
        m_stack->removeWidget(m_liveRun);
        m_liveRun->deleteLater();
    }
    m_focused = std::move(run);
    // Dismissing is a click inside the view: it goes once the click is done.
    m_liveRun = new RunbookLiveRunView(m_focused, m_services, [this] { dismiss(); }, this);
    m_stack->addWidget(m_liveRun);
    m_stack->setCurrentWidget(m_liveRun);
}

void RunbooksV2Root::dismiss()
{
    m_focused.reset();
    if (m_liveRun) {
        m_stack->removeWidget(m_liveRun);
        // removeWidget() only takes the view out of the layout; it stays a child of this page
        // until it is deleted, so it is hidden here.
        m_liveRun->hide();
        m_liveRun->deleteLater();
    }
    m_stack->setCurrentWidget(m_workbench);
}

} // namespace obre
