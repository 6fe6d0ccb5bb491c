/*
 * Registers how the issues section's two views are made. Each factory looks up the window's model
 * when it runs and returns a placeholder if there is no model or no issues store. Otherwise the
 * sidebar panel and the page are built on the store and the filters taken from that window's
 * navigation, so both work from the same sources.
 */
#include "issues/ui/IssueViews.h"

#include "modules/ui/NeighbourPlaceholder.h"
#include "modules/ui/ViewRegistry.h"
#include "appstate/AppState.h"
#include "issues/IssueFilters.h"
#include "monitoring/IssuesStore.h"
#include "issues/ui/IssuesMainView.h"
#include "issues/ui/IssuesSidebarPanel.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// A window model without the issues store (tests) shows the placeholder.
QWidget *withoutStore(ViewKey key, QWidget *parent)
{
    return new NeighbourPlaceholder(viewName(key), u"Issues are not available yet."_s, {}, parent);
}

} // namespace

void addIssueViews(ViewRegistry &registry, std::function<AppState *(QWidget *)> windowModel)
{
    registry.add(ViewKey::issuesSidebarPanel, [windowModel](auto *, QWidget *parent) -> QWidget * {
        AppState *model = windowModel(parent);
        if (!model || !model->services().issues)
            return withoutStore(ViewKey::issuesSidebarPanel, parent);
        return new IssuesSidebarPanel(*model->services().issues, IssueFilters::of(model->navigation()), parent);
    });
    registry.add(ViewKey::issuesMain, [windowModel](auto *, QWidget *parent) -> QWidget * {
        AppState *model = windowModel(parent);
        if (!model || !model->services().issues)
            return withoutStore(ViewKey::issuesMain, parent);
        // The empty function leaves the time to the page, which then reads the current UTC time.
        return new IssuesMainView(*model->services().issues, IssueFilters::of(model->navigation()), {}, parent);
    });
}

} // namespace obre
