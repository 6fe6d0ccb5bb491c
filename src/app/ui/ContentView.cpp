#include "app/ui/ContentView.h"

#include "platform/ui/Hairline.h"
#include "platform/ui/Motion.h"

#include "app/AppInfo.h"
#include "app/MenuCommands.h"
#include "app/TitleBarRules.h"
#include "app/ui/MenuBar.h"
#include "app/ui/chrome/ActivityRail.h"
#include "app/ui/chrome/AppTitleBar.h"
#include "app/ui/chrome/SplitOverlayView.h"
#include "app/ui/toolbar/BreadcrumbBar.h"
#include "app/ui/toolbar/SessionBookmarksBar.h"
#include "app/ui/toolbar/SessionToolbar.h"
#include "appstate/AppState.h"
#include "core/Diagnostics.h"
#include "core/SidebarPerfTrace.h"
#include "identity/IdentityState.h"
#include "identity/ui/AccountIdentityChip.h"
#include "issues/IssueFeeds.h"
#include "monitoring/IssuesStore.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sSidebarSelection.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "console/AppLogger.h"
#include "logging/ui/ConsolePanelView.h"
#include "model/ConnectivityRegistry.h"
#include "model/TunnelsStore.h"
#include "modules/SidebarSections.h"
#include "modules/TabKinds.h"
#include "modules/ui/NeighbourPlaceholder.h"
#include "modules/ui/ViewRegistry.h"
#include "monitoring/health/DiagnosticsDetector.h"
#include "newsession/ui/NewSessionSheet.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/terminal/ui/TerminalGlyphCache.h"
#include "platform/ui/Symbols.h"
#include "runbooks/legacy/RunbookScheduler.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/LocalTerminalCommandRunner.h"
#include "terminal/ui/ProdTerminalGateView.h"
#include "terminal/ui/TerminalLauncher.h"
#include "terminal/ui/TerminalTabView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace {

QWidget *hairline(Qt::Orientation orientation, int thickness, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setAutoFillBackground(true);
    line->setStyleSheet(QStringLiteral("background: #34373F;"));
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(thickness);
    else
        line->setFixedWidth(thickness);
    return line;
}

// The half-point rule under the sidebar's header: one device pixel at half strength where half
// a point is less than a pixel.
class HalfPointRule : public QWidget {
public:
    explicit HalfPointRule(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBottomHairline(painter, QRectF(rect()), QColor(0x34, 0x37, 0x3F), devicePixelRatioF());
    }
};

QString shortId(const std::optional<QUuid> &id)
{
    if (!id)
        return QStringLiteral("nil");
    return id->toString(QUuid::WithoutBraces).toUpper().left(8);
}

// The one view a kind shows for its selected tab.
QWidget *kindView(TabKind kind, QWidget *parent)
{
    return ViewRegistry::builtIn().make(TabKindRegistry::builtIn().of(kind).view, nullptr, parent);
}

} // namespace

// One view per open tab of a kind, all kept alive; only the selected one is shown.
class TabLayer : public QWidget {
public:
    TabLayer(TabPlacement placement, QWidget *parent)
        : QWidget(parent)
        , m_placement(placement)
        , m_kinds(TabKindRegistry::builtIn().kindsPlacedIn(placement))
    {
        if (!m_kinds.isEmpty())
            setObjectName(viewName(TabKindRegistry::builtIn().of(m_kinds.first()).view) + QStringLiteral("Layer"));
    }

    TabPlacement placement() const { return m_placement; }

    // Returns whether one of its views is the selected one.
    bool sync(const QList<WorkspaceTab> &tabs, const std::optional<QUuid> &selected)
    {
        QSet<QUuid> open;
        bool shows = false;
        for (const WorkspaceTab &tab : tabs) {
            if (!m_kinds.contains(tab.kind()))
                continue;
            open.insert(tab.id);
            QPointer<QWidget> &view = m_views[tab.id];
            if (!view) {
                view = ViewRegistry::builtIn().makeTabView(tab, this);
                view->setGeometry(rect());
            }
            const bool isSelected = selected == tab.id;
            view->setVisible(isSelected);
            shows = shows || isSelected;
        }
        for (auto it = m_views.begin(); it != m_views.end();) {
            if (open.contains(it.key())) {
                ++it;
                continue;
            }
            delete it->data();
            it = m_views.erase(it);
        }
        return shows;
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        for (const QPointer<QWidget> &view : std::as_const(m_views))
            if (view)
                view->setGeometry(rect());
    }

private:
    TabPlacement m_placement;
    QList<TabKind> m_kinds;
    QHash<QUuid, QPointer<QWidget>> m_views;
};

namespace {

// The workspace stack: every layer fills it.
class WorkspaceStack : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onResized;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        for (QObject *child : children())
            if (auto *widget = qobject_cast<QWidget *>(child))
                widget->setGeometry(rect());
        if (onResized)
            onResized();
    }
};

// The right column: a hairline and the container; its width is set by setDashboardWidth.
QWidget *dashboardPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(hairline(Qt::Vertical, 1, panel));
    QWidget *container = ViewRegistry::builtIn().make(ViewKey::rightDashboardContainer, nullptr, panel);
    layout->addWidget(container);
    // The column's own background only: a rule without a selector would paint every label in
    // it too, dark boxes on the coloured pills.
    panel->setObjectName(QStringLiteral("RightColumnPanel"));
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("QWidget#RightColumnPanel { background: #191A1B; }"));
    return panel;
}

void setDashboardWidth(QWidget *panel, int width)
{
    if (panel->maximumWidth() == width + 1)
        return;
    panel->layout()->itemAt(1)->widget()->setFixedWidth(width);
    panel->setFixedWidth(width + 1);
}

} // namespace

