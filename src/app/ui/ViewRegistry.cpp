/*
 * Turns a view key into a widget through a table of factories that is filled once and shared by
 * every window. The factories keep no window of their own: each that needs one climbs from the
 * parent it is given to the enclosing ContentView and uses that window's model and services. Real
 * views are added first and placeholders last, because a key keeps the first factory it gets. A
 * tab reaches its view through its kind's descriptor, which names the key. When a service is
 * missing, a factory answers with nullptr, a placeholder, a label or an empty widget, depending on
 * the view, so callers must be ready for a null result.
 */
#include "app/ui/ViewRegistry.h"
#include "terminal/TerminalProgram.h"

#include "activity/HistoryFilters.h"
#include "automation/ui/AutomationOperationCatalogView.h"
#include "automation/ui/AutomationPages.h"
#include "automation/ui/AutomationWorkspaceView.h"
#include "activity/ui/HistoryMainView.h"
#include "activity/ui/HistorySidebarPanel.h"
#include "app/TabKinds.h"
#include "app/ui/ContentView.h"
#include "app/ui/FilesPlaceholder.h"
#include "app/ui/KubernetesViews.h"
#include "app/ui/NeighbourPlaceholder.h"
#include "app/ui/SFTPBrowserTab.h"
#include "app/ui/chrome/ChromeTabStrip.h"
#include "app/ui/chrome/FilesWorkspacePane.h"
#include "app/ui/chrome/SplitToolbarButton.h"
#include "appstate/AppState.h"
#include "files/ui/LocalFileBrowserView.h"
#include "files/ui/LocalTextFileTabView.h"
#include "workspace/ui/GlobalSearchActions.h"
#include "workspace/ui/GlobalSearchModal.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/KubernetesClusterWorkspaceView.h"
#include "app/ui/KubernetesWorkspaceHooks.h"
#include "kubernetes/ui/KubernetesImportSheet.h"
#include "identity/IdentityState.h"
#include "app/ui/HostDashboardViews.h"
#include "app/ui/IssueViews.h"
#include "app/ui/RightColumnViews.h"
#include "app/ui/MonitoringViews.h"
#include "identity/SharedInventoryState.h"
#include "identity/ui/SessionShareMenu.h"
#include "identity/ui/SharedSSHHostsSection.h"
#include "platform/UserDefaults.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/ui/RunbookStatusBar.h"
#include "runbooks/ui/RunbookWorkbenchFrame.h"
#include "runbooks/ui/RunbookWorkspaceView.h"
#include "runbooks/ui/RunbooksV2Root.h"
#include "runbooks/ui/RunbooksV2Sidebar.h"
#include "runbooks/workbench/RunbookWorkbenchModel.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "sessionimport/ui/SSHImportWizard.h"
#include "sessionimport/ui/ScreenshotImportWizard.h"
#include "model/TunnelsStore.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/ConnectivitySelection.h"
#include "tunnels/ui/TunnelDetailsView.h"
#include "tunnels/ui/TunnelLiveDashboardView.h"
#include "tunnels/ui/TunnelWizardView.h"
#include "tunnels/ui/TunnelsSidebarPanel.h"
#include "kubernetes/webui/access/KubernetesWebUISessions.h"
#include "web/ui/WebWorkspaceView.h"
#include "monitoring/SessionStatusEngine.h"
#include "workspace/ui/SessionListPanel.h"
#include "rdp/RDPConnectPlan.h"
#include "rdp/ui/RDPSessionView.h"
#include "security/InteractiveSSHRegistry.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalLauncher.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// What the window's RDP views work with: its session manager, tunnels, stored sessions and
// Vault; the desktop size follows the primary screen.
RDPTabServices windowRDPServices(AppState &model)
{
    // The callbacks below can be called long after this function returns, so they hold a guarded
    // pointer: once the model is destroyed it reads as null, and they return an empty list or do
    // nothing.
    QPointer<AppState> state(&model);
    RDPTabServices services;
    services.manager = model.services().rdpSessions;
    // Asks the store on each call, so tunnels added after the view was made are seen. A missing
    // store gives an empty list.
    services.tunnels = [state] {
        return state && state->services().tunnelsStore ? state->services().tunnelsStore->tunnels()
                                                       : QList<TunnelConfig>();
    };
    services.saveSession = [state](const Session &session) {
        if (state)
            state->updateSession(session);
    };
    services.vault = model.services().vault;
    // The primary screen is looked up at each call, so a changed one counts the next time. The
    // size is in device-independent pixels, not physical ones; with no screen there is no size at
    // all, rather than a zero one.
    services.screenSize = []() -> std::optional<QSizeF> {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return QSizeF(screen->size());
        return std::nullopt;
    };
    services.shareFolder = rdpShareFolder();
    return services;
}

