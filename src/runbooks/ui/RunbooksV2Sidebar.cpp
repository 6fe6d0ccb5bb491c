/*
 * Builds the runbooks column: a search field, an error line, the Library row, the runs in flight,
 * and either the project list or an empty state. Changes in the store, the registry or the search
 * text rebuild the affected rows from scratch, while a change of selection only moves the active
 * mark. Clicks go the other way: they set the selected project id in the navigation, whose signal
 * comes back through refreshSelection(). Failures to duplicate or delete a project end up in the
 * error line.
 */
#include "runbooks/ui/RunbooksV2Sidebar.h"

#include "platform/ui/FilledBackground.h"
#include "window/Navigation.h"
#include "model/ui/ConfirmationDialogs.h"
#include "platform/ui/DestructiveMenuItem.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/SidebarRowButton.h"
#include "runbooks/ui/WorkbenchPalette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

// The badge says "running" whatever the run is doing: the run surface tells the rest. A
// capsule painted by hand: a style sheet radius of half the height or more draws square corners.
QWidget *runningBadge()
{
    const QColor color = P::hex(QStringLiteral("#64B5F6"));
    auto *capsule = new RoundedBox(P::withOpacity(color, 0.12), Qt::transparent, 100);
    capsule->setObjectName(QStringLiteral("runningBadge"));
    capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // the title gives way, not the badge
    auto *row = new QHBoxLayout(capsule);
    row->setContentsMargins(6, 2, 6, 2);
    QLabel *text = P::label(QStringLiteral("running"), 10, QFont::DemiBold, color, capsule);
    text->setObjectName(QStringLiteral("runBadge"));
    row->addWidget(text);
    return capsule;
}

} // namespace