ContentView::ContentView(std::unique_ptr<AppState> appState, OBREIdentityState *identity, Options options,
                         QWidget *parent)
    : QWidget(parent)
    , m_appState(std::move(appState))
    , m_identity(identity)
    , m_options(std::move(options))
    , m_terminalServices{m_appState->services().terminalPreferences, m_appState->services().credentials,
                         std::make_shared<TerminalGlyphCache>(), m_appState->services().terminalLaunch}
{
    setObjectName(QStringLiteral("ContentView"));
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x191A1B));
    dark.setColor(QPalette::WindowText, QColor(0xE8E8E8));
    setPalette(dark);
    if (!m_options.paneFactory)
        m_options.paneFactory = [this](const Session &session, QWidget *parent) {
            return makeTerminalPane(session, parent);
        };
    m_menuObserver = new MenuBarCommandsObserver(*m_appState, this);
    const AppStateServices &services = m_appState->services();
    if (services.issues && services.diagnostics)
        feedWindowIssues(*services.issues, *m_appState, std::make_shared<DiagnosticsDetector>(*services.diagnostics));
    buildChrome();
    // Signing out stops the user's terminals before the account screen shows.
    if (m_identity)
        connect(m_identity, &OBREIdentityState::sessionEnding, this, [this] { m_terminalStack->endAll(); });
    m_terminalStack->setPaneUpdater([this](QWidget *pane, bool active, bool visible) {
        if (auto *tab = pane->findChild<TerminalTabView *>())
            tab->update(terminalTabInputs(tab->session().id, active, visible));
    });
    connectModel();
    // The sidebar and dashboard toggles are also View menu items, which reach them from a terminal.
    NotificationCenter &center = *m_appState->services().notifications;
    center.observe(toggleSidebarRequested, this, [this](const QVariantMap &) { toggleSidebarShortcut(); });
    center.observe(toggleDashboardRequested, this, [this](const QVariantMap &) { toggleDashboardShortcut(); });
    // Ctrl+Shift+F is the Edit menu's, so a focused terminal never takes it.
    center.observe(globalSearchRequested, this, [this](const QVariantMap &) { openGlobalSearchShortcut(); });
    // With no tab left, the empty workspace offers this computer's shell again.
    if (auto *welcome = m_terminalStack->findChild<WelcomeView *>())
        connect(welcome, &WelcomeView::openMyComputerRequested, this, [this] { m_appState->ensureLocalSession(); });
    // Commands the settings start (the Powerlevel10k installer) run in a local tab of their own.
    setLocalTerminalCommandRunner(
        [state = QPointer<AppState>(m_appState.get())](const QString &title, const QString &command) {
            if (!state)
                return false;
            const Session session = placeholderSession(QUuid::createUuid(), title);
            state->terminals().queueCommand(session.id, command);
            state->openSession(session);
            return true;
        });
    refresh();
}

ContentView::~ContentView()
{
    if (m_appeared && m_appState->services().runbookScheduler)
        m_appState->services().runbookScheduler->setSessions({});
    delete m_globalSearch;
    // Panes end their programs before the model they report to goes.
    delete m_terminalStack;
    m_terminalStack = nullptr;
    // The web page's view lets go of its tab's state in the model's mirror.
    delete m_webView.data();
    // The rest of the views and observers hold the model by reference: they go while it lasts,
    // not after it in QWidget's own clean-up.
    while (!children().isEmpty())
        delete children().constFirst();
}

TerminalTabView::Inputs ContentView::terminalTabInputs(const QUuid &sessionId, bool active, bool visible) const
{
    TerminalTabView::Inputs inputs;
    inputs.isActive = active;
    inputs.isFocusTarget = terminalFocusTarget(m_terminalStack->inputs()) == sessionId;
    inputs.isVisible = visible;
    inputs.fontSize = storedTerminalFontSize();
    QPointer<AppState> state = m_appState.get();
    inputs.onPwdChange = [state, sessionId](const QString &path) {
        if (state)
            state->terminals().recordDirectory(sessionId, path);
    };
    return inputs;
}

QWidget *ContentView::makeTerminalPane(const Session &session, QWidget *parent)
{
    // The gate stands in front of the tab and makes the terminal once it lets the session
    // open (at once, except a PROD session that needs the operator's authentication).
    QPointer<AppState> state = m_appState.get();
    const QUuid id = session.id;
    auto *gate = new ProdTerminalGateView(
        session,
        [this, state, session, id]() -> QWidget * {
            const TerminalStackInputs &in = m_terminalStack->inputs();
            const bool visible = terminalLayout(in, id, m_terminalStack->width(), m_terminalStack->height()).isVisible;
            TerminalTabView::Inputs inputs = terminalTabInputs(id, visible && isTerminalActive(in, id), visible);
            if (state)
                inputs.program = state->terminals().program(id);
            return new TerminalTabView(
                session, m_terminalServices, inputs,
                [state, id](TerminalTabView::Sender sender) {
                    if (state)
                        state->terminals().registerSender(id, std::move(sender));
                },
                [state](const TerminalContextStack &stack) {
                    if (state)
                        state->terminals().setContextStack(stack);
                });
        },
        ProdGateServices{state ? state->services().securityPolicy : nullptr}, parent);
    gate->installEventFilter(this);
    return gate;
}

bool ContentView::showSessionBookmarksBar() const
{
    return UserDefaults::standard().boolOr(QString::fromLatin1(MenuBarCommandsObserver::bookmarksBarKey), true);
}

