/*
 * Shows the runbooks, the active one's steps and the optional changes, history and problems
 * sections, and sends user actions on to the model, the navigation and the workspace. State lives
 * in those objects: signals from them queue a rebuild, which discards the rows and makes new ones.
 * The upper list reserves a slot per row and builds the widgets near the viewport; the lower
 * sections are built whole. Renaming survives rebuilds because its id and text are kept in the
 * view. Imports are read in the background, one batch at a time.
 */
#include "runbooks/ui/RunbookExplorerView.h"

#include "platform/ui/DestructiveMenuItem.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/PlainTextMessageBox.h"
#include "window/Navigation.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/model/RunbookRuntimeTraits.h"
#include "runbooks/workbench/RunbookTimelineChanges.h"
#include "runbooks/model/ScriptFileIcon.h"
#include "runbooks/store/RunbookProjectIO.h"
#include "runbooks/ui/ProblemsPane.h"
#include "runbooks/ui/RunbookExplorerRow.h"
#include "runbooks/ui/RunbookImportDialog.h"
#include "runbooks/ui/StatusDot.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/SystemFolderIcon.h"
#include "runbooks/workbench/RunStatusStyle.h"
#include "runbooks/workbench/RunbookRunRows.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace P = WorkbenchPalette;
using Section = RunbookWorkspaceState::ExplorerSection;

namespace {

// These heights serve twice, for the reserved slot and for the row built into it. The two must
// agree, because buildVisibleRows finds positions by adding up slot heights.
constexpr int projectRowHeight = 32;
constexpr int stepRowHeight = 28;
constexpr int addScriptRowHeight = 26;
// Below an expanded lower section's rows; a collapsed one ends at its header.
constexpr int sectionContentBottom = 2;

// True for the states before execution, in which a click on the change opens its review again.
// There is no default, so compilers can point out a new state that has not been sorted into either
// group.
bool awaitsReview(RunbookChangeState state)
{
    switch (state) {
    case RunbookChangeState::draft:
    case RunbookChangeState::blastRadius:
    case RunbookChangeState::pendingApproval:
    case RunbookChangeState::approved:
        return true;
    case RunbookChangeState::executing:
    case RunbookChangeState::completed:
    case RunbookChangeState::failed:
    case RunbookChangeState::cancelled:
        break;
    }
    return false;
}

const QColor dropOutline(0xF5, 0x9E, 0x0B);
const QColor errorText(0xF8, 0x71, 0x71);

QWidget *hairline(QWidget *parent, int height = 1)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(height);
    fillBackground(line, P::line);
    return line;
}

QString sectionTitle(Section section)
{
    switch (section) {
    case Section::runbooks:
        return QStringLiteral("RUNBOOKS");
    case Section::changes:
        return QStringLiteral("CHANGES");
    case Section::history:
        return QStringLiteral("HISTORY");
    case Section::problems:
        return QStringLiteral("PROBLEMS");
    }
    return {};
}

// The index counts from zero: an untitled step at index 2 is shown as "step3". This is for display
// only; a rename starts from the stored title, which is then empty.
QString shownTitle(const RunbookPipelineStep &step, int index)
{
    return step.title.isEmpty() ? QStringLiteral("step%1").arg(index + 1) : step.title;
}

// A symbol centred in a frame wider than itself, as the rows line their chevrons up.
QLabel *inFrame(QLabel *symbol, int width)
{
    symbol->setFixedWidth(width);
    return symbol;
}

// The blank a row's stack begins with. A widget, not a layout's spacing: the stack's spacing
// follows it as it follows every other child, where a spacer item takes none.
QWidget *indent(int width, QWidget *parent)
{
    auto *blank = new QWidget(parent);
    blank->setObjectName(QStringLiteral("indent"));
    blank->setFixedWidth(width);
    return blank;
}

