/*
 * Registers the two import wizards as factories that the view registry can call. Each factory
 * finds the AppState for the given parent, builds its wizard on it and supplies a dismiss callback
 * that clears that wizard's own navigation flag.
 */
#include "sessionimport/ui/SessionImportModule.h"

#include "modules/ViewKeys.h"
#include "modules/ui/ViewRegistry.h"
#include "appstate/AppState.h"
#include "sessionimport/ui/SSHImportWizard.h"
#include "sessionimport/ui/ScreenshotImportWizard.h"

#include <QPointer>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    // Closes by clearing the window's flag, as the window's own dismissal does.
    r.add(ViewKey::sshImportWizard, [windowModel](auto *, QWidget *parent) -> QWidget * {
        // A parent without a window model yields no view, since the wizard holds the state by
        // reference and cannot exist without one.
        AppState *state = windowModel(parent);
        if (!state)
            return nullptr;
        // The callback may be called after the state is gone. The guarded pointer is null by then,
        // and dismissing does nothing.
        QPointer<AppState> guarded = state;
        return new SSHImportWizard(
            *state,
            [guarded] {
                if (guarded)
                    guarded->navigation().setImportingSSH(false);
            },
            parent);
    });
    r.add(ViewKey::sshScreenshotImportWizard, [windowModel](auto *, QWidget *parent) -> QWidget * {
        AppState *state = windowModel(parent);
        if (!state)
            return nullptr;
        QPointer<AppState> guarded = state;
        return new SSHScreenshotImportWizard(
            *state,
            [guarded] {
                if (guarded)
                    guarded->navigation().setImportingSSHFromImage(false);
            },
            parent);
    });
}

} // namespace

AppModule sessionImportModule()
{
    return {"sessionimport", &addViews, nullptr};
}

} // namespace obre