void ContentView::buildChrome()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_titleBar = new AppTitleBar(*m_appState, this);
    m_titleBar->setDashboardToggle(
        [this] { return m_appState->navigation().isDashboardVisible() && !m_dashboardFolded; },
        [this] { toggleDashboardShortcut(); });
    root->addWidget(m_titleBar);
    root->addWidget(hairline(Qt::Horizontal, 1, this));

    auto *mainRow = new QHBoxLayout;
    mainRow->setSpacing(0);
    root->addLayout(mainRow, 1);

    // Left column: the rail and the section's sidebar.
    m_leftColumn = new QWidget(this);
    m_leftColumn->setObjectName(QStringLiteral("LeftColumn"));
    auto *left = new QHBoxLayout(m_leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    m_rail = new ActivityRail(*m_appState, [this] { openGlobalSearchShortcut(); }, m_leftColumn);
    left->addWidget(m_rail);
    m_sidebarColumn = new QWidget(m_leftColumn);
    m_sidebarColumn->setFixedWidth(260);
    auto *sidebar = new QVBoxLayout(m_sidebarColumn);
    sidebar->setContentsMargins(0, 0, 0, 0);
    sidebar->setSpacing(0);
    m_sidebarTitle = new QLabel(m_sidebarColumn);
    m_sidebarTitle->setFixedHeight(32);
    m_sidebarTitle->setContentsMargins(10, 0, 10, 0);
    m_sidebarTitle->setStyleSheet(
        QStringLiteral("color: #BFBFBF; font-size: 13px; font-weight: 600; letter-spacing: 0.6px;"));
    sidebar->addWidget(m_sidebarTitle);
    auto *headerRule = new HalfPointRule(m_sidebarColumn);
    headerRule->setObjectName(QStringLiteral("SidebarHeaderRule"));
    sidebar->addWidget(headerRule);
    m_sidebarPanelLayout = new QVBoxLayout;
    sidebar->addLayout(m_sidebarPanelLayout, 1);
    left->addWidget(m_sidebarColumn);
    // The edge line lies over the column's last point rather than beside it: the column keeps
    // its 56 or 316 points.
    m_leftEdge = hairline(Qt::Vertical, 1, m_leftColumn);
    m_leftColumn->installEventFilter(this);
    mainRow->addWidget(m_leftColumn);

    // Workspace column.
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    mainRow->addLayout(column, 1);
    m_toolbarGroup = new QWidget(this);
    auto *toolbar = new QVBoxLayout(m_toolbarGroup);
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(0);
    toolbar->addWidget(new SessionToolbar(*m_appState, m_toolbarGroup));
    m_bookmarksBar = new SessionBookmarksBar(*m_appState, m_toolbarGroup);
    toolbar->addWidget(m_bookmarksBar);
    toolbar->addWidget(new BreadcrumbBar(*m_appState, m_toolbarGroup));
    column->addWidget(m_toolbarGroup);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    column->addLayout(row, 1);
    m_dashboardRow = row;
    auto *stack = new WorkspaceStack(this);
    stack->onResized = [this] { followDashboardReveal(); };
    m_workspaceStack = stack;
    m_workspaceStack->setObjectName(QStringLiteral("WorkspaceStack"));
    row->addWidget(m_workspaceStack, 1);
    m_dashboardBeside = dashboardPanel(this);
    setDashboardWidth(m_dashboardBeside, 240);
    m_dashboardReveal.jumpTo(1.0);
    connect(&m_dashboardReveal, &MotionValue::changed, this, &ContentView::followDashboardReveal);
    row->addWidget(m_dashboardBeside);

    m_terminalStack = new TerminalStackView(m_options.paneFactory, m_workspaceStack);
    m_terminalStack->setSplitOverlay(new SplitOverlayView(*m_appState, m_terminalStack));
    for (TabPlacement placement : keptAlivePlacements)
        m_tabLayers.append(new TabLayer(placement, m_workspaceStack));

    m_consolePanel = new ConsolePanelView(*m_appState->services().logger, this);
    column->addWidget(m_consolePanel);

    // Sidebar footer: the account chip and the settings button.
    m_sidebarFooter = new QWidget(this);
    auto *footer = new QVBoxLayout(m_sidebarFooter);
    footer->setContentsMargins(10, 0, 0, 10);
    footer->setSpacing(8);
    if (m_identity)
        footer->addWidget(new AccountIdentityChip(*m_identity, m_options.openSettings, m_sidebarFooter), 0,
                          Qt::AlignHCenter);
    auto *gear = new QToolButton(m_sidebarFooter);
    gear->setObjectName(QStringLiteral("SettingsGearButton"));
    gear->setIcon(Symbols::icon(QStringLiteral("gearshape"), QColor(0xA0A0A0)));
    gear->setIconSize(QSize(23, 23));
    gear->setFixedSize(30, 30);
    gear->setToolTip(QStringLiteral("Settings (Ctrl+Shift+,)"));
    gear->setAutoRaise(true);
    connect(gear, &QToolButton::clicked, this, [this] {
        if (m_options.openSettings)
            m_options.openSettings();
    });
    footer->addWidget(gear, 0, Qt::AlignHCenter);

    // Window shortcuts: Ctrl+Shift and Alt only, so plain Ctrl keys reach a focused terminal.
    const auto shortcut = [this](const QKeySequence &keys, auto slot) {
        auto *s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), &ContentView::refreshSelectedTabShortcut);
    // A focused terminal keeps Alt+arrows (it claims them before any shortcut); everywhere
    // else they toggle the sidebar and the dashboard, as the View menu's Ctrl+Shift+H and D do.
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), &ContentView::toggleSidebarShortcut);
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Right), &ContentView::toggleDashboardShortcut);
    for (int n = 0; n < 9; ++n) {
        auto *s = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + n)), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, n] { selectTabAt(n); });
    }
}