// The desktop's own folder icon where its theme has one.
QLabel *folderIcon(QWidget *parent)
{
    const QIcon themed = systemFolderIcon();
    if (themed.isNull())
        return P::symbol(QStringLiteral("folder.fill"), P::hex(QStringLiteral("#6CA0DC")), 20, parent);
    auto *label = new QLabel(parent);
    label->setPixmap(themed.pixmap(20, 20));
    label->setFixedSize(20, 20);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The dashed outline a file drag lights, drawn over the explorer's children (its list and
// scroll bar included) and never in the way of the pointer.
class DropOutline : public QWidget {
public:
    // Keeps a reference to the opacity rather than a copy, so each paint reads its current value.
    // The value has to outlive the painting.
    DropOutline(const MotionValue &opacity, QWidget *parent) : QWidget(parent), m_opacity(opacity)
    {
        setObjectName(QStringLiteral("dropOutline"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Until the first drag the value has no target. It then counts as 0 and nothing is drawn.
        const double opacity = m_opacity.target().isValid() ? m_opacity.number() : 0.0;
        if (opacity <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity);
        // 6 on and 4 off, counted in line widths; stroked inside a rectangle inset 2.
        QPen pen(dropOutline, 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setDashPattern({3, 2});
        pen.setMiterLimit(10);
        p.setPen(pen);
        // The stroke is centred on its path: 2 wide at an inset of 3, it covers 2 to 4 from the
        // edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 6, 6);
    }

private:
    const MotionValue &m_opacity;
};

} // namespace

// Builds the fixed frame once; later rebuilds replace just the contents of m_listColumn and
// m_lowerColumn. The signals are connected before the first selection and loading, so changes
// those cause can already queue a rebuild. The direct rebuild() near the end clears such requests,
// and the queued call then finds nothing to do.
RunbookExplorerView::RunbookExplorerView(Services services, std::function<void(const QUuid &)> onOpenStep,
                                         QWidget *parent)
    : QWidget(parent), m_model(services.model), m_navigation(services.navigation), m_changes(services.changes),
      m_layout(services.layout), m_audit(services.audit), m_onOpenStep(std::move(onOpenStep))
{
    setObjectName(QStringLiteral("RunbookExplorerView"));
    setAcceptDrops(true);
    fillBackground(this, P::background);
    // Asks in a modal box and runs the action only when the Delete button was the one clicked.
    // Cancel, Escape and closing the box all leave things as they are. Events keep running while
    // the box is open, so an action passed in should hold its own copies.
    m_confirm = [this](const QString &title, const QString &message, std::function<void()> onConfirm) {
        // The title stands in the box itself, not only in a frame the window manager may not
        // draw; a runbook's or step's name is never read as markup.
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
        box.setInformativeText(message);
        showAsPlainText(box);
        QPushButton *remove = box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() == remove)
            onConfirm();
    };
    // A cancelled dialog gives an empty list, which presentImportPanel takes as nothing to import.
    m_pickFiles = [this] {
        RunbookImportDialog dialog(this);
        dialog.setNameFilters({QStringLiteral("All files (*)"),
                               QStringLiteral("Scripts (*.sh *.bash *.zsh *.py *.ps1 *.tf *.hcl *.yml *.yaml *.go)")});
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(10, 5, 10, 5);
    headerRow->setSpacing(6);
    QLabel *title = P::label(QStringLiteral("RUNBOOKS"), 13, QFont::DemiBold, P::hex(QStringLiteral("#BFBFBF")), header);
    title->setFont(P::font(13, QFont::DemiBold, 0.6));
    headerRow->addWidget(title);
    headerRow->addStretch();
    auto *views = new QToolButton(header);
    views->setObjectName(QStringLiteral("viewsMenu"));
    views->setToolTip(QStringLiteral("Views"));
    views->setAutoRaise(true);
    views->setFixedSize(18, 18);
    views->setPopupMode(QToolButton::InstantPopup);
    views->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    views->setIcon(Symbols::icon(QStringLiteral("ellipsis"), P::muted));
    views->setIconSize(QSize(10, 10));
    auto *menu = new QMenu(views);
    for (const auto &[label, section, flag] :
         {std::tuple{QStringLiteral("Changes"), Section::changes, &m_showChanges},
          std::tuple{QStringLiteral("History"), Section::history, &m_showHistory},
          std::tuple{QStringLiteral("Problems"), Section::problems, &m_showProblems}}) {
        QAction *action = menu->addAction(label);
        action->setCheckable(true);
        // The check mark is set before the signal is connected, so building the menu does not call
        // setSectionShown.
        action->setChecked(*flag);
        connect(action, &QAction::toggled, this, [this, section](bool on) { setSectionShown(section, on); });
    }
    views->setMenu(menu);
    headerRow->addWidget(views);
    column->addWidget(header);
    column->addWidget(hairline(this, 1));

    auto *search = new QWidget(this);
    auto *searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(8, 4, 8, 4);
    searchRow->setSpacing(5);
    searchRow->addWidget(P::symbol(QStringLiteral("magnifyingglass"), P::muted, 9, search));
    m_filter = new QLineEdit(search);
    m_filter->setObjectName(QStringLiteral("explorerFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter…"));
    m_filter->setFrame(false);
    m_filter->setFont(P::font(15));
    m_filter->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; }"));
    searchRow->addWidget(m_filter, 1);
    column->addWidget(search);
    column->addWidget(hairline(this, 1));

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("explorerNotice"));
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setContentsMargins(10, 6, 10, 6);
    m_notice->setFont(P::font(11));
    m_notice->hide();
    column->addWidget(m_notice);

    auto *scroll = new QScrollArea(this);
    m_listScroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget below gives ownership to the scroll area.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("explorerList"));
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    // Scrolling and resizing both bring new slots into reach, so each leads to buildVisibleRows:
    // the scroll bar through this signal, the viewport's size through the event filter.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &RunbookExplorerView::buildVisibleRows);
    scroll->viewport()->installEventFilter(this);

    m_lowerRule = hairline(this, 1);
    column->addWidget(m_lowerRule);
    m_lower = new QWidget(this);
    m_lowerColumn = new QVBoxLayout(m_lower);
    m_lowerColumn->setContentsMargins(0, 0, 0, 0);
    m_lowerColumn->setSpacing(0);
    column->addWidget(m_lower);

    // Typing in the filter and changes in the store or pipeline affect the upper list, so they ask
    // for a whole rebuild.
    connect(m_filter, &QLineEdit::textChanged, this, &RunbookExplorerView::queueRebuild);
    connect(&m_model.store(), &RunbookProjectStore::projectsChanged, this, &RunbookExplorerView::queueRebuild);
    connect(&m_model, &RunbookExplorerModel::pipelineChanged, this, &RunbookExplorerView::queueRebuild);
    // Runs and changes show only in the lower sections: the list above stays as it is.
    connect(&m_model, &RunbookExplorerModel::recentExecutionsChanged, this, &RunbookExplorerView::queueLowerRebuild);
    connect(&m_model, &RunbookExplorerModel::errorChanged, this, &RunbookExplorerView::showErrors);
    // Why the runbook list could not be loaded (or the first-generation runbooks migrated).
    connect(&m_model.store(), &RunbookProjectStore::loadStateChanged, this, &RunbookExplorerView::showErrors);
    connect(&m_changes, &RunbookChangeCoordinator::liveChangesChanged, this, &RunbookExplorerView::queueLowerRebuild);
    // The pick is handled first: it may add a step and start a rename, which rebuilds at once.
    // followWorkspace then compares against what that rebuild has already shown.
    connect(&m_model.workspace(), &RunbookWorkspaceState::changed, this, [this] {
        applyPick();
        followWorkspace();
    });
    connect(&m_navigation, &Navigation::selectedRunbookProjectIdChanged, this, &RunbookExplorerView::followSelection);
    connect(&m_navigation, &Navigation::runbookImportScriptsRequested, this, &RunbookExplorerView::presentImportPanel);
    connect(&m_import, &QFutureWatcher<RunbookImportCollection>::finished, this,
            [this] {
                // The flag is cleared before the next waiting batch is started. Were it still set,
                // importPaths would put that batch back in the queue and nothing would be left to
                // start it.
                m_importing = false;
                // The result is used before another batch starts, because importPaths gives the
                // same watcher a new future.
                importCollected(m_import.result());
                if (!m_waitingImports.isEmpty())
                    importPaths(m_waitingImports.takeFirst());
            });

    // Takes over a selection made before this view existed, since no signal will come for it.
    followSelection();
    // A folder passed in wins; otherwise the "executions" folder under the runbooks root is used.
    // If there is no root either, the path stays empty. The reload below keeps a copy, so both
    // loads read the same place.
    QString executions = services.executionsFolder;
    if (const auto root = RunbookProjectIO::runbooksRoot(); executions.isEmpty() && root)
        executions = *root + QStringLiteral("/executions");
    m_model.loadRecentExecutions(executions);
    // Every run saved later is counted and listed too.
    if (services.registry)
        connect(services.registry, &RunbookExecutionRegistry::recordWritten, this,
                [this, executions] { m_model.reloadRecentExecutions(executions); });
    // The outline is made after its siblings and raised, so it is drawn over them. Rows made later
    // are children of the list and lower containers, not siblings of the outline, and so do not
    // cover it.
    m_dropOutline = new DropOutline(m_dropOpacity, this);
    m_dropOutline->setGeometry(rect());
    m_dropOutline->raise();
    rebuild();
    showErrors();
}

