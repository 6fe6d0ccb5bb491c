#pragma once

#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/K8sResource.h"
#include "kubernetes/ui/workspace/K8sWorkspaceHooks.h"
#include "kubernetes/connection/K8sProviderDiagnosticReport.h"
#include "kubernetes/workspace/K8sDrawerLayout.h"
#include "kubernetes/workspace/K8sTablePositions.h"
#include "kubernetes/workspace/K8sRowMenu.h"
#include "kubernetes/workspace/K8sRowWiring.h"
#include "kubernetes/workspace/PortForwardForm.h"
#include "model/TerminalProgram.h"
#include "kubernetes/workspace/K8sScale.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QStackedWidget;
class QLabel;
class QTimer;

namespace obre {

class K8sEditorWarmup;

class K8sSidebarSelection;
class NotificationCenter;
enum class K8sRowMenuLook;
class MotionValue;

class K8sBottomDrawer;
class YAMLDocumentCache;
class PrometheusEngine;
class K8sClusterIssuesPanel;
class K8sConnectionDiagnostics;
class K8sDebugLog;
class K8sConnectionDiagnosticsSheet;
class K8sCreateButton;
class K8sOperations;
class K8sPerfMonitor;
class K8sWorkspaceWidthWatcher;
class KubernetesMetricsEngine;
class K8sOperationsToast;
class K8sNavigator;
class K8sScaleSheet;
class KubernetesIssueList;
class K8sCommandPalette;
class K8sInspectorPane;
class K8sInspectorStore;
class K8sKindPage;
struct K8sKindTable;
class K8sOverviewPage;
class KubernetesPortForwardManager;
class KubernetesAPIClient;
class KubernetesActionService;
class K8sWorkspaceHeader;
class K8sColumnLayouts;
class K8sWorkspaceState;
class K8sWorkspaceToolbar;
class KubernetesStore;
class SecurityPolicy;
struct AppStateServices;
class ConfigMapInspectorState;
class MonacoHostStore;

// The screen of a Kubernetes tab: the header, the toolbar and the page of the selected kind
// (the overview, one table per kind, the port forwards, the issues), the bottom drawer and
// the command palette over it. Rows open the window's inspector with the live object.
class KubernetesClusterWorkspaceView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        KubernetesStore *store = nullptr;
        // The window's pane state: its namespace filter and search text are those of every
        // cluster it shows.
        K8sSidebarSelection *pane = nullptr;
        K8sInspectorStore *inspector = nullptr;
        KubernetesPortForwardManager *portForwards = nullptr;
        // Shows the window's inspector panel (when hidden).
        std::function<void()> showInspector;
        // Where its links post that the inspector holds what they named; without one the
        // workspace hears its own links alone.
        NotificationCenter *notifications = nullptr;
        // The window's selected tab and whether its sidebar is shown, for the render line.
        std::function<std::optional<QUuid>()> selectedTabId;
        std::function<bool()> sidebarVisible;
        // The API client of a connected cluster, null otherwise.
        std::function<KubernetesAPIClient *(const QUuid &clusterId)> client;
        std::function<void(const QUuid &clusterId)> refresh;
        // Brings a cluster forward on one of its pages as the window does (its tab, the
        // store's navigation); none: the page is selected here alone.
        std::function<void(const QUuid &clusterId, K8sResource resource)> activate;
        std::function<void()> toggleDebugConsole;
        // Shows the window's console, where what an edit applies is logged.
        std::function<void()> showConsole;
        // The confirmations: plain (title, message, button) and typed (title, message, text).
        std::function<void(const QString &, const QString &, const QString &, std::function<void()>)> confirm;
        std::function<void(const QString &, const QString &, const QString &, std::function<void()>)> confirmTyped;
        K8sConnectionDiagnostics *diagnostics = nullptr;
        // What the drawer's Debug tab shows; an empty log of the drawer's own when null.
        K8sDebugLog *debugLog = nullptr;
        // Connects the cluster again as the user's own attempt.
        std::function<void(const QUuid &clusterId)> reconnect;
        K8sOperations *operations = nullptr;
        // Every change to a cluster object goes through it (confirmed, gated, audited); none:
        // the row menus' and the scale sheet's changes do nothing.
        KubernetesActionService *actions = nullptr;
        // PROD changes made outside the action service (RBAC objects) ask first while it says
        // so; none: its defaults.
        SecurityPolicy *securityPolicy = nullptr;
        KubernetesIssueList *issues = nullptr;
        // The clusters' usage figures, which the node and pod tables show; none when null.
        KubernetesMetricsEngine *metrics = nullptr;
        // The node inspector's charts; none when null.
        PrometheusEngine *prometheus = nullptr;
        // Runs a program in a new terminal tab titled as given (the inspectors' shells).
        std::function<void(const QString &title, const QStringList &program)> runInTerminal;
        // Opens a terminal tab running a program: the shells of the drawer's Exec tab.
        std::function<void(const QString &title, TerminalProgram program)> openTerminal;
        // The YAML texts shared by the drawer and the YAML tabs; none kept when null.
        YAMLDocumentCache *yamlDocuments = nullptr;
        // Opens an object's YAML in a workspace tab showing the given text.
        std::function<void(const QUuid &clusterId, const K8sWrite &object, const QString &text)> openYamlTab;
        // Counts the tables' work; nothing is counted when null.
        K8sPerfMonitor *perf = nullptr;
        // The drawer's tab and height for the run; the view's own when null.
        DrawerLayoutState *drawerState = nullptr;
        // Where the tables were left, for the run; the view's own when null.
        K8sTablePositions *tablePositions = nullptr;
        // The tables' columns, one layout per table that every workspace shares. Required.
        K8sColumnLayouts *columnLayouts = nullptr;
        // Opens an ingress's web UI in a web tab; none: the menu item does nothing.
        std::function<void(const kube::Ingress &ingress, const QUuid &clusterId)> openWebUI;
        // The key last chosen in each ConfigMap's inspector; none kept when null.
        ConfigMapInspectorState *configMapKeys = nullptr;
        // The editors' pages (the ConfigMap preview); no preview when null.
        MonacoHostStore *editorHosts = nullptr;
        // Pages and inspector panels of the libraries above this one.
        K8sWorkspaceHooks hooks;
        // What each kind's rows offer beyond the shared menu: View Pods, port forwards, scaling,
        // a web UI.
        K8sRowWirings rowWirings = K8sRowWirings::builtIn();
        // The window's right-hand column shows the inspector (made by makeInspectorPane);
        // the workspace then keeps none beside its pages.
        bool inspectorInColumn = false;
    };
    // The services of the window's stores, and the program's dialogs.
    static Services windowServices(const AppStateServices &window, std::function<void()> showInspector);

    KubernetesClusterWorkspaceView(const QUuid &clusterId, Services services, QWidget *parent = nullptr);
    ~KubernetesClusterWorkspaceView() override;

    K8sWorkspaceState &state() const { return *m_state; }
    const Services &services() const { return m_services; }
    K8sWorkspaceHeader *header() const { return m_header; }
    K8sWorkspaceToolbar *toolbar() const { return m_toolbar; }
    // The page of a kind, made on first use; null for pages without a table.
    K8sKindPage *kindPage(K8sResource resource);
    // The selected page, made now when it has not been yet.
    QWidget *currentPage();
    // The selected page has been made and is in sight: once the first frame has been painted,
    // in a turn after it (the Overview in a few), or when asked for before.
    bool isPageMade() const { return m_pageShown && !m_overviewPending; }

    // Opens a kind's whole table the window's way (as the sidebar does), then clears the
    // filter: what a summary card and the palette's pages do.
    void openKind(K8sResource resource);
    // Makes the object of a row the inspected one and shows the inspector.
    void openInInspector(K8sResource resource, const QString &id);
    // Opens the objects that links name (namespace, node, owner, ...) in this workspace's
    // inspector; what it posts shows the inspector. Null without an inspector.
    K8sNavigator *navigator() const { return m_navigator; }

    void togglePalette();
    void openNamespacePicker();
    QWidget *namespacePicker() const { return m_namespacePicker; }
    void closePalette();
    // Open in the window's top layer over this workspace; null while closed.
    K8sCommandPalette *palette() const;
    K8sBottomDrawer *drawer() const { return m_drawer; }
    // How far up from the workspace's bottom edge the drawer reaches, while it opens and folds
    // too (0 without one): a column lying over the workspace leaves that band to it.
    int drawerBand() const;
    // The drawer's height once it is fully open: the chosen height, rounded to whole points,
    // within the room the body leaves it.
    int openDrawerHeight() const;
    const MotionValue *createButtonLift() const { return m_createLift; }
    // The inspector of the inspected object, beside the pages or in the window's column.
    K8sInspectorPane *inspectorPane() const { return m_inspectorPane; }
    // An inspector over this workspace's drawer and panels, for a place outside it; it goes
    // with the workspace.
    // `close`: its close control's action (none: it clears the inspected object).
    K8sInspectorPane *makeInspectorPane(QWidget *parent, std::function<void()> close = {});
    // Opens the bottom drawer on the inspected object's YAML.
    void openYamlOfInspected();
    // Opens the bottom drawer on the YAML of one object of this cluster (nothing for a kind the
    // cluster cannot write).
    void openYamlOf(K8sResource resource, const QString &namespaceName, const QString &name);
    // Opens the bottom drawer on the inspected pod's Exec tab; with a container, sh in that
    // container opens at once as kubectl exec on a terminal tab instead (the drawer's Exec tab
    // then opens only to show a refusal).
    void openExecOfInspected(const QString &container = {});
    // The port-forward form, prefilled when given; otherwise with the entries it was cancelled
    // with (a successful "Add" clears them).
    void openAddPortForward(const std::optional<PortForwardForm> &prefill = std::nullopt);
    // The menu of a table row, as its kind builds it; the right click and the row's "…"
    // button show the same entries.
    QList<K8sMenuDef> rowMenu(K8sResource resource, const QString &id);
    void showRowMenu(K8sResource resource, const QString &id, const QPoint &globalPos, K8sRowMenuLook look);
    // A double click on a row: opens its web UI where its kind has one (ingresses); a single
    // click only selects and inspects.
    void openRowWebUI(K8sResource resource, const QString &id);

    // The scale sheet of one request; a new request replaces the shown sheet.
    void requestScale(const PendingScale &pending);
    K8sScaleSheet *scaleSheet() const;
    const std::optional<PendingScale> &pendingScale() const { return m_pendingScale; }
    // The cluster's connection diagnostics as a sheet.
    void showConnectionDiagnostics();
    K8sConnectionDiagnosticsSheet *diagnosticsSheet() const;
    K8sOperationsToast *operationsToast() const { return m_toast; }
    K8sCreateButton *createButton() const { return m_createButton; }
    // Writes the pods layout and the geometry report once the width has settled; none
    // without a monitor.
    K8sWorkspaceWidthWatcher *widthWatcher() const { return m_widthWatcher; }

