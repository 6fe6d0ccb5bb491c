#include "globalsearch/ui/GlobalSearchActions.h"

#include "window/Navigation.h"
#include "window/WindowModel.h"
#include "globalsearch/ui/GlobalSearchModal.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "kubernetes/workspace/KubernetesWindow.h"
#include "model/TunnelsStore.h"
#include "monitoring/MonitoringRefreshCoordinator.h"
#include "monitoring/SessionStatusEngine.h"
#include "terminal/ReachabilityCoordinator.h"

#include <QPointer>
#include <QTimer>

namespace obre {

namespace {

void openClusterById(const QUuid &id, GlobalSearchActionContext &context)
{
    const QList<KubernetesClusterRecord> &clusters = context.kubernetes.clusters();
    const auto found = std::find_if(clusters.begin(), clusters.end(), [&](const auto &c) { return c.id == id; });
    if (found == clusters.end())
        return;
    if (KubernetesWindow *window = windowPort<KubernetesWindow>(context.appState))
        window->openKubernetesTab(*found);
}

void runProblem(const GlobalSearchProblem &problem, GlobalSearchActionContext &context)
{
    if (!problem.navigation)
        return;
    const GlobalSearchProblem::Navigation &to = *problem.navigation;
    using Kind = GlobalSearchProblem::Navigation::Kind;
    switch (to.kind) {
    case Kind::hostDashboard:
        context.appState.openMonitoring(to.id, to.section);
        return;
    case Kind::tunnel:
        context.appState.openMonitoring(MonitoringTarget::tunnel(to.id), MonitoringSection::overview);
        return;
    case Kind::kubernetesPortForward:
        context.appState.navigation().request(PortForwardNavigation{to.id});
        return;
    case Kind::kubernetesPod:
    case Kind::kubernetesCluster:
        openClusterById(to.id, context);
        return;
    case Kind::rdpSession:
        context.appState.openSession(to.id);
        return;
    }
}

} // namespace

void runGlobalSearchTarget(const GlobalSearchTarget &target, GlobalSearchActionContext &context)
{
    WindowModel &app = context.appState;
    Navigation &navigation = app.navigation();
    using Kind = GlobalSearchTarget::Kind;
    switch (target.kind) {
    case Kind::session:
        navigation.setSidebarSection(SidebarSection::sessions);
        app.openSession(target.session);
        // A web address that cannot be opened leaves no tab to select.
        if (app.tabs().indexOfTab(target.session.id) >= 0)
            app.tabs().setSelectedTabId(target.session.id);
        return;
    case Kind::cluster:
        navigation.setSidebarSection(SidebarSection::kubernetes);
        if (KubernetesWindow *window = windowPort<KubernetesWindow>(app))
            window->openKubernetesTab(target.cluster);
        return;
    case Kind::tunnels:
        navigation.setSidebarSection(SidebarSection::tunnels);
        return;
    case Kind::overview:
        app.openMonitoring(MonitoringTarget::global(), MonitoringSection::overview);
        return;
    case Kind::refresh:
        navigation.setSidebarSection(SidebarSection::monitoring);
        if (context.refreshMonitoring)
            QTimer::singleShot(0, &app.object(), context.refreshMonitoring);
        return;
    case Kind::monitor:
        app.openMonitoring(MonitoringTarget::host(target.session.id), MonitoringSection::overview);
        return;
    case Kind::runbook:
        navigation.setSidebarSection(SidebarSection::runbooksV2);
        navigation.setSelectedRunbookProjectId(target.runbookId);
        return;
    case Kind::problem:
        runProblem(target.problem, context);
        return;
    }
}

GlobalSearchProblem searchProblem(const KubernetesIssueRef &issue)
{
    using Severity = GlobalSearchProblem::Severity;
    GlobalSearchProblem problem;
    problem.id = issue.id;
    problem.title = issue.title;
    problem.severity = issue.severity == u"critical" ? Severity::critical
        : issue.severity == u"warning"               ? Severity::warning
                                                     : Severity::info;
    if (issue.navigationTarget) {
        using Kind = GlobalSearchProblem::Navigation::Kind;
        const bool pod = issue.navigationTarget->kind == KubernetesIssueTarget::Kind::kubernetesPod;
        problem.navigation = GlobalSearchProblem::Navigation{pod ? Kind::kubernetesPod : Kind::kubernetesCluster,
                                                             issue.navigationTarget->clusterId};
    }
    return problem;
}

GlobalSearchSources globalSearchSources(const WindowModel &appState, const KubernetesStore &kubernetes,
                                        const KubernetesIssueList &issues)
{
    GlobalSearchSources sources;
    sources.sessions = appState.inventory().sessions();
    sources.sessionStatus = [reachability = appState.services().reachability,
                             engine = appState.services().sessionStatus](
                                const QUuid &id) -> std::optional<ClusterConnectionVisualState> {
        if (engine)
            if (const auto live = engine->liveStatus(id))
                return live;
        if (!reachability || !reachability->isRegistered(id))
            return std::nullopt;
        return reachability->visualState(id);
    };
    sources.clusters = kubernetes.clusters();
    sources.tunnels = appState.services().tunnelsStore->tunnels();
    for (const KubernetesIssueRef &issue : issues.issues())
        sources.problems.append(searchProblem(issue));
    return sources;
}

GlobalSearchModal *makeWindowGlobalSearch(WindowModel &appState, QWidget *parent)
{
    const AppStateServices &services = appState.services();
    auto context = std::make_shared<GlobalSearchActionContext>(GlobalSearchActionContext{
        appState, *services.kubernetesStore, [refresh = QPointer(services.monitoringRefresh)] {
            if (refresh)
                refresh->refreshNow();
        }});
    auto *modal = new GlobalSearchModal(
        {[&appState, &services] {
             return globalSearchSources(appState, *services.kubernetesStore, *services.kubernetesIssues);
         },
         [context](const GlobalSearchTarget &target) { runGlobalSearchTarget(target, *context); }},
        parent);
    QObject::connect(modal, &GlobalSearchModal::dismissed, modal, &QObject::deleteLater);
    return modal;
}

} // namespace obre
