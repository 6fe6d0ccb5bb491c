#include "runbooks/ui/RunbookWorkbenchFrame.h"

#include "window/Navigation.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/ui/RunbookQuickOpen.h"
#include "runbooks/ui/RunbookStatusBar.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QShortcut>
#include <QVBoxLayout>

namespace obre {

RunbookWorkbenchFrame::RunbookWorkbenchFrame(QWidget *content, Services services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("RunbookWorkbenchFrame"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    content->setParent(this);
    column->addWidget(content, 1);
    m_statusBar = new RunbookStatusBar(*services.workspace, *services.registry, this);
    column->addWidget(m_statusBar);
    m_quickOpen = new RunbookQuickOpen(*services.workspace, *services.navigation, *services.projects, this);

    auto *toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    toggle->setContext(Qt::WindowShortcut); // wherever the focus is while the workbench shows
    connect(toggle, &QShortcut::activated, this, [this] {
        m_services.workspace->setQuickOpenVisible(!m_services.workspace->isQuickOpenVisible());
    });
    connect(services.navigation, &Navigation::selectedRunbookProjectIdChanged, this,
            &RunbookWorkbenchFrame::followProject);
    connect(services.projects, &RunbookProjectStore::projectsChanged, this, &RunbookWorkbenchFrame::followProject);
    followProject();
}

void RunbookWorkbenchFrame::followProject()
{
    const std::optional<QUuid> id = m_services.navigation->selectedRunbookProjectId();
    std::optional<RunbookProject> project;
    for (const RunbookProject &p : m_services.projects->projects())
        if (id && p.id == *id)
            project = p;
    // Until an editor hands over its unsaved pipeline, the bar counts the saved one. A change
    // to the project list that leaves the same project open keeps the pipeline the bar has:
    // the saved one would drop the editor's unsaved steps from the count.
    const std::optional<QUuid> shown = project ? std::optional(project->id) : std::nullopt;
    if (shown != m_shownProjectId || !project)
        m_statusBar->setPipeline(project ? m_services.projects->loadPipeline(*project).value_or(RunbookPipeline{})
                                         : RunbookPipeline{});
    m_shownProjectId = shown;
    m_statusBar->setProject(project);
}

} // namespace obre
