/*
 * Drives the areas of the program from start to end and gathers what they register. `ModuleHost`
 * keeps the runs that the areas' start functions return, then passes each later event to them,
 * forwards for start-up and backwards for the endings. The registration functions need no host:
 * they walk the module list and skip an area whose function pointer is null.
 */
#include "modules/ui/AppModule.h"

#include "modules/ui/SettingsPages.h"

#include <ranges>

namespace obre {

ModuleRun::~ModuleRun() = default;
void ModuleRun::addServices(ModuleContext &) { }
void ModuleRun::windowShown(ModuleContext &) { }
void ModuleRun::sessionEnding() { }
void ModuleRun::quitting() { }

ModuleHost::ModuleHost(std::span<const AppModule> modules, ModuleContext &context)
    : m_modules(modules)
    , m_context(context)
{
}

ModuleHost::~ModuleHost()
{
    // Popping from the back fixes the order, last started first, which the vector's own destructor
    // does not promise.
    while (!m_runs.empty())
        m_runs.pop_back();
}

void ModuleHost::start(const std::function<void(AppStateServices &)> &gather)
{
    // An area may have no start function or return null. If the second of three returns null,
    // `m_runs` holds the first and third, and the endings reach the third, then the first.
    for (const AppModule &module : m_modules)
        if (module.start)
            if (std::unique_ptr<ModuleRun> run = module.start(m_context))
                m_runs.push_back(std::move(run));
    if (gather)
        gather(m_context.services);
    for (const std::unique_ptr<ModuleRun> &run : m_runs)
        run->addServices(m_context);
}

void ModuleHost::windowShown()
{
    for (const std::unique_ptr<ModuleRun> &run : m_runs)
        run->windowShown(m_context);
}

void ModuleHost::sessionEnding()
{
    for (const std::unique_ptr<ModuleRun> &run : m_runs | std::views::reverse)
        run->sessionEnding();
}

void ModuleHost::quitting()
{
    for (const std::unique_ptr<ModuleRun> &run : m_runs | std::views::reverse)
        run->quitting();
}

void addTabKinds(std::span<const AppModule> modules, TabKindRegistry &registry)
{
    for (const AppModule &module : modules)
        if (module.addTabKinds)
            module.addTabKinds(registry);
}

void addSidebarSections(std::span<const AppModule> modules, SidebarSectionRegistry &registry)
{
    for (const AppModule &module : modules)
        if (module.addSidebarSections)
            module.addSidebarSections(registry);
}

SettingsPages settingsPages(std::span<const AppModule> modules, const SettingsContext &context)
{
    SettingsPages pages;
    for (const AppModule &module : modules)
        if (module.addSettingsPages)
            module.addSettingsPages(pages, context);
    return pages;
}

} // namespace obre
