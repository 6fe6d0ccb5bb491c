#include "runbooks/ui/RunbookTitleBarTabStrip.h"

#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/ui/RunbookEditorTabChip.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "window/Navigation.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace obre {

RunbookTitleBarTabStrip::RunbookTitleBarTabStrip(Navigation &navigation, RunbookWorkspaceState &workspace,
                                                 RunbookProjectStore &projects, QWidget *parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_workspace(workspace)
    , m_projects(projects)
    , m_scroll(new QScrollArea(this))
    , m_row(new QWidget)
    , m_rowLayout(new QHBoxLayout(m_row))
{
    setObjectName(QStringLiteral("RunbookAppTitleBarTabStrip"));
    // As wide as its tabs: the title bar's draggable stretch takes the rest.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(40);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_scroll->setWidget(m_row);
    layout->addWidget(m_scroll);

    const auto queue = [this] { m_rebuild.request(); };
    connect(&m_workspace, &RunbookWorkspaceState::changed, this, queue);
    const auto reload = [this, queue] {
        reloadPipeline();
        queue();
    };
    connect(&m_navigation, &Navigation::selectedRunbookProjectIdChanged, this, reload);
    connect(&m_projects, &RunbookProjectStore::projectsChanged, this, reload);
    reloadPipeline();
    rebuildChips();
}

void RunbookTitleBarTabStrip::reloadPipeline()
{
    m_pipeline.reset();
    const std::optional<QUuid> selected = m_navigation.selectedRunbookProjectId();
    if (!selected)
        return;
    for (const RunbookProject &project : m_projects.projects()) {
        if (project.id != *selected)
            continue;
        // A pipeline that does not read shows no tabs rather than an error.
        if (RunbookIOResult<RunbookPipeline> pipeline = m_projects.loadPipeline(project))
            m_pipeline = std::move(*pipeline);
        return;
    }
}

void RunbookTitleBarTabStrip::rebuildChips()
{
    for (RunbookEditorTabChip *chip : std::as_const(m_chips))
        chip->deleteLater();
    m_chips.clear();
    while (QLayoutItem *item = m_rowLayout->takeAt(0))
        delete item;
    if (m_pipeline) {
        for (const QUuid &id : m_workspace.openStepIds()) {
            const RunbookPipelineStep *step = m_pipeline->step(id);
            if (!step)
                continue;
            auto *chip = new RunbookEditorTabChip(
                *step, m_workspace.activeStepId() == id, m_workspace.hasUnsavedDraft(id, *m_pipeline),
                [this, id] { m_workspace.setActiveStepId(id); },
                [this, id] { m_workspace.closeStep(id); },
                m_row);
            m_rowLayout->addWidget(chip);
            m_chips << chip;
        }
    }
    m_rowLayout->addStretch(1);
    updateGeometry();
    // The active tab stays in sight once the row is laid out.
    for (RunbookEditorTabChip *chip : std::as_const(m_chips))
        if (chip->isActive())
            QTimer::singleShot(0, chip, [this, chip] { m_scroll->ensureWidgetVisible(chip, 0, 0); });
}

QSize RunbookTitleBarTabStrip::sizeHint() const
{
    int width = 0;
    for (const RunbookEditorTabChip *chip : m_chips)
        width += chip->sizeHint().width();
    return {width, 40};
}

QSize RunbookTitleBarTabStrip::minimumSizeHint() const
{
    return {0, 40};
}

} // namespace obre

#include "moc_RunbookTitleBarTabStrip.cpp"
