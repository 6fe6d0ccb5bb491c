/*
 * Puts together the screen of one cluster: header, toolbar, a stack of pages, the inspector, a
 * bottom drawer and the overlays floating above them. A choice of page, filter, namespace or pod
 * scope goes into m_state, whose signals lead back to showSelectedPage and applyFilters. Pages are
 * made on demand by pageFor, kept in m_made and brought to the front by presentPage. Whether the
 * drawer is open is held by the store, so opening it means setting the store's flag and letting
 * updateDrawer build the widget. Most services are optional pointers or callbacks, tested before
 * use, while the store has to be there from the start.
 */
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"

#include "console/AppLogger.h"
#include "kubernetes/ui/diagnostics/K8sProviderDiagnosticsView.h"

#include "modules/AppStateServices.h"
#include "core/Diagnostics.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/webui/access/KubernetesWebUISessions.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/workspace/K8sNavigation.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "kubernetes/ui/tabs/K8sTerminalShell.h"
#include "kubernetes/ui/drawer/KubernetesExecPanel.h"
#include "kubernetes/ui/overview/K8sClusterIssuesPanel.h"
#include "kubernetes/ui/workspace/K8sCommandPalette.h"
#include "kubernetes/ui/workspace/K8sPaletteEffect.h"
#include "kubernetes/ui/sheets/K8sConnectionDiagnosticsSheet.h"
#include "kubernetes/ui/workspace/K8sCreateButton.h"
#include "kubernetes/ui/workspace/K8sEditorWarmup.h"
#include "kubernetes/ui/helm/K8sHelmArea.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sKubeconfigDriftBanner.h"
#include "kubernetes/ui/workspace/NamespacePickerPopover.h"
#include "kubernetes/workspace/WorkspaceRules.h"
#include "kubernetes/ui/workspace/K8sOperationsToast.h"
#include "kubernetes/ui/overview/K8sOverviewPage.h"
#include "kubernetes/ui/sheets/K8sPortForwardsSection.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sRowMenuView.h"
#include "kubernetes/ui/sheets/K8sScaleSheet.h"
#include "kubernetes/ui/workspace/K8sWorkspaceHeader.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/K8sWorkspaceToolbar.h"
#include "kubernetes/ui/workspace/K8sVisibility.h"
#include "kubernetes/workspace/ClusterHealth.h"
#include "kubernetes/workspace/K8sApiPaths.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "kubernetes/workspace/K8sSidebarSelection.h"
#include "kubernetes/ui/workspace/K8sGeometryReporters.h"
#include "core/SidebarPerfTrace.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "model/ui/ConfirmationDialogs.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"

#include <QScrollBar>
#include <QLineEdit>
#include <QClipboard>
#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/MonacoHost.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace obre {

namespace {

// Black at 35 % over the workspace while the command palette is open; a click closes it.
class K8sPaletteBackdrop : public QWidget {
public:
    explicit K8sPaletteBackdrop(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("K8sPaletteBackdrop"));
        // A plain QWidget subclass paints a style sheet background only with this attribute;
        // without it the dimming would not show. The selector by object name keeps the colour off
        // child widgets.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#K8sPaletteBackdrop { background: rgba(0, 0, 0, 0.35); }"));
    }
    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press keeps it from travelling on to the parent. Other mouse buttons are
        // swallowed as well, but only the left one calls onTap.
        event->accept();
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
    }
};

} // namespace

namespace {

QWidget *emptyPage(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 13px; font-weight: 500;"));
    return label;
}

} // namespace

KubernetesClusterWorkspaceView::Services
KubernetesClusterWorkspaceView::windowServices(const AppStateServices &window, std::function<void()> showInspector)
{
    // Mostly copies the window's pointers; nothing changes hands except the showInspector
    // callback. The lambdas below keep the raw store pointer, so the store has to outlive every
    // workspace built from this result.
    Services services;
    KubernetesStore *store = window.kubernetesStore;
    services.store = store;
    services.inspector = window.kubernetesInspector;
    services.portForwards = window.kubernetesPortForwards;
    services.showInspector = std::move(showInspector);
    services.notifications = window.notifications;
    services.client = [store](const QUuid &clusterId) { return store->apiClient(clusterId); };
    services.refresh = [store](const QUuid &clusterId) { (void)store->refresh(clusterId); };
    // Without a logger both console callbacks stay empty, which is why their callers test them
    // before calling.
    if (AppLogger *logger = window.logger) {
        services.toggleDebugConsole = [logger] { logger->setVisible(!logger->isVisible(), ConsoleSlide::workspace); };
        services.showConsole = [logger] { logger->setVisible(true); };
    }
    services.confirm = [](const QString &title, const QString &message, const QString &button,
                          std::function<void()> onConfirm) {
        confirmAction(title, message, button, std::move(onConfirm));
    };
    services.confirmTyped = [](const QString &title, const QString &message, const QString &expected,
                               std::function<void()> onConfirm) {
        requireTypedConfirmation(title, message, expected, QStringLiteral("Confirm"), std::move(onConfirm));
    };
    services.diagnostics = window.kubernetesDiagnostics;
    services.debugLog = window.kubernetesDebugLog;
    services.reconnect = [store](const QUuid &clusterId) { (void)store->connectCluster(clusterId, true); };
    services.operations = window.kubernetesOperations;
    services.actions = window.kubernetesActions;
    services.securityPolicy = window.securityPolicy;
    services.issues = window.kubernetesIssues;
    services.perf = window.kubernetesPerf;
    services.metrics = window.kubernetesMetrics;
    services.prometheus = window.kubernetesPrometheus;
    services.drawerState = window.kubernetesDrawer;
    services.tablePositions = window.kubernetesTablePositions;
    services.columnLayouts = window.kubernetesColumns;
    services.yamlDocuments = window.yamlDocuments;
    services.configMapKeys = window.configMapKeys;
    services.editorHosts = window.editorHosts;
    // The cast yields null when the window has no web UI service or one of another type. openWebUI
    // then stays empty, and rowWiring gives the rows no web UI hook.
    if (auto *webUI = dynamic_cast<KubernetesWebUISessions *>(window.webUIService))
        services.openWebUI = [webUI](const kube::Ingress &ingress, const QUuid &clusterId) {
            webUI->open(ingress, clusterId, false);
        };
    return services;
}

