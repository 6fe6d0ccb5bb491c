#include "runbooks/ui/RunbookWorkspaceView.h"

#include "window/WindowModel.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "runbooks/execution/RunbookSSHRetry.h"
#include "runbooks/explorer/RunbookSearchIndex.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/RunbookChangeReviewTabView.h"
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

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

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
    void mousePressEvent(QMouseEvent *event) override
    {
        m_startWidth = m_view.explorerWidth();
        m_startX = event->globalPosition().x();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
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

RunbookWorkspaceView::RunbookWorkspaceView(Services services, RunbooksV2Root::LaunchCallback onLaunch, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_onLaunch(std::move(onLaunch))
{
    setObjectName(QStringLiteral("RunbookWorkspaceView"));
    P::paintBackground(this, P::background);
    WindowModel &app = *m_services.appState;
    RunbookWorkspaceState &workspace = *m_services.workspace;

    RunbookWorkbenchModel::Services modelServices{m_services.workspace, m_services.layout, m_services.projects,
                                                  m_services.registry, m_services.coordinator, {}, {}};
    modelServices.selectedProjectId = [&app] { return app.navigation().selectedRunbookProjectId(); };
    modelServices.resolveTargets = [&app](const QSet<TargetIdent> &selected) {
        return RunbookTargetPickerView::resolveTargets(selected, app.inventory(), app.services().kubernetesStore);
    };
    m_model = new RunbookWorkbenchModel(std::move(modelServices), this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_searchIndex = new RunbookSearchIndex(*m_services.projects, this);
    m_explorer = new RunbookExplorerView({m_model->explorer(), app.navigation(), *m_services.coordinator,
                                          *m_services.layout, app.services().audit,
                                          m_services.registry->executionsFolder(), m_services.registry},
                                         [&workspace](const QUuid &stepId) { workspace.openStep(stepId); }, this);
    m_explorer->setFixedWidth(m_explorerWidth);
    row->addWidget(m_explorer);
    row->addWidget(new ExplorerResizeHandle(*this, this));
    row->addWidget(RunViewParts::hairline(Qt::Vertical, this));

    auto *editorColumn = new QVBoxLayout;
    editorColumn->setSpacing(0);
    m_editorArea = new QWidget(this);
    m_editorArea->setObjectName(QStringLiteral("editorArea"));
    m_pages = new QStackedLayout(m_editorArea);
    editorColumn->addWidget(m_editorArea, 1);
    m_actionBar = new RunbookWorkbenchActionBar(*m_model, workspace, *m_services.coordinator, this);
    editorColumn->addWidget(m_actionBar);
    m_bottomSeparator = RunViewParts::hairline(Qt::Horizontal, this);
    editorColumn->addWidget(m_bottomSeparator);
    m_bottom = new RunbookBottomPanel({workspace, app, *m_services.layout, *m_services.registry,
                                       *m_services.coordinator},
                                      std::nullopt, {}, this);
    RunbookBottomPanel::SessionPanes panes = m_services.sessionPanes;
    panes.onRetry = [this](const RunbookSSHRetryContext &context) { retryStep(context); };
    m_bottom->setSessionPanes(std::move(panes));
    editorColumn->addWidget(m_bottom);
    row->addLayout(editorColumn, 1);

    RunbookTargetPickerView::Services pickerServices{&app.inventory(), m_services.workspace,
                                                     app.services().kubernetesStore, app.services().fingerprints,
                                                     app.services().hostInventory};
    m_targets = new RunbookTargetsPanel(pickerServices, [this] { m_services.layout->setTargetsPanelOpen(false); },
                                        this);
    m_targets->setFixedWidth(targetsWidth);
    row->addWidget(m_targets);
    connect(&m_targetsOpen, &MotionValue::changed, this, &RunbookWorkspaceView::slideTargets);

    m_palette = new RunbookCommandPalette(
        workspace, [this](const RunbookPaletteCommand &command) { m_model->handlePaletteCommand(command.id); }, this);

    installShortcuts();
    if (NotificationCenter *notifications = app.services().notifications)
        notifications->observe(NotificationNames::runbookNewRunbookRequested, this,
                               [this](const QVariantMap &) { showNewRunbookPage(); });
    connect(&app.navigation(), &Navigation::selectedRunbookProjectIdChanged, this, &RunbookWorkspaceView::followProject);
    connect(&app.navigation(), &Navigation::pendingRunbookSSHRetryChanged, this,
            &RunbookWorkspaceView::applyPendingSSHRetry);
    connect(m_services.projects, &RunbookProjectStore::projectsChanged, this, &RunbookWorkspaceView::followProject);
    connect(m_model, &RunbookWorkbenchModel::pipelineChanged, this, [this] {
        m_targets->setPipeline(m_model->pipeline());
        m_bottom->setProject(m_model->selectedProject(), m_model->pipeline());
        m_actionBar->refresh();
    });
    connect(m_model, &RunbookWorkbenchModel::inputsRequested, this, &RunbookWorkspaceView::askRunInputs);
    connect(&workspace, &RunbookWorkspaceState::changed, this, &RunbookWorkspaceView::followState);
    connect(m_services.layout, &RunbookDrawerLayoutState::changed, this, &RunbookWorkspaceView::followLayout);
    followProject();
    followLayout();
    followOverlays();
    m_searchIndex->refresh();
}

RunbookWorkspaceView::~RunbookWorkspaceView() = default;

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

void RunbookWorkspaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->loadPipelineIfNeeded();
    applyPendingSSHRetry();
}

void RunbookWorkspaceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *overlay : {m_globalSearch.data(), m_languagePicker.data()})
        if (overlay)
            overlay->setGeometry(rect());
}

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
    targets.insert(TargetIdent::session(pending->targetSessionId));
    m_services.workspace->setSelectedTargets(targets);
    m_model->openBottomPanelOn(RunbookWorkspaceState::BottomTab::ssh);
}