void ContentView::connectModel()
{
    AppState &s = *m_appState;
    WorkspaceTabs &tabs = s.tabs();
    Navigation &navigation = s.navigation();
    for (auto signal : {&WorkspaceTabs::activeTabsChanged, &WorkspaceTabs::splitStateChanged})
        connect(&tabs, signal, this, &ContentView::refresh);
    // Before the refresh below: that refresh moves the column.
    connect(&navigation, &Navigation::isDashboardVisibleChanged, this, [this] {
        m_dashboardToggled = true;
        m_dashboardOpened = m_appState->navigation().isDashboardVisible();
        // A panel toggle springs 0.25 s (damping 0.825); the inspector revealed by a choice
        // to inspect springs 0.28 s (damping 0.85); a window narrowed past the panel's room
        // closes it in 0.18 s.
        switch (m_appState->navigation().dashboardMotion()) {
        case DashboardMotion::inspectorReveal:
            m_dashboardReveal.setMotion(Motion::spring(0.28, 0.85));
            break;
        case DashboardMotion::windowNarrowed:
            m_dashboardReveal.setMotion(Motion::easeInOut(0.18));
            break;
        case DashboardMotion::toggle:
            m_dashboardReveal.setMotion(Motion::spring(0.25, 0.825));
            break;
        }
    });
    for (auto signal : {&Navigation::isSidebarVisibleChanged, &Navigation::isDashboardVisibleChanged,
                        &Navigation::isAddingSessionChanged, &Navigation::editingSessionChanged,
                        &Navigation::isImportingSSHChanged, &Navigation::isImportingSSHFromImageChanged})
        connect(&navigation, signal, this, &ContentView::refresh);
    connect(&s.terminals(), &TerminalTabs::reconnectTokensChanged, this, &ContentView::refresh);
    connect(&navigation, &Navigation::sidebarSectionChanged, this, [this] {
        closeSplitOnSectionChange(m_appState->navigation().sidebarSection());
        refresh();
    });
    // A new tunnel asked for from another section (a bookmark chip's menu): the tunnels
    // section comes, and its panel answers the request.
    connect(&navigation, &Navigation::isAddingTunnelChanged, this, [this] {
        Navigation &navigation = m_appState->navigation();
        if (navigation.isAddingTunnel() && navigation.sidebarSection() != SidebarSection::tunnels)
            navigation.setSidebarSection(SidebarSection::tunnels);
    });
    connect(&tabs, &WorkspaceTabs::selectedTabIdChanged, this, [this] {
        syncClusterSelection(m_appState->tabs().selectedTabId());
        refresh();
    });
    connect(&tabs, &WorkspaceTabs::activeTabsChanged, this, &ContentView::pruneClusterSelection);
    connect(&tabs, &WorkspaceTabs::keyboardRequested, this, &ContentView::focusSelectedTerminal);
    connect(&navigation, &Navigation::requested, this, &ContentView::handleNavigationRequests);
    // Another tunnel to edit is another wizard: the section's view is made again.
    connect(&navigation, &Navigation::tunnelWizardChanged, this, [this] {
        if (m_sectionContentKind == SectionContent::tunnelWizard)
            m_sectionContentKind.reset();
        refresh();
    });
    // Another selected item is another details pane.
    const auto remakeDetails = [this] {
        if (m_sectionContentKind == SectionContent::tunnelDetails)
            m_sectionContentKind.reset();
        refresh();
    };
    connect(&navigation, &Navigation::selectedConnectivityChanged, this, [this, remakeDetails] {
        handleConnectivitySelection();
        remakeDetails();
    });
    KubernetesStore &k8s = *m_appState->services().kubernetesStore;
    // In a narrow row the inspector's column comes over the workspace with an inspected object.
    if (K8sInspectorStore *inspector = m_appState->services().kubernetesInspector)
        connect(inspector, &K8sInspectorStore::inspectedChanged, this, &ContentView::followDashboardReveal);
    connect(&k8s, &KubernetesStore::pendingYAMLTabRequestChanged, this, &ContentView::handlePendingYAMLTabRequest);
    connect(&k8s, &KubernetesStore::showImportSheetChanged, this, &ContentView::refresh);
    connect(m_appState->services().tunnelsStore, &TunnelsStore::tunnelsChanged, this, &ContentView::refresh);
    connect(&k8s, &KubernetesStore::portForwardsChanged, this, &ContentView::refresh);
    connect(m_appState->services().logger, &AppLogger::isVisibleChanged, this, &ContentView::refresh);
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString &key) {
        // Terminals follow the font size the toolbar's zoom sets.
        if (key == QLatin1String(MenuBarCommandsObserver::bookmarksBarKey) || key == terminalFontSizeKey)
            refresh();
    });
}

bool ContentView::hasSelectedTunnelRecord() const
{
    const std::optional<ConnectivitySelection> &selection = m_appState->navigation().selectedConnectivity();
    if (!selection)
        return false;
    if (selection->kind == ConnectivitySelection::Kind::kubernetes) {
        const QList<kube::KubernetesPortForward> &forwards = m_appState->services().kubernetesStore->portForwards();
        return std::any_of(forwards.cbegin(), forwards.cend(),
                           [&](const kube::KubernetesPortForward &f) { return f.id == selection->id; });
    }
    if (selection->kind != ConnectivitySelection::Kind::ssh)
        return false;
    const QList<TunnelConfig> &tunnels = m_appState->services().tunnelsStore->tunnels();
    return std::any_of(tunnels.cbegin(), tunnels.cend(), [&](const TunnelConfig &t) { return t.id == selection->id; });
}

void ContentView::refresh()
{
    const WorkspaceInputs in =
        WorkspaceInputs::from(*m_appState, showSessionBookmarksBar(), m_selectedK8sClusterId.has_value(),
                              m_appState->navigation().isShowingTunnelWizard(), hasSelectedTunnelRecord());
    m_layers = workspaceLayers(in);
    m_titleBar->refresh();
    m_rail->refresh();
    refreshLeftColumn();
    refreshWorkspace();
    refreshOverlays();
}

void ContentView::refreshLeftColumn()
{
    const SidebarSection section = m_appState->navigation().sidebarSection();
    const bool visible = m_appState->navigation().isSidebarVisible();
    m_leftColumn->setVisible(visible);
    const SidebarSectionDescriptor &descriptor = SidebarSectionRegistry::builtIn().of(section);
    // A section without sidebar views shows the activity rail alone; so does one whose sidebar
    // is not built yet while its workspace shows something (which says so).
    const bool sidebarBuilt = std::any_of(descriptor.sidebarViews.cbegin(), descriptor.sidebarViews.cend(),
                                          [](ViewKey view) { return ViewRegistry::builtIn().hasContent(view); });
    const bool workspaceShows = m_layers.sectionContent != SectionContent::none || m_layers.terminalLayer;
    const bool railOnly = descriptor.sidebarViews.isEmpty() || (!sidebarBuilt && workspaceShows);
    m_leftColumn->setFixedWidth(railOnly ? 56 : 316);
    placeLeftEdge();
    m_sidebarColumn->setVisible(!railOnly);
    m_sidebarTitle->setText(descriptor.title.toUpper());
    setSidebarPanel(section);
}

void ContentView::setSidebarPanel(SidebarSection section)
{
    if (m_sidebarPanelSection == section)
        return;
    m_sidebarPanelSection = section;
    // Not at once: the change of section may come from a click in the panel itself (a
    // connectivity row), whose handler goes on in the panel once the change has returned.
    if (m_sidebarPanel) {
        m_sidebarPanelLayout->removeWidget(m_sidebarPanel);
        m_sidebarPanel->hide();
        m_sidebarPanel->deleteLater();
    }
    auto *panel = new QWidget(m_sidebarColumn);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The first view fills the panel; the ones below it keep their own height.
    const QList<ViewKey> &views = SidebarSectionRegistry::builtIn().of(section).sidebarViews;
    for (qsizetype i = 0; i < views.size(); ++i)
        layout->addWidget(ViewRegistry::builtIn().make(views[i], nullptr, panel), i == 0 ? 1 : 0);
    m_sidebarPanel = panel;
    m_sidebarPanelLayout->addWidget(panel);
}