// Members are initialised in the order of their declaration, and m_state reads m_services.store,
// so m_services has to be declared before m_state. The store is dereferenced here without a check
// and must not be null.
KubernetesClusterWorkspaceView::KubernetesClusterWorkspaceView(const QUuid &clusterId, Services services,
                                                               QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_state(new K8sWorkspaceState(*m_services.store, clusterId, this))
{
    setObjectName(QStringLiteral("KubernetesClusterWorkspaceView"));
    // The pane's namespace and search text are copied into the new state before the links are
    // made, so the pane's values win over the state's defaults. After that changes flow both ways.
    // Each link has one of the two objects as sender and the other as receiver, so it ends with
    // whichever goes first and its captured pointers are not used after that.
    if (K8sSidebarSelection *pane = m_services.pane) {
        m_state->setSelectedNamespace(pane->selectedNamespace());
        connect(m_state, &K8sWorkspaceState::namespaceChanged, pane,
                [pane, state = m_state] { pane->setSelectedNamespace(state->selectedNamespace()); });
        connect(pane, &K8sSidebarSelection::namespaceChanged, m_state,
                [pane, state = m_state] { state->setSelectedNamespace(pane->selectedNamespace()); });
        m_state->setFilterText(pane->searchText());
        connect(m_state, &K8sWorkspaceState::filterTextChanged, pane,
                [pane, state = m_state] { pane->setSearchText(state->filterText()); });
        connect(pane, &K8sSidebarSelection::searchTextChanged, m_state,
                [pane, state = m_state] { state->setFilterText(pane->searchText()); });
    }
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    // Set before any part is made: a style sheet set over parts already polished polishes
    // every one of them again.
    setStyleSheet(QStringLiteral("#KubernetesClusterWorkspaceView { background: #191A1B; }"));
    m_header = new K8sWorkspaceHeader(*m_state, this);
    m_toolbar = new K8sWorkspaceToolbar(*m_state, this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("workspacePages"));
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    auto *drift = new K8sKubeconfigDriftBanner(*m_state, this);
    column->addWidget(drift);
    connect(drift, &K8sKubeconfigDriftBanner::acceptRequested, this, [this, drift] {
        // The store answers with either success or an error text. Success passes an empty string
        // to showProblem, so the text of an earlier failed attempt does not stay.
        const auto accepted = m_services.store->acceptKubeconfigServer(m_state->clusterId());
        drift->showProblem(accepted ? QString() : accepted.error());
    });
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_toolbar);
    auto *content = new QHBoxLayout;
    m_contentRow = content;
    content->setSpacing(0);
    content->addWidget(m_pages, 1);
    // With inspectorInColumn set, the row holds the pages alone and no pane is made here.
    // makeInspectorPane takes a parent of its own for a pane that lives elsewhere.
    if (!m_services.inspectorInColumn) {
        K8sInspectorPane *pane = makeInspectorPane(this);
        pane->setFixedWidth(360);
        content->addWidget(pane);
    }
    // The page and the inspector give way to a tall drawer; their own scroll areas take over.
    for (int i = 0; i < content->count(); ++i) {
        QWidget *part = content->itemAt(i)->widget();
        part->setSizePolicy(part->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    }
    body->addLayout(content, 1);
    column->addWidget(m_body, 1);
    // The filter reports the body's resizes to eventFilter, which works out the drawer's height
    // again. The drawer itself is laid out inside m_body, so its limit depends on the body's
    // height and not on the whole workspace's.
    m_body->installEventFilter(this);

    // Frames of the workspace and its tables are measured from its top-left corner.
    setK8sCoordinateSpace(this, QString::fromLatin1(k8sWorkspaceSpace));
    if (K8sPerfMonitor *monitor = m_services.perf) {
        // The reporter's callback holds a QPointer, so a frame reported after the monitor is gone
        // is dropped instead of written through a dead pointer.
        QPointer<K8sPerfMonitor> sink = monitor;
        new K8sFrameReporter(this, QStringLiteral("workspace"), QString::fromLatin1(k8sWorkspaceSpace),
                             [sink](const QRectF &frame) {
                                 if (sink)
                                     sink->lastWorkspaceFrame = frame;
                             });
        m_widthWatcher = new K8sWorkspaceWidthWatcher(this, *monitor, m_services.columnLayouts);
    }

    if (m_services.inspector) {
        // The highlighted row is the inspected object's, also when the inspector follows an
        // object that a relisting gave a new id (Helm releases).
        connect(m_services.inspector, &K8sInspectorStore::selectedIdChanged, this, [this] {
            // Only the page of the selected resource is updated. The other tables catch up when
            // they are shown, because presentPage runs applyFilters and that selects the inspected
            // row again.
            if (K8sKindPage *page = m_kindPages.value(m_state->selectedResource()))
                page->table()->selectUid(m_services.inspector->selectedId());
            if (m_overview)
                m_overview->setSelectedEventId(m_services.inspector->selectedId());
        });
        // The navigator needs a notification centre to announce that the inspector should appear.
        // When the window supplies none, a private one owned by this view takes its place, and the
        // observer below hears the navigator either way.
        NotificationCenter *notifications = m_services.notifications;
        if (!notifications) {
            notifications = new NotificationCenter;
            notifications->setParent(this);
        }
        m_navigator = new K8sNavigator(*m_services.store, *m_services.inspector, *notifications, this);
        notifications->observe(K8sNavigator::revealInspectorNotification, this, [this](const QVariantMap &) {
            if (m_services.showInspector)
                m_services.showInspector();
        });
    }

    if (m_services.portForwards) {
        KubernetesPortForwardManager *forwards = m_services.portForwards;
        // The state asks for the number through this callback each time, so no copy of the count
        // has to be kept up to date. The manager's changed signal only tells the toolbar to read
        // it again.
        m_state->portForwardCount = [forwards, clusterId] { return forwards->forwards(clusterId).size(); };
        connect(forwards, &KubernetesPortForwardManager::changed, m_toolbar, &K8sWorkspaceToolbar::updateCount);
    }

    connect(m_header, &K8sWorkspaceHeader::paletteRequested, this, &KubernetesClusterWorkspaceView::togglePalette);
    connect(m_header->refreshButton(), &QToolButton::clicked, this, [this] {
        if (m_services.refresh)
            m_services.refresh(m_state->clusterId());
    });
    connect(m_header, &K8sWorkspaceHeader::namespacePickerRequested, this,
            &KubernetesClusterWorkspaceView::openNamespacePicker);
    connect(m_toolbar, &K8sWorkspaceToolbar::addPortForwardRequested, this,
            [this] { openAddPortForward(std::nullopt); });
    connect(m_state, &K8sWorkspaceState::selectedResourceChanged, this, [this] {
        // Before the first frame, the page waits for it (and is then made for the latest choice).
        if (m_pageShown || m_framePainted)
            showSelectedPage();
    });
    connect(m_state, &K8sWorkspaceState::filterTextChanged, this, &KubernetesClusterWorkspaceView::applyFilters);
    connect(m_state, &K8sWorkspaceState::namespaceChanged, this, &KubernetesClusterWorkspaceView::applyFilters);
    connect(m_state, &K8sWorkspaceState::podScopeChanged, this, &KubernetesClusterWorkspaceView::applyFilters);
    connect(m_state, &K8sWorkspaceState::clusterChanged, this, &KubernetesClusterWorkspaceView::scheduleOverviewReload);
    // The store reports changes of all its clusters, so those of other clusters are dropped first.
    // A change then reaches only what depends on that kind: the count of the shown page, the
    // namespaces of an open palette, an open picker, the pod scope and the Overview.
    connect(m_services.store, &KubernetesStore::kindRowsChanged, this, [this](const QUuid &id, K8sResource kind) {
        if (id != m_state->clusterId())
            return;
        if (m_state->selectedResource() == kind)
            m_toolbar->updateCount();
        if (kind == K8sResource::namespaces && m_palette)
            m_palette->setNamespaces(m_state->namespaceChoices());
        // The picker shows a pod count beside its namespaces, so changed pods refresh it just as
        // changed namespaces do.
        if ((kind == K8sResource::namespaces || kind == K8sResource::pods) && m_namespacePicker)
            if (auto *picker = qobject_cast<NamespacePickerPopover *>(m_namespacePicker.data()))
                picker->setEntries(m_state->namespaceChoices(),
                                   namespacePodCounts(m_services.store->state(m_state->clusterId())));
        // The chosen pods follow the pods that come and go.
        if (kind == K8sResource::pods && m_state->podScope())
            applyFilters();
        scheduleOverviewReload();
    });
    // The open flag belongs to the store and not to this view, so each workspace on the same store
    // opens or folds its own drawer when the flag changes.
    connect(m_services.store, &KubernetesStore::isDrawerOpenChanged, this,
            &KubernetesClusterWorkspaceView::updateDrawer);

    auto *palette = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), this);
    // The shortcut works only while the focus is in this workspace or one of its children. The
    // palette is a child of the window, so this shortcut cannot close it; togglePalette gives the
    // palette a second one for that.
    palette->setContext(Qt::WidgetWithChildrenShortcut);
    connect(palette, &QShortcut::activated, this, &KubernetesClusterWorkspaceView::togglePalette);

    if (m_services.issues) {
        KubernetesIssueList *issues = m_services.issues;
        m_state->issueCount = [issues, clusterId] { return issues->issueCountOf(clusterId); };
        connect(issues, &KubernetesIssueList::clusterIssuesChanged, m_toolbar, [this](const QUuid &changed) {
            if (changed == m_state->clusterId() && m_state->selectedResource() == K8sResource::issues)
                m_toolbar->updateCount();
        });
    }
    if (m_services.diagnostics)
        connect(m_services.diagnostics, &K8sConnectionDiagnostics::autoPresentClusterIdChanged, this,
                &KubernetesClusterWorkspaceView::followDiagnosticsRequest);
    if (m_services.operations) {
        m_toast = new K8sOperationsToast(*m_services.operations, this);
        connect(m_services.operations, &K8sOperations::changed, this, &KubernetesClusterWorkspaceView::placeOverlays);
    }
    // m_createLift runs from 0, the button at its resting place, to 1, the button raised by the
    // full height of the open drawer. It jumps to its first value, so a workspace made while the
    // drawer is open does not start with the button sliding up.
    m_createButton = new K8sCreateButton(*m_state, this, this);
    m_createLift = new MotionValue(Motion::easeInOut(0.18), this);
    m_createLift->jumpTo(m_services.store->isDrawerOpen() ? 1.0 : 0.0);
    connect(m_createLift, &MotionValue::changed, this, &KubernetesClusterWorkspaceView::placeOverlays);
    // The overlays are placed by hand and belong to no layout. Moves and resizes of the pages, and
    // the showing and hiding of the button, have to be watched so that placeOverlays runs again.
    m_pages->installEventFilter(this);
    m_createButton->installEventFilter(this);
    // One height for every workspace: a drag in any window's drawer re-lays out this one too.
    connect(&drawerState(), &DrawerLayoutState::heightChanged, this, &KubernetesClusterWorkspaceView::applyDrawerHeight);

    // The page is made once the workspace's first frame has been painted, in a turn of its
    // own: a new tab shows its header and toolbar at once, and a workspace opened on another
    // page (a page chosen before it is shown) never makes the Overview.
    m_pageTimer = new QTimer(this);
    m_pageTimer->setSingleShot(true);
    m_pageTimer->setInterval(0);
    // kindPage or currentPage may have made the page between the start of the timer and its
    // firing; the flag keeps it from being put up a second time.
    connect(m_pageTimer, &QTimer::timeout, this, [this] {
        if (!m_pageShown)
            showSelectedPage();
    });
    // The first callback says whether there is anything to warm: an editor store whose surfaces
    // are not yet prepared. The second reports that the workspace is busy, with the Overview still
    // being built or the shown table still being ordered. The third does the warming.
    m_editorWarmup = new K8sEditorWarmup(
        [hosts = m_services.editorHosts] { return hosts && !hosts->k8sSurfacesPrewarmed; },
        [this] {
            const auto *page = qobject_cast<K8sKindPage *>(m_pages->currentWidget());
            return m_overviewPending || (page && page->proxy()->isOrdering());
        },
        [this] { warmEditors(); }, this);
    for (auto changed : {&K8sWorkspaceState::selectedResourceChanged, &K8sWorkspaceState::filterTextChanged,
                         &K8sWorkspaceState::namespaceChanged, &K8sWorkspaceState::podScopeChanged})
        connect(m_state, changed, m_editorWarmup, [] { K8sEditorWarmup::nudge(); });
    // The signals connected above tell only of later changes. The drawer flag, a pending
    // diagnostics request and the provider report may already be set, so each is read once here,
    // after the widgets they act on exist.
    updateDrawer();
    followDiagnosticsRequest();
    connect(m_state, &K8sWorkspaceState::clusterChanged, this, &KubernetesClusterWorkspaceView::followPrerequisites);
    followPrerequisites();
}