// The workbench's SSH and RDP tabs over the window's shared terminals and RDP services.
RunbookBottomPanel::SessionPanes runbookSessionPanes(AppState &model)
{
    RunbookBottomPanel::SessionPanes panes;
    panes.sshTerminals = model.services().interactiveSSH;
    // Gathered here once and copied into the factory below, which outlives this function's locals.
    const TerminalServices terminals{model.services().terminalPreferences, model.services().credentials, nullptr};
    panes.terminalViews = [terminals](const std::shared_ptr<InteractiveSSHSession> &live, QWidget *parent) -> QWidget * {
        // Null in three cases: no live session, a session without a terminal, or a terminal whose
        // object is not a TerminalSession. All three end in the label, so the caller always gets a
        // widget.
        auto *terminal = live && live->terminal ? dynamic_cast<TerminalSession *>(live->terminal->object()) : nullptr;
        if (!terminal)
            return new QLabel(u"This terminal cannot be shown."_s, parent);
        // The stored font size is read each time a view is made, so a changed setting applies to
        // the terminals opened after it.
        return makeTerminalView(*terminal, storedTerminalFontSize(), terminals, parent);
    };
    // Without a session manager the RDP part keeps its default value, and just the SSH part is
    // filled in.
    if (model.services().rdpSessions)
        panes.rdp = windowRDPServices(model);
    return panes;
}

// What a view not built yet says in its place.
QString notAvailableSentence(ViewKey key)
{
    // Keys without a case of their own share the general sentence at the end. A new key therefore
    // works without an entry here, but the compiler will not point out that its sentence is
    // missing.
    switch (key) {
    case ViewKey::webWorkspace:
        return u"Web tabs are not available yet."_s;
    case ViewKey::hostDashboardWorkspace:
        return u"Host dashboards are not available yet."_s;
    case ViewKey::kubernetesYAMLTab:
        return u"YAML tabs are not available yet."_s;
    case ViewKey::sftpBrowser:
        return u"The remote file browser is not available yet."_s;
    case ViewKey::localFileBrowser:
        return u"The local file browser is not available yet."_s;
    case ViewKey::runbookTitleBarTabStrip:
        return u"Runbook tabs are not available yet."_s;
    case ViewKey::tunnelsSidebarPanel:
        return u"Tunnels are not available yet."_s;
    case ViewKey::tunnelWizard:
        return u"Creating tunnels is not available yet."_s;
    case ViewKey::tunnelDetails:
        return u"Tunnel details are not available yet."_s;
    case ViewKey::tunnelLiveDashboard:
        return u"The tunnel dashboard is not available yet."_s;
    // Both automation views share one sentence. Their factories also reach it at run time, through
    // placeholder(), when the window has no automation store.
    case ViewKey::automationOperationCatalog:
    case ViewKey::automationWorkspace:
        return u"Legacy runbooks are not available yet."_s;
    case ViewKey::runbooksV2Root:
        return u"Runbooks are not available yet."_s;
    case ViewKey::runbooksV2Sidebar:
        return u"The runbooks list is not available yet."_s;
    case ViewKey::issuesSidebarPanel:
    case ViewKey::issuesMain:
        return u"Issues are not available yet."_s;
    case ViewKey::kubernetesSidebarPanel:
        return u"The cluster list is not available yet."_s;
    case ViewKey::rightDashboardContainer:
        return u"The dashboard is not available yet."_s;
    case ViewKey::kubernetesImportSheet:
        return u"Importing clusters is not available yet."_s;
    case ViewKey::sshImportWizard:
        return u"Importing sessions from CSV is not available yet."_s;
    case ViewKey::sshScreenshotImportWizard:
        return u"Importing sessions from screenshots is not available yet."_s;
    // Also the answer for keys that have a real view and so do not normally ask for a sentence.
    default:
        return u"This view is not available yet."_s;
    }
}

