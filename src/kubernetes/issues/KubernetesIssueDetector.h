#pragma once

#include "kubernetes/issues/KubernetesIssueRules.h"

#include <QDateTime>
#include <QList>

namespace obre {

class KubernetesStore;

struct K8sDetectedIssue {
    K8sIssueFinding finding;
    QDateTime detectedAt;
};

// Every saved cluster's issues from its live state, built afresh at each call: critical
// first, then warnings; within a severity by the store's cluster order, then connectivity
// and the object rules in turn. Ids depend only on the cluster and the objects, so the same
// problem keeps its id from scan to scan. Writes one "[K8S-ISSUE-DEBUG]" line per cluster
// and a closing one.
QList<K8sDetectedIssue> scanKubernetesIssues(const KubernetesStore &store,
                                             const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace obre