void ContentView::refreshWorkspace()
{
    const AppState &s = *m_appState;
    m_toolbarGroup->setVisible(m_layers.toolbarGroup);
    m_bookmarksBar->setVisible(m_layers.bookmarksBar);
    m_consolePanel->setVisible(m_layers.consolePanel && m_appState->services().logger->isVisible());

    // Terminal layer: hidden, never rebuilt, when the layer is absent.
    TerminalStackInputs terminal;
    for (const WorkspaceTab &tab : s.tabs().activeTabs())
        if (TabKindRegistry::builtIn().of(tab.kind()).placement == TabPlacement::terminalStack)
            terminal.terminalTabs.append(tab);
    terminal.hasAnyTabs = !s.tabs().activeTabs().isEmpty();
    terminal.selectedTabId = s.tabs().selectedTabId();
    terminal.splitState = s.tabs().splitState();
    terminal.sidebarSection = s.navigation().sidebarSection();
    terminal.reconnectTokens = s.terminals().reconnectTokens();
    terminal.isSidebarVisible = s.navigation().isSidebarVisible();
    m_terminalStack->setInputs(terminal);
    m_terminalStack->setVisible(m_layers.terminalLayer);

    const QList<WorkspaceTab> &tabs = s.tabs().activeTabs();
    // While the selected tab is a side of the split, the split's panes show it: the layers
    // keep their views and show none. A layer that is not shown keeps its views too, so a
    // tab's unsaved work survives a visit to another section.
    const std::optional<QUuid> selected = s.tabs().isSelectedTabInSplit() ? std::nullopt : s.tabs().selectedTabId();
    for (TabLayer *layer : std::as_const(m_tabLayers))
        layer->setVisible(
            layer->sync(tabs, m_layers.showsTabs(layer->placement()) ? selected : std::optional<QUuid>()));

    // The web view belongs to the selected web tab: another tab, or the same tab with another
    // address or tunnel, gets a new view (the page stays with the tab's state).
    const std::optional<QUuid> webTab = m_layers.webLayer ? selected : std::nullopt;
    std::optional<WebTabData> webTabData;
    if (const WorkspaceTab *tab = webTab ? s.tabs().tab(*webTab) : nullptr; tab && tab->web()) {
        webTabData = WebTabData();
        webTabData->url = tab->web()->url;
        webTabData->linkedTunnelId = tab->web()->linkedTunnelId;
        webTabData->tunnelWasDeleted = tab->web()->tunnelWasDeleted;
    }
    if (webTab != m_webViewTabId || webTabData != m_webViewTabData) {
        delete m_webView.data();
        m_webViewTabId = webTab;
        m_webViewTabData = webTabData;
        if (webTab) {
            m_webView = kindView(TabKind::web, m_workspaceStack);
            m_webView->setGeometry(m_workspaceStack->rect());
            m_webView->show();
        }
    }
    setSectionContent(m_layers.sectionContent);

    // The right column stays hidden while it has nothing to show.
    const DashboardPlacement dashboard = ViewRegistry::builtIn().hasContent(ViewKey::rightDashboardContainer)
        ? m_layers.dashboard
        : DashboardPlacement::none;
    const bool shown = dashboard != DashboardPlacement::none;
    if (shown)
        m_dashboardPlacement = dashboard;
    if (m_dashboardToggled && isVisible())
        m_dashboardReveal.setTarget(shown ? 1.0 : 0.0);
    else
        m_dashboardReveal.jumpTo(shown ? 1.0 : 0.0);
    m_dashboardToggled = false;
    followDashboardReveal();
}

// The column's content keeps its width; the column widens over it from the window's edge.
// Beside the stack it takes its share of the row; over it, it lies along the stack's trailing
// edge and the stack keeps the whole row.
void ContentView::followDashboardReveal()
{
    const double open = std::clamp(m_dashboardReveal.number(), 0.0, 1.0);
    const int rowWidth = m_workspaceStack->width() + (m_dashboardOverlays ? 0 : m_dashboardBeside->width());
    const bool asked = dashboardAsked();
    const DashboardFrame frame = dashboardFrame(m_dashboardPlacement, rowWidth, asked);
    // This runs from the stack's resize, while the row's layout may be placing its widgets:
    // the column leaves or rejoins the row once that pass has returned.
    if (frame.overlays != m_dashboardOverlays && !m_dashboardMoveQueued) {
        m_dashboardMoveQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_dashboardMoveQueued = false;
            const int row = m_workspaceStack->width() + (m_dashboardOverlays ? 0 : m_dashboardBeside->width());
            const bool overlays = dashboardFrame(m_dashboardPlacement, row, dashboardAsked()).overlays;
            if (overlays != m_dashboardOverlays) {
                m_dashboardOverlays = overlays;
                if (overlays)
                    m_dashboardRow->removeWidget(m_dashboardBeside);
                else
                    m_dashboardRow->addWidget(m_dashboardBeside);
            }
            followDashboardReveal();
        }, Qt::QueuedConnection);
    }
    const int shownWidth = qRound((frame.width + 1) * open);
    m_dashboardBeside->layout()->itemAt(1)->widget()->setFixedWidth(frame.width);
    m_dashboardBeside->setFixedWidth(shownWidth);
    if (m_dashboardOverlays) {
        // It stops at a cluster's drawer, which keeps the workspace's whole width for its toolbar.
        const QRect stack = m_workspaceStack->geometry();
        int drawerBand = 0;
        if (auto *cluster = qobject_cast<KubernetesClusterWorkspaceView *>(m_sectionContent.data());
            cluster && cluster->isVisible())
            drawerBand = std::clamp(cluster->drawerBand(), 0, stack.height());
        m_dashboardBeside->setGeometry(stack.right() + 1 - shownWidth, stack.top(), shownWidth,
                                       stack.height() - drawerBand);
        m_dashboardBeside->raise();
        for (QWidget *overlay : modals())
            if (overlay && overlay->isVisible())
                overlay->raise();
        if (m_globalSearch && m_globalSearch->isVisible())
            m_globalSearch->raise();
    }
    m_dashboardBeside->setVisible(open > 0 && frame.width > 0);
    for (ProdTerminalGateView *gate : m_terminalStack->findChildren<ProdTerminalGateView *>())
        followDashboardCover(gate);
    const bool folded = m_dashboardPlacement != DashboardPlacement::none && frame.width == 0;
    if (folded != m_dashboardFolded) {
        m_dashboardFolded = folded;
        if (m_titleBar)
            m_titleBar->refresh();
    }
}