// Blocks until the batch being read is done, so the background work does not outlast the view.
// Batches still waiting are dropped.
RunbookExplorerView::~RunbookExplorerView()
{
    m_import.waitForFinished();
}

// Returns the rows that have been built so far, which may be fewer than the projects listed. The
// slots are walked to get them from top to bottom, since m_projectRows is in the order of
// building, and scrolling up can build an earlier row later.
QList<RunbookExplorerRow *> RunbookExplorerView::projectRows() const
{
    QList<RunbookExplorerRow *> rows;
    for (const ListSlot &slot : m_slots)
        if (auto *row = qobject_cast<RunbookExplorerRow *>(slot.row.data()); row && m_projectRows.contains(row))
            rows << row;
    return rows;
}

// Works as projectRows does: top to bottom, without the steps whose slots are still empty.
QList<RunbookExplorerRow *> RunbookExplorerView::stepRows() const
{
    QList<RunbookExplorerRow *> rows;
    for (const ListSlot &slot : m_slots)
        if (auto *row = qobject_cast<RunbookExplorerRow *>(slot.row.data()); row && m_stepRows.contains(row))
            rows << row;
    return rows;
}

// Reserves a row's place without making the row. The fixed-height holder gives the scroll bar its
// full range from the start. The build function may run much later or not at all, so what it
// captures has to be a copy, not a reference into the model's lists.
void RunbookExplorerView::addSlot(int height, std::function<QWidget *()> build)
{
    auto *holder = new QWidget(m_list);
    holder->setFixedHeight(height);
    auto *inside = new QVBoxLayout(holder);
    inside->setContentsMargins(0, 0, 0, 0);
    m_listColumn->addWidget(holder);
    m_slots.append({holder, height, std::move(build), {}});
}

// Fills a slot once; further calls return early, which lets scrolling call this freely for slots
// in reach.
void RunbookExplorerView::buildSlot(ListSlot &slot)
{
    if (slot.row || !slot.holder || !slot.build)
        return;
    slot.row = slot.build();
    slot.holder->layout()->addWidget(slot.row);
}

void RunbookExplorerView::buildVisibleRows()
{
    // A screenful beyond either edge is built ahead, so that scrolling shows no empty slots.
    const int seen = std::max(m_listScroll->viewport()->height(), 1);
    // With a viewport 400 high scrolled to 1000, the range is 600 to 1800: one screen above, the
    // visible one, and one below. A 32-high slot at 580 ends at 612 and is built. Before the
    // viewport has a height, the minimum of 1 still gives a range of -1 to 2, which reaches the
    // first slot.
    const int top = m_listScroll->verticalScrollBar()->value() - seen;
    const int bottom = m_listScroll->verticalScrollBar()->value() + 2 * seen;
    // Positions are sums of slot heights, which is right only while the list column has no margins
    // and no spacing. Rows that scroll out of range stay built until the next rebuild.
    int y = 0;
    for (ListSlot &slot : m_slots) {
        if (y + slot.height >= top && y <= bottom)
            buildSlot(slot);
        y += slot.height;
    }
}

// Asks whether the notice is shown relative to this view, so the text is also returned while the
// window itself is hidden.
QString RunbookExplorerView::noticeText() const
{
    return m_notice->isVisibleTo(this) ? m_notice->text() : QString();
}

// Any section other than changes and history falls to the problems flag, so a new optional section
// needs its own branch here. The whole view is then rebuilt.
void RunbookExplorerView::setSectionShown(Section section, bool shown)
{
    (section == Section::changes ? m_showChanges : section == Section::history ? m_showHistory : m_showProblems) = shown;
    queueRebuild();
}

// Brings the model in line with the window's selection. It is called at the start and on each
// selection change, and leaves the model alone when both already name the same project or both
// name none.
void RunbookExplorerView::followSelection()
{
    const auto selected = m_navigation.selectedRunbookProjectId();
    const auto active = m_model.activeProject();
    if ((active ? std::optional(active->id) : std::nullopt) != selected || (selected && !active))
        m_model.setActiveProject(selected);
}

// Collects the language chosen in the picker, which reports back through the workspace rather than
// by a direct call. When the model returns the id of a step, the rename field opens on that step
// at once.
void RunbookExplorerView::applyPick()
{
    RunbookWorkspaceState &workspace = m_model.workspace();
    const auto picked = workspace.pickedLanguage();
    if (!picked)
        return;
    // Cleared before it is applied: applying it may change the workspace again, and a repeated
    // call must not find the same pick and use it twice.
    workspace.setPickedLanguage(std::nullopt);
    if (const auto added = m_model.applyPickedLanguage(*picked))
        beginRename(*added);
}

// Several signals in one turn of the event loop end in one rebuild. The flag is set before the
// lower request is looked at, so a call already queued for the lower part does the whole job
// instead.
void RunbookExplorerView::queueRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    if (m_lowerRebuildQueued)
        return; // the queued call finds the whole rebuild asked for
    QTimer::singleShot(0, this, &RunbookExplorerView::runQueuedRebuild);
}