// Returns a factory, not a widget. addPlaceholder stores it for keys nobody registered, while some
// real factories call it on the spot when their services are missing; in that second case the key
// is not marked in m_placeholders, since its registered factory is the real one.
ViewRegistry::Factory placeholder(ViewKey key)
{
    // The key is captured by value because the factory lives on in the registry. A view made
    // without a tab gets an empty session name.
    return [key](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        return new NeighbourPlaceholder(viewName(key), notAvailableSentence(key),
                                        tab ? tab->session.name : QString(), parent);
    };
}

// The model of the window a view is made in; none outside a window's content.
AppState *findWindowModel(QObject *object)
{
    // Starts with the object itself and stops at the nearest ContentView, so a chain of panel,
    // column and ContentView is climbed in two steps. The parent must already sit inside the
    // window when a factory runs: one that is attached later finds no model. A null object skips
    // the loop and gives null.
    while (object && !qobject_cast<ContentView *>(object))
        object = object->parent();
    // The static cast is valid because the loop ends on a non-null object only after qobject_cast
    // has recognised it as a ContentView.
    return object ? &static_cast<ContentView *>(object)->appState() : nullptr;
}

// The details of the saved tunnel or port forward the window selected; none when the
// selection names no saved item.
// The selected tunnel's details; a quiet sentence while none is selected (or it was just
// deleted), so the section never shows a hole.
QWidget *makeTunnelDetails(AppState &state, QWidget *parent)
{
    // Carries the same object name as the view key, so a lookup by that name finds the section
    // with or without a selection.
    const auto nothingSelected = [parent] {
        auto *label = new QLabel(u"Select a tunnel or port forward to see its details."_s, parent);
        label->setObjectName(viewName(ViewKey::tunnelDetails));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(u"color: #6E6E6E;"_s);
        return label;
    };
    // The selection holds a kind and an id, not the item itself. The kind picks the store to
    // search, and the id must match an item there; a missing store or an id without a match falls
    // through to the sentence at the end.
    const std::optional<ConnectivitySelection> selection = state.navigation().selectedConnectivity();
    if (!selection)
        return nothingSelected();
    const AppStateServices &services = state.services();
    if (selection->kind == ConnectivitySelection::Kind::ssh && services.tunnelsStore) {
        for (const TunnelConfig &tunnel : services.tunnelsStore->tunnels())
            if (tunnel.id == selection->id)
                return new TunnelDetailsView(tunnel, state, [&state, id = tunnel.id] {
                    // The id is copied into the callback because the tunnel it comes from is a
                    // loop variable, gone by the time the user asks to edit.
                    state.navigation().openTunnelWizard(id);
                }, parent);
    } else if (selection->kind == ConnectivitySelection::Kind::kubernetes && services.kubernetesStore) {
        // Port forwards are searched the same way, but their view gets an empty callback: there is
        // no wizard to open for them here.
        for (const kube::KubernetesPortForward &forward : services.kubernetesStore->portForwards())
            if (forward.id == selection->id)
                return new TunnelDetailsView(forward, state, {}, parent);
    }
    return nothingSelected();
}

// The wizard for the tunnel the window edits (a new one when none), closing through the window.
QWidget *makeTunnelWizard(AppState &state, QWidget *parent)
{
    const AppStateServices &services = state.services();
    // The context below holds what these five pointers point to, so all of them must be there
    // before it is built. The tunnel manager is not in the list because the callbacks that use it
    // check for it themselves.
    if (!services.tunnelsStore || !services.tunnelPresets || !services.recentValues || !services.logger
        || !services.audit)
        return nullptr;
    Navigation &navigation = state.navigation();
    // Taken after the service check, so a pending preset request is left alone when no wizard can
    // be made.
    const std::optional<TunnelPresetRequest> pending = navigation.take<TunnelPresetRequest>();
    TunnelWizardContext context{
        *services.tunnelsStore,
        *services.tunnelPresets,
        *services.recentValues,
        *services.audit,
        *services.logger,
        [&state] { return state.inventory().sessions(); },
        [manager = services.tunnelManager](const TunnelConfig &tunnel, const Session &session) {
            // Without a manager the tunnel is not started, and the wizard hears nothing of it.
            if (manager)
                manager->start(tunnel, session);
        },
        [manager = services.tunnelManager](const QUuid &id) {
            if (!manager)
                return false;
            // A tunnel that is reconnecting counts as running, just like an active one; every
            // other state, and a missing manager, gives false.
            const TunnelLifecycleState s = manager->state(id);
            return s.state == TunnelLifecycleState::Case::active || s.state == TunnelLifecycleState::Case::reconnecting;
        },
        [&state](const QUuid &id) {
            // The order counts: the tunnel is removed first, then runtimes are stopped, and the
            // inventory is saved last so that the save comes after the removal.
            state.deleteTunnel(id);
            state.stopZombieTunnelRuntimes();
            state.inventory().save();
        },
        [&state] { state.inventory().save(); },
    };
    // The preset is handed over only if a request was pending; otherwise the wizard is given none.
    // The id of the edited tunnel is passed along separately.
    auto *wizard = new TunnelWizardView(std::move(context), navigation.editingTunnelId(),
                                        pending ? std::optional(pending->preset) : std::nullopt, parent);
    // The wizard does not close itself here: it reports that it is done, and the navigation ends
    // the wizard. With the navigation as context object, the connection goes away when either side
    // is destroyed.
    QObject::connect(wizard, &TunnelWizardView::closed, &navigation, [&navigation] { navigation.closeTunnelWizard(); });
    return wizard;
}

} // namespace