// A terminal tab's gate centres its "Authenticating…" or refusal in the part of the tab that
// the column lying over the stack leaves uncovered.
void ContentView::followDashboardCover(QWidget *pane) const
{
    auto *gate = qobject_cast<ProdTerminalGateView *>(pane);
    if (!gate)
        return;
    int covered = 0;
    if (m_dashboardOverlays && m_dashboardBeside->isVisible() && gate->isVisible()) {
        const int gateRight = gate->mapTo(this, QPoint(gate->width(), 0)).x();
        covered = std::clamp(gateRight - m_dashboardBeside->x(), 0, gate->width());
    }
    gate->setTrailingCover(covered);
}

void ContentView::placeLeftEdge()
{
    m_leftEdge->setGeometry(m_leftColumn->width() - 1, 0, 1, m_leftColumn->height());
    m_leftEdge->raise();
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_leftColumn) {
        if (event->type() == QEvent::Resize)
            placeLeftEdge();
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
        followDashboardCover(qobject_cast<QWidget *>(watched));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// In a row too narrow to stand beside the workspace the panel shows only what the user asked
// for: the panel opened by hand, or a cluster's inspector showing an object.
bool ContentView::dashboardAsked() const
{
    if (m_dashboardOpened)
        return true;
    const K8sInspectorStore *inspector = m_appState->services().kubernetesInspector;
    return m_dashboardPlacement == DashboardPlacement::besideWide && inspector && inspector->inspected();
}

const WorkspaceTab *ContentView::sectionContentTab(SectionContent content) const
{
    // Content that is a tab kind's view (a cluster's workspace, a remote desktop) shows that
    // kind's tab: the selected cluster's, else the selected tab.
    const std::optional<ViewKey> view = sectionContentView(content);
    const std::optional<QUuid> selected = m_appState->tabs().selectedTabId();
    for (const WorkspaceTab &tab : m_appState->tabs().activeTabs()) {
        if (TabKindRegistry::builtIn().of(tab.kind()).view != view)
            continue;
        const bool shown = content == SectionContent::clusterWorkspace
            ? tab.clusterId() == m_selectedK8sClusterId
            : tab.id == selected;
        if (shown)
            return &tab;
    }
    return nullptr;
}

void ContentView::setSectionContent(SectionContent content)
{
    const WorkspaceTab *tab = sectionContentTab(content);
    const std::optional<QUuid> tabId = tab ? std::optional(tab->id) : std::nullopt;
    if (m_sectionContentKind == content && m_sectionContentTabId == tabId)
        return;
    // The wizard closes inside the default animation: it fades out over what comes instead.
    const Motion wizardClosing = Motion::easeInOut(0.35);
    if (m_showsTunnelWizard && content != SectionContent::tunnelWizard) {
        delete m_closingWizard.data();
        m_closingWizard = fadeOut(m_sectionContent, wizardClosing);
    }
    m_showsTunnelWizard = content == SectionContent::tunnelWizard;
    m_sectionContentKind = content;
    m_sectionContentTabId = tabId;
    if (QWidget *leaving = m_sectionContent.data()) {
        // The change may come from inside that view (an action of its own menu, whose menu is
        // its child on the stack): it goes once the event that brought the change is done.
        leaving->hide();
        leaving->setParent(nullptr);
        leaving->deleteLater();
    }
    const std::optional<ViewKey> key = sectionContentView(content);
    QWidget *view = key ? ViewRegistry::builtIn().make(*key, tab, m_workspaceStack) : nullptr;
    m_sectionContent = view;
    if (view) {
        view->setAutoFillBackground(true);
        view->setGeometry(m_workspaceStack->rect());
        view->show();
        view->raise();
        if (auto *cluster = qobject_cast<KubernetesClusterWorkspaceView *>(view))
            connect(cluster, &KubernetesClusterWorkspaceView::drawerBandChanged, this,
                    &ContentView::followDashboardReveal);
    }
    // Opened again while it fades out: it turns back from where the picture was.
    if (m_closingWizard && content == SectionContent::tunnelWizard) {
        const double shown = takeOverFadeOut(m_closingWizard);
        if (view)
            fadeIn(view, Motion::spring(0.5), shown);
    } else if (m_closingWizard) {
        m_closingWizard->raise();
    }
}

void ContentView::refreshOverlays()
{
    AppState &s = *m_appState;
    m_sidebarFooter->setVisible(s.navigation().isSidebarVisible());

    // Forms and wizards: each exists only while its flag holds, so every opening starts afresh.
    // A modal goes on the next turn of the event loop: its own dismissal clears its flag, and
    // that dismissal is still running when the change arrives here.
    bool opened = false;
    const auto modal = [this, &opened](QPointer<QWidget> &slot, bool shown, std::optional<ViewKey> view,
                                       std::function<void()> dismiss,
                                       std::function<QWidget *(std::function<void()>)> makeContent = {}) {
        if (shown == bool(slot))
            return;
        if (!shown) {
            slot->hide();
            slot->deleteLater();
            slot = nullptr;
            focusSelectedTerminal();
            return;
        }
        // Made inside the content, so that a view acting on the window's model finds it.
        QWidget *content = makeContent ? makeContent(dismiss) : ViewRegistry::builtIn().make(*view, nullptr, this);
        if (!content) {
            dismiss();
            return;
        }
        if (auto *placeholder = qobject_cast<NeighbourPlaceholder *>(content))
            placeholder->setCloseAction(dismiss);
        slot = new ModalOverlay(content, std::move(dismiss), this);
        slot->show();
        opened = true;
    };
    modal(
        m_createModal, s.navigation().isAddingSession(), std::nullopt,
        [this] { m_appState->navigation().setAddingSession(false); },
        [this](std::function<void()> close) { return new NewSessionSheet(*m_appState, std::nullopt, close); });
    modal(
        m_editModal, s.navigation().editingSession().has_value(), std::nullopt,
        [this] { m_appState->navigation().setEditingSession(std::nullopt); },
        [this](std::function<void()> close) {
            return new NewSessionSheet(*m_appState, m_appState->navigation().editingSession(), close);
        });
    modal(m_kubernetesImportModal, m_appState->services().kubernetesStore->showImportSheet(),
          ViewKey::kubernetesImportSheet, [this] { m_appState->services().kubernetesStore->setShowImportSheet(false); });
    modal(m_sshImportModal, s.navigation().isImportingSSH(), ViewKey::sshImportWizard,
          [this] { m_appState->navigation().setImportingSSH(false); });
    modal(m_screenshotImportModal, s.navigation().isImportingSSHFromImage(), ViewKey::sshScreenshotImportWizard,
          [this] { m_appState->navigation().setImportingSSHFromImage(false); });
    // Later modals lie above earlier ones, whatever order they opened in; the top one takes
    // the keys when one opens.
    QWidget *top = nullptr;
    for (QWidget *overlay : modals())
        if (overlay) {
            overlay->raise();
            top = overlay;
        }
    if (opened && top)
        top->setFocus();
    placeOverlays();
}

void ContentView::placeOverlays()
{
    const QSize footer = m_sidebarFooter->sizeHint();
    m_sidebarFooter->setGeometry(0, height() - footer.height(), std::max(footer.width(), 56), footer.height());
    m_sidebarFooter->raise();
    if (m_globalSearch)
        m_globalSearch->setGeometry(rect());
    // The forms' dimmed area lies over the whole window, the footer included.
    for (QWidget *overlay : modals())
        if (overlay) {
            overlay->setGeometry(rect());
            overlay->raise();
        }
    if (m_globalSearch && m_globalSearch->isVisible())
        m_globalSearch->raise();
}

std::array<QWidget *, 5> ContentView::modals() const
{
    return {m_createModal.data(), m_editModal.data(), m_kubernetesImportModal.data(), m_sshImportModal.data(),
            m_screenshotImportModal.data()};
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->oldSize().isValid() && event->oldSize().width() != event->size().width())
        hideDashboardWhenNarrow(event->size().width());
    placeOverlays();
}

