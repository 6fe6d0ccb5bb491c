#include "runbooks/ui/RunbookRightPanelTab.h"
#include "runbooks/ui/RunbookTargetsPanel.h"

#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/ProgressArc.h"

#include "window/WindowModel.h"
#include "window/Navigation.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/legacy/RunbookExecutor.h"
#include "runbooks/legacy/RunbookStore.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/RunbookTargetPickerView.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookHostRunbooks.h"
#include "runbooks/workbench/RunbookWorkbenchModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

const QString gearSymbol = QStringLiteral("gearshape.arrow.trianglehead.2.clockwise.rotate.90");

// The line between the tab's sections, 12 in from either side: the system's divider at 15 %
// opacity, a faint white over the column.
QLayout *sectionDivider(QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    fillBackground(line, P::withOpacity(Qt::white, 0.15));
    line->setObjectName(QStringLiteral("sectionDivider"));
    row->addWidget(line);
    return row;
}

// A section of the tab: its header and items 6 apart, 8 above and below; the tab's column
// itself stacks its sections, dividers and footer without spacing.
QVBoxLayout *section(QVBoxLayout *column)
{
    auto *stack = new QVBoxLayout;
    stack->setContentsMargins(0, 8, 0, 8);
    stack->setSpacing(6);
    column->addLayout(stack);
    return stack;
}

QLabel *sectionHeader(const QString &text, QWidget *parent)
{
    auto *label = P::label(text, 9, QFont::DemiBold, P::muted, parent);
    label->setFont(P::font(9, QFont::DemiBold, 0.5));
    label->setContentsMargins(12, 0, 12, 2);
    return label;
}

} // namespace

