#include "modules/ui/ViewRegistry.h"

#include "modules/TabKinds.h"
#include "modules/ui/AppModule.h"
#include "app/ui/AppModules.h"
#include "app/ui/ContentView.h"
#include "appstate/AppState.h"

#include <algorithm>

namespace obre {

namespace {

AppState *findWindowModel(QObject *object)
{
    while (object && !qobject_cast<ContentView *>(object))
        object = object->parent();
    return object ? &static_cast<ContentView *>(object)->appState() : nullptr;
}

WindowModel *findWindow(QObject *object)
{
    return findWindowModel(object);
}

WindowActions *findWindowActions(QObject *object)
{
    AppState *model = findWindowModel(object);
    return model ? &model->actions() : nullptr;
}

} // namespace

const ViewRegistry &ViewRegistry::builtIn()
{
    static const ViewRegistry registry = [] {
        ViewRegistry r;
        // Built views register first, then the placeholders fill the remaining names. Views that
        // act on the window's model are made only inside a window.
        for (const AppModule &module : appModules())
            if (module.addViews)
                module.addViews(r, {&findWindowModel, &findWindowActions, &findWindow});
        // Terminal panes are the terminal stack's own: their kind's view is made by no one.
        const TabKindRegistry &kinds = TabKindRegistry::builtIn();
        for (ViewKey key : allViewKeys)
            if (!std::any_of(kinds.all().cbegin(), kinds.all().cend(), [key](const TabKindDescriptor &kind) {
                    return kind.view == key && kind.placement == TabPlacement::terminalStack;
                }))
                r.addPlaceholder(key);
        return r;
    }();
    return registry;
}

} // namespace obre
