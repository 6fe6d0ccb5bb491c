/*
 * Lays out the runbook workbench and keeps it in step with shared state: the explorer, the current
 * page with the action bar and bottom panel under it, and the targets column. Buttons and
 * shortcuts mostly change the workspace, layout or navigation objects, whose signals run the
 * follow methods, and these update the widgets. followLayout() arranges the columns, beside the
 * editor when wide or folded to rails when narrow; showPage() picks the page; followOverlays()
 * makes and removes the search and language overlays. The follow methods use nearly every child
 * widget, so the constructor builds them all before the first call.
 */
#include "runbooks/ui/RunbookWorkspaceView.h"
#include "platform/ui/FilledBackground.h"
#include "runbooks/ui/RunbookPanelMotion.h"

#include "window/WindowModel.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "runbooks/execution/RunbookSSHRetry.h"
#include "runbooks/explorer/RunbookSearchIndex.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/RunbookChangeReviewTabView.h"
#include "runbooks/ui/RunbookColumnRail.h"
#include "runbooks/ui/RunbookCommandPalette.h"
#include "runbooks/ui/RunbookEditorTabsView.h"
#include "runbooks/ui/RunbookExplorerView.h"
#include "runbooks/ui/RunbookGlobalSearchView.h"
#include "runbooks/ui/RunbookLanguageQuickPick.h"
#include "runbooks/ui/RunbookNewProjectTabView.h"
#include "runbooks/ui/RunbookRunInputsSheet.h"
#include "runbooks/ui/RunbookTargetsPanel.h"
#include "runbooks/ui/RunbookWelcomePane.h"
#include "runbooks/ui/RunbookWorkbenchActionBar.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookWorkbenchModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

// The 4-point band right of the explorer that resizes it.
class ExplorerResizeHandle : public QWidget {
public:
    ExplorerResizeHandle(RunbookWorkspaceView &view, QWidget *parent) : QWidget(parent), m_view(view)
    {
        setObjectName(QStringLiteral("explorerResizeHandle"));
        setFixedWidth(4);
        setCursor(Qt::SizeHorCursor);
    }

protected:
    // An engaged m_startWidth marks a drag in progress. The pointer is taken in global coordinates
    // because the handle itself moves as the explorer resizes.
    void mousePressEvent(QMouseEvent *event) override
    {
        m_startWidth = m_view.explorerWidth();
        m_startX = event->globalPosition().x();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Counted from the start of the drag: width 300 pressed at x 500 and moved to 540 asks for
        // 340. setExplorerWidth() clamps the result, and since the sum does not build on clamped
        // widths, the edge meets the pointer again when it comes back into range.
        if (m_startWidth)
            m_view.setExplorerWidth(int(*m_startWidth + event->globalPosition().x() - m_startX));
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_startWidth.reset(); }

private:
    RunbookWorkspaceView &m_view;
    std::optional<int> m_startWidth;
    qreal m_startX = 0;
};

} // namespace

