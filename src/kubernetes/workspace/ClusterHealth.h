#pragma once

#include "kubernetes/workspace/KubernetesIssueList.h"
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

} // namespace obre
