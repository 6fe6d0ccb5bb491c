#include "kubernetes/workspace/K8sIssueFeed.h"

#include "kubernetes/issues/KubernetesIssueDetector.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/ClusterHealth.h"

namespace obre {

namespace {

bool issueRulesRead(K8sResource kind)
{
    using enum K8sResource;
    return kind == pods || kind == jobs || kind == nodes || kind == pvcs;
}

KubernetesIssueRef issueRef(const K8sDetectedIssue &issue)
{
    const K8sIssueFinding &f = issue.finding;
    using Kind = KubernetesIssueTarget::Kind;
    const KubernetesIssueTarget target = f.podNamespace && f.podName
        ? KubernetesIssueTarget{Kind::kubernetesPod, f.clusterId, *f.podNamespace, *f.podName}
        : KubernetesIssueTarget{Kind::kubernetesCluster, f.clusterId, {}, {}};
    return {f.issueId, f.source, f.clusterId, toRaw(f.severity), f.title, f.message, {}, f.details, target};
}

} // namespace

K8sIssueFeed::K8sIssueFeed(KubernetesStore &store, KubernetesIssueList &issues, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_issues(issues)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultInterval);
    connect(&m_timer, &QTimer::timeout, this, &K8sIssueFeed::scanNow);
    connect(&store, &KubernetesStore::clusterStateChanged, this, &K8sIssueFeed::schedule);
    connect(&store, &KubernetesStore::clusterStateRemoved, this, &K8sIssueFeed::schedule);
    connect(&store, &KubernetesStore::clustersChanged, this, &K8sIssueFeed::schedule);
    connect(&store, &KubernetesStore::kindRowsChanged, this, [this](const QUuid &, K8sResource kind) {
        if (issueRulesRead(kind))
            schedule();
    });
}

void K8sIssueFeed::schedule()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void K8sIssueFeed::scanNow()
{
    m_timer.stop();
    ++m_scans;
    QList<KubernetesIssueRef> refs;
    for (const K8sDetectedIssue &issue : scanKubernetesIssues(m_store))
        refs.append(issueRef(issue));
    m_issues.setIssues(refs);
}

} // namespace obre

#include "moc_K8sIssueFeed.cpp"
