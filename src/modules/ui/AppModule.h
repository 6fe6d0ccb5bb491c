#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

class QApplication;
class QObject;

namespace obre {

class AppState;
class OBREIdentityState;
class SettingsPages;
struct SettingsContext;
class SidebarSectionRegistry;
class TabKindRegistry;
class ViewRegistry;
class ProgramServices;
class WindowActions;
class WindowModel;
struct AppStateServices;

// Finds the window a view is made in, from the view's parent: its model (for the layers above
// it), the model as the areas' views see it (`window`), or only what the views of areas below
// the window's parts may ask of it (`actions`); none outside a window's content.
struct WindowModelOf {
    AppState *(*model)(QObject *object) = nullptr;
    WindowActions *(*actions)(QObject *object) = nullptr;
    WindowModel *(*window)(QObject *object) = nullptr;
    AppState *operator()(QObject *object) const { return model(object); }
};

// What an area's start-up work is given. The services are the window's bundle: gathered once
// every area has started, then completed by each area in turn before the first window is made.
struct ModuleContext {
    QApplication &app;
    AppStateServices &services;
    // The program's services, made on first use.
    ProgramServices &root;
    // Set by the identity area when it starts; the areas after it may keep it.
    OBREIdentityState *identity = nullptr;
    // The signed-in window's model while it exists; null before it is made and after it is gone.
    std::function<WindowModel *()> window;
};

// What an area keeps running from its start until the program ends. Areas stop in the reverse
// order of their start, after the window is gone.
class ModuleRun {
public:
    virtual ~ModuleRun();
    // The services the area adds to the window's bundle (and the work that needs the bundle).
    virtual void addServices(ModuleContext &context);
    // Once the first window is on screen.
    virtual void windowShown(ModuleContext &context);
    // On sign-out and on quit, before the window is gone.
    virtual void sessionEnding();
    // After the event loop has returned.
    virtual void quitting();
};

// One area of the program: the tab kinds, sidebar sections, views and Settings pages it
// registers and the work it does from start to end.
struct AppModule {
    const char *name = nullptr;
    void (*addViews)(ViewRegistry &registry, WindowModelOf windowModel) = nullptr;
    std::unique_ptr<ModuleRun> (*start)(ModuleContext &context) = nullptr;
    void (*addTabKinds)(TabKindRegistry &registry) = nullptr;
    void (*addSidebarSections)(SidebarSectionRegistry &registry) = nullptr;
    void (*addSettingsPages)(SettingsPages &pages, const SettingsContext &context) = nullptr;
};

// What the modules register, each in the order its registrations give.
void addTabKinds(std::span<const AppModule> modules, TabKindRegistry &registry);
void addSidebarSections(std::span<const AppModule> modules, SidebarSectionRegistry &registry);
SettingsPages settingsPages(std::span<const AppModule> modules, const SettingsContext &context);

// Runs the areas' work: their start and services in the order of the list, their ends in the
// reverse order.
class ModuleHost {
public:
    ModuleHost(std::span<const AppModule> modules, ModuleContext &context);
    ~ModuleHost();
    ModuleHost(const ModuleHost &) = delete;
    ModuleHost &operator=(const ModuleHost &) = delete;

    // Each area's start, then (with the bundle gathered by `gather`) each area's services.
    void start(const std::function<void(AppStateServices &)> &gather);
    void windowShown();
    void sessionEnding();
    void quitting();

private:
    std::span<const AppModule> m_modules;
    ModuleContext &m_context;
    std::vector<std::unique_ptr<ModuleRun>> m_runs;
};

} // namespace obre