// The app state, workspace, layout, projects, registry and coordinator are dereferenced without a
// check here and the editors in makePage(), so all must be set and must outlive the view. The
// Kubernetes store and the notification center may be null where this class uses them itself.
RunbookWorkspaceView::RunbookWorkspaceView(Services services, RunbooksV2Root::LaunchCallback onLaunch, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_onLaunch(std::move(onLaunch))
{
    setObjectName(QStringLiteral("RunbookWorkspaceView"));
    fillBackground(this, P::background);
    WindowModel &app = *m_services.appState;
    RunbookWorkspaceState &workspace = *m_services.workspace;

    // The two empty fields are the callbacks set just below. They read the navigation and the
    // inventory when called, so the model gets the selection and the targets of that moment.
    RunbookWorkbenchModel::Services modelServices{m_services.workspace, m_services.layout, m_services.projects,
                                                  m_services.registry, m_services.coordinator, {}, {}};
    modelServices.selectedProjectId = [&app] { return app.navigation().selectedRunbookProjectId(); };
    modelServices.resolveTargets = [&app](const QSet<TargetIdent> &selected) {
        return RunbookTargetPickerView::resolveTargets(selected, app.inventory(), app.services().kubernetesStore);
    };
    m_model = new RunbookWorkbenchModel(std::move(modelServices), this);

    auto *row = new QHBoxLayout(this);
    // Kept for foldColumns(), which takes the columns out of this row and puts them back.
    m_row = row;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    RunbookDrawerLayoutState &layout = *m_services.layout;

    m_searchIndex = new RunbookSearchIndex(*m_services.projects, this);
    // The rail's button toggles: it folds the explorer if that is the unfolded column and unfolds
    // it otherwise. The rail stays hidden until foldColumns() goes narrow.
    m_explorerRail = new RunbookColumnRail(
        QStringLiteral("explorerRail"), QStringLiteral("folder"), QStringLiteral("Show Explorer"),
        [&layout] { layout.setExplorerShown(layout.unfolded() != RunbookDrawerLayoutState::Unfolded::explorer); },
        std::nullopt, this);
    m_explorerRail->hide();
    row->addWidget(m_explorerRail);
    // A step opened from the explorer unfolded over the editor folds it again, to show the step;
    // only once a double click's time has passed without a rename, since the second click of a
    // double click renames the step in the explorer.
    m_explorer = new RunbookExplorerView({m_model->explorer(), app.navigation(), *m_services.coordinator,
                                          *m_services.layout, app.services().audit,
                                          m_services.registry->executionsFolder(), m_services.registry},
                                         [this, &workspace, &layout](const QUuid &stepId) {
                                             workspace.openStep(stepId);
                                             // The timer has the view as its context, so it does
                                             // not fire once the view is gone. The rename is
                                             // looked up when the time is up, not when the step is
                                             // opened.
                                             QTimer::singleShot(QApplication::doubleClickInterval(), this,
                                                                [this, &layout] {
                                                                    const auto *explorer = qobject_cast<RunbookExplorerView *>(m_explorer);
                                                                    if (explorer && !explorer->isRenaming())
                                                                        layout.setExplorerShown(false);
                                                                });
                                         },
                                         this);
    m_explorer->setFixedWidth(m_explorerWidth);
    row->addWidget(m_explorer);
    m_resizeHandle = new ExplorerResizeHandle(*this, this);
    row->addWidget(m_resizeHandle);
    row->addWidget(RunViewParts::hairline(Qt::Vertical, this));

    auto *editorColumn = new QVBoxLayout;
    editorColumn->setSpacing(0);
    m_editorArea = new QWidget(this);
    m_editorArea->setObjectName(QStringLiteral("editorArea"));
    m_pages = new QStackedLayout(m_editorArea);
    // An unfolded column follows the editor area's height as the bottom panel opens and closes.
    m_editorArea->installEventFilter(this);
    editorColumn->addWidget(m_editorArea, 1);
    m_actionBar = new RunbookWorkbenchActionBar(*m_model, workspace, *m_services.coordinator, this);
    editorColumn->addWidget(m_actionBar);
    m_bottomSeparator = RunViewParts::hairline(Qt::Horizontal, this);
    editorColumn->addWidget(m_bottomSeparator);
    m_bottom = new RunbookBottomPanel({workspace, app, *m_services.layout, *m_services.registry,
                                       *m_services.coordinator},
                                      std::nullopt, {}, this);
    // A copy of the session panes given to the view, with the retry replaced: retrying from a pane
    // goes through retryStep() here.
    RunbookBottomPanel::SessionPanes panes = m_services.sessionPanes;
    panes.onRetry = [this](const RunbookSSHRetryContext &context) { retryStep(context); };
    m_bottom->setSessionPanes(std::move(panes));
    editorColumn->addWidget(m_bottom);
    row->addLayout(editorColumn, 1);

    RunbookTargetPickerView::Services pickerServices{&app.inventory(), m_services.workspace,
                                                     app.services().kubernetesStore, app.services().fingerprints,
                                                     app.services().hostInventory};
    // Closing goes through the layout state, not by hiding the panel, so that followLayout() can
    // slide it shut or fold it.
    m_targets = new RunbookTargetsPanel(pickerServices, [this] { m_services.layout->setTargetsPanelOpen(false); },
                                        this);
    m_targets->setFixedWidth(targetsWidth);
    m_targetsRail = new RunbookColumnRail(
        QStringLiteral("targetsRail"), QStringLiteral("sidebar.right"), QStringLiteral("Show Targets"),
        [&layout] { layout.setTargetsPanelOpen(!layout.isTargetsPanelOpen()); }, Qt::LeftEdge, this);
    m_targetsRail->hide();
    row->addWidget(m_targetsRail);
    row->addWidget(m_targets);
    // Sent for each step of the movement; slideTargets() turns the value into a width.
    connect(&m_targetsOpen, &MotionValue::changed, this, &RunbookWorkspaceView::slideTargets);
    // A click beside the unfolded column folds it. Both columns are closed, which saves asking
    // which one is open.
    m_scrim = new RunbookColumnScrim(
        [&layout] {
            layout.setExplorerShown(false);
            layout.setTargetsPanelOpen(false);
        },
        this);
    m_scrim->hide();
    // Escape inside an unfolded column folds it; wide, the columns keep their own Escape.
    for (QWidget *column : {m_explorer, static_cast<QWidget *>(m_targets)}) {
        auto *fold = new QShortcut(QKeySequence(Qt::Key_Escape), column);
        // Only with the focus inside the column, so Escape elsewhere in the window is left to
        // others.
        fold->setContext(Qt::WidgetWithChildrenShortcut);
        fold->setEnabled(false);
        connect(fold, &QShortcut::activated, this, [&layout] {
            layout.setExplorerShown(false);
            layout.setTargetsPanelOpen(false);
        });
        // The order matters: followLayout() takes key 0 as the explorer's and key 1 as the
        // targets'.
        m_foldKeys << fold;
    }

    m_palette = new RunbookCommandPalette(
        workspace, [this](const RunbookPaletteCommand &command) { m_model->handlePaletteCommand(command.id); }, this);

    installShortcuts();
    // Without a notification center the request is simply not heard; the page can still be opened
    // through showNewRunbookPage().
    if (NotificationCenter *notifications = app.services().notifications)
        notifications->observe(NotificationNames::runbookNewRunbookRequested, this,
                               [this](const QVariantMap &) { showNewRunbookPage(); });
    connect(&app.navigation(), &Navigation::selectedRunbookProjectIdChanged, this, &RunbookWorkspaceView::followProject);
    connect(&app.navigation(), &Navigation::pendingRunbookSSHRetryChanged, this,
            &RunbookWorkspaceView::applyPendingSSHRetry);
    connect(m_services.projects, &RunbookProjectStore::projectsChanged, this, &RunbookWorkspaceView::followProject);
    // The targets and the bottom panel are handed the pipeline instead of reading it from the
    // model, so they have to be given it again after each change.
    connect(m_model, &RunbookWorkbenchModel::pipelineChanged, this, [this] {
        m_targets->setPipeline(m_model->pipeline());
        m_bottom->setProject(m_model->selectedProject(), m_model->pipeline());
        m_actionBar->refresh();
    });
    connect(m_model, &RunbookWorkbenchModel::inputsRequested, this, &RunbookWorkspaceView::askRunInputs);
    connect(&workspace, &RunbookWorkspaceState::changed, this, &RunbookWorkspaceView::followState);
    connect(m_services.layout, &RunbookDrawerLayoutState::changed, this, &RunbookWorkspaceView::followLayout);
    // No signal has come yet, so the state is applied as it stands; a search or language picker
    // already marked visible opens right away. followProject() loads the pipeline before it shows
    // the first page.
    followProject();
    followLayout();
    followOverlays();
    m_searchIndex->refresh();
}

// The overlays may be children of the host and not of this view, so Qt would not delete them with
// it. If the host went first and took them along, the pointers are null and the deletes do
// nothing.
RunbookWorkspaceView::~RunbookWorkspaceView()
{
    // Held by the host while they show: they go with the workbench.
    delete m_globalSearch.data();
    delete m_languagePicker.data();
}

// Moves the overlays to another widget, open ones included. The old host's event filter is removed
// first, so that its resizes no longer reach them. With a null host they are sized to this view,
// by resizeEvent() in place of eventFilter().
void RunbookWorkspaceView::setOverlayHost(QWidget *host)
{
    if (m_overlayHost)
        m_overlayHost->removeEventFilter(this);
    m_overlayHost = host;
    if (host)
        host->installEventFilter(this);
    for (QWidget *overlay : {m_globalSearch.data(), m_languagePicker.data()})
        if (overlay) {
            // setParent() hides a widget, hence the show() after it.
            overlay->setParent(overlayHost());
            overlay->setGeometry(overlayHost()->rect());
            overlay->show();
        }
    restackOverlays();
}

// The host's own overlays raise themselves as they show: the workbench's go above them, each
// time any of them may have changed.
void RunbookWorkspaceView::restackOverlays()
{
    for (QWidget *overlay : {m_globalSearch.data(), m_languagePicker.data()})
        if (overlay)
            overlay->raise();
}

// The actions go through the model or flip a flag in the shared state, and the widgets follow its
// signals. A shortcut and a button for the same thing therefore cannot disagree about what is
// open.
void RunbookWorkspaceView::installShortcuts()
{
    RunbookWorkspaceState &workspace = *m_services.workspace;
    RunbookDrawerLayoutState &layout = *m_services.layout;
    // Window shortcuts while the workbench shows (its frame holds quick open's Ctrl+P); a
    // focused terminal keeps its plain Ctrl keys.
    const auto key = [this](const QKeySequence &keys, const QString &name, auto action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setObjectName(name);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), QStringLiteral("Palette"),
        [&workspace] { workspace.setPaletteVisible(!workspace.isPaletteVisible()); });
    key(QKeySequence(Qt::CTRL | Qt::Key_R), QStringLiteral("Run"), [this] { m_model->openChangeReview(); });
    key(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), QStringLiteral("DryRun"), [this] { m_model->startDryRun(); });
    key(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), QStringLiteral("GlobalSearch"),
        [&workspace] { workspace.setGlobalSearchVisible(!workspace.isGlobalSearchVisible()); });
    key(QKeySequence(Qt::CTRL | Qt::Key_J), QStringLiteral("Panel"),
        [&layout] { layout.setBottomPanelOpen(!layout.isBottomPanelOpen()); });
    // Alt+Down is the window's (the cluster drawer) and a terminal's: the bottom panel's second
    // key is Ctrl+Alt+J.
    key(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J), QStringLiteral("PanelToggleBottom"),
        [&layout] { layout.setBottomPanelOpen(!layout.isBottomPanelOpen()); });
    key(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B), QStringLiteral("PanelToggleRight"),
        [&layout] { layout.setTargetsPanelOpen(!layout.isTargetsPanelOpen()); });
    key(QKeySequence(Qt::CTRL | Qt::Key_W), QStringLiteral("CloseTab"), [this] { m_model->closeActiveStep(); });
    // A step name being typed is part of what Save saves: it goes in first, not after.
    key(QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("Save"), [this] {
        if (auto *explorer = qobject_cast<RunbookExplorerView *>(m_explorer); explorer && explorer->isRenaming())
            explorer->commitRename();
        m_model->saveNow();
    });
}

