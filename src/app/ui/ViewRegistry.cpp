#include "app/ui/ViewRegistry.h"

#include "app/TabKinds.h"
#include "app/ui/ContentView.h"
#include "app/ui/FilesPlaceholder.h"
#include "app/ui/NeighbourPlaceholder.h"
#include "app/ui/chrome/ChromeTabStrip.h"
#include "app/ui/chrome/FilesWorkspacePane.h"
#include "app/ui/chrome/SplitToolbarButton.h"
#include "appstate/AppState.h"
#include "workspace/ui/GlobalSearchActions.h"
#include "workspace/ui/GlobalSearchModal.h"
#include "kubernetes/ui/KubernetesClusterWorkspaceView.h"
#include "identity/IdentityState.h"
#include "identity/SharedInventoryState.h"
#include "identity/ui/SessionShareMenu.h"
#include "identity/ui/SharedSSHHostsSection.h"
#include "workspace/ui/SessionListPanel.h"

#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace obre {

namespace {

ViewRegistry::Factory placeholder(ViewKey key)
{
    return [name = viewName(key)](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        return new NeighbourPlaceholder(name, tab ? tab->session.name : QString(), parent);
    };
}

// The model of the window a view is made in; none outside a window's content.
AppState *findWindowModel(QObject *object)
{
    while (object && !qobject_cast<ContentView *>(object))
        object = object->parent();
    return object ? &static_cast<ContentView *>(object)->appState() : nullptr;
}

// The model of the window a sidebar view is made in.
AppState &windowModel(QWidget *parent)
{
    QObject *object = parent;
    while (!qobject_cast<ContentView *>(object))
        object = object->parent();
    return static_cast<ContentView *>(object)->appState();
}

} // namespace

const ViewRegistry &ViewRegistry::builtIn()
{
    static const ViewRegistry registry = [] {
        ViewRegistry r;
        // Built views register here, before the placeholders fill the remaining names.
        r.add(ViewKey::sessionListPanel, [](auto *, QWidget *parent) {
            AppState &model = windowModel(parent);
            auto *panel = new SessionListPanel(model, nullptr, parent);
            panel->setShareMenu([panel, sharedInventory = model.services().sharedInventory](QMenu &menu,
                                                                                          const Session &session) {
                addSessionShareMenu(menu, session, sharedInventory ? sharedInventory() : nullptr, panel);
            });
            return panel;
        });
        r.add(ViewKey::sharedSSHHostsSection, [](auto *, QWidget *parent) {
            AppState &model = windowModel(parent);
            const auto &sharedInventory = model.services().sharedInventory;
            return new SharedSSHHostsSection(
                sharedInventory ? sharedInventory() : nullptr,
                [&model](const Session &session) { model.openSession(session); }, parent);
        });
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
        r.add(ViewKey::globalSearchModal,
              [](auto *, QWidget *parent) { return makeWindowGlobalSearch(windowModel(parent), parent); });
        r.add(ViewKey::kubernetesClusterWorkspace,
              [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
                  const auto *data = tab ? std::get_if<KubernetesTabData>(&tab->data) : nullptr;
                  AppState *model = findWindowModel(parent);
                  if (!model)
                      return nullptr;
                  QPointer<QWidget> anchor = parent;
                  auto services = KubernetesClusterWorkspaceView::windowServices(model->services(), [anchor] {
                      for (QObject *object = anchor; object; object = object->parent())
                          if (auto *content = qobject_cast<ContentView *>(object))
                              content->appState().navigation().setDashboardVisible(true);
                  });
                  return new KubernetesClusterWorkspaceView(data ? data->cluster.id.value_or(QUuid()) : QUuid(),
                                                            services, parent);
              });
        r.add(ViewKey::filesPlaceholder, [](auto *, QWidget *parent) { return makeFilesPlaceholder(parent); });
        // Terminal panes are the terminal stack's own: their kind's view is made by no one.
        const TabKindRegistry &kinds = TabKindRegistry::builtIn();
        for (ViewKey key : allViewKeys)
            if (!std::any_of(kinds.all().cbegin(), kinds.all().cend(), [key](const TabKindDescriptor &kind) {
                    return kind.view == key && kind.placement == TabPlacement::terminalStack;
                }))
                r.add(key, placeholder(key));
        return r;
    }();
    return registry;
}

bool ViewRegistry::add(ViewKey key, Factory factory)
{
    if (contains(key) || !factory)
        return false;
    m_factories[std::size_t(key)] = std::move(factory);
    return true;
}

QWidget *ViewRegistry::make(ViewKey key, const WorkspaceTab *tab, QWidget *parent) const
{
    const Factory &factory = m_factories[std::size_t(key)];
    return factory ? factory(tab, parent) : nullptr;
}

QWidget *ViewRegistry::makeTabView(const WorkspaceTab &tab, QWidget *parent) const
{
    return make(TabKindRegistry::builtIn().of(tab.kind).view, &tab, parent);
}

} // namespace obre
