/*
 * Turns a snapshot of cluster states into one list of issues ordered by severity. The snapshot is
 * taken from the store first; a single pass then goes cluster by cluster, taking connectivity
 * findings before anything else and, unless the cluster is skipped, the pod, job, node and claim
 * rules. Findings land in one bucket per severity, and the buckets are joined at the end under one
 * shared detection time. The same pass gathers the earliest moment at which a pending pod becomes
 * an issue and trims the pod cache to the clusters it read.
 */
#include "kubernetes/issues/KubernetesIssueDetector.h"

#include "core/Trace.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesStore.h"

#include <algorithm>
#include <array>
#include <numeric>

#include <QSet>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void debugLine(const QString &text)
{
    trace(u"K8S-ISSUE-DEBUG", text);
}

} // namespace

K8sIssueScanInput k8sIssueScanInput(const KubernetesStore &store)
{
    using namespace kube;
    K8sIssueScanInput input;
    input.clusters = store.clusters();
    // A cluster without a state stays in `clusters` but gets no entry in `states`; the scan tells
    // the two apart by that and counts it under noState.
    for (const KubernetesClusterRecord &cluster : std::as_const(input.clusters))
        if (store.hasState(cluster.id))
            input.states.insert(cluster.id,
                                store.state(cluster.id).withListsOf<Pod, Job, Node, PersistentVolumeClaim>());
    return input;
}

QList<K8sDetectedIssue> scanKubernetesIssues(const KubernetesStore &store, const QDateTime &now)
{
    return scanKubernetesIssues(k8sIssueScanInput(store), now);
}

QList<K8sDetectedIssue> scanKubernetesIssues(const K8sIssueScanInput &input, const QDateTime &now)
{
    return kubernetesIssueScan(input, now).issues;
}