// Every caller gets the same registry. It is const, so nothing can be registered once this has
// returned; a new built-in view has to be added inside the initialiser, ahead of the placeholder
// loop.
const ViewRegistry &ViewRegistry::builtIn()
{
    // A function-local static: the lambda runs on the first call, and the language makes other
    // threads wait until it has finished. No window needs to exist at that point, since the
    // factories look for one only when they run.
    static const ViewRegistry registry = [] {
        ViewRegistry r;
        // Built views register here, before the placeholders fill the remaining names.
        // Views that act on the window's model are made only inside a window.
        r.add(ViewKey::sessionListPanel, [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            // Outside a window there is no model to work with, so the factory gives nullptr and
            // not a placeholder. Several factories below follow the same rule.
            if (!state)
                return nullptr;
            AppState &model = *state;
            auto *panel = new SessionListPanel(model, nullptr, parent);
            // The getter for the shared inventory is copied, and it is called each time the menu
            // is filled, so an inventory that appears later is still found. A missing getter
            // passes nullptr on.
            panel->setShareMenu([panel, sharedInventory = model.services().sharedInventory](QMenu &menu,
                                                                                          const Session &session) {
                addSessionShareMenu(menu, session, sharedInventory ? sharedInventory() : nullptr, panel);
            });
            return panel;
        });
        r.add(ViewKey::sharedSSHHostsSection, [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            if (!state)
                return nullptr;
            AppState &model = *state;
            // Unlike the share menu above, this asks the getter once, while the section is being
            // made; the section is given whatever inventory exists at that moment.
            const auto &sharedInventory = model.services().sharedInventory;
            return new SharedSSHHostsSection(
                sharedInventory ? sharedInventory() : nullptr,
                [&model](const Session &session) { model.openSession(session); }, parent);
        });
        // Needs a tab, as makeTabView provides. The window model may be null and is passed on as
        // it is.
        r.add(ViewKey::filesWorkspace, [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
            return new FilesWorkspacePane(*tab, findWindowModel(parent), parent);
        });
        r.add(ViewKey::chromeTabStrip, [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            return state ? new ChromeTabStrip(*state, parent) : nullptr;
        });
        // The session toolbar places it while a split is set.
        r.add(ViewKey::splitToolbarButton, [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            return state ? new SplitToolbarButton(*state, parent) : nullptr;
        });
        r.add(ViewKey::globalSearchModal, [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            return state ? makeWindowGlobalSearch(*state, parent) : nullptr;
        });
        r.add(ViewKey::kubernetesClusterWorkspace,
              [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
                  // Null when there is no tab or when the tab holds another kind of data. The view
                  // is still made then, with a null cluster id.
                  const auto *data = tab ? std::get_if<KubernetesTabData>(&tab->data) : nullptr;
                  AppState *model = findWindowModel(parent);
                  if (!model)
                      return nullptr;
                  // Guarded because the callback below may run after the parent has gone; it then
                  // starts from null and its loop does nothing.
                  QPointer<QWidget> anchor = parent;
                  auto services = KubernetesClusterWorkspaceView::windowServices(model->services(), [anchor] {
                      // Climbs when it is called, not when the view is made, so it shows the
                      // dashboard of the window the parent sits in at that time.
                      for (QObject *object = anchor; object; object = object->parent())
                          if (auto *content = qobject_cast<ContentView *>(object))
                              content->appState().navigation().setDashboardVisible(true);
                  });
                  services.hooks = kubernetesWorkspaceHooks(model->services());
                  services.inspectorInColumn = true;
                  // The list holds the program first and its arguments after it: for "kubectl",
                  // "get", "pods", first() is "kubectl" and mid(1) is "get", "pods". An empty list
                  // is ignored, because first() needs at least one element.
                  services.runInTerminal = [state = QPointer<AppState>(model)](const QString &title,
                                                                               const QStringList &program) {
                      if (state && !program.isEmpty())
                          state->openProgram(title, {terminalProgramCommand(program.first(), program.mid(1)), {}, {}, false, {}});
                  };
                  services.openYamlTab = [guarded = QPointer<AppState>(model)](
                                             const QUuid &clusterId, const K8sWrite &object, const QString &text) {
                      if (!guarded)
                          return;
                      // The cluster is looked up when the YAML tab is opened, so its name is
                      // current. With no store, or a cluster no longer in it, the tab still opens,
                      // with an empty cluster name.
                      KubernetesStore *store = guarded->services().kubernetesStore;
                      const auto record = store ? store->cluster(clusterId) : std::nullopt;
                      guarded->openKubernetesYAMLTab(clusterId, record ? record->clusterName : QString(),
                                                     object.path, object.kind, object.name, object.namespaceName,
                                                     text);
                  };
                  services.openTerminal = [guarded = QPointer<AppState>(model)](const QString &title,
                                                                                 TerminalProgram program) {
                      if (guarded)
                          guarded->openProgram(title, std::move(program));
                  };
                  // The null id stands for all three cases at once: no tab, a tab of another kind,
                  // or a cluster that has no id.
                  return new KubernetesClusterWorkspaceView(data ? data->cluster.id.value_or(QUuid()) : QUuid(),
                                                            services, parent);
              });
        // Closes by clearing the store's flag, as the window's own dismissal does.
        r.add(ViewKey::kubernetesImportSheet, [](auto *, QWidget *parent) -> QWidget * {
            AppState *model = findWindowModel(parent);
            // Covers both a missing window and a window without a cluster store; either way no
            // sheet is made.
            KubernetesStore *store = model ? model->services().kubernetesStore : nullptr;
            if (!store)
                return nullptr;
            // The sheet's close callback holds the store through a guard, so closing after the
            // store has been destroyed does nothing. The two import wizards below guard the
            // window's model for the same reason.
            QPointer<KubernetesStore> guarded = store;
            return new KubernetesImportSheet(*store, [guarded] {
                if (guarded)
                    guarded->setShowImportSheet(false);
            }, {}, parent);
        });
        // Closes by clearing the window's flag, as the window's own dismissal does.
        r.add(ViewKey::sshImportWizard, [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            if (!state)
                return nullptr;
            QPointer<AppState> guarded = state;
            return new SSHImportWizard(*state, [guarded] {
                if (guarded)
                    guarded->navigation().setImportingSSH(false);
            }, parent);
        });
        r.add(ViewKey::sshScreenshotImportWizard, [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            if (!state)
                return nullptr;
            QPointer<AppState> guarded = state;
            return new SSHScreenshotImportWizard(*state, [guarded] {
                if (guarded)
                    guarded->navigation().setImportingSSHFromImage(false);
            }, parent);
        });
        r.add(ViewKey::runbooksV2Sidebar, [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            // Both are dereferenced below, so both must exist. Here a missing window or service
            // leads to the placeholder instead of nullptr, so the sidebar still has something to
            // show.
            if (!state || !state->services().runbookProjects || !state->services().runbookRuns)
                return placeholder(ViewKey::runbooksV2Sidebar)(tab, parent);
            return new RunbooksV2Sidebar(state->navigation(), *state->services().runbookProjects,
                                         *state->services().runbookRuns, parent);
        });
        r.add(ViewKey::runbooksV2Root, [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            // The list covers what the root itself takes and what its launch callback uses later.
            // Checking everything up front means the callback, which runs after this factory has
            // returned, does not have to check again; a service newly used there belongs in this
            // condition too.
            if (!state || !state->services().runbookProjects || !state->services().runbookRuns
                || !state->services().runbookChanges || !state->services().editorHosts
                || !state->services().runbookWorkspace || !state->services().runbookDrawerLayout)
                return placeholder(ViewKey::runbooksV2Root)(tab, parent);
            const RunbookLiveRunView::Services services{state->services().runbookRuns,
                                                        state->services().runbookProjects, &state->navigation()};
            // The workbench is not built here: the root receives this function and supplies the
            // launch callback and the parent when it wants one. The services are captured by value
            // because the local ends with the factory.
            return new RunbooksV2Root(services, [state, services](RunbooksV2Root::LaunchCallback onLaunch, QWidget *p) {
                RunbookWorkspaceView::Services workbench{state, state->services().runbookWorkspace,
                                                         state->services().runbookDrawerLayout, services.projects,
                                                         services.registry, state->services().runbookChanges,
                                                         state->services().editorHosts, runbookSessionPanes(*state)};
                auto *view = new RunbookWorkspaceView(std::move(workbench), std::move(onLaunch), nullptr);
                // The frame gets the parent the root supplied, while the view inside was made with
                // none and is handed to the frame.
                auto *frame = new RunbookWorkbenchFrame(view, {state->services().runbookWorkspace, &state->navigation(),
                                                               services.projects, services.registry},
                                                        p);
                // The status bar counts the workbench's working copy, unsaved edits included.
                QObject::connect(&view->model(), &RunbookWorkbenchModel::pipelineChanged, frame, [frame, view] {
                    frame->statusBar()->setPipeline(view->model().pipeline());
                });
                // The signal reports later changes only, so the pipeline the model already holds
                // is set once by hand. Without this the status bar would wait for the first edit.
                frame->statusBar()->setPipeline(view->model().pipeline());
                return frame;
            }, parent);
        });
        // A window model without the automation store (tests) shows the placeholder.
        r.add(ViewKey::automationWorkspace, [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            // Null both outside a window and in a window without the store, so one check covers
            // the two cases.
            AutomationOperationStore *store = state ? state->services().automationOperations : nullptr;
            if (!store)
                return placeholder(ViewKey::automationWorkspace)(tab, parent);
            return new AutomationWorkspaceView(*store, UserDefaults::standard(), parent);
        });
        r.add(ViewKey::automationOperationCatalog, [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            AutomationOperationStore *store = state ? state->services().automationOperations : nullptr;
            if (!store)
                return placeholder(ViewKey::automationOperationCatalog)(tab, parent);
            return new AutomationOperationCatalogView(*store, parent);
        });
        r.add(ViewKey::tunnelsSidebarPanel, [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            return state ? new TunnelsSidebarPanel(*state, parent) : nullptr;
        });
        r.add(ViewKey::tunnelWizard, [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            return state ? makeTunnelWizard(*state, parent) : nullptr;
        });
        r.add(ViewKey::tunnelDetails, [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            return state ? makeTunnelDetails(*state, parent) : nullptr;
        });
        r.add(ViewKey::tunnelLiveDashboard, [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            return state ? new TunnelLiveDashboardView(*state, parent) : nullptr;
        });
        r.add(ViewKey::historyMain, [](auto *, QWidget *parent) -> QWidget * {
            AppState *model = findWindowModel(parent);
            // The audit and the logger are dereferenced below, so without either there is no view.
            if (!model || !model->services().audit || !model->services().logger)
                return nullptr;
            return new HistoryMainView(HistoryFilters::of(model->navigation()), *model->services().audit,
                                       UserDefaults::standard(), *model->services().logger, parent);
        });
        // These helpers register views of their own in the same table. The window lookup is
        // private to this code, so it is passed in as a function. They have to run before the
        // placeholder loop, which would otherwise take their keys.
        addIssueViews(r, [](QWidget *parent) { return findWindowModel(parent); });
        addHostDashboardViews(r, [](QWidget *parent) { return findWindowModel(parent); });
        addRightColumnViews(r, [](QWidget *parent) { return findWindowModel(parent); });
        addMonitoringViews(r, [](QWidget *parent) { return findWindowModel(parent); });
        r.add(ViewKey::historySidebarPanel, [](auto *, QWidget *parent) -> QWidget * {
            AppState *model = findWindowModel(parent);
            if (!model || !model->services().audit)
                return nullptr;
            // The filters come from the window's navigation, as they do for the main history view,
            // so the two views of one window draw on the same source.
            return new HistorySidebarPanel(HistoryFilters::of(model->navigation()), *model->services().audit, parent);
        });
        // An RDP tab: its engine lives in the window's session manager, so the view may come and go.
        r.add(ViewKey::rdpSession, [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
            AppState *model = findWindowModel(parent);
            if (!model)
                return nullptr;
            // Inside a window, a missing tab or session manager gives a hint in place of the
            // desktop; nullptr is left for the case without a window.
            if (!tab || !model->services().rdpSessions) {
                auto *label = new QLabel(u"Open a remote desktop session from the sidebar."_s, parent);
                label->setObjectName(viewName(ViewKey::rdpSession));
                label->setAlignment(Qt::AlignCenter);
                label->setStyleSheet(u"color: #6E6E6E;"_s);
                return label;
            }
            RDPTabServices services = windowRDPServices(*model);
            // The tab's id goes along with its session, so two tabs open on the same session stay
            // distinct.
            return new RDPSessionView(tab->id, tab->session, std::move(services), parent);
        });
        // The window's own editor hosts: a closed tab's host goes with it.
        r.add(ViewKey::localTextFileTab, [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
            AppState *model = findWindowModel(parent);
            // No placeholder here: without a tab, a window or the editor hosts the factory gives
            // nullptr.
            if (!tab || !model || !model->services().editorHosts)
                return nullptr;
            return new LocalTextFileTabView(*tab, *model->services().editorHosts, parent);
        });
        // A local-files tab's browser: its folder goes to the window's model, text files to
        // the window's text-file tabs.
        r.add(ViewKey::localFileBrowser, [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
            AppState *model = findWindowModel(parent);
            // On unless the setting holds false.
            const bool automaticSizes =
                UserDefaults::standard().value(u"obreAutoCalcLocalFolderSizes"_s).toString().compare(u"false"_s, Qt::CaseInsensitive) != 0;
            // May be null, since this browser is also made outside a window; it then works without
            // a folder size service.
            localfiles::FolderSizeService *sizes = model ? model->services().folderSizes : nullptr;
            auto *view = new LocalFileBrowserView(QDir::homePath(), {nullptr, sizes, automaticSizes, 250}, parent);
            // Both callbacks need the window, and recording a folder also needs the tab's session.
            // Without either, the browser still opens at the home folder but reports nothing.
            if (model && tab) {
                QPointer<AppState> state(model);
                // The session id is copied because the tab pointer is only counted on while the
                // factory runs. The guarded model makes a late call do nothing.
                view->onPathChanged = [state, session = tab->session.id](const QString &folder) {
                    if (state)
                        state->files().recordLocalDirectory(session, QUrl::fromLocalFile(folder));
                };
                view->onOpenTextFile = [state](const QString &file) {
                    if (state)
                        state->openLocalTextFile(QUrl::fromLocalFile(file));
                };
            }
            return view;
        });
        // The selected web tab's page; the layer makes a new view when another tab is selected.
        r.add(ViewKey::webWorkspace, [](const WorkspaceTab *given, QWidget *parent) -> QWidget * {
            AppState *model = findWindowModel(parent);
            // An empty widget instead of nullptr, so the caller has a page to place even when the
            // window lacks a service the web view needs.
            if (!model || !model->services().audit || !model->services().trustedCertificates
                || !model->services().tlsProxies)
                return new QWidget(parent);
            // A tab that was passed in wins over the selection. Without one, the selected tab is
            // used if it is a web tab: with tabs A and B and B selected, B is taken when it holds
            // a page, and if B is a terminal nothing is found, even if A is a web tab.
            const WorkspaceTab *tab = given;
            const std::optional<QUuid> selected = model->tabs().selectedTabId();
            for (const WorkspaceTab &candidate : model->tabs().activeTabs())
                if (!tab && selected && candidate.id == *selected && candidate.web())
                    tab = &candidate;
            // Also catches a passed-in tab that is not a web tab; what follows reads its web data
            // without asking again.
            if (!tab || !tab->web())
                return new QWidget(parent);
            const WebTabData &web = *tab->web();
            WebTabContent content{tab->id, web.url, web.linkedTunnelId, web.tunnelWasDeleted,
                                  tab->session.environment == EnvironmentID::prod, toRaw(tab->session.environment)};
            WebWorkspaceServices services;
            services.audit = model->services().audit;
            services.trustStore = model->services().trustedCertificates;
            services.tlsProxies = model->services().tlsProxies;
            services.mirror = &model->webMirror();
            services.tunnels = model->services().tunnelsStore;
            // Null when there is no such service or when it is of another class, so the web view
            // may be given none.
            services.webUI = dynamic_cast<KubernetesWebUISessions *>(model->services().webUIService);
            // The page's state comes from the window's mirror under the tab's id and is shared, so
            // it is not owned by the view alone.
            const std::shared_ptr<WebTabState> state = model->webMirror().webTabState(tab->id);
            auto *view = new WebWorkspaceView(std::move(content), state, std::move(services), parent);
            // A web session's dot follows its page's loads while the page is shown.
            if (SessionStatusEngine *engine = model->services().sessionStatus; engine && tab->session.type == SessionType::web) {
                // Copied for the handlers below, which run long after the tab pointer was handed
                // in.
                const QUuid sessionId = tab->session.id;
                // The state is captured as a plain pointer on purpose. It is the sender, so it
                // exists whenever the handler runs, whereas a shared pointer kept in its own
                // connection would hold it alive for as long as the view exists.
                QObject::connect(state.get(), &WebTabState::isLoadingChanged, view, [engine, sessionId, page = state.get()] {
                    // Only the start of a load is reported here. Its end comes through
                    // navigationEnded, which knows the outcome, so a normal load goes from
                    // connecting to healthy, and a failed one from connecting to disconnected.
                    if (page->isLoading())
                        engine->setStatus(ClusterConnectionVisualState::connecting, sessionId, SessionStatusSource::web);
                });
                // The view is the context object, so the status stops following the page as soon
                // as the view is destroyed.
                QObject::connect(state.get(), &WebTabState::navigationEnded, view, [engine, sessionId](bool succeeded) {
                    engine->setStatus(succeeded ? ClusterConnectionVisualState::healthy
                                                : ClusterConnectionVisualState::disconnected,
                                      sessionId, SessionStatusSource::web);
                });
            }
            return view;
        });
        // This factory and the two after it are built elsewhere and receive the window lookup,
        // which they could not reach by name.
        r.add(ViewKey::sftpBrowser, sftpBrowserViewFactory([](QObject *object) { return findWindowModel(object); }));
        r.add(ViewKey::kubernetesSidebarPanel,
              kubernetesSidebarViewFactory([](QObject *object) { return findWindowModel(object); }));
        r.add(ViewKey::kubernetesYAMLTab,
              kubernetesYAMLTabViewFactory([](QObject *object) { return findWindowModel(object); }));
        r.add(ViewKey::filesPlaceholder, [](auto *, QWidget *parent) { return makeFilesPlaceholder(parent); });
        // Terminal panes are the terminal stack's own: their kind's view is made by no one.
        const TabKindRegistry &kinds = TabKindRegistry::builtIn();
        // Goes through every key and relies on addPlaceholder to refuse those already taken, so
        // its result is ignored: sessionListPanel keeps its real factory, while a key nobody
        // registered gets a placeholder. The view key of a kind placed in the terminal stack is
        // skipped and stays without a factory, so make() gives nullptr for it.
        for (ViewKey key : allViewKeys)
            if (!std::any_of(kinds.all().cbegin(), kinds.all().cend(), [key](const TabKindDescriptor &kind) {
                    return kind.view == key && kind.placement == TabPlacement::terminalStack;
                }))
                r.addPlaceholder(key);
        return r;
    }();
    return registry;
}

