/*
 * Registers the factories for the issues sidebar panel and the issues main view, and supplies the
 * actions that the main view's rows run. Each factory asks for the window's model when a view is
 * built and falls back to a placeholder if there is no model or no issues store. The row actions
 * reach the rest of the program through the model: following an issue opens a dashboard, tab,
 * session or sidebar section, ignoring changes the store and then the audit log, and a fix either
 * navigates or stops a tunnel process.
 */
#include "app/ui/IssueViews.h"

#include "app/ui/NeighbourPlaceholder.h"
#include "app/ui/ViewRegistry.h"
#include "appstate/AppState.h"
#include "appstate/Navigation.h"
#include "issues/IssueFilters.h"
#include "issues/IssuesStore.h"
#include "issues/ui/IssuesMainView.h"
#include "issues/ui/IssuesSidebarPanel.h"
#include "kubernetes/store/KubernetesStore.h"
#include "logging/AuditLogStore.h"
#include "tunnels/TunnelManager.h"

#include <QMessageBox>
#include <QPointer>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Looks the id up among the clusters the store holds now, because opening a tab takes the whole
// record; an id that is no longer there does nothing.
void openCluster(AppState &state, const QUuid &clusterId)
{
    KubernetesStore *store = state.services().kubernetesStore;
    if (!store)
        return;
    for (const KubernetesClusterRecord &record : store->clusters())
        if (record.id == clusterId)
            return state.openKubernetesTab(record);
}

// Where an issue leads, in this window.
void navigate(AppState &state, const IssueNavigationTarget &target)
{
    using T = IssueNavigationTarget;
    // The branch is picked at compile time from the type the target holds. There is no final else,
    // so a type without a branch compiles and leads nowhere: a new kind of target needs its own
    // branch here.
    std::visit(
        [&state](const auto &place) {
            using P = std::decay_t<decltype(place)>;
            if constexpr (std::is_same_v<P, T::HostDashboard>)
                state.openMonitoring(place.hostId, place.section);
            else if constexpr (std::is_same_v<P, T::Tunnel> || std::is_same_v<P, T::KubernetesPortForward>)
                state.navigation().setSidebarSection(SidebarSection::tunnels);
            else if constexpr (std::is_same_v<P, T::KubernetesPod> || std::is_same_v<P, T::KubernetesCluster>)
                openCluster(state, place.clusterId);
            else if constexpr (std::is_same_v<P, T::RdpSession>)
                state.openSession(place.sessionId);
        },
        target.value);
}

IssueRowActions rowActions(AppState &model, QWidget *parent)
{
    // The callbacks hold these weak pointers and not references, so a callback that runs after the
    // model is destroyed finds a null pointer and returns.
    QPointer<AppState> state(&model);
    QPointer<QWidget> window(parent);
    IssueRowActions actions;
    actions.navigate = [state](const AppIssue &issue) {
        if (state && issue.navigationTarget)
            navigate(*state, *issue.navigationTarget);
    };
    // Ignoring is the user's choice about a problem: it is kept in the audit log.
    actions.setIgnored = [state](const AppIssue &issue, bool ignored) {
        if (!state || !state->services().issues)
            return;
        IssuesStore &store = *state->services().issues;
        // Already in the requested state: leaving here keeps a repeated request from adding a
        // second audit entry.
        if (ignored == store.isIgnored(issue.id))
            return;
        if (ignored)
            store.ignore(issue.id);
        else
            store.unignore(issue.id);
        // The log is optional: without one the issue is still ignored or restored, just not
        // recorded.
        if (AuditLogStore *audit = state->services().audit)
            audit->log(AuditCategory::issues, ignored ? u"issue_ignored"_s : u"issue_unignored"_s, AuditSeverity::info,
                       AuditTargetType::issue, issue.targetId, issue.title, std::nullopt, std::nullopt, u"issues"_s,
                       (ignored ? u"Ignored issue: "_s : u"Stopped ignoring issue: "_s) + issue.title,
                       {{u"issueId"_s, issue.id}, {u"severity"_s, issueSeverities.toRaw(issue.severity)}},
                       AuditResult::success);
    };
    // Keep this list in step with the cases of the switch in fix below: a fix offered here without
    // a case there would reach the default branch and do nothing.
    actions.offersFix = [](IssueFix fix) {
        return fix == IssueFix::openMetrics || fix == IssueFix::openSource || fix == IssueFix::stopZombieTunnel;
    };
    actions.fix = [state, window](const AppIssue &issue) {
        if (!state || !issue.fix)
            return;
        switch (*issue.fix) {
        case IssueFix::openMetrics:
            if (issue.targetId)
                state->openMonitoring(*issue.targetId, DashboardSection::overview);
            break;
        case IssueFix::openSource:
            if (issue.navigationTarget)
                navigate(*state, *issue.navigationTarget);
            break;
        case IssueFix::stopZombieTunnel: {
            TunnelManager *tunnels = state->services().tunnelManager;
            if (!issue.targetId || !tunnels)
                break;
            // This text only names the process in the question; stopping goes by targetId. Without
            // a tunnelId among the details, the target's own id is shown, without braces.
            const QString id = issue.details.value(u"tunnelId"_s, issue.targetId->toString(QUuid::WithoutBraces));
            if (QMessageBox::question(window, u"Stop Process"_s,
                                      u"Stop the tunnel process %1? Its configuration no longer exists."_s.arg(id))
                != QMessageBox::Yes)
                break;
            tunnels->stop(*issue.targetId, false);
            break;
        }
        default:
            break;
        }
    };
    return actions;
}

// A window model without the issues store (tests) shows the placeholder.
QWidget *withoutStore(ViewKey key, QWidget *parent)
{
    return new NeighbourPlaceholder(viewName(key), u"Issues are not available yet."_s, {}, parent);
}

} // namespace

// Each factory keeps its own copy of windowModel and calls it only when a view is created, so
// registration can happen before a window has a model.
void addIssueViews(ViewRegistry &registry, std::function<AppState *(QWidget *)> windowModel)
{
    registry.add(ViewKey::issuesSidebarPanel, [windowModel](auto *, QWidget *parent) -> QWidget * {
        AppState *model = windowModel(parent);
        if (!model || !model->services().issues)
            return withoutStore(ViewKey::issuesSidebarPanel, parent);
        // The filters come from the window's navigation, by the same call as for the main view
        // below.
        return new IssuesSidebarPanel(*model->services().issues, IssueFilters::of(model->navigation()), parent);
    });
    registry.add(ViewKey::issuesMain, [windowModel](auto *, QWidget *parent) -> QWidget * {
        AppState *model = windowModel(parent);
        if (!model || !model->services().issues)
            return withoutStore(ViewKey::issuesMain, parent);
        // The store is held by reference while the row actions watch the model, so the check for a
        // store above has to come first.
        return new IssuesMainView(*model->services().issues, IssueFilters::of(model->navigation()),
                                  rowActions(*model, parent), {}, parent);
    });
}

} // namespace obre
