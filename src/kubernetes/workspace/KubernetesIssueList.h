#pragma once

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
};

// An issue belongs to the workspace's cluster by the cluster's id. Two clusters whose context
// names contain one another ("prod", "prod-eu") never share issues.
bool issueBelongsToCluster(const KubernetesIssueRef &issue, const QUuid &clusterId);

// The detected issues of every cluster, in the detector's order. Whatever detects them sets
// the list; the issues pages and counts read it. UI thread.
class KubernetesIssueList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<KubernetesIssueRef> &issues() const { return m_issues; }
    void setIssues(const QList<KubernetesIssueRef> &issues);
    // The issues that belong to one cluster, in order.
    QList<KubernetesIssueRef> issuesOf(const QUuid &clusterId) const;

signals:
    void changed();

private:
    QList<KubernetesIssueRef> m_issues;
};

} // namespace obre
