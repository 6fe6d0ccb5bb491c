#pragma once

#include "kubernetes/workspace/WorkspaceRules.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

namespace obre {

struct KubernetesClusterRuntimeState;

// What the issues page of a cluster shows.
enum class ClusterHealthPanelState {
    noIssues,
    issuesListed,
    evaluating,
    clusterUnreachable,
    authenticationFailed,
    tlsFailure,
    healthUnknown,
};

// From the number of the cluster's issues and its live state. Issues are listed only for a
// connected cluster whose first scan has finished.
ClusterHealthPanelState clusterHealthState(qsizetype issueCount, const KubernetesClusterRuntimeState &state);

// The card of a state without a list.
struct ClusterHealthCard {
    QString symbol;
    QColor color;
    QString title;
    QString message;
    bool showsDiagnostics = false;
};
// None for `issuesListed` and `evaluating`.
std::optional<ClusterHealthCard> clusterHealthCard(ClusterHealthPanelState state);

// The detected issues of every cluster, in the detector's order. Whatever detects them sets
// the list; the issues pages and counts read it. UI thread.
class KubernetesIssueList : public QObject {
    Q_OBJECT
public:
    static KubernetesIssueList &shared();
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