// The mark is set only once the factory has been accepted. A key that already has a real view is
// refused and therefore never counted as a placeholder.
bool ViewRegistry::addPlaceholder(ViewKey key)
{
    if (!add(key, placeholder(key)))
        return false;
    m_placeholders[std::size_t(key)] = true;
    return true;
}

// The first registration wins: a second one for the same key is refused and not swapped in. An
// empty factory is refused as well, so it cannot occupy a key and keep the placeholder out.
bool ViewRegistry::add(ViewKey key, Factory factory)
{
    if (contains(key) || !factory)
        return false;
    m_factories[std::size_t(key)] = std::move(factory);
    return true;
}

// A null result has two causes the caller cannot tell apart: no factory is registered for the key,
// or the factory declined because something it needs was missing. The tab may be null for views
// that do not belong to one.
QWidget *ViewRegistry::make(ViewKey key, const WorkspaceTab *tab, QWidget *parent) const
{
    const Factory &factory = m_factories[std::size_t(key)];
    return factory ? factory(tab, parent) : nullptr;
}

// The tab's kind leads to its descriptor, the descriptor to a view key, and make() does the rest.
// For a kind placed in the terminal stack the result is nullptr, since its pane is made by the
// stack. The factory receives the address of the caller's tab, so what a view needs later has to
// be copied.
QWidget *ViewRegistry::makeTabView(const WorkspaceTab &tab, QWidget *parent) const
{
    return make(TabKindRegistry::builtIn().of(tab.kind()).view, &tab, parent);
}

} // namespace obre