// A whole rebuild includes the lower sections, so either kind of pending request makes another
// timer needless.
void RunbookExplorerView::queueLowerRebuild()
{
    if (m_rebuildQueued || m_lowerRebuildQueued)
        return;
    m_lowerRebuildQueued = true;
    QTimer::singleShot(0, this, &RunbookExplorerView::runQueuedRebuild);
}

// Gathers what the step rows show of the workspace: the active step, the open ones and those with
// unsaved drafts. followWorkspace compares this with the marks of the last rebuild. Whatever else
// stepRow comes to read from the workspace must be added here, or a change in it would leave old
// rows standing.
RunbookExplorerView::ListMarks RunbookExplorerView::listMarks() const
{
    const RunbookWorkspaceState &workspace = m_model.workspace();
    ListMarks marks{workspace.activeStepId(), {}, {}};
    for (const RunbookPipelineStep &step : m_model.pipeline().steps) {
        if (workspace.openStepIds().contains(step.id))
            marks.openSteps << step.id;
        if (workspace.hasUnsavedDraft(step.id, m_model.pipeline()))
            marks.unsavedSteps << step.id;
    }
    return marks;
}

// Covers the two things the lower sections read from the workspace. Changes and runs are left out
// because their own signals queue the lower rebuild.
RunbookExplorerView::LowerMarks RunbookExplorerView::lowerMarks() const
{
    const RunbookWorkspaceState &workspace = m_model.workspace();
    return {workspace.collapsedExplorerSections().bits(), workspace.problems()};
}

// The workspace signals many changes that show nothing here, so rows are remade only when their
// marks differ. The list is checked first because its rebuild takes the lower sections along.
void RunbookExplorerView::followWorkspace()
{
    if (listMarks() != m_shownList)
        queueRebuild();
    else if (lowerMarks() != m_shownLower)
        queueLowerRebuild();
}

// The whole rebuild goes first and includes the lower one. If a direct rebuild() has run since the
// timer was set, both flags are clear and nothing happens.
void RunbookExplorerView::runQueuedRebuild()
{
    const bool whole = m_rebuildQueued;
    const bool lower = m_lowerRebuildQueued;
    if (whole)
        rebuild();
    else if (lower)
        rebuildLower();
}

// Taking a layout item out leaves its widget a visible child of the container, so the row is
// hidden and detached here. The deletion waits for the event loop, as the row may still be
// handling the event that led here. Null is accepted because stretches and spacings have no
// widget.
void RunbookExplorerView::discardRow(QWidget *row)
{
    if (!row)
        return;
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
}

// Remakes the upper list and then the lower sections. The flags are cleared and the marks recorded
// at the start, so a change that arrives during the work queues a new rebuild rather than being
// taken as already shown.
void RunbookExplorerView::rebuild()
{
    m_rebuildQueued = false;
    m_lowerRebuildQueued = false;
    m_shownList = listMarks();
    m_projectRows.clear();
    m_stepRows.clear();
    // The old build functions go with the slots, so a later scroll cannot build a row into a
    // holder that is being deleted.
    m_slots.clear();
    // Out of the list at once, deleted later: the click or key that rebuilds may come from a row.
    while (QLayoutItem *item = m_listColumn->takeAt(0)) {
        discardRow(item->widget());
        delete item;
    }
    const QList<RunbookProject> projects = m_model.filteredProjects(m_filter->text());
    const auto active = m_model.activeProject();
    for (const RunbookProject &project : projects) {
        // Fixed now and captured by the build function, so a row built later by scrolling matches
        // the state this rebuild was made for.
        const bool isActive = active && active->id == project.id;
        addSlot(projectRowHeight, [this, project, isActive] { return projectRow(project, isActive); });
        // The model holds one pipeline, that of the active project, so the other projects get no
        // rows beneath them.
        if (!isActive)
            continue;
        const auto &steps = m_model.pipeline().steps;
        for (int i = 0; i < steps.size(); ++i)
            addSlot(stepRowHeight, [this, step = steps[i], i] { return stepRow(step, i); });
        // This row has to close the group, because the index below counts back from the end past
        // it. With the active project first and three steps, the slots are 0 for the project, 1 to
        // 3 for the steps and 4 here; for i = 1, 5 - 3 - 1 + 1 gives slot 2, the second step.
        addSlot(addScriptRowHeight, [this] { return addScriptRow(); });
        // The step being renamed takes the keyboard, seen or not.
        if (m_renamingStepId)
            for (int i = 0; i < steps.size(); ++i)
                if (steps[i].id == *m_renamingStepId)
                    buildSlot(m_slots[m_slots.size() - steps.size() - 1 + i]);
    }
    // The message wraps and has no fixed height, so it goes straight into the column and not into
    // a slot. With no projects there are no slots whose positions it could shift.
    if (projects.isEmpty()) {
        QLabel *empty = P::label(RunbookExplorerModel::emptyListText(m_filter->text()), 13, QFont::Normal, P::muted, m_list);
        empty->setObjectName(QStringLiteral("emptyList"));
        empty->setContentsMargins(14, 12, 14, 12);
        empty->setWordWrap(true);
        m_listColumn->addWidget(empty);
    }
    // Takes up the space left when the list is shorter than the viewport, which keeps the rows at
    // the top.
    m_listColumn->addStretch();
    buildVisibleRows();
    rebuildLower();
}

// Also called alone when just the lower sections changed; the upper rows and a rename in progress
// then stay untouched.
void RunbookExplorerView::rebuildLower()
{
    m_lowerRebuildQueued = false;
    m_shownLower = lowerMarks();
    while (QLayoutItem *item = m_lowerColumn->takeAt(0)) {
        discardRow(item->widget());
        delete item;
    }
    addLowerSections(m_lowerColumn);
    // The container and its rule are hidden together when no section is switched on, so no line is
    // left across the bottom.
    const bool anyLower = m_showChanges || m_showHistory || m_showProblems;
    m_lower->setVisible(anyLower);
    m_lowerRule->setVisible(anyLower);
}

