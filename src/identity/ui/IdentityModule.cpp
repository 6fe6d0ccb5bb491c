/*
 * Describes the identity module as a name and two functions: one registers its view, the other
 * creates the object that owns its state for a run. That object publishes its members to the
 * shared context by address, so they are usable only while it lives.
 */
#include "identity/ui/IdentityModule.h"

#include "modules/AppStateServices.h"
#include "modules/ViewKeys.h"
#include "modules/WindowActions.h"
#include "modules/ui/ViewRegistry.h"
#include "identity/IdentityState.h"
#include "identity/SharedInventoryState.h"
#include "identity/ui/SharedSSHHostsSection.h"
#include "identity/ui/SystemBrowser.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    r.add(ViewKey::sharedSSHHostsSection, [windowModel](auto *, QWidget *parent) -> QWidget * {
        WindowActions *window = windowModel.actions(parent);
        // No window actions for this parent means no view, since the section could not open a
        // session.
        if (!window)
            return nullptr;
        const auto &sharedInventory = window->services().sharedInventory;
        return new SharedSSHHostsSection(
            sharedInventory ? sharedInventory() : nullptr,
            [window](const Session &session) { window->openSession(session); }, parent);
    });
}

class IdentityRun final : public ModuleRun {
public:
    // Must stay declared before sharedInventory, which is constructed from it and destroyed first.
    OBREIdentityState identity;
    // What the organisation shares; it reads the backend whenever a sign-in completes.
    SharedInventoryState sharedInventory{identity};

    void addServices(ModuleContext &context) override
    {
        context.services.sharedInventory = [shared = &sharedInventory] { return shared; };
    }
};

std::unique_ptr<ModuleRun> start(ModuleContext &context)
{
    installSystemBrowser();
    auto run = std::make_unique<IdentityRun>();
    // The address stays valid when the unique_ptr is handed to the caller, because the object
    // itself does not move.
    context.identity = &run->identity;
    return run;
}

} // namespace

AppModule identityModule()
{
    return {"identity", &addViews, &start};
}

} // namespace obre