namespace {

// The arguments are taken by value because a coroutine copies its parameters into its frame, while
// a reference could dangle across the co_await. The store is checked before the call. done runs at
// the end even when the store is already gone, so the caller is not left waiting.
QCoro::Task<> recheckPrerequisites(QPointer<KubernetesStore> store, QUuid clusterId, std::function<void()> done)
{
    if (store) {
        QCoro::Task<> checking = store->recheckProvider(clusterId);
        co_await checking;
    }
    if (done)
        done();
}

} // namespace

// Swaps the page area for a provider report and back again. It runs on each clusterChanged, so it
// first compares the wanted state with what is shown. Both a changed report and the end of the
// blockage remove the old view; only a blocking report makes a new one.
void KubernetesClusterWorkspaceView::followPrerequisites()
{
    const KubernetesClusterRuntimeState &state = m_state->clusterState();
    const std::optional<K8sProviderDiagnosticReport> &report = state.providerDiagnostic;
    // A blocking report counts only while the cluster is not connected. Once the connection
    // stands, the pages come back even if the report is still in the state.
    const bool blocks = report && report->isBlocking()
                        && state.connectionStatus.kind != ClusterConnectionStatus::Kind::connected;
    // An unchanged report keeps its view. Without this return each cluster change would rebuild it
    // and lose whatever the user was doing in it.
    if (blocks && m_prerequisites && m_shownPrerequisites == report)
        return;
    delete m_prerequisites.data();
    m_shownPrerequisites.reset();
    // The report takes the place of the page and the inspector beside it; the header, the
    // toolbar and the drawer stay. What it covered comes back as it was.
    if (blocks && m_coveredByPrerequisites.isEmpty()) {
        // Only parts that are not hidden are noted, so one that was hidden before stays hidden
        // afterwards. isHidden is used because it also gives the right answer before the workspace
        // is shown: the constructor calls this method while nothing is visible yet. A second
        // report in a row finds the list filled and leaves it alone.
        for (int i = 0; i < m_contentRow->count(); ++i)
            if (QWidget *part = m_contentRow->itemAt(i)->widget(); part && !part->isHidden()) {
                m_coveredByPrerequisites.append(part);
                part->hide();
            }
    } else if (!blocks) {
        // The exchange empties the list while it is being restored, so the next blocking report
        // starts a fresh one. Parts deleted in the meantime have become null and are skipped.
        for (const QPointer<QWidget> &part : std::exchange(m_coveredByPrerequisites, {}))
            if (part)
                setShownWithParent(part, true);
    }
    if (!blocks)
        return;
    m_shownPrerequisites = report;
    // The callback carries the store as a guarded pointer and the cluster's id, but not this view,
    // so a recheck still running does not depend on the workspace being alive.
    auto recheck = [store = QPointer(m_services.store), clusterId = m_state->clusterId()](std::function<void()> done) {
        recheckPrerequisites(store, clusterId, std::move(done));
    };
    auto *view = new K8sProviderDiagnosticsView(*report, m_state->clusterId(), std::move(recheck), m_body);
    view->setObjectName(QStringLiteral("K8sProviderDiagnosticsView"));
    m_contentRow->insertWidget(0, view, 1);
    view->show();
    m_prerequisites = view;
}

KubernetesClusterWorkspaceView::~KubernetesClusterWorkspaceView()
{
    // The palette belongs to the window's top layer, not to this workspace.
    delete m_palette.data();
    // Before the pages go: emptying a table scrolls it back to its top.
    K8sTablePositions &positions = m_services.tablePositions ? *m_services.tablePositions : m_ownTablePositions;
    // The offsets are filed under cluster and kind, where makeKindPage looks them up. An offset of
    // 0 is stored too, so a table scrolled back to the top does not return to an older place.
    for (auto page = m_kindPages.cbegin(); page != m_kindPages.cend(); ++page)
        if (page.value())
            positions.setOffset(m_state->clusterId(), page.key(), page.value()->table()->verticalScrollBar()->value());
}

