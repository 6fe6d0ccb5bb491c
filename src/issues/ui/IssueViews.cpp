#include "issues/ui/IssueViews.h"

#include "issues/IssueFixes.h"
#include "issues/IssueNavigation.h"
#include "modules/ui/NeighbourPlaceholder.h"
#include "modules/ui/ViewRegistry.h"
#include "appstate/AppState.h"
#include "window/Navigation.h"
#include "issues/IssueFilters.h"
#include "monitoring/IssuesStore.h"
#include "issues/ui/IssuesMainView.h"
#include "issues/ui/IssuesSidebarPanel.h"
#include "kubernetes/store/KubernetesStore.h"
#include "logging/AuditLogStore.h"
#include "platform/LocalAuthenticator.h"
#include "tunnels/TunnelManager.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Runs an issue's fix in this window. A fix that changed something, or found its problem
// gone, rescans at once, so that its row goes without waiting for a watched store.
void runFix(AppState &state, QWidget *window, const AppIssue &issue)
{
    if (!issue.fix)
        return;
    QPointer<AppState> guard(&state);
    const auto rescan = [guard](IssueFixes::Outcome outcome) {
        if (guard && outcome != IssueFixes::Outcome::refused && outcome != IssueFixes::Outcome::cancelled)
            if (IssuesStore *issues = guard->services().issues)
                issues->mergeInBackground();
    };
    switch (*issue.fix) {
    case IssueFix::openMetrics:
        if (issue.targetId)
            state.openMonitoring(*issue.targetId, DashboardSection::overview);
        break;
    case IssueFix::openSource:
        if (issue.navigationTarget)
            openIssueTarget(state, *issue.navigationTarget);
        break;
    case IssueFix::stopZombieTunnel: {
        TunnelManager *tunnels = state.services().tunnelManager;
        if (!issue.targetId || !tunnels)
            break;
        const QString id = issue.details.value(u"tunnelId"_s, issue.targetId->toString(QUuid::WithoutBraces));
        if (QMessageBox::question(window, u"Stop Process"_s,
                                  u"Stop the tunnel process %1? Its configuration no longer exists."_s.arg(id))
            != QMessageBox::Yes)
            break;
        tunnels->stop(*issue.targetId, false);
        break;
    }
    case IssueFix::startTunnel:
        rescan(IssueFixes::startTunnel(state, issue));
        break;
    case IssueFix::cleanBrokenTunnelLink:
        rescan(IssueFixes::cleanBrokenTunnelLink(state, issue));
        break;
    case IssueFix::authenticateProd:
        QCoro::connect(IssueFixes::authenticateProd(state, LocalAuthenticator::shared()), &state, rescan);
        break;
    }
}

IssueRowActions rowActions(AppState &model, QWidget *parent)
{
    QPointer<AppState> state(&model);
    QPointer<QWidget> window(parent);
    IssueRowActions actions;
    actions.navigate = [state](const AppIssue &issue) {
        if (state && issue.navigationTarget)
            openIssueTarget(*state, *issue.navigationTarget);
    };
    // Ignoring is the user's choice about a problem: it is kept in the audit log.
    actions.setIgnored = [state](const AppIssue &issue, bool ignored) {
        if (!state || !state->services().issues)
            return;
        IssuesStore &store = *state->services().issues;
        if (ignored == store.isIgnored(issue.id))
            return;
        if (ignored)
            store.ignore(issue.id);
        else
            store.unignore(issue.id);
        if (AuditLogStore *audit = state->services().audit)
            audit->log(AuditCategory::issues, ignored ? u"issue_ignored"_s : u"issue_unignored"_s, AuditSeverity::info,
                       AuditTargetType::issue, issue.targetId, issue.title, std::nullopt, std::nullopt, u"issues"_s,
                       (ignored ? u"Ignored issue: "_s : u"Stopped ignoring issue: "_s) + issue.title,
                       {{u"issueId"_s, issue.id}, {u"severity"_s, issueSeverities.toRaw(issue.severity)}},
                       AuditResult::success);
    };
    // The click returns before the fix runs: a fix may rebuild the row it came from.
    actions.fix = [state, window](const AppIssue &issue) {
        QTimer::singleShot(0, state.data(), [state, window, issue] {
            if (state)
                runFix(*state, window, issue);
        });
    };
    return actions;
}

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
        return new IssuesMainView(*model->services().issues, IssueFilters::of(model->navigation()),
                                  rowActions(*model, parent), {}, parent);
    });
}

} // namespace obre
