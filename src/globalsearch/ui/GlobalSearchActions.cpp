#include "globalsearch/ui/GlobalSearchActions.h"

#include "window/Navigation.h"
#include "window/WindowModel.h"
#include "globalsearch/ui/GlobalSearchModal.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "kubernetes/workspace/KubernetesWindow.h"
#include "model/TunnelsStore.h"
#include "modules/AppStateServices.h"
#include "monitoring/AppIssue.h"
#include "monitoring/HostHealth.h"
#include "monitoring/IssuesStore.h"
#include "monitoring/MonitoringRefreshCoordinator.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/SessionStatusEngine.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "terminal/ReachabilityCoordinator.h"

#include <QPointer>
#include <QTimer>

#include <type_traits>
#include <variant>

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

GlobalSearchProblem searchProblem(const AppIssue &issue)
{
    using Severity = GlobalSearchProblem::Severity;
    using Kind = GlobalSearchProblem::Navigation::Kind;
    GlobalSearchProblem problem;
    problem.id = issue.id;
    problem.title = issue.title;
    problem.severity = issue.severity == IssueSeverity::critical ? Severity::critical
        : issue.severity == IssueSeverity::warning               ? Severity::warning
                                                                 : Severity::info;
    problem.targetName = issue.targetName;
    if (issue.navigationTarget) {
        using Target = IssueNavigationTarget;
        problem.navigation = std::visit(
            [](const auto &to) -> GlobalSearchProblem::Navigation {
                using T = std::decay_t<decltype(to)>;
                if constexpr (std::is_same_v<T, Target::HostDashboard>)
                    return {Kind::hostDashboard, to.hostId, to.section};
                else if constexpr (std::is_same_v<T, Target::Tunnel>)
                    return {Kind::tunnel, to.tunnelId};
                else if constexpr (std::is_same_v<T, Target::KubernetesPortForward>)
                    return {Kind::kubernetesPortForward, to.portForwardId};
                else if constexpr (std::is_same_v<T, Target::KubernetesPod>)
                    return {Kind::kubernetesPod, to.clusterId};
                else if constexpr (std::is_same_v<T, Target::KubernetesCluster>)
                    return {Kind::kubernetesCluster, to.clusterId};
                else
                    return {Kind::rdpSession, to.sessionId};
            },
            issue.navigationTarget->value);
    }
    return problem;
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

GlobalSearchFeeds GlobalSearchFeeds::of(const AppStateServices &services)
{
    GlobalSearchFeeds feeds;
    feeds.kubernetes = services.kubernetesStore;
    feeds.issues = services.issues;
    feeds.kubernetesIssues = services.kubernetesIssues;
    feeds.metrics = services.hostMetrics;
    feeds.thresholds = services.thresholds;
    feeds.runbooks = services.runbookProjects;
    return feeds;
}

namespace {

HostHealthState searchHealth(MonitoringHealthState state)
{
    switch (state) {
    case MonitoringHealthState::healthy:
        return HostHealthState::healthy;
    case MonitoringHealthState::warning:
        return HostHealthState::warning;
    case MonitoringHealthState::critical:
        return HostHealthState::critical;
    case MonitoringHealthState::offline:
        return HostHealthState::offline;
    case MonitoringHealthState::unknown:
        break;
    }
    return HostHealthState::unknown;
}

GlobalSearchRunbook::Category searchCategory(RunbookCategory category)
{
    using C = GlobalSearchRunbook::Category;
    switch (category) {
    case RunbookCategory::diagnostics:
        return C::diagnostics;
    case RunbookCategory::recovery:
        return C::recovery;
    case RunbookCategory::monitoring:
        return C::monitoring;
    case RunbookCategory::security:
        return C::security;
    case RunbookCategory::tunnel:
        return C::tunnel;
    case RunbookCategory::disk:
        return C::disk;
    case RunbookCategory::gpu:
        return C::gpu;
    case RunbookCategory::files:
        return C::files;
    case RunbookCategory::custom:
        break;
    }
    return C::custom;
}

} // namespace

GlobalSearchSources globalSearchSources(const WindowModel &appState, const GlobalSearchFeeds &feeds,
                                        const QDateTime &now)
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
    if (feeds.kubernetes)
        sources.clusters = feeds.kubernetes->clusters();
    if (const TunnelsStore *tunnels = appState.services().tunnelsStore)
        sources.tunnels = tunnels->tunnels();
    const QList<AppIssue> visibleIssues = feeds.issues ? feeds.issues->activeIssues() : QList<AppIssue>{};
    if (feeds.metrics) {
        sources.hostHealth = [metrics = feeds.metrics, visibleIssues, now,
                              thresholds = feeds.thresholds ? feeds.thresholds->thresholds()
                                                            : MonitoringThresholds::defaults()](const Session &session) {
            return searchHealth(hostHealthSnapshot(session, now, *metrics, visibleIssues, thresholds).state);
        };
    }
    if (feeds.runbooks)
        for (const RunbookProject &project : feeds.runbooks->projects())
            sources.runbooks.append({project.id, project.metadata.name, project.metadata.description,
                                     searchCategory(project.metadata.category)});
    if (feeds.issues) {
        for (const AppIssue &issue : feeds.issues->issues())
            sources.problems.append(searchProblem(issue));
        sources.ignoredProblemIds = feeds.issues->ignoredIds();
    } else if (feeds.kubernetesIssues) {
        for (const KubernetesIssueRef &issue : feeds.kubernetesIssues->issues())
            sources.problems.append(searchProblem(issue));
    }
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
        {[&appState, feeds = GlobalSearchFeeds::of(services)] { return globalSearchSources(appState, feeds); },
         [context](const GlobalSearchTarget &target) { runGlobalSearchTarget(target, *context); }},
        parent);
    QObject::connect(modal, &GlobalSearchModal::dismissed, modal, &QObject::deleteLater);
    return modal;
}

} // namespace obre