// Returns null for a resource whose page is not a table, such as the Overview or a page supplied
// by a hook. A resource other than the selected one gets its page made but not shown.
K8sKindPage *KubernetesClusterWorkspaceView::kindPage(K8sResource resource)
{
    // The selected page, asked for before it is made, is made with the filters chosen so far.
    if (!m_pageShown && resource == m_state->selectedResource())
        showSelectedPage();
    else
        pageFor(resource);
    return m_kindPages.value(resource);
}

// Does at once what otherwise waits for timers: it makes the selected page if there is none and
// tells a half-built Overview to finish. The pending flag is set only when the selected page is
// m_overview, so the pointer is valid inside that branch.
QWidget *KubernetesClusterWorkspaceView::currentPage()
{
    if (!m_pageShown)
        showSelectedPage();
    if (m_overviewPending)
        m_overview->finishBuilding();
    return m_pages->currentWidget();
}

// Makes at most one page for a resource and returns the kept one after that. A hook comes first
// and so can replace a built-in page; then come the kinds with a table, the special pages and
// finally the empty page. Choosing which page is on top is left to presentPage.
QWidget *KubernetesClusterWorkspaceView::pageFor(K8sResource resource)
{
    if (QWidget *made = m_made.value(resource))
        return made;
    QWidget *page = nullptr;
    if (const K8sWorkspaceHooks::PageFactory *hooked = m_services.hooks.page(resource)) {
        page = (*hooked)(*this, m_pages);
        m_hookedPage = page;
    } else if (const K8sKindTable *kind = m_services.store->kinds().table(resource)) {
        // makeKindPage enters the table page in m_kindPages before the Helm area wraps it. Filters
        // and the highlighted row therefore reach the releases table, although the stack holds the
        // K8sHelmArea.
        page = makeKindPage(resource, *kind);
        // The releases share their entry with the chart catalog, when the hooks give one.
        if (resource == K8sResource::helmReleases)
            page = new K8sHelmArea(
                page,
                [this, charts = m_services.hooks.page(K8sResource::helmCharts)](QWidget *parent) {
                    return charts ? (*charts)(*this, parent) : nullptr;
                },
                m_pages);
    } else if (resource == K8sResource::overview) {
        m_overview = new K8sOverviewPage(*m_state, m_pages);
        // A card opens its kind's whole table, whatever was typed in the filter before.
        connect(m_overview, &K8sOverviewPage::navigate, this, &KubernetesClusterWorkspaceView::openKind);
        connect(m_overview, &K8sOverviewPage::eventSelected, this,
                [this](const QString &id) { openInInspector(K8sResource::events, id); });
        if (m_services.inspector)
            m_overview->setSelectedEventId(m_services.inspector->selectedId());
        // The Overview may be finished after the user has moved on to another page. It is
        // presented only if it was still awaited and is still selected; clearing the flag in the
        // same step keeps a second signal from presenting it again.
        connect(m_overview, &K8sOverviewPage::built, this, [this] {
            if (std::exchange(m_overviewPending, false) && m_state->selectedResource() == K8sResource::overview)
                presentPage(m_overview);
        });
        page = m_overview;
    } else if (resource == K8sResource::portForwards && m_services.portForwards) {
        auto *section = new K8sPortForwardsSection(*m_state, *m_services.portForwards, m_pages);
        connect(section, &K8sPortForwardsSection::addRequested, this,
                [this] { openAddPortForward(std::nullopt); });
        page = section;
    } else if (resource == K8sResource::issues && m_services.issues) {
        // The shared request presents the sheet, in whichever workspace shows this cluster.
        page = new K8sClusterIssuesPanel(
            *m_state, *m_services.issues,
            [this] {
                if (m_services.diagnostics)
                    m_services.diagnostics->requestPresentation(m_state->clusterId());
            },
            m_pages);
    } else {
        page = emptyPage(title(resource), m_pages);
    }
    // QStackedWidget makes the first widget it receives the current one. Pages added later stay
    // behind it until presentPage selects them.
    m_pages->addWidget(page);
    m_made.insert(resource, page);
    return page;
}

// Makes the page of the selected resource if needed and puts it up. The page timer, a changed
// selection, kindPage and currentPage all come through here, so m_pageShown is set in this one
// place.
void KubernetesClusterWorkspaceView::showSelectedPage()
{
    const K8sResource resource = m_state->selectedResource();
    if (SidebarPerfTrace &trace = SidebarPerfTrace::shared(); trace.isActive())
        ++trace.counters().k8sBody;
    // Written for every page put up, whether or not the performance figures are collected.
    diagnostic(u"K8sNav", renderLine());
    if (m_services.perf) {
        ++m_services.perf->workspaceBodyEvals;
        if (m_services.sidebarVisible)
            m_services.perf->lastSidebarVisible = m_services.sidebarVisible();
    }
    K8sEditorWarmup::nudge();
    // The warm-up is armed here only for the first page and only if the workspace is visible. A
    // first page made while hidden is covered by event(), which arms it on the next Show.
    if (!std::exchange(m_pageShown, true) && isVisible())
        m_editorWarmup->arm();
    QWidget *page = pageFor(resource);
    // The Overview is made over a few turns; the page shown before stays until it is whole.
    m_overviewPending = page == m_overview && !m_overview->isBuilt();
    if (m_overview)
        m_overview->setBuilding(page == m_overview);
    // presentPage is left to the built handler set up in pageFor, which runs it once the Overview
    // is whole.
    if (m_overviewPending) {
        applyFilters();
        return;
    }
    presentPage(page);
}

// Writes the ids in a short form: the first eight characters in capitals, so an id starting
// 3f2a91bc-77d0 appears as 3F2A91BC. A missing navigation choice or tab is written as nil. The
// values go in through a single arg call, so a percent sign in one of them is not taken for a
// placeholder.
QString KubernetesClusterWorkspaceView::renderLine() const
{
    const auto shortId = [](const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper().left(8); };
    const auto &nav = m_state->store().navSelection();
    const std::optional<QUuid> tab = m_services.selectedTabId ? m_services.selectedTabId() : std::nullopt;
    return QStringLiteral("workspace RENDER clusterId=%1 selectedResource=%2 navSelection=%3 selectedTabId=%4")
        .arg(shortId(m_state->clusterId()), title(m_state->selectedResource()),
             nav ? shortId(nav->clusterId) + u'/' + title(nav->resource) : QStringLiteral("nil"),
             tab ? shortId(*tab) : QStringLiteral("nil"));
}

void KubernetesClusterWorkspaceView::presentPage(QWidget *page)
{
    const K8sResource resource = m_state->selectedResource();
    // The page being left has to be read before setCurrentWidget, because afterwards the stack no
    // longer tells which one it was.
    QWidget *previous = m_pages->currentWidget();
    const bool previousHooked = previous && previous == m_hookedPage;
    m_pages->setCurrentWidget(page);
    placeOverlays();
    // A page of the hooks lives while it is shown: coming back to it starts afresh.
    if (previousHooked && previous != page) {
        // The entry in m_made goes together with the page; left behind, it would make pageFor hand
        // out a page on its way to deletion. deleteLater lets a signal handler of that page, which
        // may have caused the switch, finish first.
        m_made.remove(m_made.key(previous));
        m_pages->removeWidget(previous);
        previous->deleteLater();
        if (m_hookedPage == previous)
            m_hookedPage = nullptr;
    }
    // scheduleOverviewReload ignores changes while the Overview is out of sight, so its figures
    // may be old when it comes back and are read again here.
    if (resource == K8sResource::overview && m_overview && m_overview->isActive())
        m_overview->reload();
    applyFilters();
}

