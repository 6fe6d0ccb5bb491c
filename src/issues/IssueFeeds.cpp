/*
 * Connects the sources of issues to an IssuesStore: feeds are callables that produce the present
 * issues, and watches name the signals that concern them. feedSharedIssues() covers tunnels and
 * Kubernetes, while feedWindowIssues() adds what depends on one window's sessions and tabs and
 * finishes with a merge. Findings from the detector and Kubernetes references are both converted
 * to AppIssue here. The feeds keep the detector alive through a shared pointer but hold the other
 * sources by plain pointer, so those must outlive their use by the store.
 */
#include "issues/IssueFeeds.h"

#include "appstate/AppState.h"
#include "monitoring/IssuesStore.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "model/ProdAccessState.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/SessionStatusEngine.h"
#include "monitoring/health/DiagnosticsDetector.h"
#include "rdp/RDPSessionManager.h"
#include "model/TunnelStates.h"

namespace obre {

namespace {

// Keeps the order and number of the findings; an empty list gives an empty list.
QList<AppIssue> issuesOf(const QList<DiagnosticFinding> &findings)
{
    QList<AppIssue> issues;
    issues.reserve(findings.size());
    for (const DiagnosticFinding &finding : findings)
        issues.append(finding.toIssue({})); // the store stamps the detection time
    return issues;
}

} // namespace

// Uses only its arguments and touches no shared object, which lets the snapshot feed call it on a
// worker.
AppIssue kubernetesAppIssue(const KubernetesIssueRef &ref, const QDateTime &detectedAt)
{
    AppIssue issue;
    issue.id = ref.id;
    issue.detectedAt = detectedAt;
    // A severity text that is not recognised becomes info, so the issue is still listed.
    issue.severity = issueSeverities.fromRaw(ref.severity).value_or(IssueSeverity::info);
    issue.title = ref.title;
    issue.message = ref.message;
    issue.category = IssueCategory::kubernetes;
    issue.source = ref.source;
    // An empty name leaves the field unset instead of storing an empty string.
    if (!ref.targetName.isEmpty())
        issue.targetName = ref.targetName;
    issue.details = ref.details;
    if (ref.navigationTarget) {
        const KubernetesIssueTarget &target = *ref.navigationTarget;
        // A pod target keeps cluster, namespace and name; any other kind is reduced to its
        // cluster, so the link opens that.
        if (target.kind == KubernetesIssueTarget::Kind::kubernetesPod)
            issue.navigationTarget = IssueNavigationTarget{
                IssueNavigationTarget::KubernetesPod{target.clusterId, target.namespaceName, target.name}};
        else
            issue.navigationTarget = IssueNavigationTarget{IssueNavigationTarget::KubernetesCluster{target.clusterId}};
    }
    return issue;
}

void feedSharedIssues(IssuesStore &store, std::shared_ptr<const DiagnosticsDetector> detector,
                      KubernetesIssueList &kubernetes, const ProdAccessState &prodAccess,
                      const SessionStatusEngine *statuses)
{
    store.addFeed(IssueFeedStep::tunnels, [detector] { return issuesOf(detector->tunnelFindings()); });
    // Thousands of pods' issues at a time: the list is taken as it is and made into issues on
    // the rescan's worker.
    store.addSnapshotFeed(IssueFeedStep::kubernetes, [list = &kubernetes] {
        return [refs = list->issues(), at = list->scannedAt()] {
            QList<AppIssue> issues;
            issues.reserve(refs.size());
            for (const KubernetesIssueRef &ref : refs)
                issues.append(kubernetesAppIssue(ref, at));
            return issues;
        };
    });
    // The detector's sources may each be null, and a missing one is simply not watched.
    const DiagnosticsSources &sources = detector->sources();
    if (sources.tunnels)
        store.watch(sources.tunnels, &TunnelsStore::tunnelsChanged);
    if (sources.tunnelStates)
        store.watch(sources.tunnelStates, &TunnelStates::lifecycleStatesChanged);
    if (sources.metrics)
        store.watchPromptly(sources.metrics, &HostMetricsService::metricsChanged);
    if (sources.thresholds)
        store.watchPromptly(sources.thresholds, &MonitoringThresholdStore::thresholdsChanged);
    // Watched here although the prodAccess feed itself is added by feedWindowIssues().
    store.watch(&prodAccess, &ProdAccessState::isProdUnlockedChanged);
    store.watch(&kubernetes, &KubernetesIssueList::changed);
    // Every scan dates the issues anew, also one that found the same issues.
    store.watch(&kubernetes, &KubernetesIssueList::scanned);
    if (statuses)
        store.watch(statuses, &SessionStatusEngine::statusesChanged);
}

void feedWindowIssues(IssuesStore &store, AppState &state, std::shared_ptr<const DiagnosticsDetector> detector)
{
    // Plain pointers into the window's state, captured by the feeds below; each feed also passes
    // &state along when it is added.
    const Inventory *inventory = &state.inventory();
    const WorkspaceTabs *tabs = &state.tabs();
    store.addFeed(IssueFeedStep::hostMetrics, [detector, inventory] {
        QList<AppIssue> issues;
        // Host metrics are asked for one SSH session at a time and other session types are
        // skipped; the prodAccess and rdp feeds give the detector the whole session list.
        for (const Session &session : inventory->sessions())
            if (session.type == SessionType::ssh)
                issues.append(issuesOf(detector->hostMetricFindings(session)));
        return issues;
    }, &state);
    store.addFeed(IssueFeedStep::prodAccess,
                  [detector, inventory] { return issuesOf(detector->prodAuthFindings(inventory->sessions())); }, &state);
    // Only the active tabs are examined, which is why activeTabsChanged is watched below.
    store.addFeed(IssueFeedStep::webTabs,
                  [detector, tabs] { return issuesOf(detector->webTabFindings(tabs->activeTabs())); }, &state);
    store.addFeed(IssueFeedStep::rdp,
                  [detector, inventory] { return issuesOf(detector->rdpFindings(inventory->sessions())); }, &state);
    store.watch(inventory, &Inventory::sessionsChanged);
    store.watch(tabs, &WorkspaceTabs::activeTabsChanged);
    // A live connection reconnecting or failing is an issue of its own.
    if (const RDPSessionManager *rdp = state.services().rdpSessions) {
        store.watch(rdp, &RDPSessionManager::enginesChanged);
        store.watch(rdp, &RDPSessionManager::connectionStatesChanged);
    }
    // Comes last, when the window's feeds and watches are all in place.
    store.merge();
}

} // namespace obre
