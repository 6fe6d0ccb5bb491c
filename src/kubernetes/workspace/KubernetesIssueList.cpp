#include "kubernetes/workspace/KubernetesIssueList.h"

#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sIssueFeed.h"

namespace obre {

bool issueBelongsToCluster(const KubernetesIssueRef &issue, const QUuid &clusterId)
{
    return !clusterId.isNull() && issue.clusterId == clusterId;
}

void KubernetesIssueList::setIssues(const QList<KubernetesIssueRef> &issues)
{
    m_issues = issues;
    emit changed();
}

QList<KubernetesIssueRef> KubernetesIssueList::issuesOf(const QUuid &clusterId) const
{
    QList<KubernetesIssueRef> mine;
    for (const KubernetesIssueRef &issue : m_issues) {
        if (issueBelongsToCluster(issue, clusterId))
            mine.append(issue);
    }
    return mine;
}

} // namespace obre

#include "moc_KubernetesIssueList.cpp"