void ContentView::hideDashboardWhenNarrow(int width)
{
    if (width < 1000 && m_appState->navigation().isDashboardVisible())
        m_appState->navigation().setDashboardVisible(false, DashboardMotion::windowNarrowed);
}

void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        windowDidAppear();
    }
}

void ContentView::windowDidAppear()
{
    // Each main window that comes on screen records it, after its appearance has finished.
    QMetaObject::invokeMethod(
        this, [] { recordAppLaunched(); }, Qt::QueuedConnection);
    // The list of every forward follows its sources from now on, before any scheduled runbook
    // can start one.
    if (ConnectivityRegistry *registry = m_appState->services().connectivity)
        registry->wireUp();
    // Scheduled runbooks run against this window's saved sessions.
    if (RunbookScheduler *scheduler = m_appState->services().runbookScheduler) {
        scheduler->setSessions([state = m_appState.get()] { return state->inventory().sessions(); });
        scheduler->start();
    }
}

// ---- shortcuts ----------------------------------------------------------------------------

void ContentView::refreshSelectedTabShortcut()
{
    m_appState->refreshSelectedTab();
}

void ContentView::toggleSidebarShortcut()
{
    const bool visible = m_appState->navigation().isSidebarVisible();
    m_appState->services().perfTrace->sidebarPerfBegin(QStringLiteral("Alt+← shortcut → ") + QLatin1String(visible ? "hide" : "show"));
    m_appState->navigation().setSidebarVisible(!visible);
}

void ContentView::toggleDashboardShortcut()
{
    // A column folded away for want of room is not on screen: the toggle brings it, over the
    // workspace.
    if (m_appState->navigation().isDashboardVisible() && m_dashboardFolded) {
        m_dashboardOpened = true;
        followDashboardReveal();
        return;
    }
    m_appState->navigation().setDashboardVisible(!m_appState->navigation().isDashboardVisible());
}

void ContentView::openGlobalSearchShortcut()
{
    if (m_globalSearch)
        return;
    m_isGlobalSearchOpen = true;
    // The search closes itself by going away.
    m_globalSearch = ViewRegistry::builtIn().make(ViewKey::globalSearchModal, nullptr, this);
    connect(m_globalSearch, &QObject::destroyed, this, [this] {
        m_isGlobalSearchOpen = false;
        focusSelectedTerminal();
    });
    m_globalSearch->setGeometry(rect());
    m_globalSearch->show();
    m_globalSearch->raise();
    m_globalSearch->setFocus();
}

