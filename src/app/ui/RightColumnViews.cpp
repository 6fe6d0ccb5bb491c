/*
 * Fills the window's right-hand column: a table maps each kind of content to a factory, and one
 * registered view hands that table to the container that shows it. The factories run later than
 * the call that builds the table, so they hold the window model through a QPointer and test it on
 * each run. A factory that lacks its model, tab or inspector service returns null, except the
 * remote desktop one, which shows a placeholder instead. Panels get what they need as a struct of
 * pointers and callbacks, filled from the model's services when the panel is made.
 */
#include "app/ui/RightColumnViews.h"

#include "app/ui/ContentView.h"
#include "appstate/AppState.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "modules/TabKinds.h"
#include "modules/ui/ViewRegistry.h"
#include "rdp/RDPSessionManager.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPInfoPanel.h"
#include "rdp/ui/RDPRemoteActions.h"
#include "rightcolumn/ui/DashboardBlocks.h"
#include "rightcolumn/ui/HostDashboardPanel.h"
#include "rightcolumn/ui/KubernetesInspectorContainer.h"
#include "rightcolumn/ui/RightDashboardContainer.h"
#include "rightcolumn/ui/WebDashboardPanel.h"
#include "runbooks/legacy/RunbookExecutor.h"
#include "runbooks/legacy/RunbookStore.h"
#include "runbooks/ui/RunbookRightPanelTab.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QPointer>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// The cluster workspace of the window showing the cluster; none while it is not made.
KubernetesClusterWorkspaceView *clusterWorkspace(QWidget *from, const QUuid &clusterId)
{
    // Starting at the top-level window finds a workspace anywhere in it, not just below the asking
    // widget. If two workspaces show the same cluster, the first one found is taken.
    QWidget *window = from->window();
    for (auto *workspace : window->findChildren<KubernetesClusterWorkspaceView *>())
        if (workspace->state().clusterId() == clusterId)
            return workspace;
    return nullptr;
}

