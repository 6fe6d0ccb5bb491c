#include "activity/ui/ActivityModule.h"

#include "modules/SidebarSections.h"
#include "activity/HistoryFilters.h"
#include "activity/ui/HistoryMainView.h"
#include "activity/ui/HistorySidebarPanel.h"
#include "modules/ViewKeys.h"
#include "modules/ui/ViewRegistry.h"
#include "appstate/AppState.h"
#include "platform/UserDefaults.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    r.add(ViewKey::historyMain, [windowModel](auto *, QWidget *parent) -> QWidget * {
        AppState *model = windowModel(parent);
        if (!model || !model->services().audit || !model->services().logger)
            return nullptr;
        return new HistoryMainView(HistoryFilters::of(model->navigation()), *model->services().audit,
                                   UserDefaults::standard(), *model->services().logger, parent);
    });
    r.add(ViewKey::historySidebarPanel, [windowModel](auto *, QWidget *parent) -> QWidget * {
        AppState *model = windowModel(parent);
        if (!model || !model->services().audit)
            return nullptr;
        return new HistorySidebarPanel(HistoryFilters::of(model->navigation()), *model->services().audit, parent);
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