// A click changes the navigation's selection and nothing else; followSelection then passes it to
// the model. The active look is decided by the rebuild, not switched by the click.
QWidget *RunbookExplorerView::projectRow(const RunbookProject &project, bool active)
{
    auto *row = new RunbookExplorerRow(projectRowHeight, m_list);
    row->setObjectName(QStringLiteral("projectRow"));
    row->setProperty("projectId", project.id);
    row->setActive(active, false);
    row->setPointingCursor(true);
    row->content()->setContentsMargins(10, 8, 10, 4);
    row->content()->setSpacing(4);
    row->content()->addWidget(
        inFrame(P::symbol(active ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), P::muted, 8, row), 10));
    row->content()->addWidget(folderIcon(row));
    QLabel *name = P::label(project.metadata.name.toUpper(), 13, QFont::DemiBold, active ? P::primary : P::secondary, row);
    name->setFont(P::font(13, QFont::DemiBold, 0.4));
    row->content()->addWidget(name, 1);
    connect(row, &RunbookExplorerRow::clicked, this,
            [this, id = project.id] { m_navigation.setSelectedRunbookProjectId(id); });
    connect(row, &RunbookExplorerRow::menuRequested, this, [this, project](const QPoint &at) {
        // The menu lives on the stack for the length of exec(). Its actions carry their own copies
        // of the project or its id, so they do not depend on the row, which a rebuild may discard
        // while the menu is open.
        QMenu menu;
        menu.addAction(QStringLiteral("Open"), this, [this, id = project.id] { m_navigation.setSelectedRunbookProjectId(id); });
        menu.addSeparator();
        connect(addDestructiveAction(menu, QStringLiteral("Delete")), &QAction::triggered, this,
                [this, project] { requestDeleteProject(project); });
        menu.exec(at);
    });
    m_projectRows << row;
    return row;
}

// Builds a step's row in one of two forms: the name with a status dot, or the rename field. Which
// one is decided here, from m_renamingStepId, so beginning or ending a rename takes a rebuild.
QWidget *RunbookExplorerView::stepRow(const RunbookPipelineStep &step, int index)
{
    const RunbookWorkspaceState &workspace = m_model.workspace();
    const bool active = workspace.activeStepId() == step.id;
    const bool open = workspace.openStepIds().contains(step.id);
    const bool renaming = m_renamingStepId == step.id;
    auto *row = new RunbookExplorerRow(stepRowHeight, m_list);
    row->setObjectName(QStringLiteral("stepRow"));
    row->setProperty("stepId", step.id);
    row->setActive(active, true);
    row->setPointingCursor(true);
    row->content()->setContentsMargins(6, 3, 2, 3);
    row->content()->addWidget(indent(20, row));
    const ScriptFileIcon icon =
        scriptFileIcon(step.title, scriptExtension(step.runtime), runtimeSymbolName(step.runtime), colorHex(step.runtime));
    // The language's own image where it is bundled, else its symbol; either in a 16-point frame.
    QLabel *fileIcon = icon.assetName ? P::mark(*icon.assetName, 16, row) : nullptr;
    if (!fileIcon) {
        fileIcon = P::symbol(icon.symbolName, P::hex(icon.tintHex), 13, row);
        fileIcon->setFixedSize(16, 16);
    }
    fileIcon->setProperty("fileIcon", true);
    row->content()->addWidget(fileIcon);
    if (renaming) {
        // The title and its fixed extension share one outlined box.
        auto *box = new QFrame(row);
        box->setObjectName(QStringLiteral("renameBox"));
        box->setStyleSheet(QStringLiteral(
            "#renameBox { background: #191A1B; border: 1px solid rgba(59,130,246,0.6); border-radius: 3px; }"));
        auto *boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(4, 1, 4, 1);
        boxRow->setSpacing(0);
        // The field starts from m_renameDraft, and each edit is written back there. If a rebuild
        // replaces the field in the middle of a rename, the new one shows what was typed so far
        // and not the old title.
        auto *field = new QLineEdit(m_renameDraft, box);
        field->setObjectName(QStringLiteral("renameField"));
        field->setPlaceholderText(QStringLiteral("filename"));
        field->setFont(P::font(13));
        field->setFrame(false);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; border: none; }"));
        connect(field, &QLineEdit::textEdited, this, [this](const QString &text) { m_renameDraft = text; });
        // Return stores the name and Escape, caught in the event filter, drops it. Losing the
        // focus does neither, so the rename stays open.
        connect(field, &QLineEdit::returnPressed, this, &RunbookExplorerView::commitRename);
        field->installEventFilter(this);
        boxRow->addWidget(field, 1);
        boxRow->addWidget(P::label(u'.' + scriptExtension(step.runtime), 13, QFont::Normal, P::muted, box));
        row->content()->addWidget(box, 1);
        m_renameField = field;
        // The row is not in the layout yet, so the focus is set on the next turn of the event
        // loop. With the field as the timer's context, the call is dropped if the field has been
        // deleted by then.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
    } else {
        auto *name = new QHBoxLayout;
        name->setSpacing(0);
        name->addWidget(P::label(shownTitle(step, index), 11, active ? QFont::DemiBold : QFont::Medium,
                                 active ? P::primary : P::secondary, row));
        name->addWidget(P::label(u'.' + scriptExtension(step.runtime), 11, QFont::Normal, P::muted, row));
        row->content()->addLayout(name);
        row->content()->addStretch(1);
        // One dot at most: an unsaved draft outranks being open, so a step that is both gets the
        // larger accent dot and not the small muted one.
        if (workspace.hasUnsavedDraft(step.id, m_model.pipeline()))
            row->content()->addWidget(statusDot(P::accent, 5, row));
        else if (open)
            row->content()->addWidget(statusDot(P::muted, 3, row));
        row->content()->addSpacing(8);
    }
    // A click on the row being renamed is ignored. The id is compared when the click arrives,
    // because a rename may have begun or ended since the row was built.
    connect(row, &RunbookExplorerRow::clicked, this, [this, id = step.id] {
        if (m_renamingStepId != id && m_onOpenStep)
            m_onOpenStep(id);
    });
    // The first click of a double click has already gone out as clicked, so the step is opened as
    // well as renamed.
    connect(row, &RunbookExplorerRow::doubleClicked, this, [this, id = step.id] { beginRename(id); });
    connect(row, &RunbookExplorerRow::menuRequested, this, [this, step](const QPoint &at) {
        QMenu menu;
        menu.addAction(QStringLiteral("Open"), this, [this, id = step.id] {
            if (m_onOpenStep)
                m_onOpenStep(id);
        });
        menu.addAction(QStringLiteral("Rename"), this, [this, id = step.id] { beginRename(id); });
        menu.addAction(QStringLiteral("Change Language…"), this, [this, id = step.id] {
            // The target is set before the picker is shown, so the picker does not appear with the
            // target of an earlier use. The choice comes back through applyPick.
            m_model.workspace().setLanguagePickerTargetStepId(id);
            m_model.workspace().setLanguagePickerVisible(true);
        });
        menu.addAction(QStringLiteral("Duplicate"), this, [this, id = step.id] { m_model.duplicateStep(id); });
        menu.addSeparator();
        connect(addDestructiveAction(menu, QStringLiteral("Delete step")), &QAction::triggered, this,
                [this, step] { requestDeleteStep(step); });
        menu.exec(at);
    });
    m_stepRows << row;
    return row;
}