// Passes namespace, search text and pod scope to the table of the selected resource only. Other
// tables keep their old filters until they are shown. For a resource without a table page there is
// nothing to do.
void KubernetesClusterWorkspaceView::applyFilters()
{
    K8sKindPage *page = m_kindPages.value(m_state->selectedResource());
    if (!page)
        return;
    page->proxy()->setNamespace(m_state->selectedNamespace());
    page->proxy()->setSearch(m_state->filterText());
    const auto &scope = m_state->podScope();
    // No scope is passed as nullopt, which differs from a scope that matches no pod: that one
    // passes an empty set. The ids are a snapshot of the pods at this moment, so a change of the
    // pod list has to come back through here.
    page->proxy()->setScope(scope && page->model()->kind().resource == K8sResource::pods
                                ? std::optional(podIdsInScope(m_state->clusterState(), *scope))
                                : std::nullopt);
    if (page->model()->kind().resource == K8sResource::pods && m_services.perf)
        m_services.perf->firstRender(
            QStringLiteral("podsTable computed property (KubernetesClusterWorkspaceView:1227)"));
    // The row is looked up again because filtering can take the inspected row out of the table and
    // a later filter can bring it back.
    if (m_services.inspector)
        page->table()->selectUid(m_services.inspector->selectedId());
}

void KubernetesClusterWorkspaceView::scheduleOverviewReload()
{
    // A page out of sight does nothing; showing it brings it up to date.
    if (!m_overview || !m_overview->isActive() || m_overviewReloadPending)
        return;
    // Batches of changes arrive up to ten times a second; the page, whose figures are read
    // from whole lists, is updated at most four times a second.
    m_overviewReloadPending = true;
    // Changes at 0, 90 and 200 ms lead to a single reload at 250 ms. The flag is cleared before
    // the reload, so a change that arrives from then on can schedule the next one. The page is
    // tested again because it may have been hidden during the wait.
    QTimer::singleShot(250, this, [this] {
        m_overviewReloadPending = false;
        if (m_overview && m_overview->isActive())
            m_overview->reload();
    });
}

// Goes through the window's activate callback when there is one and otherwise switches this
// workspace alone. The filter is cleared after the switch through m_state, so the callback has to
// leave this view alive until it returns.
void KubernetesClusterWorkspaceView::openKind(K8sResource resource)
{
    if (m_services.activate)
        m_services.activate(m_state->clusterId(), resource);
    else
        m_state->select(resource);
    m_state->setFilterText(QString());
}

void KubernetesClusterWorkspaceView::openInInspector(K8sResource resource, const QString &id)
{
    if (m_services.inspector)
        m_services.inspector->inspect({m_state->clusterId(), resource, id});
    if (m_services.showInspector)
        m_services.showInspector();
}

// Opens the sheet with the given form, or with the draft left by an earlier sheet. It does nothing
// when there is no port forward service.
void KubernetesClusterWorkspaceView::openAddPortForward(const std::optional<PortForwardForm> &prefill)
{
    if (!m_services.portForwards)
        return;
    auto *sheet = new K8sAddPortForwardSheet(*m_state, *m_services.portForwards, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setForm(prefill.value_or(m_portForwardDraft));
    // A cancelled sheet leaves its fields behind as the draft: a remote port of 8080 typed and
    // then cancelled is there at the next opening. Accepting clears the draft. The form can still
    // be read here, since deletion on close is put off until control is back in the event loop.
    connect(sheet, &QDialog::finished, this, [this, sheet](int result) {
        m_portForwardDraft = result == QDialog::Accepted ? PortForwardForm() : sheet->form();
    });
    sheet->open();
}

void KubernetesClusterWorkspaceView::togglePalette()
{
    if (m_palette) {
        closePalette();
        return;
    }
    // The palette lies in the window's top layer over this workspace, so that a column the
    // window floats over the workspace's trailing edge (the inspector) never covers it.
    // The workspace under it is dimmed; a click there closes the palette.
    auto *backdrop = new K8sPaletteBackdrop(window());
    backdrop->onTap = [this] { closePalette(); };
    m_paletteBackdrop = backdrop;
    m_palette = new K8sCommandPalette(m_state->namespaceChoices(), window());
    // The workspace's own shortcut does not reach into the window's top layer, where the palette
    // lives. This one belongs to the palette and goes with it.
    auto *toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), m_palette);
    toggle->setContext(Qt::WidgetWithChildrenShortcut);
    connect(toggle, &QShortcut::activated, this, &KubernetesClusterWorkspaceView::closePalette);
    connect(m_palette, &K8sCommandPalette::dismissed, this, &KubernetesClusterWorkspaceView::closePalette);
    // The target holds one of three kinds of command. The last branch uses std::get without a
    // test, so a new alternative needs a branch before it or std::get throws.
    connect(m_palette, &K8sCommandPalette::commandChosen, this, [this](const K8sCommandTarget &target) {
        if (const auto *navigate = std::get_if<K8sNavigateCommand>(&target)) {
            openKind(navigate->resource);
        } else if (const auto *ns = std::get_if<K8sNamespaceCommand>(&target)) {
            m_state->setSelectedNamespace(ns->namespaceName);
        } else {
            switch (std::get<K8sActionCommand>(target)) {
            case K8sActionCommand::refresh:
                if (m_services.refresh)
                    m_services.refresh(m_state->clusterId());
                break;
            case K8sActionCommand::addPortForward:
                openAddPortForward(std::nullopt);
                break;
            case K8sActionCommand::toggleDebugConsole:
                if (m_services.toggleDebugConsole)
                    m_services.toggleDebugConsole();
                break;
            }
        }
    });
    // Geometry is set before anything is shown, so the palette appears in its final place. The
    // palette is raised after the backdrop is shown, because it has to lie above the dimming to
    // receive clicks.
    placeOverlays();
    m_paletteBackdrop->show();
    m_palette->show();
    m_palette->raise();
    fadeIn(m_paletteBackdrop, Motion::easeInOut(0.15));
    if (auto *effect = dynamic_cast<K8sPaletteEffect *>(m_palette->graphicsEffect()))
        effect->play(true, Motion::easeInOut(0.15));
    m_palette->searchField()->setFocus();
}

// Visibility is tested as well as the pointer, because a closed picker lives on until its deferred
// deletion; without the test a click in that short time would count as closing it.
void KubernetesClusterWorkspaceView::openNamespacePicker()
{
    // The button toggles the picker; every opening starts afresh, with an empty search.
    if (m_namespacePicker && m_namespacePicker->isVisible()) {
        m_namespacePicker->close();
        return;
    }
    auto *picker = new NamespacePickerPopover(m_state->namespaceChoices(), m_state->selectedNamespace(),
                                          namespacePodCounts(m_services.store->state(m_state->clusterId())), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &NamespacePickerPopover::chosen, this, [this, picker](const QString &name) {
        m_state->setSelectedNamespace(name);
        picker->close();
    });
    QPushButton *button = m_header->namespaceButton();
    picker->setAnchor(button);
    // The right edges of picker and button are lined up, with a gap of 4 below the button. A
    // button 180 wide and a picker 260 wide give an x offset of -80, so the picker reaches out to
    // the left.
    picker->move(button->mapToGlobal(QPoint(button->width() - picker->width(), button->height() + 4)));
    picker->show();
    m_namespacePicker = picker;
    m_header->setNamespacePickerShown(true);
    // The header shows the picker as open until the widget is destroyed, however it was closed.
    // With the header as context, the call is dropped if the header goes first.
    connect(picker, &QObject::destroyed, m_header, [header = m_header] { header->setNamespacePickerShown(false); });
}