K8sIssueScan kubernetesIssueScan(const K8sIssueScanInput &input, const QDateTime &now, const K8sFindingReuse &reuse,
                                 K8sPodFindingCache *cache)
{
    using K = ClusterConnectionStatus::Kind;
    int scanned = 0, noState = 0, unreachable = 0, connecting = 0, loading = 0;
    qsizetype connectivityTotal = 0;
    K8sIssueScan scan;
    // By severity, each in the order found.
    std::array<QList<K8sDetectedIssue>, 3> bySeverity;
    // Moves the findings into their severity's bucket and returns how many there were; the count
    // is still right after the moves, which empty the elements but not the list. The enum's value
    // is the index, clamped so that a value of 3 or more lands in bucket 2 instead of past the
    // array.
    const auto take = [&](QList<K8sIssueFinding> &&findings) {
        for (K8sIssueFinding &finding : findings)
            bySeverity[std::min<size_t>(size_t(finding.severity), bySeverity.size() - 1)].append(
                {std::move(finding), QDateTime()});
        return findings.size();
    };
    const auto keepEarliest = [&](const std::optional<QDateTime> &due) {
        if (due && (!scan.nextPendingDue || *due < *scan.nextPendingDue))
            scan.nextPendingDue = due;
    };
    const QList<KubernetesClusterRecord> &clusters = input.clusters;
    const bool traced = tracing();
    QSet<QUuid> podsRead;
    for (const KubernetesClusterRecord &cluster : clusters) {
        const QString prefix = !traced ? QString()
                                       : u"cluster="_s + cluster.id.toString(QUuid::WithoutBraces).toUpper().left(8)
                + u" name="_s + cluster.contextName;
        const auto found = input.states.constFind(cluster.id);
        if (found == input.states.cend()) {
            if (traced)
                debugLine(prefix + u" SKIP=noClusterState"_s);
            ++noState;
            continue;
        }
        const KubernetesClusterRuntimeState &state = *found;
        // Taken before the skips below, so that an unreachable cluster still reports that it is
        // unreachable.
        const qsizetype connectivity = take(connectivityFindings(cluster, state));
        connectivityTotal += connectivity;
        const QString connCount = traced ? QString::number(connectivity) : QString();
        if (state.connectionStatus.kind == K::connecting || state.connectionStatus.kind == K::unreachable) {
            // Its pods are not read for issues now, but they still age.
            keepEarliest(nextPendingPodDue(state, now));
            const bool isConnecting = state.connectionStatus.kind == K::connecting;
            if (traced)
                debugLine(prefix
                          + (isConnecting ? u" SKIP=connecting connFindings="_s : u" SKIP=unreachable connFindings="_s)
                          + connCount);
            ++(isConnecting ? connecting : unreachable);
            continue;
        }
        const auto &pods = state.list<kube::Pod>();
        // Loading alone does not skip a cluster: one that reloads with pods already listed is
        // scanned as usual.
        if (state.isLoading && pods.isEmpty()) {
            if (traced)
                debugLine(prefix + u" SKIP=loadingEmpty pods=0 connFindings="_s + connCount);
            ++loading;
            continue;
        }
        K8sPodIssueFindings podFindings = podIssueFindings(cluster, state, now, reuse, cache);
        podsRead.insert(cluster.id);
        keepEarliest(podFindings.nextPendingDue);
        // Braced initialisers run from left to right, so this order is also the order of a
        // cluster's findings within a severity: a critical OOM finding comes before a critical
        // node finding. Only the lists are moved out of `podFindings`, which leaves
        // `crashLoopingPods` readable for the trace.
        const std::array<qsizetype, 7> counts{
            take(std::move(podFindings.crashLoop)),     take(std::move(podFindings.pending)),
            take(std::move(podFindings.oomKilled)),     take(failedJobFindings(cluster, state)),
            take(notReadyNodeFindings(cluster, state)), take(pvcFindings(cluster, state)),
            take(std::move(podFindings.imagePull)),
        };
        ++scanned;
        if (!traced)
            continue;
        const qsizetype total = std::accumulate(counts.begin(), counts.end(), qsizetype(0));
        const qsizetype flagged = podFindings.crashLoopingPods;
        const auto n = [](qsizetype count) { return QString::number(count); };
        debugLine(prefix + u" SCANNED pods="_s + n(pods.size()) + u" nodes="_s + n(state.list<kube::Node>().size())
                  + u" jobs="_s + n(state.list<kube::Job>().size()) + u" pvcs="_s
                  + n(state.list<kube::PersistentVolumeClaim>().size()) + u" → crashLoop="_s + n(counts[0])
                  + u"(podsWithFlag="_s + n(flagged) + u") pending="_s + n(counts[1]) + u" oom="_s + n(counts[2])
                  + u" failedJob="_s + n(counts[3]) + u" notReady="_s + n(counts[4]) + u" pvcPending="_s + n(counts[5])
                  + u" imageErr="_s + n(counts[6]) + u" total="_s + n(total));
    }

    // Cached rows keep their pods alive, so clusters that were removed, skipped or left without a
    // state are let go. Such a cluster has its pods read in full when it is next scanned.
    if (cache)
        cache->clusters.removeIf([&](const auto &held) { return !podsRead.contains(held.key()); });
    // A clock reading of its own, shared by all issues; `now` serves the age of pending pods.
    const QDateTime detectedAt = QDateTime::currentDateTimeUtc();
    scan.detectedAt = detectedAt;
    QList<K8sDetectedIssue> &issues = scan.issues;
    issues.reserve(bySeverity[0].size() + bySeverity[1].size() + bySeverity[2].size());
    for (QList<K8sDetectedIssue> &severity : bySeverity)
        for (K8sDetectedIssue &issue : severity) {
            issue.detectedAt = detectedAt;
            issues.append(std::move(issue));
        }
    if (traced)
        debugLine(u"DONE clusters="_s + QString::number(clusters.size()) + u" scanned="_s + QString::number(scanned)
                  + u" skipped=[noState="_s + QString::number(noState) + u" unreachable="_s
                  + QString::number(unreachable) + u" connecting="_s + QString::number(connecting) + u" loading="_s
                  + QString::number(loading) + u"] connectivityFindings="_s + QString::number(connectivityTotal)
                  + u" totalFindings="_s + QString::number(issues.size()) + u" → kubernetesIssues set"_s);
    return scan;
}

} // namespace obre