QWidget *RunbookExplorerView::addScriptRow()
{
    auto *row = new RunbookExplorerRow(addScriptRowHeight, m_list);
    row->setObjectName(QStringLiteral("addScriptRow"));
    row->content()->addWidget(indent(20, row));
    row->content()->addWidget(inFrame(P::symbol(QStringLiteral("plus"), P::muted, 10, row), 15));
    row->content()->addWidget(P::label(QStringLiteral("Add script"), 11, QFont::Normal, P::muted, row), 1);
    connect(row, &RunbookExplorerRow::clicked, this, [this] {
        // An empty target stands for a new step. It must be set explicitly, since a "Change
        // Language…" action may have left a step's id there.
        m_model.workspace().setLanguagePickerTargetStepId(std::nullopt);
        m_model.workspace().setLanguagePickerVisible(true);
    });
    return row;
}

// The header keeps no state of its own: the collapsed set is in the workspace. A click changes a
// copy of that set and hands it back; the workspace's signal then reaches followWorkspace, whose
// marks differ, and the section is redrawn. A count of 0 is not shown.
QWidget *RunbookExplorerView::sectionHeader(Section section, qint64 count)
{
    const bool collapsed = m_model.workspace().collapsedExplorerSections().contains(section);
    auto *row = new RunbookExplorerRow(24, m_lower);
    row->setObjectName(QStringLiteral("sectionHeader"));
    row->setHoverWash(false);
    row->setProperty("section", int(section));
    row->content()->setContentsMargins(10, 4, 10, 4);
    row->content()->setSpacing(4);
    row->content()->addWidget(
        inFrame(P::symbol(collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), P::muted, 8, row), 9));
    QLabel *title = P::label(sectionTitle(section), 13, QFont::DemiBold, P::secondary, row);
    title->setFont(P::font(13, QFont::DemiBold, 0.6));
    row->content()->addWidget(title);
    if (count > 0)
        row->content()->addWidget(P::label(QString::number(count), 12, QFont::Medium, P::muted, row));
    row->content()->addStretch(1);
    connect(row, &RunbookExplorerRow::clicked, this, [this, section] {
        auto sections = m_model.workspace().collapsedExplorerSections();
        if (sections.contains(section))
            sections.remove(section);
        else
            sections.insert(section);
        m_model.workspace().setCollapsedExplorerSections(sections);
    });
    return row;
}

QWidget *RunbookExplorerView::emptyLine(const QString &text)
{
    auto *row = new QWidget(m_lower);
    row->setFixedHeight(24);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 0, 8, 0);
    line->addWidget(indent(22, row));
    line->addWidget(P::label(text, 13, QFont::Normal, P::withOpacity(P::muted, 0.7), row), 1);
    return row;
}