namespace {

// A picture of the closing palette takes its place and plays the way in backwards, shadow and
// all; the palette itself goes at once.
void leavePalette(K8sCommandPalette *palette)
{
    // Without the palette's own effect, a parent, visibility or a size there is nothing to
    // animate, and the palette simply disappears. closePalette therefore has to call this before
    // it hides the palette.
    auto *shadow = dynamic_cast<K8sPaletteEffect *>(palette->graphicsEffect());
    QWidget *parent = palette->parentWidget();
    if (!shadow || !parent || !palette->isVisible() || palette->size().isEmpty())
        return;
    // The effect is switched off while the picture is taken, so the shot holds the bare palette.
    // The label below gets an effect of its own, and the shadow is not drawn twice.
    shadow->setEnabled(false);
    const QPixmap shot = palette->grab();
    shadow->setEnabled(true);
    auto *picture = new QLabel(parent);
    picture->setObjectName(QStringLiteral("K8sPaletteLeaving"));
    picture->setPixmap(shot);
    picture->setGeometry(palette->geometry());
    // The picture covers part of the workspace while it fades. Mouse events pass through it, so
    // the user can already click what lies beneath.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *leaving = new K8sPaletteEffect(picture);
    leaving->finished = [picture] { picture->deleteLater(); };
    picture->setGraphicsEffect(leaving);
    picture->show();
    picture->raise();
    leaving->play(false, Motion::easeInOut(0.15));
}

} // namespace

K8sCommandPalette *KubernetesClusterWorkspaceView::palette() const
{
    return m_palette.data();
}

// Can be called at any time: hiding the workspace and moving it to another window both come here,
// and without an open palette nothing happens.
void KubernetesClusterWorkspaceView::closePalette()
{
    if (!m_palette)
        return;
    if (m_paletteBackdrop) {
        fadeOut(m_paletteBackdrop, Motion::easeInOut(0.15));
        m_paletteBackdrop->hide();
        m_paletteBackdrop->deleteLater();
        m_paletteBackdrop = nullptr;
    }
    leavePalette(m_palette);
    m_palette->hide();
    // Deletion is deferred because this method is reached from the palette's own signals and
    // shortcut, and deleting the sender in the middle of its signal would pull it away under the
    // running code. The backdrop is treated alike, since its mouse press also ends here.
    m_palette->deleteLater();
    m_palette = nullptr;
    // The keyboard comes back to the workspace, so Ctrl+Shift+K opens the palette again.
    setFocus(Qt::OtherFocusReason);
}

// An empty container name means the exec tab of the drawer. A given name starts a shell in that
// container of the inspected pod and leaves the drawer as it is unless the start is refused.
void KubernetesClusterWorkspaceView::openExecOfInspected(const QString &container)
{
    if (container.isEmpty()) {
        // The order matters: the store's signal runs updateDrawer, which makes m_drawer. Before
        // this call the pointer may still be null and there would be no tab to select.
        m_services.store->setDrawerOpen(true);
        if (m_drawer)
            m_drawer->selectTab(K8sDrawerTab::exec);
        return;
    }
    const kube::Pod *pod = m_services.inspector ? m_services.inspector->object<kube::Pod>() : nullptr;
    if (!pod)
        return;
    // A container card's shell is sh in that container; the drawer opens only to show a refusal.
    K8sExecRequest request{m_state->clusterId(), kube::namespaceOrDefault(pod->metadata),
                           kube::nameOrEmpty(pod->metadata), container, {QStringLiteral("sh")}};
    // The lambda is a coroutine and captures nothing. Captures would die with the temporary lambda
    // at the end of this statement, while parameters are copied into the coroutine's frame and
    // last across the co_await.
    [](QPointer<KubernetesClusterWorkspaceView> self, QPointer<KubernetesActionService> actions,
       K8sOpenTerminal openTerminal, K8sExecRequest request) -> QCoro::Task<> {
        QCoro::Task<std::optional<K8sActionError>> opening =
            openShellInTerminal(actions, std::move(openTerminal), std::move(request));
        // The workspace may be closed while the shell is being started, so self is tested after
        // the wait and before any member is touched. No error means the terminal has opened and
        // nothing is left to do.
        const std::optional<K8sActionError> refused = co_await opening;
        if (!refused || !self)
            co_return;
        self->m_services.store->setDrawerOpen(true);
        if (self->m_drawer) {
            self->m_drawer->selectTab(K8sDrawerTab::exec);
            self->m_drawer->execPanel()->showError(refused->description());
        }
    }(this, m_services.actions, m_services.openTerminal, std::move(request));
}

void KubernetesClusterWorkspaceView::openYamlOfInspected()
{
    m_services.store->setDrawerOpen(true);
    if (m_drawer) {
        // The drawer takes over the inspected object before its YAML tab is selected, so the tab
        // comes up for that object and not for the one it held before.
        m_drawer->adoptInspected();
        m_drawer->selectTab(K8sDrawerTab::yaml);
    }
}

void KubernetesClusterWorkspaceView::openYamlOf(K8sResource resource, const QString &namespaceName,
                                                const QString &name)
{
    // Every menu that offers "Edit" opens the object, also of the kinds (roles, bindings) whose
    // pages the YAML panel does not list as its own.
    const auto target = k8sObjectTarget(resource, namespaceName, name);
    // A resource without an object target leaves the drawer as it was; it is not opened just to
    // stay empty.
    if (!target)
        return;
    m_services.store->setDrawerOpen(true);
    m_services.store->openYAMLSession(m_state->clusterId(), target->path, target->kind, target->name,
                                      target->namespaceName);
    if (m_drawer)
        m_drawer->selectTab(K8sDrawerTab::yaml);
}

// Fills the pane's services from this view's own. Several callbacks capture this, so the pane must
// not be used once the workspace is gone; the connection at the end sees to that for a pane with
// another parent.
K8sInspectorPane *KubernetesClusterWorkspaceView::makeInspectorPane(QWidget *parent, std::function<void()> close)
{
    K8sInspectorPane::Services services;
    services.store = m_services.store;
    services.inspector = m_services.inspector;
    services.actions = m_services.actions;
    services.openYaml = [this] { openYamlOfInspected(); };
    services.panelOf = [this](K8sResource resource, QWidget *parent) -> std::optional<K8sHookedInspector> {
        if (const K8sWorkspaceHooks::InspectorFactory *hooked = m_services.hooks.inspector(resource))
            return (*hooked)(*this, parent);
        return std::nullopt;
    };
    services.metrics = m_services.metrics;
    services.prometheus = m_services.prometheus;
    services.portForwards = m_services.portForwards;
    services.runInTerminal = m_services.runInTerminal;
    // Without a terminal to open, both shell callbacks stay empty, and the pane can tell that no
    // shell is on offer.
    if (m_services.openTerminal) {
        services.openShell = [this](const QString &container) { openExecOfInspected(container); };
        services.openDebugShell = [this](const QString &kind, const QString &namespaceName, const QString &name) {
            openDebugShellInTerminal(m_services.actions, m_services.openTerminal,
                                     {m_state->clusterId(), kind, namespaceName, name});
        };
    }
    services.client = m_services.client;
    // The navigator is passed as a question and not as a value. The constructor makes its pane
    // before m_navigator exists, so a copied pointer would stay null for good.
    services.navigator = [this] { return m_navigator; };
    services.configMapKeys = m_services.configMapKeys;
    services.editorHosts = m_services.editorHosts;
    services.openDrawer = [this](K8sDrawerTab tab) {
        m_services.store->setDrawerOpen(true);
        if (m_drawer)
            m_drawer->selectTab(tab);
    };
    services.close = std::move(close);
    auto *pane = new K8sInspectorPane(m_state->clusterId(), std::move(services), parent);
    m_inspectorPane = pane;
    // A pane with another parent is not deleted with this view by Qt's ownership, so it is tied to
    // the view's end here. The pane is also the context: if its own parent deletes it first, the
    // connection is gone and there is no second delete.
    if (parent != this)
        connect(this, &QObject::destroyed, pane, [pane] { delete pane; });
    return pane;
}