// Catches up on what waits for the workbench to be on screen: followWidth() ignores resizes while
// it is hidden, and a retry may have been requested meanwhile.
void RunbookWorkspaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWidth();
    m_model->loadPipelineIfNeeded();
    applyPendingSSHRetry();
}

void RunbookWorkspaceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_overlayHost)
        for (QWidget *overlay : {m_globalSearch.data(), m_languagePicker.data()})
            if (overlay)
                overlay->setGeometry(rect());
    // The width goes first: it can switch between folded and wide through followLayout(), and the
    // test after it needs the new m_folded.
    followWidth();
    if (m_folded)
        placeUnfolded();
}

// The workbench on screen says whether its columns fit beside the editor.
void RunbookWorkspaceView::followWidth()
{
    // A hidden view leaves the shared layout state alone, since its width says nothing about the
    // window yet. The comparison is strict: a width of exactly narrowBelow counts as wide.
    if (isVisible())
        m_services.layout->setNarrow(width() < narrowBelow);
}

// Moves the two columns between the row and free placement over the editor area. It only makes the
// switch; followLayout(), its caller, then decides which column shows.
void RunbookWorkspaceView::foldColumns(bool folded)
{
    m_folded = folded;
    if (folded) {
        // Out of the layout the columns are still children of this view, so the row no longer
        // moves them and placeUnfolded() can set their geometry.
        m_row->removeWidget(m_explorer);
        m_row->removeWidget(m_targets);
    } else {
        // Right after its rail, which puts the explorer left of the resize handle again. The
        // targets were last in the row, so appending them restores their place.
        m_row->insertWidget(m_row->indexOf(m_explorerRail) + 1, m_explorer);
        m_row->addWidget(m_targets);
        // The explorer may have been hidden while folded. The targets' visibility is settled by
        // slideTargets().
        m_explorer->show();
        m_scrim->hide();
        // Back as it was left wide, without sliding in.
        m_targetsOpen.jumpTo(m_services.layout->isTargetsPanelOpen() ? 1.0 : 0.0);
    }
    // Off in both cases; when folded, followLayout() turns on the key of the unfolded column.
    for (QShortcut *fold : m_foldKeys)
        fold->setEnabled(false);
    m_explorerRail->setVisible(folded);
    m_targetsRail->setVisible(folded);
    m_resizeHandle->setVisible(!folded);
}