// Navigation, store and registry are kept as references, so they must outlive the sidebar. Signals
// are connected after the widgets are made, because the rebuilds write to labels and layouts
// created along the way.
RunbooksV2Sidebar::RunbooksV2Sidebar(Navigation &navigation, RunbookProjectStore &store,
                                     RunbookExecutionRegistry &registry, QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_store(store), m_registry(registry)
{
    setObjectName(QStringLiteral("RunbooksV2Sidebar"));
    fillBackground(this, P::background);
    // The default way to ask before deleting; setConfirm() can replace it, since requestDelete()
    // only hands over the texts and the action to run.
    m_confirm = [](const QString &title, const QString &message, std::function<void()> onConfirm) {
        confirmAction(title, message, QStringLiteral("Delete"), std::move(onConfirm));
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchRow = new QFrame(this);
    // The style sheet below selects by this name, so the border and background stay on the frame
    // and do not spread to the widgets inside it.
    searchRow->setObjectName(QStringLiteral("searchField"));
    searchRow->setStyleSheet(QStringLiteral("#searchField { background: #191A1B; border: 1px solid #34373F;"
                                            " border-radius: 5px; }"));
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(8, 5, 8, 5);
    searchLayout->setSpacing(6);
    searchLayout->addWidget(P::symbol(QStringLiteral("magnifyingglass"), P::muted, 12, searchRow));
    m_search = new QLineEdit(searchRow);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Find a runbook…"));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; border: none; }"));
    searchLayout->addWidget(m_search, 1);
    auto *searchPad = new QVBoxLayout;
    searchPad->setContentsMargins(12, 12, 12, 8);
    searchPad->addWidget(searchRow);
    column->addLayout(searchPad);

    // Hidden while there is no failure, so it takes no room in the column; showError() reveals it.
    m_error = P::label(QString(), 11, QFont::Normal, P::hex(QStringLiteral("#F87171")), this);
    m_error->setObjectName(QStringLiteral("sidebarError"));
    m_error->setWordWrap(true);
    m_error->setContentsMargins(14, 0, 14, 6);
    m_error->hide();
    column->addWidget(m_error);

    m_library = new SidebarRowButton(QStringLiteral("square.grid.2x2"), P::withOpacity(Qt::white, 0.85),
                                     QStringLiteral("Library"), nullptr, this);
    // Rows act once the click's handler has returned: what they open may rebuild this column.
    connect(
        m_library, &QAbstractButton::clicked, this, [this] { m_navigation.setSelectedRunbookProjectId(std::nullopt); },
        Qt::QueuedConnection);
    auto *libraryPad = new QVBoxLayout;
    libraryPad->setContentsMargins(8, 0, 8, 0);
    libraryPad->addWidget(m_library);
    column->addLayout(libraryPad);

    m_inFlight = new QWidget(this);
    auto *inFlightColumn = new QVBoxLayout(m_inFlight);
    inFlightColumn->setContentsMargins(0, 0, 0, 0);
    inFlightColumn->setSpacing(0);
    inFlightColumn->addWidget(sectionHeader(QStringLiteral("IN FLIGHT"), 0, &m_inFlightCount));
    // The rows have a layout of their own below the heading, so rebuildInFlight() can replace them
    // and leave the heading alone.
    m_inFlightRowsLayout = new QVBoxLayout;
    m_inFlightRowsLayout->setContentsMargins(8, 0, 8, 0);
    m_inFlightRowsLayout->setSpacing(2);
    inFlightColumn->addLayout(m_inFlightRowsLayout);
    column->addWidget(m_inFlight);

    m_projects = new QWidget(this);
    auto *projectsColumn = new QVBoxLayout(m_projects);
    projectsColumn->setContentsMargins(0, 0, 0, 0);
    projectsColumn->setSpacing(0);
    projectsColumn->addWidget(sectionHeader(QStringLiteral("PROJECTS"), 0, &m_projectsCount));
    m_projectScroll = new QScrollArea(m_projects);
    m_projectScroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, so only its height scrolls.
    m_projectScroll->setWidgetResizable(true);
    m_projectScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_projectScroll->viewport()->setAutoFillBackground(false);
    projectsColumn->addWidget(m_projectScroll, 1);
    // The project section takes the spare height; when it is hidden, the stretch at the end of the
    // column does, which keeps the other parts at the top.
    column->addWidget(m_projects, 1);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 40, 0, 0);
    emptyColumn->setSpacing(8);
    emptyColumn->addWidget(P::symbol(QStringLiteral("text.page"), P::muted, 21, m_empty), 0, Qt::AlignHCenter);
    QLabel *emptyTitle = P::label(QStringLiteral("No runbooks"), 12, QFont::DemiBold, P::secondary, m_empty);
    emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    QLabel *emptyMessage =
        P::label(QStringLiteral("Create your first automation."), 11, QFont::Normal, P::muted, m_empty);
    emptyMessage->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyMessage, 0, Qt::AlignHCenter);
    column->addWidget(m_empty);
    column->addStretch(0);

    // The signal carries the new text, but the slot takes no argument and reads the field itself,
    // so the same rebuild serves typing and store changes.
    connect(m_search, &QLineEdit::textChanged, this, &RunbooksV2Sidebar::rebuildProjects);
    connect(&m_store, &RunbookProjectStore::projectsChanged, this, &RunbooksV2Sidebar::rebuildProjects);
    connect(&m_navigation, &Navigation::selectedRunbookProjectIdChanged, this, &RunbooksV2Sidebar::refreshSelection);
    connect(&m_registry, &RunbookExecutionRegistry::liveExecutionsChanged, this, &RunbooksV2Sidebar::rebuildInFlight);
    // Runs and projects that exist already will not announce themselves, so the first fill is done
    // by hand.
    rebuildInFlight();
    rebuildProjects();
}