void RunbookWorkspaceView::retryStep(const RunbookSSHRetryContext &context)
{
    const auto changeId = RunbookStepRetry::openChange(context, m_services.appState->inventory().sessions(),
                                                       *m_services.projects, *m_services.coordinator,
                                                       *m_services.registry);
    if (!changeId) {
        m_services.workspace->appendProblem({QUuid::createUuid(), RunbookWorkspaceState::Problem::Severity::error,
                                             QStringLiteral("The step could not be retried: its runbook, session or "
                                                            "step is gone."),
                                             std::nullopt, std::nullopt});
        return;
    }
    m_services.workspace->resetReview();
    m_services.workspace->setWorkbenchOverlay(
        RunbookWorkspaceState::WorkbenchOverlay::changeReview(*changeId, context.projectId));
}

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
    sheet->open();
}

void RunbookWorkspaceView::followProject()
{
    m_model->loadPipelineIfNeeded();
    m_bottom->setProject(m_model->selectedProject(), m_model->pipeline());
    m_targets->setPipeline(m_model->pipeline());
    showPage();
}

void RunbookWorkspaceView::followState()
{
    showPage();
    followOverlays();
}

void RunbookWorkspaceView::followOverlays()
{
    RunbookWorkspaceState &workspace = *m_services.workspace;
    const auto present = [this](QPointer<QWidget> &slot, bool shown, auto make) {
        if (shown == bool(slot))
            return;
        if (!shown) {
            slot->hide();
            slot->deleteLater();
            slot = nullptr;
            return;
        }
        auto *overlay = make();
        slot = overlay;
        overlay->setGeometry(rect());
        overlay->show();
        overlay->raise();
        overlay->field()->setFocus();
    };
    present(m_globalSearch, workspace.isGlobalSearchVisible(), [&] {
        return new RunbookGlobalSearchView(*m_searchIndex, workspace, m_services.appState->navigation(), this);
    });
    present(m_languagePicker, workspace.isLanguagePickerVisible(), [&] {
        const auto target = workspace.languagePickerTargetStepId();
        const RunbookPipelineStep *step = target ? m_model->pipeline().step(*target) : nullptr;
        return new RunbookLanguageQuickPick(
            step ? std::optional(step->runtime) : std::nullopt,
            [&workspace](RunbookRuntime runtime) { workspace.setPickedLanguage(runtime); },
            [&workspace] { workspace.setLanguagePickerVisible(false); }, this);
    });
}

// Shown from the moment it is asked for, gone once it has slid out.
void RunbookWorkspaceView::slideTargets()
{
    const double open = m_targetsOpen.number();
    m_targets->setFixedWidth(int(std::lround(targetsWidth * open)));
    m_targets->setVisible(open > 0 || m_services.layout->isTargetsPanelOpen());
}

void RunbookWorkspaceView::followLayout()
{
    m_bottomSeparator->setVisible(m_services.layout->isBottomPanelOpen());
    m_targetsOpen.setTarget(m_services.layout->isTargetsPanelOpen() ? 1.0 : 0.0);
    slideTargets();
}

void RunbookWorkspaceView::setExplorerWidth(int width)
{
    m_explorerWidth = std::clamp(width, minExplorerWidth, maxExplorerWidth);
    m_explorer->setFixedWidth(m_explorerWidth);
}

void RunbookWorkspaceView::showNewRunbookPage()
{
    m_services.workspace->setWorkbenchOverlay(RunbookWorkspaceState::WorkbenchOverlay::newRunbook());
}

void RunbookWorkspaceView::closeOverlay()
{
    m_services.workspace->setWorkbenchOverlay(std::nullopt);
}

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
    m_pageKey = key;
    QWidget *old = m_page;
    m_page = makePage(key);
    m_pages->addWidget(m_page);
    m_pages->setCurrentWidget(m_page);
    if (old) {
        m_pages->removeWidget(old);
        old->deleteLater();
    }
}

QWidget *RunbookWorkspaceView::makePage(const QString &key)
{
    WindowModel &app = *m_services.appState;
    RunbookWorkspaceState &workspace = *m_services.workspace;
    if (key == u"newRunbook")
        return new RunbookNewProjectTabView({&workspace, &app.navigation(), m_services.projects}, m_editorArea);
    if (key.startsWith(u"changeReview:")) {
        const auto overlay = workspace.workbenchOverlay();
        const auto project = m_services.projects->project(overlay->projectId);
        RunbookChangeReviewTabView::Services services{&workspace, m_services.coordinator, app.services().fingerprints,
                                                      app.services().hostInventory,
                                                      [&app](const QUuid &id) { return app.inventory().session(id); },
                                                      [&app](const QUuid &id) -> std::optional<KubernetesClusterRecord> {
                                                          if (!app.services().kubernetesStore)
                                                              return std::nullopt;
                                                          return app.services().kubernetesStore->cluster(id);
                                                      }};
        return new RunbookChangeReviewTabView(overlay->changeId, project ? project->metadata.name : QString(),
                                              services, m_editorArea);
    }
    if (key == u"editor")
        return new RunbookEditorTabsView(m_model->explorer(), *m_services.editors, m_editorArea);
    return new RunbookWelcomePane(workspace, m_editorArea);
}

} // namespace obre