RunbookRightPanelTab::RunbookRightPanelTab(Session host, Services services, QWidget *parent)
    : QWidget(parent), m_host(std::move(host)), m_services(services)
{
    setObjectName(QStringLiteral("RunbookRightPanelTab"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_error = P::label(QString(), 11, QFont::Normal, P::hex(QStringLiteral("#F87171")), this);
    m_error->setObjectName(QStringLiteral("runError"));
    m_error->setWordWrap(true);
    m_error->setContentsMargins(12, 6, 12, 6);
    m_error->hide();
    m_column->addWidget(m_error);
    connect(services.projects, &RunbookProjectStore::projectsChanged, this, &RunbookRightPanelTab::rebuild);
    connect(services.registry, &RunbookExecutionRegistry::liveExecutionsChanged, this,
            &RunbookRightPanelTab::followLiveRuns);
    if (services.firstGenerationStore)
        connect(services.firstGenerationStore, &RunbookStore::changed, this, &RunbookRightPanelTab::rebuild);
    followLiveRuns();
}

QList<std::shared_ptr<RunbookExecutionState>> RunbookRightPanelTab::inFlightRuns() const
{
    QList<std::shared_ptr<RunbookExecutionState>> inFlight;
    for (const auto &run : m_services.registry->liveExecutions())
        if (run->perTargetState().contains(m_host.id))
            inFlight << run;
    return inFlight;
}

// A run is listed from the registry as it starts, and reaches the host only once its executor
// has begun there: each live run is followed, and the tab drawn again when the runs in flight
// on the host are others than those it shows.
void RunbookRightPanelTab::followLiveRuns()
{
    for (const auto &run : m_services.registry->liveExecutions())
        connect(run.get(), &RunbookExecutionState::changed, this, &RunbookRightPanelTab::followInFlight,
                Qt::UniqueConnection);
    rebuild();
}

void RunbookRightPanelTab::followInFlight()
{
    QList<QUuid> ids;
    for (const auto &run : inFlightRuns())
        ids << run->executionId;
    if (ids != m_shownInFlight)
        rebuild();
}

void RunbookRightPanelTab::rebuild()
{
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The column's rows fit its width; only its height scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    fillBackground(body, P::hex(QStringLiteral("#1E1E1E")));
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    QVBoxLayout *available = section(stack);
    available->addWidget(sectionHeader(QStringLiteral("AVAILABLE"), body));
    const QList<RunbookProject> projects = RunbookHostRunbooks::listed(m_services.projects->projects(), m_host);
    for (const RunbookProject &project : projects)
        available->addWidget(projectRow(project));
    if (projects.isEmpty()) {
        auto *none = P::label(QStringLiteral("No Runbooks compatible with this target."), 11, QFont::Normal, P::muted, body);
        none->setObjectName(QStringLiteral("noRunbooks"));
        none->setWordWrap(true);
        none->setContentsMargins(12, 8, 12, 8);
        available->addWidget(none);
    }
    stack->addLayout(sectionDivider(body));

    if (m_services.firstGenerationStore && m_services.firstGeneration) {
        const QList<Runbook> builtIns =
            RunbookHostRunbooks::firstGenerationFor(m_services.firstGenerationStore->allRunbooks(), m_host);
        if (!builtIns.isEmpty()) {
            QVBoxLayout *builtIn = section(stack);
            builtIn->addWidget(sectionHeader(QStringLiteral("BUILT-IN"), body));
            for (const Runbook &runbook : builtIns)
                builtIn->addWidget(firstGenerationRow(runbook));
            stack->addLayout(sectionDivider(body));
        }
    }

    const QList<std::shared_ptr<RunbookExecutionState>> inFlight = inFlightRuns();
    m_shownInFlight.clear();
    for (const auto &run : inFlight)
        m_shownInFlight << run->executionId;
    if (!inFlight.isEmpty()) {
        QVBoxLayout *running = section(stack);
        running->addWidget(sectionHeader(QStringLiteral("IN FLIGHT"), body));
        for (const auto &run : inFlight) {
            auto *card = new RoundedBox(P::withOpacity(P::hex(QStringLiteral("#64B5F6")), 0.08), Qt::transparent, 8, body);
            card->setObjectName(QStringLiteral("inFlightRun"));
            auto *cardRow = new QHBoxLayout(card);
            cardRow->setContentsMargins(10, 10, 10, 10);
            cardRow->setSpacing(8);
            // The platform's 20-point spinner at 55 %.
            auto *spinner = new ProgressArc(11, 9, P::secondary, 80, card);
            spinner->setObjectName(QStringLiteral("inFlightSpinner"));
            cardRow->addWidget(spinner, 0, Qt::AlignVCenter);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(P::label(run->projectName, 11, QFont::DemiBold, P::primary, card));
            texts->addWidget(P::label(QStringLiteral("Running…"), 10, QFont::Normal, P::hex(QStringLiteral("#64B5F6")), card));
            cardRow->addLayout(texts);
            cardRow->addStretch(1);
            auto *inset = new QHBoxLayout;
            inset->setContentsMargins(12, 4, 12, 0);
            inset->addWidget(card);
            running->addLayout(inset);
        }
        stack->addLayout(sectionDivider(body));
    }

    const QColor indigo = P::hex(QStringLiteral("#818CF8"));
    auto *library = new BoxButton(Qt::transparent, Qt::transparent, 0, body);
    library->setObjectName(QStringLiteral("openLibrary"));
    library->setAccessibleText(QStringLiteral("Open Runbooks Library"));
    auto *libraryRow = new QHBoxLayout(library);
    libraryRow->setContentsMargins(12, 8, 12, 8);
    libraryRow->setSpacing(6);
    libraryRow->addWidget(P::symbol(gearSymbol, indigo, 11, library));
    libraryRow->addWidget(P::label(QStringLiteral("Open Runbooks Library"), 11, QFont::Normal, indigo, library));
    libraryRow->addStretch(1);
    libraryRow->addWidget(P::symbol(QStringLiteral("arrow.right"), P::withOpacity(indigo, 0.6), 9, library));
    connect(library, &QAbstractButton::clicked, this, &RunbookRightPanelTab::openLibrary);
    stack->addWidget(library);
    stack->addStretch(1);
    scroll->setWidget(body);
    m_content = scroll;
    m_column->addWidget(m_content, 1);
    m_content->show();
}

QWidget *RunbookRightPanelTab::projectRow(const RunbookProject &project)
{
    auto *row = new BoxButton(Qt::transparent, Qt::transparent, 0);
    row->setObjectName(QStringLiteral("runbookRow"));
    row->setAccessibleText(project.metadata.name);
    row->setHoverFill(P::hex(QStringLiteral("#191A1B")));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(10);
    auto *icon = P::symbol(gearSymbol, P::muted, 14, row);
    icon->setFixedWidth(18);
    line->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    // One line each, cut short in a narrow column so that the Run pill keeps its place.
    texts->addWidget(P::oneLineLabel(project.metadata.name, 12, QFont::DemiBold, P::primary, row));
    auto *meta = new QHBoxLayout;
    meta->setSpacing(6);
    const QColor stage = RunbookHostRunbooks::lifecycleColor(project.metadata.lifecycleStage);
    auto *badge = new RoundedBox(P::withOpacity(stage, 0.12), Qt::transparent, 100, row); // a capsule
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(5, 1, 5, 1);
    badgeRow->addWidget(P::label(RunbookHostRunbooks::lifecycleLabel(project.metadata.lifecycleStage), 9,
                                 QFont::DemiBold, stage, badge));
    meta->addWidget(badge);
    if (!project.metadata.description.isEmpty())
        meta->addWidget(P::oneLineLabel(project.metadata.description, 10, QFont::Normal, P::secondary, row), 1);
    else
        meta->addStretch(1);
    texts->addLayout(meta);
    line->addLayout(texts, 1);
    line->addSpacing(6);
    auto *run = new BoxButton(P::actionOrange, Qt::transparent, 100, row); // a capsule
    run->setObjectName(QStringLiteral("runPill"));
    run->setAccessibleText(QStringLiteral("Run"));
    run->setToolTip(QStringLiteral("Run against this target"));
    auto *runRow = new QHBoxLayout(run);
    runRow->setContentsMargins(10, 4, 10, 4);
    runRow->addWidget(P::label(QStringLiteral("Run"), 10, QFont::DemiBold, Qt::white, run));
    connect(run, &QAbstractButton::clicked, this, [this, project] { runAgainstTarget(project); });
    line->addWidget(run, 0, Qt::AlignTop);
    connect(row, &QAbstractButton::clicked, this, [this, id = project.id] { openProject(id); });
    return row;
}

QWidget *RunbookRightPanelTab::firstGenerationRow(const Runbook &runbook)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("builtInRow"));
    row->setAccessibleName(runbook.name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(10);
    auto *icon = P::symbol(QStringLiteral("stethoscope"), P::muted, 14, row);
    icon->setFixedWidth(18);
    line->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *name = P::label(runbook.name, 12, QFont::DemiBold, P::primary, row);
    name->setWordWrap(true);
    texts->addWidget(name);
    if (!runbook.description.isEmpty()) {
        auto *description = P::label(runbook.description, 10, QFont::Normal, P::secondary, row);
        description->setWordWrap(true);
        texts->addWidget(description);
    }
    line->addLayout(texts, 1);
    line->addSpacing(6);
    auto *run = new BoxButton(P::actionOrange, Qt::transparent, 100, row); // a capsule
    run->setObjectName(QStringLiteral("builtInRunPill"));
    run->setAccessibleText(QStringLiteral("Run"));
    run->setToolTip(QStringLiteral("Run against this target"));
    auto *runRow = new QHBoxLayout(run);
    runRow->setContentsMargins(10, 4, 10, 4);
    runRow->addWidget(P::label(QStringLiteral("Run"), 10, QFont::DemiBold, Qt::white, run));
    // The tab is rebuilt as the run starts: the start waits until the click is done.
    connect(run, &QAbstractButton::clicked, this, [this, runbook] { runFirstGeneration(runbook); }, Qt::QueuedConnection);
    line->addWidget(run, 0, Qt::AlignTop);
    return row;
}

void RunbookRightPanelTab::runFirstGeneration(const Runbook &runbook)
{
    if (!m_services.firstGeneration)
        return;
    const auto run = m_services.registry->startFirstGeneration(*m_services.firstGeneration, runbook,
                                                               RunbookExecutionTarget::host(m_host), {});
    if (!run) {
        m_error->setText(QStringLiteral("Another built-in runbook is running; try again when it has finished."));
        m_error->show();
        return;
    }
    m_error->hide();
    WindowModel &app = *m_services.appState;
    // No project is open, so the workbench's output follows this run.
    app.navigation().setSelectedRunbookProjectId(std::nullopt);
    m_services.workspace->setBottomPanelTab(RunbookWorkspaceState::BottomTab::output);
    app.navigation().request(RunbookLiveRunFocus{run->executionId});
    app.navigation().setSidebarSection(SidebarSection::runbooksV2);
}

void RunbookRightPanelTab::runAgainstTarget(const RunbookProject &project)
{
    WindowModel &app = *m_services.appState;
    // A pipeline that can't be read or decoded starts nothing, and the tab says why: a Run that
    // silently does nothing would read as a run that started.
    const auto pipeline = m_services.projects->loadPipeline(project);
    if (!pipeline) {
        m_error->setText(QStringLiteral("Couldn't read the runbook's pipeline: ") + pipeline.error().description());
        m_error->show();
        return;
    }
    // Like every start, the run goes through a change the operator reviews in the workbench;
    // the change keeps this host as its target.
    const QSet<TargetIdent> selected{RunbookHostRunbooks::targetOf(m_host)};
    const QList<RunbookResolvedTarget> targets = RunbookWorkbenchModel::filterCompatibleTargets(
        RunbookTargetPickerView::resolveTargets(selected, app.inventory(), app.services().kubernetesStore),
        RunbookTargetsPanel::pipelineCapabilities(*pipeline));
    if (targets.isEmpty() || pipeline->steps.isEmpty()) {
        m_error->setText(QStringLiteral("This runbook has no step that can run on %1.").arg(m_host.name));
        m_error->show();
        return;
    }
    const auto change = m_services.coordinator->openChange(project, *pipeline, targets);
    if (!change) {
        m_error->setText(QStringLiteral("Failed to open change: ") + change.error().description());
        m_error->show();
        return;
    }
    m_error->hide();
    m_services.workspace->setSelectedTargets(selected);
    m_services.workspace->resetReview();
    app.navigation().setSelectedRunbookProjectId(project.id);
    m_services.workspace->setWorkbenchOverlay(RunbookWorkspaceState::WorkbenchOverlay::changeReview(change->id,
                                                                                                    project.id));
    app.navigation().setSidebarSection(SidebarSection::runbooksV2);
}

void RunbookRightPanelTab::openProject(const QUuid &projectId)
{
    m_services.appState->navigation().setSelectedRunbookProjectId(projectId);
    m_services.appState->navigation().setSidebarSection(SidebarSection::runbooksV2);
}

void RunbookRightPanelTab::openLibrary()
{
    m_services.appState->navigation().setSidebarSection(SidebarSection::runbooksV2);
    m_services.appState->navigation().setSelectedRunbookProjectId(std::nullopt);
}

} // namespace obre
