#include "kubernetes/issues/KubernetesIssueDetector.h"

#include "core/Trace.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesStore.h"

#include <algorithm>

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
    K8sIssueScanInput input;
    input.clusters = store.clusters();
    for (const KubernetesClusterRecord &cluster : std::as_const(input.clusters))
        if (store.hasState(cluster.id))
            input.states.insert(cluster.id, store.state(cluster.id));
    return input;
}

QList<K8sDetectedIssue> scanKubernetesIssues(const KubernetesStore &store, const QDateTime &now)
{
    return scanKubernetesIssues(k8sIssueScanInput(store), now);
}

QList<K8sDetectedIssue> scanKubernetesIssues(const K8sIssueScanInput &input, const QDateTime &now)
{
    using K = ClusterConnectionStatus::Kind;
    int scanned = 0, noState = 0, unreachable = 0, connecting = 0, loading = 0;
    qsizetype connectivityTotal = 0;
    QList<K8sIssueFinding> findings;
    const QList<KubernetesClusterRecord> &clusters = input.clusters;
    const bool traced = tracing();
    for (const KubernetesClusterRecord &cluster : clusters) {
        const QString prefix = !traced ? QString()
                                       : u"cluster="_s + cluster.id.toString(QUuid::WithoutBraces).toUpper().left(8)
                + u" name="_s + cluster.contextName;
        const auto found = input.states.constFind(cluster.id);
        if (found == input.states.cend()) {
            debugLine(prefix + u" SKIP=noClusterState"_s);
            ++noState;
            continue;
        }
        const KubernetesClusterRuntimeState &state = *found;
        const QList<K8sIssueFinding> connectivity = connectivityFindings(cluster, state);
        findings += connectivity;
        connectivityTotal += connectivity.size();
        const QString connCount = QString::number(connectivity.size());
        if (state.connectionStatus.kind == K::connecting) {
            debugLine(prefix + u" SKIP=connecting connFindings="_s + connCount);
            ++connecting;
            continue;
        }
        if (state.connectionStatus.kind == K::unreachable) {
            debugLine(prefix + u" SKIP=unreachable connFindings="_s + connCount);
            ++unreachable;
            continue;
        }
        const auto &pods = state.list<kube::Pod>();
        if (state.isLoading && pods.isEmpty()) {
            debugLine(prefix + u" SKIP=loadingEmpty pods=0 connFindings="_s + connCount);
            ++loading;
            continue;
        }
        const QList<QList<K8sIssueFinding>> rules{
            crashLoopFindings(cluster, state),    pendingPodFindings(cluster, state, now),
            oomKilledFindings(cluster, state),    failedJobFindings(cluster, state),
            notReadyNodeFindings(cluster, state), pvcFindings(cluster, state),
            imagePullFindings(cluster, state),
        };
        qsizetype total = 0;
        for (const QList<K8sIssueFinding> &rule : rules) {
            findings += rule;
            total += rule.size();
        }
        ++scanned;
        if (!traced)
            continue;
        const auto flagged =
            std::count_if(pods.begin(), pods.end(), [](const kube::Pod &p) { return p.isCrashLooping(); });
        const auto n = [](qsizetype count) { return QString::number(count); };
        debugLine(prefix + u" SCANNED pods="_s + n(pods.size()) + u" nodes="_s + n(state.list<kube::Node>().size())
                  + u" jobs="_s + n(state.list<kube::Job>().size()) + u" pvcs="_s
                  + n(state.list<kube::PersistentVolumeClaim>().size()) + u" → crashLoop="_s + n(rules[0].size())
                  + u"(podsWithFlag="_s + n(flagged) + u") pending="_s + n(rules[1].size()) + u" oom="_s
                  + n(rules[2].size()) + u" failedJob="_s + n(rules[3].size()) + u" notReady="_s + n(rules[4].size())
                  + u" pvcPending="_s + n(rules[5].size()) + u" imageErr="_s + n(rules[6].size()) + u" total="_s
                  + n(total));
    }

    const QDateTime detectedAt = QDateTime::currentDateTimeUtc();
    QList<K8sDetectedIssue> issues;
    issues.reserve(findings.size());
    for (const K8sIssueFinding &finding : findings)
        issues.append({finding, detectedAt});
    std::stable_sort(issues.begin(), issues.end(), [](const K8sDetectedIssue &a, const K8sDetectedIssue &b) {
        return int(a.finding.severity) < int(b.finding.severity);
    });
    if (traced)
        debugLine(u"DONE clusters="_s + QString::number(clusters.size()) + u" scanned="_s + QString::number(scanned)
                  + u" skipped=[noState="_s + QString::number(noState) + u" unreachable="_s
                  + QString::number(unreachable) + u" connecting="_s + QString::number(connecting) + u" loading="_s
                  + QString::number(loading) + u"] connectivityFindings="_s + QString::number(connectivityTotal)
                  + u" totalFindings="_s + QString::number(issues.size()) + u" → kubernetesIssues set"_s);
    return issues;
}

} // namespace obre
