#pragma once

#include "automation/OperationRecords.h"
#include "kubernetes/models/K8sResource.h"

#include <QDateTime>
#include <QList>

namespace obre {

struct KubernetesClusterRecord;
struct KubernetesClusterRuntimeState;

// One read-only check over a cluster's live state: the issue rule it runs and the kinds that
// rule reads. A kind the last refresh could not list leaves the check not run.
struct ClusterHealthCheck {
    QString name;
    QList<K8sResource> kinds;
    QString healthyMessage; // what an empty result means
};
const QList<ClusterHealthCheck> &clusterHealthChecks();

struct ClusterHealthResult {
    QList<OperationFinding> findings; // problems first as the rules give them, then one healthy row per clean check
    QList<OperationCheck> checks;     // one per check, in the list's order
};

// Runs every check over the state the last refresh left.
ClusterHealthResult runClusterHealthChecks(const KubernetesClusterRecord &cluster,
                                           const KubernetesClusterRuntimeState &state, const QDateTime &now);

// The preflight of an inspection, each item evaluated from the live state; "unknown" until
// there is something to judge by.
struct PreflightItem {
    enum class Result { passed, failed, unknown };
    QString title;
    Result result = Result::unknown;
    QString detail;
    bool operator==(const PreflightItem &) const = default;
};
QList<PreflightItem> evaluatePreflight(const KubernetesClusterRuntimeState &state);

// The landing's and inspector's figures of one cluster, read from its live state.
struct ClusterFigures {
    bool known = false; // the cluster has live state
    int nodesReady = 0;
    int nodesTotal = 0;
    int pods = 0;
    int podsRunning = 0; // in the Running phase
    int openIssues = 0;
    int criticalIssues = 0;
    int warningIssues = 0;
};
ClusterFigures clusterFigures(const KubernetesClusterRecord &cluster, const KubernetesClusterRuntimeState &state,
                              const QDateTime &now);

} // namespace obre
