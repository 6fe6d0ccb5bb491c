#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

struct KubernetesClusterRuntimeState;

enum class K8sIssueSeverity { critical, warning, info };
QString toRaw(K8sIssueSeverity severity);

// One problem a rule found on one cluster.
struct K8sIssueFinding {
    QString issueId;
    K8sIssueSeverity severity = K8sIssueSeverity::info;
    QString title;
    QString message;
    QString source; // "kubernetes/" and the context name
    QMap<QString, QString> details;
    // Where a click leads: the pod when both are set, else the cluster.
    QUuid clusterId;
    std::optional<QString> podNamespace;
    std::optional<QString> podName;

    bool operator==(const K8sIssueFinding &) const = default;
};

// "k8s-<rule>-<UUID>-<part>-<part>…". Each object part has "%" and "-" escaped ("%25",
// "%2D"), so a dash inside a namespace or name can never pass for the separator: "a-b"/"c"
// and "a"/"b-c" get different ids. Names without either character read as written.
QString k8sIssueId(const QString &rule, const QUuid &clusterId, const QStringList &objectParts);

// The rules over one cluster's state. `now` is the time pending pods are aged against.
// The pod rules read every pod: a scan takes them all from one pass (podIssueFindings).
QList<K8sIssueFinding> connectivityFindings(const KubernetesClusterRecord &cluster,
                                            const KubernetesClusterRuntimeState &state);
QList<K8sIssueFinding> crashLoopFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state);
QList<K8sIssueFinding> pendingPodFindings(const KubernetesClusterRecord &cluster,
                                          const KubernetesClusterRuntimeState &state, const QDateTime &now);
// When the youngest pending pod that is not yet old enough to be an issue becomes one; none
// when no pod waits to age. Nothing in the state changes at that moment, so whatever scans
// the rules has to look again then.
std::optional<QDateTime> nextPendingPodDue(const KubernetesClusterRuntimeState &state, const QDateTime &now);
QList<K8sIssueFinding> oomKilledFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state);
QList<K8sIssueFinding> failedJobFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state);
QList<K8sIssueFinding> notReadyNodeFindings(const KubernetesClusterRecord &cluster,
                                            const KubernetesClusterRuntimeState &state);
QList<K8sIssueFinding> pvcFindings(const KubernetesClusterRecord &cluster, const KubernetesClusterRuntimeState &state);
QList<K8sIssueFinding> imagePullFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state);

// Given each finding complete, before it is kept, to swap its texts and details for equal ones
// already held: a rescan of a large cluster would otherwise hold a second set of every issue's
// until it ends.
using K8sFindingReuse = std::function<void(K8sIssueFinding &finding)>;

// The four pod rules' findings, each as its own function gives them, and nextPendingPodDue,
// from one pass over the pods that parses each pending pod's creation time once.
struct K8sPodIssueFindings {
    QList<K8sIssueFinding> crashLoop, pending, oomKilled, imagePull;
    std::optional<QDateTime> nextPendingDue;
    qsizetype crashLoopingPods = 0; // pods with a container waiting in CrashLoopBackOff
};

// What one scan leaves the next of each cluster's pods: the findings each pod object gave, by
// row. The store replaces an object that changes and moves one only when another is removed,
// so the next scan reads again only the pods whose object at a row is not the one it holds;
// the others give what they gave, a pending pod's finding once it has come of age. It holds
// the objects it read, so none of them is freed and its address taken by another while it
// lives. One scan at a time, on any thread.
struct K8sPodFindingCache {
    struct Cluster;
    QHash<QUuid, std::shared_ptr<Cluster>> clusters;
};

K8sPodIssueFindings podIssueFindings(const KubernetesClusterRecord &cluster, const KubernetesClusterRuntimeState &state,
                                     const QDateTime &now, const K8sFindingReuse &reuse = {},
                                     K8sPodFindingCache *cache = nullptr);

} // namespace obre