// Folded, the unfolded column lies over the editor area beside its rail, the rest of that area
// dimmed under it; the action bar and the bottom panel stay clear, so Run is never under it.
void RunbookWorkspaceView::placeUnfolded()
{
    const int rail = RunbookColumnRail::railWidth;
    // QRect's bottom() is the last row inside: an area 600 high at the top has its bottom at 599,
    // so 1 is added to get the height.
    const int editorBottom = m_editorArea->geometry().bottom() + 1;
    m_explorer->setGeometry(rail, 0, m_explorerWidth, editorBottom);
    // With rails of, say, 40, targets of 300 and a view 900 wide, the targets start at 900 - 40 -
    // 300 = 560 and end at the right rail. The scrim covers 40 to 860, and is kept from a negative
    // width in a view narrower than two rails.
    m_targets->setGeometry(width() - rail - targetsWidth, 0, targetsWidth, editorBottom);
    m_scrim->setGeometry(rail, 0, std::max(0, width() - 2 * rail), editorBottom);
}

// Watches the overlay host and the editor area for resizes that need not resize this view. The
// event is not consumed: the base class's answer is returned, so the watched widget still handles
// it.
bool RunbookWorkspaceView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_overlayHost && watched == m_overlayHost && event->type() == QEvent::Resize)
        for (QWidget *overlay : {m_globalSearch.data(), m_languagePicker.data()})
            if (overlay)
                overlay->setGeometry(m_overlayHost->rect());
    if (m_folded && watched == m_editorArea && event->type() == QEvent::Resize)
        placeUnfolded();
    return QWidget::eventFilter(watched, event);
}