// Adds the switched-on sections in a fixed order. A collapsed section keeps its header and count
// but gets no rows. A separator is added only when another section follows, so none is left at the
// end: with changes and problems on and history off, there is one between the two.
void RunbookExplorerView::addLowerSections(QVBoxLayout *column)
{
    const auto collapsed = m_model.workspace().collapsedExplorerSections();
    const auto separator = [this] {
        auto *holder = new QWidget(m_lower);
        holder->setObjectName(QStringLiteral("sectionSeparator"));
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(4, 0, 4, 0);
        line->addWidget(hairline(holder, 1));
        return holder;
    };
    // Shared by the changes and history rows. A symbol size of 0 asks for a status dot in the tint
    // colour instead of a symbol, and an empty trailing text adds no label at the right.
    const auto listRow = [this](const QString &symbol, const QColor &tint, const QString &text, const QString &trailing,
                                const QColor &trailingColor, int symbolSize, qreal trailingSize,
                                QFont::Weight trailingWeight) {
        auto *row = new RunbookExplorerRow(26, m_lower);
        row->content()->setContentsMargins(8, 0, 8, 0);
        row->content()->setSpacing(5);
        row->content()->addWidget(indent(12, row));
        if (symbolSize > 0)
            row->content()->addWidget(P::symbol(symbol, tint, symbolSize, row));
        else
            row->content()->addWidget(statusDot(tint, 5, row));
        row->content()->addWidget(P::label(text, 14, QFont::Normal, P::primary, row), 1);
        if (!trailing.isEmpty())
            row->content()->addWidget(P::label(trailing, trailingSize, trailingWeight, trailingColor, row));
        return row;
    };

    if (m_showChanges) {
        QList<RunbookChange> changes = m_changes.liveChanges().values();
        // Newest first: updates at 10:05, 09:00 and 10:30 are listed as 10:30, 10:05, 09:00.
        // Changes with equal times keep the order in which the coordinator's container gives them.
        std::ranges::stable_sort(changes, std::ranges::greater{}, &RunbookChange::updatedAt);
        column->addWidget(sectionHeader(Section::changes, changes.size()));
        if (!collapsed.contains(Section::changes)) {
            for (const RunbookChange &change : changes) {
                const QString word = runbookChangeStates.toRaw(change.state);
                RunbookExplorerRow *row = listRow({}, P::hex(RunbookTimeline::stateColorHex(change.state)), change.displayName, word,
                                                  P::hex(RunbookTimeline::stateColorHex(change.state)), 0, 10,
                                                  QFont::DemiBold);
                row->setObjectName(QStringLiteral("changeRow"));
                // Ids are captured rather than the change itself, because its state may have moved
                // on by the time of the click. The state is looked up again below.
                connect(row, &RunbookExplorerRow::clicked, this,
                        [this, projectId = change.projectId, changeId = change.id] {
                    m_navigation.setSelectedRunbookProjectId(projectId);
                    m_layout.setBottomPanelOpen(true);
                    m_model.workspace().setBottomPanelTab(RunbookWorkspaceState::BottomTab::timeline);
                    // A change that has not run yet is taken up where its review stands; without
                    // this, one whose review was left (or that an earlier launch left open)
                    // could never be approved or cancelled.
                    const auto live = m_changes.liveChanges().constFind(changeId);
                    // A change that is gone or has started executing gets no review; the click
                    // then ends with its runbook selected and the timeline open.
                    if (live != m_changes.liveChanges().cend() && awaitsReview(live->state)) {
                        // Clears what an earlier review left behind before the overlay opens for
                        // this change.
                        m_model.workspace().resetReview();
                        m_model.workspace().setWorkbenchOverlay(
                            RunbookWorkspaceState::WorkbenchOverlay::changeReview(changeId, projectId));
                    }
                });
                column->addWidget(row);
            }
            if (changes.isEmpty())
                column->addWidget(emptyLine(QStringLiteral("No changes in flight.")));
            column->addSpacing(sectionContentBottom);
        }
        if (m_showHistory || m_showProblems)
            column->addWidget(separator());
    }
    if (m_showHistory) {
        const auto &runs = m_model.recentExecutions();
        // The count covers all loaded runs, while the rows stop at historyRowLimit, so the header
        // may show a higher number than there are rows.
        column->addWidget(sectionHeader(Section::history, runs.size()));
        if (!collapsed.contains(Section::history)) {
            // Taken once, so the ages in one build are measured from the same moment. The texts
            // are not updated on their own and stand until the next rebuild.
            const QDateTime now = QDateTime::currentDateTimeUtc();
            for (const RunbookExecution &run : runs.mid(0, RunbookExplorerModel::historyRowLimit)) {
                const RunStatusStyle style = RunStatusStyle::of(run.status);
                RunbookExplorerRow *row = listRow(style.symbol, P::hex(style.colorHex), run.projectName,
                                                  relativeTimeText(run.startedAt, now), P::muted, 13, 12, QFont::Normal);
                row->setObjectName(QStringLiteral("historyRow"));
                // Only its runbook is selected; the run's record opens from the RUNS pane.
                connect(row, &RunbookExplorerRow::clicked, this, [this, projectId = run.projectId] {
                    m_navigation.setSelectedRunbookProjectId(projectId);
                });
                column->addWidget(row);
            }
            if (runs.isEmpty())
                column->addWidget(emptyLine(QStringLiteral("No recent runs.")));
            column->addSpacing(sectionContentBottom);
        }
        if (m_showProblems)
            column->addWidget(separator());
    }
    if (m_showProblems) {
        const auto &problems = m_model.workspace().problems();
        column->addWidget(sectionHeader(Section::problems, problems.size()));
        if (!collapsed.contains(Section::problems)) {
            for (const auto &problem : problems) {
                // A plain widget and not a RunbookExplorerRow: a problem has no click action,
                // hover wash or keyboard focus here.
                auto *row = new QWidget(m_lower);
                row->setFixedHeight(26);
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(8, 0, 8, 0);
                line->setSpacing(5);
                line->addWidget(indent(12, row));
                // Notes are marked like warnings here.
                const bool isError = problem.severity == RunbookWorkspaceState::Problem::Severity::error;
                const QString symbol =
                    isError ? QStringLiteral("xmark.octagon.fill") : QStringLiteral("exclamationmark.triangle.fill");
                QLabel *mark = P::symbol(symbol, P::hex(isError ? QStringLiteral("#F87171") : QStringLiteral("#F59E0B")), 13, row);
                mark->setProperty("symbolName", symbol);
                line->addWidget(mark);
                line->addWidget(P::label(problem.title, 14, QFont::Normal, P::primary, row), 1);
                column->addWidget(row);
            }
            if (problems.isEmpty())
                column->addWidget(emptyLine(QStringLiteral("No problems.")));
            column->addSpacing(sectionContentBottom);
        }
    }
}

void RunbookExplorerView::requestDeleteProject(const RunbookProject &project)
{
    // The selection and the live work are checked when the user confirms, not when the box opens,
    // since both may change while it is up. The project is copied for the same reason: the row
    // that asked may be gone by then.
    m_confirm(QStringLiteral("Delete this Runbook?"), RunbookExplorerModel::deleteRunbookMessage(project),
              [this, project] {
                  // The workbench lets go of the runbook before its folder goes, whether or not
                  // the removal then works; a refused deletion (live work) keeps it open.
                  if (m_navigation.selectedRunbookProjectId() == project.id
                      && m_model.liveWork(project.id) == RunbookExplorerModel::LiveWork::none)
                      m_navigation.setSelectedRunbookProjectId(std::nullopt);
                  m_model.deleteProject(project);
              });
}

void RunbookExplorerView::requestDeleteStep(const RunbookPipelineStep &step)
{
    // Only the id is kept for the action; the title is needed just for the message, which is made
    // before the box opens.
    m_confirm(QStringLiteral("Delete this step?"), RunbookExplorerModel::deleteStepMessage(step),
              [this, id = step.id] { m_model.deleteStep(id); });
}

// Starts a rename from the row, its menu or a newly added step. An unknown id is ignored. A rename
// already open is replaced and its typed text dropped. The draft and the id are set before the
// rebuild because stepRow reads both, and the rebuild is direct, so the field exists on return.
void RunbookExplorerView::beginRename(const QUuid &stepId)
{
    const RunbookPipelineStep *step = m_model.pipeline().step(stepId);
    if (!step)
        return;
    m_renameDraft = step->title;
    m_renamingStepId = stepId;
    rebuild();
}

