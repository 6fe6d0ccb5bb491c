/*
 * Joins the window's own views, look and sidebar section to the program through the functions
 * collected in one module value. The view factories get a parent widget and find the window's
 * model from it when they run, so one registration can serve several windows. The callbacks given
 * to the cluster workspace can outlive the factory call; those that use the model keep it in a
 * QPointer and test it each time. Start-up work for the whole application is kept apart from the
 * views and runs in a fixed order.
 */
#include "app/ui/ShellModule.h"

#include "app/AppInfo.h"
#include "app/ui/AppPalette.h"
#include "app/ui/ContentView.h"
#include "app/ui/FilesPlaceholder.h"
#include "app/ui/KubernetesWorkspaceHooks.h"
#include "app/ui/ProductMark.h"
#include "app/ui/RightColumnViews.h"
#include "app/ui/chrome/ChromeTabStrip.h"
#include "app/ui/chrome/FilesWorkspacePane.h"
#include "app/ui/chrome/SplitToolbarButton.h"
#include "appstate/AppState.h"
#include "globalsearch/ui/GlobalSearchActions.h"
#include "globalsearch/ui/GlobalSearchModal.h"
#include "identity/ui/SessionShareMenu.h"
#include "kubernetes/workspace/K8sSidebarSelection.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "modules/SidebarSections.h"
#include "modules/TabKinds.h"
#include "modules/ViewKeys.h"
#include "modules/ui/ViewRegistry.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/WheelFocusGuard.h"
#include "sessionlist/ui/SessionListPanel.h"
#include "model/TerminalProgram.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    // The sessions section's list, and the file browser section's: the same sessions without
    // the clusters.
    for (const ViewKey key : {ViewKey::sessionListPanel, ViewKey::fileBrowserSessionList})
        r.add(key, [windowModel, key](auto *, QWidget *parent) -> QWidget * {
            AppState *state = windowModel(parent);
            if (!state)
                return nullptr;
            AppState &model = *state;
            auto *panel = new SessionListPanel(model, nullptr, parent);
            // Both lists are the same class, so the name taken from the key is what tells them
            // apart in the widget tree.
            panel->setObjectName(viewName(key));
            panel->setListsClusters(key == ViewKey::sessionListPanel);
            // A cluster chosen in the list becomes the window's selection before its tab opens;
            // a list outside a window keeps opening the tab by itself.
            if (key == ViewKey::sessionListPanel)
                panel->setOnSelectCluster(
                    [panel, own = panel->onSelectCluster()](const std::optional<QUuid> &clusterId) {
                        // The walk starts from the panel's parent at the time of the choice, so it
                        // still works if the panel has been moved since it was made. The nearest
                        // ContentView takes the selection.
                        for (QObject *object = panel->parent(); object; object = object->parent())
                            if (auto *content = qobject_cast<ContentView *>(object)) {
                                content->selectCluster(clusterId);
                                return;
                            }
                        // The handler the panel had before this one replaced it; it was captured
                        // while the new one was being built. It runs only when no ContentView
                        // encloses the panel.
                        if (own)
                            own(clusterId);
                    });
            // The callable is copied now but called each time the menu is filled, so the menu
            // works with the inventory of that moment. With no callable set, the menu is given a
            // null inventory.
            panel->setShareMenu(
                [panel, sharedInventory = model.services().sharedInventory](QMenu &menu, const Session &session) {
                    addSessionShareMenu(menu, session, sharedInventory ? sharedInventory() : nullptr, panel);
                });
            return panel;
        });
    // This view needs a tab, which is dereferenced here. The model is passed on as found, even
    // when it is null.
    r.add(ViewKey::filesWorkspace, [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        return new FilesWorkspacePane(*tab, windowModel(parent), parent);
    });
    r.add(ViewKey::chromeTabStrip, [windowModel](auto *, QWidget *parent) -> QWidget * {
        AppState *state = windowModel(parent);
        return state ? new ChromeTabStrip(*state, parent) : nullptr;
    });
    // The session toolbar places it while a split is set.
    r.add(ViewKey::splitToolbarButton, [windowModel](auto *, QWidget *parent) -> QWidget * {
        AppState *state = windowModel(parent);
        return state ? new SplitToolbarButton(*state, parent) : nullptr;
    });
    r.add(ViewKey::globalSearchModal, [windowModel](auto *, QWidget *parent) -> QWidget * {
        AppState *state = windowModel(parent);
        return state ? makeWindowGlobalSearch(*state, parent) : nullptr;
    });
    r.add(ViewKey::kubernetesClusterWorkspace, [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        // get_if gives null when the tab holds another kind of data, so both a missing tab and a
        // tab of another kind lead to a workspace with a null cluster id.
        const auto *data = tab ? std::get_if<KubernetesTabData>(&tab->data) : nullptr;
        AppState *model = windowModel(parent);
        if (!model)
            return nullptr;
        // The callback below may run after the parent is gone. The QPointer is null then, and the
        // loop ends without a step.
        QPointer<QWidget> anchor = parent;
        auto services = KubernetesClusterWorkspaceView::windowServices(model->services(), [anchor] {
            for (QObject *object = anchor; object; object = object->parent())
                if (auto *content = qobject_cast<ContentView *>(object))
                    content->appState().navigation().setDashboardVisible(true, DashboardMotion::inspectorReveal);
        });
        // The struct is copied or bound when the view is made at the end, so each callback must be
        // set before that.
        services.selectedTabId = [state = QPointer<AppState>(model)]() -> std::optional<QUuid> {
            return state ? state->tabs().selectedTabId() : std::nullopt;
        };
        services.activate = [state = QPointer<AppState>(model)](const QUuid &clusterId, K8sResource resource) {
            if (state)
                state->activateKubernetesCluster(clusterId, resource);
        };
        services.sidebarVisible = [state = QPointer<AppState>(model)] {
            return state && state->navigation().isSidebarVisible();
        };
        services.hooks = kubernetesWorkspaceHooks(model->services());
        services.pane = &K8sSidebarSelection::of(model->navigation());
        services.inspectorInColumn = true;
        // The first entry is the program and the rest are its arguments: {"kubectl", "get",
        // "pods"} runs kubectl with get and pods. An empty list is ignored, because first() needs
        // an entry.
        services.runInTerminal = [state = QPointer<AppState>(model)](const QString &title, const QStringList &program) {
            if (state && !program.isEmpty())
                state->openProgram(
                    title, {terminalProgramCommand(program.first(), program.mid(1)), {}, {}, false, std::nullopt});
        };
        services.openYamlTab = [guarded = QPointer<AppState>(model)](const QUuid &clusterId, const K8sWrite &object,
                                                                     const QString &text) {
            if (!guarded)
                return;
            // The cluster's record is only needed for its name. Without a store or a record the
            // tab still opens, with an empty name.
            KubernetesStore *store = guarded->services().kubernetesStore;
            const auto record = store ? store->cluster(clusterId) : std::nullopt;
            guarded->openKubernetesYAMLTab(clusterId, record ? record->clusterName : QString(), object.path,
                                           object.kind, object.name, object.namespaceName, text);
        };
        services.openTerminal = [guarded = QPointer<AppState>(model)](const QString &title, TerminalProgram program) {
            if (guarded)
                guarded->openProgram(title, std::move(program));
        };
        return new KubernetesClusterWorkspaceView(data ? data->cluster.id.value_or(QUuid()) : QUuid(), services,
                                                  parent);
    });
    addRightColumnViews(r, windowModel);
    r.add(ViewKey::filesPlaceholder, [windowModel](auto *, QWidget *parent) { return makeFilesPlaceholder(parent); });
}

// Sets what holds for the whole application and not for one window. Nothing from here has to be
// kept or ended later, so there is no run object to return.
std::unique_ptr<ModuleRun> start(ModuleContext &context)
{
    Symbols::registerIconResource();
    AppPalette::apply(context.app);
    WheelFocusGuard::install();
    context.app.setWindowIcon(productIcon());
    // Before the areas start (the terminal fonts, the identity's restore): a throw in their
    // start-up work is written out too.
    installUncaughtExceptionLogger();
    return nullptr;
}

void registerSections(SidebarSectionRegistry &registry)
{
    // The section takes the list that includes clusters; the file browser's list has a key of its
    // own and does not belong here.
    registry.add(sidebarSection(SidebarSection::sessions, 10, u"Sessions"_s, u"server.rack"_s,
                                {ViewKey::sessionListPanel, ViewKey::sharedSSHHostsSection}, true,
                                RailButton::section));
}

} // namespace

// Only the functions' addresses are handed over; nothing runs until the module's user calls them.
// The null is a hook that this module leaves empty.
AppModule shellModule()
{
    return {"shell", &addViews, &start, nullptr, &registerSections};
}

} // namespace obre
