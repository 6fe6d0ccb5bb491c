/*
 * Makes the history views and their sidebar section known to the application through the functions
 * listed in the module's description. Both views are given the same filters object, the one kept
 * under their window's object, and that is how a choice made in the sidebar panel reaches the main
 * view.
 */
#include "activity/ui/ActivityModule.h"

#include "modules/SidebarSections.h"
#include "activity/HistoryFilters.h"
#include "activity/ui/HistoryMainView.h"
#include "activity/ui/HistorySidebarPanel.h"
#include "modules/AppStateServices.h"
#include "modules/ViewKeys.h"
#include "modules/WindowActions.h"
#include "modules/ui/ViewRegistry.h"
#include "platform/UserDefaults.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    // The window is looked up when the view is made, from its parent widget. Without a window, an
    // audit service or a logger there is no view, and the null result says so.
    r.add(ViewKey::historyMain, [windowModel](auto *, QWidget *parent) -> QWidget * {
        WindowActions *window = windowModel.actions(parent);
        if (!window || !window->services().audit || !window->services().logger)
            return nullptr;
        return new HistoryMainView(HistoryFilters::of(window->object()), *window->services().audit,
                                   UserDefaults::standard(), *window->services().logger, parent);
    });
    r.add(ViewKey::historySidebarPanel, [windowModel](auto *, QWidget *parent) -> QWidget * {
        WindowActions *window = windowModel.actions(parent);
        // The panel needs no logger, so it can exist where the main view cannot.
        if (!window || !window->services().audit)
            return nullptr;
        return new HistorySidebarPanel(HistoryFilters::of(window->object()), *window->services().audit, parent);
    });
}

void registerSections(SidebarSectionRegistry &registry)
{
    registry.add(sidebarSection(SidebarSection::history, 80, u"History"_s, u"clock.arrow.circlepath"_s,
                                {ViewKey::historySidebarPanel}, false, RailButton::tool));
}

} // namespace

AppModule activityModule()
{
    return {"activity", &addViews, nullptr, nullptr, &registerSections};
}

} // namespace obre