signals:
    void drawerBandChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a row's menu entries do, for the live object of a row; none when it is gone.
    struct RowWiring {
        K8sRowHooks hooks;
        const void *object = nullptr;
        K8sRow row;
    };
    std::optional<RowWiring> rowWiring(K8sResource resource, const QString &id);
    void showSelectedPage();
    // "workspace RENDER …": the page shown, the store's navigation and the window's selected tab.
    QString renderLine() const;
    void warmEditors();
    void presentPage(QWidget *page);
    void applyFilters();
    QWidget *pageFor(K8sResource resource);
    void applyDrawerHeight();
    // The table page of a kind: a click inspects, the right click and the "…" show its menu.
    K8sKindPage *makeKindPage(K8sResource resource, const K8sKindTable &kind);
    void updateDrawer();
    void placeOverlays();
    void scheduleOverviewReload();
    void followDiagnosticsRequest();
    // While the cluster is not connected and its prerequisites report blocks (a tool it
    // needs is missing, no cloud sign-in), that report stands in place of the whole content.
    void followPrerequisites();
    void clearScale();

    Services m_services;
    K8sWorkspaceState *m_state;
    K8sWorkspaceHeader *m_header = nullptr;
    K8sWorkspaceToolbar *m_toolbar = nullptr;
    QStackedWidget *m_pages = nullptr;
    QHash<K8sResource, QWidget *> m_made;
    QHash<K8sResource, QPointer<K8sKindPage>> m_kindPages;
    QWidget *m_hookedPage = nullptr; // the shown page of the hooks, made anew each time
    QWidget *m_body = nullptr;
    QHBoxLayout *m_contentRow = nullptr; // the page and the inspector beside it
    QList<QPointer<QWidget>> m_coveredByPrerequisites; // hidden while the prerequisites report shows
    K8sOverviewPage *m_overview = nullptr;
    K8sBottomDrawer *m_drawer = nullptr;
    // How far the drawer has come up (0 … 1) as it opens.
    MotionValue *m_drawerReveal = nullptr;
    // How far (0 … 1) the "+" is lifted by the drawer's height: it follows the drawer's opening
    // and closing on a motion of its own, and any later change of the height at once.
    MotionValue *m_createLift = nullptr;
    // Cleared as the pane goes, also when it goes as a child while this view is destroyed.
    QPointer<K8sInspectorPane> m_inspectorPane;
    QPointer<K8sCommandPalette> m_palette;
    QPointer<QWidget> m_paletteBackdrop;
    QPointer<QWidget> m_namespacePicker;
    bool m_overviewReloadPending = false;
    // The selected page has been made and put in the stack.
    bool m_pageShown = false;
    // The Overview is chosen and being made; the page shown before stays until it is whole.
    bool m_overviewPending = false;
    // The workspace has painted its first frame; the page is made after it.
    bool m_framePainted = false;
    QTimer *m_pageTimer = nullptr;
    // The editors' pages are made once the workspace is up and the user has paused.
    K8sEditorWarmup *m_editorWarmup = nullptr;
    std::optional<PendingScale> m_pendingScale;
    QPointer<K8sScaleSheet> m_scaleSheet;
    QPointer<K8sConnectionDiagnosticsSheet> m_diagnosticsSheet;
    K8sOperationsToast *m_toast = nullptr;
    K8sNavigator *m_navigator = nullptr;
    K8sCreateButton *m_createButton = nullptr;
    K8sWorkspaceWidthWatcher *m_widthWatcher = nullptr;
    QPointer<QWidget> m_prerequisites;
    std::optional<K8sProviderDiagnosticReport> m_shownPrerequisites;
    DrawerLayoutState m_ownDrawerState;
    // The shared drawer state, or this workspace's own when it was given none.
    DrawerLayoutState &drawerState() { return m_services.drawerState ? *m_services.drawerState : m_ownDrawerState; }
    const DrawerLayoutState &drawerState() const
    {
        return m_services.drawerState ? *m_services.drawerState : m_ownDrawerState;
    }
    PortForwardForm m_portForwardDraft;
    K8sTablePositions m_ownTablePositions;
};

} // namespace obre