// Brings this view's drawer in line with the store's flag. The create button's lift is set first,
// even when the drawer already matches. After that only a real change goes on, to fold the old
// drawer away or to make a new one.
void KubernetesClusterWorkspaceView::updateDrawer()
{
    const bool open = m_services.store->isDrawerOpen();
    if (m_createLift) {
        if (isVisible())
            m_createLift->setTarget(open ? 1.0 : 0.0);
        else
            m_createLift->jumpTo(open ? 1.0 : 0.0);
    }
    if (open == (m_drawer != nullptr))
        return;
    // The drawer springs up from the bottom edge and folds back down (0.28 s, damping 0.85).
    const Motion motion = Motion::spring(0.28, 0.85);
    if (!open) {
        K8sBottomDrawer *leaving = m_drawer;
        // The member is cleared before the folding starts. applyDrawerHeight then no longer
        // touches the leaving drawer, and a quick reopening makes a new one while the old is still
        // folding.
        m_drawer = nullptr;
        if (!isVisible() || leaving->height() <= 0) {
            // Its log stream ends with it.
            delete leaving;
            return;
        }
        leaving->setEnabled(false);
        auto *fold = new MotionValue(motion, leaving);
        fold->jumpTo(double(leaving->height()));
        // A spring can swing past its target, so the height is kept from going below 0.
        connect(fold, &MotionValue::changed, leaving,
                [leaving, fold] { leaving->setFixedHeight(std::max(0, qRound(fold->number()))); });
        fold->setTarget(0.0);
        // The folded drawer is deleted 50 ms after the motion's duration. The timer is bound to
        // the drawer, so it does nothing if the drawer goes earlier.
        QTimer::singleShot(motion.durationMs + 50, leaving, &QObject::deleteLater);
        return;
    }
    if (!m_drawerReveal) {
        m_drawerReveal = new MotionValue(motion, this);
        connect(m_drawerReveal, &MotionValue::changed, this, &KubernetesClusterWorkspaceView::applyDrawerHeight);
    }
    // The reveal starts at 0 in a visible workspace and springs up from there. A hidden one starts
    // at 1, so the drawer has its full height when the workspace is next shown.
    m_drawerReveal->jumpTo(isVisible() ? 0.0 : 1.0);
    K8sBottomDrawer::Services services;
    services.store = m_services.store;
    services.inspector = m_services.inspector;
    services.portForwards = m_services.portForwards;
    services.client = m_services.client;
    services.confirm = m_services.confirmTyped;
    services.actions = m_services.actions;
    // The id passed in is not looked at, because this drawer serves this workspace's cluster
    // alone. The record is read at each call, so a changed environment counts at once; a missing
    // record counts as not production.
    services.isProduction = [this](const QUuid &) {
        const auto record = m_state->record();
        return record && record->environmentId == EnvironmentID::prod;
    };
    services.state = &drawerState();
    services.operations = m_services.operations;
    services.debugLog = m_services.debugLog;
    services.yamlDocuments = m_services.yamlDocuments;
    services.editorHosts = m_services.editorHosts;
    if (m_services.openYamlTab)
        services.openYamlTab = [open = m_services.openYamlTab, id = m_state->clusterId()](const K8sWrite &object,
                                                                                          const QString &text) {
            open(id, object, text);
        };
    m_drawer = new K8sBottomDrawer(m_state->clusterId(), std::move(services), m_body);
    m_drawer->installEventFilter(this);
    // The signal is queued because destroyed is emitted while the drawer is still a child of
    // m_body. Delivered later, it finds the child gone, and drawerBand gives the new figure.
    connect(m_drawer, &QObject::destroyed, this, &KubernetesClusterWorkspaceView::drawerBandChanged,
            Qt::QueuedConnection);
    // The height is fixed before the drawer joins the layout. Otherwise the layout could give it
    // room by its size hint before the spring begins.
    applyDrawerHeight();
    static_cast<QVBoxLayout *>(m_body->layout())->addWidget(m_drawer);
    m_drawerReveal->setTarget(1.0);
}

// Opens the sheet for one scaling request, in place of any sheet still there. The production flag
// is read once, when the sheet is made.
void KubernetesClusterWorkspaceView::requestScale(const PendingScale &pending)
{
    if (m_scaleSheet)
        m_scaleSheet->deleteLater();
    m_pendingScale = pending;
    K8sScaleSheet::Services services;
    services.client = m_services.client;
    const auto record = m_state->record();
    services.isProduction = record && record->environmentId == EnvironmentID::prod;
    services.confirmTyped = m_services.confirmTyped;
    services.actions = m_services.actions;
    auto *sheet = new K8sScaleSheet(pending, m_state->clusterId(), std::move(services), this);
    m_scaleSheet = sheet;
    // The sheet replaced above may still send dismissed before it is deleted. The comparison with
    // m_scaleSheet keeps that late signal from closing the new sheet.
    connect(sheet, &K8sScaleSheet::dismissed, this, [this, sheet] {
        if (m_scaleSheet == sheet)
            clearScale();
    });
    sheet->open();
}

K8sScaleSheet *KubernetesClusterWorkspaceView::scaleSheet() const
{
    return m_scaleSheet;
}

K8sConnectionDiagnosticsSheet *KubernetesClusterWorkspaceView::diagnosticsSheet() const
{
    return m_diagnosticsSheet;
}

void KubernetesClusterWorkspaceView::clearScale()
{
    m_pendingScale.reset();
    if (!m_scaleSheet)
        return;
    K8sScaleSheet *sheet = m_scaleSheet;
    // The member is cleared before the sheet is hidden, so a dismissed signal sent during hiding
    // no longer matches and does not come back into this method.
    m_scaleSheet = nullptr;
    sheet->hide();
    sheet->deleteLater();
}

// Brings the sheet in line with the shared diagnostics state, opening it when this cluster is
// asked for and rejecting it otherwise. The state is shared between workspaces, so each one
// compares the request with its own cluster.
void KubernetesClusterWorkspaceView::followDiagnosticsRequest()
{
    if (!m_services.diagnostics)
        return;
    const bool requested = K8sConnectionDiagnosticsSheet::isRequestedFor(*m_services.diagnostics, m_state->clusterId());
    if (requested)
        showConnectionDiagnostics();
    else if (m_diagnosticsSheet)
        m_diagnosticsSheet->reject(); // the request was withdrawn or went to another cluster
}