// Prepares the workbench for a retry asked for elsewhere: opens the runbook, adds the session to
// the targets and brings up the SSH tab. It runs when the request changes and on every show. Only
// a request whose session is gone is cleared here; otherwise it stays set, and running again adds
// nothing, as the targets are a set.
void RunbookWorkspaceView::applyPendingSSHRetry()
{
    WindowModel &app = *m_services.appState;
    const auto pending = app.navigation().pendingRunbookSSHRetry();
    if (!pending)
        return;
    if (!app.inventory().session(pending->targetSessionId)) {
        app.navigation().setPendingRunbookSSHRetry(std::nullopt);
        return;
    }
    app.navigation().setSelectedRunbookProjectId(pending->projectId);
    auto targets = m_services.workspace->selectedTargets();
    // Added to a copy of the selection, so the targets already chosen stay chosen.
    targets.insert(TargetIdent::session(pending->targetSessionId));
    m_services.workspace->setSelectedTargets(targets);
    m_model->openBottomPanelOn(RunbookWorkspaceState::BottomTab::ssh);
}

// Retries a step by opening a change for it and showing its review; nothing runs from here. When
// no change could be opened, the operator finds the reason in the problem list and the current
// page stays.
void RunbookWorkspaceView::retryStep(const RunbookSSHRetryContext &context)
{
    const auto changeId = RunbookStepRetry::openChange(context, m_services.appState->inventory().sessions(),
                                                       *m_services.projects, *m_services.coordinator);
    if (!changeId) {
        m_services.workspace->appendProblem({QUuid::createUuid(), RunbookWorkspaceState::Problem::Severity::error,
                                             QStringLiteral("The runbook could not be retried: its runbook or "
                                                            "session is gone, or its change could not be written."),
                                             std::nullopt, std::nullopt});
        return;
    }
    // Reset before the overlay is set: setting it signals the page and the action bar to draw the
    // review, and they should not find the state of the previous one.
    m_services.workspace->resetReview();
    m_services.workspace->setWorkbenchOverlay(
        RunbookWorkspaceState::WorkbenchOverlay::changeReview(*changeId, context.projectId));
}