// The new name goes to the model before endRename, which clears both the id and the draft. The
// text is passed on as typed, so an empty field sends an empty title.
void RunbookExplorerView::commitRename()
{
    if (m_renamingStepId)
        m_model.renameStep(*m_renamingStepId, m_renameDraft);
    endRename();
}

// Shared by Return and Escape. The rebuild is queued because both come from the field's own key
// handling, and the field stays in place until it runs.
void RunbookExplorerView::endRename()
{
    m_renamingStepId.reset();
    m_renameDraft.clear();
    queueRebuild();
}

bool RunbookExplorerView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_listScroll && watched == m_listScroll->viewport() && event->type() == QEvent::Resize)
        buildVisibleRows();
    // The field claims its Escape before any shortcut does: the workbench folds an unfolded
    // explorer on Escape, which would leave the rename open.
    if (watched == m_renameField && event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    // An accepted override makes Qt deliver Escape as an ordinary key press, which arrives here.
    // Returning true keeps it from the line edit and from the widgets above it.
    if (watched == m_renameField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        endRename();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RunbookExplorerView::presentImportPanel()
{
    const QStringList paths = m_pickFiles ? m_pickFiles() : QStringList();
    if (!paths.isEmpty())
        importPaths(paths);
}

// Entry point for both the file panel and drops. A batch that comes while another is in work waits
// its turn. Reading runs in the background, and the watcher's finished signal continues in
// importCollected.
void RunbookExplorerView::importPaths(const QStringList &paths)
{
    if (m_importing) {
        m_waitingImports.append(paths);
        return;
    }
    // Stays set until the finished handler runs, not merely until the reading ends. A batch
    // arriving in between is therefore queued and cannot replace a result nobody has taken yet.
    m_importing = true;
    showNotice(QStringLiteral("Reading scripts…"), false);
    m_import.setFuture(RunbookScriptImport::collectInBackground(paths));
}

// Turns the collected scripts into a new runbook and reports the outcome in the notice.
// importFinished goes out on every path, so it means that the attempt is over, not that it worked.
void RunbookExplorerView::importCollected(const RunbookImportCollection &collection)
{
    QStringList skipped;
    for (const RunbookSkippedFile &file : collection.skipped)
        skipped << QFileInfo(file.path).fileName() + QStringLiteral(" (") + file.reasonText() + u')';
    const QString skippedText = skipped.isEmpty() ? QString() : QStringLiteral("\nSkipped: ") + skipped.join(QStringLiteral(", "));
    // Without scripts no runbook is made. If nothing was skipped either, the "Reading scripts…"
    // notice is just taken away; otherwise the skipped files and their reasons are listed as an
    // error.
    if (collection.scripts.isEmpty()) {
        if (skipped.isEmpty())
            m_notice->hide();
        else
            showNotice(QStringLiteral("No script files to import.") + skippedText, true);
        emit importFinished();
        return;
    }
    const auto project = RunbookScriptImport::createRunbook(m_model.store(), collection, m_audit);
    if (!project) {
        showNotice(QStringLiteral("The scripts could not be imported: ") + project.error().description(), true);
    } else {
        m_navigation.setSelectedRunbookProjectId(project->id);
        // One script gives "Imported 1 script", three give "Imported 3 scripts". The three values
        // go into a single arg() call, which replaces the markers in one pass, so a runbook name
        // that contains "%1" is left as it is.
        const qsizetype n = collection.scripts.size();
        showNotice(QStringLiteral("Imported %1 script%2 as \"%3\" for review.")
                           .arg(QString::number(n), n == 1 ? QString() : QStringLiteral("s"), project->metadata.name) +
                       skippedText,
                   false);
    }
    emit importFinished();
}

// The model's error comes before the store's load error. When neither is present, the notice is
// hidden only if it shows an error, so a cleared error does not wipe out an import message.
void RunbookExplorerView::showErrors()
{
    if (m_model.error())
        showNotice(m_model.error()->message(), true);
    else if (const auto failed = m_model.store().loadError())
        showNotice(*failed, true);
    else if (m_notice->property("isError").toBool())
        m_notice->hide();
}

// One label serves progress, results and errors, and the latest call replaces the text. The
// "isError" property is what showErrors reads later to decide whether the notice may be hidden.
void RunbookExplorerView::showNotice(const QString &text, bool isError)
{
    m_notice->setText(text);
    m_notice->setProperty("isError", isError);
    QPalette p = m_notice->palette();
    p.setColor(QPalette::WindowText, isError ? errorText : P::secondary);
    m_notice->setPalette(p);
    m_notice->show();
}

void RunbookExplorerView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only files are taken: a dragged web link neither lights the outline nor drops.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::none_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); }))
        return;
    event->acceptProposedAction();
    m_dropTargeted = true;
    followDrop();
}

void RunbookExplorerView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropTargeted = false;
    followDrop();
}

// The outline fades in and out with the drag.
void RunbookExplorerView::followDrop()
{
    // The first drag gives the value a starting point of 0 to fade in from and connects the
    // repaint. From then on the target is valid, so the connection is made just once.
    if (!m_dropOpacity.target().isValid()) {
        m_dropOpacity.jumpTo(0.0);
        connect(&m_dropOpacity, &MotionValue::changed, m_dropOutline, qOverload<>(&QWidget::update));
    }
    m_dropOpacity.setTarget(m_dropTargeted ? 1.0 : 0.0);
    m_dropOutline->update();
}

void RunbookExplorerView::dropEvent(QDropEvent *event)
{
    // A drop comes in place of a drag-leave event, so the outline has to be faded out here as
    // well.
    m_dropTargeted = false;
    followDrop();
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    if (!paths.isEmpty())
        importPaths(paths);
}

void RunbookExplorerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The outline is in no layout and has to be resized by hand to keep covering the view.
    m_dropOutline->setGeometry(rect());
}

} // namespace obre

#include "moc_RunbookExplorerView.cpp"