// Each entry makes one panel under the given parent. Work that must wait for a choice or a
// connection belongs inside the entry, not beside it, because this function runs only once per
// container.
RightDashboardContainer::Panels panels(AppState &state)
{
    QPointer<AppState> guarded(&state);
    RightDashboardContainer::Panels p;
    p[RightColumnContent::remoteDesktopInfo] = [guarded](const RightColumnChoice &choice, QWidget *parent) -> QWidget * {
        RDPSessionManager *manager = guarded ? guarded->services().rdpSessions : nullptr;
        // No model, no manager and no tab all end in the same placeholder, so the column still has
        // something to show.
        if (!manager || !choice.tab)
            return new DashboardPlaceholder(u"display"_s, 26, u"Not connected"_s,
                                            u"The connection's details show\nonce it starts."_s, parent);
        // The tab's engine starts with its first connection, often after the column was
        // made: the column follows the manager so it shows the live session, not its absence.
        auto *holder = new QWidget(parent);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        // The session last shown, on the heap because the lambda is copied: the copy called
        // directly below and the copy held by the connection must see the same value. The QPointer
        // inside turns null when the session is destroyed.
        auto shown = std::make_shared<QPointer<RDPSession>>();
        const auto follow = [holder, layout, manager = QPointer(manager), shown, tabId = choice.tab->id,
                             session = choice.tab->session] {
            RDPSession *engine = manager ? manager->engineOf(tabId) : nullptr;
            // Rebuilds only when the session has changed. The count test lets the first run
            // through: before a connection both sides are null and equal, and without the test the
            // holder would stay empty.
            if (layout->count() > 0 && engine == shown->data())
                return;
            // takeAt gives up the layout item but does not delete its widget, so both are deleted
            // here. The old box takes the panel inside it along.
            while (QLayoutItem *item = layout->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            *shown = engine;
            // Before the first connection the details show the saved session over an idle one.
            auto *box = new QWidget(holder);
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            QList<QAction *> actions;
            // The remote actions work on a live session; without one the panel gets an empty
            // action list.
            if (engine)
                actions = (new RDPRemoteActions(session, *engine, &manager->audit(), box))->panelActions();
            auto *info = new RDPInfoPanel(session, engine ? *engine : RDPSession::placeholder(), actions, box);
            // Beside the desktop the panel keeps its own width; here it fills the column.
            info->setMinimumWidth(0);
            // QWIDGETSIZE_MAX is Qt's value for no maximum, so this lifts a width limit the panel
            // may have set on itself.
            info->setMaximumWidth(QWIDGETSIZE_MAX);
            boxLayout->addWidget(info);
            layout->addWidget(box);
        };
        // Run once directly, so that the holder has its content before it is returned.
        follow();
        // Queued, so the old panel is deleted from the event loop and not in the middle of the
        // manager's signal. With the holder as context, the connection ends when the column drops
        // the holder.
        QObject::connect(manager, &RDPSessionManager::enginesChanged, holder, follow, Qt::QueuedConnection);
        return holder;
    };
    p[RightColumnContent::clusterInspector] = [guarded](const RightColumnChoice &choice, QWidget *parent) -> QWidget * {
        if (!guarded || !guarded->services().kubernetesInspector)
            return nullptr;
        KubernetesInspectorContainer::Services services;
        services.inspector = guarded->services().kubernetesInspector;
        services.hideColumn = [guarded] {
            if (guarded)
                guarded->navigation().setDashboardVisible(false);
        };
        // The pane comes from the cluster's own workspace view, looked up at the time of the call;
        // the result is null while this window has no workspace for that cluster.
        services.makeInspector = [](const QUuid &clusterId, QWidget *parent, std::function<void()> close) -> QWidget * {
            KubernetesClusterWorkspaceView *workspace = clusterWorkspace(parent, clusterId);
            return workspace ? workspace->makeInspectorPane(parent, std::move(close)) : nullptr;
        };
        // A null id means that no cluster is chosen. It becomes nullopt here, so the container
        // never gets a null UUID as if it were a cluster.
        const std::optional<QUuid> clusterId = choice.subject.isNull() ? std::nullopt : std::optional(choice.subject);
        return new KubernetesInspectorContainer(clusterId, std::move(services), parent);
    };
    p[RightColumnContent::webDashboard] = [guarded](const RightColumnChoice &choice, QWidget *parent) -> QWidget * {
        if (!guarded || !choice.tab)
            return nullptr;
        WebDashboardPanel::Services services;
        services.appState = guarded;
        services.tunnels = guarded->services().tunnelsStore;
        services.tunnelManager = guarded->services().tunnelManager;
        return new WebDashboardPanel(choice.tab->id, std::move(services), parent);
    };
    p[RightColumnContent::hostDashboard] = [guarded](const RightColumnChoice &choice, QWidget *parent) -> QWidget * {
        if (!guarded || !choice.tab)
            return nullptr;
        // This reference is only used until the panel is made. The runbook callback below outlives
        // it and therefore asks the model for its services again.
        const AppStateServices &window = guarded->services();
        HostDashboardPanel::Services services;
        services.appState = guarded;
        services.inventory = window.hostInventory;
        services.metrics = window.hostMetrics;
        services.tunnels = window.tunnelsStore;
        services.tunnelManager = window.tunnelManager;
        services.connectivity = window.connectivity;
        services.prodAccess = window.prodAccess;
        services.issues = window.issues;
        services.health = window.healthChecks;
        services.audit = window.audit;
        // The callback is set only when these four services exist; otherwise it stays empty. The
        // built-in runbooks and their executor are not part of the condition and are passed on as
        // they are.
        if (window.runbookProjects && window.runbookRuns && window.runbookChanges && window.runbookWorkspace)
            services.makeRunbooks = [guarded](const Session &host, QWidget *parent) -> QWidget * {
                if (!guarded)
                    return nullptr;
                const AppStateServices &s = guarded->services();
                return new RunbookRightPanelTab(host, {guarded, s.runbookWorkspace, s.runbookProjects,
                                                       s.runbookRuns, s.runbookChanges, s.builtInRunbooks,
                                                       s.builtInRunbookExecutor},
                                                parent);
            };
        return new HostDashboardPanel(choice.tab->session, std::move(services), parent);
    };
    return p;
}

} // namespace

// The model is looked up from the parent each time a view is made, so one registration can serve
// several windows, each with its own table of panels.
void addRightColumnViews(ViewRegistry &registry, std::function<AppState *(QWidget *)> windowModel)
{
    registry.add(ViewKey::rightDashboardContainer, [windowModel](const WorkspaceTab *, QWidget *parent) -> QWidget * {
        AppState *model = windowModel(parent);
        if (!model)
            return nullptr;
        return new RightDashboardContainer(*model, TabKindRegistry::builtIn(), panels(*model), parent);
    });
}

} // namespace obre
