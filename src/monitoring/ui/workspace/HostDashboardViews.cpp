/*
 * Registers the factory that makes the host dashboard view for a workspace tab. The factory
 * resolves the window model from the parent widget, fills a context with the model's services and
 * with callbacks into its tabs and navigation, and then links tab changes back to the view. The
 * callbacks hold the tab's id and a model pointer that they test at each call.
 */
#include "monitoring/ui/workspace/HostDashboardViews.h"

#include "modules/ui/NeighbourPlaceholder.h"
#include "modules/ui/ViewRegistry.h"
#include "window/WindowModel.h"
#include "window/Navigation.h"
#include "monitoring/ui/dashboard/HostDashboardWorkspaceView.h"

#include <QPointer>

namespace obre {

using namespace Qt::StringLiterals;

void addHostDashboardViews(ViewRegistry &registry, std::function<WindowModel *(QWidget *)> windowModel)
{
    registry.add(ViewKey::hostDashboardWorkspace, [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        WindowModel *model = windowModel(parent);
        // A placeholder is returned in place of null, so the caller gets a widget either way. The
        // tab may be the missing part, hence the second test on its name.
        if (!model || !tab)
            return new NeighbourPlaceholder(viewName(ViewKey::hostDashboardWorkspace),
                                            u"Host dashboards are not available yet."_s,
                                            tab ? tab->session.name : QString(), parent);
        const AppStateServices &services = model->services();
        WindowModelPointer state(model);
        // Copied because the callbacks run long after this call, when the tab pointer may no
        // longer hold.
        const QUuid tabId = tab->id;
        HostDashboardContext context;
        context.inventory = services.hostInventory;
        context.metrics = services.hostMetrics;
        context.drilldowns = services.drilldowns;
        context.prodAccess = services.prodAccess;
        context.issues = services.issues;
        context.health = services.healthChecks;
        context.storeSection = [state, tabId](DashboardSection section) {
            if (state)
                state->tabs().setDashboardSection(section, tabId);
        };
        context.showIssues = [state] {
            if (state)
                state->navigation().setSidebarSection(SidebarSection::issues);
        };
        context.openIssueTarget = [state](const AppIssue &issue) {
            if (!state || !issue.navigationTarget)
                return;
            // Targets of any other kind are ignored.
            if (const auto *host = std::get_if<IssueNavigationTarget::HostDashboard>(&issue.navigationTarget->value))
                state->openMonitoring(host->hostId, host->section);
        };
        context.activeTabs = [state] { return state ? state->tabs().activeTabs() : QList<WorkspaceTab>{}; };
        auto *view = new HostDashboardWorkspaceView(*tab, std::move(context), parent);
        // The tab's stored section and its session may change elsewhere; the view follows them.
        QObject::connect(&model->tabs(), &WorkspaceTabs::activeTabsChanged, view, [view, state, tabId] {
            // The view is the connection's context object, so this lambda cannot run after the
            // view is destroyed.
            if (!state)
                return;
            // Looked up again by id at every change; a tab that is not found leaves the view as it
            // is.
            if (const WorkspaceTab *current = state->tabs().tab(tabId)) {
                view->tabSessionChanged(current->session);
                if (const auto *data = std::get_if<DashboardTabData>(&current->data))
                    view->tabSectionChanged(data->section);
            }
        });
        return view;
    });
}

} // namespace obre