void ContentView::focusSelectedTerminal()
{
    // Once a closing modal is gone (it may go later, by deleteLater), or once a session was
    // opened from a list, the keyboard goes to the selected terminal, unless a modal stands.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this)] {
            if (!self || self->m_globalSearch)
                return;
            const auto modals = self->modals();
            if (std::any_of(modals.cbegin(), modals.cend(), [](QWidget *modal) { return modal != nullptr; }))
                return;
            // A prompt over the window (a PROD session's password) keeps the keyboard.
            if (QApplication::activeModalWidget())
                return;
            const std::optional<QUuid> selected = self->m_appState->tabs().selectedTabId();
            if (!selected)
                return;
            if (QWidget *pane = self->m_terminalStack->pane(*selected); pane && pane->isVisible()) {
                auto *tab = pane->findChild<TerminalTabView *>();
                (tab ? static_cast<QWidget *>(tab) : pane)->setFocus(Qt::OtherFocusReason);
                return;
            }
            // Another kind of tab gets the keyboard back in the field it last had it in (a
            // password prompt's), once a click elsewhere in the window has taken it away.
            QWidget *view = self->m_sectionContentTabId == selected ? self->m_sectionContent.data() : nullptr;
            if (view && view->isVisible())
                if (QWidget *field = view->focusWidget(); field && field->isVisible())
                    field->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void ContentView::selectTabAt(int index)
{
    // The shortcut is the chip's: without the tab strip in the title bar there is none.
    const TitleBarInputs bar{m_appState->navigation().sidebarSection(), m_appState->navigation().isSidebarVisible(),
                             std::nullopt};
    if (titleBarLayout(bar).strip != TitleBarStrip::sessionTabs)
        return;
    const QList<WorkspaceTab> &tabs = m_appState->tabs().activeTabs();
    if (index < 0 || index >= tabs.size())
        return;
    m_appState->tabs().setSelectedTabId(tabs.at(index).id);
}

// ---- navigation sync ----------------------------------------------------------------------

void ContentView::closeSplitOnSectionChange(SidebarSection section)
{
    const std::optional<SplitPaneState> &split = m_appState->tabs().splitState();
    if (split && split->mode != SplitPaneMode::tab && section != SidebarSection::sessions)
        m_appState->tabs().setSplitState(std::nullopt);
}

void ContentView::syncClusterSelection(const std::optional<QUuid> &tabId)
{
    const QString before = shortId(m_selectedK8sClusterId);
    const QList<WorkspaceTab> &tabs = m_appState->tabs().activeTabs();
    const auto tab = std::find_if(tabs.cbegin(), tabs.cend(), [&](const WorkspaceTab &t) { return tabId == t.id; });
    if (tab == tabs.cend()) {
        diagnostic(u"K8sNav",
                   QStringLiteral("tabSync MISS tabId=%1 — no matching tab in activeTabs").arg(shortId(tabId)));
        return;
    }
    if (tab->kubernetes()) {
        m_selectedK8sClusterId = tab->clusterId();
        // The sidebar follows the tab shown, and the tab shows the page it was left on.
        if (m_selectedK8sClusterId) {
            K8sSidebarSelection::of(m_appState->navigation()).setClusterId(*m_selectedK8sClusterId);
            m_appState->services().kubernetesStore->showCluster(*m_selectedK8sClusterId);
        }
        diagnostic(u"K8sNav",
                   QStringLiteral("tabSync K8s tabId=%1 beforeCid=%2 → selectedK8sClusterId=%3")
                       .arg(shortId(tab->id), before, shortId(m_selectedK8sClusterId)));
    } else if (!m_selectedK8sClusterId) {
        diagnostic(u"K8sNav",
                   QStringLiteral("tabSync non-K8s (kind=%1) no change (cid already nil)").arg(toRaw(tab->kind())));
    } else {
        m_selectedK8sClusterId.reset();
        diagnostic(u"K8sNav",
                   QStringLiteral("tabSync non-K8s (kind=%1) beforeCid=%2 → selectedK8sClusterId=nil")
                       .arg(toRaw(tab->kind()), before));
    }
    refresh();
}

void ContentView::pruneClusterSelection()
{
    if (!m_selectedK8sClusterId)
        return;
    const QList<WorkspaceTab> &tabs = m_appState->tabs().activeTabs();
    const bool kept = std::any_of(tabs.cbegin(), tabs.cend(), [&](const WorkspaceTab &t) {
        return t.kubernetes() && t.clusterId() == m_selectedK8sClusterId;
    });
    if (!kept) {
        m_selectedK8sClusterId.reset();
        refresh();
    }
}

void ContentView::handleNavigationRequests()
{
    Navigation &navigation = m_appState->navigation();
    if (const std::optional<TunnelNavigation> request = navigation.take<TunnelNavigation>()) {
        const QList<TunnelConfig> &tunnels = m_appState->services().tunnelsStore->tunnels();
        const QUuid id = request->tunnelId;
        if (std::any_of(tunnels.cbegin(), tunnels.cend(), [&](const TunnelConfig &t) { return t.id == id; })) {
            navigation.setSidebarSection(SidebarSection::tunnels);
            navigation.setSelectedConnectivity(ConnectivitySelection{ConnectivitySelection::Kind::ssh, id});
            navigation.closeTunnelWizard();
        }
        refresh();
    }
    if (const std::optional<PortForwardNavigation> request = navigation.take<PortForwardNavigation>()) {
        const QList<kube::KubernetesPortForward> &forwards = m_appState->services().kubernetesStore->portForwards();
        const QUuid id = request->portForwardId;
        if (std::any_of(forwards.cbegin(), forwards.cend(),
                        [&](const kube::KubernetesPortForward &f) { return f.id == id; })) {
            navigation.setSidebarSection(SidebarSection::tunnels);
            navigation.setSelectedConnectivity(ConnectivitySelection{ConnectivitySelection::Kind::kubernetes, id});
            navigation.closeTunnelWizard();
        }
        refresh();
    }
}

void ContentView::handleConnectivitySelection()
{
    const std::optional<ConnectivitySelection> &selection = m_appState->navigation().selectedConnectivity();
    if (!selection || selection->kind != ConnectivitySelection::Kind::kubernetesWebUI)
        return;
    const QUuid tabId = selection->id;
    const QList<WorkspaceTab> &tabs = m_appState->tabs().activeTabs();
    if (std::none_of(tabs.cbegin(), tabs.cend(),
                     [&](const WorkspaceTab &t) { return t.id == tabId && t.web(); }))
        return;
    m_appState->navigation().setSidebarSection(SidebarSection::sessions);
    m_appState->tabs().setSelectedTabId(tabId);
    m_appState->navigation().closeTunnelWizard();
}

void ContentView::handlePendingYAMLTabRequest()
{
    KubernetesStore &store = *m_appState->services().kubernetesStore;
    const std::optional<K8sYAMLTabRequest> request = store.pendingYAMLTabRequest();
    if (!request)
        return;
    m_appState->openKubernetesYAMLTab(*request);
    store.setPendingYAMLTabRequest(std::nullopt);
}

void ContentView::selectCluster(const std::optional<QUuid> &clusterId)
{
    m_selectedK8sClusterId = clusterId;
    if (clusterId) {
        const QList<KubernetesClusterRecord> &clusters = m_appState->services().kubernetesStore->clusters();
        const auto record = std::find_if(clusters.cbegin(), clusters.cend(),
                                         [&](const KubernetesClusterRecord &r) { return r.id == *clusterId; });
        if (record != clusters.cend())
            m_appState->openKubernetesTab(*record);
    }
    refresh();
}

} // namespace obre

#include "moc_ContentView.cpp"