void KubernetesClusterWorkspaceView::showConnectionDiagnostics()
{
    // A sheet already closed (by Retry, say) is on its way out: a new request gets a new sheet.
    if (!m_services.diagnostics || (m_diagnosticsSheet && !m_diagnosticsSheet->isHidden()))
        return;
    auto *sheet =
        new K8sConnectionDiagnosticsSheet(m_state->clusterId(), *m_services.diagnostics, m_services.reconnect, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_diagnosticsSheet = sheet;
    sheet->open();
}

// The drawer is as tall as the user dragged it while the body keeps the toolbar and a strip of
// the page above it; a shorter window shortens it without forgetting the chosen height.
void KubernetesClusterWorkspaceView::applyDrawerHeight()
{
    if (!m_drawer)
        return;
    // The reveal scales the height: 0.5 of a 300 high drawer gives 150. A spring that overshoots
    // to 1.04 is cut to 1, so the drawer does not grow past its limit for a moment.
    const double shown = m_drawerReveal ? std::min(m_drawerReveal->number(), 1.0) : 1.0;
    m_drawer->setFixedHeight(std::max(0, qRound(openDrawerHeight() * shown)));
}

int KubernetesClusterWorkspaceView::openDrawerHeight() const
{
    constexpr int pageStrip = 120;
    // A body 700 high with a toolbar of 40 leaves 700 - 40 - 120 = 540. A chosen height of 600 is
    // then cut to 540, while 320 stays 320. In a body 100 high the room is negative and the result
    // is 0. The chosen height itself is not changed.
    const int room = m_body->height() - m_toolbar->sizeHint().height() - pageStrip;
    return std::max(0, qRound(std::min(drawerState().height(), double(room))));
}

// Measures from the foot of the workspace up to the top of the drawer: in a workspace 800 high
// with the drawer's top at 500, the band is 300. A drawer still folding can stand beside a new
// one, so the larger figure counts; with no drawer it is 0.
int KubernetesClusterWorkspaceView::drawerBand() const
{
    int band = 0;
    for (const K8sBottomDrawer *drawer : m_body->findChildren<K8sBottomDrawer *>(Qt::FindDirectChildrenOnly))
        if (drawer->isVisibleTo(this) && drawer->height() > 0)
            band = std::max(band, height() - drawer->mapTo(this, QPoint(0, 0)).y());
    return band;
}

bool KubernetesClusterWorkspaceView::eventFilter(QObject *watched, QEvent *event)
{
    // The test is by type and not against m_drawer, because a folding drawer is no longer the
    // member but still changes the band until it is gone.
    if (qobject_cast<K8sBottomDrawer *>(watched)) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            emit drawerBandChanged();
            break;
        default:
            break;
        }
    }
    if (watched == m_body && event->type() == QEvent::Resize)
        applyDrawerHeight();
    if (watched == m_pages && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeOverlays();
    if (watched == m_createButton && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        placeOverlays();
    // The filter only watches. It consumes no event itself, so the watched widgets go on to handle
    // their own.
    return QWidget::eventFilter(watched, event);
}

void KubernetesClusterWorkspaceView::placeOverlays()
{
    // The corner overlays sit over the page, clear of the drawer below it. The toast takes the
    // corner itself (its own padding keeps the cards clear of the edges), or the room above the
    // create button while that shows, so that no card goes under the button.
    const QRect page(m_pages->mapTo(this, QPoint(0, 0)), m_pages->size());
    // The lowest line the toast may reach, at first the foot of the page; a create button that is
    // not hidden moves it up to 10 above the button.
    int bottom = page.y() + page.height();
    if (m_createButton) {
        // The circle 20 clear of the trailing edge and of the workspace's foot, lifted by the
        // drawer's height while the drawer is open.
        constexpr int inset = 20;
        // The foot is taken from the body and not from the page. The page already ends above the
        // drawer, so counting from it and adding the lift would raise the button twice.
        const int foot = m_body->mapTo(this, QPoint(0, m_body->height())).y();
        const int lift = m_createLift ? qRound(m_createLift->number() * openDrawerHeight()) : 0;
        constexpr int room = K8sCreateButton::shadowMargin;
        // The button's widget is larger than its circle by the shadow margin on each side, so the
        // margin is added back. With the page's right edge at 1000, the widget ends at 980 plus
        // the margin and the circle itself at 980.
        m_createButton->move(page.x() + page.width() - inset + room - m_createButton->width(),
                             foot - lift - inset + room - m_createButton->height());
        m_createButton->raise();
        if (!m_createButton->isHidden())
            bottom = m_createButton->y() - 10;
    }
    // The shown table scrolls its last rows clear of the button.
    if (auto *kind = qobject_cast<K8sKindPage *>(m_pages->currentWidget())) {
        QWidget *rows = kind->table()->viewport();
        const int rowsBottom = rows->mapTo(this, QPoint(0, rows->height())).y();
        // The inset is the part of the rows covered by the button plus 8. With the rows ending at
        // 700 and the button starting at 632, it is 68 + 8 = 76. Without a visible button it goes
        // back to 0.
        kind->table()->setBottomInset(m_createButton && m_createButton->isVisible()
                                          ? rowsBottom - m_createButton->y() + 8
                                          : 0);
    }
    if (m_toast) {
        // The toast is placed from its right and lower edges, so its size has to be up to date
        // before the move. The create button is raised again afterwards to stay on top.
        m_toast->adjustSize();
        m_toast->move(page.x() + page.width() - m_toast->width(), bottom - m_toast->height());
        m_toast->raise();
        if (m_createButton)
            m_createButton->raise();
    }
    if (!m_palette)
        return;
    // Centred over the workspace and kept whole inside it, however narrow or low it is.
    constexpr int margin = 16;
    if (m_palette->parentWidget() != window()) {
        // The workspace moved to another window, or left it.
        closePalette();
        return;
    }
    // Palette and backdrop are children of the window, so the workspace's rectangle is translated
    // into window coordinates first.
    const QRect area(mapTo(window(), QPoint(0, 0)), size());
    if (m_paletteBackdrop) {
        m_paletteBackdrop->setGeometry(area);
        m_paletteBackdrop->raise();
    }
    // 80 points below the workspace's top edge; higher only where the workspace is too low.
    constexpr int paletteTop = 80;
    // A workspace 600 high leaves 600 - 80 - 16 = 504 for the palette. One 200 high gives up only
    // a quarter at the top, 200 - 50 - 16 = 134, and the top computed below then comes to 50
    // instead of 80.
    const int available = std::max(0, area.height() - std::min(paletteTop, area.height() / 4) - margin);
    m_palette->fitHeight(available);
    // Width follows the palette's maximum but keeps 16 free on both sides: a maximum of 640 in an
    // area 500 wide gives 468. An area narrower than the two margins gives 0, not a negative
    // width.
    const int w = std::max(0, std::min(m_palette->maximumWidth(), area.width() - 2 * margin));
    const int h = std::min(m_palette->sizeHint().height(), available);
    const int top = std::min(paletteTop, area.height() - h - margin);
    m_palette->setGeometry(area.left() + (area.width() - w) / 2, area.top() + std::max(0, top), w, h);
    m_palette->raise();
}

void KubernetesClusterWorkspaceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// The toast and the create button travel with the workspace as its children. The palette and its
// backdrop stand in window coordinates and have to be placed anew when the workspace moves.
void KubernetesClusterWorkspaceView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeOverlays();
}

void KubernetesClusterWorkspaceView::warmEditors()
{
    // The drawer's YAML panel and the ConfigMap preview show their first text at once when
    // their pages are already there; once per run, however many workspaces open.
    if (MonacoHostStore *hosts = m_services.editorHosts)
        MonacoHost::prewarmKubernetesSurfaces(*hosts);
}

bool KubernetesClusterWorkspaceView::event(QEvent *event)
{
    // Not in the turns that put the workspace up: the first page of a run starts the web engine.
    if (event->type() == QEvent::Show && m_pageShown)
        m_editorWarmup->arm();
    // A timer, not a posted call: it runs once the turn that paints the frame has ended.
    if (event->type() == QEvent::Paint && !std::exchange(m_framePainted, true) && !m_pageShown)
        m_pageTimer->start();
    // The base class still handles each event, so the Paint that starts the page timer is carried
    // out as usual. m_framePainted is set by the first Paint whether or not a page is there, and
    // from then on a changed selection puts its page up directly.
    return QWidget::event(event);
}

void KubernetesClusterWorkspaceView::hideEvent(QHideEvent *event)
{
    // Another tab or section took the workspace's place: its palette goes with it.
    closePalette();
    QWidget::hideEvent(event);
}

} // namespace obre

#include "moc_KubernetesClusterWorkspaceView.cpp"
