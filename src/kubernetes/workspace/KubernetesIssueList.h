#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// Where opening an issue leads: its pod, or its cluster.
struct KubernetesIssueTarget {
    enum class Kind { kubernetesPod, kubernetesCluster };
    Kind kind = Kind::kubernetesCluster;
    QUuid clusterId;
    QString namespaceName; // pods only
    QString name;          // pods only

    bool operator==(const KubernetesIssueTarget &) const = default;
};

// A detected issue as the workspace and the window's issue lists read it.
struct KubernetesIssueRef {
    QString id;
    QString source; // "kubernetes/" and the context name
    std::optional<QUuid> clusterId;
    QString severity; // "critical", "warning", "info"
    QString title;
    QString message;
    QString targetName;
    QMap<QString, QString> details; // "Cluster", "Namespace", and the rule's own keys
    std::optional<KubernetesIssueTarget> navigationTarget;

    bool operator==(const KubernetesIssueRef &) const = default;
};

// An issue belongs to the workspace's cluster by the cluster's id. Two clusters whose context
// names contain one another ("prod", "prod-eu") never share issues.
bool issueBelongsToCluster(const KubernetesIssueRef &issue, const QUuid &clusterId);

// The clusters whose issues differ between two lists (in order, one cluster's against the
// same cluster's); issues of no cluster count under the null id. A pass over both lists: a
// large cluster's rescan compares them off the UI thread.
QList<QUuid> clustersWithChangedIssues(const QList<KubernetesIssueRef> &before,
                                       const QList<KubernetesIssueRef> &after);
// Makes each issue of `after` that `before` holds unchanged (by id, and equal) a copy of the one
// in `before`, and the whole list `before` itself when nothing changed, so that a rescan that
// finds what the list holds keeps the texts and details already held rather than a second set of
// them while the first is still read (the window's issue list converts a list after it is
// published). A pass over both lists: off the UI thread for a large cluster.
void shareUnchangedIssues(QList<KubernetesIssueRef> &after, const QList<KubernetesIssueRef> &before);
// How many of `issues` belong to each of `clusters`: a pass over the whole list, which a large
// cluster's rescan makes off the UI thread.
QHash<QUuid, qsizetype> issueCountsOf(const QList<KubernetesIssueRef> &issues, const QList<QUuid> &clusters);

// The detected issues of every cluster, in the detector's order. Whatever detects them sets
// the list; the issues pages and counts read it. A list set equal to the one it holds changes
// nothing and tells no one. UI thread.
class KubernetesIssueList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<KubernetesIssueRef> &issues() const { return m_issues; }
    void setIssues(const QList<KubernetesIssueRef> &issues);
    // As above, with the clusters whose issues differ from those of `before` already found and
    // their issues counted (`issueCountsOf`); both are found again when the list no longer is
    // `before`.
    void setIssues(const QList<KubernetesIssueRef> &issues, const QList<KubernetesIssueRef> &before,
                   const QList<QUuid> &changedClusters, const QHash<QUuid, qsizetype> &counts);
    // The issues that belong to one cluster, in order.
    QList<KubernetesIssueRef> issuesOf(const QUuid &clusterId) const;
    // How many issues belong to one cluster, without copying them.
    qsizetype issueCountOf(const QUuid &clusterId) const;
    // When the latest scan made its issues: the detection time of every issue listed, moved
    // on by each scan, also by one that found the same issues (invalid before the first).
    const QDateTime &scannedAt() const { return m_scannedAt; }
    void setScannedAt(const QDateTime &at);

signals:
    // After clusterIssuesChanged for each cluster the change touched.
    void changed();
    void clusterIssuesChanged(const QUuid &clusterId);
    // After a scan that changed no issue: only their detection time moved on (a scan that
    // changed some tells with changed() alone).
    void scanned();

private:
    void publish(const QList<KubernetesIssueRef> &issues, const QList<QUuid> &changedClusters,
                 const QHash<QUuid, qsizetype> &counts);

    QList<KubernetesIssueRef> m_issues;
    QHash<QUuid, qsizetype> m_counts;
    QDateTime m_scannedAt;
    bool m_changedSinceScan = false;
};

} // namespace obre
