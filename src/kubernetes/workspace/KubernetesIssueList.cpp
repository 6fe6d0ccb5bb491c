/*
 * Holds the detected issues of the clusters and tells listeners which clusters a new list touches.
 * The free functions can prepare a rescan's result beforehand: they share unchanged issues with
 * the old list, find the clusters that differ and count their issues. The list publishes that
 * result if it still holds the list it was compared with, and compares again otherwise.
 * setScannedAt belongs after setIssues, because it reports a scan as unchanged unless a publish
 * came since the last call.
 */
#include "kubernetes/workspace/KubernetesIssueList.h"

#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sIssueFeed.h"

#include <utility>

namespace obre {

bool issueBelongsToCluster(const KubernetesIssueRef &issue, const QUuid &clusterId)
{
    return !clusterId.isNull() && issue.clusterId == clusterId;
}

namespace {

QUuid clusterKey(const KubernetesIssueRef &issue)
{
    return issue.clusterId.value_or(QUuid());
}

} // namespace

QList<QUuid> clustersWithChangedIssues(const QList<KubernetesIssueRef> &before, const QList<KubernetesIssueRef> &after)
{
    if (before.isSharedWith(after))
        return {};
    // Each cluster's issues before, in order; those after are walked against them.
    QHash<QUuid, QList<qsizetype>> earlier;
    for (qsizetype i = 0; i < before.size(); ++i)
        earlier[clusterKey(before.at(i))].append(i);
    // How many issues of each cluster the walk over the new list has passed; it doubles as the
    // next position in that cluster's earlier list.
    QHash<QUuid, qsizetype> matched;
    QList<QUuid> changed;
    const auto mark = [&changed](const QUuid &cluster) {
        if (!changed.contains(cluster))
            changed.append(cluster);
    };
    for (const KubernetesIssueRef &issue : after) {
        const QUuid cluster = clusterKey(issue);
        const auto found = earlier.constFind(cluster);
        qsizetype &next = matched[cluster];
        // Before A1 B1 A2 and after B1 A1 A2 mark nothing, because each cluster's own order is the
        // same. An issue beyond the end of the earlier list marks its cluster as well.
        if (found == earlier.constEnd() || next >= found->size() || !(before.at(found->at(next)) == issue))
            mark(cluster);
        ++next;
    }
    // The walk above cannot notice issues missing from the end, or a cluster that vanished: three
    // before and two after leave matched at 2, which differs from 3.
    for (auto it = earlier.constBegin(); it != earlier.constEnd(); ++it)
        if (matched.value(it.key()) != it->size())
            mark(it.key());
    return changed;
}

void shareUnchangedIssues(QList<KubernetesIssueRef> &after, const QList<KubernetesIssueRef> &before)
{
    if (before.isEmpty() || after.isSharedWith(before))
        return;
    // Rescans list the issues in the same order mostly: the same place is tried first.
    QHash<QString, qsizetype> places;
    const auto placeOf = [&](const QString &id, qsizetype guess) -> std::optional<qsizetype> {
        if (guess < before.size() && before.at(guess).id == id)
            return guess;
        // The index is built at the first issue not found at its guessed place, so a rescan in the
        // same order never pays for it. With a repeated id the last place wins.
        if (places.isEmpty()) {
            places.reserve(before.size());
            for (qsizetype i = 0; i < before.size(); ++i)
                places.insert(before.at(i).id, i);
        }
        const auto found = places.constFind(id);
        return found == places.cend() ? std::nullopt : std::optional<qsizetype>(*found);
    };
    bool allKept = after.size() == before.size();
    for (qsizetype i = 0; i < after.size(); ++i) {
        const KubernetesIssueRef &issue = std::as_const(after).at(i);
        const std::optional<qsizetype> place = placeOf(issue.id, i);
        if (place && before.at(*place) == issue) {
            after[i] = before.at(*place);
            // An equal issue at another place is still shared, but the list as a whole then counts
            // as changed, since its order differs.
            allKept = allKept && *place == i;
        } else {
            allKept = false;
        }
    }
    // Taking over the whole list makes both share one block, which lets clustersWithChangedIssues
    // return at once.
    if (allKept)
        after = before;
}

QHash<QUuid, qsizetype> issueCountsOf(const QList<KubernetesIssueRef> &issues, const QList<QUuid> &clusters)
{
    QHash<QUuid, qsizetype> counts;
    if (clusters.isEmpty())
        return counts;
    // Read through a const view: the list may be shared, and a detach would copy every issue.
    for (const KubernetesIssueRef &issue : std::as_const(issues)) {
        const QUuid cluster = clusterKey(issue);
        if (clusters.contains(cluster))
            ++counts[cluster];
    }
    return counts;
}

void KubernetesIssueList::setIssues(const QList<KubernetesIssueRef> &issues)
{
    const QList<QUuid> changed = clustersWithChangedIssues(m_issues, issues);
    publish(issues, changed, issueCountsOf(issues, changed));
}

void KubernetesIssueList::setIssues(const QList<KubernetesIssueRef> &issues, const QList<KubernetesIssueRef> &before,
                                    const QList<QUuid> &changedClusters, const QHash<QUuid, qsizetype> &counts)
{
    // The prepared clusters and counts describe the step from `before`; they hold only while the
    // list still shares its data.
    if (m_issues.isSharedWith(before))
        publish(issues, changedClusters, counts);
    else
        setIssues(issues);
}

void KubernetesIssueList::publish(const QList<KubernetesIssueRef> &issues, const QList<QUuid> &changedClusters,
                                  const QHash<QUuid, qsizetype> &counts)
{
    if (changedClusters.isEmpty())
        return;
    // The list, counts and flag are all updated before the first signal, so a slot that reads them
    // back sees the new state.
    m_issues = issues;
    for (const QUuid &cluster : changedClusters) {
        // A cluster without issues has no entry; reading it back gives 0.
        if (const qsizetype count = counts.value(cluster))
            m_counts.insert(cluster, count);
        else
            m_counts.remove(cluster);
    }
    m_changedSinceScan = true;
    for (const QUuid &cluster : changedClusters)
        emit clusterIssuesChanged(cluster);
    emit changed();
}

void KubernetesIssueList::setScannedAt(const QDateTime &at)
{
    m_scannedAt = at;
    // Reads and clears the mark in one step, so the next scan starts unmarked.
    if (!std::exchange(m_changedSinceScan, false))
        emit scanned();
}

qsizetype KubernetesIssueList::issueCountOf(const QUuid &clusterId) const
{
    // Issues of no cluster are counted under the null id, yet they belong to no cluster and must
    // not be reported for one.
    return clusterId.isNull() ? 0 : m_counts.value(clusterId);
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