// Makes a heading with the title on the left and a count on the right. The count's label is handed
// back through countLabel, which must not be null, so that the rebuilds can change the number
// later; the 0 passed by the constructor lasts only until the first rebuild.
QWidget *RunbooksV2Sidebar::sectionHeader(const QString &title, qint64 count, QLabel **countLabel)
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("sectionHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 14, 14, 4);
    row->setSpacing(6);
    QLabel *titleLabel = P::label(title, 11, QFont::DemiBold, P::muted, header);
    titleLabel->setFont(P::font(11, QFont::DemiBold, 0.5));
    row->addWidget(titleLabel);
    row->addStretch(1);
    *countLabel = P::label(QString::number(count), 11, QFont::Medium, P::muted, header);
    row->addWidget(*countLabel);
    return header;
}

// Matches the query as one piece of text, ignoring case and keeping any spaces in it. "back" finds
// a project named "Backup" and one described as "Roll back a release"; a project that matches in
// both name and description is still listed once.
QList<RunbookProject> RunbooksV2Sidebar::filterProjects(const QList<RunbookProject> &projects, const QString &query)
{
    if (query.isEmpty())
        return projects;
    QList<RunbookProject> found;
    for (const RunbookProject &project : projects)
        if (project.metadata.name.contains(query, Qt::CaseInsensitive)
            || project.metadata.description.contains(query, Qt::CaseInsensitive))
            found << project;
    return found;
}

// Fills a new list widget first and then swaps it into the scroll area, so the old rows stay in
// place until the new ones are ready.
void RunbooksV2Sidebar::rebuildProjects()
{
    const QList<RunbookProject> projects = filterProjects(m_store.projects(), m_search->text());
    // The two lists run in parallel: the row at index i shows the project whose id is at index i.
    // They have to be cleared and filled together, as refreshSelection() pairs them by index.
    m_projectRows.clear();
    m_projectRowIds.clear();
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 0, 8, 12);
    rows->setSpacing(2);
    for (const RunbookProject &project : projects) {
        auto *row = new SidebarRowButton(QStringLiteral("gearshape.arrow.trianglehead.2.clockwise.rotate.90"), P::muted,
                                         project.metadata.name, nullptr, list);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The handler holds its own copy of the project as it was at this rebuild, so a queued
        // click still works if the row has been replaced meanwhile.
        connect(row, &QAbstractButton::clicked, this, [this, project] { openProject(project); }, Qt::QueuedConnection);
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, row, project](const QPoint &pos) { showMenu(project, row->mapToGlobal(pos)); });
        rows->addWidget(row);
        m_projectRows << row;
        m_projectRowIds << project.id;
    }
    // The list is stretched to the viewport's height; this keeps a few rows together at the top.
    rows->addStretch(1);
    // The old rows go later: this may run inside one of their own handlers (a menu's Duplicate).
    if (QWidget *old = m_projectScroll->takeWidget())
        old->deleteLater();
    // The scroll area takes ownership of the list. A widget set on a scroll area that is already
    // visible does not appear by itself, hence the show().
    m_projectScroll->setWidget(list);
    list->show();
    // Counts the projects found, not those stored: with 3 of 10 matching the search, the heading
    // says 3.
    m_projectsCount->setText(QString::number(projects.size()));
    m_projects->setVisible(!projects.isEmpty());
    m_empty->setVisible(projects.isEmpty());
    // The new rows know nothing of the current selection, so it has to be applied again.
    refreshSelection();
}

