#pragma once

#include "kubernetes/issues/KubernetesIssueRules.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <optional>

namespace obre {

class KubernetesStore;

struct K8sDetectedIssue {
    K8sIssueFinding finding;
    QDateTime detectedAt;
};

// What a scan reads: the saved clusters and the live states of those that have one, with the
// lists the rules read alone. Its lists share the store's objects, so it is taken on the UI
// thread in little time and read on any thread while the store goes on changing its own.
struct K8sIssueScanInput {
    QList<KubernetesClusterRecord> clusters;
    QHash<QUuid, KubernetesClusterRuntimeState> states;
};
K8sIssueScanInput k8sIssueScanInput(const KubernetesStore &store);

// Every saved cluster's issues from its live state, built afresh at each call: critical
// first, then warnings; within a severity by the store's cluster order, then connectivity
// and the object rules in turn. Ids depend only on the cluster and the objects, so the same
// problem keeps its id from scan to scan. Traces one "[K8S-ISSUE-DEBUG]" line per cluster
// and a closing one.
QList<K8sDetectedIssue> scanKubernetesIssues(const KubernetesStore &store,
                                             const QDateTime &now = QDateTime::currentDateTimeUtc());
// The same over a taken input; any thread.
QList<K8sDetectedIssue> scanKubernetesIssues(const K8sIssueScanInput &input,
                                             const QDateTime &now = QDateTime::currentDateTimeUtc());

// The issues, and when the next pending pod of any cluster comes of age (nextPendingPodDue),
// from one pass over each cluster's pods; any thread.
struct K8sIssueScan {
    QList<K8sDetectedIssue> issues;
    QDateTime detectedAt; // of every issue
    std::optional<QDateTime> nextPendingDue;
};
// `reuse`, when given, sees each pod finding before it is kept (see K8sFindingReuse). With a
// cache, the pods are read only where they changed since the scan that last filled it, and the
// cache keeps only the clusters whose pods this scan read.
K8sIssueScan kubernetesIssueScan(const K8sIssueScanInput &input, const QDateTime &now,
                                 const K8sFindingReuse &reuse = {}, K8sPodFindingCache *cache = nullptr);

} // namespace obre