// Asks for the pipeline's input values, starting from the last ones, and then repeats the request
// that needed them with the values filled in. A further request while the sheet is there is
// dropped, so two sheets cannot compete.
void RunbookWorkspaceView::askRunInputs(bool dryRun)
{
    if (m_inputsSheet)
        return;
    auto *sheet = new RunbookRunInputsSheet(
        m_model->pipeline().inputs, m_model->lastInputValues(), dryRun,
        [this, dryRun](const QMap<QString, QString> &values) {
            if (dryRun)
                m_model->startDryRun(values);
            else
                m_model->openChangeReview(values);
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_inputsSheet = sheet;
    // Does not wait for the answer, which arrives through the callback above.
    sheet->open();
}

// Runs for a change of selection and for any change to the project list. The model loads first,
// because the panels are handed its project and pipeline and showPage() asks it whether a project
// is selected.
void RunbookWorkspaceView::followProject()
{
    m_model->loadPipelineIfNeeded();
    m_bottom->setProject(m_model->selectedProject(), m_model->pipeline());
    m_targets->setPipeline(m_model->pipeline());
    showPage();
}

// The workspace has one signal for all its changes, so this runs often. Both calls compare with
// what is already shown and do little when nothing differs.
void RunbookWorkspaceView::followState()
{
    showPage();
    followOverlays();
}

void RunbookWorkspaceView::followOverlays()
{
    RunbookWorkspaceState &workspace = *m_services.workspace;
    // Brings one overlay in line with its flag and does nothing when it already is. It is generic
    // because the two overlay classes are made differently but both have a field() to type into.
    const auto present = [this](QPointer<QWidget> &slot, bool shown, auto make) {
        if (shown == bool(slot))
            return;
        if (!shown) {
            fadeOut(slot, P::overlayFade);
            slot->hide();
            // Deleted later, since the overlay itself may have asked to close: the language
            // picker's callback clears the flag and so ends up here while the picker is still
            // running.
            slot->deleteLater();
            // Emptied at once. The pointer would otherwise stay set until the deletion, and an
            // overlay asked for again before then would count as already shown.
            slot = nullptr;
            return;
        }
        auto *overlay = make();
        slot = overlay;
        overlay->setGeometry(overlayHost()->rect());
        overlay->show();
        overlay->raise();
        fadeIn(overlay, P::overlayFade);
        // Focused once it is shown, so that typing goes straight into it.
        overlay->field()->setFocus();
    };
    present(m_globalSearch, workspace.isGlobalSearchVisible(), [&] {
        return new RunbookGlobalSearchView(*m_searchIndex, workspace, m_services.appState->navigation(),
                                           overlayHost());
    });
    present(m_languagePicker, workspace.isLanguagePickerVisible(), [&] {
        // With no target step, or one the pipeline does not hold, the picker opens without a
        // current runtime.
        const auto target = workspace.languagePickerTargetStepId();
        const RunbookPipelineStep *step = target ? m_model->pipeline().step(*target) : nullptr;
        return new RunbookLanguageQuickPick(
            step ? std::optional(step->runtime) : std::nullopt,
            [&workspace](RunbookRuntime runtime) { workspace.setPickedLanguage(runtime); },
            [&workspace] { workspace.setLanguagePickerVisible(false); }, overlayHost());
    });
    restackOverlays();
    // The host's quick open follows the same change after this and raises itself.
    QMetaObject::invokeMethod(this, &RunbookWorkspaceView::restackOverlays, Qt::QueuedConnection);
}

// Shown from the moment it is asked for, gone once it has slid out.
void RunbookWorkspaceView::slideTargets()
{
    if (m_folded)
        return; // it shows at once over the editor, or not at all
    // With a targets width of 300, 0.5 gives 150 and a swing to -0.03 gives 0, not a negative
    // width.
    const double open = std::max(0.0, m_targetsOpen.number()); // a spring swings past shut
    m_targets->setFixedWidth(int(std::lround(targetsWidth * open)));
    // At the very start of opening the value is still 0, so the layout's flag is what shows the
    // panel. On closing, the flag is already off and the value keeps the panel visible until it
    // reaches 0.
    m_targets->setVisible(open > 0 || m_services.layout->isTargetsPanelOpen());
}

// Applies the layout state to the columns. A switch between narrow and wide is made first, since
// everything after it depends on m_folded. Folded, at most one column shows, over the editor and
// without movement; wide, the targets slide and the explorer stays.
void RunbookWorkspaceView::followLayout()
{
    const RunbookDrawerLayoutState &layout = *m_services.layout;
    m_bottomSeparator->setVisible(layout.isBottomPanelOpen());
    if (layout.isNarrow() != m_folded)
        foldColumns(layout.isNarrow());
    if (m_folded) {
        using Unfolded = RunbookDrawerLayoutState::Unfolded;
        const Unfolded unfolded = layout.unfolded();
        m_explorerRail->setUnfolded(unfolded == Unfolded::explorer);
        m_targetsRail->setUnfolded(unfolded == Unfolded::targets);
        // A slide cut short by folding may have left the panel at part of its width.
        m_targets->setFixedWidth(targetsWidth);
        placeUnfolded();
        m_scrim->setVisible(unfolded != Unfolded::none);
        m_explorer->setVisible(unfolded == Unfolded::explorer);
        m_targets->setVisible(unfolded == Unfolded::targets);
        m_foldKeys[0]->setEnabled(unfolded == Unfolded::explorer);
        m_foldKeys[1]->setEnabled(unfolded == Unfolded::targets);
        if (unfolded != Unfolded::none) {
            // The scrim is raised first and the column after it, so the column ends up on top and
            // takes its own clicks.
            m_scrim->raise();
            (unfolded == Unfolded::explorer ? m_explorer : static_cast<QWidget *>(m_targets))->raise();
        }
        return;
    }
    // The motion is set before the target so that this very change already moves with it.
    m_targetsOpen.setMotion(panelMotion(layout.panelMotion()));
    m_targetsOpen.setTarget(layout.isTargetsPanelOpen() ? 1.0 : 0.0);
    // Called directly as well: if the value is already at its target no changed signal need come,
    // yet the panel's width and visibility still have to be set.
    slideTargets();
}

// Any width may be passed; it is clamped to the allowed range. The width is kept in
// m_explorerWidth, so the explorer has the same one folded and wide.
void RunbookWorkspaceView::setExplorerWidth(int width)
{
    m_explorerWidth = std::clamp(width, minExplorerWidth, maxExplorerWidth);
    m_explorer->setFixedWidth(m_explorerWidth);
    if (m_folded)
        placeUnfolded();
}

void RunbookWorkspaceView::showNewRunbookPage()
{
    m_services.workspace->setWorkbenchOverlay(RunbookWorkspaceState::WorkbenchOverlay::newRunbook());
}

void RunbookWorkspaceView::closeOverlay()
{
    m_services.workspace->setWorkbenchOverlay(std::nullopt);
}

// Chooses the page by priority: a new runbook, a change review, the editor, then the welcome page.
// The key names the page, and an equal key keeps the widget, so signals do not throw away what was
// typed on it. A review's key holds the change's id, so another change gets a new page; the
// editor's key names no project, so one editor page stays as projects are switched.
void RunbookWorkspaceView::showPage()
{
    using Kind = RunbookWorkspaceState::WorkbenchOverlay::Kind;
    const auto overlay = m_services.workspace->workbenchOverlay();
    QString key;
    if (overlay && overlay->kind == Kind::newRunbook) {
        key = QStringLiteral("newRunbook");
    } else if (overlay) {
        if (!m_services.projects->project(overlay->projectId)) {
            // The change's project is gone: the editor area falls back to the next page.
            closeOverlay();
            // Closing the overlay changes the workspace, whose signal runs this method again
            // without the overlay; that call picks the page.
            return;
        }
        key = QStringLiteral("changeReview:") + overlay->changeId.toString();
    } else if (m_model->selectedProject()) {
        key = QStringLiteral("editor");
    } else {
        key = QStringLiteral("welcome");
    }
    if (key == m_pageKey)
        return;
    // Set before anything below can signal: a call that comes back here while the page is being
    // made finds the key equal and returns.
    m_pageKey = key;
    // The review Run opens shows whole: a column unfolded over the editor folds.
    if (m_folded && currentPage() == QStringLiteral("changeReview")) {
        m_services.layout->setExplorerShown(false);
        m_services.layout->setTargetsPanelOpen(false);
    }
    QWidget *old = m_page;
    m_page = makePage(key);
    m_pages->addWidget(m_page);
    m_pages->setCurrentWidget(m_page);
    if (old) {
        // The old page goes after the new one is current, so the area is not left empty in
        // between. It is deleted later because a button on it may have started the switch.
        m_pages->removeWidget(old);
        old->deleteLater();
    }
}

// Makes the page for a key from showPage(), as a child of the editor area. A review key needs the
// workspace's overlay to be still set: it is dereferenced without a check, which holds because
// showPage() built the key from it.
QWidget *RunbookWorkspaceView::makePage(const QString &key)
{
    WindowModel &app = *m_services.appState;
    RunbookWorkspaceState &workspace = *m_services.workspace;
    if (key == u"newRunbook")
        return new RunbookNewProjectTabView({&workspace, &app.navigation(), m_services.projects}, m_editorArea);
    if (key.startsWith(u"changeReview:")) {
        const auto overlay = workspace.workbenchOverlay();
        const auto project = m_services.projects->project(overlay->projectId);
        // The session and cluster lookups are passed as functions, so the review sees the
        // inventory as it is when it asks, not as it was when the page opened.
        RunbookChangeReviewTabView::Services services{&workspace, m_services.coordinator, app.services().fingerprints,
                                                      app.services().hostInventory,
                                                      [&app](const QUuid &id) { return app.inventory().session(id); },
                                                      [&app](const QUuid &id) -> std::optional<KubernetesClusterRecord> {
                                                          // Without a Kubernetes store every cluster lookup
                                                          // finds nothing.
                                                          if (!app.services().kubernetesStore)
                                                              return std::nullopt;
                                                          return app.services().kubernetesStore->cluster(id);
                                                      }};
        return new RunbookChangeReviewTabView(overlay->changeId, project ? project->metadata.name : QString(),
                                              services, m_editorArea);
    }
    if (key == u"editor")
        return new RunbookEditorTabsView(m_model->explorer(), *m_services.editors, m_editorArea);
    // Any key not matched above, in practice "welcome", ends here, so the method always returns a
    // page.
    return new RunbookWelcomePane(workspace, m_editorArea);
}

} // namespace obre