// Replaces the rows with one for each live run, whichever project it belongs to; the search text
// has no effect here. The section disappears when nothing is running.
void RunbooksV2Sidebar::rebuildInFlight()
{
    for (SidebarRowButton *row : std::as_const(m_inFlightRows)) {
        // Hiding and detaching take the old row out of the column at once, while the object itself
        // lives until control is back in the event loop.
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    m_inFlightRows.clear();
    QList<std::shared_ptr<RunbookExecutionState>> runs(m_registry.liveExecutions().cbegin(),
                                                       m_registry.liveExecutions().cend());
    // Newest first: runs started at 10:00, 10:05 and 10:02 are listed as 10:05, 10:02, 10:00. Runs
    // with equal start times keep the order they came in from the registry.
    std::stable_sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a->startedAt > b->startedAt; });
    for (const auto &run : runs) {
        auto *row = new SidebarRowButton(QStringLiteral("arrow.clockwise"), P::hex(QStringLiteral("#64B5F6")),
                                         run->projectName, runningBadge(), m_inFlight);
        // Only the id is captured, so the row does not keep the run's state alive. The click
        // selects the run's project, not the run itself, and two runs of one project lead to the
        // same place.
        const QUuid projectId = run->projectId;
        connect(
            row, &QAbstractButton::clicked, this,
            [this, projectId] { m_navigation.setSelectedRunbookProjectId(projectId); }, Qt::QueuedConnection);
        m_inFlightRowsLayout->addWidget(row);
        row->show();
        m_inFlightRows << row;
    }
    m_inFlightCount->setText(QString::number(runs.size()));
    m_inFlight->setVisible(!runs.isEmpty());
}

// With nothing selected, the Library row is the active one. If the selected project is filtered
// out by the search, no row is active, Library included, because a selection still exists.
void RunbooksV2Sidebar::refreshSelection()
{
    const auto selected = m_navigation.selectedRunbookProjectId();
    m_library->setActive(!selected);
    for (qsizetype i = 0; i < m_projectRows.size(); ++i)
        m_projectRows[i]->setActive(selected && *selected == m_projectRowIds[i]);
}

void RunbooksV2Sidebar::showMenu(const RunbookProject &project, const QPoint &globalPos)
{
    // exec() blocks until the menu closes, so the menu can live on the stack. Its actions hold
    // copies of the project and do not depend on the row that opened it.
    QMenu menu(this);
    menu.addAction(QStringLiteral("Open"), this, [this, project] { openProject(project); });
    menu.addAction(QStringLiteral("Duplicate"), this, [this, project] { duplicateProject(project); });
    menu.addSeparator();
    connect(addDestructiveAction(menu, QStringLiteral("Delete"), QStringLiteral("trash")), &QAction::triggered, this,
            [this, project] { requestDelete(project); });
    menu.exec(globalPos);
}

void RunbooksV2Sidebar::openProject(const RunbookProject &project)
{
    m_navigation.setSelectedRunbookProjectId(project.id);
}

void RunbooksV2Sidebar::duplicateProject(const RunbookProject &project)
{
    // Clears the previous failure first, so a success leaves no old message behind.
    showError({});
    if (auto copy = m_store.duplicateProject(project); !copy)
        showError(QStringLiteral("Could not duplicate \"%1\": %2").arg(project.metadata.name, copy.error().description()));
}

void RunbooksV2Sidebar::requestDelete(const RunbookProject &project)
{
    const QString message = QStringLiteral("The runbook \"%1\" and all of its steps will be permanently removed. Past "
                                           "execution history is preserved.")
                                .arg(project.metadata.name);
    // The confirmation may be answered after this method has returned, when the sidebar could be
    // gone; the guarded pointer turns the action into nothing in that case.
    m_confirm(QStringLiteral("Delete this Runbook?"), message, [guard = QPointer(this), project] {
        if (!guard)
            return;
        guard->showError({});
        // The workbench lets go of the project before its folder goes, whether or not that works.
        if (guard->m_navigation.selectedRunbookProjectId() == project.id)
            guard->m_navigation.setSelectedRunbookProjectId(std::nullopt);
        // The store records the deletion, failed or not, in the audit log.
        if (auto removed = guard->m_store.deleteProject(project); !removed)
            guard->showError(QStringLiteral("Could not delete \"%1\": %2")
                                 .arg(project.metadata.name, removed.error().description()));
    });
}

// Asks whether the label itself was hidden, not whether it is on screen, so an error is also
// reported while the sidebar is not shown.
QString RunbooksV2Sidebar::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

// An empty text hides the line, which is how the callers clear it.
void RunbooksV2Sidebar::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

} // namespace obre

#include "moc_RunbooksV2Sidebar.cpp"
